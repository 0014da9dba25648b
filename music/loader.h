// loadModule: turns a module's bytes into the song model. Runs inside musicStart on the
// caller's thread, before the output thread exists.
#pragma once
#include <cstdint>

#include "music/song.h"
#include "music/source.h"
#include "platform/arena.h"

// header: the 336 bytes read from offset 0, known to begin with "Exte"; the source stands
// right after them. On success the Song's header fields, patterns, instruments and
// channelCount and the title (titleCapacity bytes) are set. On failure whatever was
// allocated stays in the arena until it is destroyed.
bool loadModule(Song& song, char* title, Arena* arena, ModuleSource* source, const uint8_t* header);
