// The instrument and sample names of an XM file, walked header by header: patterns are
// skipped by their packed size, sample data by the sample lengths. Every count and size is
// checked against the file's end, so a damaged file stops the list and nothing more.
#include "apps/quorvel-xm/module_names.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Code page 437 above 0x7F, as the tracker's font draws it.
constexpr uint16_t upperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0 shades, box drawing
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8 blocks
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0 Greek
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0 mathematics
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

uint32_t readLe(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

bool readAt(std::FILE* file, uint64_t offset, uint8_t* out, size_t size) {
  if (offset > uint64_t(LONG_MAX)) return false;
  if (std::fseek(file, long(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, size, file) == size;
}

void appendUtf8(uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// A 22-byte name as the terminal can show it: a zero byte ends it, control bytes show as a
// middle dot (never reaching the terminal as controls), trailing spaces are dropped.
std::string nameAsUtf8(const uint8_t* name, int size) {
  std::string out;
  for (int i = 0; i < size && name[i]; ++i) {
    uint8_t c = name[i];
    if (c < 0x20 || c == 0x7F)
      appendUtf8(0x00B7, out);
    else if (c < 0x80)
      out += char(c);
    else
      appendUtf8(upperHalf[c - 0x80], out);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct Named {
  std::string name;
  std::vector<std::string> samples;
};

// The instrument list as far as the file can be walked.
std::vector<Named> readNames(const char* path) {
  std::vector<Named> names;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return names;
  uint8_t header[80];
  if (!readAt(file, 0, header, sizeof header) || readLe(header + 58, 2) < 0x0104) {
    std::fclose(file);
    return names;
  }
  uint32_t patterns = readLe(header + 70, 2);
  uint32_t instruments = readLe(header + 72, 2);
  uint64_t at = 60 + uint64_t(readLe(header + 60, 4));
  for (uint32_t p = 0; p < patterns && p < 256; ++p) {
    uint8_t pattern[9];
    if (!readAt(file, at, pattern, sizeof pattern)) {
      std::fclose(file);
      return names;
    }
    at += uint64_t(readLe(pattern, 4)) + readLe(pattern + 7, 2);
  }
  // Walked as the player reads it: a sample count of one byte, each sample header 40 bytes
  // whatever the instrument says, 4-bit packed data as a 16-byte table and half a byte a value.
  for (uint32_t i = 0; i < instruments && i < 128; ++i) {
    uint8_t instrument[29];
    if (!readAt(file, at, instrument, sizeof instrument)) break;
    uint32_t size = readLe(instrument, 4);
    uint32_t samples = instrument[27];
    if (samples > 16) break;  // the player refuses such an instrument
    names.push_back(Named{nameAsUtf8(instrument + 4, 22), {}});
    at += size;
    uint64_t data = 0;
    for (uint32_t s = 0; s < samples; ++s) {
      uint8_t sample[40];
      if (!readAt(file, at, sample, sizeof sample)) break;
      names.back().samples.push_back(nameAsUtf8(sample + 18, 22));
      uint64_t length = readLe(sample, 4);
      bool packed = sample[17] == 0xAD && !(sample[14] & 0x10);
      data += packed ? 16 + (length + 1) / 2 : length;
      at += sizeof sample;
    }
    at += data;
  }
  std::fclose(file);
  return names;
}

}  // namespace

void printModuleNames(const char* path, std::FILE* out) {
  std::vector<Named> names = readNames(path);
  if (!names.empty()) std::fprintf(out, "names:\n");
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i].name;
    std::fprintf(out, "  %02X%s%s\n", unsigned(i + 1), name.empty() ? "" : "  ", name.c_str());
    for (size_t s = 0; s < names[i].samples.size(); ++s) {
      const std::string& sample = names[i].samples[s];
      std::fprintf(out, "    %X%s%s\n", unsigned(s), sample.empty() ? "" : " ", sample.c_str());
    }
  }
}

void printModuleNamesJson(const char* path, std::FILE* out) {
  std::vector<Named> names = readNames(path);
  std::fprintf(out, ",\"names\":[");
  for (size_t i = 0; i < names.size(); ++i) {
    std::fprintf(out, "%s{\"instrument\":", i ? "," : "");
    printJsonString(names[i].name.c_str(), out);
    std::fprintf(out, ",\"samples\":[");
    for (size_t s = 0; s < names[i].samples.size(); ++s) {
      if (s) std::fputc(',', out);
      printJsonString(names[i].samples[s].c_str(), out);
    }
    std::fprintf(out, "]}");
  }
  std::fprintf(out, "]");
}

void printJsonString(const char* text, std::FILE* out) {
  std::fputc('"', out);
  for (const char* c = text; *c; ++c) {
    unsigned char b = static_cast<unsigned char>(*c);
    if (b == '"' || b == '\\')
      std::fprintf(out, "\\%c", b);
    else if (b < 0x20 || b == 0x7F)
      std::fprintf(out, "\\u%04x", b);
    else
      std::fputc(b, out);
  }
  std::fputc('"', out);
}
