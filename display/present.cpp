// presentFrame: the next frame's input begins, the message pump, then, while active, the
// frame converted row by row into the locked draw surface and shown.
#include <cstddef>
#include <cstdlib>

#include "display/display.h"
#include "platform/clock.h"
#include "platform/window.h"

int presentFrame(Display& display, const uint32_t* source, const uint8_t* rowsChanged) {
  const DisplaySurfaces& surfaces = display.surfaces;
  // What this frame may have changed counts until a frame is shown.
  uint8_t* mayDiffer = display.rows.mayDiffer;
  const int32_t tracked = surfaces.height < trackedFrameRows ? surfaces.height : trackedFrameRows;
  for (int32_t row = 0; row < tracked; ++row) mayDiffer[row] |= rowsChanged ? rowsChanged[row] : 1;
  beginInputFrame(display);
  pumpMessages();
  // The end a message asked for, out here rather than inside the window procedure: the
  // window is taken down once the backend has finished handing out its messages.
  if (display.input.endAsked) {
    closeDisplay(display);
    std::exit(0);
  }
  if (display.input.active) {
    uint8_t* firstByte = nullptr;
    int32_t pitch = 0;
    if (!surfaces.converter || !lockDrawSurface(&firstByte, &pitch)) return 0;
    // A surface that still holds the frame last shown needs only the rows that may differ.
    const bool onlyChanged = drawSurfaceHoldsShownFrame() != 0;
    for (int32_t row = 0; row < surfaces.height; ++row) {
      if (onlyChanged && row < tracked && !mayDiffer[row]) continue;
      const uint32_t* from = source + size_t(row) * size_t(surfaces.width);
      uint8_t* to = firstByte + size_t(row) * size_t(pitch);
      // A backend that takes each row from one place needs no copy of a row that is
      // already in the display's format: it takes it from the frame itself.
      if (pitch == 0 && surfaces.converterCopies) {
        drawSurfaceRowConverted(row, reinterpret_cast<const uint8_t*>(from));
        continue;
      }
      surfaces.converter(from, to, surfaces.width);
      drawSurfaceRowConverted(row, to);
    }
    unlockDrawSurface();
    for (int32_t row = 0; row < tracked; ++row) mayDiffer[row] = 0;
    showDrawSurface();
    sleepMs(0);
  } else {
    // Nothing can be seen: wait for the display's next interval rather than spin.
    waitForNextFrame();
  }
  if (!surfaces.fullScreen) sleepMs(1);
  return 1;
}
