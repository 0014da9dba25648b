// Offline playing: a module loaded into a player record of the caller's own and rendered
// block by block on the caller's thread, with no output thread and no sound device. The
// blocks are the very ones musicStart's ring would hold: the same loading, start state and
// renderBlock. Used by the command-line player's render and info commands, the fuzz target
// and the benchmarks.
#pragma once
#include <cstdint>

#include "music/loader.h"
#include "music/player_state.h"

// A player record on the heap (it is large), cleared; release it with offlineRelease.
Player* offlineCreate();
// Stops the song and frees the record. Harmless on null.
void offlineRelease(Player* player);

// Loads the module (sourceKind and reference as for musicStart) and sets up the start of
// the song at unity volume, exactly as musicStart does, with the player's tempo and pitch
// factors (none in a cleared record). Nothing is rendered yet. Whatever
// the record held before is released first. The mode is the rules the song plays by;
// bytes, when given, tells how whole the source was (openModule).
ModuleLoad offlineLoad(Player& player, const void* reference, uint32_t size, int32_t sourceKind,
                       PlaybackMode mode = playViewer, ModuleBytes* bytes = nullptr);
// Frees the song (the arena) and clears the title.
void offlineUnload(Player& player);

// Renders the next block (blockFrames stereo frames) and returns it.
const int16_t* offlineRenderBlock(Player& player);

// Song length in output frames: walks the song row by row from the start (walkSongPass in
// music/song_length.h: nothing is mixed, later ticks are skipped) to the end of its first
// pass: a row played before comes again, or the order wraps to the restart position.
// Stops at limitFrames; wrapped tells whether the end was reached by then. The player is
// left at the song's end: load it again to render.
uint64_t offlineSongFrames(Player& player, uint64_t limitFrames, bool* wrapped);

// Samples of all instruments together.
uint32_t offlineSampleCount(const Player& player);
