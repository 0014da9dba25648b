// Display options, openDisplay and closeDisplay: the question, a window or an exclusive
// full-screen display, the draw surface and its converter, and taking it all down again.
#include <cstring>

#include "display/display.h"
#include "platform/window.h"

namespace {

const char* const defaultPrompt = "Fullscreen Mode ?";

// Full-screen depths, most colours first.
const int32_t fullScreenDepths[] = {32, 24, 16};

// The backend calls back with the record it was given at createWindow.
int32_t deliverToDisplay(void* context, const WindowMessage& message) {
  return windowProcedure(*static_cast<Display*>(context), message);
}

}  // namespace

void setDisplayOptions(Display& display, int32_t ask, const char* promptText, int32_t windowed, int32_t borderless) {
  DisplayOptions& options = display.options;
  options.ask = uint8_t(ask);
  options.promptText = promptText && promptText[0] ? promptText : defaultPrompt;
  // With ask 1 the user's answer decides; any other nonzero ask leaves windowed alone.
  if (options.ask == 0) options.windowed = windowed;
  options.borderless = uint8_t(borderless);
}

void setCloseEndsProgram(Display& display, int32_t flag) { display.options.closeEnds = uint8_t(flag); }

void setFlipWait(Display& display, int32_t flag) { display.options.flipWait = flag; }

void setDisplayScale(Display& display, int32_t scale) { display.options.scale = scale < 0 ? 0 : scale; }

FrameScaleShown displayScale(const Display& display) {
  if (!display.surfaces.windowMade) return FrameScaleShown{0, 0, 0};
  return frameScaleShown();
}

void setDisplayDragArea(Display& display, const FrameRectangle& band, const FrameRectangle* holes, int32_t holeCount) {
  DisplaySurfaces& surfaces = display.surfaces;
  if (surfaces.dragAreaSet || !surfaces.windowMade || surfaces.fullScreen) return;
  setWindowDragArea(band, holes, holeCount);
  surfaces.dragAreaSet = true;
}

int openDisplay(Display& display, const char* title, int32_t width, int32_t height) {
  DisplayOptions& options = display.options;
  DisplaySurfaces& surfaces = display.surfaces;
  surfaces.width = width;
  surfaces.height = height;
  if (!openVideo()) return 0;
  surfaces.videoOpen = true;
  setFrameScale(options.scale);

  if (options.ask == 1) {
    const char* prompt = options.promptText ? options.promptText : defaultPrompt;
    options.windowed = askYesNo(prompt, title) ? 0 : 1;
  }

  if (options.windowed) {
    // The window's own result is not looked at: without it the surface fails below.
    surfaces.windowMade =
        createWindow(title, width, height, options.borderless != 0, deliverToDisplay, &display) != 0;
  } else {
    surfaces.windowMade = createWindow(title, width, height, true, deliverToDisplay, &display) != 0;
    bool modeSet = false;
    for (int32_t bits : fullScreenDepths) {
      if (setFullScreenMode(width, height, bits)) {
        modeSet = true;
        break;
      }
    }
    if (!modeSet) return 0;
    surfaces.fullScreen = true;
  }
  if (!createDrawSurface(width, height)) return 0;
  surfaces.surfaceMade = true;

  PixelFormat format;
  if (!drawSurfaceFormat(&format)) return 0;
  surfaces.converter = pickConverter(format.bitCount, format.redMask, format.greenMask, format.blueMask);
  if (!surfaces.converter) return 0;
  surfaces.converterCopies = format.bitCount == 32 && format.redMask == 0xFF0000 && format.greenMask == 0xFF00 &&
                             format.blueMask == 0xFF;

  setScreenSaverEnabled(false);
  return 1;
}

void closeDisplay(Display& display) {
  DisplaySurfaces& surfaces = display.surfaces;
  if (surfaces.surfaceMade) releaseDrawSurface();
  surfaces.surfaceMade = false;
  surfaces.converter = nullptr;
  surfaces.converterCopies = false;
  // Destroying the window also gives the desktop its own mode back.
  if (surfaces.windowMade) destroyWindow();
  surfaces.windowMade = false;
  surfaces.fullScreen = false;
  surfaces.dragAreaSet = false;
  if (surfaces.videoOpen) closeVideo();
  surfaces.videoOpen = false;
  setScreenSaverEnabled(true);
}
