// play's parts that need no sound device: the escape sequences and the key table, the
// lists' text, and how the status line writes the muted channels and the meter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "apps/quorvel-xm/play_keys.h"
#include "apps/quorvel-xm/playlist.h"
#include "apps/quorvel-xm/status_line.h"

// The first word of the messages (the program has it from its command line's file).
extern const char* const program;
// The extern declaration gives this constant external linkage. A const at namespace scope is
// otherwise internal in C++, and code in another translation unit that refers to program would not
// link.
const char* const program = "quorvel-xm";

namespace {

// Each row gives the same bytes to both functions: escapeEnded says whether the sequence is
// complete, keyOfEscape what it reads as so far. A lone ESC is unfinished yet already reads as
// Escape, while "[5" stays unknown until its "~" makes it Page Up. "[1;5C" is complete but
// unknown, so an arrow with parameters does not pass for a plain one.
TEST(PlayKeys, EscapeSequences) {
  struct Case {
    const char* after;  // the bytes after ESC
    bool ended;
    int key;
  };
  for (Case c : {Case{"", false, keyEscape}, Case{"[", false, keyUnknown}, Case{"[A", true, keyUp},
                 Case{"[B", true, keyDown}, Case{"[C", true, keyRight}, Case{"[D", true, keyLeft},
                 Case{"OC", true, keyRight}, Case{"OD", true, keyLeft},  // the terminal's application mode
                 Case{"[5", false, keyUnknown}, Case{"[5~", true, keyPageUp}, Case{"[6~", true, keyPageDown},
                 Case{"[3~", true, keyUnknown}, Case{"x", true, keyUnknown}, Case{"[1;5C", true, keyUnknown}}) {
    SCOPED_TRACE(c.after);
    int n = int(std::strlen(c.after));
    EXPECT_EQ(c.ended, escapeEnded(c.after, n));
    EXPECT_EQ(c.key, keyOfEscape(c.after, n));  // also what a sequence cut short by the wait reads as
  }
}

// Letters are matched by case: 'l' toggles the loop, 'L' does nothing. A key without an action
// gives actionNone with amount 0.
TEST(PlayKeys, WhatEachKeyDoes) {
  struct Case {
    int key;
    PlayAction action;
    // What it counts depends on the action: seconds for a seek, a signed step for order, file,
    // volume and selection, a channel counted from 0 for a mute. So '1' gives 0 and '0', the tenth
    // channel, gives 9.
    int amount;
  };
  for (Case c : {Case{' ', actionPause, 0}, Case{'q', actionQuit, 0}, Case{keyEscape, actionQuit, 0},
                 Case{keyLeft, actionSeek, -10}, Case{keyRight, actionSeek, 10}, Case{keyUp, actionSeek, 60},
                 Case{keyDown, actionSeek, -60}, Case{',', actionOrder, -1}, Case{'.', actionOrder, 1},
                 Case{keyPageUp, actionOrder, -1}, Case{keyPageDown, actionOrder, 1}, Case{'n', actionFile, 1},
                 Case{'p', actionFile, -1}, Case{'+', actionVolume, 1}, Case{'-', actionVolume, -1},
                 Case{'1', actionMute, 0}, Case{'9', actionMute, 8}, Case{'0', actionMute, 9},
                 Case{'[', actionSelect, -1}, Case{']', actionSelect, 1}, Case{'m', actionMuteSelected, 0},
                 Case{'s', actionSolo, 0}, Case{'u', actionUnmuteAll, 0}, Case{'l', actionLoop, 0},
                 Case{'z', actionShuffle, 0}, Case{'h', actionHelp, 0}, Case{'?', actionHelp, 0},
                 Case{'x', actionNone, 0}, Case{'L', actionNone, 0}, Case{keyUnknown, actionNone, 0}}) {
    SCOPED_TRACE(c.key);
    KeyAction what = actionOfKey(c.key);
    EXPECT_EQ(c.action, what.action);
    EXPECT_EQ(c.amount, what.amount);
  }
  // The help names every key the table has.
  std::string help;
  // The help is an array of lines ended by a null pointer.
  for (const char* const* line = playKeyHelp; *line; ++line) help += std::string(*line) + "\n";
  // The single letters are searched with spaces around them, since a bare "m" or "s" would also be
  // found inside the words of the descriptions.
  for (const char* word : {"space", "left right", "down up", ", .", "Page Up", "p n", "- +", "1..9 0", "[ ]", "  m ",
                           "  s ", "  u ", "  l ", "  z ", "h ?", "q Escape"})
    EXPECT_NE(std::string::npos, help.find(word)) << word;
}

// The list's text comes from memory, with its folder given apart, so the paths expected here need
// not exist on disk.
TEST(Playlist, Lines) {
  struct Case {
    const char* what;
    std::string text;
    std::string folder;
    std::vector<std::string> entries;
    std::vector<std::string> problems;  // "line: text"
  };
  // One byte over the limit and exactly at it: the first line is left out with a problem, the
  // second is kept, and reading goes on to z.xm. The expected message spells out 4096, so it must
  // change along with listLineMost.
  std::string tooLong(listLineMost + 1, 'a');
  std::string justFits(listLineMost, 'a');
  const Case cases[] = {
      {"relative, from the list's folder", "a.xm\nsub/b.xm\n", "lists/", {"lists/a.xm", "lists/sub/b.xm"}, {}},
      {"in the current folder", "a.xm", "", {"a.xm"}, {}},
      {"absolute paths as they are", "/music/a.xm\nC:\\mods\\b.xm\n", "lists/", {"/music/a.xm", "C:/mods/b.xm"}, {}},
      {"comments, blanks, CR LF and a byte order mark",
       "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:120,Song\r\n  a.xm  \r\n\r\n   \n# b.xm\n",
       "",
       {"a.xm"},
       {}},
      {"backslashes", "sub\\c.xm\n", "l/", {"l/sub/c.xm"}, {}},
      {"URLs and lists are not read", "http://x/a.xm\nother.m3u\nb.xm\n", "", {"b.xm"},
       {"1: not a file: http://x/a.xm", "2: a list in a list is not read: other.m3u"}},
      {"a line too long", tooLong + "\n" + justFits + "\nz.xm", "", {justFits, "z.xm"},
       {"1: longer than 4096 bytes"}},
      {"empty", "", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListText list = readListText(c.text.data(), c.text.size(), c.folder);
    std::vector<std::string> entries, problems;
    for (const ListEntry& e : list.entries) entries.push_back(e.path);
    for (const ListProblem& p : list.problems) problems.push_back(std::to_string(p.line) + ": " + p.text);
    EXPECT_EQ(c.entries, entries);
    EXPECT_EQ(c.problems, problems);
  }
  // Entries beyond the most a list holds: one problem, the rest left out.
  std::string many;
  // Five entries too many: the first one over, on line listEntriesMost + 1, is reported, and the
  // four after it add no problem of their own.
  for (int i = 0; i < listEntriesMost + 5; ++i) many += "m" + std::to_string(i) + ".xm\n";
  ListText list = readListText(many.data(), many.size(), "");
  EXPECT_EQ(size_t(listEntriesMost), list.entries.size());
  ASSERT_EQ(1u, list.problems.size());
  EXPECT_EQ(listEntriesMost + 1, list.problems[0].line);
  EXPECT_EQ(3, list.entries[2].line);
  // Only the extension at the very end counts, in either case; a bare "m3u" without a dot is no
  // list.
  for (const char* name : {"a.m3u", "B.M3U8", "dir.m3u/x.M3u"}) EXPECT_TRUE(isPlaylist(name)) << name;
  for (const char* name : {"a.xm", "m3u", "a.m3u.xm", "a.m3"}) EXPECT_FALSE(isPlaylist(name)) << name;
}

// Bit n stands for channel n + 1, and bits past the channel count are ignored. 0b1110110 has bits
// 1, 2, 4, 5 and 6 set, which gives "mute 2-3,5-7". With all but one of several channels muted the
// text names the one left, as "solo 4"; a single muted channel is still "mute 1".
TEST(StatusLineText, MutedChannelsAndMeter) {
  struct Case {
    uint32_t muted;
    int channels;
    const char* text;
  };
  for (Case c : {Case{0, 8, ""}, Case{1u << 2, 8, "mute 3"}, Case{0b1110110u, 8, "mute 2-3,5-7"},
                 Case{~(1u << 3), 8, "solo 4"}, Case{~0u, 8, "mute 1-8"}, Case{1u << 9, 4, ""},
                 Case{~0u & ~1u, 32, "solo 1"}, Case{1, 1, "mute 1"}, Case{0x80000000u, 32, "mute 32"}}) {
    char text[128];
    mutedText(c.muted, c.channels, text, sizeof text);
    EXPECT_STREQ(c.text, text) << c.muted << " of " << c.channels;
  }
  // The levels sit at the edges of the shades: 0 alone is blank, 1 already shows a dot, and 254
  // still shares '%' with 128 while 255 gets '@'.
  struct Shade {
    int level;
    char shade;
  };
  // 255 full scale; each step down is 6 dB (half the level).
  for (Shade s : {Shade{0, ' '}, Shade{1, '.'}, Shade{2, '.'}, Shade{4, ':'}, Shade{64, '*'}, Shade{128, '%'},
                  Shade{254, '%'}, Shade{255, '@'}})
    EXPECT_EQ(s.shade, meterShade(s.level)) << s.level;
}

}  // namespace
