// Reading pages and the ticker: the UTF-8 decoding, the conversion to CP437 and the checks
// of lines against what the viewer can show (issue/limits.h, which sizes the viewer's tables).
#include "issue/text.h"

#include <cstring>

#include "issue/cp437.h"
#include "issue/limits.h"

namespace {

// The last line slot of a page holds its end marker.
constexpr int32_t maxPageLines = pageLineSlots - 1;
constexpr int32_t maxTickerCharacters = tickerCapacity - tickerLeadingSpaces;

// One UTF-8 sequence at bytes[at..]: the code point and the sequence's length, or a length
// of 0 when the bytes there are not UTF-8 (overlong forms and surrogates included).
uint32_t decodeUtf8(const uint8_t* bytes, size_t size, size_t at, int32_t& length) {
  length = 0;
  uint8_t b = bytes[at];
  if (b < 0x80) {
    length = 1;
    return b;
  }
  int32_t n;
  uint32_t cp, minimum;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, cp = b & 0x1F, minimum = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, cp = b & 0x0F, minimum = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, cp = b & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (size - at < size_t(n)) return 0;
  for (int32_t k = 1; k < n; ++k) {
    uint8_t c = bytes[at + size_t(k)];
    if ((c & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (c & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  length = n;
  return cp;
}

bool allUtf8(const uint8_t* bytes, size_t size, bool& anyHigh) {
  anyHigh = false;
  for (size_t at = 0; at < size;) {
    int32_t length;
    decodeUtf8(bytes, size, at, length);
    if (length == 0) return false;
    anyHigh |= length > 1;
    at += size_t(length);
  }
  return true;
}

// "the ticker knows {W} white, ... and {D} light grey"
std::string knownCodes() {
  std::string text = "the ticker knows";
  constexpr size_t count = sizeof tickerColorCodes / sizeof tickerColorCodes[0];
  for (size_t i = 0; i < count; ++i) {
    text += i == 0 ? " " : i + 1 == count ? " and " : ", ";
    text += std::string("{") + tickerColorCodes[i].letter + "} " + tickerColorCodes[i].name;
  }
  return text;
}

void appendLine(IssueText& text, std::string& line) {
  text.lines.push_back(line);
  line.clear();
}

}  // namespace

bool decodeIssueText(const std::string& file, const uint8_t* bytes, size_t size, IssueText& text,
                     IssueProblems& problems) {
  text = IssueText{};
  size_t start = 0;
  bool anyHigh = false;
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    text.encoding = textUtf8WithMark;
    start = 3;
  } else if (allUtf8(bytes, size, anyHigh) && anyHigh) {
    text.encoding = textUtf8;
  } else {
    text.encoding = textCp437;
  }
  size_t before = problems.list.size();
  std::string line;
  int32_t lineNumber = 1, column = 1;
  for (size_t at = start; at < size;) {
    uint8_t b = bytes[at];
    if (b == '\n' || (b == '\r' && at + 1 < size && bytes[at + 1] == '\n')) {
      appendLine(text, line);
      text.carried.push_back('\n');
      at += b == '\n' ? 1 : 2;
      ++lineNumber;
      column = 1;
      continue;
    }
    if (text.encoding == textCp437) {
      line.push_back(char(b));
      text.carried.push_back(char(b));
      ++at;
    } else {
      int32_t length;
      uint32_t cp = decodeUtf8(bytes, size, at, length);
      if (length == 0) {
        addProblem(problems, file, lineNumber, column,
                   problemText("byte 0x%02X is not UTF-8 (the file starts with a UTF-8 byte-order mark)", b));
        length = 1;
      } else if (cp < 0x80) {
        line.push_back(char(cp));  // controls included: the page check names them
        text.carried.push_back(char(cp));
      } else {
        int32_t code = unicodeToCp437(cp);
        if (code < 0)
          addProblem(problems, file, lineNumber, column, problemText("U+%04X has no code page 437 form", cp));
        else
          line.push_back(char(code));
        if (code >= 0) text.carried.push_back(char(code));
      }
      at += size_t(length);
    }
    ++column;
  }
  if (!line.empty()) appendLine(text, line);
  return problems.list.size() == before;
}

namespace {

// A page: at most 5000 lines of at most 80 characters, no tabs or other control codes, and
// no line that is the end marker. Adds a problem for each fault; true when there is none.
bool checkPageLines(const std::string& file, const IssueText& text, IssueProblems& problems) {
  size_t before = problems.list.size();
  int32_t count = int32_t(text.lines.size());
  if (count > maxPageLines)
    addProblem(problems, file, maxPageLines + 1, 0,
               problemText("the page has %d lines; a page holds at most %d", count, maxPageLines));
  for (int32_t i = 0; i < count && i < maxPageLines; ++i) {
    const std::string& line = text.lines[size_t(i)];
    for (size_t k = 0; k < line.size(); ++k) {
      uint8_t c = uint8_t(line[k]);
      int32_t column = int32_t(k) + 1;
      if (c == '\t')
        addProblem(problems, file, i + 1, column, "tab: pages are laid out with spaces");
      else if (c == '\r')
        addProblem(problems, file, i + 1, column, "carriage return inside a line: end lines with a newline");
      else if (c < 0x20)
        addProblem(problems, file, i + 1, column, problemText("control character 0x%02X: the viewer shows it blank", c));
    }
    if (int32_t(line.size()) > pageLineWidth)
      addProblem(problems, file, i + 1, 0,
                 problemText("line is %d characters long; a page line holds at most %d", int32_t(line.size()),
                             pageLineWidth));
    if (line == endMarker)
      addProblem(problems, file, i + 1, 0, "a line may not be the end marker <END>: the page would end there");
  }
  return problems.list.size() == before;
}

// The ticker: one piece a line, 1 to 64 pieces, no control codes, every "{" the start of a
// colour code {W} {R} {G} {B} {D}, and all of it within the ticker's capacity.
bool checkTickerLines(const std::string& file, const IssueText& text, IssueProblems& problems) {
  size_t before = problems.list.size();
  int32_t count = int32_t(text.lines.size());
  if (count == 0) addProblem(problems, file, 0, 0, "the ticker is empty: it needs at least one line");
  if (count > tickerMaxPieces)
    addProblem(problems, file, tickerMaxPieces + 1, 0,
               problemText("the ticker has %d lines; it holds at most %d", count, tickerMaxPieces));
  int32_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    const std::string& s = text.lines[size_t(i)];
    total += int32_t(s.size());
    for (size_t k = 0; k < s.size(); ++k) {
      uint8_t c = uint8_t(s[k]);
      int32_t column = int32_t(k) + 1;
      if (c < 0x20) {
        addProblem(problems, file, i + 1, column, problemText("control character 0x%02X in the ticker", c));
      } else if (c == '{') {
        bool closed = k + 2 < s.size() && s[k + 2] == '}';
        bool known = false;
        for (const TickerColorCode& code : tickerColorCodes) known |= closed && s[k + 1] == code.letter;
        if (!known)
          addProblem(problems, file, i + 1, column,
                     (closed ? s.substr(k, 3) : std::string("{")) + " is not a colour code; " + knownCodes());
      }
    }
  }
  if (total > maxTickerCharacters)
    addProblem(problems, file, 0, 0,
               problemText("the ticker holds %d characters; at most %d fit", total, maxTickerCharacters));
  return problems.list.size() == before;
}

}  // namespace

namespace {

bool readTextFile(const std::string& file, const uint8_t* bytes, size_t size, std::string& carried,
                  IssueProblems& problems,
                  bool (*check)(const std::string&, const IssueText&, IssueProblems&)) {
  IssueText text;
  bool decoded = decodeIssueText(file, bytes, size, text, problems);
  bool checked = check(file, text, problems);
  if (decoded && checked) carried = text.carried;
  return decoded && checked;
}

}  // namespace

bool readPageFile(const std::string& file, const uint8_t* bytes, size_t size, std::string& carried,
                  IssueProblems& problems) {
  return readTextFile(file, bytes, size, carried, problems, checkPageLines);
}

bool readTickerFile(const std::string& file, const uint8_t* bytes, size_t size, std::string& carried,
                    IssueProblems& problems) {
  return readTextFile(file, bytes, size, carried, problems, checkTickerLines);
}
