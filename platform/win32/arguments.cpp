// The arguments from the wide command line, each converted to UTF-8: the narrow argv that
// the C run-time makes is in the system's code page, which cannot hold every name.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "platform/arguments.h"
#include "platform/win32/text.h"

void programArguments(int* argc, char*** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide || count <= 0) return;  // keep the run-time's own
  char** utf8 = static_cast<char**>(std::calloc(size_t(count) + 1, sizeof(char*)));
  if (!utf8) return;
  for (int i = 0; i < count; ++i) {
    utf8[i] = utf8FromWide(wide[i]);
    if (!utf8[i]) return;
  }
  LocalFree(wide);
  *argc = count;
  *argv = utf8;
}
