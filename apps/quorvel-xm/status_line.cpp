// The status line: time, length, pause, order, pattern and row, speed and BPM, volume, the
// selected and the muted channels, a meter per channel, the loop and shuffle, which file of
// how many, and the title, cut to the terminal's width; and the terminal's keys and cursor
// around it, put back on every way out.
#include "apps/quorvel-xm/status_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/quorvel-xm/play_keys.h"
#include "apps/quorvel-xm/song_file.h"
#include "platform/terminal.h"

namespace {

constexpr int meterChannels = 32;  // the meter shows the first 32 channels

bool cursorHidden = false;  // read by the exit hook, which has no state of its own

void showCursor() {
  std::fputs("\033[?25h", stdout);
  std::fflush(stdout);
}

void hideCursor() {
  std::fputs("\033[?25l", stdout);
  std::fflush(stdout);
}

void restoreTerminal() {
  terminalKeysEnd();
  if (cursorHidden) {
    showCursor();
    cursorHidden = false;
  }
}

const char* baseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

StatusLine statusLineFor() { return StatusLine{streamIsTerminal(terminalOutput), false, -1, 0}; }

void statusLineBegin(StatusLine& line) {
  // Keys without Enter and without echo, so that they act at once.
  if (terminalKeysBegin()) {
    line.keys = true;
    std::atexit(restoreTerminal);
  }
  if (line.live) {
    cursorHidden = true;
    std::printf("\033[?25l");
  }
}

void statusLineShow(StatusLine& line, const StatusView& view) {
  char time[32], length[32];
  formatTime(view.seconds, time, sizeof time);
  formatTime(view.length, length, sizeof length);
  if (!line.live) {
    if (line.lastPrinted != view.file) {
      std::printf("playing %s: %s (%s)\n", view.path, view.title, length);
      line.lastPrinted = view.file;
      line.lastSecond = ~uint64_t(0);
    }
    if (uint64_t(view.seconds) != line.lastSecond) {
      line.lastSecond = uint64_t(view.seconds);
      std::printf("%s / %s\n", time, length);
    }
    std::fflush(stdout);
    return;
  }
  // A muted channel is an x.
  char meter[meterChannels + 1];
  int shown = view.channels < meterChannels ? view.channels : meterChannels;
  for (int i = 0; i < shown; ++i) meter[i] = (view.muted >> i & 1) ? 'x' : meterShade(view.levels[i]);
  meter[shown] = 0;
  // The selected channel, once a channel key has chosen one.
  char selected[16] = "";
  if (view.selected >= 0) std::snprintf(selected, sizeof selected, " ch %d", view.selected + 1);
  char muted[128];
  mutedText(view.muted, view.channels, muted, sizeof muted);
  static const char* const loops[] = {"", " loop-song", " loop-list"};
  const char* loop = view.loop >= 0 && view.loop <= 2 ? loops[view.loop] : "";
  // The title without its padding; what matters most comes first, as a narrow terminal
  // cuts the line's end.
  char title[32];
  std::snprintf(title, sizeof title, "%s", view.title);
  for (size_t n = std::strlen(title); n > 0 && title[n - 1] == ' '; --n) title[n - 1] = 0;
  char text[512];
  std::snprintf(text, sizeof text, "%s/%s%s ord %d pat %d row %d spd %d bpm %d vol %d |%s|%s%s%s%s%s [%d/%d] %s  %s",
                time, length, view.paused ? " paused" : "", view.order, view.pattern, view.row, view.speed, view.bpm,
                view.volume, meter, selected, muted[0] ? " " : "", muted, loop, view.shuffle ? " shuffle" : "",
                view.file + 1, view.fileCount, baseName(view.path), title);
  int width = terminalColumns() - 1;
  if (width > 0 && int(std::strlen(text)) > width) text[width] = 0;
  std::printf("\r%s\033[K", text);
  std::fflush(stdout);
}

void statusLineSuspend(const StatusLine& line) {
  if (!line.live) return;
  std::fputs("\n", stdout);
  showCursor();
}

void statusLineContinue(const StatusLine& line) {
  if (line.live) hideCursor();
}

void statusLineClear(const StatusLine& line) {
  if (line.live) {
    std::printf("\r\033[K");
    std::fflush(stdout);
  }
}

void statusLinePrint(const StatusLine& line, const char* const* lines) {
  statusLineClear(line);
  // A carriage return first: the terminal may not make one of the line feed.
  for (; *lines; ++lines) std::printf("\r%s\r\n", *lines);
  std::fflush(stdout);
}

void mutedText(uint32_t muted, int channels, char* out, size_t capacity) {
  if (channels > meterChannels) channels = meterChannels;
  uint32_t all = channels >= 32 ? ~uint32_t(0) : (uint32_t(1) << channels) - 1;
  muted &= all;
  out[0] = 0;
  if (muted == 0 || capacity < 8) return;
  uint32_t heard = all & ~muted;
  if (channels > 1 && heard != 0 && (heard & (heard - 1)) == 0) {
    int alone = 0;
    while (!(heard >> alone & 1)) ++alone;
    std::snprintf(out, capacity, "solo %d", alone + 1);
    return;
  }
  size_t used = size_t(std::snprintf(out, capacity, "mute"));
  char separator = ' ';
  for (int c = 0; c < channels && used + 12 < capacity; ++c) {
    if (!(muted >> c & 1)) continue;
    int last = c;
    while (last + 1 < channels && (muted >> (last + 1) & 1)) ++last;
    if (last == c)
      used += size_t(std::snprintf(out + used, capacity - used, "%c%d", separator, c + 1));
    else
      used += size_t(std::snprintf(out + used, capacity - used, "%c%d-%d", separator, c + 1, last + 1));
    separator = ',';
    c = last;
  }
}

char meterShade(int level) {
  static const char shades[] = " .:-=+*#%@";
  if (level <= 0) return shades[0];
  if (level > 255) level = 255;
  double decibels = 20 * std::log10(level / 255.0);  // -48.1 .. 0
  int step = 9 + int(std::floor(decibels / 6));
  return shades[step < 1 ? 1 : step > 9 ? 9 : step];
}

void statusLineEnd(StatusLine& line) {
  restoreTerminal();
  line.keys = false;
  if (line.live) std::printf("\n");
}

int typedKey() {
  int c = terminalReadByte(0);
  if (c < 0) return keyNone;
  if (c != '\033') return c;
  // The rest of an escape sequence comes at once; Escape alone has none.
  char sequence[8];
  int count = 0;
  while (count < int(sizeof sequence) && !escapeEnded(sequence, count)) {
    int next = terminalReadByte(20);
    if (next < 0) break;
    sequence[count++] = char(next);
  }
  return keyOfEscape(sequence, count);
}
