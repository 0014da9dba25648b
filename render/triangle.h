// Translucent triangles, the viewer's hover highlights. Main thread only.
#pragma once
#include <cstdint>

#include "render/framebuffer.h"

// Mixes every covered pixel with the colour by the weight in its top byte.
void fillBlendedTriangle(Framebuffer& frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t x3, int32_t y3, BlendColor color);

// The rectangle (left, top)-(right, bottom) as the two triangles the highlights use.
void fillBlendedRectangle(Framebuffer& frame, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, BlendColor color);
