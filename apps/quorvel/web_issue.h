// The issue the browser's page shows: the one its address asks for (?issue=NAME.qvi, fetched
// from the page's own site), the one `quorvel pack --web` put into the page, else the issue
// built in; and any issue file the reader drops on the page or chooses while reading. Each
// is read by the issue file's reader (parseIssueFile), which refuses anything malformed;
// the page says why in words. Main thread.
#pragma once

#include "viewer/viewer.h"

// Before the viewer starts: puts the issue the page asks for in place of the one built in.
// A fault (the address cannot be fetched, the file is refused) is told on the page, which
// then waits until the reader drops or chooses an issue file that can be shown.
void webStartIssue();
// Sets viewer.reload so that an issue file dropped or chosen while reading is shown from
// its first page (a refused one is told on the page; the issue shown stays).
void webWatchDrops(Viewer& viewer);
