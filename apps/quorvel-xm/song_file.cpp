// Opening a module through the player library and the messages for each way it fails;
// the time format the status line, the progress bar and info share.
#include "apps/quorvel-xm/song_file.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/terminal.h"

namespace {

// Standard input, read once.
struct StandardInput {
  // Set before the reading starts, so a failed or oversized read is remembered as well and never
  // tried again.
  bool read;
  int error;        // errno of a failed read; 0 none
  bool tooLarge;    // more than a module may hold
  // Not freed after use: a later openSong of "-" opens the same bytes again.
  uint8_t* bytes;
  size_t size;
};

// Static storage starts zeroed, which the first read relies on: read is false, size is 0, and
// realloc of a null pointer allocates.
StandardInput standardInput;

// Callers must look at error and tooLarge before using the bytes, which may be just the first part
// of the input.
const StandardInput& readStandardInput() {
  StandardInput& in = standardInput;
  if (in.read) return in;
  in.read = true;
  // A module is binary: text mode on Windows would change CR LF pairs and stop at a 0x1A byte.
  fileStreamBinary(stdin);
  size_t capacity = 0;
  for (;;) {
    if (in.size == capacity) {
      // Capacity passes the limit only as limit + 1, and that buffer is now full, so the input has
      // at least one byte too many.
      if (capacity > QXM_MODULE_BYTES_MAX) {
        in.tooLarge = true;  // read no further: it is refused whatever follows
        break;
      }
      // One byte past the limit at the most tells a module of exactly the limit from a larger one.
      size_t grown = capacity ? capacity * 2 : 65536;
      if (grown > size_t(QXM_MODULE_BYTES_MAX) + 1) grown = size_t(QXM_MODULE_BYTES_MAX) + 1;
      // Kept in a separate pointer, since a failed realloc returns null and leaves the old block
      // allocated.
      uint8_t* wider = static_cast<uint8_t*>(std::realloc(in.bytes, grown));
      if (!wider) {
        in.error = ENOMEM;
        break;
      }
      in.bytes = wider;
      capacity = grown;
    }
    // fread need not set errno, so a stale value is cleared first and EIO stands in when none was
    // given.
    errno = 0;
    size_t got = std::fread(in.bytes + in.size, 1, capacity - in.size, stdin);
    in.size += got;
    // Only a read of nothing ends the loop. A pipe may deliver its data in pieces, and a short
    // read just goes round again.
    if (got == 0) {
      if (std::ferror(stdin)) in.error = errno ? errno : EIO;
      break;
    }
  }
  return in;
}

}  // namespace

// The caller owns the song returned and must release it with qxm_close. The paths that return null
// have already printed their reason, so callers just pass on the failure.
qxm_song* openSong(const char* path, const Options& options) {
  int status = QXM_OK;
  bool standard = std::strcmp(path, "-") == 0;
  qxm_song* song = nullptr;
  if (!standard) {
    song = qxm_open_file(path, options.mode, options.rate, &status);
  } else {
    // Keys typed are no module: a terminal is not read to its end.
    if (streamIsTerminal(terminalInput)) {
      std::fprintf(stderr, "%s: - reads a module from standard input, which is a terminal (try: %s - < song.xm)\n",
                   program, program);
      return nullptr;
    }
    const StandardInput& in = readStandardInput();
    if (in.error) {
      std::fprintf(stderr, "%s: cannot read standard input: %s\n", program, errorText(in.error));
      return nullptr;
    }
    if (in.tooLarge) {
      std::fprintf(stderr, "%s: standard input %s\n", program, qxm_status_text(QXM_TOO_LARGE));
      return nullptr;
    }
    song = qxm_open_memory(in.bytes, in.size, options.mode, options.rate, &status);
    path = "standard input";
    // Answered here because the size is known from the bytes read; the general branch below asks
    // the file system about the path, and "standard input" is not one.
    if (status == QXM_TRUNCATED_HEADER) {
      std::fprintf(stderr, "%s: %s is not a module: it ends inside the module header (%zu of 336 bytes)\n", program,
                   path, in.size);
      return nullptr;
    }
  }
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
  // A truncated module is still returned: this is a warning, not a failure.
  if (uint64_t missing = qxm_missing_bytes(song))
    std::fprintf(stderr, "%s: %s is truncated: at least %llu bytes are missing; they play as silence\n", program, path,
                 static_cast<unsigned long long>(missing));
  // The tempo first: the lengths of the passes are walked at it.
  qxm_set_tempo(song, options.tempo);
  qxm_set_pitch(song, options.pitch);
  // Zero passes means repeating without end, so `forever` overrides the loop count.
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
  // With --seconds the song repeats as needed, and a length of 0 means that no end was found;
  // neither has an end to compare with.
  if (options.seconds > 0 || length == 0) return false;
  // Rounded exactly as renderCommand rounds its start frame, so its length - startFrame can
  // neither be 0 nor wrap below it. At 48000 Hz, --start 10 is frame 480000, which is refused for
  // a song of 480000 frames.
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
  // Written as a negated comparison so that NaN is caught along with negative times.
  if (!(seconds >= 0)) {
    std::snprintf(out, capacity, "--:--.-");
    return;
  }
  // Cut to tenths once, with every field taken from that number, so no field can round up to 60.
  // 3725.48 s is 37254 tenths and 62 minutes, shown as 1:02:05.4.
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
