// The issue folder's files, their rules and the reading of the whole folder.
#include "issue/folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "issue/module.h"
#include "issue/picture.h"
#include "issue/text.h"
#include "platform/error_text.h"
#include "platform/file.h"
#include "render/font.h"

// Reads an issue folder into memory, checking each file by its kind and gathering the problems so
// that one run can name several bad files. The table sets which names a file may have in the
// folder and the single name it is carried under. readIssueFolder takes the manifest first,
// because its encoding and music mode steer the later checks, then opens, reads and checks the
// files in table order. Accepted bytes end up in the data's entries, and issueTable then builds
// the lookup table that points into them.
const IssueFileRule issueFileRules[issueFileCount] = {
    {"interface.bmp", {"interface.bmp", "interface.png"}, issuePicture},
    {"splash.bmp", {"splash.bmp", "splash.png"}, issuePicture},
    {"font_bitmap.bin", {"font_bitmap.bin", nullptr}, issueFontBitmap},
    {"font_palette.bin", {"font_palette.bin", nullptr}, issueFontPalette},
    {"pointer.txt", {"pointer.txt", nullptr}, issuePointer},
    {"ticker.txt", {"ticker.txt", nullptr}, issueTicker},
    {"pages/page01.txt", {"pages/page01.txt", nullptr}, issuePage},
    {"pages/page02.txt", {"pages/page02.txt", nullptr}, issuePage},
    {"pages/page03.txt", {"pages/page03.txt", nullptr}, issuePage},
    {"pages/page04.txt", {"pages/page04.txt", nullptr}, issuePage},
    {"pages/page05.txt", {"pages/page05.txt", nullptr}, issuePage},
    {"pages/page06.txt", {"pages/page06.txt", nullptr}, issuePage},
    {"pages/page07.txt", {"pages/page07.txt", nullptr}, issuePage},
    {"pages/page08.txt", {"pages/page08.txt", nullptr}, issuePage},
    {"pages/page09.txt", {"pages/page09.txt", nullptr}, issuePage},
    {"pages/page10.txt", {"pages/page10.txt", nullptr}, issuePage},
    {"issue.xm", {"issue.xm", nullptr}, issueModule},
};

namespace {

constexpr int32_t pointerCodes = cursorSize * cursorSize;

bool checkPointer(const std::string& file, const uint8_t* bytes, size_t size, IssueProblems& problems) {
  int32_t count = 0, line = 1;
  bool ok = true;
  for (size_t i = 0; i < size; ++i) {
    uint8_t c = bytes[i];
    if (c >= '0' && c <= '3') {
      ++count;
    } else if (c == '\n') {
      ++line;
    } else if (c != ' ' && c != '\r') {
      addProblem(problems, file, line, 0, "pointer codes are the digits 0 to 3, parted by spaces");
      return false;
    }
  }
  if (count != pointerCodes) {
    addProblem(problems, file, 0, 0,
               problemText("the pointer has %d codes; it must have %d (%d x %d)", count, pointerCodes, cursorSize,
                           cursorSize));
    ok = false;
  }
  return ok;
}

bool checkSize(const std::string& file, size_t size, uint32_t want, const char* what, IssueProblems& problems) {
  if (size == want) return true;
  addProblem(problems, file, 0, 0, problemText("%s is %zu bytes; it must be %u", what, size, want));
  return false;
}

// What is wrong with a name of the folder that is there but is no file to read.
std::string notAFile(const char* name, FileOpenResult result, int error) {
  // ENOTDIR means that a part of the path before the last is no folder. Only a name with a slash
  // can put that down to its own parent; other names get the general message below.
  if (result == fileCannotRead && error == ENOTDIR && std::strchr(name, '/')) {
    std::string inside(name, size_t(std::strrchr(name, '/') - name));  // pages, for pages/page01.txt
    return problemText("cannot be read: %s is not a folder", inside.c_str());
  }
  switch (result) {
    case fileIsFolder: return "is a folder, not a file";
    case fileIsFifo: return "is a FIFO (named pipe), not a file";
    case fileIsSocket: return "is a socket, not a file";
    case fileIsDevice: return "is a device, not a file";
    case fileLinkLoop: return "is a symbolic link loop, not a file";
    case fileLinkBroken: return "is a symbolic link whose target is missing";
    default: return problemText("cannot be read: %s", errorText(error));
  }
}

}  // namespace

// Takes over the open handle and closes it on either result, so callers must not close it again.
// False means only that the file is over the limit; bytes is then empty.
bool readWholeFile(FileHandle& f, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // The position reached by seeking as far as possible serves as the size; the second seek goes
  // back to the start for the read.
  uint64_t size = fileSeek(&f, INT64_MAX, false);
  fileSeek(&f, 0, false);
  if (size > issueFileLimit) {
    fileClose(&f);
    return false;
  }
  bytes.resize(size_t(size));
  // The 32-bit cast holds only while issueFileLimit, checked above, stays below 4 GiB. An empty
  // file skips the read, since an empty vector's data may be null.
  uint32_t got = size ? fileRead(&f, bytes.data(), uint32_t(size)) : 0;
  fileClose(&f);
  // A short read leaves just the bytes that arrived, with no zero padding behind them.
  bytes.resize(got);
  return true;
}

namespace {

// Reads issue.ini when the folder has one: false when it is there and cannot be read or is
// wrong (the problems say why), true with the defaults when there is none.
bool readManifest(const std::string& folder, IssueData& data, IssueProblems& problems) {
  FileHandle file{-1};
  FileOpenResult result = fileOpenReadChecked(&file, (folder + "/" + manifestName).c_str());
  if (result == fileNotFound) return true;
  if (result != fileOpened) {
    // errno must still be the one the open left, so no other call may come between the open and
    // this line.
    addProblem(problems, manifestName, 0, 0, notAFile(manifestName, result, errno));
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!readWholeFile(file, bytes)) {
    addProblem(problems, manifestName, 0, 0, "larger than any issue file may be");
    return false;
  }
  if (!parseIssueManifest(manifestName, bytes.data(), bytes.size(), data.manifest, problems)) return false;
  // Moved only after the parse, which reads the same bytes.
  data.entries.push_back(IssueEntry{manifestName, manifestName, std::move(bytes)});
  return true;
}

}  // namespace

// Fills carried with what the program will use: pictures are written by their reader, pages and
// the ticker as the text their readers produced, the rest byte for byte. A null manifest means
// automatic encoding and the viewer's playback mode. Only the module check can add warnings.
bool checkIssueFile(const IssueFileRule& rule, const std::string& folderName, const uint8_t* bytes, size_t size,
                    std::vector<uint8_t>& carried, IssueProblems& problems, const IssueManifest* manifest,
                    IssueProblems* warnings) {
  std::string text;
  bool ok = false;
  TextChoice encoding = manifest ? manifest->encoding : textAuto;
  PlaybackMode mode = manifest ? manifest->music : playViewer;
  switch (rule.kind) {
    case issuePicture: return readPictureFile(folderName, bytes, size, carried, problems);
    case issuePage: ok = readPageFile(folderName, bytes, size, text, problems, encoding); break;
    case issueTicker: ok = readTickerFile(folderName, bytes, size, text, problems, encoding); break;
    case issuePointer: ok = checkPointer(folderName, bytes, size, problems); break;
    case issueFontBitmap:
      ok = checkSize(folderName, size, fontStripSize, "the font bitmap (2048 x 12 palette indices)", problems);
      break;
    case issueFontPalette:
      ok = checkSize(folderName, size, fontPaletteFileSize, "the font palette (256 x red, green, blue)", problems);
      break;
    case issueModule: ok = checkIssueModule(folderName, bytes, size, problems, mode, warnings); break;
  }
  if (!ok) return false;
  if (rule.kind == issuePage || rule.kind == issueTicker)
    carried.assign(text.begin(), text.end());
  else
    carried.assign(bytes, bytes + size);
  return true;
}

bool readIssueFolder(const std::string& folder, IssueData& data, IssueProblems& problems) {
  data = IssueData{};
  // The caller's list may already hold problems, so success is judged by whether it grew during
  // this call.
  size_t before = problems.list.size();
  std::error_code error;
  // With the error argument a failed query gives false instead of throwing, and is reported like a
  // path that is no folder.
  if (!std::filesystem::is_directory(folder, error)) {
    addProblem(problems, "", 0, 0, "not a folder: an issue is a folder of pages, pictures and music");
    return false;
  }
  // Without a manifest that can be read the text is taken as if it had none.
  IssueManifest fallback;
  bool manifestRead = readManifest(folder, data, problems);
  const IssueManifest& manifest = manifestRead ? data.manifest : fallback;
  // Set aside so that the files come first, in rule order; the manifest is put back at the end.
  std::vector<IssueEntry> manifestEntry = std::move(data.entries);
  data.entries.clear();
  for (const IssueFileRule& rule : issueFileRules) {
    // Anything at one of the file's names counts as there; what is not a file to read is
    // named as what it is.
    FileHandle files[2] = {{-1}, {-1}};
    // A non-empty text marks a name that exists but could not be opened as a file.
    std::string why[2];
    int32_t present = 0, found = -1;
    for (int32_t i = 0; i < 2; ++i) {
      if (!rule.folderNames[i]) continue;
      FileOpenResult result = fileOpenReadChecked(&files[i], (folder + "/" + rule.folderNames[i]).c_str());
      if (result == fileNotFound) continue;
      if (result != fileOpened) why[i] = notAFile(rule.folderNames[i], result, errno);
      if (found < 0) found = i;
      ++present;
    }
    if (present == 0) {
      std::string message = rule.folderNames[1]
                                ? problemText("missing: the issue needs %s or %s", rule.folderNames[0], rule.folderNames[1])
                                : std::string("missing: the issue needs this file");
      addProblem(problems, rule.folderNames[0], 0, 0, message);
      continue;
    }
    // Tested before the reasons in why: a folder called interface.bmp beside a good interface.png
    // is reported as two files to choose from.
    if (present > 1) {
      // This path never reaches readWholeFile, which otherwise closes the handle.
      fileClose(&files[0]);
      fileClose(&files[1]);
      addProblem(problems, rule.folderNames[1], 0, 0,
                 problemText("both %s and %s are here; keep one of them", rule.folderNames[0], rule.folderNames[1]));
      continue;
    }
    const char* name = rule.folderNames[found];
    if (!why[found].empty()) {
      addProblem(problems, name, 0, 0, why[found]);
      continue;
    }
    std::vector<uint8_t> bytes;
    if (!readWholeFile(files[found], bytes)) {
      // The shift turns bytes into whole megabytes: 67108864 would print as 64.
      addProblem(problems, name, 0, 0,
                 problemText("larger than any issue file may be (%llu MB)",
                             static_cast<unsigned long long>(issueFileLimit >> 20)));
      continue;
    }
    // Stored under the rule's name whichever file was found, so interface.png is carried as
    // interface.bmp while the second field keeps the real name for reference.
    IssueEntry entry{rule.name, name, {}};
    if (checkIssueFile(rule, name, bytes.data(), bytes.size(), entry.bytes, problems, &manifest, &data.warnings))
      data.entries.push_back(std::move(entry));
  }
  // On failure data may hold the entries accepted so far, but its table is still empty.
  if (problems.list.size() != before) return false;
  for (IssueEntry& entry : manifestEntry) data.entries.push_back(std::move(entry));
  issueTable(data);
  return true;
}

// The table borrows the names and bytes of the entries. Adding, removing or changing an entry can
// leave its pointers dangling, so it must be built again after such a change.
void issueTable(IssueData& data) {
  data.table.clear();
  for (const IssueEntry& e : data.entries)
    data.table.push_back(EmbeddedEntry{e.name.c_str(), e.bytes.data(), uint32_t(e.bytes.size())});
}

// Prints the problems on failure and only the warnings on success; warnings gathered before a
// failure are not printed.
bool readIssueFolderTelling(const std::string& folder, IssueData& data, FILE* out) {
  IssueProblems problems;
  if (!readIssueFolder(folder, data, problems)) {
    printProblems(problems, folder, out);
    return false;
  }
  printProblems(data.warnings, folder, out);
  return true;
}
