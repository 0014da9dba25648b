// quorvel pack DIR -o NAME.qvi: checks an issue folder exactly as the build does and writes
// it, converted as the program carries it, with its manifest, as one issue file that every
// viewer opens (quorvel NAME.qvi). With --program it writes a copy of the running viewer
// with the issue inside, a program that shows that issue and needs nothing else; with --web
// the folder to put on a web host, the viewer's page with the issue inside. It never writes
// over a file that is there (a page only with --force).
#include "apps/quorvel/pack.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "apps/quorvel/pack_web.h"
#include "issue/issue_file.h"
#include "platform/file.h"

namespace {

constexpr const char* packUsage =
    "usage: quorvel pack DIR -o NAME.qvi\n"
    "       quorvel pack DIR --program -o NAME\n"
    "       quorvel pack DIR --web -o OUTDIR [--force] [--page FILE]\n"
    "  checks the issue folder DIR as the build does and writes it as one issue file, which\n"
    "  quorvel NAME.qvi shows, or with --program as a copy of this viewer that shows that\n"
    "  issue; NAME must not exist yet. With --web it writes OUTDIR/index.html, the viewer's\n"
    "  web page with the issue inside, to put on any web host or open from the disk (an\n"
    "  index.html there is replaced only with --force); the page is the one installed with\n"
    "  the viewer, or FILE\n";

int packUsageError(const char* what, const char* value) {
  std::fprintf(stderr, "quorvel pack: %s%s%s\n", what, value ? " " : "", value ? value : "");
  std::fputs(packUsage, stderr);
  return 2;
}

bool endsWith(const std::string& text, const char* tail) {
  size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

}  // namespace

int packCommand(int argc, char** argv) {
  std::string folder, output, page;
  bool program = false, web = false, force = false, pageGiven = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (std::strcmp(word, "--program") == 0) {
      program = true;
    } else if (std::strcmp(word, "--web") == 0) {
      web = true;
    } else if (std::strcmp(word, "--force") == 0) {
      force = true;
    } else if (std::strcmp(word, "-o") == 0 || std::strcmp(word, "--output") == 0) {
      if (i + 1 >= argc) return packUsageError("missing value for", word);
      if (!output.empty()) return packUsageError("-o is given twice", nullptr);
      output = argv[++i];
      if (output.empty()) return packUsageError("-o takes a file name, not an empty name", nullptr);
    } else if (std::strcmp(word, "--page") == 0) {
      if (i + 1 >= argc) return packUsageError("missing value for", word);
      if (pageGiven) return packUsageError("--page is given twice", nullptr);
      page = argv[++i];
      pageGiven = true;
      if (page.empty()) return packUsageError("--page takes a file name, not an empty name", nullptr);
    } else if (std::strcmp(word, "--help") == 0) {
      std::fputs(packUsage, stdout);
      return 0;
    } else if (word[0] == '-' && word[1]) {
      return packUsageError("unknown option", word);
    } else if (folder.empty()) {
      folder = word;
      if (folder.empty()) return packUsageError("the issue folder is not an empty name", nullptr);
    } else {
      return packUsageError("unexpected argument", word);
    }
  }
  if (program && web) return packUsageError("--program and --web exclude each other", nullptr);
  if (force && !web)
    return packUsageError("--force goes with --web (an issue file or a program is never written over a file)", nullptr);
  if (pageGiven && !web) return packUsageError("--page goes with --web", nullptr);
  if (folder.empty()) return packUsageError("which issue folder?", nullptr);
  if (output.empty()) {
    const char* needed = web ? "-o OUTDIR is needed" : program ? "-o NAME is needed" : "-o NAME.qvi is needed";
    return packUsageError(needed, nullptr);
  }
  if (!program && !web && !endsWith(output, ".qvi"))
    return packUsageError("an issue file's name ends in .qvi (so that viewers and file managers know it), not",
                          output.c_str());
  // The page is looked for before the folder is read, so that a missing one is said first.
  std::string looked;
  if (web && (page = findWebPage(page, looked)).empty()) {
    std::fprintf(stderr,
                 "quorvel pack: --web needs the viewer's web page, which is not installed (looked for %s); build it "
                 "with tools/setup.sh web, or name it with --page FILE\n",
                 looked.c_str());
    return 1;
  }
  IssueData issue;
  if (!readIssueFolderTelling(folder, issue, stderr)) return 2;
  std::string error;
  if (web) {
    std::string written;
    if (!writeWebFolder(issue, page, output, force, written, error)) {
      std::fprintf(stderr, "quorvel pack: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s: the web page of %s\n", written.c_str(), issueTitle(issue.manifest).c_str());
    return 0;
  }
  if (program ? !writeIssueProgram(programFilePath(), output, issue, error) : !writeIssueFile(output, issue, error)) {
    std::fprintf(stderr, "quorvel pack: %s %s\n", output.c_str(), error.c_str());
    return 1;
  }
  if (program)
    std::printf("%s: a viewer of %s\n", output.c_str(), issueTitle(issue.manifest).c_str());
  else
    std::printf("%s: %s, %zu bytes\n", output.c_str(), issueTitle(issue.manifest).c_str(),
                issueFileBytes(issue).size());
  return 0;
}
