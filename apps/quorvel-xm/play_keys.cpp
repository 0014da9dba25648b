// The key table: the keys of console module players that musicians know (space, the arrows,
// digits for the channels, n and p for the files), each with what it does.
#include "apps/quorvel-xm/play_keys.h"

#include <cstring>

namespace {

// Turns the bytes of a key press into an action and an amount. For a sequence that starts with
// Escape, escapeEnded tells the reader of the bytes when it is whole and keyOfEscape turns it into
// a key code. That code, or a plain character, goes to actionOfKey, which looks it up in one
// constant table. The help text is a separate array, so a change to a binding or a seek length
// needs its help line changed by hand too.
constexpr int seekShort = 10;  // seconds, left and right
constexpr int seekLong = 60;   // up and down

struct KeyBinding {
  int key;
  KeyAction action;
};

// Key codes start at 0x100, so they cannot clash with a character in the same column. Channel
// amounts count from 0: '1' gives 0, '9' gives 8 and '0' gives 9, the tenth channel. Only q, n and
// p are bound in both cases.
constexpr KeyBinding bindings[] = {
    {'q', {actionQuit, 0}},           {'Q', {actionQuit, 0}},           {keyEscape, {actionQuit, 0}},
    {' ', {actionPause, 0}},          {keyLeft, {actionSeek, -seekShort}}, {keyRight, {actionSeek, seekShort}},
    {keyDown, {actionSeek, -seekLong}}, {keyUp, {actionSeek, seekLong}}, {',', {actionOrder, -1}},
    {'.', {actionOrder, 1}},          {keyPageUp, {actionOrder, -1}},   {keyPageDown, {actionOrder, 1}},
    {'n', {actionFile, 1}},           {'N', {actionFile, 1}},           {'p', {actionFile, -1}},
    {'P', {actionFile, -1}},          {'+', {actionVolume, 1}},         {'=', {actionVolume, 1}},
    {'-', {actionVolume, -1}},        {'_', {actionVolume, -1}},        {'1', {actionMute, 0}},
    {'2', {actionMute, 1}},           {'3', {actionMute, 2}},           {'4', {actionMute, 3}},
    {'5', {actionMute, 4}},           {'6', {actionMute, 5}},           {'7', {actionMute, 6}},
    {'8', {actionMute, 7}},           {'9', {actionMute, 8}},           {'0', {actionMute, 9}},
    {'[', {actionSelect, -1}},        {']', {actionSelect, 1}},         {'m', {actionMuteSelected, 0}},
    {'s', {actionSolo, 0}},           {'u', {actionUnmuteAll, 0}},      {'l', {actionLoop, 0}},
    {'z', {actionShuffle, 0}},        {'h', {actionHelp, 0}},           {'?', {actionHelp, 0}},
};

}  // namespace

const char* const playKeyHelp[] = {
    "keys:",
    "  space        pause, play on",
    "  left right   10 seconds back, on",
    "  down up      60 seconds back, on",
    "  , .          previous, next order (also Page Up, Page Down)",
    "  p n          previous, next file",
    "  - +          volume down, up",
    "  1..9 0       mute or unmute channel 1..10 (and select it)",
    "  [ ]          select the previous, next channel",
    "  m            mute or unmute the selected channel",
    "  s            solo the selected channel; again: every channel",
    "  u            every channel heard",
    "  l            loop: off, the song, the list",
    "  z            shuffle the list, or play it in order again",
    "  h ?          this help",
    "  q Escape     quit",
    nullptr,
};

bool escapeEnded(const char* sequence, int count) {
  // Nothing after ESC yet may be the Escape key or the start of a sequence. The bytes cannot tell,
  // so the caller has to decide when to stop waiting.
  if (count == 0) return false;
  // '[' and 'O' open a longer sequence, and 'O' is itself a letter, so the test below would end
  // ESC O A one byte early. Any other single byte is complete.
  if (count == 1) return sequence[0] != '[' && sequence[0] != 'O';
  char last = sequence[count - 1];
  return last == '~' || (last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z');
}

int keyOfEscape(const char* sequence, int count) {
  if (count == 0) return keyEscape;
  if (count == 2 && (sequence[0] == '[' || sequence[0] == 'O')) {
    switch (sequence[1]) {
      case 'A': return keyUp;
      case 'B': return keyDown;
      case 'C': return keyRight;
      case 'D': return keyLeft;
      default: return keyUnknown;
    }
  }
  // The whole sequence must match, so a variant with more in it, such as "[5;2~", falls through to
  // keyUnknown.
  if (count == 3 && std::memcmp(sequence, "[5~", 3) == 0) return keyPageUp;
  if (count == 3 && std::memcmp(sequence, "[6~", 3) == 0) return keyPageDown;
  return keyUnknown;
}

KeyAction actionOfKey(int key) {
  for (const KeyBinding& binding : bindings)
    if (binding.key == key) return binding.action;
  // Unbound characters, keyNone and keyUnknown end here, so callers need no check of their own
  // before asking.
  return KeyAction{actionNone, 0};
}
