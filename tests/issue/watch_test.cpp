// --watch: a changed folder is taken up after its files stand still, a change that fails
// its checks leaves the last good issue in place (a FIFO saved in a file's place too, at
// once), a folder broken from the start is shown once mended, and the viewer keeps its
// page and, where the page still has it, its scroll position.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "issue/runtime.h"
#include "platform/embedded.h"
#include "tests/support/support.h"
#include "viewer/viewer.h"

namespace {

namespace fs = std::filesystem;

class IssueWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("quorvel-watch-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::copy(QUORVEL_EXAMPLE_DIR, folder, fs::copy_options::recursive);
    IssueData data;
    ASSERT_TRUE(showIssueFolder(folder.string(), data));
    watchStart(watch, folder.string(), std::move(data));
  }
  void TearDown() override {
    useEmbeddedTable(nullptr, 0);
    fs::remove_all(folder);
  }
  void write(const char* name, const std::string& text) { ASSERT_TRUE(writeFileText((folder / name).string(), text)); }
  static std::string lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  }
  static std::string embedded(const char* name) {
    EmbeddedData data = findEmbeddedData(name);
    return std::string(reinterpret_cast<const char*>(data.bytes), data.size);
  }
  fs::path folder;
  IssueWatch watch;
};

TEST_F(IssueWatchTest, TakesUpAChangeOnceTheFilesStandStill) {
  EXPECT_FALSE(watchPoll(watch, 0.0));
  write("pages/page03.txt", "a new chart\n");
  EXPECT_FALSE(watchPoll(watch, 0.05));  // not yet time to look
  EXPECT_FALSE(watchPoll(watch, 0.11));  // seen, and looked at again before reading
  EXPECT_TRUE(watchPoll(watch, 0.22));   // 0.22 s after the change: well within half a second
  EXPECT_EQ(embedded("pages/page03.txt"), "a new chart\n");
  EXPECT_FALSE(watchPoll(watch, 0.33));  // nothing changed since
}

TEST_F(IssueWatchTest, AFailingChangeKeepsTheLastGoodIssue) {
  write("pages/page03.txt", "good\n");
  watchPoll(watch, 0.11);
  ASSERT_TRUE(watchPoll(watch, 0.22));
  write("pages/page03.txt", std::string(81, 'x') + "\n");
  EXPECT_FALSE(watchPoll(watch, 0.33));
  EXPECT_FALSE(watchPoll(watch, 0.44));  // read, refused, its problem printed
  EXPECT_EQ(embedded("pages/page03.txt"), "good\n");
  EXPECT_FALSE(watchPoll(watch, 0.55));  // and not read again until the next change
  write("pages/page03.txt", "fixed\n");
  EXPECT_FALSE(watchPoll(watch, 0.66));
  EXPECT_TRUE(watchPoll(watch, 0.77));
  EXPECT_EQ(embedded("pages/page03.txt"), "fixed\n");
}

TEST_F(IssueWatchTest, AFifoInPlaceOfAnyFileIsRefusedAtOnce) {
  alarm(30);  // a read that waits for the FIFO's writer ends the test here
  double now = 0;
  for (const IssueFileRule& rule : issueFileRules) {
    const char* name = fs::exists(folder / rule.folderNames[0]) ? rule.folderNames[0] : rule.folderNames[1];
    SCOPED_TRACE(name);
    std::string before = embedded(rule.name);
    fs::rename(folder / name, folder / "aside");
    ASSERT_EQ(mkfifo((folder / name).string().c_str(), 0644), 0) << std::strerror(errno);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(watchPoll(watch, now += 0.11));
    EXPECT_FALSE(watchPoll(watch, now += 0.11));  // read and refused
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    EXPECT_EQ(embedded(rule.name), before);
    fs::remove(folder / name);
    fs::rename(folder / "aside", folder / name);
    watchPoll(watch, now += 0.11);
    EXPECT_TRUE(watchPoll(watch, now += 0.11));
  }
  alarm(0);
}

TEST_F(IssueWatchTest, AFolderBrokenFromTheStartIsShownOnceMended) {
  std::string builtIn;
  for (int32_t i = 0; i < embeddedEntryCount; ++i)
    if (std::strcmp(embeddedEntries[i].name, "pages/page03.txt") == 0)
      builtIn.assign(reinterpret_cast<const char*>(embeddedEntries[i].bytes), embeddedEntries[i].size);
  write("pages/page03.txt", std::string(81, 'x') + "\n");
  IssueData data;
  ASSERT_FALSE(showIssueFolder(folder.string(), data));
  watchStart(watch, folder.string(), IssueData{});
  EXPECT_EQ(embedded("pages/page03.txt"), builtIn);  // meanwhile, the issue built in
  EXPECT_FALSE(watchPoll(watch, 0.0));
  EXPECT_FALSE(watchPoll(watch, 0.11));  // nothing saved: nothing read
  write("pages/page03.txt", "mended\n");
  EXPECT_FALSE(watchPoll(watch, 0.22));
  EXPECT_TRUE(watchPoll(watch, 0.33));
  EXPECT_EQ(embedded("pages/page03.txt"), "mended\n");
  std::ifstream module(folder / "issue.xm", std::ios::binary);
  EXPECT_EQ(embedded("issue.xm"), std::string(std::istreambuf_iterator<char>(module), {}));  // the folder's, whole
}

TEST_F(IssueWatchTest, TheViewerKeepsItsPageAndScrollPosition) {
  static Viewer viewer;
  write("pages/page04.txt", lines(200));
  watchPoll(watch, 0.11);
  ASSERT_TRUE(watchPoll(watch, 0.22));
  reloadIssue(viewer);  // as at start: page 1
  EXPECT_EQ(viewer.state.currentPage, 1);
  loadPage(viewer, 4);
  viewer.state.view.firstLine = 120;
  viewer.state.view.pixelOffset = 5;

  // Still long enough: the page stays where it was.
  write("pages/page04.txt", "changed\n" + lines(199));
  watchPoll(watch, 0.33);
  ASSERT_TRUE(watchPoll(watch, 0.44));
  reloadIssue(viewer);
  EXPECT_EQ(viewer.state.currentPage, 4);
  EXPECT_EQ(viewer.state.view.lineCount, 200);
  EXPECT_EQ(viewer.state.view.firstLine, 120);
  EXPECT_EQ(viewer.state.view.pixelOffset, 5);
  EXPECT_EQ(viewer.viewLines.lines[0], "changed");

  // Shorter than the position: the page shows its end, as End would put it.
  write("pages/page04.txt", lines(100));
  watchPoll(watch, 0.55);
  ASSERT_TRUE(watchPoll(watch, 0.66));
  reloadIssue(viewer);
  EXPECT_EQ(viewer.state.currentPage, 4);
  EXPECT_EQ(viewer.state.view.lineCount, 100);
  EXPECT_EQ(viewer.state.view.firstLine, 100 - 33);
}

}  // namespace
