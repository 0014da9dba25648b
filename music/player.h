// The music player's face to the program: start, stop and the queries. Called from one
// thread (the caller's); the player's own output thread runs everything else.
#pragma once
#include <cstdint>

#include "music/song.h"
#include "music/source_kind.h"

// sourceKind (music/source_kind.h): sourceMemory, reference is the address of the module's
// bytes and size their count; sourceEmbedded (0 or any negative number), reference is the
// name of embedded data; sourceFile (2 or any larger number), reference is a file path.
// A null reference only stops whatever plays. Nonzero on success.
// Plays by the viewer's rules (playViewer).
int musicStart(const void* reference, uint32_t size, int32_t sourceKind);
// The same, playing by the rules the mode names (music/song.h).
int musicStartMode(const void* reference, uint32_t size, int32_t sourceKind, PlaybackMode mode);
int musicStop();
void musicPause();
void musicResume();
void musicSetVolume(uint32_t volume);  // 0..64, above 64 counts as 64
uint32_t musicLevels();                // left mean in the high 16 bits, right in the low
uint32_t musicTime();                  // song time in milliseconds
const char* musicTitle();              // empty while stopped
