// quorvel-xm: the command-line player over the player library (library/quorvel_xm.h).
// Plays XM modules through the sound device one after another, renders one into a WAV
// file, or describes them.
//
//   quorvel-xm [play] [options] FILE...
//   quorvel-xm render [options] FILE -o OUT.wav     (or FILE OUT.wav; -o - for stdout)
//   quorvel-xm info [options] FILE...
#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "apps/quorvel-xm/wav_file.h"
#include "apps/version.h"
#include "library/quorvel_xm.h"
#include "platform/arguments.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/terminal.h"

namespace {

// Reads the command line and describes, renders or plays modules. run fills an Options and hands
// it to infoCommand, renderCommand or playCommand, which get their songs from openSong. Playing
// keeps a ring of sound blocks filled ahead of the device, so the song being rendered can be a
// later one than the song being heard; boundaries tie positions in the sound stream to files and
// song times. restartAt begins that stream anew for the first file, a seek or a change of file,
// and the play loop then refills, shows the status and acts on keys.
constexpr int exitOk = 0;
constexpr int exitFailure = 1;   // some file could not be used (the others were)
constexpr int exitUsage = 2;     // the command line is wrong
constexpr int exitNoDevice = 3;  // play: no sound device
// A render stopped by SIGINT, signal 2, exits with 130.
constexpr int exitSignalBase = 128;

// A song whose end is not found is cut here.
constexpr double unknownLengthSeconds = 3600;
constexpr double progressAbove = 5;   // seconds of sound: shorter renders show no bar
constexpr int progressCells = 30;
constexpr double seekStep = 10;       // seconds, left and right
constexpr int volumeStep = 4;
constexpr int fullVolume = 64;
constexpr uint32_t pollMs = 10;       // the play loop's pace
// The ring holds audioLoopBlocks blocks, and a block's slot is its number in the stream modulo
// that count.
constexpr uint32_t ringBytes = audioBlockBytes * audioLoopBlocks;
constexpr uint32_t frameBlock = audioBlockBytes / audioBytesPerFrame;  // 1024 frames
constexpr int maxBoundaries = 64;     // songs that start inside the queued sound, at most

const char* program = "quorvel-xm";

enum Command { commandPlay, commandRender, commandInfo };

struct Options {
  Command command = commandPlay;
  const char* output = nullptr;  // -o
  double start = 0;              // --start
  // 0 can stand for "not given" because the option itself refuses 0.
  double seconds = 0;            // --seconds; 0 = not given
  // Stays native outside render, as run refuses --rate there; the play code counts on it when it
  // turns frames into seconds.
  int rate = QXM_RATE_NATIVE;
  bool rateGiven = false;
  int loops = 1;                 // --loop N
  bool forever = false;          // --loop-forever
  int mode = -1;                 // -1: the default
  // Points into the argument array, so nothing here is freed.
  char** files = nullptr;
  int fileCount = 0;
};

void usageLines(FILE* to) {
  std::fprintf(to,
               "usage: %s [play] [--loop N | --loop-forever] [--start S] [--seconds S] [--mode M] FILE...\n"
               "       %s render [--start S] [--seconds S] [--rate HZ] [--loop N] [--mode M] FILE -o OUT.wav\n"
               "       %s render FILE OUT.wav [--seconds S]\n"
               "       %s info [--mode M] FILE...\n",
               program, program, program, program);
}

void help() {
  usageLines(stdout);
  std::printf(
      "\n"
      "play     plays each FILE once through, then the next; on a terminal a status line shows\n"
      "         the file, the title, the order and row, the time and a meter per channel.\n"
      "         Keys: space pause, left/right seek 10 s, n/p next/previous file, +/- volume, q quit.\n"
      "render   writes FILE once through (or S seconds) as a 16-bit stereo WAV file.\n"
      "info     prints the format, title, channels, patterns, instruments, samples and length.\n"
      "\n"
      "  -o, --output OUT    render into OUT; - is standard output\n"
      "      --start S       begin S seconds into the song\n"
      "      --seconds S     play or render S seconds (the song repeats as needed)\n"
      "      --rate HZ       render at HZ, 8000 to 192000 (default 44100, the player's own)\n"
      "      --loop N        play the song N times through (default 1)\n"
      "      --loop-forever  play it until stopped (render: with --seconds)\n"
      "      --mode M        tracker (the tracker's rules) or viewer (the viewer's, bit for bit)\n"
      "  -h, --help          this text\n"
      "  -V, --version       the version\n"
      "\n"
      "Exit status: 0 every file played, 1 some file failed (the others still played),\n"
      "2 a wrong command line, 3 no sound device, 128 + N a render stopped by signal N.\n");
}

// One line on stderr and the usage; the exit code for it.
int usageError(const char* format, const char* what) {
  std::fprintf(stderr, "%s: ", program);
  std::fprintf(stderr, format, what);
  std::fprintf(stderr, "\nusage: %s [play|render|info] [options] FILE... (%s --help tells more)\n", program, program);
  return exitUsage;
}

// Takes the whole text or nothing: "10s" fails at the s, and *value is then left alone.
bool parseNumber(const char* text, double low, double high, double* value) {
  char* end = nullptr;
  // strtod reports overflow through errno and does not clear it, so an old error would be taken
  // for a new one.
  errno = 0;
  double v = std::strtod(text, &end);
  // Written as negated comparisons so that "nan", which strtod accepts, is refused: every
  // comparison with it is false.
  if (errno != 0 || end == text || *end != 0 || !(v >= low) || !(v <= high)) return false;
  *value = v;
  return true;
}

// The title as it can be shown on a terminal.
const char* titleOf(qxm_song* song) {
  const char* title = qxm_title(song);
  return title[0] ? title : "(untitled)";
}

void formatTime(double seconds, char* out, size_t capacity) {
  // Catches NaN along with the negative length that stands for an unknown end.
  if (!(seconds >= 0)) {
    std::snprintf(out, capacity, "--:--.-");
    return;
  }
  // Tenths are cut off, not rounded: 75.38 s becomes 753 tenths and shows as 01:15.3.
  uint64_t tenths = uint64_t(seconds * 10);
  uint64_t minutes = tenths / 600;
  // From an hour on the hours get a field of their own: 3725.5 s shows as 1:02:05.5.
  if (minutes >= 60)
    std::snprintf(out, capacity, "%llu:%02llu:%02llu.%llu", static_cast<unsigned long long>(minutes / 60),
                  static_cast<unsigned long long>(minutes % 60), static_cast<unsigned long long>(tenths / 10 % 60),
                  static_cast<unsigned long long>(tenths % 10));
  else
    std::snprintf(out, capacity, "%02llu:%02llu.%llu", static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(tenths / 10 % 60), static_cast<unsigned long long>(tenths % 10));
}

// Opens one file, saying why not when it cannot; a truncated module opens with a warning.
qxm_song* openSong(const char* path, const Options& options) {
  int status = QXM_OK;
  qxm_song* song = qxm_open_file(path, options.mode, options.rate, &status);
  if (!song) {
    if (status == QXM_CANNOT_OPEN) {
      std::fprintf(stderr, "%s: cannot open %s: %s\n", program, path, std::strerror(errno));
    } else if (status == QXM_TRUNCATED_HEADER) {
      // Asked for the size alone, to show how far the header reaches; the kind of file is not
      // used.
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
  // A pass count of 0 lets the song repeat without end.
  if (options.forever)
    qxm_set_passes(song, 0);
  else
    qxm_set_passes(song, options.loops);
  return song;
}

// ---- info

int infoCommand(const Options& options) {
  int result = exitOk;
  for (int i = 0; i < options.fileCount; ++i) {
    const char* path = options.files[i];
    qxm_song* song = openSong(path, options);
    if (!song) {
      // One bad file sets the exit code for the whole run, but the files after it are still
      // described.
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
    // The version has its major number in the high byte: 0x0104 prints as 1.04.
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
    qxm_close(song);
  }
  return result;
}

// ---- signals and the terminal

volatile std::sig_atomic_t stopSignal = 0;
// Kept outside PlayState because restoreTerminal also runs at exit, where it gets no argument.
bool terminalRaw = false;
bool cursorHidden = false;

// playCommand calls this itself and it runs again at exit after rawTerminal has registered it; the
// flag keeps the cursor sequence from being printed twice.
void restoreTerminal() {
  terminalKeysEnd();
  terminalRaw = false;
  if (cursorHidden) {
    std::fputs("\033[?25h", stdout);
    std::fflush(stdout);
    cursorHidden = false;
  }
}

void onStopSignal(int signal) { stopSignal = signal; }

void catchStopSignals() { onStopRequest(onStopSignal); }

// Keys without Enter and without echo, so that they act at once.
void rawTerminal() {
  // Without key input the player still runs: terminalRaw stays false and typedKey then reports no
  // key.
  if (!terminalKeysBegin()) return;
  terminalRaw = true;
  std::atexit(restoreTerminal);
}

// ---- render

int renderCommand(const Options& options) {
  const char* path = options.files[0];
  const char* outPath = options.output;
  bool toStdout = std::strcmp(outPath, "-") == 0;
  // Checked before the module is opened, so that a refusal costs nothing.
  if (toStdout && streamIsTerminal(terminalOutput)) return usageError("%s", "will not write a WAV file to a terminal: give -o FILE or a pipe");
  // From the start: a signal while the module loads still ends in a true header.
  catchStopSignals();
  qxm_song* song = openSong(path, options);
  if (!song) return exitFailure;
  uint32_t rate = uint32_t(qxm_rate(song));
  // --start in frames at the render rate, used to work out what is left of the song.
  uint64_t startFrame = uint64_t(std::llround(options.start * rate));
  uint64_t frames = 0;
  if (options.seconds > 0) {
    qxm_set_passes(song, 0);  // as long as asked, the song repeating as needed
    frames = uint64_t(std::llround(options.seconds * rate));
    // A very short time can round to no frames at all: 0.00001 s at 44100 Hz is 0.44 of a frame.
    // One is written then.
    if (frames == 0) frames = 1;
  } else {
    uint64_t length = qxm_length_frames(song);
    // A length of 0 means that no end was found, so the song is set to repeat and cut after
    // unknownLengthSeconds.
    if (length == 0) {
      std::fprintf(stderr, "%s: %s has no end within a million rows; rendering the first hour\n", program, path);
      qxm_set_passes(song, 0);
      frames = uint64_t(unknownLengthSeconds * rate);
    } else if (startFrame >= length) {
      char total[32];
      formatTime(qxm_length(song), total, sizeof total);
      std::fprintf(stderr, "%s: --start is past the end of %s (%s)\n", program, path, total);
      qxm_close(song);
      return exitFailure;
    } else {
      // What remains after the start; the check above keeps this from going below zero.
      frames = length - startFrame;
    }
  }
  uint64_t most = wavMostFrames();
  if (frames > most) {
    char total[32];
    formatTime(double(most) / rate, total, sizeof total);
    std::fprintf(stderr, "%s: a WAV file holds at most %s at %u Hz; rendering that much of %s\n", program, total, rate, path);
    frames = most;
  }
  if (startFrame) qxm_seek(song, options.start);

  WavWriter wav;
  // The number of frames is needed now because the header is written ahead of the sound. A null
  // path stands for standard output.
  if (!wavOpen(wav, toStdout ? nullptr : outPath, rate, frames)) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", program, toStdout ? "standard output" : outPath, std::strerror(errno));
    qxm_close(song);
    return exitFailure;
  }
  // A file size limit makes the write fail and say so, rather than end the program.
  fileWritesFailPastLimits();
  // The bar goes to stderr, so it cannot mix with a WAV file written to standard output.
  bool progress = streamIsTerminal(terminalError) && double(frames) / rate > progressAbove;
  double started = clockSeconds();
  int16_t block[2 * frameBlock];
  uint64_t done = 0;
  uint64_t blocks = 0;
  bool ok = true;
  while (ok && done < frames && !stopSignal) {
    // The last block may be short: 2500 frames go out as 1024, 1024 and 452.
    uint64_t want = frames - done < frameBlock ? frames - done : frameBlock;
    size_t n = qxm_render_s16(song, block, size_t(want));
    // The file must get as many frames as its header announces, so the part the song did not fill
    // is written as zeros. A frame is two samples, hence block + 2 * n.
    if (n < want) std::memset(block + 2 * n, 0, (want - n) * audioBytesPerFrame);  // past an end: silence
    ok = wavWrite(wav, block, uint32_t(want));
    done += want;
    // Redrawn every 64 blocks, or 65536 frames, and once more at the end so that the bar finishes
    // full.
    if (progress && (++blocks % 64 == 0 || done == frames)) {
      char at[32], total[32], bar[progressCells + 1];
      formatTime(double(done) / rate, at, sizeof at);
      formatTime(double(frames) / rate, total, sizeof total);
      // Whole cells, rounded down: half of the frames fill 15 of the 30, and the last cell appears
      // when everything is done.
      int filled = int(done * progressCells / frames);
      for (int i = 0; i < progressCells; ++i) bar[i] = i < filled ? '#' : '.';
      bar[progressCells] = 0;
      double elapsed = clockSeconds() - started;
      double speed = elapsed > 0 ? double(done) / rate / elapsed : 0;
      std::fprintf(stderr, "\r[%s] %3d%%  %s / %s  %.0fx real time ", bar, int(done * 100 / frames), at, total, speed);
    }
  }
  if (progress) std::fprintf(stderr, "\n");
  qxm_close(song);
  // Saved before wavAbandon and the message, since further calls can change errno.
  int writeError = ok ? 0 : errno;
  if (!ok) {
    wavAbandon(wav);
    std::fprintf(stderr, "%s: cannot write %s: %s%s\n", program, toStdout ? "standard output" : outPath,
                 std::strerror(writeError), wav.removable ? " (the unfinished file is removed)" : "");
    return exitFailure;
  }
  if (!wavClose(wav)) {
    std::fprintf(stderr, "%s: cannot write %s: %s%s\n", program, toStdout ? "standard output" : outPath,
                 std::strerror(errno), wav.removable ? " (the unfinished file is removed)" : "");
    return exitFailure;
  }
  // Reached after wavClose, so an interrupted render is a finished file holding the blocks done so
  // far.
  if (stopSignal) {
    char at[32];
    formatTime(double(done) / rate, at, sizeof at);
    std::fprintf(stderr, "%s: interrupted after %.1f s (%s); %s holds what was rendered%s\n", program,
                 double(done) / rate, at, toStdout ? "standard output" : outPath,
                 wavHeaderExact(wav) ? "" : ", but its header, written first, names the whole length");
    return exitSignalBase + stopSignal;
  }
  return exitOk;
}

// ---- play

// A song that starts somewhere in the queued sound: from that stream frame on, what is
// heard is file `file`, at song time `songFrame` at its first frame.
struct Boundary {
  uint64_t streamFrame;
  int file;
  // Not 0 when the file begins at --start or after a seek.
  uint64_t songFrame;
};

// What a ring block held when it was rendered: the status line shows the block being heard,
// not the one rendered last (some 0.35 s later).
struct BlockInfo {
  int order, pattern, row;
  int channels;
  uint8_t levels[32];
};

struct PlayState {
  const Options* options;
  // The device plays straight from this memory, so the state must outlive the queued loop;
  // playCommand closes the device before deleting it.
  int16_t ring[ringBytes / 2];
  BlockInfo blocks[audioLoopBlocks];
  // Grows by whole blocks, so it is a multiple of frameBlock whenever refill looks at it.
  uint64_t written;             // frames written into the stream since it was queued
  bool deviceOpen;
  bool paused;
  int volume;
  // May be the same pointer as heardSong, so each place that closes both compares them first, or
  // the song would be closed twice.
  qxm_song* feedSong;           // the song being rendered into the ring
  int feedFile;
  qxm_song* heardSong;          // the song being heard (the same, or the one before it)
  int heardFile;
  // In rising order of streamFrame; restartAt puts the first one at 0, so there is at least one
  // while sound is queued.
  Boundary boundaries[maxBoundaries];
  int boundaryCount;
  // Lets the play loop wait until the queued rest has been heard instead of stopping when
  // rendering is over.
  uint64_t endFrame;            // stream frame at which the last song ends; ~0 while feeding
  bool failed;                  // some file could not be used
  bool noDevice;                // the sound device could not be opened
  bool quit;
  bool live;                    // the status line on a terminal
  int lastPrinted;              // the file whose "playing" line was printed (not live)
  // The second last printed when output is not a terminal.
  uint64_t lastSecond;
};

// Returns to the start of the line and erases it, so that an error message does not land behind
// the status text.
void clearStatus(PlayState& state) {
  if (state.live) {
    std::printf("\r\033[K");
    std::fflush(stdout);
  }
}

// Opens the first usable file from `file` on, going in `direction`; -1 when none is left.
int openFrom(PlayState& state, int file, int direction, qxm_song** song) {
  for (; file >= 0 && file < state.options->fileCount; file += direction) {
    clearStatus(state);
    *song = openSong(state.options->files[file], *state.options);
    if (*song) {
      qxm_set_volume(*song, state.volume);
      // With --seconds the song repeats as needed and playLimit does the cutting.
      if (state.options->seconds > 0) qxm_set_passes(*song, 0);
      return file;
    }
    state.failed = true;
  }
  return -1;
}

// Frames of this file still to play (for --seconds), or all there are.
uint64_t playLimit(const PlayState& state, qxm_song* song) {
  if (state.options->seconds <= 0) return ~uint64_t(0);
  uint64_t limit = uint64_t(std::llround((state.options->start + state.options->seconds) * QXM_RATE_NATIVE));
  uint64_t at = qxm_position_frames(song);
  return limit > at ? limit - at : 0;
}

void addBoundary(PlayState& state, uint64_t streamFrame, int file, uint64_t songFrame) {
  // When the list is full the oldest entry makes room, as it is the one furthest behind the sound
  // being rendered.
  if (state.boundaryCount == maxBoundaries) {
    std::memmove(state.boundaries, state.boundaries + 1, sizeof(Boundary) * (maxBoundaries - 1));
    --state.boundaryCount;
  }
  state.boundaries[state.boundaryCount++] = Boundary{streamFrame, file, songFrame};
}

// Renders one ring block: the feeding song, and the next files after it as each ends.
void fillBlock(PlayState& state, int16_t* out) {
  uint32_t done = 0;
  while (done < frameBlock && state.feedSong) {
    uint64_t want = frameBlock - done;
    uint64_t limit = playLimit(state, state.feedSong);
    // Marks that the file's seconds run out inside this block. Without it, a song that delivered
    // all it was asked for would look as if it could go on.
    bool limited = limit < want;
    if (limited) want = limit;
    size_t n = want ? qxm_render_s16(state.feedSong, out + 2 * done, size_t(want)) : 0;
    done += uint32_t(n);
    // With 300 frames left of a limited song, 300 are rendered and the loop goes on, so the next
    // file supplies the other 724 without a gap.
    if (n == want && !limited) break;
    // The song ended (or its seconds are played): the next file follows at once.
    if (state.feedSong != state.heardSong) qxm_close(state.feedSong);
    // A song that is also heardSong was left open above, because the status line and a seek still
    // use that pointer.
    state.feedSong = nullptr;
    qxm_song* next = nullptr;
    int file = openFrom(state, state.feedFile + 1, 1, &next);
    if (file < 0) {
      // The exact frame inside this block where the sound ends; the zeros after it do not count.
      state.endFrame = state.written + done;
      break;
    }
    // --start applies to each file that follows, not just to the first.
    if (state.options->start > 0) qxm_seek(next, state.options->start);
    state.feedSong = next;
    state.feedFile = file;
    // written does not yet include this block, so the frames already placed in it are added. The
    // position is read after the seek, so it includes --start.
    addBoundary(state, state.written + done, file, qxm_position_frames(next));
  }
  if (done < frameBlock) std::memset(out + 2 * done, 0, (frameBlock - done) * audioBytesPerFrame);
}

// Fills every ring block the device has finished with.
void refill(PlayState& state) {
  uint64_t playedFrames = audioBytesPlayed() / audioBytesPerFrame;
  // Fills ahead as far as the ring allows without touching the block being played. With a ring of
  // 16, blocks 0 to 15 are written while block 0 plays, and block 16 goes into slot 0 once block 1
  // has begun.
  while (state.written / frameBlock <= playedFrames / frameBlock + audioLoopBlocks - 1) {
    uint32_t slot = uint32_t(state.written / frameBlock % audioLoopBlocks);
    fillBlock(state, state.ring + slot * frameBlock * 2);
    BlockInfo& info = state.blocks[slot];
    // Cleared first, so that a slot filled after the last song does not keep the row and levels of
    // older sound.
    info = BlockInfo{};
    if (state.feedSong) {
      qxm_position_row(state.feedSong, &info.order, &info.pattern, &info.row);
      info.channels = qxm_channel_levels(state.feedSong, info.levels, 32);
    }
    // Reported after the samples are in place, and before written moves on to the next block.
    audioBlockWritten(slot);
    state.written += frameBlock;
  }
}

// The boundary that what is heard now belongs to.
const Boundary& heardBoundary(const PlayState& state, uint64_t playedFrames) {
  int at = 0;
  for (int i = 0; i < state.boundaryCount; ++i)
    if (state.boundaries[i].streamFrame <= playedFrames) at = i;
  return state.boundaries[at];
}

// Starts the sound over from `file` at song time `seconds`: the queued sound is dropped.
// False when no file from there on (in `direction`) can be played.
bool restartAt(PlayState& state, int file, double seconds, int direction) {
  if (state.feedSong && state.feedSong != state.heardSong) qxm_close(state.feedSong);
  state.feedSong = nullptr;
  qxm_song* song = nullptr;
  int opened = file;
  if (state.heardSong && state.heardFile == file) {
    // A seek in the song being heard: the same song, played up to there.
    song = state.heardSong;
    qxm_seek(song, seconds);
  } else {
    if (state.heardSong) qxm_close(state.heardSong);
    state.heardSong = nullptr;
    opened = openFrom(state, file, direction, &song);
    if (opened < 0) return false;
    // The time asked for belonged to the file that would not open; the one found in its place
    // begins at --start.
    if (opened != file) seconds = state.options->start;
    if (seconds > 0) qxm_seek(song, seconds);
  }
  // Until the device is ready the song is held by the local pointer alone, so the close on the
  // failure path leaves no stale pointer behind.
  state.heardSong = nullptr;
  if (state.deviceOpen) {
    // The old loop is stopped and released before refill writes over the ring it was playing from.
    audioReset();
    audioUnprepareLoop();
  } else {
    if (!audioOpen()) {
      clearStatus(state);
      std::fprintf(stderr, "%s: no sound device could be opened (44100 Hz, 16-bit, stereo)\n", program);
      state.noDevice = true;
      qxm_close(song);
      return false;
    }
    state.deviceOpen = true;
  }
  // Rendering and hearing start on the same song; they part when fillBlock moves on to the next
  // file.
  state.feedSong = state.heardSong = song;
  state.feedFile = state.heardFile = opened;
  state.boundaryCount = 0;
  // The list was just emptied, and the new stream counts from frame 0.
  addBoundary(state, 0, opened, qxm_position_frames(song));
  state.written = 0;
  state.endFrame = ~uint64_t(0);
  audioPrepareLoop(reinterpret_cast<const uint8_t*>(state.ring), ringBytes);
  // The ring is filled before it is queued, so that the device finds sound from its first block
  // on.
  refill(state);
  audioQueueLoop();
  // A seek or change of file while paused stays paused at the new place.
  if (state.paused) audioPause();
  return true;
}

// Which key was typed: a character, or 'L' and 'R' for the left and right arrows; 0 for none.
int typedKey() {
  if (!terminalRaw) return 0;
  int c = terminalReadByte(0);
  if (c < 0) return 0;
  if (c != '\033') return c;
  // An arrow key arrives as several bytes, Escape [ D for left and Escape [ C for right, while a
  // lone Escape has nothing behind it.
  int first = terminalReadByte(20);
  if (first < 0) return 'q';  // Escape alone quits
  int second = terminalReadByte(20);
  if (second < 0) return 0;
  if (first == '[' && second == 'D') return 'L';
  if (first == '[' && second == 'C') return 'R';
  return 0;
}

int terminalWidth() { return terminalColumns(); }

// The result points into path: songs/a.xm gives a.xm, and a path without a slash is returned
// whole.
const char* baseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Besides printing, this is where the heard song changes over, so it runs on each pass of the play
// loop even when output is not a terminal.
void showStatus(PlayState& state) {
  uint64_t playedFrames = audioBytesPlayed() / audioBytesPerFrame;
  const Boundary& heard = heardBoundary(state, playedFrames);
  // The song heard is the feeding one once its boundary is reached.
  if (state.heardSong != state.feedSong && heard.file == state.feedFile) {
    // The earlier song was kept open for its title and length; now that the next one is heard it
    // is closed here, and the two pointers meet again.
    qxm_close(state.heardSong);
    state.heardSong = state.feedSong;
    state.heardFile = state.feedFile;
  }
  qxm_song* song = state.heardSong;
  if (!song) return;
  // Song time at the boundary plus what was played since: a boundary at 10 s of the song, reached
  // one second ago, gives 11 s.
  double now = double(heard.songFrame + (playedFrames - heard.streamFrame)) / QXM_RATE_NATIVE;
  const char* path = state.options->files[heard.file];
  char time[32], length[32];
  formatTime(now, time, sizeof time);
  formatTime(qxm_length(song), length, sizeof length);
  if (!state.live) {
    if (state.lastPrinted != heard.file) {
      std::printf("playing %s: %s (%s)\n", path, titleOf(song), length);
      state.lastPrinted = heard.file;
      // A value no real second equals, so the first time line of a file is printed at once.
      state.lastSecond = ~uint64_t(0);
    }
    // The loop comes round many times a second, but a log or pipe gets one line for each second of
    // the song.
    if (uint64_t(now) != state.lastSecond) {
      state.lastSecond = uint64_t(now);
      std::printf("%s / %s\n", time, length);
    }
    std::fflush(stdout);
    return;
  }
  // The same slot rule as in refill, applied to the played position, which gives the block now
  // sounding.
  const BlockInfo& block = state.blocks[playedFrames / frameBlock % audioLoopBlocks];
  int order = block.order, pattern = block.pattern, row = block.row;
  const uint8_t* levels = block.levels;
  int channels = block.channels;
  static const char shades[] = " .:-=+*#%@";
  char meter[33];
  int shown = channels < 32 ? channels : 32;
  // Levels 0 to 255 spread over the ten shades: 0 is blank, 128 gives index 4, the =, and 255 the
  // @.
  for (int i = 0; i < shown; ++i) meter[i] = shades[levels[i] * 9 / 255];
  meter[shown] = 0;
  // The title without its padding; what matters most comes first, as a narrow terminal
  // cuts the line's end.
  char title[32];
  // Copied so that the padding can be cut without writing into the song's own title.
  std::snprintf(title, sizeof title, "%s", titleOf(song));
  for (size_t n = std::strlen(title); n > 0 && title[n - 1] == ' '; --n) title[n - 1] = 0;
  char line[512];
  std::snprintf(line, sizeof line, "%s/%s %s ord %d pat %d row %d vol %d |%s| [%d/%d] %s  %s", time, length,
                state.paused ? "paused" : "", order, pattern, row, state.volume, meter, heard.file + 1,
                state.options->fileCount, baseName(path), title);
  // One column is left free so that the line does not wrap; a carriage return could not go back
  // over a wrapped line.
  int width = terminalWidth() - 1;
  if (width > 0 && int(std::strlen(line)) > width) line[width] = 0;
  // The erase at the end removes what a longer line before this one left behind.
  std::printf("\r%s\033[K", line);
  std::fflush(stdout);
}

int playCommand(const Options& options) {
  // The parentheses zero every field, so the song pointers start null and the device counts as
  // closed, which restartAt relies on.
  PlayState* state = new PlayState();
  state->options = &options;
  state->volume = fullVolume;
  state->lastPrinted = -1;
  state->heardFile = -1;
  state->live = streamIsTerminal(terminalOutput);
  catchStopSignals();
  if (!restartAt(*state, 0, options.start, 1)) {
    // Read before the delete; it tells a missing sound device, exit 3, from having no usable file,
    // exit 1.
    bool noDevice = state->noDevice;
    delete state;
    return noDevice ? exitNoDevice : exitFailure;
  }
  // After the first start, so that its errors are printed while the terminal is still in its
  // normal state.
  rawTerminal();
  if (state->live) {
    cursorHidden = true;
    std::printf("\033[?25l");
  }
  while (!stopSignal && !state->quit) {
    // While paused the device frees no blocks, so there is nothing to refill.
    if (!state->paused) refill(*state);
    showStatus(*state);
    // endFrame is the largest possible value while songs are still being fed, so this holds only
    // when the last one has been heard to its end.
    if (audioBytesPlayed() / audioBytesPerFrame >= state->endFrame) break;
    int key = typedKey();
    // Read again after the status, so that a seek starts from where the sound is now.
    uint64_t playedFrames = audioBytesPlayed() / audioBytesPerFrame;
    const Boundary& heard = heardBoundary(*state, playedFrames);
    double now = double(heard.songFrame + (playedFrames - heard.streamFrame)) / QXM_RATE_NATIVE;
    switch (key) {
      case 'q':
      case 'Q':
        state->quit = true;
        break;
      case ' ':
        state->paused = !state->paused;
        if (state->paused)
          audioPause();
        else
          audioResume();
        break;
      case '+':
      case '=':
      case '-':
      case '_': {
        int step = key == '+' || key == '=' ? volumeStep : -volumeStep;
        // Kept within 0 to 64: from 62 a step up stops at 64.
        state->volume = state->volume + step < 0 ? 0 : state->volume + step > fullVolume ? fullVolume : state->volume + step;
        // Blocks already in the ring keep their old volume, so a change is heard once the queued
        // sound has run through.
        if (state->feedSong) qxm_set_volume(state->feedSong, state->volume);
        if (state->heardSong && state->heardSong != state->feedSong) qxm_set_volume(state->heardSong, state->volume);
        break;
      }
      case 'L':
      case 'R': {
        // Counted from what is heard, not from what is being rendered, which is further ahead.
        double target = now + (key == 'R' ? seekStep : -seekStep);
        if (target < 0) target = 0;
        double length = state->heardSong ? qxm_length(state->heardSong) : -1;
        // In a song played once, a jump past the end goes to the next file; in one that repeats,
        // the target is passed on and lies in a later round.
        if (key == 'R' && length >= 0 && target >= length && !options.forever && options.loops == 1) {
          if (!restartAt(*state, heard.file + 1, 0, 1)) state->quit = true;
        } else if (!restartAt(*state, heard.file, target, 1)) {
          state->quit = true;
        }
        break;
      }
      case 'n':
      case 'N':
        // After the last file nothing can be opened, so restartAt returns false and the player
        // ends.
        if (!restartAt(*state, heard.file + 1, 0, 1)) state->quit = true;
        break;
      case 'p':
      case 'P':
        // On the first file p starts that file over. Elsewhere it searches backwards, so an
        // unusable file is skipped towards the front.
        if (!restartAt(*state, heard.file > 0 ? heard.file - 1 : 0, 0, heard.file > 0 ? -1 : 1)) state->quit = true;
        break;
      default:
        break;
    }
    sleepMs(pollMs);
  }
  if (state->deviceOpen) {
    // The device lets go of the ring before the state that holds it is deleted.
    audioReset();
    audioUnprepareLoop();
    audioClose();
  }
  if (state->feedSong && state->feedSong != state->heardSong) qxm_close(state->feedSong);
  if (state->heardSong) qxm_close(state->heardSong);
  restoreTerminal();
  if (state->live) std::printf("\n");
  // Copied out because the state is gone when the exit code is chosen.
  bool failed = state->failed;
  delete state;
  return failed ? exitFailure : exitOk;
}

// ---- the command line

bool isCommand(const char* word, Command* command) {
  if (std::strcmp(word, "play") == 0) *command = commandPlay;
  else if (std::strcmp(word, "render") == 0) *command = commandRender;
  else if (std::strcmp(word, "info") == 0) *command = commandInfo;
  else return false;
  return true;
}

// Numbered from 256, above any character, so these cannot clash with the letters of the short
// options.
enum OptionCode { optionStart = 256, optionSeconds, optionRate, optionLoop, optionLoopForever, optionMode };

int run(int argc, char** argv) {
  Options options;
  // The index of the first word after the command, or 1 when none is named and play is assumed.
  int first = 1;
  if (argc > 1 && isCommand(argv[1], &options.command)) first = 2;
  static const option longOptions[] = {
      {"output", required_argument, nullptr, 'o'},        {"start", required_argument, nullptr, optionStart},
      {"seconds", required_argument, nullptr, optionSeconds}, {"rate", required_argument, nullptr, optionRate},
      {"loop", required_argument, nullptr, optionLoop},   {"loop-forever", no_argument, nullptr, optionLoopForever},
      {"mode", required_argument, nullptr, optionMode},   {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},             {nullptr, 0, nullptr, 0}};
  // getopt_long sees the words after the command, the command standing in for the name.
  char** args = argv + first - 1;
  // For `quorvel-xm render a.xm -o b.wav` argc is 5 and first is 2, so 4 words are read, with
  // render in the place of the program name.
  int count = argc - first + 1;
  // Stops getopt_long from printing messages of its own; usageError words them instead.
  opterr = 0;
  optind = 1;
  bool startGiven = false, loopGiven = false;
  for (;;) {
    // The leading colon makes a missing value come back as ':', apart from '?' for an unknown
    // option.
    int code = getopt_long(count, args, ":o:hV", longOptions, nullptr);
    if (code == -1) break;
    double value = 0;
    switch (code) {
      case 'h':
        help();
        return exitOk;
      case 'V':
        std::printf("%s %s\n", program, quorvelVersion);
        return exitOk;
      case 'o':
        if (options.output) return usageError("%s", "-o given more than once");
        options.output = optarg;
        break;
      case optionStart:
        if (startGiven) return usageError("%s", "--start given more than once");
        if (!parseNumber(optarg, 0, 24 * 3600, &value))
          return usageError("--start wants seconds from 0, not \"%s\"", optarg);
        options.start = value;
        startGiven = true;
        break;
      case optionSeconds:
        // Two lengths cannot both be meant: refused rather than one silently dropped.
        if (options.seconds > 0) return usageError("%s", "--seconds given more than once");
        if (!parseNumber(optarg, 0, 24 * 3600, &value) || !(value > 0))
          return usageError("--seconds wants a number of seconds above 0, not \"%s\"", optarg);
        options.seconds = value;
        break;
      case optionRate:
        if (options.rateGiven) return usageError("%s", "--rate given more than once");
        // Parsed as a double, so a fraction has to be refused separately: 44100.5 is within the
        // range but not whole.
        if (!parseNumber(optarg, QXM_RATE_MIN, QXM_RATE_MAX, &value) || value != std::floor(value))
          return usageError("--rate wants a whole number of Hz from 8000 to 192000, not \"%s\"", optarg);
        options.rate = int(value);
        options.rateGiven = true;
        break;
      case optionLoop:
        // One check covers both options, since a number of rounds and endless playing exclude each
        // other.
        if (loopGiven || options.forever) return usageError("%s", "--loop or --loop-forever given more than once");
        if (!parseNumber(optarg, 1, 100000, &value) || value != std::floor(value))
          return usageError("--loop wants a number of times from 1, not \"%s\"", optarg);
        options.loops = int(value);
        loopGiven = true;
        break;
      case optionLoopForever:
        if (loopGiven || options.forever) return usageError("%s", "--loop or --loop-forever given more than once");
        options.forever = true;
        break;
      case optionMode:
        if (options.mode >= 0) return usageError("%s", "--mode given more than once");
        if (std::strcmp(optarg, "viewer") == 0)
          options.mode = QXM_MODE_VIEWER;
        else if (std::strcmp(optarg, "tracker") == 0)
          options.mode = QXM_MODE_TRACKER;
        else
          return usageError("--mode wants viewer or tracker, not \"%s\"", optarg);
        if (!qxm_mode_available(options.mode)) return usageError("%s", "--mode tracker is not built into this player yet");
        break;
      case ':':
        return usageError("%s wants a value", args[optind - 1]);
      default:
        return usageError("unknown option %s", args[optind - 1]);
    }
  }
  // Settled before any file is opened, so openSong never sees the -1.
  if (options.mode < 0) options.mode = qxm_mode_available(QXM_MODE_TRACKER) ? QXM_MODE_TRACKER : QXM_MODE_VIEWER;
  // getopt_long has moved the options to the front, so what is left from optind on are the files,
  // wherever the options stood.
  options.files = args + optind;
  options.fileCount = count - optind;
  if (argc == 1) return usageError("%s", "no file given");
  if (options.fileCount == 0) return usageError("%s", "no file given");

  if (options.command == commandRender) {
    // The older form: render FILE OUT.wav.
    if (options.fileCount == 2 && !options.output) {
      // The second name becomes the output and drops out of the file list. With -o given as well,
      // two names are refused below.
      options.output = options.files[1];
      options.fileCount = 1;
    }
    if (options.fileCount != 1) return usageError("%s", "render takes one FILE");
    if (!options.output) return usageError("%s", "render wants -o OUT.wav (or - for standard output)");
    // Such a render would have no end, so a length is required.
    if (options.forever && options.seconds <= 0) return usageError("%s", "render --loop-forever needs --seconds");
    return renderCommand(options);
  }
  if (options.output) return usageError("%s", "-o is for render");
  if (options.rateGiven) return usageError("%s", "--rate is for render (the sound device plays 44100 Hz)");
  if (options.command == commandInfo) {
    if (startGiven || options.seconds > 0 || loopGiven || options.forever)
      return usageError("%s", "info takes only --mode");
    return infoCommand(options);
  }
  // play, named or not: a first word that is neither a command nor a file is a mistyped command.
  if (first == 1) {
    // Only the first word is looked at, and a dot or slash marks it as a path: `pley song.xm` is
    // reported as a mistyped command, while a missing song.xm gets its message from openSong.
    uint64_t size = 0;
    const char* word = options.files[0];
    if (fileKindAt(word, &size) == fileMissing && !std::strchr(word, '.') && !std::strchr(word, '/'))
      return usageError("no such command or file: %s", word);
  }
  return playCommand(options);
}

}  // namespace

int main(int argc, char** argv) {
  // Gets the addresses of both variables and so can replace them; it has to come before run reads
  // the arguments.
  programArguments(&argc, &argv);
  return run(argc, argv);
}
