// The viewer program. Without options it shows the issue carried inside it; --issue DIR
// shows an issue folder instead, read through the build step's own checks, and --watch
// reloads it whenever its files change.
#include <getopt.h>

#include <cstdio>
#include <string>

#include "issue/runtime.h"
#include "platform/clock.h"
#include "viewer/viewer.h"

namespace {

Viewer viewer;  // large: static storage for the whole run
IssueWatch watch;
IssueData issue;  // the folder's issue, looked up for the whole run

constexpr const char* usage =
    "usage: quorvel [--issue DIR [--watch]]\n"
    "  --issue DIR   show the issue in folder DIR (see docs/issue-format.md) instead of the\n"
    "                one built in; a folder with problems lists them and exits with 2\n"
    "  --watch       with --issue: reload pages, ticker and pictures when they change\n"
    "  --help        this text\n";

bool pollWatch(void*) { return watchPoll(watch, clockSeconds()); }

}  // namespace

int main(int argc, char** argv) {
  enum { optionIssue = 'i', optionWatch = 'w', optionHelp = 'h' };
  static const option options[] = {
      {"issue", required_argument, nullptr, optionIssue},
      {"watch", no_argument, nullptr, optionWatch},
      {"help", no_argument, nullptr, optionHelp},
      {nullptr, 0, nullptr, 0},
  };
  std::string folder;
  bool watching = false;
  for (int c; (c = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
    switch (c) {
      case optionIssue: folder = optarg; break;
      case optionWatch: watching = true; break;
      case optionHelp: std::fputs(usage, stdout); return 0;
      default: std::fputs(usage, stderr); return 2;
    }
  }
  if (optind < argc || (watching && folder.empty())) {
    std::fputs(usage, stderr);
    return 2;
  }
  if (!folder.empty()) {
    if (!showIssueFolder(folder, issue)) return 2;
    if (watching) {
      watchStart(watch, folder, std::move(issue));
      viewer.reload = IssueReload{pollWatch, nullptr};
    }
  }
  return runViewer(viewer);
}
