// The issue's pictures as an editor saves them, BMP (40, 108 or 124-byte header, 24 or 32
// bits, bottom-up or top-down) or PNG, turned into the form the viewer carries: an 800 x 600
// 24-bit bottom-up bitmap file of pictureFileSize bytes. Used by the build step and by
// --issue at run time. The readers never read outside the bytes they are given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "issue/problems.h"
#include "render/framebuffer.h"

// Decoded pixels: frameWidth x frameHeight, top row first, 3 bytes a pixel: red, green, blue.
constexpr size_t pictureRgbBytes = size_t(framePixels) * 3;

// False with a problem for a file it cannot read or of another size than the frame's;
// rgb holds pictureRgbBytes.
bool readPngPixels(const std::string& file, const uint8_t* bytes, size_t size, uint8_t* rgb,
                   IssueProblems& problems);

// The carried bitmap file of decoded pixels.
void writeCarriedPicture(const uint8_t* rgb, std::vector<uint8_t>& carried);
// A BMP or PNG file, told apart by its first bytes, as the carried bitmap file.
bool readPictureFile(const std::string& file, const uint8_t* bytes, size_t size, std::vector<uint8_t>& carried,
                     IssueProblems& problems);
