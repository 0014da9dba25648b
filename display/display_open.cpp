// Display options, openDisplay and closeDisplay: the question, a window or an exclusive
// full-screen display, the draw surface and its converter, and taking it all down again.
#include <cstring>

#include "display/display_state.h"
#include "platform/window.h"

DisplayOptions options;
DisplayState display;

namespace {

const char* const defaultPrompt = "Fullscreen Mode ?";

// Full-screen depths, most colours first.
const int32_t fullScreenDepths[] = {32, 24, 16};

}  // namespace

void setDisplayOptions(int32_t ask, const char* promptText, int32_t windowed, int32_t borderless) {
  options.ask = uint8_t(ask);
  options.promptText = promptText && promptText[0] ? promptText : defaultPrompt;
  // With ask 1 the user's answer decides; any other nonzero ask leaves windowed alone.
  if (options.ask == 0) options.windowed = windowed;
  options.borderless = uint8_t(borderless);
}

void setCloseEndsProgram(int32_t flag) { options.closeEnds = uint8_t(flag); }

void setFlipWait(int32_t flag) { options.flipWait = flag; }

const DisplayOptions& displayOptions() { return options; }

int openDisplay(const char* title, int32_t width, int32_t height) {
  display.width = width;
  display.height = height;
  if (!openVideo()) return 0;
  display.videoOpen = true;

  if (options.ask == 1) {
    const char* prompt = options.promptText ? options.promptText : defaultPrompt;
    options.windowed = askYesNo(prompt, title) ? 0 : 1;
  }

  if (options.windowed) {
    // The window's own result is not looked at: without it the surface fails below.
    display.windowMade = createWindow(title, width, height, options.borderless != 0, windowProcedure) != 0;
  } else {
    display.windowMade = createWindow(title, width, height, true, windowProcedure) != 0;
    bool modeSet = false;
    for (int32_t bits : fullScreenDepths) {
      if (setFullScreenMode(width, height, bits)) {
        modeSet = true;
        break;
      }
    }
    if (!modeSet) return 0;
    display.fullScreen = true;
  }
  if (!createDrawSurface(width, height)) return 0;
  display.surfaceMade = true;

  PixelFormat format;
  if (!drawSurfaceFormat(&format)) return 0;
  display.converter = pickConverter(format.bitCount, format.redMask, format.greenMask, format.blueMask);
  if (!display.converter) return 0;

  setScreenSaverEnabled(false);
  return 1;
}

void closeDisplay() {
  if (display.surfaceMade) releaseDrawSurface();
  display.surfaceMade = false;
  display.converter = nullptr;
  // Destroying the window also gives the desktop its own mode back.
  if (display.windowMade) destroyWindow();
  display.windowMade = false;
  display.fullScreen = false;
  if (display.videoOpen) closeVideo();
  display.videoOpen = false;
  setScreenSaverEnabled(true);
}

void resetDisplayForTests() {
  closeDisplay();
  options = DisplayOptions{};
  display = DisplayState{};
  input = InputState{};
}
