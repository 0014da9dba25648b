// The terminal over the Win32 console: console modes for keys typed one at a time and for
// the cursor-moving escape sequences, and a console control handler for the requests to
// stop.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>

#include "platform/terminal.h"

namespace {

struct Terminal {
  HANDLE input;
  DWORD savedInputMode;
  HANDLE output;
  DWORD savedOutputMode;
  bool keys;
  bool outputModeSet;
  StopHandler stopHandler;
};

Terminal terminal;

// The system's thread. After a close, log-off or shut-down event the process ends as soon
// as this returns, so it waits there for the main thread to finish in its own order.
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (terminal.stopHandler) terminal.stopHandler();
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(5000);
  return TRUE;
}

}  // namespace

bool streamIsTerminal(int stream) { return _isatty(stream) != 0; }

bool terminalKeysBegin() {
  if (terminal.keys) return true;
  terminal.input = GetStdHandle(STD_INPUT_HANDLE);
  if (terminal.input == INVALID_HANDLE_VALUE || !GetConsoleMode(terminal.input, &terminal.savedInputMode)) return false;
  // Without line input, echo and Ctrl-C processing the keys arrive as they are typed;
  // Ctrl-C still reaches the control handler as an event.
  DWORD mode = terminal.savedInputMode & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  if (!SetConsoleMode(terminal.input, mode)) return false;
  terminal.keys = true;
  terminal.output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (terminal.output != INVALID_HANDLE_VALUE && GetConsoleMode(terminal.output, &terminal.savedOutputMode))
    terminal.outputModeSet =
        SetConsoleMode(terminal.output, terminal.savedOutputMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  return true;
}

int terminalReadKey() {
  if (!terminal.keys) return -1;
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(terminal.input, &waiting) || waiting == 0) return -1;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputA(terminal.input, &record, 1, &got) || got == 0) return -1;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown && record.Event.KeyEvent.uChar.AsciiChar != 0)
      return static_cast<unsigned char>(record.Event.KeyEvent.uChar.AsciiChar);
  }
}

void terminalKeysEnd() {
  if (terminal.keys) SetConsoleMode(terminal.input, terminal.savedInputMode);
  if (terminal.outputModeSet) SetConsoleMode(terminal.output, terminal.savedOutputMode);
  terminal.keys = false;
  terminal.outputModeSet = false;
}

void onStopRequest(StopHandler handler) {
  terminal.stopHandler = handler;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}
