// Build step: checks the data in an assets folder and writes the C++ file that
// carries it inside the program. Every file is checked in the form the viewer reads it,
// so that a page, a picture or a ticker that would show wrongly stops the build with the
// file and the line at fault.
//
//   quorvel-embed ASSETS_DIR OUT.cpp

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "music/loader.h"
#include "platform/arena.h"

namespace {

struct Asset {
  const char* name;  // path below the assets folder, also the lookup name
  int kind;
};

enum AssetKind { kindRaw, kindPage, kindPicture, kindTicker, kindPointer, kindFontBitmap,
                 kindFontPalette, kindModule };

const Asset assetList[] = {
    {"interface.bmp", kindPicture},     {"splash.bmp", kindPicture},
    {"font_bitmap.bin", kindFontBitmap}, {"font_palette.bin", kindFontPalette},
    {"pointer.txt", kindPointer},       {"ticker.txt", kindTicker},
    {"pages/page01.txt", kindPage},     {"pages/page02.txt", kindPage},
    {"pages/page03.txt", kindPage},     {"pages/page04.txt", kindPage},
    {"pages/page05.txt", kindPage},     {"pages/page06.txt", kindPage},
    {"pages/page07.txt", kindPage},     {"pages/page08.txt", kindPage},
    {"pages/page09.txt", kindPage},     {"pages/page10.txt", kindPage},
    {"issue.xm", kindModule},
};

constexpr int maxPageLines = 5000;
constexpr int maxLineLength = 80;
constexpr int tickerPieces = 9;

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return true;
}

int fail(const std::string& path, int line, const char* what) {
  if (line > 0)
    std::fprintf(stderr, "%s:%d: error: %s\n", path.c_str(), line, what);
  else
    std::fprintf(stderr, "%s: error: %s\n", path.c_str(), what);
  return 0;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Splits at '\n'; a final newline ends the last line rather than starting an empty one.
std::vector<std::string> splitLines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string current;
  for (uint8_t b : bytes) {
    if (b == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current.push_back(char(b));
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

int checkPage(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines = splitLines(bytes);
  if (int(lines.size()) > maxPageLines) return fail(path, maxPageLines + 1, "a page holds at most 5000 lines");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() > size_t(maxLineLength)) return fail(path, int(i + 1), "line longer than 80 characters");
    for (char c : line) {
      if (uint8_t(c) == '\t') return fail(path, int(i + 1), "tab in a page line: lay pages out with spaces");
      if (uint8_t(c) == '\r') return fail(path, int(i + 1), "carriage return in a page line: use plain newlines");
      if (uint8_t(c) < 32) return fail(path, int(i + 1), "control character in a page line");
    }
    if (line == "<END>") return fail(path, int(i + 1), "a page line may not be the end marker <END>");
  }
  return 1;
}

int checkPicture(const std::string& path, const std::vector<uint8_t>& b) {
  const char* form = "not an 800 x 600 24-bit uncompressed bitmap with its pixel data at byte 54";
  if (b.size() != 1440054 || b[0] != 'B' || b[1] != 'M') return fail(path, 0, form);
  if (le32(b, 10) != 54 || le32(b, 14) != 40 || le32(b, 18) != 800 || le32(b, 22) != 600 ||
      le16(b, 26) != 1 || le16(b, 28) != 24 || le32(b, 30) != 0)
    return fail(path, 0, form);
  return 1;
}

int checkTicker(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines = splitLines(bytes);
  if (lines.size() != size_t(tickerPieces)) return fail(path, 0, "the ticker holds nine pieces, one per line");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& s = lines[i];
    for (size_t k = 0; k < s.size(); ++k) {
      uint8_t c = uint8_t(s[k]);
      if (c < 32 || c > 126) return fail(path, int(i + 1), "the ticker is plain printable ASCII");
      if (c == '{') {
        if (k + 2 >= s.size() || s[k + 2] != '}' || !std::strchr("WRGBD", s[k + 1]) || s[k + 1] == 0)
          return fail(path, int(i + 1), "unknown brace code: the ticker knows {W} {R} {G} {B} {D}");
      }
    }
  }
  return 1;
}

int checkPointer(const std::string& path, const std::vector<uint8_t>& bytes) {
  int count = 0;
  for (uint8_t c : bytes) {
    if (c >= '0' && c <= '3') ++count;
    else if (c != ' ' && c != '\n' && c != '\r') return fail(path, 0, "pointer codes are the digits 0 to 3");
  }
  if (count != 196) return fail(path, 0, "the pointer holds 196 codes (14 x 14)");
  return 1;
}

// Loaded the way the player loads it, so that a module it would refuse stops the build.
int checkModule(const std::string& path, const std::vector<uint8_t>& b) {
  if (b.size() < size_t(moduleHeaderBytes)) return fail(path, 0, "not an XM module");
  static Song song;
  char title[titleCapacity] = {};
  Arena* arena = nullptr;
  ModuleLoad result = openModule(song, title, &arena, b.data(), uint32_t(b.size()), 1);
  bool playable = song.songLength != 0 && song.channelCount != 0;
  if (arena) arenaDestroy(arena);
  if (result == moduleNoData || result == moduleNotXm) return fail(path, 0, "not an XM module");
  if (result != moduleLoaded) return fail(path, 0, "the player cannot load this module");
  if (!playable) return fail(path, 0, "the module has no song to play");
  return 1;
}

int check(const Asset& asset, const std::string& path, const std::vector<uint8_t>& bytes) {
  switch (asset.kind) {
    case kindPage: return checkPage(path, bytes);
    case kindPicture: return checkPicture(path, bytes);
    case kindTicker: return checkTicker(path, bytes);
    case kindPointer: return checkPointer(path, bytes);
    case kindFontBitmap: return bytes.size() == 24576 ? 1 : fail(path, 0, "the font bitmap is 2048 x 12 bytes");
    case kindFontPalette: return bytes.size() == 768 ? 1 : fail(path, 0, "the font palette is 768 bytes");
    case kindModule: return checkModule(path, bytes);
    default: return 1;
  }
}

std::string quoted(const std::string& s) {
  std::string out = "\\\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += "\\\\\\";
    out += c;
  }
  return out + "\\\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorvel-embed ASSETS_DIR OUT.cpp\n");
    return 2;
  }
  std::string dir = argv[1];
  std::string out;
  out += "// Generated by quorvel-embed from the assets folder; do not edit.\n";
  out += "#include \"platform/embedded.h\"\n\n";
  std::string table;
  int index = 0;
  for (const Asset& asset : assetList) {
    std::string path = dir + "/" + asset.name;
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes)) {
      fail(path, 0, "missing");
      return 1;
    }
    if (!check(asset, path, bytes)) return 1;
    std::string symbol = "quorvelAsset" + std::to_string(index);
    out += "__asm__(\".section .rodata\\n.balign 16\\n.type " + symbol + ", @object\\n" + symbol +
           ":\\n.incbin " + quoted(path) + "\\n.byte 0\\n.previous\\n\");\n";
    out += "extern \"C\" const uint8_t " + symbol + "[];\n";
    table += "    {\"" + std::string(asset.name) + "\", " + symbol + ", " + std::to_string(bytes.size()) + "u},\n";
    ++index;
  }
  out += "\nconst EmbeddedEntry embeddedEntries[] = {\n" + table + "};\n";
  out += "const int32_t embeddedEntryCount = " + std::to_string(index) + ";\n";
  FILE* f = std::fopen(argv[2], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size()) {
    std::fprintf(stderr, "%s: error: cannot write\n", argv[2]);
    return 1;
  }
  std::fclose(f);
  return 0;
}
