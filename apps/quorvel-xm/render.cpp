// The render: how much to write (once through, --seconds, or the first hour of a song with
// no end), the loop of blocks into the sound file, the progress bar, and the messages for
// a write that fails and for a render stopped by a signal.
#include "apps/quorvel-xm/render.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "apps/quorvel-xm/song_file.h"
#include "apps/quorvel-xm/stop_signal.h"
#include "apps/quorvel-xm/sound_file.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/terminal.h"

namespace {

// A song whose end is not found is cut here.
constexpr double unknownLengthSeconds = 3600;
constexpr double progressAbove = 5;  // seconds of sound: shorter renders show no bar
constexpr int progressCells = 30;
constexpr int progressEvery = 64;    // blocks between two redraws of the bar
// Rendered a sound device's block at a time, as play renders.
constexpr uint32_t frameBlock = audioBlockBytes / audioBytesPerFrame;  // 1024 frames

// The bar on stderr, redrawn in place: how much is done, the times, and the speed.
void showProgress(uint64_t done, uint64_t frames, uint32_t rate, double started) {
  char at[32], total[32], bar[progressCells + 1];
  formatTime(double(done) / rate, at, sizeof at);
  formatTime(double(frames) / rate, total, sizeof total);
  int filled = int(done * progressCells / frames);
  for (int i = 0; i < progressCells; ++i) bar[i] = i < filled ? '#' : '.';
  bar[progressCells] = 0;
  double elapsed = clockSeconds() - started;
  double speed = elapsed > 0 ? double(done) / rate / elapsed : 0;
  std::fprintf(stderr, "\r[%s] %3d%%  %s / %s  %.0fx real time ", bar, int(done * 100 / frames), at, total, speed);
}

// The output as messages name it.
const char* outputName(const SoundWriter& wav, const char* outPath) { return wav.out.path ? outPath : "standard output"; }

int writeFailed(const SoundWriter& wav, const char* outPath, int error) {
  std::fprintf(stderr, "%s: cannot write %s: %s%s\n", program, outputName(wav, outPath), errorText(error),
               outputRemovable(wav.out) ? " (the unfinished file is removed)" : "");
  return exitFailure;
}

}  // namespace

int renderCommand(const Options& options) {
  const char* path = options.files[0];
  const char* outPath = options.output;
  bool toStdout = std::strcmp(outPath, "-") == 0;
  if (toStdout && streamIsTerminal(terminalOutput)) return usageError("will not write a WAV file to a terminal: give -o FILE or a pipe");
  if (!outputAllowed(options)) return exitFailure;
  // From the start: a signal while the module loads still ends in a true header.
  catchStopSignals();
  qxm_song* song = openSong(path, options);
  if (!song) return exitFailure;
  if (startIsPastTheEnd(song, options, path)) {
    qxm_close(song);
    return exitFailure;
  }
  uint32_t rate = uint32_t(qxm_rate(song));
  uint64_t startFrame = uint64_t(std::llround(options.start * rate));
  uint64_t frames = 0;
  if (options.seconds > 0) {
    qxm_set_passes(song, 0);  // as long as asked, the song repeating as needed
    frames = uint64_t(std::llround(options.seconds * rate));
    if (frames == 0) frames = 1;
  } else {
    uint64_t length = qxm_length_frames(song);
    if (length == 0) {
      std::fprintf(stderr, "%s: %s has no end within a million rows; rendering the first hour\n", program, path);
      qxm_set_passes(song, 0);
      frames = uint64_t(unknownLengthSeconds * rate);
    } else {
      frames = length - startFrame;
    }
  }
  uint64_t most = soundMostFrames(options.format);
  if (most && frames > most) {
    char total[32];
    formatTime(double(most) / rate, total, sizeof total);
    std::fprintf(stderr, "%s: a WAV file holds at most %s at %u Hz; rendering that much of %s\n", program, total, rate, path);
    frames = most;
  }
  if (startFrame) qxm_seek(song, options.start);

  SoundWriter wav;
  if (!soundOpen(wav, toStdout ? nullptr : outPath, options.force, options.format, rate, frames)) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", program, toStdout ? "standard output" : outPath,
                 errno ? errorText(errno) : "the FLAC encoder would not start");
    qxm_close(song);
    return exitFailure;
  }
  // A file size limit makes the write fail and say so, rather than end the program.
  fileWritesFailPastLimits();
  bool progress = streamIsTerminal(terminalError) && double(frames) / rate > progressAbove;
  double started = clockSeconds();
  // 16-bit stereo as the player makes it, written as it is; any other format from floats.
  bool asMade = options.format.type == sampleS16 && options.format.channels == 2;
  int16_t block[2 * frameBlock];
  float floats[2 * frameBlock];
  uint64_t done = 0;
  uint64_t blocks = 0;
  bool ok = true;
  while (ok && done < frames && !stopSignal) {
    uint64_t want = frames - done < frameBlock ? frames - done : frameBlock;
    if (asMade) {
      size_t n = qxm_render_s16(song, block, size_t(want));
      if (n < want) std::memset(block + 2 * n, 0, (want - n) * audioBytesPerFrame);  // past an end: silence
      ok = soundWriteS16(wav, block, uint32_t(want));
    } else {
      size_t n = qxm_render_float(song, floats, size_t(want));
      for (size_t i = 2 * n; i < 2 * want; ++i) floats[i] = 0;
      ok = soundWriteFloat(wav, floats, uint32_t(want));
    }
    done += want;
    if (progress && (++blocks % progressEvery == 0 || done == frames)) showProgress(done, frames, rate, started);
  }
  if (progress) std::fprintf(stderr, "\n");
  qxm_close(song);
  if (!ok) {
    int writeError = errno;
    soundAbandon(wav);
    return writeFailed(wav, outPath, writeError);
  }
  if (!soundClose(wav)) return writeFailed(wav, outPath, errno);
  if (stopSignal) {
    char at[32];
    formatTime(double(done) / rate, at, sizeof at);
    std::fprintf(stderr, "%s: interrupted after %.1f s (%s); %s holds what was rendered%s\n", program,
                 double(done) / rate, at, outputName(wav, outPath),
                 soundLengthExact(wav) ? "" : ", but its header, written first, names the whole length");
    return exitSignalBase + stopSignal;
  }
  return exitOk;
}
