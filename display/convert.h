// The eight pixel formats a display may have and their converters from Color.
#pragma once
#include <cstdint>

#include "display/display.h"

struct PixelFormatEntry {
  const char* name;  // xrgb8888, xbgr8888, bgr24 (bytes B, G, R), rgb24 (bytes R, G, B), rgb565, ...
  int32_t bitCount;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
};

constexpr int32_t pixelFormatCount = 8;
// In the order the masks are compared.
extern const PixelFormatEntry pixelFormats[pixelFormatCount];

// The pixel-by-pixel converters: the definition the fast ones agree with (tests only).
PixelConverter referenceConverter(int32_t formatIndex);
// Every fast form of a format the processor runs, the one pickConverter chooses first:
// up to capacity of them into forms; the count written (tests and benchmarks).
int32_t converterForms(int32_t formatIndex, PixelConverter* forms, int32_t capacity);
