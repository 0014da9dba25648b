// libFuzzer target: arbitrary bytes through the issue folder's readers, told apart as the
// picture reader tells them: a BMP or PNG start goes to the picture reader, anything else
// to the page, ticker, pointer and manifest checks. An issue file's start goes to the issue
// file's reader (built for fuzzing, it looks past the checksum). The module is left to the
// player's own target. Seeds: the example issue's files and issue_seeds/.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "issue/folder.h"
#include "issue/issue_file.h"
#include "issue/manifest.h"

namespace {

const IssueFileRule& firstOfKind(IssueFileKind kind) {
  for (const IssueFileRule& rule : issueFileRules)
    if (rule.kind == kind) return rule;
  return issueFileRules[0];
}

void check(IssueFileKind kind, const uint8_t* data, size_t size) {
  const IssueFileRule& rule = firstOfKind(kind);
  std::vector<uint8_t> carried;
  IssueProblems problems;
  checkIssueFile(rule, rule.folderNames[0], data, size, carried, problems);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 2 && data[0] == 0x89 && data[1] == 'Q') {
    IssueData issue;
    std::string error;
    parseIssueFile(data, size, issue, error);
  } else if (size >= 2 && ((data[0] == 'B' && data[1] == 'M') || data[0] == 0x89)) {
    check(issuePicture, data, size);
  } else {
    check(issuePage, data, size);
    check(issueTicker, data, size);
    check(issuePointer, data, size);
    IssueManifest manifest;
    IssueProblems problems;
    parseIssueManifest("issue.ini", data, size, manifest, problems);
  }
  return 0;
}
