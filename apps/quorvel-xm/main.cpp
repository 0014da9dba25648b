// quorvel-xm: the command-line player. Plays an XM module through the sound device,
// renders it offline into a WAV file, or describes it.
//
//   quorvel-xm play FILE.xm
//   quorvel-xm render FILE.xm OUT.wav [--seconds N]
//   quorvel-xm info FILE.xm
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "music/offline.h"
#include "music/player.h"
#include "platform/audio.h"
#include "platform/clock.h"

namespace {

constexpr int exitFailure = 1;   // the module or a file could not be used
constexpr int exitUsage = 2;     // the command line is wrong
constexpr int exitNoDevice = 3;  // play: no sound device
constexpr int fileKind = 2;      // musicStart's sourceKind for a path

// A song that never comes back to a position it has played is cut here.
constexpr uint64_t renderLimitFrames = uint64_t(60) * 60 * audioFramesPerSecond;
// The most --seconds may ask: the WAV format's 32-bit sizes hold a little over 6 hours.
constexpr double maxSeconds = 6 * 3600;
constexpr uint32_t wavHeaderBytes = 44;
constexpr int meterCells = 16;
constexpr double meterFloorDb = -48;  // a level this far below full scale shows no bar
constexpr uint32_t screenPollMs = 50;

const char* program = "quorvel-xm";

void usage() {
  std::fprintf(stderr,
               "usage: %s play FILE.xm\n"
               "       %s render FILE.xm OUT.wav [--seconds N]\n"
               "       %s info FILE.xm\n",
               program, program, program);
}

// A readable file, or a message saying why not.
bool checkReadable(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "%s: cannot open %s: %s\n", program, path, std::strerror(errno));
    return false;
  }
  std::fclose(f);
  return true;
}

// Loads the file into the record; prints why when it cannot.
bool loadFile(Player& player, const char* path) {
  if (!checkReadable(path)) return false;
  switch (offlineLoad(player, path, 0, fileKind)) {
    case moduleLoaded:
      return true;
    case moduleNoData:
      std::fprintf(stderr, "%s: %s is empty\n", program, path);
      return false;
    case moduleNotXm:
      std::fprintf(stderr, "%s: %s is not an XM module\n", program, path);
      return false;
    case moduleRefused:
      std::fprintf(stderr, "%s: cannot load %s: the module is damaged or needs too much memory\n", program, path);
      return false;
    case moduleNoMemory:
      break;
  }
  std::fprintf(stderr, "%s: cannot load %s: out of memory\n", program, path);
  return false;
}

// The title as it can be shown on a terminal: control bytes become '?'.
void printableTitle(const char* title, char* out, size_t capacity) {
  size_t n = 0;
  for (; title[n] && n + 1 < capacity; ++n) {
    unsigned char c = static_cast<unsigned char>(title[n]);
    out[n] = c < 0x20 || c == 0x7f ? '?' : char(c);
  }
  out[n] = 0;
}

void formatTime(uint64_t ms, char* out, size_t capacity) {
  uint64_t tenths = ms / 100;
  std::snprintf(out, capacity, "%02llu:%02llu.%llu", static_cast<unsigned long long>(tenths / 600),
                static_cast<unsigned long long>(tenths / 10 % 60), static_cast<unsigned long long>(tenths % 10));
}

struct Player* newPlayer() {
  Player* player = offlineCreate();
  if (!player) std::fprintf(stderr, "%s: out of memory\n", program);
  return player;
}

// ---- info

int infoCommand(const char* path) {
  Player* player = newPlayer();
  if (!player) return exitFailure;
  if (!loadFile(*player, path)) {
    offlineRelease(player);
    return exitFailure;
  }
  const Song& song = player->song;
  char title[titleCapacity];
  printableTitle(player->songTitle, title, sizeof title);
  std::printf("title:         %s\n", title);
  std::printf("channels:      %d\n", song.channelCount);
  std::printf("patterns:      %u\n", unsigned(song.patternCount));
  std::printf("instruments:   %u\n", unsigned(song.instrumentCount));
  std::printf("samples:       %u\n", offlineSampleCount(*player));
  std::printf("song length:   %u\n", unsigned(song.songLength));
  std::printf("restart:       %u\n", unsigned(song.restartPos));
  std::printf("tempo:         %u ticks a row, %u BPM\n", unsigned(song.defaultTempo), unsigned(song.defaultBpm));
  std::printf("frequencies:   %s\n", song.flags & songLinearFlag ? "linear" : "Amiga");
  bool wrapped = false;
  uint64_t frames = offlineSongFrames(*player, renderLimitFrames, &wrapped);
  char time[32];
  formatTime(frames * 1000 / audioFramesPerSecond, time, sizeof time);
  std::printf("duration:      %s%s\n", time, wrapped ? "" : " or more (it does not come back to its start within an hour)");
  offlineRelease(player);
  return 0;
}

// ---- render

void put16(uint8_t* at, uint32_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}

void put32(uint8_t* at, uint32_t v) {
  put16(at, v);
  put16(at + 2, v >> 16);
}

void wavHeader(uint8_t* h, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, 2);
  put32(h + 24, audioFramesPerSecond);
  put32(h + 28, audioFramesPerSecond * audioBytesPerFrame);
  put16(h + 32, audioBytesPerFrame);
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes);
}

// The block's samples as little-endian bytes.
void blockBytes(const int16_t* samples, uint32_t frames, uint8_t* out) {
  for (uint32_t i = 0; i < frames * 2; ++i) put16(out + 2 * i, uint16_t(samples[i]));
}

bool parseSeconds(const char* text, double* seconds) {
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != 0 || !(v > 0) || v > maxSeconds) {
    std::fprintf(stderr, "%s: --seconds wants a number above 0 and at most %.0f, not \"%s\"\n", program, maxSeconds, text);
    return false;
  }
  *seconds = v;
  return true;
}

int renderCommand(const char* path, const char* outPath, const char* secondsText) {
  double seconds = 0;
  if (secondsText && !parseSeconds(secondsText, &seconds)) return exitUsage;
  Player* player = newPlayer();
  if (!player) return exitFailure;
  if (!loadFile(*player, path)) {
    offlineRelease(player);
    return exitFailure;
  }
  uint64_t frames = 0;
  if (secondsText) {
    frames = uint64_t(std::llround(seconds * audioFramesPerSecond));
    if (frames == 0) frames = 1;
  } else {
    // The length comes from a run of the sequencer alone, which changes the song; the
    // render then starts from a fresh load.
    bool wrapped = false;
    frames = offlineSongFrames(*player, renderLimitFrames, &wrapped);
    if (!wrapped)
      std::fprintf(stderr, "%s: %s does not come back to its start within an hour; rendering the first hour\n", program, path);
    if (!loadFile(*player, path)) {
      offlineRelease(player);
      return exitFailure;
    }
  }
  FILE* out = std::fopen(outPath, "wb");
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", program, outPath, std::strerror(errno));
    offlineRelease(player);
    return exitFailure;
  }
  uint8_t header[wavHeaderBytes];
  wavHeader(header, uint32_t(frames * audioBytesPerFrame));
  bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
  bool progress = isatty(STDERR_FILENO);
  double started = clockSeconds();
  uint8_t bytes[blockFrames * audioBytesPerFrame];
  uint64_t done = 0;
  uint64_t blocks = 0;
  while (ok && done < frames) {
    const int16_t* block = offlineRenderBlock(*player);
    uint64_t n = frames - done < uint64_t(blockFrames) ? frames - done : uint64_t(blockFrames);
    blockBytes(block, uint32_t(n), bytes);
    ok = std::fwrite(bytes, audioBytesPerFrame, n, out) == n;
    done += n;
    if (progress && (++blocks % 64 == 0 || done == frames)) {
      char at[32], total[32];
      formatTime(done * 1000 / audioFramesPerSecond, at, sizeof at);
      formatTime(frames * 1000 / audioFramesPerSecond, total, sizeof total);
      double elapsed = clockSeconds() - started;
      double speed = elapsed > 0 ? double(done) / audioFramesPerSecond / elapsed : 0;
      std::fprintf(stderr, "\rrendering %s / %s  %3d%%  %.0fx real time ", at, total, int(done * 100 / frames), speed);
    }
  }
  if (progress) std::fprintf(stderr, "\n");
  if (std::fclose(out) != 0) ok = false;
  offlineRelease(player);
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", program, outPath, std::strerror(errno));
    return exitFailure;
  }
  return 0;
}

// ---- play

volatile std::sig_atomic_t interrupted = 0;
termios savedTerminal;
bool terminalRaw = false;

void onSignal(int) { interrupted = 1; }

void restoreTerminal() {
  if (terminalRaw) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  terminalRaw = false;
}

// Keys without Enter and without echo, so that q acts at once.
void rawTerminal() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
  termios raw = savedTerminal;
  raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) terminalRaw = true;
}

// True when q (or Q) was typed.
bool quitTyped() {
  if (!terminalRaw) return false;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  while (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) {
    char c = 0;
    if (read(STDIN_FILENO, &c, 1) != 1) return false;
    if (c == 'q' || c == 'Q') return true;
  }
  return false;
}

// A bar for a mean absolute sample: decibels below full scale, meterFloorDb showing none.
void meterBar(uint32_t mean, char* out) {
  int cells = 0;
  if (mean > 0) {
    double db = 20 * std::log10(double(mean) / 32768.0);
    cells = int(std::lround((db - meterFloorDb) / -meterFloorDb * meterCells));
    if (cells < 0) cells = 0;
    if (cells > meterCells) cells = meterCells;
  }
  for (int i = 0; i < meterCells; ++i) out[i] = i < cells ? '#' : '.';
  out[meterCells] = 0;
}

int playCommand(const char* path) {
  // The file is checked offline first, so a bad module gets its own message rather than
  // the player's bare refusal.
  Player* probe = newPlayer();
  if (!probe) return exitFailure;
  bool loaded = loadFile(*probe, path);
  offlineRelease(probe);
  if (!loaded) return exitFailure;
  if (!musicStart(path, 0, fileKind)) {
    std::fprintf(stderr, "%s: no sound device could be opened (44100 Hz, 16-bit, stereo)\n", program);
    return exitNoDevice;
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  rawTerminal();
  bool live = isatty(STDOUT_FILENO);
  char title[titleCapacity];
  printableTitle(musicTitle(), title, sizeof title);
  if (!live) std::printf("playing %s: %s\n", path, title);
  if (live && terminalRaw) std::printf("q or Ctrl-C stops\n");
  uint32_t lastSecond = ~0u;
  while (!interrupted && !quitTyped()) {
    uint32_t levels = musicLevels();
    uint32_t ms = musicTime();
    char time[32], leftBar[meterCells + 1], rightBar[meterCells + 1], underruns[48] = "";
    formatTime(ms, time, sizeof time);
    meterBar(levels >> 16, leftBar);
    meterBar(levels & 0xffff, rightBar);
    uint32_t lost = audioUnderruns();
    if (lost) std::snprintf(underruns, sizeof underruns, "  underruns %u", lost);
    if (live) {
      std::printf("\r%-20s  %s  L %s  R %s%s\033[K", title, time, leftBar, rightBar, underruns);
      std::fflush(stdout);
    } else if (ms / 1000 != lastSecond) {
      lastSecond = ms / 1000;
      std::printf("%s  L %s  R %s%s\n", time, leftBar, rightBar, underruns);
      std::fflush(stdout);
    }
    sleepMs(screenPollMs);
  }
  musicStop();
  restoreTerminal();
  if (live) std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage();
    return exitUsage;
  }
  const char* command = argv[1];
  if (std::strcmp(command, "play") == 0 && argc == 3) return playCommand(argv[2]);
  if (std::strcmp(command, "info") == 0 && argc == 3) return infoCommand(argv[2]);
  if (std::strcmp(command, "render") == 0 && (argc == 4 || (argc == 6 && std::strcmp(argv[4], "--seconds") == 0)))
    return renderCommand(argv[2], argv[3], argc == 6 ? argv[5] : nullptr);
  if (std::strcmp(command, "-h") == 0 || std::strcmp(command, "--help") == 0) {
    usage();
    return 0;
  }
  usage();
  return exitUsage;
}
