// The viewer program. Without options it shows the issue carried inside it and asks
// whether to go full screen; the options choose the display, the window's scale, whether
// the cover and the music come first, or an issue folder in place of the one built in
// (--issue DIR, with --watch reloading it whenever its files change).
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/quorvel/pack.h"
#include "issue/issue_file.h"
#include "issue/manifest.h"
#include "issue/runtime.h"
#include "platform/arguments.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/messages.h"
#include "platform/version.h"
#include "viewer/viewer.h"
#ifdef __EMSCRIPTEN__
#include "apps/quorvel/reader.h"
#include "apps/quorvel/web_issue.h"
#endif

namespace {

Viewer viewer;  // large: static storage for the whole run
IssueWatch watch;
IssueData issue;  // the folder's issue, looked up for the whole run

constexpr int32_t largestScale = 16;

// Where the description of an issue's folder is, as the release installs it.
#ifdef _WIN32
#define QUORVEL_FORMAT_DOC "issue-format.md, beside quorvel.exe"
#else
#define QUORVEL_FORMAT_DOC "/usr/share/doc/quorvel/issue-format.md"
#endif

constexpr const char* usage =
    "usage: quorvel [options] [ISSUE]\n"
    "       quorvel pack DIR -o NAME.qvi\n"
    "       quorvel pack DIR --program -o NAME\n"
    "       quorvel pack DIR --web -o OUTDIR [--force]\n"
    "  ISSUE           an issue file (NAME.qvi) or folder to show, as --issue does\n"
    "  --window        open in a window, without asking\n"
    "  --fullscreen    open full screen, without asking\n"
    "  --scale N       the window at N times 800 x 600 (1 to 16; by default the largest\n"
    "                  that fits the desktop)\n"
    "  --no-intro      start on page 1 at once, without the cover\n"
    "  --no-music      start with the music off (F11 switches it on)\n"
    "  --issue DIR     show the issue in folder DIR, or the issue file NAME.qvi, instead of\n"
    "                  the one built in; a folder with problems lists them, a damaged file\n"
    "                  says what is wrong; both exit with 2\n"
    "  --watch         with --issue: reload pages, ticker and pictures when they change; a\n"
    "                  folder with problems is listed and shown once they are mended\n"
    "  -h, --help      this text\n"
    "  --version       the program's version\n"
    "pack writes the issue folder DIR, checked as the build checks it, as one issue file\n"
    "NAME.qvi that every build of the viewer shows, or with --program as a copy of this\n"
    "viewer that shows the issue and needs nothing else (it never writes over a file), or\n"
    "with --web as OUTDIR/index.html, the viewer's web page with the issue inside\n"
    "(quorvel pack --help says more).\n"
    "How an issue is made: " QUORVEL_FORMAT_DOC "\n";

// A changed manifest's music rules count from the next music switch, as a changed module
// does; the window keeps its title.
IssueChange pollWatch(void*) {
  if (!watchPoll(watch, clockSeconds())) return issueSame;
  viewer.start.musicMode = shownManifest().music;
  return issueChanged;
}

void say(const char* line) { std::fprintf(stderr, "quorvel: %s\n", line); }

// Why no display could be opened, as far as the environment tells.
std::string displayTrouble() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wayland || !*wayland)) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  if (x && *x) return std::string("no display could be used at DISPLAY=") + x;
  return std::string("no display could be used at WAYLAND_DISPLAY=") + wayland;
}

// One line saying what is wrong, then the usage: a usage error ends with 2.
int usageError(const char* what, const char* value) {
  if (what) std::fprintf(stderr, "quorvel: %s%s%s\n", what, value ? " " : "", value ? value : "");
  std::fputs(usage, stderr);
  return 2;
}

bool wholeNumber(const char* text, int32_t low, int32_t high, int32_t& value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!text[0] || *end || v < low || v > high) return false;
  value = int32_t(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  programArguments(&argc, &argv);  // UTF-8 everywhere, so that --issue takes any folder name
  programMessages("QUORVEL");      // a window program's own console, or a box at the end
  if (argc >= 2 && std::strcmp(argv[1], "pack") == 0) return packCommand(argc - 1, argv + 1);
  enum {
    optionScale = 256,
    optionIssue,
    optionWindow,
    optionFullScreen,
    optionNoIntro,
    optionNoMusic,
    optionWatch,
    optionHelp,
    optionVersion,
  };
  static const option options[] = {
      {"window", no_argument, nullptr, optionWindow},
      {"fullscreen", no_argument, nullptr, optionFullScreen},
      {"scale", required_argument, nullptr, optionScale},
      {"no-intro", no_argument, nullptr, optionNoIntro},
      {"no-music", no_argument, nullptr, optionNoMusic},
      {"issue", required_argument, nullptr, optionIssue},
      {"watch", no_argument, nullptr, optionWatch},
      {"help", no_argument, nullptr, optionHelp},
      {"version", no_argument, nullptr, optionVersion},
      {nullptr, 0, nullptr, 0},
  };
  StartOptions& start = viewer.start;
  std::string folder;
  bool watching = false;
  opterr = 0;  // the messages below say it in one line of our own
  for (int c; (c = getopt_long(argc, argv, "h", options, nullptr)) != -1;) {
    switch (c) {
      case optionWindow:
      case optionFullScreen: {
        int32_t choice = c == optionWindow ? displayWindow : displayFullScreen;
        if (start.displayChoice != displayAsk && start.displayChoice != choice)
          return usageError("--window and --fullscreen exclude each other", nullptr);
        start.displayChoice = choice;
        break;
      }
      case optionScale:
        if (!wholeNumber(optarg, 1, largestScale, start.scale))
          return usageError("--scale takes a whole number from 1 to 16, not", optarg);
        break;
      case optionNoIntro: start.intro = false; break;
      case optionNoMusic: start.music = false; break;
      case optionIssue:
        // An empty name would quietly show the issue built in.
        if (!optarg[0]) return usageError("--issue takes a folder, not an empty name", nullptr);
        folder = optarg;
        break;
      case optionWatch: watching = true; break;
      case 'h':
      case optionHelp: std::fputs(usage, stdout); return 0;
      case optionVersion: std::printf("quorvel %s\n", quorvelVersion); return 0;
      default:
        // optopt names a known option that lacks its value; otherwise the word is unknown.
        if (optopt == optionScale || optopt == optionIssue) return usageError("missing value for", argv[optind - 1]);
        return usageError("unknown option", argv[optind - 1]);
    }
  }
  // One issue named on its own: what a file manager or a drop on the program hands over.
  if (optind < argc && folder.empty() && argv[optind][0]) folder = argv[optind++];
  if (optind < argc) return usageError("unexpected argument", argv[optind]);
  if (watching && folder.empty()) return usageError("--watch needs --issue DIR", nullptr);
  uint64_t folderSize;
  if (watching && fileKindAt(folder.c_str(), &folderSize) == fileRegular)
    return usageError("--watch watches an issue folder; an issue file does not change, not", folder.c_str());
  // A program that quorvel pack --program made shows the issue inside it, unless told
  // otherwise.
  const char* self = programFilePath();
  if (folder.empty() && programHoldsIssue(self) && !showIssue(self, issue)) return 2;
  if (!folder.empty()) {
    if (!showIssue(folder, issue)) {
      // Watched, a folder with problems is shown once they are mended, as a failing change
      // is; one that is not there at all is more likely a mistyped name.
      uint64_t size;
      if (!watching || fileKindAt(folder.c_str(), &size) != fileDirectory) return 2;
      issue = IssueData{};
      std::fprintf(stderr, "quorvel: the issue built in is shown until %s passes its checks; mend the files and save\n",
                   folder.c_str());
    }
    if (watching) {
      watchStart(watch, folder, std::move(issue));
      viewer.reload = IssueReload{pollWatch, nullptr};
    }
  }
#ifdef __EMSCRIPTEN__
  // The page's issue: the one its address names or the page carries, and later any the
  // reader drops on the page.
  webStartIssue();
  webWatchDrops(viewer);
#endif
  // The title and the music's rules from the manifest of the issue shown (the one built in
  // has none: QUORVEL, by the viewer's rules).
  IssueManifest manifest = shownManifest();
  std::string title = issueTitle(manifest);
  start.title = title.c_str();
  start.musicMode = manifest.music;
  start.say = say;
#ifdef __EMSCRIPTEN__
  readerAttach(viewer);  // the page's words for screen readers
#endif
  int code = runViewer(viewer);
  if (code == -1)
    std::fprintf(stderr,
                 "quorvel: cannot open a display (%s); set DISPLAY, or use quorvel-capture to draw frames "
                 "without one\n",
                 displayTrouble().c_str());
  return code;
}
