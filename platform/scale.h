// Whole-number scaling of the frame: the size a window is made at, where the frame lands
// in a larger area, the enlargement of converted rows in place, and the way back from a
// pointer position to a frame pixel. Shared by the backends; main thread only.
#pragma once
#include <cstdint>

// The frame shown at scale x scale, its top-left corner at (x, y) of the area. Scale 0:
// the area is smaller than the frame, which is then shrunk to fit (aspect kept).
struct FramePlacement {
  int32_t scale;
  int32_t x;
  int32_t y;
};

// The largest whole multiple that fits the area, centred (the rest is black).
FramePlacement placeFrame(int32_t frameWidth, int32_t frameHeight, int32_t areaWidth, int32_t areaHeight);

// The largest whole multiple whose window fits about 90 % of the desktop's usable area;
// at least 1.
int32_t windowScaleFor(int32_t frameWidth, int32_t frameHeight, int32_t usableWidth, int32_t usableHeight);

// The frame's rows were converted at firstByte + row * scale * pitch, width pixels of
// bytesPerPixel each (row 0 at the frame's corner): each pixel becomes a scale x scale
// block, in place, so the frame's bytes pass from the Framebuffer to the screen once.
void enlargeRows(uint8_t* firstByte, int32_t pitch, int32_t width, int32_t height, int32_t bytesPerPixel,
                 int32_t scale);

// Rows of a new frame, converted into a staging area (stagePitch apart), against the last
// frame's at firstByte (pitch apart): at the frame's own size the surface itself, larger a
// copy at the frame's size. Only the rows whose rowBytes differ are copied over, so the
// surface (or the copy) holds the new frame; changed[row] is set to 1 or 0; the result is
// the number of rows that changed.
int32_t copyChangedRows(const uint8_t* stage, int32_t stagePitch, uint8_t* firstByte, int32_t pitch, int32_t rowBytes,
                        int32_t height, uint8_t* changed);

// The frame pixel under an area position along one axis: exact at every scale and
// offset, kept within 0 .. frameSize - 1.
int32_t frameCoordinate(int32_t areaPosition, int32_t origin, int32_t scale, int32_t frameSize);
