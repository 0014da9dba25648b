// play's terminal: keys read as they are typed, the cursor hidden, and the status line
// redrawn in place. Where standard output is no terminal, a line as each file starts and a
// line a second stand for it. Main thread.
#pragma once
#include <cstddef>
#include <cstdint>

struct StatusLine {
  bool live;            // standard output is a terminal: one line redrawn in place
  bool keys;            // keys are read as they are typed
  int lastPrinted;      // not live: the file whose "playing" line was printed; -1 none yet
  uint64_t lastSecond;  // not live: the second of the song last printed
};

// What the line shows: the song being heard (not the one being rendered ahead of it).
struct StatusView {
  double seconds;          // into the song
  double length;           // the song's; negative when unknown
  bool paused;
  int order, pattern, row;
  int speed, bpm;
  int volume;              // 0..64
  const uint8_t* levels;   // a meter per channel: its peak, 0..255 of full scale
  int channels;
  uint32_t muted;          // bit c: channel c (0 the first) is muted
  int selected;            // the channel the keys m and s act on, 0 the first; -1 not shown
  int loop;                // 0 off, 1 the song, 2 the list
  bool shuffle;
  int file, fileCount;     // 0-based place in the order played, of the files
  const char* path;
  const char* title;
};

// Whether standard output is a terminal; nothing is drawn yet.
StatusLine statusLineFor();
// Keys as they are typed (when standard input is a terminal) and the cursor hidden (when
// standard output is one), until statusLineEnd or the end of the program.
void statusLineBegin(StatusLine& line);
void statusLineShow(StatusLine& line, const StatusView& view);
// Clears the line, so that a message can be printed in its place.
void statusLineClear(const StatusLine& line);
// Lines printed above the status line (the help), the last one null.
void statusLinePrint(const StatusLine& line, const char* const* lines);
// The channels muted, as the line shows them: "solo 3" when one channel alone of `channels`
// is heard, "mute 2,4-6" when some are muted, "" when none is.
void mutedText(uint32_t muted, int channels, char* out, size_t capacity);
// The meter's character for a level 0..255 (peak, of full scale): ' ' silent, then '.' at
// -48 dB up to '@' at full scale, in steps of 6 dB.
char meterShade(int level);
// The terminal as it was, the cursor shown, the line ended.
void statusLineEnd(StatusLine& line);
// Ctrl-Z: the line ended and the cursor shown while the program is stopped; after it is
// continued, the cursor hidden again (the line is drawn anew by the next statusLineShow).
void statusLineSuspend(const StatusLine& line);
void statusLineContinue(const StatusLine& line);

// Which key was typed: a character or a Key (play_keys.h); keyNone for none.
int typedKey();
