// An issue folder shown at run time (--issue DIR) and, with --watch, reloaded when its
// files change. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "issue/folder.h"

// Reads and checks the folder and puts it in place of the built-in issue. On failure every
// problem is printed to standard error and false is returned: the caller exits with 2.
bool showIssueFolder(const std::string& folder, IssueData& data);
// The same for a folder or an issue file (NAME.qvi, as quorvel pack writes it): a file's
// fault is printed as "PATH: what is wrong", one line.
bool showIssue(const std::string& path, IssueData& data);

struct IssueFileStamp {
  bool present;
  int64_t modified;  // the file system's own units
  uint64_t size;
};

struct IssueWatch {
  std::string folder;
  IssueData shown;     // the issue on screen
  IssueData replaced;  // the one before it, kept until the viewer has let go of it
  std::vector<IssueFileStamp> stamps;  // of every name an issue file may have
  double nextPoll;      // seconds
  bool settling;        // a change was seen; it is read once the files stand still
};

// Seconds between looks at the files; a change is read one look after it was seen, so
// that a file still being written is not taken half-way. Both together stay well under
// the half second in which a change shows.
constexpr double watchInterval = 0.1;

// Starts watching the folder of an issue that showIssueFolder has put in place, or, with
// shown empty (the folder had problems), shows the issue built in until it passes.
void watchStart(IssueWatch& watch, const std::string& folder, IssueData&& shown);
// Looks at the files when it is time (now in seconds). True when a changed issue passed its
// checks and is now in place of the old one: the viewer must take it up before the next
// look. A change that fails its checks prints its problems and leaves the shown issue.
bool watchPoll(IssueWatch& watch, double now);
