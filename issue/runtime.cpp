// Showing an issue folder at run time, and watching it for changes.
#include "issue/runtime.h"

#include <filesystem>

#include "issue/issue_file.h"
#include "platform/file.h"
#include <system_error>
#include <utility>

namespace {

void takeStamps(const std::string& folder, std::vector<IssueFileStamp>& stamps) {
  stamps.clear();
  // Every name an issue file may have, and the manifest's.
  std::vector<const char*> names;
  for (const IssueFileRule& rule : issueFileRules)
    for (const char* name : rule.folderNames)
      if (name) names.push_back(name);
  names.push_back(manifestName);
  for (const char* name : names) {
    std::error_code error;
    // The folder's name is UTF-8 on every system: as char8_t text the path takes it so on
    // Windows too, rather than in the local code page.
    std::filesystem::path path = std::filesystem::path(std::u8string(folder.begin(), folder.end())) / name;
    IssueFileStamp s{false, 0, 0};
    auto time = std::filesystem::last_write_time(path, error);
    if (!error) {
      s.present = true;
      s.modified = int64_t(time.time_since_epoch().count());
      uintmax_t size = std::filesystem::file_size(path, error);
      s.size = error ? 0 : uint64_t(size);
    }
    stamps.push_back(s);
  }
}

bool sameStamps(const std::vector<IssueFileStamp>& a, const std::vector<IssueFileStamp>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].present != b[i].present || a[i].modified != b[i].modified || a[i].size != b[i].size) return false;
  return true;
}

}  // namespace

bool showIssueFolder(const std::string& folder, IssueData& data) {
  if (!readIssueFolderTelling(folder, data, stderr)) return false;
  useEmbeddedTable(data.table.data(), int32_t(data.table.size()));
  return true;
}

bool showIssue(const std::string& path, IssueData& data) {
  // A folder, or a name that is not there and not an issue file's: the folder's checks say
  // what is wrong, as the build's do.
  uint64_t size;
  FileKind kind = fileKindAt(path.c_str(), &size);
  bool fileName = path.size() > 4 && path.compare(path.size() - 4, 4, ".qvi") == 0;
  if (kind == fileDirectory || (kind == fileMissing && !fileName)) return showIssueFolder(path, data);
  std::string error;
  if (!readIssueFile(path, data, error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  printProblems(data.warnings, path, stderr);
  useEmbeddedTable(data.table.data(), int32_t(data.table.size()));
  return true;
}

void watchStart(IssueWatch& watch, const std::string& folder, IssueData&& shown) {
  watch.folder = folder;
  watch.shown = std::move(shown);
  issueTable(watch.shown);
  // Nothing of the folder yet (it had problems): the issue built in, until it passes.
  if (watch.shown.entries.empty())
    useEmbeddedTable(nullptr, 0);
  else
    useEmbeddedTable(watch.shown.table.data(), int32_t(watch.shown.table.size()));
  takeStamps(folder, watch.stamps);
  watch.nextPoll = 0;
  watch.settling = false;
}

bool watchPoll(IssueWatch& watch, double now) {
  if (now < watch.nextPoll) return false;
  watch.nextPoll = now + watchInterval;
  std::vector<IssueFileStamp> stamps;
  takeStamps(watch.folder, stamps);
  if (!sameStamps(stamps, watch.stamps)) {
    // Still changing: look again before reading.
    watch.stamps = std::move(stamps);
    watch.settling = true;
    return false;
  }
  if (!watch.settling) return false;
  watch.settling = false;
  IssueData fresh;
  IssueProblems problems;
  if (!readIssueFolder(watch.folder, fresh, problems)) {
    std::fprintf(stderr, "The issue on screen stays; the change has these problems:\n");
    printProblems(problems, watch.folder, stderr);
    return false;
  }
  printProblems(fresh.warnings, watch.folder, stderr);
  watch.replaced = std::move(watch.shown);
  watch.shown = std::move(fresh);
  issueTable(watch.shown);
  useEmbeddedTable(watch.shown.table.data(), int32_t(watch.shown.table.size()));
  std::fprintf(stderr, "%s: reloaded\n", watch.folder.c_str());
  return true;
}
