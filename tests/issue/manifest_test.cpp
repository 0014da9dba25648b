// The manifest (issue.ini): its keys and values, each fault at its line and column, the
// window's title; and what it changes in a folder: text saved in Latin-1 beside UTF-8, the
// encoding it declares, a truncated module that plays with a warning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "issue/folder.h"
#include "issue/manifest.h"

namespace {

namespace fs = std::filesystem;

// Passes the length on explicitly, so the text needs no terminator and may hold any byte. The name
// given here is what the messages start with.
bool parse(const std::string& text, IssueManifest& manifest, IssueProblems& problems) {
  return parseIssueManifest("issue.ini", reinterpret_cast<const uint8_t*>(text.data()), text.size(), manifest,
                            problems);
}

TEST(IssueManifest, ReadsEveryKey) {
  IssueManifest m;
  IssueProblems problems;
  // One text covers the forms a line may take: a byte-order mark before the first comment, both
  // comment signs, CRLF and LF ends, an empty line, spaces around the key and the value or none at
  // all, and a last line without an end.
  ASSERT_TRUE(parse("\xEF\xBB\xBF# the next one\r\nname = Caf\xC3\xA9 Charts\r\n\n  number=13\n; a comment\n"
                    "date =  January 2027  \nencoding = cp437\nmusic = tracker",
                    m, problems));
  EXPECT_EQ(m.name, "Caf\xC3\xA9 Charts");
  EXPECT_EQ(m.number, "13");
  EXPECT_EQ(m.date, "January 2027");
  EXPECT_EQ(m.encoding, textChooseCp437);
  EXPECT_EQ(m.music, playTracker);
  EXPECT_EQ(issueTitle(m), "Caf\xC3\xA9 Charts, issue 13 (January 2027)");
  // The same manifest is parsed into again on purpose: an empty text is valid and must put every
  // value back to its default, not keep those of the parse before.
  ASSERT_TRUE(parse("", m, problems));
  EXPECT_EQ(m.encoding, textAuto);
  EXPECT_EQ(m.music, playViewer);
  EXPECT_EQ(issueTitle(m), "QUORVEL");
  ASSERT_TRUE(parse("number = 7\n", m, problems));
  EXPECT_EQ(issueTitle(m), "QUORVEL, issue 7");
}

struct ManifestFault {
  const char* text;
  const char* message;  // the first problem, formatted without a folder
};

// Columns count from 1 and in characters, not bytes. In the row with 0xE9, "name = " takes 7
// columns and the two-byte C3 A9 is column 8, so the stray byte is at column 9 although it is the
// tenth byte. A missing value is reported just past the end of its line: "number =" has 8
// characters, which gives column 9.
const ManifestFault manifestFaults[] = {
    {"name = A\ncolour = red\n",
     "issue.ini:2:1: unknown key \"colour\"; the manifest knows name, number, date, encoding and music"},
    {"encoding = latin-1\n", "issue.ini:1:12: unknown encoding \"latin-1\"; it is auto, utf-8 or cp437"},
    {"  music = fast\n", "issue.ini:1:11: unknown music \"fast\"; it is viewer or tracker (viewer: as the issue "
                         "built in plays; tracker: as the tracker the module was made in plays it)"},
    {"name = A\nName = B\n",
     "issue.ini:2:1: unknown key \"Name\"; the manifest knows name, number, date, encoding and music"},
    {"date = May\n\ndate = June\n", "issue.ini:3:1: date is given twice (first at line 1)"},
    {"[issue]\n", "issue.ini:1:1: sections are not used: every line is key = value"},
    {"name Chart Beat\n", "issue.ini:1:1: expected key = value"},
    {"number =\n", "issue.ini:1:9: number has no value"},
    {"= 5\n", "issue.ini:1:1: a line with no key; the manifest knows name, number, date, encoding and music"},
    {"name = \xC3\xA9\xE9t\xE9\n", "issue.ini:1:9: byte 0xE9 is not UTF-8: save the manifest as UTF-8"},
    {"name = a\x01\n", "issue.ini:1:9: control character 0x01 in the manifest"},
    {"name = 0123456789012345678901234567890123456789012345678901234567890\n",
     "issue.ini:1:8: name is 61 characters long; it may have at most 60"},
};

TEST(IssueManifest, EveryFaultAtItsLineAndColumn) {
  for (const ManifestFault& f : manifestFaults) {
    IssueManifest m;
    IssueProblems problems;
    EXPECT_FALSE(parse(f.text, m, problems)) << f.text;
    // Has to stop the test, since the next line reads the first problem and an empty list has
    // none.
    ASSERT_FALSE(problems.list.empty()) << f.text;
    EXPECT_EQ(formatProblem(problems.list[0], ""), f.message);
  }
}

// Each test gets its own copy of the example folder, which it may change freely; the example
// itself is never written to. The process id keeps parallel runs apart.
class ManifestFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("quorvel-manifest-" + std::to_string(::getpid()));
    // Clears what an interrupted run may have left under the same name, which the copy could
    // otherwise trip over.
    fs::remove_all(folder);
    fs::copy(QUORVEL_EXAMPLE_DIR, folder, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(folder); }
  // Replaces the whole file, in binary so that the bytes arrive exactly as given. The stream is
  // closed at the end of the statement, so a readIssueFolder that follows sees the complete
  // contents.
  void write(const char* name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
  }
  std::string read(const char* name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The problems of the folder, one a line, without the folder's name.
  std::string problemsOf(IssueData& data) {
    // The list is new for each call, so problems from an earlier state of the folder cannot show
    // up again. An empty text means a folder without problems; warnings are not part of it, they
    // stay in data.warnings.
    IssueProblems problems;
    readIssueFolder(folder.string(), data, problems);
    std::string text;
    for (const IssueProblem& p : problems.list) text += formatProblem(p, "") + "\n";
    return text;
  }
  fs::path folder;
};

TEST_F(ManifestFolder, ALatin1ByteBesideUtf8IsNamedAtItsPlaceUnlessCp437IsDeclared) {
  // UTF-8 on line 2, Latin-1's e acute on line 3.
  write("pages/page02.txt", "Charts\n\xE2\x94\x80\xE2\x94\x80 new\nCaf\xE9 \xE9t\xE9\n");
  IssueData data;
  EXPECT_EQ(problemsOf(data),
            "pages/page02.txt:3:4: byte 0xE9 is not UTF-8 (the file holds UTF-8 from line 2, column 1; save all of "
            "it as UTF-8, or declare encoding = cp437 in issue.ini)\n");
  // Without any UTF-8 the bytes are code page 437, as ever.
  write("pages/page02.txt", "Caf\xE9\n");
  EXPECT_EQ(problemsOf(data), "");
  // Declared cp437, the same bytes are codes; a page saved as UTF-8 with its mark is named.
  write("pages/page02.txt", "Charts\n\xE2\x94\x80\xE2\x94\x80 new\nCaf\xE9 \xE9t\xE9\n");
  write("issue.ini", "name = Chart Beat\nencoding = cp437\n");
  // Plain ASCII pages read the same under either encoding. With these eight replaced and page02
  // written above, page01, still as the example has it, is the one page left to be named.
  for (const char* page : {"pages/page03.txt", "pages/page04.txt", "pages/page05.txt", "pages/page06.txt",
                           "pages/page07.txt", "pages/page08.txt", "pages/page09.txt", "pages/page10.txt"})
    write(page, "a page\n");
  EXPECT_EQ(problemsOf(data), "pages/page01.txt:1:1: the file starts with a UTF-8 byte-order mark, but issue.ini "
                              "says encoding = cp437: save it as code page 437, or declare encoding = utf-8 (or auto)\n");
  write("pages/page01.txt", "a page\n");
  ASSERT_EQ(problemsOf(data), "");
  bool found = false;
  for (const IssueEntry& e : data.entries)
    if (e.name == "pages/page02.txt") {
      found = true;
      // The entry carries the page's bytes as they are on disk: the declared encoding decides how
      // they are read and does not convert them.
      EXPECT_EQ(std::string(e.bytes.begin(), e.bytes.end()), "Charts\n\xE2\x94\x80\xE2\x94\x80 new\nCaf\xE9 \xE9t\xE9\n");
    }
  // Without this the comparison above could pass by never running, if no entry had the name.
  EXPECT_TRUE(found);
  EXPECT_EQ(data.entries.back().name, "issue.ini");
  EXPECT_EQ(issueTitle(data.manifest), "Chart Beat");
  // Declared UTF-8, a code page 437 file is named at its first byte.
  write("issue.ini", "encoding = utf-8\n");
  write("pages/page02.txt", "ok\n\xDB\xDB\n");
  // With the encoding declared, every wrong byte gets its own problem, unlike the single one for
  // the mixed file above: 0xDB opens a two-byte sequence, but neither is followed by a
  // continuation byte.
  EXPECT_EQ(problemsOf(data),
            std::string("pages/page02.txt:2:1: byte 0xDB is not UTF-8 (issue.ini says encoding = utf-8)\n") +
                "pages/page02.txt:2:2: byte 0xDB is not UTF-8 (issue.ini says encoding = utf-8)\n");
}

TEST_F(ManifestFolder, AManifestFaultIsTheFolderProblem) {
  write("issue.ini", "name = Chart Beat\nmusic = loud\n");
  IssueData data;
  // The comparison is with the full list, so the bad value must be the only problem reported.
  // "music = " takes 8 columns, which puts the value at column 9.
  EXPECT_EQ(problemsOf(data), "issue.ini:2:9: unknown music \"loud\"; it is viewer or tracker (viewer: as the issue "
                              "built in plays; tracker: as the tracker the module was made in plays it)\n");
}

TEST_F(ManifestFolder, ATruncatedModulePlaysWithAWarning) {
  std::string module = read("issue.xm");
  // The module is read completely before this line opens the same file for writing and empties it.
  // Exactly 1000 bytes go from the end, the number the warning must give.
  write("issue.xm", module.substr(0, module.size() - 1000));
  IssueData data;
  // A cut module must not count as a problem, which would refuse the folder; it is told through
  // data.warnings alone.
  ASSERT_EQ(problemsOf(data), "");
  ASSERT_EQ(data.warnings.list.size(), 1u);
  // Given a folder name, formatProblem puts it and a slash before the file's name; the empty one
  // used elsewhere leaves both out.
  EXPECT_EQ(formatProblem(data.warnings.list[0], "my-issue"),
            "my-issue/issue.xm: truncated: at least 1000 bytes are missing; they play as silence");
}

}  // namespace
