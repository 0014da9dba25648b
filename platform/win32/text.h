// UTF-8 and the system's UTF-16 text, for the Win32 backend's own files. Any thread.
#pragma once
#include <cstdint>

// The UTF-16 form of a NUL-terminated UTF-8 text, NUL-terminated, in out (capacity
// units). False when the text does not fit or is not valid UTF-8.
bool wideFromUtf8(const char* text, wchar_t* out, int32_t capacity);
// The UTF-8 form of a NUL-terminated UTF-16 text, in memory that lives for the whole run
// (null when the system refuses it).
char* utf8FromWide(const wchar_t* text);
