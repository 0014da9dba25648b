// Where a song ends: walks the song row by row, as the block renderer would play it, but
// without its later ticks and without mixing, so that the cost follows the rows visited,
// not the ticks (a row lasts speed + pattern delay ticks of samplesPerTick frames, and only
// a row's first tick can change those). Used by the offline player for its length and for
// playing once through, on the caller's thread.
#pragma once
#include <cstdint>

#include "music/channel.h"

// Rows a walk visits at most before it gives up: far more than any song of 256 orders of
// 256 rows visits, even through its pattern loops, and still well under a second.
constexpr uint64_t songWalkRowLimit = uint64_t(1) << 20;

struct SongPass {
  uint64_t frames;  // output frames from where the walk began to where the pass ends
  uint64_t rows;    // rows visited
  bool ended;       // false: the row limit came first
  bool reached;     // the walk stopped at the order asked for
};

// Walks from the song's current state (between rows, as after startPlayback or a finished
// row) to the end of one pass: just before a row that this pass has already played comes
// again (an order and row state that repeats: a jump back, a break into a played row), or
// just after the row from which the order position wraps past the last entry to the
// restart position. Rows that a pattern loop plays again are not a repeat. The song and the
// channels are left where the pass ended, so that a second call measures the next pass;
// the voices are written as the row processing writes them but never mixed. Samples'
// finetunes may change (effect E5y), so a song that is to be rendered is loaded afresh.
// With stopOrder 0 or more the walk stops instead just before the first row of that order
// position it comes to (reached then true; frames is where that row begins).
SongPass walkSongPass(Song& song, Channel* channels, Voice* voices, int32_t stopOrder = -1);
