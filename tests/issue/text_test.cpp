// Pages and ticker as editors save them: UTF-8 with and without the byte-order mark, or
// CP437 bytes, turned into CP437; and the characters that have no CP437 form.
#include <gtest/gtest.h>

#include <string>

#include "issue/cp437.h"
#include "issue/text.h"

namespace {

struct TextCase {
  const char* what;
  std::string input;
  std::string carried;  // the CP437 bytes
  TextEncoding encoding;
};

// The encoding column tells how the input was read. Text in plain ASCII counts as CP437, since
// nothing in it needs UTF-8. The byte-order mark is dropped, CR LF becomes LF, and a missing last
// newline is not added.
const TextCase textCases[] = {
    {"plain ASCII", "Top 10\nno. 1\n", "Top 10\nno. 1\n", textCp437},
    {"box drawing", "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\n\xE2\x94\x82 \xE2\x95\x91\n", "\xDA\xC4\xBF\n\xB3 \xBA\n", textUtf8},
    {"blocks and shades", "\xE2\x96\x88\xE2\x96\x80\xE2\x96\x84\xE2\x96\x8C\xE2\x96\x90\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93",
     "\xDB\xDF\xDC\xDD\xDE\xB0\xB1\xB2", textUtf8},
    {"accented letters", "caf\xC3\xA9 M\xC3\xBCller se\xC3\xB1or \xC3\x85", "caf\x82 M\x81ller se\xA4or \x8F", textUtf8},
    {"Greek and mathematics", "\xCE\xB1\xCF\x80\xCE\xA3 \xE2\x89\xA4\xE2\x89\xA5\xC2\xB1\xE2\x88\x9A\xE2\x88\x9E",
     "\xE0\xE3\xE4 \xF3\xF2\xF1\xFB\xEC", textUtf8},
    {"byte-order mark", "\xEF\xBB\xBFplain\n", "plain\n", textUtf8WithMark},
    {"CP437 bytes that are not UTF-8", "\xDB\xDB\xB2\xB1 chart\n", "\xDB\xDB\xB2\xB1 chart\n", textCp437},
    {"Windows line ends", "one\r\ntwo\r\n", "one\ntwo\n", textCp437},
    {"no newline at the end", "one\ntwo", "one\ntwo", textCp437},
};

TEST(IssueText, ConvertsToCodePage437) {
  for (const TextCase& c : textCases) {
    IssueText text;
    IssueProblems problems;
    // Stops at a failed decode, since the comparisons below need a filled text. The message looks
    // at the list first, because a failure might have left it empty.
    ASSERT_TRUE(decodeIssueText("p.txt", reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size(), text,
                                problems))
        << c.what << ": " << (problems.list.empty() ? "" : problems.list[0].message);
    EXPECT_EQ(text.carried, c.carried) << c.what;
    EXPECT_EQ(text.encoding, c.encoding) << c.what;
  }
}

// The carriage return is dropped, the empty line between two newlines counts, and text after the
// last newline is a line of its own.
TEST(IssueText, LinesSplitAtNewlines) {
  std::string input = "a\r\n\nb";
  IssueText text;
  IssueProblems problems;
  ASSERT_TRUE(decodeIssueText("p.txt", reinterpret_cast<const uint8_t*>(input.data()), input.size(), text, problems));
  ASSERT_EQ(text.lines.size(), 3u);
  EXPECT_EQ(text.lines[0], "a");
  EXPECT_EQ(text.lines[1], "");
  EXPECT_EQ(text.lines[2], "b");
}

struct ProblemCase {
  const char* what;
  std::string input;
  const char* message;  // formatted without a folder
};

// Lines and columns count from 1, and columns count characters: the euro sign is the sixth byte
// but the fourth character. The mark takes no column. With the mark a stray byte is an error,
// while without it the same kind of byte makes the file CP437. The literal is split after the mark
// because a hex escape would take in the letters a and b that follow.
const ProblemCase problemCases[] = {
    {"an emoji", "ok\nnotes \xF0\x9F\x8E\xB5\n", "p.txt:2:7: U+1F3B5 has no code page 437 form"},
    {"the euro sign, counted in characters", "\xC3\xA9\xC3\xA9 \xE2\x82\xAC", "p.txt:1:4: U+20AC has no code page 437 form"},
    {"a stray byte after the mark", "\xEF\xBB\xBF" "ab\xFF",
     "p.txt:1:3: byte 0xFF is not UTF-8 (the file starts with a UTF-8 byte-order mark)"},
};

TEST(IssueText, NamesWhatCodePage437Lacks) {
  for (const ProblemCase& c : problemCases) {
    IssueText text;
    IssueProblems problems;
    EXPECT_FALSE(decodeIssueText("p.txt", reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size(), text,
                                 problems))
        << c.what;
    ASSERT_EQ(problems.list.size(), 1u) << c.what;
    EXPECT_EQ(formatProblem(problems.list[0], ""), c.message) << c.what;
  }
}

TEST(IssueText, EveryUpperCodeRoundTrips) {
  // Going there and back also shows that no two of these codes share a Unicode character, for one
  // of them would come back as the other.
  for (int c = 0x20; c <= 0xFF; ++c) EXPECT_EQ(unicodeToCp437(cp437ToUnicode(uint8_t(c))), c) << c;
  EXPECT_EQ(unicodeToCp437(0x263A), -1);  // the smiley is a control code's picture: drawn blank
  EXPECT_EQ(unicodeToCp437(0x09), -1);
}

// Returns the reader's problems, one to a line, or an empty string when it has none. A kind other
// than "page" goes to the ticker reader, whose messages name t.txt. The carried text and the
// readers' results are dropped.
std::string pageProblems(const std::string& input, const char* kind = "page") {
  IssueProblems problems;
  std::string carried;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(input.data());
  if (std::string(kind) == "page")
    readPageFile("p.txt", bytes, input.size(), carried, problems);
  else
    readTickerFile("t.txt", bytes, input.size(), carried, problems);
  std::string all;
  for (const IssueProblem& p : problems.list) all += formatProblem(p, "") + "\n";
  return all;
}

TEST(IssueText, PageLimits) {
  EXPECT_EQ(pageProblems(std::string(80, 'x') + "\n<END> \nend\n"), "");  // a marker with a space is text
  // Characters are counted after the conversion: 80 box characters fit.
  std::string boxes;
  // Each box character is three bytes, so the line has 240 bytes but 80 characters; a limit on
  // bytes would refuse it.
  for (int i = 0; i < 80; ++i) boxes += "\xE2\x94\x80";
  EXPECT_EQ(pageProblems(boxes), "");
  EXPECT_EQ(pageProblems(boxes + "-"), "p.txt:1: line is 81 characters long; a page line holds at most 80\n");
  EXPECT_EQ(pageProblems("a\x01z\n"), "p.txt:1:2: control character 0x01: the viewer shows it blank\n");
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "l\n";
  EXPECT_EQ(pageProblems(many), "");
  EXPECT_EQ(pageProblems(many + "l\n"), "p.txt:5001: the page has 5001 lines; a page holds at most 5000\n");
}

TEST(IssueText, TickerRules) {
  // A closing brace alone is text; an opening one has to begin a known colour code, as the case of
  // "end {" shows.
  EXPECT_EQ(pageProblems("{W}white {R}red {G}green {B}blue {D}grey }\n", "ticker"), "");
  EXPECT_EQ(pageProblems("", "ticker"), "t.txt: the ticker is empty: it needs at least one line\n");
  EXPECT_EQ(pageProblems("end {\n", "ticker"),
            "t.txt:1:5: { is not a colour code; the ticker knows {W} white, {R} light red, {G} light green, "
            "{B} light blue and {D} light grey\n");
  // One character over the limit. The message has no line number, as the count is for the whole
  // ticker.
  EXPECT_EQ(pageProblems(std::string(1948, 'x'), "ticker"), "t.txt: the ticker holds 1948 characters; at most 1947 fit\n");
  std::string lines;
  for (int i = 0; i < 65; ++i) lines += "x\n";
  EXPECT_EQ(pageProblems(lines, "ticker"), "t.txt:65: the ticker has 65 lines; it holds at most 64\n");
}

}  // namespace
