// Reading issue.ini and making the window's title from it.
#include "issue/manifest.h"

#include <cstring>

#include "platform/embedded.h"

namespace {

// Turns the manifest's bytes into an IssueManifest in two passes and makes the window's title from
// one. parseIssueManifest first walks the whole text to see that it is UTF-8, then cuts it at
// newlines and hands each line to readLine, which checks it, finds its key and stores its value. A
// faulty line adds a problem to the caller's list and reading goes on, so one run can report
// several lines. shownManifest puts the embedded manifest through the same parser.
struct ManifestChoice {
  const char* word;
  int32_t value;
};

constexpr ManifestChoice encodingChoices[] = {{"auto", textAuto}, {"utf-8", textChooseUtf8}, {"cp437", textChooseCp437}};
constexpr ManifestChoice musicChoices[] = {{"viewer", playViewer}, {"tracker", playTracker}};

// The values index both keyWords and seenAt, so the words must stand in this order. keyCount sizes
// both arrays and doubles as "no such key" in readLine's search.
enum ManifestKey : int32_t { keyName, keyNumber, keyDate, keyEncoding, keyMusic, keyCount };
constexpr const char* keyWords[keyCount] = {"name", "number", "date", "encoding", "music"};

// One line of the file, its characters counted for the columns.
struct ManifestLine {
  const uint8_t* bytes;
  size_t size;
  int32_t number;
};

// The column (1-based, in characters) of byte offset at of the line.
int32_t columnOf(const ManifestLine& line, size_t at) {
  int32_t column = 1;
  // UTF-8 continuation bytes (10xxxxxx) are passed over, so a character counts once however many
  // bytes it has: in "é=" the equals sign is at byte 2 but column 2, not 3.
  for (size_t i = 0; i < at && i < line.size; ++i)
    if ((line.bytes[i] & 0xC0) != 0x80) ++column;
  return column;
}

bool isSpace(uint8_t c) { return c == ' ' || c == '\t'; }

template <size_t count>
bool choose(const ManifestChoice (&choices)[count], const std::string& word, int32_t& value) {
  for (const ManifestChoice& c : choices)
    if (word == c.word) {
      value = c.value;
      return true;
    }
  return false;
}

template <size_t count>
std::string listOf(const ManifestChoice (&choices)[count]) {
  std::string text;
  // Three choices read "auto, utf-8 or cp437", two read "viewer or tracker".
  for (size_t i = 0; i < count; ++i) {
    text += i == 0 ? "" : i + 1 == count ? " or " : ", ";
    text += choices[i].word;
  }
  return text;
}

// Handles one line without its newline and adds at most one problem for it, since each fault ends
// the work on the line.
void readLine(const std::string& file, const ManifestLine& line, IssueManifest& manifest, int32_t (&seenAt)[keyCount],
              IssueProblems& problems) {
  size_t begin = 0, end = line.size;
  // The caller cuts at the newline alone, so a CRLF file leaves a carriage return here; kept, it
  // would be reported below as a control character.
  if (end > 0 && line.bytes[end - 1] == '\r') --end;
  while (begin < end && isSpace(line.bytes[begin])) ++begin;
  // Leaving before the control character check means that a comment line may hold such characters.
  if (begin == end || line.bytes[begin] == '#' || line.bytes[begin] == ';') return;
  for (size_t i = begin; i < end; ++i)
    if (line.bytes[i] < 0x20 && line.bytes[i] != '\t') {
      addProblem(problems, file, line.number, columnOf(line, i),
                 problemText("control character 0x%02X in the manifest", line.bytes[i]));
      return;
    }
  // The first equals sign divides the line, so a value may contain more of them: "name = A=B"
  // gives "A=B".
  const uint8_t* equals = static_cast<const uint8_t*>(std::memchr(line.bytes + begin, '=', end - begin));
  if (!equals) {
    addProblem(problems, file, line.number, columnOf(line, begin),
               line.bytes[begin] == '[' ? "sections are not used: every line is key = value"
                                        : "expected key = value");
    return;
  }
  size_t equalsAt = size_t(equals - line.bytes);
  size_t keyEnd = equalsAt;
  while (keyEnd > begin && isSpace(line.bytes[keyEnd - 1])) --keyEnd;
  size_t valueBegin = equalsAt + 1;
  while (valueBegin < end && isSpace(line.bytes[valueBegin])) ++valueBegin;
  size_t valueEnd = end;
  while (valueEnd > valueBegin && isSpace(line.bytes[valueEnd - 1])) --valueEnd;
  std::string key(reinterpret_cast<const char*>(line.bytes + begin), keyEnd - begin);
  std::string value(reinterpret_cast<const char*>(line.bytes + valueBegin), valueEnd - valueBegin);
  int32_t keyColumn = columnOf(line, begin), valueColumn = columnOf(line, valueBegin);

  int32_t k = 0;
  while (k < keyCount && key != keyWords[k]) ++k;
  if (k == keyCount) {
    addProblem(problems, file, line.number, keyColumn,
               (key.empty() ? std::string("a line with no key") : "unknown key \"" + key + "\"") +
                   "; the manifest knows name, number, date, encoding and music");
    return;
  }
  // Line numbers start at 1, so 0 in seenAt means the key has not been met.
  if (seenAt[k]) {
    addProblem(problems, file, line.number, keyColumn,
               problemText("%s is given twice (first at line %d)", keyWords[k], seenAt[k]));
    return;
  }
  // Noted before the value is checked, so a second line with the key counts as a repeat even when
  // the first one's value was refused.
  seenAt[k] = line.number;
  int32_t choice = 0;
  switch (ManifestKey(k)) {
    case keyName:
    case keyNumber:
    case keyDate: {
      // The trimmed value is treated as a line of its own; the column just past its end, less one,
      // is its length in characters. "XIII" gives 5 - 1 = 4.
      int32_t characters =
          columnOf(ManifestLine{line.bytes + valueBegin, valueEnd - valueBegin, 0}, valueEnd - valueBegin) - 1;
      if (value.empty())
        addProblem(problems, file, line.number, valueColumn, problemText("%s has no value", keyWords[k]));
      else if (characters > manifestValueLimit)
        addProblem(problems, file, line.number, valueColumn,
                   problemText("%s is %d characters long; it may have at most %d", keyWords[k], characters,
                               manifestValueLimit));
      else
        (k == keyName ? manifest.name : k == keyNumber ? manifest.number : manifest.date) = value;
      break;
    }
    case keyEncoding:
      // The words are compared exactly, so "UTF-8" in capitals is an unknown encoding.
      if (choose(encodingChoices, value, choice))
        manifest.encoding = TextChoice(choice);
      else
        addProblem(problems, file, line.number, valueColumn,
                   "unknown encoding \"" + value + "\"; it is " + listOf(encodingChoices));
      break;
    case keyMusic:
      if (choose(musicChoices, value, choice))
        manifest.music = PlaybackMode(choice);
      else
        addProblem(problems, file, line.number, valueColumn,
                   "unknown music \"" + value + "\"; it is " + listOf(musicChoices) +
                       " (viewer: as the issue built in plays; tracker: as the tracker the module was made in "
                       "plays it)");
      break;
    case keyCount: break;
  }
}

}  // namespace

bool parseIssueManifest(const std::string& file, const uint8_t* bytes, size_t size, IssueManifest& manifest,
                        IssueProblems& problems) {
  // Keys that are not given must end at their defaults, whatever the caller's manifest held. After
  // a failure it may be partly filled.
  manifest = IssueManifest{};
  // The list may already hold other files' problems, so success is judged by whether it grew.
  size_t before = problems.list.size();
  size_t start = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  // UTF-8 throughout: the first byte that is not stops the reading, named where it is.
  int32_t lineNumber = 1;
  size_t lineStart = start;
  for (size_t at = start; at < size;) {
    int32_t length;
    decodeUtf8(bytes, size, at, length);
    if (length == 0) {
      // The line is cut off at the bad byte, so counting all its characters gives that byte's
      // column.
      ManifestLine line{bytes + lineStart, at - lineStart, lineNumber};
      addProblem(problems, file, lineNumber, columnOf(line, at - lineStart),
                 problemText("byte 0x%02X is not UTF-8: save the manifest as UTF-8", bytes[at]));
      return false;
    }
    if (bytes[at] == '\n') ++lineNumber, lineStart = at + 1;
    at += size_t(length);
  }
  int32_t seenAt[keyCount] = {};
  lineNumber = 1;
  lineStart = start;
  // The extra turn at size ends a last line that has no newline. After a final newline, or in an
  // empty file, it yields an empty line, which readLine ignores.
  for (size_t at = start; at <= size; ++at) {
    if (at < size && bytes[at] != '\n') continue;
    readLine(file, ManifestLine{bytes + lineStart, at - lineStart, lineNumber}, manifest, seenAt, problems);
    ++lineNumber;
    lineStart = at + 1;
  }
  return problems.list.size() == before;
}

std::string issueTitle(const IssueManifest& manifest) {
  // With only number "13" and date "January 2027" the title is "QUORVEL, issue 13 (January 2027)".
  std::string title = manifest.name.empty() ? "QUORVEL" : manifest.name;
  if (!manifest.number.empty()) title += ", issue " + manifest.number;
  if (!manifest.date.empty()) title += " (" + manifest.date + ")";
  return title;
}

IssueManifest shownManifest() {
  IssueManifest manifest;
  EmbeddedData data = findEmbeddedData(manifestName);
  IssueProblems ignored;  // the manifest was checked when the issue was read
  // A failed parse can leave some keys set, so the defaults are put back whole.
  if (data.bytes && !parseIssueManifest(manifestName, data.bytes, data.size, manifest, ignored))
    manifest = IssueManifest{};
  return manifest;
}
