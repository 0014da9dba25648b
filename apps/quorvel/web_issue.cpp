// The page's issue: the bytes come from page.js (fetched, carried in the page, dropped or
// chosen), are checked here by the issue file's reader and put in place of the issue built
// in.
#include "apps/quorvel/web_issue.h"

#include <emscripten.h>

#include <string>
#include <utility>
#include <vector>

#include "issue/issue_file.h"
#include "issue/manifest.h"
#include "platform/embedded.h"

namespace {

IssueData shown;     // the issue on screen
IssueData replaced;  // the one before it, kept until the viewer has let go of it

}  // namespace

// Suspends the program until the page has the bytes of the issue it starts with: their
// count, or -1 when the page asks for none (the issue built in). No more than limit bytes
// are ever taken.
EM_JS(int32_t, webIssueWait, (double limit), {
  return Asyncify.handleSleep(function(wakeUp) { quorvelPage.startIssue(limit, wakeUp); });
});
// The count of bytes of an issue file dropped or chosen since the last look, or -1.
EM_JS(int32_t, webIssueDropped, (double limit), { return quorvelPage.droppedIssue(limit); });
// Copies the bytes the last call counted to memory at to.
EM_JS(void, webIssueTake, (uint8_t* to), { quorvelPage.takeIssue(to); });
EM_JS(void, webIssueRefused, (const char* error), { quorvelPage.issueRefused(UTF8ToString(error)); });
EM_JS(void, webIssueShown, (const char* title), { quorvelPage.issueShown(UTF8ToString(title)); });

namespace {

// The bytes the page counted, read as an issue file and, when they pass, shown.
bool takeIssue(int32_t size) {
  std::vector<uint8_t> bytes(size_t(size > 0 ? size : 0));
  webIssueTake(bytes.data());
  IssueData fresh;
  std::string error;
  if (!parseIssueFile(bytes.data(), bytes.size(), fresh, error)) {
    webIssueRefused(error.c_str());
    return false;
  }
  replaced = std::move(shown);
  shown = std::move(fresh);
  useEmbeddedTable(shown.table.data(), int32_t(shown.table.size()));
  webIssueShown(issueTitle(shownManifest()).c_str());
  return true;
}

IssueChange pollDrops(void* context) {
  int32_t size = webIssueDropped(double(issueFileSizeLimit));
  if (size < 0 || !takeIssue(size)) return issueSame;
  static_cast<Viewer*>(context)->start.musicMode = shownManifest().music;
  return issueAnother;
}

}  // namespace

void webStartIssue() {
  for (int32_t size; (size = webIssueWait(double(issueFileSizeLimit))) >= 0;)
    if (takeIssue(size)) return;
}

void webWatchDrops(Viewer& viewer) { viewer.reload = IssueReload{pollDrops, &viewer}; }
