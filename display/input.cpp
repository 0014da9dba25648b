// The window procedure and the input state it keeps: mouse position and buttons, the
// keys, and whether the program is the active application.
#include "display/display.h"
#include "platform/keys.h"
#include "platform/window.h"

namespace {

bool knownKey(uint32_t virtualKey) { return virtualKey < uint32_t(keyCodeCount); }

void setButton(ButtonState& button, int32_t down) {
  button.down = down;
  if (button.changed) return;  // this frame reads the earlier change; the next one reads this
  button.changed = button.read != down;
  button.read = down;
}

}  // namespace

int32_t mouseX(const Display& display) { return display.input.mouseX; }
int32_t mouseY(const Display& display) { return display.input.mouseY; }
int32_t leftButton(const Display& display) { return display.input.left.read; }
int32_t rightButton(const Display& display) { return display.input.right.read; }
int32_t displayActive(const Display& display) { return display.input.active; }
bool closeRequested(const Display& display) { return display.input.closeAsked; }

int32_t wheelTurned(Display& display) {
  int32_t notches = display.input.wheelNotches;
  display.input.wheelNotches = 0;
  return notches;
}

int32_t touchScrolled(Display& display) {
  int32_t pixels = display.input.touchPixels;
  display.input.touchPixels = 0;
  return pixels;
}

bool touchGlideAsked(Display& display, int32_t& speed) {
  if (!display.input.glideAsked) return false;
  display.input.glideAsked = false;
  speed = display.input.glideSpeed;
  return true;
}

void beginInputFrame(Display& display) {
  display.input.left = ButtonState{display.input.left.down, display.input.left.down, false};
  display.input.right = ButtonState{display.input.right.down, display.input.right.down, false};
}

uint16_t keyState(Display& display, int32_t virtualKey) {
  if (virtualKey < 0 || virtualKey >= keyCodeCount) return 0;
  InputState& input = display.input;
  uint16_t state = (input.keyDown[virtualKey] ? keyDownNow : 0) | (input.keyPressed[virtualKey] ? keyPressedSinceQuery : 0);
  input.keyPressed[virtualKey] = false;
  return state;
}

int32_t windowProcedure(Display& display, const WindowMessage& message) {
  InputState& input = display.input;
  switch (message.kind) {
    case messagePaint:
      if (!display.surfaces.fullScreen) repaintDrawSurface();
      return 0;
    case messageActivateApp: input.active = int32_t(message.wParam); return 0;
    case messageKeyUp:
      if (knownKey(message.wParam)) input.keyDown[message.wParam] = false;
      return 0;
    case messageKeyDown:
      if (knownKey(message.wParam)) {
        input.keyDown[message.wParam] = true;
        input.keyPressed[message.wParam] = true;
      }
      // Escape ends nothing by itself unless closeEnds is set.
      if ((message.wParam & 0xFF) != uint32_t(vkEscape) || !display.options.closeEnds) return 0;
      input.endAsked = true;
      return windowQuitRequest;
    case messageClose:
      if (!display.options.closeEnds) {
        // Noted for the caller, which ends in its own order; the window stays open.
        input.closeAsked = true;
        return 0;
      }
      input.endAsked = true;
      return windowQuitRequest;
    case messageMouseMove:
      input.mouseX = int32_t(message.lParam & 0xFFFF);
      input.mouseY = int32_t((message.lParam >> 16) & 0xFFFF);
      return 0;
    case messageWheel: {
      // Bounded, so a flood of notches between two frames cannot overflow.
      int64_t sum = int64_t(input.wheelNotches) + int32_t(message.wParam);
      input.wheelNotches = int32_t(sum > 10000 ? 10000 : sum < -10000 ? -10000 : sum);
      return 0;
    }
    case messageTouchScroll: {
      // Bounded as the wheel's notches are: the text window is a few hundred pixels high.
      int64_t sum = int64_t(input.touchPixels) + int32_t(message.wParam);
      input.touchPixels = int32_t(sum > 100000 ? 100000 : sum < -100000 ? -100000 : sum);
      return 0;
    }
    case messageTouchGlide:
      input.glideAsked = true;
      input.glideSpeed = int32_t(message.wParam);
      return 0;
    case messageLeftDown: setButton(input.left, 1); return 0;
    case messageLeftUp: setButton(input.left, 0); return 0;
    case messageRightDown: setButton(input.right, 1); return 0;
    case messageRightUp: setButton(input.right, 0); return 0;
    default: return 0;
  }
}
