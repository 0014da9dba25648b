// The issue file: the example folder written and read back whole, a file never written
// over, and damaged files each refused with the one line that says what is wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "issue/issue_file.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Works bit by bit with the reflected polynomial 0xEDB88320, starting from all ones and inverting
// at the end, the same CRC-32 that zlib and PNG use. Having its own copy here lets the tests mend
// a checksum without calling the code they judge. No bytes at all give 0.
uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

// Stores v lowest byte first, the order of the header's fields and of the entry sizes: 1u << 30
// becomes 00 00 00 40. Nothing checks the range, so b must already hold at + 4 bytes; in the tests
// the header's fields are at 8 (format), 12 (length), 16 (entry count) and 20 (checksum).
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A damaged file that still passes its checksum, to reach the checks behind it.
void resum(Bytes& b) { put32(b, 20, crc32(b.data() + 24, b.size() - 24)); }

// The example is read and packed once for the whole suite, and the tests share the result. They
// must leave both statics as they are: a test that wants damaged bytes works on a copy of file.
class IssueFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    IssueProblems problems;
    // If the example cannot be read, this returns before file is filled, and the tests would then
    // see an empty one.
    ASSERT_TRUE(readIssueFolder(QUORVEL_EXAMPLE_DIR, example, problems));
    file = issueFileBytes(example);
  }
  static IssueData example;
  static Bytes file;
};

IssueData IssueFileTest::example;
Bytes IssueFileTest::file;

TEST_F(IssueFileTest, HoldsTheFolderAsCarried) {
  IssueData back;
  std::string error;
  ASSERT_TRUE(parseIssueFile(file.data(), file.size(), back, error)) << error;
  ASSERT_EQ(back.entries.size(), example.entries.size());
  for (size_t i = 0; i < back.entries.size(); ++i) {
    EXPECT_EQ(back.entries[i].name, example.entries[i].name);
    EXPECT_EQ(back.entries[i].bytes, example.entries[i].bytes) << example.entries[i].name;
  }
  // The manifest comes after the other entries; the case that lowers the entry count by one
  // depends on this order.
  EXPECT_EQ(back.entries.back().name, "issue.ini");
  EXPECT_EQ(issueTitle(back.manifest), "Chart Beat, issue 1 (January 2027)");
  EXPECT_EQ(back.table.size(), back.entries.size());
}

TEST_F(IssueFileTest, NeverWritesOverAFile) {
  // The process id in the name keeps two runs at the same time from writing to one file. The
  // remove that follows matters because writeIssueFile refuses a path that exists.
  fs::path path = fs::temp_directory_path() / ("quorvel-issue-file-" + std::to_string(::getpid()) + ".qvi");
  fs::remove(path);
  std::string error;
  ASSERT_TRUE(writeIssueFile(path.string(), example, error)) << error;
  IssueData back;
  ASSERT_TRUE(readIssueFile(path.string(), back, error)) << error;
  // Four bytes of foreign content take the place of the issue, so the read further down can show
  // that the refused write left the file untouched.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "mine";
  EXPECT_FALSE(writeIssueFile(path.string(), example, error));
  EXPECT_EQ(error, "is there already; an issue file is never written over another file: remove it or choose "
                   "another name");
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
  // A header that promises far more than the file has is refused before anything is kept.
  Bytes head(file.begin(), file.begin() + 24);
  // Only the length field changes: it promises 1 << 30 = 1073741824 bytes, while the file on disk
  // ends with its 24-byte header.
  put32(head, 12, 1u << 30);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(head.data()), 24);
  EXPECT_FALSE(readIssueFile(path.string(), back, error));
  EXPECT_EQ(error, "truncated: it has 24 bytes of the 1073741824 its header gives");
  fs::remove(path);
  EXPECT_FALSE(readIssueFile(path.string(), back, error));
  EXPECT_EQ(error, "not found: an issue is a folder or a .qvi file");
}

TEST_F(IssueFileTest, AProgramWithTheIssueInside) {
  fs::path dir = fs::temp_directory_path() / ("quorvel-program-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string program = (dir / "viewer").string(), made = (dir / "made").string(), again = (dir / "again").string();
  // The program's length of 1000 bytes counts again below, where the issue inside is cut short.
  std::ofstream(program, std::ios::binary) << std::string(1000, 'x');
  std::string error;
  ASSERT_TRUE(writeIssueProgram(program.c_str(), made, example, error)) << error;
  EXPECT_TRUE(programHoldsIssue(made.c_str()));
  EXPECT_FALSE(programHoldsIssue(program.c_str()));
  IssueData back;
  ASSERT_TRUE(readIssueFile(made, back, error)) << error;
  EXPECT_EQ(back.entries.size(), example.entries.size());
  // Made from a program that holds an issue, the new one holds only its own.
  ASSERT_TRUE(writeIssueProgram(made.c_str(), again, example, error)) << error;
  // Equal sizes show that the issue in made was left behind: had it been carried along as part of
  // the program, again would be larger by a whole issue.
  EXPECT_EQ(fs::file_size(again), fs::file_size(made));
  EXPECT_FALSE(writeIssueProgram(made.c_str(), again, example, error));
  EXPECT_EQ(error, "is there already; a program is never written over another file: remove it or choose another name");
  // A trailer whose offset leads nowhere, and an issue inside cut short.
  std::string bytes(std::istreambuf_iterator<char>(std::ifstream(made, std::ios::binary).rdbuf()), {});
  std::string wrong = bytes;
  // Both bytes lie in the 16-byte trailer that ends the program, at its places 0 and 6. With the
  // offset spoilt the reader must fall back to the refusal for files that hold no issue, of which
  // the next check compares the first 18 characters.
  wrong[wrong.size() - 16] = '\xFF', wrong[wrong.size() - 10] = '\x7F';
  std::ofstream(again, std::ios::binary | std::ios::trunc) << wrong;
  EXPECT_FALSE(readIssueFile(again, back, error));
  EXPECT_EQ(error.substr(0, 18), "not an issue file ");
  // The first 500000 bytes are 1000 of program and 499000 of issue, and the intact trailer is put
  // back behind them. The reader thus still finds the issue, and the message counts neither the
  // program nor the trailer.
  std::string cut = bytes.substr(0, 500000) + bytes.substr(bytes.size() - 16);
  std::ofstream(again, std::ios::binary | std::ios::trunc) << cut;
  EXPECT_FALSE(readIssueFile(again, back, error));
  EXPECT_EQ(error, "truncated: it has 499000 bytes of the 2960759 its header gives");
  fs::remove_all(dir);
}

struct Damage {
  const char* what;
  // Changes a copy of the valid file in place. It is a std::function and not a plain function
  // pointer because some of the cases capture firstSize.
  std::function<void(Bytes&)> damage;
  const char* message;
};

TEST_F(IssueFileTest, DamagedFilesAreRefusedWithOneLine) {
  // Offsets in the example's file: the first entry (interface.bmp) starts at 24, its size
  // at 24 + 1 + 13.
  const size_t firstSize = 24 + 1 + 13;
  // A case that calls resum is meant for a check behind the checksum; without the call it would be
  // refused as damaged before getting there. The cases that don't call it are caught by the
  // header, the length or the checksum itself.
  const Damage damages[] = {
      {"empty", [](Bytes& b) { b.clear(); },
       "not an issue file (it does not start with the mark of one; an issue is a folder or a .qvi file that quorvel "
       "pack wrote)"},
      {"another mark", [](Bytes& b) { std::memcpy(b.data(), "PK\3\4", 4); },
       "not an issue file (it does not start with the mark of one; an issue is a folder or a .qvi file that quorvel "
       "pack wrote)"},
      {"cut in its header", [](Bytes& b) { b.resize(12); },
       "truncated: an issue file starts with 24 bytes of header, this one has 12"},
      {"a later format", [](Bytes& b) { put32(b, 8, 2); },
       "an issue file of format 2; this viewer reads format 1 (a newer viewer may read it)"},
      {"cut short", [](Bytes& b) { b.resize(b.size() / 2); }, "truncated: it has 1480379 bytes of the 2960759 its header gives"},
      {"more after its end", [](Bytes& b) { b.push_back(0); },
       "1 bytes more than the 2960759 its header gives: something was added to it"},
      {"a length past every limit", [](Bytes& b) { put32(b, 12, 0xFFFFFFFFu); },
       "its header gives a length of 4294967295 bytes, which no issue file has"},
      {"one byte changed", [](Bytes& b) { b[5000] ^= 1; },
       "damaged: its checksum does not match its contents (it was changed after it was written)"},
      {"too many entries",
       [](Bytes& b) {
         put32(b, 16, 1000);
         resum(b);
       },
       "its header gives 1000 entries; an issue has at most 18"},
      {"an entry larger than any issue file",
       [&](Bytes& b) {
         // 0x7FFFFFFF is over the 64 MB limit, so the size is refused by itself, before it is
         // compared with what the file has left.
         put32(b, firstSize, 0x7FFFFFFFu);
         resum(b);
       },
       "interface.bmp is 2147483647 bytes, larger than any issue file may be (64 MB)"},
      {"an entry past the end",
       [&](Bytes& b) {
         // 3000000 is well under the 64 MB limit but more than the whole file's 2960759 bytes, so
         // this one passes the limit and fails at the end of the file.
         put32(b, firstSize, 3000000);
         resum(b);
       },
       "interface.bmp is given as 3000000 bytes, which reach past the end of the file"},
      {"a name no issue has",
       [](Bytes& b) {
         // Offset 25 is the first letter of the name, after its length byte at 24. The three bytes
         // replace "int" of interface.bmp, and the message must show the control byte as \x01 and
         // not raw.
         std::memcpy(b.data() + 25, "..\x01", 3);
         resum(b);
       },
       "entry 1 is named \"..\\x01erface.bmp\", which is no file of an issue"},
      {"a page twice",
       [](Bytes& b) {
         // Every page entry renamed page01: the second one is the fault.
         for (size_t at = 0; at + 16 < b.size(); ++at)
           if (std::memcmp(b.data() + at, "pages/page02.txt", 16) == 0) b[at + 11] = '1';
         // Index 11 of pages/page02.txt is the 2, so the entry now carries the name
         // pages/page01.txt, which another entry already has.
         resum(b);
       },
       "it holds pages/page01.txt twice"},
      {"an entry fewer",
       [](Bytes& b) {
         put32(b, 16, 17);  // the manifest is left over after the last entry
         // The 392 bytes left are the manifest's whole entry: 1 for the name's length, 9 for
         // issue.ini, 4 for the size and the rest its contents.
         resum(b);
       },
       "392 bytes after its last entry"},
      {"a page the folder would refuse",
       [](Bytes& b) {
         // The entry is found by its name because its offset depends on the sizes of the entries
         // before it. The bound keeps the 16-byte comparison inside the file.
         for (size_t at = 0; at + 16 < b.size(); ++at)
           if (std::memcmp(b.data() + at, "pages/page02.txt", 16) == 0) {
             // Past the 16 letters of the name and the 4 bytes of the size comes the page's first
             // byte, hence 1:1 in the message.
             b[at + 16 + 4] = '\t';
             break;
           }
         resum(b);
       },
       "the issue inside is wrong: pages/page02.txt:1:1: tab: pages are laid out with spaces"},
  };
  for (const Damage& d : damages) {
    // Each case starts from a fresh copy, so no damage carries over to the next one or into the
    // shared file.
    Bytes b = file;
    d.damage(b);
    IssueData data;
    std::string error;
    EXPECT_FALSE(parseIssueFile(b.data(), b.size(), data, error)) << d.what;
    EXPECT_EQ(error, d.message) << d.what;
    EXPECT_EQ(error.find('\n'), std::string::npos) << d.what;
    // A refused file must leave no entries behind, even when the fault shows up only after some of
    // them have been read, as with the name given twice.
    EXPECT_TRUE(data.entries.empty()) << d.what;
  }
}

}  // namespace
