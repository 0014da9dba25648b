// The splash sequence: after one second of black the splash picture dissolves in
// through a lattice of every n-th pixel, holds, and dissolves out over the interface;
// a click ends it at once.
#include "display/display.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "render/framebuffer.h"
#include "viewer/viewer.h"

namespace {

constexpr int32_t smallestStride = 1;
constexpr int32_t largestStride = 150;

}  // namespace

void dissolveCopy(Viewer& viewer) { drawPictureLattice(viewer.frame, viewer.splashPicture, viewer.state.splashStep); }

void updateSplash(Viewer& viewer) {
  ViewerState& state = viewer.state;
  if (elapsedSeconds(viewer) > splashStart && !state.splashDone) {
    int32_t button = leftButton(viewer.display);
    // Space and Return skip the cover as a click does (added for readers who reach for the
    // keyboard first); both are queried each frame, so their presses are taken here, not
    // by the paging.
    bool skipKey = keyState(viewer.display, vkSpace) != 0;
    skipKey = keyState(viewer.display, vkReturn) != 0 || skipKey;
    dissolveCopy(viewer);
    if (button == 1 || skipKey) {
      state.startTime = clockSeconds() + splashSkip;
      state.splashDone = true;
    }
  }
  double t = elapsedSeconds(viewer);
  if (t >= splashStart && t < interfaceStart && state.splashStep > smallestStride) --state.splashStep;
  t = elapsedSeconds(viewer);
  if (t > dissolveOutStart && t < dissolveOutEnd && !state.splashDone) {
    if (state.splashStep < largestStride)
      ++state.splashStep;
    else
      state.splashDone = true;
  }
}
