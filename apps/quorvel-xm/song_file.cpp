// Opening a module through the player library and the messages for each way it fails;
// the time format the status line, the progress bar and info share.
#include "apps/quorvel-xm/song_file.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/error_text.h"
#include "platform/file.h"

qxm_song* openSong(const char* path, const Options& options) {
  int status = QXM_OK;
  qxm_song* song = qxm_open_file(path, options.mode, options.rate, &status);
  if (!song) {
    if (status == QXM_CANNOT_OPEN) {
      std::fprintf(stderr, "%s: cannot open %s: %s\n", program, path, errorText(errno));
    } else if (status == QXM_TRUNCATED_HEADER) {
      uint64_t bytes = 0;
      fileKindAt(path, &bytes);
      long long size = static_cast<long long>(bytes);
      std::fprintf(stderr, "%s: %s is not a module: it ends inside the module header (%lld of 336 bytes)\n", program,
                   path, size);
    } else if (status == QXM_DAMAGED) {
      std::fprintf(stderr, "%s: cannot load %s: the module is damaged or needs too much memory\n", program, path);
    } else if (status == QXM_NO_MEMORY) {
      std::fprintf(stderr, "%s: cannot load %s: out of memory\n", program, path);
    } else {
      std::fprintf(stderr, "%s: %s %s\n", program, path, qxm_status_text(status));
    }
    return nullptr;
  }
  if (uint64_t missing = qxm_missing_bytes(song))
    std::fprintf(stderr, "%s: %s is truncated: at least %llu bytes are missing; they play as silence\n", program, path,
                 static_cast<unsigned long long>(missing));
  // The tempo first: the lengths of the passes are walked at it.
  qxm_set_tempo(song, options.tempo);
  qxm_set_pitch(song, options.pitch);
  if (options.forever)
    qxm_set_passes(song, 0);
  else
    qxm_set_passes(song, options.loops);
  qxm_set_interpolation(song, options.interpolation);
  qxm_set_stereo(song, options.stereo);
  qxm_set_gain(song, options.gain);
  return song;
}

bool startIsPastTheEnd(qxm_song* song, const Options& options, const char* path) {
  uint64_t length = qxm_length_frames(song);
  if (options.seconds > 0 || length == 0) return false;
  if (uint64_t(std::llround(options.start * qxm_rate(song))) < length) return false;
  char total[32];
  formatTime(qxm_length(song), total, sizeof total);
  std::fprintf(stderr, "%s: --start %g is past the end of %s (the song lasts %s)\n", program, options.start, path, total);
  return true;
}

const char* titleOf(qxm_song* song) {
  const char* title = qxm_title(song);
  return title[0] ? title : "(untitled)";
}

void formatTime(double seconds, char* out, size_t capacity) {
  if (!(seconds >= 0)) {
    std::snprintf(out, capacity, "--:--.-");
    return;
  }
  uint64_t tenths = uint64_t(seconds * 10);
  uint64_t minutes = tenths / 600;
  if (minutes >= 60)
    std::snprintf(out, capacity, "%llu:%02llu:%02llu.%llu", static_cast<unsigned long long>(minutes / 60),
                  static_cast<unsigned long long>(minutes % 60), static_cast<unsigned long long>(tenths / 10 % 60),
                  static_cast<unsigned long long>(tenths % 10));
  else
    std::snprintf(out, capacity, "%02llu:%02llu.%llu", static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(tenths / 10 % 60), static_cast<unsigned long long>(tenths % 10));
}
