// The one drawing target, the pictures and the pointer. Plain memory, no platform calls;
// everything runs on the main thread.
#pragma once
#include <cstdint>

using Color = uint32_t;       // 0x00RRGGBB
using BlendColor = uint32_t;  // 0xAARRGGBB, AA the blending weight 0..127

constexpr int32_t frameWidth = 800;
constexpr int32_t frameHeight = 600;
constexpr int32_t framePixels = frameWidth * frameHeight;

// 800 x 600, row-major, top row first: pixel (x, y) is element y * 800 + x.
struct Framebuffer {
  Color pixels[framePixels];
};

// A decoded picture, in the Framebuffer's layout.
struct Picture {
  Color pixels[framePixels];
};

// A complete 24-bit bottom-up bitmap file of 800 x 600 with its pixel data at byte 54.
constexpr uint32_t pictureFileSize = 54 + framePixels * 3;  // 1440054

constexpr int32_t cursorSize = 14;
// The pointer: 14 x 14 entries, row-major; codes 0..3 until prepareCursor turns them
// into colours (0 stays 0: transparent). The top-left entry is the hot spot.
struct CursorSprite {
  Color entries[cursorSize * cursorSize];
};

void clearFramebuffer(Framebuffer& frame);
// Reads no header field: the file must be exactly pictureFileSize bytes as above.
void decodePicture(const uint8_t* file, Picture& picture);
// Copies the picture with its top-left pixel at (x, y): the whole of it at (0, 0), which is
// where the viewer draws; elsewhere only the part that lands inside the frame.
void drawPicture(Framebuffer& frame, const Picture& picture, int32_t x, int32_t y);
// Copies every stride-th pixel of the picture in reading order (0, stride, 2 * stride, ...)
// to the same place in the frame: the lattice the splash dissolves through. A stride
// below 1 counts as 1.
void drawPictureLattice(Framebuffer& frame, const Picture& picture, int32_t stride);
// The framed bar at rows 584..599 that the ticker runs on.
void drawTickerBar(Framebuffer& frame);
// codes: the 196 pointer codes 0..3, row by row (any other code is taken as 0).
void prepareCursor(CursorSprite& cursor, const uint8_t codes[cursorSize * cursorSize]);
void drawCursor(Framebuffer& frame, const CursorSprite& cursor, int32_t x, int32_t y);
