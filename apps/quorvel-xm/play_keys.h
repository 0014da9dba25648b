// play's keys: the bytes a terminal sends for a key, what each key does, and the help that
// lists them. Plain tables, so that every key is seen in one place. Main thread.
#pragma once

// Keys that are no single character.
enum Key {
  keyNone = 0,
  keyEscape = 0x100,
  keyLeft,
  keyRight,
  keyUp,
  keyDown,
  keyPageUp,
  keyPageDown,
  keyUnknown  // an escape sequence of some other key
};

// The key of an escape sequence: `sequence` holds the `count` bytes that came after ESC
// (none: Escape itself). The cursor keys come as ESC [ A..D or ESC O A..D, Page Up and Page
// Down as ESC [ 5 ~ and ESC [ 6 ~.
int keyOfEscape(const char* sequence, int count);
// Whether an escape sequence of `count` bytes after ESC is whole (a letter or ~ ends it).
bool escapeEnded(const char* sequence, int count);

enum PlayAction {
  actionNone,
  actionQuit,
  actionPause,
  actionSeek,        // amount seconds on (back when negative)
  actionOrder,       // amount order positions on
  actionFile,        // amount files on
  actionVolume,      // amount steps up
  actionMute,        // mute or unmute channel amount (0 the first) and select it
  actionSelect,      // the selected channel amount on
  actionMuteSelected,
  actionSolo,        // the selected channel alone; again, every channel
  actionUnmuteAll,
  actionLoop,        // loop: off, the song, the list, off again
  actionShuffle,
  actionHelp
};

struct KeyAction {
  PlayAction action;
  int amount;
};

// What a key (a character, or a Key) does.
KeyAction actionOfKey(int key);

// The help the help key prints: lines of text, the last one null.
extern const char* const playKeyHelp[];
