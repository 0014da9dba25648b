// The page with an issue inside: the page the browser build makes has an empty script
// element for it (quorvel-issue), which is filled with the issue file in base64; the page
// reads it before the viewer starts (platform/web/page.js).
#include "apps/quorvel/pack_web.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "issue/issue_file.h"
#include "issue/manifest.h"
#include "platform/error_text.h"
#include "platform/file.h"

namespace {

constexpr const char* issueSlot = "<script id=\"quorvel-issue\" type=\"text/plain\"></script>";
constexpr const char* titleSlot = "<title>QUORVEL</title>";
// The page is a few megabytes; anything far larger is not it.
constexpr uint64_t pageLimit = uint64_t(64) << 20;

// A UTF-8 name as a path, on Windows too (not in the local code page).
std::filesystem::path pathOf(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
#ifdef _WIN32
  size_t back = path.find_last_of('\\');
  if (back != std::string::npos && (slash == std::string::npos || back > slash)) slash = back;
#endif
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool isFile(const std::string& path) {
  uint64_t size;
  return fileKindAt(path.c_str(), &size) == fileRegular;
}

// Base64 in lines of 76 characters.
std::string base64(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve(bytes.size() / 3 * 4 + bytes.size() / 57 + 8);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = uint32_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= uint32_t(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    text += digits[n >> 18 & 63];
    text += digits[n >> 12 & 63];
    text += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
    text += i + 2 < bytes.size() ? digits[n & 63] : '=';
    if ((i / 3 + 1) % 19 == 0) text += '\n';
  }
  return text;
}

// Text as it may stand in an HTML element.
std::string htmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

bool readPage(const std::string& path, std::string& page, std::string& error) {
  uint64_t size;
  if (fileKindAt(path.c_str(), &size) != fileRegular || size > pageLimit) {
    error = path + " is not the viewer's web page";
    return false;
  }
  std::FILE* f = fileOpenStream(path.c_str(), "rb");
  if (!f) {
    error = path + " cannot be read: " + errorText(errno);
    return false;
  }
  page.resize(size_t(size));
  bool read = std::fread(page.data(), 1, page.size(), f) == page.size();
  std::fclose(f);
  if (!read) {
    error = path + " cannot be read whole";
    return false;
  }
  size_t at = page.find(issueSlot);
  if (at == std::string::npos || page.find(issueSlot, at + 1) != std::string::npos) {
    error = path + " is not the viewer's web page as the browser build makes it (it has no place for an issue" +
            (page.find("id=\"quorvel-issue\"") != std::string::npos ? ", or one is in it already)" : ")");
    return false;
  }
  return true;
}

}  // namespace

std::string findWebPage(const std::string& page, std::string& looked) {
  if (!page.empty()) return page;
  const char* self = programFilePath();
  std::string bin = folderOf(self ? self : "");
#ifdef _WIN32
  // The Windows programs stand in one folder of their own.
  std::vector<std::string> places = {bin + "/web/index.html"};
#else
  std::vector<std::string> places = {bin + "/../share/quorvel/web/index.html"};
#endif
  // Run from its build tree (build/bin/quorvel, build/CMakeCache.txt): the browser build's
  // page beside that tree, where tools/setup.sh web puts it.
  if (isFile(bin + "/../CMakeCache.txt")) places.push_back(bin + "/../../build-web/site/index.html");
  looked.clear();
  for (const std::string& place : places) {
    std::error_code failed;
    std::filesystem::path clean = std::filesystem::weakly_canonical(pathOf(place), failed);
    std::u8string name = failed ? std::u8string(place.begin(), place.end()) : clean.u8string();
    std::string shown(name.begin(), name.end());
    if (isFile(shown)) return shown;
    looked += (looked.empty() ? "" : ", ") + shown;
  }
  return "";
}

bool writeWebFolder(const IssueData& issue, const std::string& pagePath, const std::string& folder, bool replace,
                    std::string& written, std::string& error) {
  written = folder + "/index.html";
  std::string page;
  if (!readPage(pagePath, page, error)) return false;
  std::string filled = std::string("<script id=\"quorvel-issue\" type=\"text/plain\">\n") +
                       base64(issueFileBytes(issue)) + "\n</script>";
  page.replace(page.find(issueSlot), std::string(issueSlot).size(), filled);
  size_t title = page.find(titleSlot);
  if (title != std::string::npos)
    page.replace(title, std::string(titleSlot).size(), "<title>" + htmlText(issueTitle(issue.manifest)) + "</title>");

  std::error_code failed;
  std::filesystem::path where = pathOf(folder);
  uint64_t size;
  FileKind kind = fileKindAt(folder.c_str(), &size);
  if (kind != fileDirectory && kind != fileMissing) {
    error = folder + " is there and is not a folder";
    return false;
  }
  if (kind == fileMissing && !std::filesystem::create_directories(where, failed)) {
    error = folder + " cannot be made: " + failed.message();
    return false;
  }
  // The page is written under a name of its own first and then given its name, so that a
  // page there already stays whole until the new one is.
  std::string part;
  std::FILE* f = nullptr;
  for (int i = 0; i < 100 && !f; ++i) {
    part = folder + "/.index.html." + std::to_string(i) + ".part";
    f = fileCreateNew(part.c_str());
    if (!f && errno != EEXIST) break;
  }
  if (!f) {
    error = written + " cannot be written: " + errorText(errno);
    return false;
  }
  bool ok = std::fwrite(page.data(), 1, page.size(), f) == page.size();
  int writeError = errno;
  if (std::fclose(f) != 0 && ok) ok = false, writeError = errno;
  if (!ok) {
    fileRemove(part.c_str());
    error = written + " cannot be written: " + errorText(writeError);
    return false;
  }
  if (!fileRename(part.c_str(), written.c_str(), replace)) {
    int renameError = errno;
    fileRemove(part.c_str());
    error = renameError == EEXIST ? written + " is there already: give --force to replace it"
                                  : written + " cannot be written: " + errorText(renameError);
    return false;
  }
  return true;
}
