// The music player's face (music/player.h) in the page: the player itself runs inside the
// browser's audio worklet (apps/quorvel/worklet_player.cpp, platform/web/worklet.js), so
// starting the music hands the module's bytes to the worklet, and pausing, resuming and the
// volume are messages to it. Main thread only. Linked into the page in place of the
// threaded player of the other builds.
#include <emscripten.h>

#include "music/player.h"

// Copies the module to the worklet, which loads it and plays it from its start. 0 when the
// page has no sound (no audio context or no worklet).
EM_JS(int, webMusicStart, (const void* bytes, uint32_t size, int32_t mode), {
  return quorvelPage.playModule(HEAPU8.slice(bytes, bytes + size), mode) ? 1 : 0;
});
EM_JS(void, webMusicCommand, (const char* command, int32_t value), {
  quorvelPage.musicCommand(UTF8ToString(command), value);
});

int musicStart(const void* reference, uint32_t size, int32_t sourceKind) {
  return musicStartMode(reference, size, sourceKind, playViewer);
}

// The page carries its module in memory: only bytes (sourceKind 1) can be handed over.
int musicStartMode(const void* reference, uint32_t size, int32_t sourceKind, PlaybackMode mode) {
  musicStop();
  if (!reference || sourceKind != 1 || size == 0) return 0;
  return webMusicStart(reference, size, mode == playTracker ? 1 : 0);
}

int musicStop() {
  webMusicCommand("stop", 0);
  return 0;
}

void musicPause() { webMusicCommand("pause", 0); }
void musicResume() { webMusicCommand("resume", 0); }
void musicSetVolume(uint32_t volume) { webMusicCommand("volume", int32_t(volume > 64 ? 64 : volume)); }
// The worklet reports its play position only: the viewer asks for none of these.
uint32_t musicLevels() { return 0; }
uint32_t musicTime() { return 0; }
const char* musicTitle() { return ""; }
