// Code page 437, the character set of the pages and the ticker: the Unicode character of
// each code, and the code of a Unicode character. Plain tables, any thread.
#pragma once
#include <cstdint>

// The Unicode code point of CP437 code c (0x20..0xFF as the font draws them; below 0x20 the
// code itself, which the viewer draws as a blank).
uint32_t cp437ToUnicode(uint8_t c);
// The CP437 code of a Unicode code point, or -1 when the code page has no form of it. Code
// points below 0x20 and 0x7F (controls) give -1 as well: a page cannot carry them.
int32_t unicodeToCp437(uint32_t codePoint);
// Writes a code point of the Basic Multilingual Plane (every one the code page maps to) as
// UTF-8 into out; returns the bytes written, 1 to 3.
int encodeUtf8(uint32_t codePoint, char out[3]);
