// The status line: time, length, pause, order, pattern and row, volume, a meter per
// channel, which file of how many, and the title, cut to the terminal's width; and the
// terminal's keys and cursor around it, put back on every way out.
#include "apps/quorvel-xm/status_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  static const char shades[] = " .:-=+*#%@";
  char meter[meterChannels + 1];
  int shown = view.channels < meterChannels ? view.channels : meterChannels;
  for (int i = 0; i < shown; ++i) meter[i] = shades[view.levels[i] * 9 / 255];
  meter[shown] = 0;
  // The title without its padding; what matters most comes first, as a narrow terminal
  // cuts the line's end.
  char title[32];
  std::snprintf(title, sizeof title, "%s", view.title);
  for (size_t n = std::strlen(title); n > 0 && title[n - 1] == ' '; --n) title[n - 1] = 0;
  char text[512];
  std::snprintf(text, sizeof text, "%s/%s %s ord %d pat %d row %d vol %d |%s| [%d/%d] %s  %s", time, length,
                view.paused ? "paused" : "", view.order, view.pattern, view.row, view.volume, meter, view.file + 1,
                view.fileCount, baseName(view.path), title);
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

void statusLineEnd(StatusLine& line) {
  restoreTerminal();
  line.keys = false;
  if (line.live) std::printf("\n");
}

int typedKey() {
  int c = terminalReadByte(0);
  if (c < 0) return 0;
  if (c != '\033') return c;
  int first = terminalReadByte(20);
  if (first < 0) return 'q';  // Escape alone quits
  int second = terminalReadByte(20);
  if (second < 0) return 0;
  if (first == '[' && second == 'D') return 'L';
  if (first == '[' && second == 'C') return 'R';
  return 0;
}
