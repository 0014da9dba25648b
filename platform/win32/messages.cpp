// A window program's standard streams: the console it was started from, or, without one,
// a temporary file whose text a message box shows when the program ends.
//
// The C run-time leaves a window program's stdout and stderr unopened and refuses to reopen
// them, so each is given the contents of a stream opened anew (the run-time's documented way
// of giving a window program a console's streams), unbuffered, so that two copies of one
// stream never hold a buffer of their own.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/messages.h"
#include "platform/win32/text.h"

namespace {

constexpr int32_t titleCapacity = 64;
constexpr size_t shownCapacity = 16384;  // bytes of what was said; more is cut short

wchar_t keptPath[MAX_PATH];
wchar_t boxTitle[titleCapacity];
FILE* kept = nullptr;

bool streamUsable(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// stdout and stderr, where they have nowhere to go, write to stream.
void sendTo(FILE* stream, bool output, bool error) {
  std::setvbuf(stream, nullptr, _IONBF, 0);
  if (!output) *stdout = *stream;
  if (!error) *stderr = *stream;
}

// At the end of the run: the kept text, if any, in a box; the file removed.
void showKept() {
  std::fclose(kept);  // closes what stdout and stderr write to as well
  static char said[shownCapacity + 1];
  size_t size = 0;
  if (FILE* file = _wfopen(keptPath, L"rb")) {
    size = std::fread(said, 1, shownCapacity, file);
    std::fclose(file);
  }
  DeleteFileW(keptPath);
  while (size > 0 && (said[size - 1] == '\n' || said[size - 1] == '\r')) --size;
  if (size == 0) return;
  said[size] = 0;
  static wchar_t shown[shownCapacity + 1];
  int units = MultiByteToWideChar(CP_UTF8, 0, said, int(size), shown, int(shownCapacity));
  if (units <= 0) return;
  shown[units] = 0;
  MessageBoxW(nullptr, shown, boxTitle, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace

void programMessages(const char* title) {
  bool output = streamUsable(STD_OUTPUT_HANDLE), error = streamUsable(STD_ERROR_HANDLE);
  if (output && error) return;  // a console program, or both sent somewhere already
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (FILE* console = _wfopen(L"CONOUT$", L"w")) sendTo(console, output, error);
    return;
  }
  if (!wideFromUtf8(title, boxTitle, titleCapacity)) return;
  wchar_t folder[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH || !GetTempFileNameW(folder, L"qvl", 0, keptPath)) return;
  kept = _wfopen(keptPath, L"w");
  if (!kept) return;
  sendTo(kept, output, error);
  std::atexit(showKept);
}
