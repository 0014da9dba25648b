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
#include <cstring>

#include "platform/messages.h"
#include "platform/win32/text.h"

namespace {

constexpr int32_t titleCapacity = 64;
constexpr size_t shownCapacity = 16384;  // bytes of what was said; more is cut short

wchar_t keptPath[MAX_PATH];
wchar_t errorPath[MAX_PATH];
wchar_t boxTitle[titleCapacity];
FILE* kept = nullptr;       // what stdout said
FILE* keptErrors = nullptr;  // what stderr said: the box then carries the error icon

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

// Appends the text of the file at path to said (size bytes so far), then removes the file.
size_t readKept(const wchar_t* path, char* said, size_t size) {
  if (FILE* file = _wfopen(path, L"rb")) {
    size += std::fread(said + size, 1, shownCapacity - size, file);
    std::fclose(file);
  }
  DeleteFileW(path);
  return size;
}

// The text as a box shows it, in a proportional font where columns of spaces do not line
// up: an option's line of the usage ("  --scale N    the window ...", its description going
// on in lines indented further) becomes one line, "--scale N: the window ...".
size_t forTheBox(const char* text, size_t size, char* out) {
  size_t n = 0, i = 0;
  while (i < size) {
    size_t end = i;
    while (end < size && text[end] != '\n') ++end;
    size_t spaces = 0;
    while (i + spaces < end && text[i + spaces] == ' ') ++spaces;
    const char* line = text + i + spaces;
    size_t length = end - i - spaces;
    if (spaces >= 2 && length > 0 && line[0] == '-') {
      // The option, then its description after the first run of two spaces or more.
      size_t k = 0;
      while (k + 1 < length && !(line[k] == ' ' && line[k + 1] == ' ')) ++k;
      if (k + 1 >= length) k = length;
      std::memcpy(out + n, line, k);
      n += k;
      size_t d = k;
      while (d < length && line[d] == ' ') ++d;
      if (d < length) {
        out[n++] = ':';
        out[n++] = ' ';
        std::memcpy(out + n, line + d, length - d);
        n += length - d;
      }
    } else if (spaces >= 4 && n > 0 && out[n - 1] == '\n' && length > 0) {
      // A description going on: joined to its option's line.
      out[n - 1] = ' ';
      std::memcpy(out + n, line, length);
      n += length;
    } else {
      std::memcpy(out + n, text + i, end - i);
      n += end - i;
    }
    if (end < size) out[n++] = '\n';
    i = end + 1;
  }
  return n;
}

// At the end of the run: the kept text, if any, in a box (with the error icon where the
// program wrote to stderr); the files removed.
void showKept() {
  std::fclose(kept);  // closes what stdout writes to as well
  if (keptErrors) std::fclose(keptErrors);
  static char said[shownCapacity + 1];
  size_t outputSize = readKept(keptPath, said, 0);
  size_t size = keptErrors ? readKept(errorPath, said, outputSize) : outputSize;
  bool error = size > outputSize;
  while (size > 0 && (said[size - 1] == '\n' || said[size - 1] == '\r')) --size;
  if (size == 0) return;
  static char reflowed[shownCapacity + 1];
  size = forTheBox(said, size, reflowed);
  static wchar_t shown[shownCapacity + 1];
  int units = MultiByteToWideChar(CP_UTF8, 0, reflowed, int(size), shown, int(shownCapacity));
  if (units <= 0) return;
  shown[units] = 0;
  MessageBoxW(nullptr, shown, boxTitle, MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION) | MB_SETFOREGROUND);
}

// A temporary file of its own, open for writing, at path.
FILE* keptFile(wchar_t* path) {
  wchar_t folder[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH || !GetTempFileNameW(folder, L"qvl", 0, path)) return nullptr;
  return _wfopen(path, L"w");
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
  kept = keptFile(keptPath);
  if (!kept) return;
  // stderr apart where it can be, so that the box knows an error from a report.
  if (!error) keptErrors = keptFile(errorPath);
  sendTo(kept, output, error || keptErrors);
  if (keptErrors) sendTo(keptErrors, true, false);
  std::atexit(showKept);
}
