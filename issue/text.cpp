// Reading pages and the ticker: the UTF-8 decoding, the conversion to CP437 and the checks
// of lines against what the viewer can show (issue/limits.h, which sizes the viewer's tables).
#include "issue/text.h"

#include <cstring>

#include "issue/cp437.h"
#include "issue/limits.h"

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

namespace {

// The last line slot of a page holds its end marker.
constexpr int32_t maxPageLines = pageLineSlots - 1;
constexpr int32_t maxTickerCharacters = tickerCapacity - tickerLeadingSpaces;

// Where the file's first byte that is not UTF-8, its first sequence of more than one byte
// and its first such sequence of a character the viewer can show are (size when there is
// none). Code page 437 art such as "\xDB\xB0" can be valid UTF-8, for a character no page
// would hold.
struct Utf8Scan {
  size_t firstBad, firstSequence, firstShown;
};

Utf8Scan scanUtf8(const uint8_t* bytes, size_t size) {
  Utf8Scan scan{size, size, size};
  for (size_t at = 0; at < size;) {
    int32_t length;
    uint32_t cp = decodeUtf8(bytes, size, at, length);
    if (length == 0) {
      if (scan.firstBad == size) scan.firstBad = at;
      length = 1;
    } else if (length > 1) {
      if (scan.firstSequence == size) scan.firstSequence = at;
      if (scan.firstShown == size && unicodeToCp437(cp) >= 0) scan.firstShown = at;
    }
    if (scan.firstBad < size && scan.firstShown < size) break;
    at += size_t(length);
  }
  return scan;
}

// Line and column (in characters read as UTF-8) of a byte of the file.
void placeOf(const uint8_t* bytes, size_t size, size_t start, size_t target, int32_t& line, int32_t& column) {
  line = 1, column = 1;
  for (size_t at = start; at < target;) {
    int32_t length;
    decodeUtf8(bytes, size, at, length);
    if (length == 0) length = 1;
    if (bytes[at] == '\n') {
      ++line;
      column = 1;
    } else if (!(bytes[at] == '\r' && at + 1 < size && bytes[at + 1] == '\n')) {
      ++column;
    }
    at += size_t(length);
  }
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
                     IssueProblems& problems, TextChoice choice) {
  text = IssueText{};
  size_t before = problems.list.size();
  size_t start = 0;
  // What a byte that is not UTF-8 is said to be wrong against; empty: the file is CP437.
  std::string why;
  bool firstBadOnly = false;
  bool marked = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
  if (marked) {
    // Read as what it is, so that its lines are checked as they are meant.
    if (choice == textChooseCp437)
      addProblem(problems, file, 1, 1,
                 "the file starts with a UTF-8 byte-order mark, but issue.ini says encoding = cp437: save it as "
                 "code page 437, or declare encoding = utf-8 (or auto)");
    text.encoding = textUtf8WithMark;
    start = 3;
    why = "the file starts with a UTF-8 byte-order mark";
  } else if (choice == textChooseUtf8) {
    text.encoding = textUtf8;
    why = "issue.ini says encoding = utf-8";
  } else if (choice == textChooseCp437) {
    text.encoding = textCp437;
  } else {
    Utf8Scan scan = scanUtf8(bytes, size);
    if (scan.firstBad == size) {
      text.encoding = scan.firstSequence < size ? textUtf8 : textCp437;
    } else if (scan.firstShown == size) {
      text.encoding = textCp437;  // no UTF-8 text in it: code page 437 as ever
    } else {
      // UTF-8 text in one place and other bytes in another: most likely Latin-1 or
      // Windows-1252 text pasted into a UTF-8 file. Only the first such byte is named.
      text.encoding = textUtf8;
      {
        int32_t line, column;
        placeOf(bytes, size, 0, scan.firstShown, line, column);
        why = problemText("the file holds UTF-8 from line %d, column %d; save all of it as UTF-8, or declare "
                          "encoding = cp437 in issue.ini",
                          line, column);
        firstBadOnly = true;
      }
    }
  }
  bool badNamed = false;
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
        if (!firstBadOnly || !badNamed)
          addProblem(problems, file, lineNumber, column, problemText("byte 0x%02X is not UTF-8 (%s)", b, why.c_str()));
        badNamed = true;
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
                  IssueProblems& problems, TextChoice choice,
                  bool (*check)(const std::string&, const IssueText&, IssueProblems&)) {
  IssueText text;
  bool decoded = decodeIssueText(file, bytes, size, text, problems, choice);
  bool checked = check(file, text, problems);
  if (decoded && checked) carried = text.carried;
  return decoded && checked;
}

}  // namespace

bool readPageFile(const std::string& file, const uint8_t* bytes, size_t size, std::string& carried,
                  IssueProblems& problems, TextChoice choice) {
  return readTextFile(file, bytes, size, carried, problems, choice, checkPageLines);
}

bool readTickerFile(const std::string& file, const uint8_t* bytes, size_t size, std::string& carried,
                    IssueProblems& problems, TextChoice choice) {
  return readTextFile(file, bytes, size, carried, problems, choice, checkTickerLines);
}
