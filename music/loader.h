// loadModule: turns a module's bytes into the song model. Runs inside musicStart on the
// caller's thread, before the output thread exists.
#pragma once
#include <cstdint>

#include "music/song.h"
#include "music/source.h"
#include "platform/arena.h"

constexpr uint64_t songArenaLimit = uint64_t(256) << 20;  // the most a module may take

enum ModuleLoad {
  moduleLoaded,
  moduleNoData,     // the source yields no bytes (a missing or empty file, an unknown name)
  moduleNotXm,      // the first bytes are not an XM module's
  moduleRefused,    // the loader refused it (damaged, or it needs too much memory)
  moduleNoMemory,   // the song's arena could not be had
};

// What the source held, against what the module's own sizes ask for.
struct ModuleBytes {
  uint64_t sourceBytes;   // the stream's length
  uint64_t missingBytes;  // bytes the module's sizes reach beyond it (0: a whole module);
                          // the loader reads them as nothing, so they play as silence
};

// The one way a module is loaded, by the live player, the offline renderer and the build's
// check of the module: opens the source (sourceKind and reference as for
// musicStart), checks the module's id, creates the song's arena and loads the song into
// it. On success *arena owns the song; on failure it is destroyed and left null. The song
// is cleared first (its mode then set, which the loader and the sequencer read), and
// again on failure. bytes, when given, tells how whole the source was.
ModuleLoad openModule(Song& song, char* title, Arena** arena, const void* reference, uint32_t size,
                      int32_t sourceKind, PlaybackMode mode = playViewer, ModuleBytes* bytes = nullptr);

// header: the 336 bytes read from offset 0, known to begin with "Exte"; the source stands
// right after them. On success the Song's header fields, patterns, instruments and
// channelCount and the title (titleCapacity bytes) are set; song.mode is read, not set. On failure whatever was
// allocated stays in the arena until it is destroyed.
bool loadModule(Song& song, char* title, Arena* arena, ModuleSource* source, const uint8_t* header);
