// The description of a module: the header's fields, the mode it was read in, its length.
#include "apps/quorvel-xm/info.h"

#include <cstdint>
#include <cstdio>

#include "apps/quorvel-xm/module_names.h"
#include "apps/quorvel-xm/song_file.h"

int infoCommand(const Options& options) {
  int result = exitOk;
  for (int i = 0; i < options.fileCount; ++i) {
    const char* path = options.files[i];
    qxm_song* song = openSong(path, options);
    if (!song) {
      result = exitFailure;
      continue;
    }
    qxm_info info;
    qxm_info_of(song, &info);
    if (i > 0) std::printf("\n");
    char duration[32];
    double length = qxm_length(song);
    formatTime(length, duration, sizeof duration);
    std::printf("file:          %s\n", path);
    std::printf("format:        XM %d.%02d (%s)\n", info.version >> 8, info.version & 0xFF,
                info.tracker[0] ? info.tracker : "no tracker named");
    std::printf("title:         %s\n", qxm_title(song));
    std::printf("channels:      %d\n", info.channels);
    std::printf("patterns:      %d\n", info.patterns);
    std::printf("instruments:   %d\n", info.instruments);
    std::printf("samples:       %d\n", info.samples);
    std::printf("song length:   %d\n", info.song_length);
    std::printf("restart:       %d\n", info.restart);
    std::printf("tempo:         %d ticks a row, %d BPM\n", info.tempo, info.bpm);
    std::printf("frequencies:   %s\n", info.linear ? "linear" : "Amiga");
    std::printf("mode:          %s\n", qxm_mode(song) == QXM_MODE_VIEWER ? "viewer" : "tracker");
    if (length >= 0)
      std::printf("duration:      %s\n", duration);
    else
      std::printf("duration:      unknown (no end within a million rows)\n");
    if (uint64_t missing = qxm_missing_bytes(song))
      std::printf("truncated:     at least %llu bytes missing\n", static_cast<unsigned long long>(missing));
    printModuleNames(path, stdout);
    qxm_close(song);
    // Nothing more can be said where this could not be.
    if (!standardOutputWritten()) return exitFailure;
  }
  return result;
}
