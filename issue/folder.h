// An issue folder read and checked as a whole: every file in the form the viewer carries
// it, or the list of everything wrong. The build step writes the carried forms into the
// program; --issue hands them to the viewer at run time. Main thread (or the build step).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "issue/manifest.h"
#include "issue/problems.h"
#include "platform/embedded.h"
#include "platform/file.h"

enum IssueFileKind : int32_t {
  issuePicture,
  issueFontBitmap,
  issueFontPalette,
  issuePointer,
  issueTicker,
  issuePage,
  issueModule,
};

// One file of an issue: the name the viewer looks it up by, the names it may have in the
// folder (a picture may be saved as BMP or PNG), and its kind.
struct IssueFileRule {
  const char* name;
  const char* folderNames[2];  // the second may be null
  IssueFileKind kind;
};

constexpr int32_t issueFileCount = 17;
extern const IssueFileRule issueFileRules[issueFileCount];

// No file of an issue is larger: a 32-bit BMP is under 2 MB, a module may hold samples.
constexpr uint64_t issueFileLimit = uint64_t(64) << 20;

struct IssueEntry {
  std::string name;            // the lookup name, as in issueFileRules
  std::string folderName;      // the file it was read from
  std::vector<uint8_t> bytes;  // the carried form
};

// The issue as the viewer carries it; table points into entries (keep both together and
// call issueTable again after moving the record).
struct IssueData {
  std::vector<IssueEntry> entries;  // with issue.ini's own text last, when the folder has one
  std::vector<EmbeddedEntry> table;
  IssueManifest manifest;           // the defaults when there is no issue.ini
  IssueProblems warnings;           // what plays though it is not whole (a truncated module)
};

// Reads every file of the folder, the manifest first (it says how the text is saved). True
// when all are right; otherwise every problem found is in problems and data is not to be
// used.
bool readIssueFolder(const std::string& folder, IssueData& data, IssueProblems& problems);
// readIssueFolder for the programs that read a folder and go on only when it is whole: every
// problem is printed to out and the result is false, or the warnings are printed (what plays
// though it is not whole) and the result is true.
bool readIssueFolderTelling(const std::string& folder, IssueData& data, FILE* out);
// Builds data.table from data.entries.
void issueTable(IssueData& data);
// Checks one file's bytes as the folder reader does and gives its carried form; the
// manifest, when given, says how text is saved and by which rules the module is loaded.
bool checkIssueFile(const IssueFileRule& rule, const std::string& folderName, const uint8_t* bytes, size_t size,
                    std::vector<uint8_t>& carried, IssueProblems& problems, const IssueManifest* manifest = nullptr,
                    IssueProblems* warnings = nullptr);
// Reads the open file whole (at most issueFileLimit bytes) and closes it; false when it is
// larger.
bool readWholeFile(FileHandle& file, std::vector<uint8_t>& bytes);
