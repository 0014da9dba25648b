// play's lists: the files of the command line with each .m3u or .m3u8 list among them read
// into the files it names. Main thread.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A list holds at most this many entries and lines of at most this many bytes; a list file
// of more than listBytesMost is not read.
constexpr int listEntriesMost = 10000;
constexpr size_t listLineMost = 4096;
constexpr size_t listBytesMost = size_t(16) << 20;

struct ListEntry {
  std::string path;
  int line;  // 1 for the first
};

struct ListProblem {
  int line;
  std::string text;  // what is wrong with the line, e.g. "longer than 4096 bytes"
};

struct ListText {
  std::vector<ListEntry> entries;
  std::vector<ListProblem> problems;
};

// Whether the path names a list (by its extension, .m3u or .m3u8, in any case).
bool isPlaylist(const char* path);
// The entries of a list's text: one path a line (LF or CR LF), a byte order mark at the
// start, blank lines and lines starting with # (comments, #EXTM3U and #EXTINF) left out;
// a relative path is taken from `folder` (the list's, "" for the current one), and a \ in
// it as a /. Lines too long, URLs and lists in the list are problems, left out; entries
// after the first listEntriesMost are one problem.
ListText readListText(const char* text, size_t size, const std::string& folder);

// The command line's files with every list replaced by its entries. A list that cannot be
// read, its problems and the entries that name no file are said on stderr, and left out;
// *skipped then true.
std::vector<std::string> expandLists(char* const* files, int count, bool* skipped);
