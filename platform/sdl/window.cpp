// The SDL backend's display: the question box, a window or an exclusive full-screen
// mode, a draw surface in the display's own pixel format, presentation stretched to the
// client area and paced to the refresh rate, and the message pump that turns SDL's
// events into window messages and key states. Main thread only.
#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/window.h"

namespace {

struct SdlDisplay {
  bool videoOpen;
  SDL_Window* window;
  WindowProcedure procedure;
  void* procedureContext;
  int32_t width;   // the frame's size
  int32_t height;
  bool surfaceMade;
  // Set when the window's surface is not exactly the frame's size: frames are drawn
  // here, in the window surface's format, and scaled into the window.
  SDL_Surface* stretchSurface;
  SDL_Surface* lockedSurface;
  SDL_Rect target;        // where the frame lands in the window, aspect kept
  double nextPresent;     // clockSeconds of the next refresh
};

SdlDisplay sdl;

// Set by SIGINT, SIGTERM and SIGHUP: the terminal's Ctrl+C, a logout, kill. The pump turns
// it into the window's close command, so the program ends in its own order. The handlers
// stay for the rest of the run, so a second signal during shutdown only sets it again.
volatile std::sig_atomic_t endSignalled = 0;

void noteEndSignal(int) { endSignalled = 1; }

void catchEndSignals() {
  struct sigaction action = {};
  action.sa_handler = noteEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  const int endSignals[] = {SIGINT, SIGTERM, SIGHUP};
  for (int signal : endSignals) sigaction(signal, &action, nullptr);
}

bool driverWanted(const char* driver) {
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  return wanted && SDL_strcasecmp(wanted, driver) == 0;
}

int32_t virtualKeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE: return 27;
    case SDLK_RETURN: return 13;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    default: break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + int32_t(key - SDLK_F1);
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + int32_t(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + int32_t(key - SDLK_0);
  return -1;
}

void deliver(int32_t kind, uint32_t wParam = 0, uint32_t lParam = 0) {
  if (sdl.procedure) sdl.procedure(sdl.procedureContext, WindowMessage{kind, wParam, lParam});
}

// The frame's place in a client area of w x h: as large as fits, aspect kept, centred.
SDL_Rect fitFrame(int32_t w, int32_t h) {
  SDL_Rect r{0, 0, w, h};
  if (int64_t(w) * sdl.height > int64_t(h) * sdl.width) {
    r.w = int32_t(int64_t(h) * sdl.width / sdl.height);
    r.x = (w - r.w) / 2;
  } else {
    r.h = int32_t(int64_t(w) * sdl.height / sdl.width);
    r.y = (h - r.h) / 2;
  }
  return r;
}

void updateTarget() {
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl.window, &w, &h);
  if (w <= 0 || h <= 0) {
    w = sdl.width;
    h = sdl.height;
  }
  sdl.target = fitFrame(w, h);
}

void mouseMoved(int32_t windowX, int32_t windowY) {
  updateTarget();
  int32_t x = sdl.target.w > 0 ? int32_t(int64_t(windowX - sdl.target.x) * sdl.width / sdl.target.w) : windowX;
  int32_t y = sdl.target.h > 0 ? int32_t(int64_t(windowY - sdl.target.y) * sdl.height / sdl.target.h) : windowY;
  x = x < 0 ? 0 : x >= sdl.width ? sdl.width - 1 : x;
  y = y < 0 ? 0 : y >= sdl.height ? sdl.height - 1 : y;
  deliver(messageMouseMove, 0, uint32_t(x) | uint32_t(y) << 16);
}

void handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: deliver(messageClose); break;
    case SDL_KEYDOWN: {
      int32_t vk = virtualKeyOf(e.key.keysym.sym);
      if (vk >= 0) deliver(messageKeyDown, uint32_t(vk));
      break;
    }
    case SDL_KEYUP: {
      int32_t vk = virtualKeyOf(e.key.keysym.sym);
      if (vk >= 0) deliver(messageKeyUp, uint32_t(vk));
      break;
    }
    case SDL_MOUSEMOTION: mouseMoved(e.motion.x, e.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (e.button.button == SDL_BUTTON_LEFT) deliver(down ? messageLeftDown : messageLeftUp);
      if (e.button.button == SDL_BUTTON_RIGHT) deliver(down ? messageRightDown : messageRightUp);
      break;
    }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: deliver(messageActivateApp, 1); break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED: deliver(messageActivateApp, 0); break;
        case SDL_WINDOWEVENT_EXPOSED: deliver(messagePaint); break;
        case SDL_WINDOWEVENT_CLOSE: deliver(messageClose); break;
        default: break;
      }
      break;
    default: break;
  }
}

bool hasMode(int32_t width, int32_t height, int32_t bitsPerPixel, SDL_DisplayMode* found) {
  int display = SDL_GetWindowDisplayIndex(sdl.window);
  if (display < 0) display = 0;
  int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
    // 32-bit modes carry 24 bits of colour in 4 bytes; tell them from packed 24-bit ones
    // by the bytes per pixel.
    int32_t bits = SDL_BYTESPERPIXEL(mode.format) == 4 ? 32 : SDL_BYTESPERPIXEL(mode.format) == 3 ? 24
                                                                                               : int32_t(SDL_BITSPERPIXEL(mode.format));
    if (bits == 15) bits = 16;
    if (mode.w == width && mode.h == height && bits == bitsPerPixel) {
      *found = mode;
      return true;
    }
  }
  return false;
}

void releaseStretch() {
  if (sdl.stretchSurface) SDL_FreeSurface(sdl.stretchSurface);
  sdl.stretchSurface = nullptr;
}

// The surface frames are drawn into this frame: the window's own when it has the
// frame's size, else the stretch surface in the window surface's format.
SDL_Surface* frameSurface() {
  SDL_Surface* windowSurface = SDL_GetWindowSurface(sdl.window);
  if (!windowSurface) return nullptr;
  if (windowSurface->w == sdl.width && windowSurface->h == sdl.height) {
    releaseStretch();
    return windowSurface;
  }
  if (sdl.stretchSurface && sdl.stretchSurface->format->format != windowSurface->format->format) releaseStretch();
  if (!sdl.stretchSurface)
    sdl.stretchSurface = SDL_CreateRGBSurfaceWithFormat(0, sdl.width, sdl.height, windowSurface->format->BitsPerPixel,
                                                        windowSurface->format->format);
  return sdl.stretchSurface;
}

void pacePresent() {
  int refresh = 0;
  SDL_DisplayMode mode;
  if (sdl.window && SDL_GetWindowDisplayMode(sdl.window, &mode) == 0) refresh = mode.refresh_rate;
  if (refresh <= 0) refresh = 60;
  double period = 1.0 / refresh;
  double now = clockSeconds();
  if (sdl.nextPresent == 0.0 || now > sdl.nextPresent + period) sdl.nextPresent = now;
  while (now < sdl.nextPresent) {
    double left = sdl.nextPresent - now;
    if (left > 0.002)
      SDL_Delay(uint32_t((left - 0.001) * 1000.0));
    else
      SDL_Delay(0);
    now = clockSeconds();
  }
  sdl.nextPresent += period;
}

}  // namespace

int openVideo() {
  if (sdl.videoOpen) return 1;
  // Only the window surface exposes the display's real pixel format.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
  // SDL's own handlers would turn only SIGINT and SIGTERM into a quit event; ours take
  // SIGHUP as well.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  catchEndSignals();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
  // Without a display SDL quietly falls back to drivers that show nothing; that counts
  // as no display unless the caller asked for such a driver.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || ((SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0) &&
                  !driverWanted(driver))) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
  }
  sdl.videoOpen = true;
  return 1;
}

void closeVideo() {
  if (!sdl.videoOpen) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdl.videoOpen = false;
}

int askYesNo(const char* prompt, const char* title) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.title = title;
  box.message = prompt;
  box.numbuttons = 2;
  box.buttons = buttons;
  int pressed = 0;
  // A box that cannot be shown (no display, no fonts) answers No.
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return 0;
  return pressed == 1 ? 1 : 0;
}

int createWindow(const char* title, int32_t width, int32_t height, bool borderless, WindowProcedure procedure,
                 void* context) {
  if (!sdl.videoOpen) return 0;
  sdl.procedure = procedure;
  sdl.procedureContext = context;
  sdl.width = width;
  sdl.height = height;
  uint32_t flags = SDL_WINDOW_SHOWN | (borderless ? SDL_WINDOW_BORDERLESS : 0);
  sdl.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!sdl.window) return 0;
  SDL_RaiseWindow(sdl.window);
  updateTarget();
  pumpMessages();
  return 1;
}

int setFullScreenMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (!sdl.window) return 0;
  SDL_DisplayMode mode;
  if (!hasMode(width, height, bitsPerPixel, &mode)) {
    // A display without this mode at any depth still gets a full screen: its own mode,
    // with the frame stretched into it. Only the last depth tried falls back, so that a
    // real mode at any depth wins.
    if (bitsPerPixel != 16) return 0;
    SDL_DisplayMode probe;
    if (hasMode(width, height, 32, &probe) || hasMode(width, height, 24, &probe)) return 0;
    if (SDL_SetWindowFullscreen(sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return 0;
  } else {
    if (SDL_SetWindowDisplayMode(sdl.window, &mode) != 0) return 0;
    if (SDL_SetWindowFullscreen(sdl.window, SDL_WINDOW_FULLSCREEN) != 0) return 0;
  }
  SDL_ShowWindow(sdl.window);
  SDL_RaiseWindow(sdl.window);
  pumpMessages();
  updateTarget();
  return 1;
}

void destroyWindow() {
  releaseStretch();
  if (sdl.window) SDL_DestroyWindow(sdl.window);
  sdl.window = nullptr;
  sdl.procedure = nullptr;
  sdl.procedureContext = nullptr;
}

int createDrawSurface(int32_t width, int32_t height) {
  if (!sdl.window) return 0;
  sdl.width = width;
  sdl.height = height;
  if (!frameSurface()) return 0;
  sdl.surfaceMade = true;
  return 1;
}

int drawSurfaceFormat(PixelFormat* format) {
  if (!sdl.surfaceMade) return 0;
  SDL_Surface* surface = frameSurface();
  if (!surface) return 0;
  const SDL_PixelFormat* f = surface->format;
  format->bitCount = f->BitsPerPixel == 15 ? 16 : f->BytesPerPixel == 4 ? 32 : f->BitsPerPixel;
  format->redMask = f->Rmask;
  format->greenMask = f->Gmask;
  format->blueMask = f->Bmask;
  return 1;
}

int lockDrawSurface(uint8_t** firstByte, int32_t* pitch) {
  if (!sdl.surfaceMade || sdl.lockedSurface) return 0;
  SDL_Surface* surface = frameSurface();
  if (!surface || SDL_LockSurface(surface) != 0) return 0;
  sdl.lockedSurface = surface;
  *firstByte = static_cast<uint8_t*>(surface->pixels);
  *pitch = surface->pitch;
  return 1;
}

void unlockDrawSurface() {
  if (!sdl.lockedSurface) return;
  SDL_UnlockSurface(sdl.lockedSurface);
  sdl.lockedSurface = nullptr;
}

void showDrawSurface() {
  if (!sdl.surfaceMade || !sdl.window) return;
  SDL_Surface* windowSurface = SDL_GetWindowSurface(sdl.window);
  if (!windowSurface) return;
  if (sdl.stretchSurface) {
    updateTarget();
    SDL_FillRect(windowSurface, nullptr, 0);
    SDL_Rect target = sdl.target;
    SDL_BlitScaled(sdl.stretchSurface, nullptr, windowSurface, &target);
  }
  SDL_UpdateWindowSurface(sdl.window);
  pacePresent();
}

void repaintDrawSurface() {
  if (sdl.surfaceMade && sdl.window && !sdl.lockedSurface) SDL_UpdateWindowSurface(sdl.window);
}

void releaseDrawSurface() {
  unlockDrawSurface();
  releaseStretch();
  sdl.surfaceMade = false;
}

void pumpMessages() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handleEvent(e);
  if (endSignalled) {
    endSignalled = 0;
    deliver(messageClose);
  }
}

void showSystemPointer(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void setScreenSaverEnabled(bool enabled) {
  if (enabled)
    SDL_EnableScreenSaver();
  else
    SDL_DisableScreenSaver();
}
