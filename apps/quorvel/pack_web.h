// quorvel pack DIR --web -o OUTDIR: the folder to put on a web host, the viewer's page with
// the issue inside it.
#pragma once
#include <string>

#include "issue/folder.h"

// The page template: at page when it is given, else the one installed with the viewer
// (share/quorvel/web/index.html beside its bin/ folder; on Windows web/index.html beside
// quorvel.exe) or, for a viewer run from its build
// tree, the page the browser build made beside it (build-web/site/index.html). Empty, with
// looked naming the places tried, when there is none.
std::string findWebPage(const std::string& page, std::string& looked);

// Writes folder/index.html (the folder made when it is not there): the page at page with the
// issue in it, which shows that issue wherever it is served from and opened from the disk.
// An index.html there already is replaced only when replace is true. False with error
// saying why (written names the file either way).
bool writeWebFolder(const IssueData& issue, const std::string& page, const std::string& folder, bool replace,
                    std::string& written, std::string& error);
