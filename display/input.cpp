// The window procedure and the input state it keeps: mouse position and buttons, and
// whether the program is the active application.
#include <cstdlib>

#include "display/display_state.h"
#include "platform/keys.h"
#include "platform/window.h"

InputState input;

int32_t mouseX() { return input.mouseX; }
int32_t mouseY() { return input.mouseY; }
int32_t leftButton() { return input.leftDown; }
int32_t rightButton() { return input.rightDown; }
int32_t displayActive() { return input.active; }

int32_t windowProcedure(const WindowMessage& message) {
  switch (message.kind) {
    case messagePaint:
      if (!display.fullScreen) repaintDrawSurface();
      return 0;
    case messageActivateApp: input.active = int32_t(message.wParam); return 0;
    case messageKeyDown:
      if ((message.wParam & 0xFF) != uint32_t(vkEscape)) return 0;
      [[fallthrough]];
    case messageClose:
      if (!options.closeEnds) return 0;
      closeDisplay();
      std::exit(0);
    case messageMouseMove:
      input.mouseX = int32_t(message.lParam & 0xFFFF);
      input.mouseY = int32_t((message.lParam >> 16) & 0xFFFF);
      return 0;
    case messageLeftDown: input.leftDown = 1; return 0;
    case messageLeftUp: input.leftDown = 0; return 0;
    case messageRightDown: input.rightDown = 1; return 0;
    case messageRightUp: input.rightDown = 0; return 0;
    default: return 0;
  }
}
