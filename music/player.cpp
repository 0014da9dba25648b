// Placeholder player until the real one lands: plays nothing.
#include "music/player.h"

int musicStart(const void*, uint32_t, int32_t) { return 0; }
int musicStop() { return 0; }
void musicPause() {}
void musicResume() {}
void musicSetVolume(uint32_t) {}
uint32_t musicLevels() { return 0; }
uint32_t musicTime() { return 0; }
const char* musicTitle() { return ""; }
