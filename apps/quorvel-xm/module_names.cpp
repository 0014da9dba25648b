// The instrument and sample names of an XM file, walked header by header: patterns are
// skipped by their packed size, sample data by the sample lengths. Every count and size is
// checked against the file's end, so a damaged file stops the list and nothing more.
#include "apps/quorvel-xm/module_names.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "issue/cp437.h"

namespace {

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
  char bytes[3];
  out.append(bytes, size_t(encodeUtf8(c, bytes)));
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
      appendUtf8(cp437ToUnicode(c), out);  // as the tracker's font draws it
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
