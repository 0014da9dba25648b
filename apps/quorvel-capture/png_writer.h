// Writes 8-bit RGB pictures as compressed PNG files (a deflate of our own: no library needed).
#pragma once
#include <cstdint>

// rgb: width * height * 3 bytes, rows top first. Returns false with errno set when the file
// cannot be written whole (a regular file cut short is removed again).
bool writePng(const char* path, const uint8_t* rgb, int32_t width, int32_t height);
