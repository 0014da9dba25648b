// The terminal over the Win32 console: console modes for keys typed one at a time and for
// the cursor-moving escape sequences, the screen buffer's width, and a console control
// handler for the requests to stop.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/terminal.h"

namespace {

struct Terminal {
  HANDLE input;
  DWORD savedInputMode;
  HANDLE output;
  DWORD savedOutputMode;
  bool keys;
  bool outputModeSet;
  bool exitHookSet;
  // The bytes of a key still to hand out: the arrows come as ESC [ and a letter.
  char pending[4];
  int pendingCount;
  StopHandler stopHandler;
};

Terminal terminal;

// The system's thread. After a close, log-off or shut-down event the process ends as soon
// as this returns, so it waits there for the main thread to finish in its own order.
BOOL WINAPI onConsoleEvent(DWORD event) {
  bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (terminal.stopHandler) terminal.stopHandler(interrupt ? SIGINT : SIGTERM);
  if (!interrupt) Sleep(5000);
  return TRUE;
}

// The bytes a key press stands for: its character, or the escape sequences a terminal
// sends for the arrows and for Page Up and Page Down.
int keyBytes(const KEY_EVENT_RECORD& key, char* out) {
  switch (key.wVirtualKeyCode) {
    case VK_PRIOR:
    case VK_NEXT:
      std::memcpy(out, key.wVirtualKeyCode == VK_PRIOR ? "\033[5~" : "\033[6~", 4);
      return 4;
    case VK_UP: out[2] = 'A'; break;
    case VK_DOWN: out[2] = 'B'; break;
    case VK_RIGHT: out[2] = 'C'; break;
    case VK_LEFT: out[2] = 'D'; break;
    default:
      if (key.uChar.AsciiChar == 0) return 0;
      out[0] = key.uChar.AsciiChar;
      return 1;
  }
  out[0] = '\033';
  out[1] = '[';
  return 3;
}

}  // namespace

bool streamIsTerminal(int stream) { return _isatty(stream) != 0; }

bool terminalKeysBegin() {
  if (terminal.keys) return true;
  terminal.input = GetStdHandle(STD_INPUT_HANDLE);
  if (terminal.input == INVALID_HANDLE_VALUE || !GetConsoleMode(terminal.input, &terminal.savedInputMode)) return false;
  // Without line input and echo the keys arrive as they are typed; Ctrl-C stays an event
  // for the control handler.
  DWORD mode = terminal.savedInputMode & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  if (!SetConsoleMode(terminal.input, mode)) return false;
  terminal.keys = true;
  terminal.pendingCount = 0;
  terminal.output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (terminal.output != INVALID_HANDLE_VALUE && GetConsoleMode(terminal.output, &terminal.savedOutputMode))
    terminal.outputModeSet =
        SetConsoleMode(terminal.output, terminal.savedOutputMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  if (!terminal.exitHookSet) std::atexit(terminalKeysEnd);
  terminal.exitHookSet = true;
  return true;
}

int terminalReadByte(int waitMs) {
  if (!terminal.keys) return -1;
  DWORD started = GetTickCount();
  while (terminal.pendingCount == 0) {
    DWORD waited = GetTickCount() - started;
    DWORD left = int(waited) >= waitMs ? 0 : DWORD(waitMs) - waited;
    if (WaitForSingleObject(terminal.input, left) != WAIT_OBJECT_0) return -1;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputA(terminal.input, &record, 1, &got) || got == 0) return -1;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
      terminal.pendingCount = keyBytes(record.Event.KeyEvent, terminal.pending);
  }
  int c = static_cast<unsigned char>(terminal.pending[0]);
  for (int i = 1; i < terminal.pendingCount; ++i) terminal.pending[i - 1] = terminal.pending[i];
  --terminal.pendingCount;
  return c;
}

void terminalKeysEnd() {
  if (terminal.keys) SetConsoleMode(terminal.input, terminal.savedInputMode);
  if (terminal.outputModeSet) SetConsoleMode(terminal.output, terminal.savedOutputMode);
  terminal.keys = false;
  terminal.outputModeSet = false;
}

// A console has no job control: Ctrl-Z is read as a key.
bool terminalSuspendAsked() { return false; }
void terminalSuspend() {}
bool terminalContinued() { return false; }

int terminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns > 0) return columns;
  }
  return 80;
}

void onStopRequest(StopHandler handler) {
  terminal.stopHandler = handler;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}
