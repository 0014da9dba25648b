// Reading .m3u lists: the text split into lines and checked, and each list on the command
// line read whole (bounded) and put in its place.
#include "apps/quorvel-xm/playlist.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "apps/quorvel-xm/options.h"
#include "platform/error_text.h"
#include "platform/file.h"

namespace {

// Turns the names on the command line into one flat list of paths. expandLists passes plain names
// through; for a list it gets the bytes from readListFile and gives them to readListText, which
// cuts them into lines for addLine. A line becomes an entry, a problem or nothing; expandLists
// then prints the problems and drops entries whose file is missing. Order is kept, so a list's
// files stand where the list stood. endsWith lowers just the path's letters, so the ending passed
// to it must be in lower case.
bool endsWith(const char* text, const char* end) {
  size_t n = std::strlen(text), m = std::strlen(end);
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i) {
    char a = text[n - m + i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (a != end[i]) return false;
  }
  return true;
}

// C:song.xm, with no slash after the colon, counts as relative and gets the list's folder put in
// front.
bool isAbsolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return true;
  // A drive letter (C:/ or C:\, a \ already turned into /).
  return path.size() >= 3 && path[1] == ':' && path[2] == '/' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The folder of a path, with its / at the end; "" for a name alone.
std::string folderOf(const char* path) {
  const char* slash = nullptr;
  for (const char* at = path; *at; ++at)
    if (*at == '/' || *at == '\\') slash = at;
  return slash ? std::string(path, size_t(slash - path) + 1) : std::string();
}

void addLine(ListText& list, const char* begin, size_t size, int line, const std::string& folder) {
  // Measured on the raw line, with its blanks and any CR, and before the copy, so an overlong line
  // is never duplicated in memory.
  if (size > listLineMost) {
    list.problems.push_back({line, "longer than " + std::to_string(listLineMost) + " bytes"});
    return;
  }
  std::string entry(begin, size);
  while (!entry.empty() && (entry.back() == '\r' || entry.back() == ' ' || entry.back() == '\t')) entry.pop_back();
  size_t first = entry.find_first_not_of(" \t");
  // A line of blanks alone was emptied by the trimming above, so the search finds nothing. A #
  // after leading blanks still starts a comment.
  if (first == std::string::npos || entry[first] == '#') return;
  entry.erase(0, first);
  if (entry.find("://") != std::string::npos) {
    list.problems.push_back({line, "not a file: " + entry});
    return;
  }
  for (char& c : entry)
    if (c == '\\') c = '/';
  // Refusing nested lists means that reading never recurses, so two lists naming each other cannot
  // loop.
  if (isPlaylist(entry.c_str())) {
    list.problems.push_back({line, "a list in a list is not read: " + entry});
    return;
  }
  if (int(list.entries.size()) == listEntriesMost) {
    // When the last problem is already this one, the line is dropped silently; otherwise a list of
    // 50000 paths would print 40000 messages.
    if (list.problems.empty() || list.problems.back().text.rfind("more than", 0) != 0)
      list.problems.push_back({line, "more than " + std::to_string(listEntriesMost) + " entries: the rest are left out"});
    return;
  }
  // In music/best.m3u the line "a\b.xm" becomes "music/a/b.xm", while "/a/b.xm" stays as it is.
  std::string path = isAbsolute(entry) || folder.empty() ? entry : folder + entry;
  list.entries.push_back({path, line});
}

// The whole of a list file, bounded; false, the reason said, when it cannot be read.
bool readListFile(const char* path, std::string* text) {
  uint64_t size = 0;
  FileKind kind = fileKindAt(path, &size);
  if (kind == fileMissing) {
    std::fprintf(stderr, "%s: cannot open the list %s: %s\n", program, path, errorText(errno));
    return false;
  }
  // Asked before opening, because on some systems a directory opens as a stream and fails only
  // when read.
  if (kind == fileDirectory) {
    std::fprintf(stderr, "%s: the list %s is a directory\n", program, path);
    return false;
  }
  std::FILE* file = fileOpenStream(path, "rb");
  if (!file) {
    std::fprintf(stderr, "%s: cannot open the list %s: %s\n", program, path, errorText(errno));
    return false;
  }
  char buffer[65536];
  bool fine = true;
  for (;;) {
    size_t got = std::fread(buffer, 1, sizeof buffer, file);
    if (got == 0) break;
    // The bytes really read are counted, not the size the file system reports, so a pipe is
    // bounded too. The test comes before the append: text never grows past the limit, and a list
    // of exactly 16 MiB is accepted.
    if (text->size() + got > listBytesMost) {
      std::fprintf(stderr, "%s: the list %s is too large (over %zu MiB)\n", program, path, listBytesMost >> 20);
      fine = false;
      break;
    }
    text->append(buffer, got);
  }
  // fread gives 0 both at the end and on an error; ferror tells them apart. The message comes
  // before fclose, which could change errno.
  if (fine && std::ferror(file)) {
    std::fprintf(stderr, "%s: cannot read the list %s: %s\n", program, path, errorText(errno));
    fine = false;
  }
  std::fclose(file);
  return fine;
}

}  // namespace

bool isPlaylist(const char* path) { return endsWith(path, ".m3u") || endsWith(path, ".m3u8"); }

ListText readListText(const char* text, size_t size, const std::string& folder) {
  ListText list;
  size_t at = 0;
  // Left in, the mark would become part of the first path, or hide the # of a first-line comment.
  if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) at = 3;
  int line = 1;
  while (at < size) {
    const char* end = static_cast<const char*>(std::memchr(text + at, '\n', size - at));
    size_t length = end ? size_t(end - (text + at)) : size - at;
    addLine(list, text + at, length, line, folder);
    // Steps over the newline. On a last line without one, `at` lands one past size and the loop
    // ends; a text that ends in a newline yields no extra empty line.
    at += length + 1;
    ++line;
  }
  return list;
}

// *skipped is only ever set to true here, so the caller must set it to false first.
std::vector<std::string> expandLists(char* const* files, int count, bool* skipped) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    const char* name = files[i];
    if (!isPlaylist(name)) {
      // A plain name is not checked for existence here; whoever opens it reports that.
      paths.push_back(name);
      continue;
    }
    std::string text;
    if (!readListFile(name, &text)) {
      *skipped = true;
      continue;
    }
    ListText list = readListText(text.data(), text.size(), folderOf(name));
    for (const ListProblem& problem : list.problems) {
      std::fprintf(stderr, "%s: %s line %d: %s (skipped)\n", program, name, problem.line, problem.text.c_str());
      *skipped = true;
    }
    for (const ListEntry& entry : list.entries) {
      uint64_t size = 0;
      if (fileKindAt(entry.path.c_str(), &size) == fileMissing) {
        std::fprintf(stderr, "%s: %s line %d: cannot open %s: %s (skipped)\n", program, name, entry.line,
                     entry.path.c_str(), errorText(errno));
        *skipped = true;
        continue;
      }
      paths.push_back(entry.path);
    }
    // A list of nothing but comments and blanks gets this notice, but does not count as skipped.
    if (list.entries.empty() && list.problems.empty())
      std::fprintf(stderr, "%s: the list %s names no file\n", program, name);
  }
  return paths;
}
