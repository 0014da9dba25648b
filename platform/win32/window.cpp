// The Win32 backend's display: a registered window class and its window procedure, the
// question as a MessageBox, a window or a full-screen display set with
// ChangeDisplaySettingsEx, and a GDI DIB section in the display's own pixel format as the
// draw surface. GDI rather than DirectDraw: a DIB section gives the same lockable memory
// in the display's format and a blit to the window, it is present on every Windows and
// under wine without a driver's emulation layer, and it needs no library loaded at run
// time. Where the client area is larger than the frame, the section holds the frame at the
// largest whole multiple that fits, enlarged in place after conversion, and is blitted one
// to one, centred on black. Main thread only; the window procedure runs inside
// createWindow and pumpMessages.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <mmsystem.h>
#include <ddraw.h>

#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/scale.h"
#include "platform/win32/text.h"
#include "platform/window.h"

namespace {

constexpr int32_t textCapacity = 512;
constexpr int iconResource = 1;  // the program's icon in its resources

struct Win32Display {
  bool videoOpen;
  HINSTANCE instance;
  wchar_t className[textCapacity];
  bool classRegistered;
  HWND window;
  WindowProcedure procedure;
  void* procedureContext;
  int32_t width;  // the frame's size
  int32_t height;
  int32_t scaleWanted;    // setFrameScale: 0 for the largest that fits
  int32_t windowScale;    // the multiple the window was last made or resized at
  RECT room;              // the work area (the screen less the taskbar) when it was last sized
  DWORD style;            // the window's style, for its outer size
  FrameRectangle dragBand;  // setWindowDragArea
  FrameRectangle dragHoles[8];
  int32_t dragHoleCount;
  int32_t wheelRest;      // what the wheel has turned short of a whole notch, in WHEEL_DELTA units
  bool keysDown[keyCodeCount];  // sent down and not yet up, to be let go when the focus goes
  bool modeChanged;       // the display runs in a mode of ours
  DEVMODEW mode;          // that mode, set again when the program comes back to the front
  DEVMODEW desktop;       // the desktop's mode before ours
  bool coversScreen;      // full screen on the desktop's own mode, the frame a whole multiple centred on black
  bool pointerHidden;
  // The draw surface: a DIB section of the frame at sectionScale times its size, selected
  // into a memory device context.
  HBITMAP bitmap;
  HDC memory;
  HGDIOBJ previousBitmap;
  uint8_t* bits;
  int32_t pitch;
  int32_t sectionScale;
  bool surfaceMade;
  bool locked;
  // Each pass's rows are converted into stage and compared with the rows last put in the
  // section (shown, at the frame's size, since an enlarged row costs scale times as much
  // to read): only a row that differs is put in, enlarged and sent.
  std::vector<uint8_t> stage;
  std::vector<uint8_t> shown;
  std::vector<uint8_t> changedRows;
  bool shownValid;   // shown holds what the section holds
  bool staged;       // the rows of this pass are going through stage
  bool rowsKnown;    // changedRows says all that changed in the section since the last blit
  RECT blitTarget;   // where the last blit put the frame
  PixelFormat format;
  FramePlacement place;  // where the frame lands in the client area (scale 0: shrunk)
  RECT target;           // the frame's rectangle in the client area
  double nextPresent;    // clockSeconds of the next refresh
};

Win32Display win;

void deliver(int32_t kind, uint32_t wParam = 0, uint32_t lParam = 0) {
  if (win.procedure) win.procedure(win.procedureContext, WindowMessage{kind, wParam, lParam});
}

void keyMessage(uint32_t virtualKey, bool down) {
  if (virtualKey < uint32_t(keyCodeCount)) win.keysDown[virtualKey] = down;
  deliver(down ? messageKeyDown : messageKeyUp, virtualKey);
}

// The releases of keys held while the focus goes reach whoever has it next: they are
// let go here.
void releaseKeys() {
  for (int32_t k = 0; k < keyCodeCount; ++k)
    if (win.keysDown[k]) keyMessage(uint32_t(k), false);
}

// The frame's place in a client area of w x h when it must shrink: as large as fits,
// aspect kept, centred.
RECT shrinkFrame(int32_t w, int32_t h) {
  RECT r{0, 0, w, h};
  if (int64_t(w) * win.height > int64_t(h) * win.width) {
    int32_t fitted = int32_t(int64_t(h) * win.width / win.height);
    r.left = (w - fitted) / 2;
    r.right = r.left + fitted;
  } else {
    int32_t fitted = int32_t(int64_t(w) * win.height / win.width);
    r.top = (h - fitted) / 2;
    r.bottom = r.top + fitted;
  }
  return r;
}

void updateTarget() {
  RECT client{0, 0, win.width, win.height};
  if (win.window) GetClientRect(win.window, &client);
  int32_t w = client.right - client.left, h = client.bottom - client.top;
  if (w <= 0 || h <= 0) {
    w = win.width;
    h = win.height;
  }
  win.place = placeFrame(win.width, win.height, w, h);
  // A full screen shows the frame no larger than the multiple asked for.
  bool fullScreen = win.modeChanged || win.coversScreen;
  if (fullScreen && win.scaleWanted >= 1 && win.place.scale > win.scaleWanted) {
    win.place.scale = win.scaleWanted;
    win.place.x = (w - win.width * win.place.scale) / 2;
    win.place.y = (h - win.height * win.place.scale) / 2;
  }
  if (win.place.scale >= 1)
    win.target = RECT{win.place.x, win.place.y, win.place.x + win.width * win.place.scale,
                      win.place.y + win.height * win.place.scale};
  else
    win.target = shrinkFrame(w, h);
}

// Client pixels to frame pixels, exact at every whole scale, clamped into the frame (the
// position is never negative).
void mouseMoved(LPARAM lParam) {
  int32_t cx = int16_t(LOWORD(lParam)), cy = int16_t(HIWORD(lParam));
  int32_t x, y;
  if (win.place.scale >= 1) {
    x = frameCoordinate(cx, win.place.x, win.place.scale, win.width);
    y = frameCoordinate(cy, win.place.y, win.place.scale, win.height);
  } else {
    int32_t tw = win.target.right - win.target.left, th = win.target.bottom - win.target.top;
    x = tw > 0 ? int32_t(int64_t(cx - win.target.left) * win.width / tw) : cx;
    y = th > 0 ? int32_t(int64_t(cy - win.target.top) * win.height / th) : cy;
    x = x < 0 ? 0 : x >= win.width ? win.width - 1 : x;
    y = y < 0 ? 0 : y >= win.height ? win.height - 1 : y;
  }
  deliver(messageMouseMove, 0, uint32_t(x) | uint32_t(y) << 16);
}

void blitFrame(HDC dc) {
  if (!win.memory) return;
  int32_t tw = win.target.right - win.target.left, th = win.target.bottom - win.target.top;
  int32_t sw = win.width * win.sectionScale, sh = win.height * win.sectionScale;
  // Black around the frame, where there is room around it.
  RECT client;
  GetClientRect(win.window, &client);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT bands[4] = {{client.left, client.top, client.right, win.target.top},
                   {client.left, win.target.bottom, client.right, client.bottom},
                   {client.left, win.target.top, win.target.left, win.target.bottom},
                   {win.target.right, win.target.top, client.right, win.target.bottom}};
  for (const RECT& band : bands)
    if (band.right > band.left && band.bottom > band.top) FillRect(dc, &band, black);
  if (tw == sw && th == sh) {
    BitBlt(dc, win.target.left, win.target.top, sw, sh, win.memory, 0, 0, SRCCOPY);
  } else {
    // A client area smaller than the frame: shrunk, the nearest pixel for each.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, win.target.left, win.target.top, tw, th, win.memory, 0, 0, sw, sh, SRCCOPY);
  }
}

// Back to the mode in the registry, and where the system has no registry mode to go back
// to (wine can have none), to the mode the desktop had when ours was set.
void restoreDesktopMode() {
  if (!win.modeChanged) return;
  ChangeDisplaySettingsExW(nullptr, nullptr, nullptr, 0, nullptr);
  DEVMODEW now{};
  now.dmSize = sizeof now;
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &now) &&
      (now.dmPelsWidth != win.desktop.dmPelsWidth || now.dmPelsHeight != win.desktop.dmPelsHeight ||
       now.dmBitsPerPel != win.desktop.dmBitsPerPel))
    ChangeDisplaySettingsExW(nullptr, &win.desktop, nullptr, 0, nullptr);
}

// A full-screen program that loses the front gives the desktop its mode back and steps
// aside; it takes its mode again when it comes back.
void fullScreenActivation(bool active) {
  if (!win.modeChanged) return;
  if (active) {
    ChangeDisplaySettingsExW(nullptr, &win.mode, nullptr, CDS_FULLSCREEN, nullptr);
    ShowWindow(win.window, SW_RESTORE);
    SetWindowPos(win.window, HWND_TOPMOST, 0, 0, win.width, win.height, SWP_SHOWWINDOW);
  } else {
    ShowWindow(win.window, SW_MINIMIZE);
    restoreDesktopMode();
  }
}

// The work area of the window's monitor (the first monitor's before there is a window).
RECT workArea() {
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HMONITOR monitor = win.window ? MonitorFromWindow(win.window, MONITOR_DEFAULTTONEAREST)
                                : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor && GetMonitorInfoW(monitor, &info))
    work = info.rcWork;
  else
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// The window's outer size for a client area at scale.
SIZE outerSize(int32_t scale) {
  RECT outer{0, 0, win.width * scale, win.height * scale};
  AdjustWindowRectEx(&outer, win.style, FALSE, WS_EX_APPWINDOW);
  return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

// The largest whole multiple whose window fits the work area, at least 1.
int32_t largestFitting(const RECT& work) {
  int32_t scale = 1;
  while (scale < 64) {
    SIZE next = outerSize(scale + 1);
    if (next.cx > work.right - work.left || next.cy > work.bottom - work.top) break;
    ++scale;
  }
  return scale;
}

// A window of w x h centred on (cx, cy), moved in as far as needed to lie inside work (its
// top-left corner first, should it be larger).
POINT placeInside(const RECT& work, int32_t w, int32_t h, int32_t cx, int32_t cy) {
  int32_t x = cx - w / 2, y = cy - h / 2;
  if (x > work.right - w) x = work.right - w;
  if (y > work.bottom - h) y = work.bottom - h;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  return POINT{x, y};
}

// Ctrl+Plus (step 1), Ctrl+Minus (-1), Ctrl+0 (0: the multiple a window starts at): the
// window at another whole multiple that fits the work area, about its centre.
void rescaleWindow(int32_t step) {
  if (!win.window || win.modeChanged || win.coversScreen || IsZoomed(win.window) || IsIconic(win.window)) return;
  RECT work = workArea();
  int32_t fits = largestFitting(work);
  int32_t scale = step == 0 ? windowScaleFor(win.width, win.height, work.right - work.left, work.bottom - work.top)
                            : win.windowScale + step;
  if (scale > fits) scale = fits;
  if (scale < 1) scale = 1;
  if (scale == win.windowScale) return;
  RECT now;
  GetWindowRect(win.window, &now);
  SIZE size = outerSize(scale);
  POINT corner = placeInside(work, size.cx, size.cy, (now.left + now.right) / 2, (now.top + now.bottom) / 2);
  win.windowScale = scale;
  win.room = work;
  SetWindowPos(win.window, nullptr, corner.x, corner.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Ctrl with Plus, Minus or 0, on the main keys or the keypad: the window's own keys.
bool windowKey(WPARAM key) {
  if (GetKeyState(VK_CONTROL) >= 0) return false;
  switch (key) {
    case VK_OEM_PLUS:
    case VK_ADD: rescaleWindow(1); return true;
    case VK_OEM_MINUS:
    case VK_SUBTRACT: rescaleWindow(-1); return true;
    case '0':
    case VK_NUMPAD0: rescaleWindow(0); return true;
    default: return false;
  }
}

bool insideRectangle(const FrameRectangle& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A client point in the drag band and outside its holes is the window's caption.
bool inDragBand(HWND window, LPARAM lParam) {
  if (win.modeChanged || win.coversScreen || win.dragBand.right <= win.dragBand.left || win.place.scale < 1)
    return false;
  POINT point{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
  ScreenToClient(window, &point);
  if (point.x < win.place.x || point.y < win.place.y) return false;
  int32_t x = (point.x - win.place.x) / win.place.scale, y = (point.y - win.place.y) / win.place.scale;
  if (!insideRectangle(win.dragBand, x, y)) return false;
  for (int32_t i = 0; i < win.dragHoleCount; ++i)
    if (insideRectangle(win.dragHoles[i], x, y)) return false;
  return true;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      deliver(messagePaint);
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // every pixel is painted by the frame or its black bands
    case WM_ACTIVATEAPP:
      fullScreenActivation(wParam != 0);
      if (!wParam) releaseKeys();
      deliver(messageActivateApp, wParam ? 1u : 0u);
      return 0;
    case WM_KILLFOCUS: releaseKeys(); return 0;
    case WM_SIZE: updateTarget(); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (message == WM_KEYDOWN && windowKey(wParam)) return 0;
      keyMessage(uint32_t(wParam & 0xFF), true);
      // Alt+F4 goes on to the system, which turns it into the close command, and Alt+Space
      // opens the window menu (Move, with the arrow keys); F10 and Alt alone would open a
      // menu bar that this window does not have.
      if (message == WM_SYSKEYDOWN && (wParam == VK_F4 || wParam == VK_SPACE)) break;
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (message == WM_KEYUP && GetKeyState(VK_CONTROL) < 0 &&
          (wParam == VK_OEM_PLUS || wParam == VK_ADD || wParam == VK_OEM_MINUS || wParam == VK_SUBTRACT ||
           wParam == '0' || wParam == VK_NUMPAD0))
        return 0;
      keyMessage(uint32_t(wParam & 0xFF), false);
      return 0;
    case WM_NCHITTEST: {
      LRESULT hit = DefWindowProcW(window, message, wParam, lParam);
      return hit == HTCLIENT && inDragBand(window, lParam) ? HTCAPTION : hit;
    }
    case WM_SYSCHAR: return 0;  // no beep for Alt and a letter
    case WM_CLOSE: deliver(messageClose); return 0;  // the window stays until destroyWindow
    case WM_MOUSEMOVE: mouseMoved(lParam); return 0;
    case WM_LBUTTONDOWN: deliver(messageLeftDown); return 0;
    case WM_LBUTTONUP: deliver(messageLeftUp); return 0;
    case WM_RBUTTONDOWN: deliver(messageRightDown); return 0;
    case WM_RBUTTONUP: deliver(messageRightUp); return 0;
    case WM_MOUSEWHEEL: {
      // Windows counts a turn away from the reader as positive; the message counts towards.
      // Smooth wheels and touchpads send parts of a notch: they add up until a whole one is
      // turned; a turn the other way starts afresh.
      int32_t delta = -int32_t(int16_t(HIWORD(wParam)));
      if ((delta > 0 && win.wheelRest < 0) || (delta < 0 && win.wheelRest > 0)) win.wheelRest = 0;
      win.wheelRest += delta;
      int32_t notches = win.wheelRest / WHEEL_DELTA;
      win.wheelRest -= notches * WHEEL_DELTA;
      if (notches != 0) deliver(messageWheel, uint32_t(notches));
      return 0;
    }
    case WM_DPICHANGED: {
      // Moved onto a monitor of another scaling: the window keeps its size in pixels, so the
      // frame stays an exact multiple, and goes where Windows suggests.
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
      return 0;
    }
    case WM_ENDSESSION:  // the user logs off or shuts down: end in the program's own order
      if (wParam) deliver(messageClose);
      return 0;
    case WM_NCMOUSEMOVE:
      // Over the drag band the pointer is on the caption: the viewer still draws it there.
      if (wParam == HTCAPTION) {
        POINT point{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
        ScreenToClient(window, &point);
        mouseMoved(LPARAM(uint32_t(uint16_t(point.x)) | uint32_t(uint16_t(point.y)) << 16));
      }
      break;
    case WM_SETCURSOR:
      if (win.pointerHidden && (LOWORD(lParam) == HTCLIENT || LOWORD(lParam) == HTCAPTION)) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool modeAvailable(int32_t width, int32_t height, int32_t bitsPerPixel) {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  for (DWORD i = 0; EnumDisplaySettingsW(nullptr, i, &mode); ++i)
    if (int32_t(mode.dmPelsWidth) == width && int32_t(mode.dmPelsHeight) == height &&
        int32_t(mode.dmBitsPerPel) == bitsPerPixel)
      return true;
  return false;
}

// The display mode's pixel format as DirectDraw reports it, its library loaded at run time
// for this question only: GDI tells the bit count but not whether 16 bits are 5-6-5 or
// 5-5-5 (its compatible bitmaps need not have the screen's masks). False without it.
bool directDrawFormat(PixelFormat* format) {
  using Create = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);
  HMODULE library = LoadLibraryW(L"ddraw.dll");
  if (!library) return false;
  bool found = false;
  auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(library, "DirectDrawCreate")));
  LPDIRECTDRAW directDraw = nullptr;
  if (create && create(nullptr, &directDraw, nullptr) >= 0 && directDraw) {
    DDSURFACEDESC mode{};
    mode.dwSize = sizeof mode;
    if (directDraw->GetDisplayMode(&mode) >= 0 && (mode.ddpfPixelFormat.dwFlags & DDPF_RGB)) {
      const DDPIXELFORMAT& f = mode.ddpfPixelFormat;
      *format = {int32_t(f.dwRGBBitCount == 15 ? 16 : f.dwRGBBitCount), f.dwRBitMask, f.dwGBitMask, f.dwBBitMask};
      found = true;
    }
    directDraw->Release();
  }
  FreeLibrary(library);
  return found;
}

// The display's pixel format as the screen's device context reports it. For 16 bits the
// channel masks come from DirectDraw where it is there, else from a bitmap compatible
// with the screen.
PixelFormat screenFormat() {
  PixelFormat format{0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  if (!screen) return format;
  int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  if (bits == 32) format = {32, 0xFF0000, 0xFF00, 0xFF};
  if (bits == 24) format = {24, 0xFF0000, 0xFF00, 0xFF};
  if (bits == 15) format = {16, 0x7C00, 0x3E0, 0x1F};
  PixelFormat reported;
  if (bits == 16 && directDrawFormat(&reported) && reported.bitCount == 16) {
    format = reported;
  } else if (bits == 16) {
    format = {16, 0xF800, 0x7E0, 0x1F};
    struct {
      BITMAPINFOHEADER header;
      DWORD masks[256];
    } info{};
    info.header.biSize = sizeof info.header;
    HBITMAP probe = CreateCompatibleBitmap(screen, 1, 1);
    if (probe && GetDIBits(screen, probe, 0, 1, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) &&
        GetDIBits(screen, probe, 0, 1, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) &&
        info.header.biCompression == BI_BITFIELDS)
      format = {16, info.masks[0], info.masks[1], info.masks[2]};
    if (probe) DeleteObject(probe);
  }
  ReleaseDC(nullptr, screen);
  if (bits < 15) format.bitCount = bits;  // a palette: no converter fits it
  return format;
}

void pacePresent() {
  int refresh = 0;
  HDC screen = GetDC(nullptr);
  if (screen) {
    refresh = GetDeviceCaps(screen, VREFRESH);
    ReleaseDC(nullptr, screen);
  }
  if (refresh <= 1) refresh = 60;  // 0 and 1 mean "the hardware's default"
  double period = 1.0 / refresh;
  double now = clockSeconds();
  if (win.nextPresent == 0.0 || now > win.nextPresent + period) win.nextPresent = now;
  while (now < win.nextPresent) {
    double left = win.nextPresent - now;
    Sleep(left > 0.002 ? DWORD((left - 0.001) * 1000.0) : 0);
    now = clockSeconds();
  }
  win.nextPresent += period;
}

}  // namespace

int openVideo() {
  if (win.videoOpen) return 1;
  // No desktop to show a window on (a service, or wine without an X server).
  if (GetSystemMetrics(SM_CXSCREEN) <= 0 || GetSystemMetrics(SM_CYSCREEN) <= 0) return 0;
  win.instance = GetModuleHandleW(nullptr);
  timeBeginPeriod(1);  // Sleep(1) then lasts about a millisecond, for the pacing
  win.videoOpen = true;
  return 1;
}

void closeVideo() {
  if (!win.videoOpen) return;
  if (win.classRegistered) UnregisterClassW(win.className, win.instance);
  win.classRegistered = false;
  timeEndPeriod(1);
  win.videoOpen = false;
}

int askYesNo(const char* prompt, const char* title) {
  wchar_t widePrompt[textCapacity], wideTitle[textCapacity];
  if (!wideFromUtf8(prompt, widePrompt, textCapacity) || !wideFromUtf8(title, wideTitle, textCapacity)) return 0;
  // The box has no Cancel button, so Escape does not close it: N and Y answer, and Return
  // takes the default Yes.
  return MessageBoxW(nullptr, widePrompt, wideTitle, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) == IDYES ? 1 : 0;
}

void setFrameScale(int32_t scale) { win.scaleWanted = scale < 0 ? 0 : scale; }

int createWindow(const char* title, int32_t width, int32_t height, bool borderless, WindowProcedure procedure,
                 void* context) {
  if (!win.videoOpen || win.window) return 0;
  wchar_t wideTitle[textCapacity];
  if (!wideFromUtf8(title, wideTitle, textCapacity)) return 0;
  win.procedure = procedure;
  win.procedureContext = context;
  win.width = width;
  win.height = height;
  win.dragBand = FrameRectangle{};
  win.dragHoleCount = 0;
  // A popup has the window menu too (Alt+Space: Move, Minimize, Close), without a caption.
  win.style = borderless ? WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX : WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // A whole multiple of the frame: the one asked for, else the largest that fits about 90 %
  // of the work area (the screen less the taskbar); never more than the work area holds.
  RECT work = workArea();
  int32_t scale = win.scaleWanted;
  if (scale < 1) scale = windowScaleFor(width, height, work.right - work.left, work.bottom - work.top);
  int32_t fits = largestFitting(work);
  if (scale > fits) scale = fits;
  win.windowScale = scale;
  win.room = work;
  if (!win.classRegistered) {
    std::memcpy(win.className, wideTitle, sizeof wideTitle);
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = win.instance;
    windowClass.hIcon = LoadIconW(win.instance, MAKEINTRESOURCEW(iconResource));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.lpszClassName = win.className;
    win.classRegistered = RegisterClassW(&windowClass) != 0;
  }
  // The outer size for a client area of width x height, centred on the work area.
  SIZE size = outerSize(scale);
  POINT corner = placeInside(work, size.cx, size.cy, (work.left + work.right) / 2, (work.top + work.bottom) / 2);
  // A popup is an application window too: it gets a taskbar button and the focus.
  win.window = CreateWindowExW(WS_EX_APPWINDOW, win.className, wideTitle, win.style, corner.x, corner.y, size.cx,
                               size.cy, nullptr, nullptr, win.instance, nullptr);
  if (!win.window) return 0;
  ShowWindow(win.window, SW_SHOWNORMAL);
  SetForegroundWindow(win.window);
  UpdateWindow(win.window);
  updateTarget();
  pumpMessages();
  return 1;
}

int setFullScreenMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (!win.window) return 0;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = DWORD(width);
  mode.dmPelsHeight = DWORD(height);
  mode.dmBitsPerPel = DWORD(bitsPerPixel);
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  DEVMODEW desktop{};
  desktop.dmSize = sizeof desktop;
  if (!win.modeChanged && EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &desktop)) {
    desktop.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    win.desktop = desktop;
  }
  // A multiple of 2 or more needs the desktop's own mode.
  if (win.scaleWanted < 2 && modeAvailable(width, height, bitsPerPixel) &&
      ChangeDisplaySettingsExW(nullptr, &mode, nullptr, CDS_FULLSCREEN, nullptr) == DISP_CHANGE_SUCCESSFUL) {
    win.mode = mode;
    win.modeChanged = true;
    SetWindowPos(win.window, HWND_TOPMOST, 0, 0, width, height, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  } else {
    // A display that has or grants none of the three modes still gets a full screen: its
    // own mode, with the frame stretched into it. Only the last depth tried falls back, so
    // that a real mode at any depth wins.
    if (bitsPerPixel != 16 && win.scaleWanted < 2) return 0;
    win.coversScreen = true;
    SetWindowPos(win.window, HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  }
  SetForegroundWindow(win.window);
  updateTarget();
  pumpMessages();
  return 1;
}

FrameScaleShown frameScaleShown() {
  if (!win.window) return FrameScaleShown{0, 0, 0};
  if (!win.modeChanged && !win.coversScreen)
    return FrameScaleShown{win.windowScale, win.room.right - win.room.left, win.room.bottom - win.room.top};
  RECT client;
  GetClientRect(win.window, &client);
  return FrameScaleShown{win.place.scale, client.right - client.left, client.bottom - client.top};
}

void setWindowDragArea(const FrameRectangle& band, const FrameRectangle* holes, int32_t holeCount) {
  win.dragBand = band;
  win.dragHoleCount = 0;
  for (int32_t i = 0; i < holeCount && i < 8; ++i) win.dragHoles[win.dragHoleCount++] = holes[i];
}

void destroyWindow() {
  restoreDesktopMode();
  win.modeChanged = false;
  win.coversScreen = false;
  if (win.window) DestroyWindow(win.window);
  win.window = nullptr;
  win.procedure = nullptr;
  win.procedureContext = nullptr;
  for (bool& down : win.keysDown) down = false;
}

namespace {

void releaseSection() {
  if (win.memory) {
    if (win.previousBitmap) SelectObject(win.memory, win.previousBitmap);
    DeleteDC(win.memory);
  }
  if (win.bitmap) DeleteObject(win.bitmap);
  win.memory = nullptr;
  win.previousBitmap = nullptr;
  win.bitmap = nullptr;
  win.bits = nullptr;
  win.shownValid = false;
}

// The DIB section for the frame at the scale it is shown at now (1 when it is shrunk),
// black; made again when the client area asks for another scale.
bool makeSection() {
  int32_t scale = win.place.scale >= 1 ? win.place.scale : 1;
  if (win.bitmap && win.sectionScale == scale) return true;
  releaseSection();
  int32_t w = win.width * scale, h = win.height * scale;
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = w;
  info.header.biHeight = -h;  // top row first
  info.header.biPlanes = 1;
  info.header.biBitCount = WORD(win.format.bitCount);
  info.header.biCompression = win.format.bitCount == 16 ? BI_BITFIELDS : BI_RGB;
  info.masks[0] = win.format.redMask;
  info.masks[1] = win.format.greenMask;
  info.masks[2] = win.format.blueMask;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  win.bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  win.memory = win.bitmap ? CreateCompatibleDC(screen) : nullptr;
  ReleaseDC(nullptr, screen);
  if (!win.bitmap || !win.memory) {
    releaseSection();
    return false;
  }
  win.previousBitmap = SelectObject(win.memory, win.bitmap);
  win.bits = static_cast<uint8_t*>(bits);
  win.pitch = ((w * win.format.bitCount + 31) / 32) * 4;  // rows are padded to 4 bytes
  win.sectionScale = scale;
  std::memset(win.bits, 0, size_t(win.pitch) * size_t(h));
  return true;
}

}  // namespace

int createDrawSurface(int32_t width, int32_t height) {
  if (!win.window || win.bitmap) return 0;
  win.width = width;
  win.height = height;
  win.format = screenFormat();
  win.surfaceMade = true;
  // A palette display is reported, so that the caller finds no converter for it.
  if (win.format.bitCount != 32 && win.format.bitCount != 24 && win.format.bitCount != 16) return 1;
  updateTarget();
  if (!makeSection()) {
    win.surfaceMade = false;
    return 0;
  }
  return 1;
}

int drawSurfaceFormat(PixelFormat* format) {
  if (!win.surfaceMade) return 0;
  *format = win.format;
  return 1;
}

int lockDrawSurface(uint8_t** firstByte, int32_t* pitch) {
  if (!win.surfaceMade || win.locked) return 0;
  updateTarget();
  if (!makeSection()) return 0;
  GdiFlush();  // GDI may still be reading the section for the last blit
  // The rows come one at a time through stage (drawSurfaceRowConverted).
  const size_t rowBytes = size_t(win.width) * size_t(win.format.bitCount / 8);
  win.stage.resize(rowBytes);
  win.shown.resize(rowBytes * size_t(win.height));
  win.changedRows.assign(size_t(win.height), 0);
  win.staged = true;
  *firstByte = win.stage.data();
  *pitch = 0;
  win.locked = true;
  return 1;
}

void drawSurfaceRowConverted(int32_t row, const uint8_t* bytes) {
  if (!win.staged || !win.bits || row < 0 || row >= win.height) return;
  const size_t rowBytes = size_t(win.width) * size_t(win.format.bitCount / 8);
  uint8_t* was = win.shown.data() + size_t(row) * rowBytes;
  if (win.shownValid && std::memcmp(was, bytes, rowBytes) == 0) return;
  std::memcpy(was, bytes, rowBytes);
  // The frame's row goes to the first row of its block of scale rows and is enlarged there.
  uint8_t* line = win.bits + size_t(row) * size_t(win.sectionScale) * size_t(win.pitch);
  std::memcpy(line, bytes, rowBytes);
  enlargeRows(line, win.pitch, win.width, 1, win.format.bitCount / 8, win.sectionScale);
  win.changedRows[size_t(row)] = 1;
}

int drawSurfaceHoldsShownFrame() { return win.locked && win.staged && win.shownValid ? 1 : 0; }

void unlockDrawSurface() {
  if (!win.locked) return;
  win.locked = false;
  // After a fresh section every row was put in, and the whole of it is sent.
  win.rowsKnown = win.staged && win.shownValid;
  win.shownValid = win.staged;
  win.staged = false;
}

void showDrawSurface() {
  if (!win.window || !win.memory) return;
  HDC dc = GetDC(win.window);
  if (dc) {
    const int32_t scale = win.sectionScale;
    const RECT& t = win.target;
    const bool sameTarget = t.left == win.blitTarget.left && t.top == win.blitTarget.top &&
                            t.right == win.blitTarget.right && t.bottom == win.blitTarget.bottom;
    const bool oneToOne = t.right - t.left == win.width * scale && t.bottom - t.top == win.height * scale;
    if (win.rowsKnown && sameTarget && oneToOne) {
      // Only the runs of rows that changed are sent; the black around the frame stays.
      for (int32_t row = 0; row < win.height; ++row) {
        if (!win.changedRows[size_t(row)]) continue;
        int32_t last = row;
        while (last + 1 < win.height && win.changedRows[size_t(last + 1)]) ++last;
        BitBlt(dc, t.left, t.top + row * scale, win.width * scale, (last - row + 1) * scale, win.memory, 0,
               row * scale, SRCCOPY);
        row = last;
      }
    } else {
      blitFrame(dc);
    }
    win.blitTarget = t;
    win.rowsKnown = false;
    ReleaseDC(win.window, dc);
  }
  pacePresent();
}

void repaintDrawSurface() {
  if (!win.window || !win.memory) return;
  HDC dc = GetDC(win.window);
  if (!dc) return;
  blitFrame(dc);
  ReleaseDC(win.window, dc);
}

void waitForNextFrame() { pacePresent(); }

void releaseDrawSurface() {
  win.locked = false;
  releaseSection();
  win.surfaceMade = false;
  win.format = PixelFormat{0, 0, 0, 0};
}

void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void showSystemPointer(bool show) {
  win.pointerHidden = !show;
  // ShowCursor keeps a count; step it until the pointer is on the asked side.
  if (show)
    while (ShowCursor(TRUE) < 0) {
    }
  else
    while (ShowCursor(FALSE) >= 0) {
    }
  if (!show) SetCursor(nullptr);
}

// Keeping the display awake through the execution state, not the user's screen-saver
// setting: that setting is global, and switching it on at the end would override a
// user who had it off.
void setScreenSaverEnabled(bool enabled) {
  SetThreadExecutionState(enabled ? ES_CONTINUOUS : ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
}
