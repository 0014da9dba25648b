// The key table behind keyState, shared by both backends.
#include "platform/keys.h"

namespace {

struct KeyTable {
  bool down[keyCodeCount];
  bool pressed[keyCodeCount];  // went down since the previous query
};

KeyTable keys;

}  // namespace

uint16_t keyState(int32_t virtualKey) {
  if (virtualKey < 0 || virtualKey >= keyCodeCount) return 0;
  uint16_t state = (keys.down[virtualKey] ? keyDownNow : 0) | (keys.pressed[virtualKey] ? keyPressedSinceQuery : 0);
  keys.pressed[virtualKey] = false;
  return state;
}

void keyEvent(int32_t virtualKey, bool down) {
  if (virtualKey < 0 || virtualKey >= keyCodeCount) return;
  if (down) keys.pressed[virtualKey] = true;
  keys.down[virtualKey] = down;
}

void resetKeys() { keys = KeyTable{}; }
