// Reading BMP files: the information header of 40 bytes and its later forms of 108 (V4)
// and 124 (V5) bytes, 24 bits a pixel, or 32 with or without colour masks; rows stored
// bottom-up (a positive height) or top-down (a negative one). Colour spaces and profiles
// are ignored: the stored values are taken as they are.
#include <cstring>

#include "issue/picture.h"

namespace {

// Turns a picture file into one fixed form, a bottom-up 24-bit BMP of the frame's size whose
// pixels start at byte 54. readPictureFile tells the format from the first bytes, passes a file
// already in that form through, and otherwise has it decoded into an RGB buffer, top row first,
// which writeCarriedPicture encodes. BMP files are decoded here, PNG files by readPngPixels. The
// header checks in readBmpPixels must keep their order, since the earlier ones guard the reads of
// the later ones.
constexpr size_t fileHeaderBytes = 14;
constexpr uint32_t methodRgb = 0;
constexpr uint32_t methodBitfields = 3;
constexpr uint32_t methodAlphaBitfields = 6;

// The top byte is made unsigned before its shift: from 0x80 up, shifted by 24, it would not fit an
// int.
uint32_t le32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24; }
uint16_t le16(const uint8_t* b) { return uint16_t(b[0] | b[1] << 8); }

// A channel's mask: its shift and width, or false when its bits are not one run of 1 to 8.
bool maskShape(uint32_t mask, int32_t& shift, int32_t& bits) {
  // Zero must leave first, because __builtin_ctz has no defined result for it.
  if (mask == 0) return false;
  shift = __builtin_ctz(mask);
  bits = __builtin_popcount(mask);
  // The width test comes first so that the shift by bits stays below 32. 0x00FF0000 gives shift 16
  // and 8 bits, and 0xFF remains, so it passes; 0xF0F0 also has 8 bits but leaves 0xF0F after its
  // shift by 4, so it fails.
  return bits <= 8 && (mask >> shift) == (uint32_t(1) << bits) - 1;
}

// Scales a channel of fewer than 8 bits to 0..255, rounding to nearest by adding half the divisor.
// With 5 bits, 16 becomes (16 * 255 + 15) / 31 = 132 and 31 becomes 255.
uint8_t channel(uint32_t pixel, int32_t shift, int32_t bits) {
  uint32_t v = (pixel >> shift) & ((uint32_t(1) << bits) - 1);
  return uint8_t(bits == 8 ? v : (v * 255 + ((uint32_t(1) << bits) - 1) / 2) / ((uint32_t(1) << bits) - 1));
}

// False with a problem for a file it cannot read or of another size than the frame's.
bool readBmpPixels(const std::string& file, const uint8_t* bytes, size_t size, uint8_t* rgb,
                   IssueProblems& problems) {
  // 18 bytes are enough to read the pixel offset at byte 10 and the header length at byte 14; the
  // whole header is checked once its length is known.
  if (size < fileHeaderBytes + 4 || bytes[0] != 'B' || bytes[1] != 'M') {
    addProblem(problems, file, 0, 0, problemText("truncated BMP: its headers need at least %zu bytes, the file has %zu",
                                                 fileHeaderBytes + 40, size));
    return false;
  }
  uint32_t dataOffset = le32(bytes + 10);
  uint32_t infoBytes = le32(bytes + 14);
  if (infoBytes != 40 && infoBytes != 108 && infoBytes != 124) {
    addProblem(problems, file, 0, 0,
               problemText("BMP information header of %u bytes; readable are 40, 108 (V4) and 124 (V5)", infoBytes));
    return false;
  }
  if (size < fileHeaderBytes + infoBytes) {
    addProblem(problems, file, 0, 0,
               problemText("truncated BMP: its headers need %zu bytes, the file has %zu", fileHeaderBytes + infoBytes, size));
    return false;
  }
  const uint8_t* info = bytes + fileHeaderBytes;
  int32_t width = int32_t(le32(info + 4));
  int32_t height = int32_t(le32(info + 8));
  uint16_t planes = le16(info + 12);
  uint16_t bitCount = le16(info + 14);
  uint32_t method = le32(info + 16);
  bool topDown = height < 0;
  // Widened before the negation, as the lowest 32-bit height has no positive counterpart. A height
  // of -600 gives 600 rows, stored top-down.
  int64_t rows = topDown ? -int64_t(height) : height;
  if (width != frameWidth || rows != frameHeight) {
    addProblem(problems, file, 0, 0,
               problemText("the picture is %d x %lld; it must be %d x %d", width, static_cast<long long>(rows), frameWidth,
                           frameHeight));
    return false;
  }
  if (planes != 1) {
    addProblem(problems, file, 0, 0, problemText("BMP with %u planes; it must have 1", planes));
    return false;
  }
  if (bitCount != 24 && bitCount != 32) {
    addProblem(problems, file, 0, 0,
               problemText("BMP of %u bits a pixel; save it with 24 or 32 bits and no palette", bitCount));
    return false;
  }
  // The channel masks: the defaults of the plain forms, or the header's own.
  uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
  bool masked = method == methodBitfields || method == methodAlphaBitfields;
  // Masks are accepted with 32 bits only, so past this point a masked picture has 4 bytes a pixel.
  if (method != methodRgb && !(masked && bitCount == 32)) {
    addProblem(problems, file, 0, 0,
               problemText("compressed BMP (method %u); save it uncompressed, 24 or 32 bits", method));
    return false;
  }
  if (masked) {
    // The 40-byte header has its masks right after it; the later forms hold them inside.
    if (infoBytes == 40 && size < fileHeaderBytes + infoBytes + 12) {
      addProblem(problems, file, 0, 0,
                 problemText("truncated BMP: its colour masks need %zu bytes, the file has %zu",
                             fileHeaderBytes + infoBytes + 12, size));
      return false;
    }
    // The masks start at file byte 54 in all three header forms, so one offset serves them all. An
    // alpha mask is not read.
    for (int32_t c = 0; c < 3; ++c) masks[c] = le32(info + 40 + 4 * c);
  }
  // The default masks pass through the same test, which gives shifts 16, 8 and 0 with 8 bits each;
  // a plain 32-bit pixel thus loses its top byte.
  int32_t shift[3], bits[3];
  for (int32_t c = 0; c < 3; ++c)
    if (!maskShape(masks[c], shift[c], bits[c])) {
      addProblem(problems, file, 0, 0,
                 problemText("BMP colour masks %08X %08X %08X: each channel must be one run of at most 8 bits",
                             masks[0], masks[1], masks[2]));
      return false;
    }
  // Stored rows are padded to a multiple of 4 bytes: 800 pixels take 2400 bytes at 24 bits and
  // 3200 at 32.
  size_t stride = (size_t(frameWidth) * bitCount + 31) / 32 * 4;
  size_t need = stride * size_t(frameHeight);
  // The offset is compared first because size - dataOffset is unsigned and would wrap round to a
  // huge number.
  if (dataOffset > size || size - dataOffset < need) {
    size_t have = dataOffset > size ? 0 : size - dataOffset;
    addProblem(problems, file, 0, 0,
               problemText("truncated BMP: %d x %d at %u bits needs %zu bytes of pixel data from byte %u, the file "
                           "has %zu there",
                           frameWidth, frameHeight, bitCount, need, dataOffset, have));
    return false;
  }
  for (int32_t y = 0; y < frameHeight; ++y) {
    // Output runs from the top row down, so in a bottom-up file y = 0 reads the last stored row.
    const uint8_t* row = bytes + dataOffset + stride * size_t(topDown ? y : frameHeight - 1 - y);
    uint8_t* out = rgb + size_t(y) * frameWidth * 3;
    for (int32_t x = 0; x < frameWidth; ++x, out += 3) {
      if (bitCount == 24 && !masked) {
        const uint8_t* p = row + 3 * x;
        // BMP stores blue, green, red; the buffer holds red, green, blue.
        out[0] = p[2], out[1] = p[1], out[2] = p[0];
      } else {
        uint32_t p = le32(row + 4 * x);
        for (int32_t c = 0; c < 3; ++c) out[c] = channel(p, shift[c], bits[c]);
      }
    }
  }
  return true;
}

}  // namespace

// Expects rgb to hold the full frame, top row first, without padding. The buffer is zeroed first,
// so header fields not set below, such as the compression method, stay 0.
void writeCarriedPicture(const uint8_t* rgb, std::vector<uint8_t>& carried) {
  carried.assign(pictureFileSize, 0);
  uint8_t* b = carried.data();
  auto put32 = [&](size_t at, uint32_t v) {
    for (int32_t k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, pictureFileSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, frameWidth);
  put32(22, frameHeight);
  b[26] = 1;   // planes
  b[28] = 24;  // bits a pixel
  put32(34, pictureFileSize - 54);
  put32(38, 2835);  // 72 dots an inch
  put32(42, 2835);
  for (int32_t y = 0; y < frameHeight; ++y) {
    const uint8_t* in = rgb + size_t(y) * frameWidth * 3;
    // Rows are written in reverse order to match the positive height. No padding is added: at a
    // width of 800 a row has 2400 bytes, already a multiple of 4.
    uint8_t* out = b + 54 + size_t(frameHeight - 1 - y) * frameWidth * 3;
    for (int32_t x = 0; x < frameWidth; ++x) out[3 * x] = in[3 * x + 2], out[3 * x + 1] = in[3 * x + 1], out[3 * x + 2] = in[3 * x];
  }
}

// The content decides, not the file's name: PNG data in a file named .bmp is read as PNG. On
// failure carried is left as it was.
bool readPictureFile(const std::string& file, const uint8_t* bytes, size_t size, std::vector<uint8_t>& carried,
                     IssueProblems& problems) {
  static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  bool png = size >= 8 && std::memcmp(bytes, pngSignature, 8) == 0;
  bool bmp = size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
  if (!png && !bmp) {
    addProblem(problems, file, 0, 0, "neither a BMP nor a PNG file");
    return false;
  }
  // A file already in the carried form is carried as it is.
  if (bmp && size == pictureFileSize && le32(bytes + 10) == 54 && le32(bytes + 14) == 40 &&
      le32(bytes + 18) == uint32_t(frameWidth) && le32(bytes + 22) == uint32_t(frameHeight) && le16(bytes + 26) == 1 &&
      le16(bytes + 28) == 24 && le32(bytes + 30) == methodRgb) {
    // Only a positive height gets here, so a top-down file of the same size is decoded and written
    // again bottom-up.
    carried.assign(bytes, bytes + size);
    return true;
  }
  std::vector<uint8_t> rgb(pictureRgbBytes);
  bool ok = png ? readPngPixels(file, bytes, size, rgb.data(), problems)
                : readBmpPixels(file, bytes, size, rgb.data(), problems);
  if (ok) writeCarriedPicture(rgb.data(), carried);
  return ok;
}
