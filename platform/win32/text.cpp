// Conversions between UTF-8 and UTF-16 over the system's own converters.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>

#include "platform/win32/text.h"

bool wideFromUtf8(const char* text, wchar_t* out, int32_t capacity) {
  if (!text || capacity <= 0) return false;
  // Length -1 converts up to and including the NUL, so five ASCII characters need a capacity of 6.
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, capacity);
  return n > 0;
}

char* utf8FromWide(const wchar_t* text) {
  // This first call only measures, NUL included; the second fills a block of exactly that size.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return nullptr;
  char* out = static_cast<char*>(std::malloc(size_t(bytes)));
  if (!out) return nullptr;
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, bytes, nullptr, nullptr);
  return out;
}
