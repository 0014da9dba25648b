// The SDL backend's display: the question box, a window or an exclusive full-screen
// mode, a draw surface in the display's own pixel format, presentation stretched to the
// client area and paced to the refresh rate, and the message pump that turns SDL's
// events into window messages and key states. Main thread only.
#include <SDL.h>
#include <SDL_syswm.h>
#if QUORVEL_X11_VISIBILITY
#include <X11/Xlib.h>
#endif

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/scale.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/window.h"

namespace {

// Where frames go. At the frame's own size (a 1x window, the exclusive 800 x 600 mode,
// full screen at 1x) they are converted beside the window's surface, which still holds the
// last frame, and only the rows that differ are copied over and sent. Larger (a window at
// 2x or more, full screen on the desktop's own mode) they are shown at the largest whole
// multiple that fits, centred on black: through an SDL renderer with a streaming texture
// and nearest sampling where a real GPU drives it, else in software, the converted rows
// enlarged in place in the window's surface, again only those that changed. Only a window
// smaller than the frame is shrunk, through a surface of its own.
enum PresentPath { presentDirect, presentSoftwareScaled, presentRenderer, presentShrunk };

struct SdlDisplay {
  bool videoOpen;
  SDL_Window* window;
  WindowProcedure procedure;
  void* procedureContext;
  int32_t width;   // the frame's size
  int32_t height;
  int32_t scaleWanted;  // setFrameScale: 0 for the largest that fits
  int32_t windowScale;  // the multiple the window was last made or resized at
  SDL_Rect room;        // the usable area of the window's display, when it was last sized
  bool fullScreen;      // setFullScreenMode succeeded
  FrameRectangle dragBand;  // setWindowDragArea
  FrameRectangle dragHoles[8];
  int32_t dragHoleCount;
  bool surfaceMade;
  int32_t path;          // PresentPath
  FramePlacement place;  // the frame's place in the window this frame
  SDL_Surface* drawnSurface;  // the window surface the placement was made for
  bool borderStale;           // the black around the frame must be drawn again
  SDL_Renderer* renderer;
  SDL_Texture* texture;
  bool textureLocked;
  SDL_Surface* shrinkSurface;
  SDL_Surface* lockedSurface;
  int32_t bytesPerPixel;  // of the draw surface
  std::vector<uint8_t> changedRows;  // the frame rows that differ from the last frame's
  int32_t changedCount;
  bool rowsKnown;                    // the last unlock worked out changedRows: only they are sent
  std::vector<uint8_t> stage;        // where each row is converted before the compare
  bool staged;                       // the locked frame's rows go to stage, one at a time
  std::vector<uint8_t> shown;        // software scaling: the last frame as converted, at its own size
  bool shownValid;                   // shown holds the frame on the surface
  double nextPresent;     // clockSeconds of the next refresh
};

SdlDisplay sdl;

// Set by SIGINT, SIGTERM and SIGHUP: the terminal's Ctrl+C, a logout, kill. The pump turns
// it into the window's close command, so the program ends in its own order. The handlers
// stay for the rest of the run, so a second signal during shutdown only sets it again.
volatile std::sig_atomic_t endSignalled = 0;
// Until the window exists (the question box is up) there is nothing to take down and no
// pump to hear the signal: the program ends at once.
volatile std::sig_atomic_t windowLive = 0;

// SDL shows the question box from a process of its own (forked on X11; on Wayland the
// fork runs zenity), and waits for it. An end signal must take that process with it, or
// its box stays on the screen with nobody to answer to. While the question is up, each
// process forked sends its id down questionChildren and is killed by the system when the
// viewer goes, however it goes (SIGKILL too).
volatile std::sig_atomic_t asking = 0;
int questionChildren[2] = {-1, -1};  // read end, write end; non-blocking
pid_t questioner = 0;                // the process that asks

void forkedDuringQuestion() {
  if (!asking) return;
  asking = 0;  // what this process forks in turn is its own
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  if (getppid() != questioner) _exit(1);  // the viewer ended before the line above
  pid_t self = getpid();
  if (write(questionChildren[1], &self, sizeof self) != ssize_t(sizeof self)) _exit(1);
}

// Kills and reaps the question's processes. Async-signal-safe.
void endQuestionChildren() {
  if (!asking) return;
  pid_t child = 0;
  while (read(questionChildren[0], &child, sizeof child) == ssize_t(sizeof child)) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

void noteEndSignal(int) {
  if (!windowLive) {
    endQuestionChildren();
    _exit(0);
  }
  endSignalled = 1;
}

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
    // The keypad's keys keep codes of their own (96..105 for 0..9, whatever the Num Lock
    // says), as the Windows keyboard's numeric pad does; Enter on the keypad is Return.
    case SDLK_KP_ENTER: return 13;
    default: break;
  }
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 97 + int32_t(key - SDLK_KP_1);
  if (key == SDLK_KP_0) return 96;
  if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + int32_t(key - SDLK_F1);
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + int32_t(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + int32_t(key - SDLK_0);
  return -1;
}

void deliver(int32_t kind, uint32_t wParam = 0, uint32_t lParam = 0) {
  if (sdl.procedure) sdl.procedure(sdl.procedureContext, WindowMessage{kind, wParam, lParam});
}

// The window's drawable size: its surface's, or the renderer's output.
void areaSize(int32_t* w, int32_t* h) {
  int aw = 0, ah = 0;
  if (sdl.renderer)
    SDL_GetRendererOutputSize(sdl.renderer, &aw, &ah);
  else if (sdl.window)
    SDL_GetWindowSize(sdl.window, &aw, &ah);
  if (aw <= 0 || ah <= 0) {
    aw = sdl.width;
    ah = sdl.height;
  }
  *w = aw;
  *h = ah;
}

// The frame's place in a client area of w x h when it must shrink: as large as fits,
// aspect kept, centred.
SDL_Rect shrinkTarget(int32_t w, int32_t h) {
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

// The frame's place in an area of w x h: the largest whole multiple that fits, in a full
// screen no larger than the one asked for.
FramePlacement placeHere(int32_t w, int32_t h) {
  FramePlacement place = placeFrame(sdl.width, sdl.height, w, h);
  if (sdl.fullScreen && sdl.scaleWanted >= 1 && place.scale > sdl.scaleWanted) {
    place.scale = sdl.scaleWanted;
    place.x = (w - place.scale * sdl.width) / 2;
    place.y = (h - place.scale * sdl.height) / 2;
  }
  return place;
}

// The usable area of the window's display (the first display before there is a window):
// the screen less the panels.
SDL_Rect usableArea() {
  int display = sdl.window ? SDL_GetWindowDisplayIndex(sdl.window) : 0;
  if (display < 0) display = 0;
  SDL_Rect area{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(display, &area) != 0 && SDL_GetDisplayBounds(display, &area) != 0)
    area = SDL_Rect{0, 0, sdl.width, sdl.height};
  return area;
}

// The largest whole multiple whose window fits the area, at least 1.
int32_t largestFitting(const SDL_Rect& area) {
  int32_t across = area.w / sdl.width;
  int32_t down = area.h / sdl.height;
  int32_t scale = across < down ? across : down;
  return scale < 1 ? 1 : scale;
}

// Where a window of w x h goes in the area: centred on (centreX, centreY), moved in as far
// as needed so that no part is outside (its top-left corner first, should it be larger).
SDL_Point placeInside(const SDL_Rect& area, int32_t w, int32_t h, int32_t centreX, int32_t centreY) {
  int32_t x = centreX - w / 2;
  int32_t y = centreY - h / 2;
  x = std::max(area.x, std::min(x, area.x + area.w - w));
  y = std::max(area.y, std::min(y, area.y + area.h - h));
  return SDL_Point{x, y};
}

// Ctrl+Plus (step 1), Ctrl+Minus (-1) and Ctrl+0 (0, the multiple a window starts at): the
// window made again at another whole multiple that fits the usable area, about its centre.
void rescaleWindow(int32_t step) {
  if (!sdl.window || sdl.fullScreen) return;
  if (SDL_GetWindowFlags(sdl.window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) return;
  SDL_Rect area = usableArea();
  int32_t fits = largestFitting(area);
  int32_t scale = step == 0 ? windowScaleFor(sdl.width, sdl.height, area.w, area.h) : sdl.windowScale + step;
  scale = std::max(1, std::min(scale, fits));
  int w = 0, h = 0, x = 0, y = 0;
  SDL_GetWindowSize(sdl.window, &w, &h);
  if (scale == sdl.windowScale && w == scale * sdl.width && h == scale * sdl.height) return;
  SDL_GetWindowPosition(sdl.window, &x, &y);
  SDL_Point corner = placeInside(area, scale * sdl.width, scale * sdl.height, x + w / 2, y + h / 2);
  SDL_SetWindowSize(sdl.window, scale * sdl.width, scale * sdl.height);
  SDL_SetWindowPosition(sdl.window, corner.x, corner.y);
  sdl.windowScale = scale;
  sdl.room = area;
  sdl.borderStale = true;
}

// Whether the key is one of the window's own: Ctrl with Plus, Minus or 0 (on the main keys
// or the keypad). Acted on when it goes down.
bool windowKey(const SDL_KeyboardEvent& key, bool act) {
  if (!(key.keysym.mod & KMOD_CTRL)) return false;
  int32_t step;
  switch (key.keysym.sym) {
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: step = 1; break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: step = -1; break;
    case SDLK_0:
    case SDLK_KP_0: step = 0; break;
    default: return false;
  }
  if (act) rescaleWindow(step);
  return true;
}

bool inside(const FrameRectangle& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A press of the left button at a window point: the window manager moves the window when
// the point is in the drag band, outside the holes.
SDL_HitTestResult hitTest(SDL_Window*, const SDL_Point* point, void*) {
  if (sdl.fullScreen || sdl.dragBand.right <= sdl.dragBand.left) return SDL_HITTEST_NORMAL;
  int32_t w = 0, h = 0;
  areaSize(&w, &h);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(sdl.window, &ww, &wh);
  int32_t px = point->x, py = point->y;
  if (ww > 0 && wh > 0 && (ww != w || wh != h)) {
    px = int32_t(int64_t(px) * w / ww);
    py = int32_t(int64_t(py) * h / wh);
  }
  FramePlacement place = placeHere(w, h);
  if (place.scale < 1 || px < place.x || py < place.y) return SDL_HITTEST_NORMAL;
  int32_t x = (px - place.x) / place.scale;
  int32_t y = (py - place.y) / place.scale;
  if (!inside(sdl.dragBand, x, y)) return SDL_HITTEST_NORMAL;
  for (int32_t i = 0; i < sdl.dragHoleCount; ++i)
    if (inside(sdl.dragHoles[i], x, y)) return SDL_HITTEST_NORMAL;
  return SDL_HITTEST_DRAGGABLE;
}

void mouseMoved(int32_t windowX, int32_t windowY) {
  int32_t w = 0, h = 0;
  areaSize(&w, &h);
  // The renderer's output may have more pixels than the window has points.
  int ww = 0, wh = 0;
  if (sdl.window) SDL_GetWindowSize(sdl.window, &ww, &wh);
  if (ww > 0 && wh > 0 && (ww != w || wh != h)) {
    windowX = int32_t(int64_t(windowX) * w / ww);
    windowY = int32_t(int64_t(windowY) * h / wh);
  }
  FramePlacement place = placeHere(w, h);
  int32_t x, y;
  if (place.scale >= 1) {
    x = frameCoordinate(windowX, place.x, place.scale, sdl.width);
    y = frameCoordinate(windowY, place.y, place.scale, sdl.height);
  } else {
    SDL_Rect r = shrinkTarget(w, h);
    x = r.w > 0 ? int32_t(int64_t(windowX - r.x) * sdl.width / r.w) : windowX;
    y = r.h > 0 ? int32_t(int64_t(windowY - r.y) * sdl.height / r.h) : windowY;
    x = x < 0 ? 0 : x >= sdl.width ? sdl.width - 1 : x;
    y = y < 0 ? 0 : y >= sdl.height ? sdl.height - 1 : y;
  }
  deliver(messageMouseMove, 0, uint32_t(x) | uint32_t(y) << 16);
}

void handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: deliver(messageClose); break;
    case SDL_KEYDOWN: {
      if (windowKey(e.key, true)) break;
      int32_t vk = virtualKeyOf(e.key.keysym.sym);
      if (vk >= 0) deliver(messageKeyDown, uint32_t(vk));
      break;
    }
    case SDL_KEYUP: {
      if (windowKey(e.key, false)) break;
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
    case SDL_MOUSEWHEEL: {
      // SDL counts notches away from the reader as positive; the message counts towards.
      int32_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? e.wheel.y : -e.wheel.y;
      if (notches != 0) deliver(messageWheel, uint32_t(notches));
      break;
    }
#if QUORVEL_X11_VISIBILITY
    case SDL_SYSWMEVENT: {
      // A window wholly covered by others shows nothing, like a minimized one.
      const SDL_SysWMmsg* m = e.syswm.msg;
      if (m && m->subsystem == SDL_SYSWM_X11 && m->msg.x11.event.type == VisibilityNotify)
        deliver(messageActivateApp, m->msg.x11.event.xvisibility.state == VisibilityFullyObscured ? 0 : 1);
      break;
    }
#endif
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: deliver(messageActivateApp, 1); break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED: deliver(messageActivateApp, 0); break;
        case SDL_WINDOWEVENT_EXPOSED:
          sdl.borderStale = true;
          deliver(messagePaint);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: sdl.borderStale = true; break;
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

// Asks the X server to say when the window is wholly covered or uncovered again; SDL
// passes such events on as window-manager events. Nothing on other video systems.
void watchVisibility() {
#if QUORVEL_X11_VISIBILITY
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return;
  XSelectInput(info.info.x11.display, info.info.x11.window, attributes.your_event_mask | VisibilityChangeMask);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

// The eight pixel formats the display converts frames to (display/convert.cpp), as SDL
// names them.
const uint32_t sdlFormats[] = {
    SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_RGB24,  SDL_PIXELFORMAT_BGR24,
    SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_BGR565, SDL_PIXELFORMAT_RGB555, SDL_PIXELFORMAT_BGR555,
};

bool oneOfTheEight(uint32_t format) {
  for (uint32_t f : sdlFormats)
    if (f == format) return true;
  return false;
}

// Mesa's software rasterisers run on the processor: a texture scaled there costs more
// than the software path, so they count as no GPU.
bool rendererOnGpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED)) return false;
  if (SDL_strncasecmp(info.name, "opengl", 6) != 0) return SDL_strcasecmp(info.name, "software") != 0;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  const unsigned char* name = getString(0x1F01);  // GL_RENDERER
  if (!name) return false;
  const char* text = reinterpret_cast<const char*>(name);
  return !SDL_strstr(text, "llvmpipe") && !SDL_strstr(text, "softpipe") && !SDL_strstr(text, "Software") &&
         !SDL_strstr(text, "swrast");
}

void releaseRenderer() {
  if (sdl.texture) SDL_DestroyTexture(sdl.texture);
  sdl.texture = nullptr;
  if (sdl.renderer) SDL_DestroyRenderer(sdl.renderer);
  sdl.renderer = nullptr;
  sdl.textureLocked = false;
}

void releaseShrink() {
  if (sdl.shrinkSurface) SDL_FreeSurface(sdl.shrinkSurface);
  sdl.shrinkSurface = nullptr;
}

// A renderer and a streaming texture in the window's own format (one of the eight), or
// nothing when there is no GPU behind SDL's renderer.
bool makeRenderer() {
  uint32_t format = SDL_GetWindowPixelFormat(sdl.window);
  if (!oneOfTheEight(format)) format = SDL_PIXELFORMAT_RGB888;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_ACCELERATED);
  if (!sdl.renderer) return false;
  if (!rendererOnGpu(sdl.renderer)) {
    releaseRenderer();
    return false;
  }
  sdl.texture = SDL_CreateTexture(sdl.renderer, format, SDL_TEXTUREACCESS_STREAMING, sdl.width, sdl.height);
  if (!sdl.texture) {
    releaseRenderer();
    return false;
  }
  SDL_SetTextureScaleMode(sdl.texture, SDL_ScaleModeNearest);
  return true;
}

// The window's surface with the frame's place in it worked out anew (the window may have
// been resized or its surface remade); the path follows: direct, scaled or shrunk.
SDL_Surface* windowSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(sdl.window);
  if (!surface) return nullptr;
  if (surface != sdl.drawnSurface) sdl.borderStale = true;
  sdl.drawnSurface = surface;
  sdl.place = placeHere(surface->w, surface->h);
  if (sdl.place.scale == 0) {
    sdl.path = presentShrunk;
    if (sdl.shrinkSurface && sdl.shrinkSurface->format->format != surface->format->format) releaseShrink();
    if (!sdl.shrinkSurface)
      sdl.shrinkSurface = SDL_CreateRGBSurfaceWithFormat(0, sdl.width, sdl.height, surface->format->BitsPerPixel,
                                                         surface->format->format);
  } else {
    releaseShrink();
    sdl.path = surface->w == sdl.width && surface->h == sdl.height ? presentDirect : presentSoftwareScaled;
  }
  return surface;
}

// Sleeps until the next refresh of the display, in one sleep: no spinning.
void pacePresent() {
  int refresh = 0;
  SDL_DisplayMode mode;
  if (sdl.window && SDL_GetWindowDisplayMode(sdl.window, &mode) == 0) refresh = mode.refresh_rate;
  if (refresh <= 0) refresh = 60;
  double period = 1.0 / refresh;
  double now = clockSeconds();
  if (sdl.nextPresent == 0.0 || now > sdl.nextPresent + period) sdl.nextPresent = now;
  if (now < sdl.nextPresent) {
    double left = sdl.nextPresent - now;
    struct timespec wait = {time_t(left), long((left - double(time_t(left))) * 1e9)};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
      if (endSignalled) break;  // a signal: the pump delivers it without waiting further
    }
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
  {
    QuietStderr quiet;  // Wayland's complaint when there is no session to join
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
  }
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

void setFrameScale(int32_t scale) { sdl.scaleWanted = scale < 0 ? 0 : scale; }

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
  static bool forkWatched = false;
  if (!forkWatched) forkWatched = pthread_atfork(nullptr, nullptr, forkedDuringQuestion) == 0;
  bool watched = forkWatched && pipe2(questionChildren, O_CLOEXEC | O_NONBLOCK) == 0;
  questioner = getpid();
  asking = watched ? 1 : 0;
  int pressed = 0;
  // A box that cannot be shown (no display, no fonts) answers No.
  int shown = SDL_ShowMessageBox(&box, &pressed);
  asking = 0;
  if (watched) {
    close(questionChildren[0]);
    close(questionChildren[1]);
  }
  if (shown != 0) return 0;
  return pressed == 1 ? 1 : 0;
}

int createWindow(const char* title, int32_t width, int32_t height, bool borderless, WindowProcedure procedure,
                 void* context) {
  if (!sdl.videoOpen) return 0;
  sdl.procedure = procedure;
  sdl.procedureContext = context;
  sdl.width = width;
  sdl.height = height;
  sdl.fullScreen = false;
  sdl.dragBand = FrameRectangle{};
  sdl.dragHoleCount = 0;
  // A whole multiple of the frame: the one asked for, else the largest that fits about
  // 90 % of the usable area; never more than the whole usable area holds.
  SDL_Rect area = usableArea();
  int32_t scale = sdl.scaleWanted;
  if (scale < 1) scale = windowScaleFor(width, height, area.w, area.h);
  scale = std::min(scale, largestFitting(area));
  sdl.windowScale = scale;
  sdl.room = area;
  SDL_Point corner = placeInside(area, width * scale, height * scale, area.x + area.w / 2, area.y + area.h / 2);
  uint32_t flags = SDL_WINDOW_SHOWN | (borderless ? SDL_WINDOW_BORDERLESS : 0);
  sdl.window = SDL_CreateWindow(title, corner.x, corner.y, width * scale, height * scale, flags);
  if (!sdl.window) return 0;
  windowLive = 1;
  watchVisibility();
  SDL_RaiseWindow(sdl.window);
  pumpMessages();
  return 1;
}

int setFullScreenMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (!sdl.window) return 0;
  SDL_DisplayMode mode;
  if (sdl.scaleWanted >= 2) {
    // A larger multiple needs the desktop's own mode.
    if (SDL_SetWindowFullscreen(sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return 0;
  } else if (!hasMode(width, height, bitsPerPixel, &mode)) {
    // A display without this mode at any depth still gets a full screen: its own mode,
    // with the frame at the largest whole multiple that fits, centred on black. Only the
    // last depth tried falls back, so that a real mode at any depth wins.
    if (bitsPerPixel != 16) return 0;
    SDL_DisplayMode probe;
    if (hasMode(width, height, 32, &probe) || hasMode(width, height, 24, &probe)) return 0;
    if (SDL_SetWindowFullscreen(sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return 0;
  } else {
    SDL_SetWindowSize(sdl.window, width, height);
    if (SDL_SetWindowDisplayMode(sdl.window, &mode) != 0) return 0;
    if (SDL_SetWindowFullscreen(sdl.window, SDL_WINDOW_FULLSCREEN) != 0) return 0;
  }
  sdl.fullScreen = true;
  SDL_ShowWindow(sdl.window);
  SDL_RaiseWindow(sdl.window);
  pumpMessages();
  return 1;
}

FrameScaleShown frameScaleShown() {
  if (!sdl.window) return FrameScaleShown{0, 0, 0};
  if (!sdl.fullScreen) return FrameScaleShown{sdl.windowScale, sdl.room.w, sdl.room.h};
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl.window, &w, &h);
  FramePlacement place = placeHere(w, h);
  return FrameScaleShown{place.scale, w, h};
}

void setWindowDragArea(const FrameRectangle& band, const FrameRectangle* holes, int32_t holeCount) {
  if (!sdl.window) return;
  sdl.dragBand = band;
  sdl.dragHoleCount = 0;
  for (int32_t i = 0; i < holeCount && i < 8; ++i) sdl.dragHoles[sdl.dragHoleCount++] = holes[i];
  SDL_SetWindowHitTest(sdl.window, band.right > band.left ? hitTest : nullptr, nullptr);
}

void destroyWindow() {
  releaseRenderer();
  releaseShrink();
  if (sdl.window) SDL_DestroyWindow(sdl.window);
  sdl.window = nullptr;
  sdl.fullScreen = false;
  sdl.dragBand = FrameRectangle{};
  sdl.dragHoleCount = 0;
  sdl.drawnSurface = nullptr;
  sdl.procedure = nullptr;
  sdl.procedureContext = nullptr;
}

int createDrawSurface(int32_t width, int32_t height) {
  if (!sdl.window) return 0;
  sdl.width = width;
  sdl.height = height;
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl.window, &w, &h);
  // The GPU only where the frame is enlarged: at its own size the window's surface takes
  // the converted frame as it is.
  if ((w > width || h > height) && makeRenderer()) {
    sdl.path = presentRenderer;
    sdl.bytesPerPixel = int32_t(SDL_BYTESPERPIXEL(SDL_GetWindowPixelFormat(sdl.window)));
  } else if (!windowSurface()) {
    return 0;
  }
  sdl.surfaceMade = true;
  return 1;
}

int drawSurfaceFormat(PixelFormat* format) {
  if (!sdl.surfaceMade) return 0;
  uint32_t code = 0;
  if (sdl.path == presentRenderer) {
    if (SDL_QueryTexture(sdl.texture, &code, nullptr, nullptr, nullptr) != 0) return 0;
  } else {
    SDL_Surface* surface = windowSurface();
    if (!surface) return 0;
    code = surface->format->format;
  }
  int bits = 0;
  uint32_t alpha = 0;
  if (!SDL_PixelFormatEnumToMasks(code, &bits, &format->redMask, &format->greenMask, &format->blueMask, &alpha))
    return 0;
  format->bitCount = bits == 15 ? 16 : SDL_BYTESPERPIXEL(code) == 4 ? 32 : bits;
  return 1;
}

int lockDrawSurface(uint8_t** firstByte, int32_t* pitch) {
  if (!sdl.surfaceMade || sdl.lockedSurface || sdl.textureLocked) return 0;
  if (sdl.path == presentRenderer) {
    void* pixels = nullptr;
    int texturePitch = 0;
    if (SDL_LockTexture(sdl.texture, nullptr, &pixels, &texturePitch) != 0) return 0;
    sdl.textureLocked = true;
    *firstByte = static_cast<uint8_t*>(pixels);
    *pitch = texturePitch;
    return 1;
  }
  SDL_Surface* surface = windowSurface();
  if (!surface) return 0;
  if (sdl.path == presentShrunk) surface = sdl.shrinkSurface;
  if (!surface || SDL_LockSurface(surface) != 0) return 0;
  sdl.lockedSurface = surface;
  sdl.bytesPerPixel = surface->format->BytesPerPixel;
  uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
  if (sdl.path == presentSoftwareScaled && sdl.borderStale)
    std::memset(pixels, 0, size_t(surface->pitch) * size_t(surface->h));
  if (sdl.path == presentDirect || sdl.path == presentSoftwareScaled) {
    // Each row is converted into a row of its own and compared there with the last frame's
    // (drawSurfaceRowConverted): at the frame's own size with the surface's, larger with a
    // copy at the frame's size, since an enlarged row costs scale times as much to read.
    // Only a row that differs goes on to the surface (enlarged) and is sent.
    int32_t rowBytes = sdl.width * sdl.bytesPerPixel;
    sdl.stage.resize(size_t(rowBytes));
    if (sdl.place.scale >= 2) {
      sdl.shown.resize(size_t(rowBytes) * size_t(sdl.height));
      if (sdl.borderStale) sdl.shownValid = false;
    }
    sdl.changedRows.assign(size_t(sdl.height), 0);
    sdl.changedCount = 0;
    sdl.staged = true;
    *firstByte = sdl.stage.data();
    *pitch = 0;
  } else {
    *firstByte = pixels;
    *pitch = surface->pitch;
  }
  return 1;
}

void drawSurfaceRowConverted(int32_t row, const uint8_t* bytes) {
  if (!sdl.staged || !sdl.lockedSurface || row < 0 || row >= sdl.height) return;
  SDL_Surface* s = sdl.lockedSurface;
  const int32_t scale = sdl.place.scale;
  const int32_t rowBytes = sdl.width * sdl.bytesPerPixel;
  uint8_t* line = static_cast<uint8_t*>(s->pixels) + size_t(sdl.place.y + row * scale) * size_t(s->pitch) +
                  size_t(sdl.place.x) * size_t(sdl.bytesPerPixel);
  uint8_t& changed = sdl.changedRows[size_t(row)];
  if (scale == 1) {
    sdl.changedCount += copyChangedRows(bytes, rowBytes, line, s->pitch, rowBytes, 1, &changed);
    return;
  }
  uint8_t* was = sdl.shown.data() + size_t(row) * size_t(rowBytes);
  copyChangedRows(bytes, rowBytes, was, rowBytes, rowBytes, 1, &changed);
  if (!sdl.shownValid) changed = 1;
  if (!changed) return;
  std::memcpy(line, bytes, size_t(rowBytes));
  enlargeRows(line, s->pitch, sdl.width, 1, sdl.bytesPerPixel, scale);
  ++sdl.changedCount;
}

int drawSurfaceHoldsShownFrame() {
  // Only the staged paths compare each row with what the surface shows; a surface just
  // made, cleared or exposed is sent whole.
  if (!sdl.staged || !sdl.lockedSurface || sdl.borderStale) return 0;
  return sdl.place.scale < 2 || sdl.shownValid ? 1 : 0;
}

void unlockDrawSurface() {
  if (sdl.textureLocked) {
    SDL_UnlockTexture(sdl.texture);
    sdl.textureLocked = false;
  }
  if (!sdl.lockedSurface) return;
  // After a fresh surface the whole of it is sent (showDrawSurface), the black around the
  // frame with it.
  sdl.rowsKnown = sdl.staged && !sdl.borderStale;
  if (sdl.staged && sdl.place.scale >= 2) sdl.shownValid = true;
  sdl.staged = false;
  SDL_UnlockSurface(sdl.lockedSurface);
  sdl.lockedSurface = nullptr;
}

void showDrawSurface() {
  if (!sdl.surfaceMade || !sdl.window) return;
  if (sdl.path == presentRenderer) {
    int32_t w = 0, h = 0;
    areaSize(&w, &h);
    FramePlacement place = placeHere(w, h);
    SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl.renderer);
    if (place.scale >= 1) {
      SDL_Rect target{place.x, place.y, sdl.width * place.scale, sdl.height * place.scale};
      SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &target);
    } else {
      SDL_Rect target = shrinkTarget(w, h);
      SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &target);
    }
    SDL_RenderPresent(sdl.renderer);
    pacePresent();
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(sdl.window);
  if (!surface) return;
  if (sdl.path == presentShrunk && sdl.shrinkSurface) {
    SDL_FillRect(surface, nullptr, 0);
    SDL_Rect target = shrinkTarget(surface->w, surface->h);
    SDL_BlitScaled(sdl.shrinkSurface, nullptr, surface, &target);
    SDL_UpdateWindowSurface(sdl.window);
  } else if (sdl.rowsKnown && !sdl.borderStale) {
    // Only the rows that changed are sent; the black around the frame stays as it was.
    constexpr int32_t mostRects = 32;
    SDL_Rect parts[mostRects];
    int32_t count = 0;
    const int32_t n = sdl.place.scale;
    for (int32_t row = 0; row < sdl.height; ++row) {
      if (!sdl.changedRows[size_t(row)]) continue;
      int32_t last = row;
      while (last + 1 < sdl.height && sdl.changedRows[size_t(last + 1)]) ++last;
      if (count == mostRects) {  // too many runs: one rectangle to the end of the frame
        parts[count - 1].h = sdl.place.y + sdl.height * n - parts[count - 1].y;
        break;
      }
      parts[count++] = SDL_Rect{sdl.place.x, sdl.place.y + row * n, sdl.width * n, (last - row + 1) * n};
      row = last;
    }
    if (count > 0) SDL_UpdateWindowSurfaceRects(sdl.window, parts, count);
  } else {
    SDL_UpdateWindowSurface(sdl.window);
    sdl.borderStale = false;
  }
  pacePresent();
}

void repaintDrawSurface() {
  if (!sdl.surfaceMade || !sdl.window || sdl.lockedSurface) return;
  // A renderer shows the next frame within a refresh; only a surface is sent again.
  if (sdl.path != presentRenderer) SDL_UpdateWindowSurface(sdl.window);
}

void waitForNextFrame() { pacePresent(); }

void releaseDrawSurface() {
  unlockDrawSurface();
  releaseRenderer();
  releaseShrink();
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
