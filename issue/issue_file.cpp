// Writing and reading the issue file. Every number is little-endian.
#include "issue/issue_file.h"

#include <cerrno>
#include <cstring>

#include "platform/crc32.h"
#include "platform/error_text.h"
#include "platform/file.h"

namespace {

// Writes an issue as one file, or as a copy of the running program with that file and a short
// trailer after it, and reads both forms back. In writing, the entries are packed behind a header
// whose length and checksum are filled in last. In reading, the source is opened, the issue is
// found inside a program if need be, and the header is checked before the rest is read. The
// entries are then parsed and each file goes through the folder's own checks. The table is built
// last, and a refused issue leaves the record empty with the reason in error.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Overwrites four bytes that are already there and never lengthens out, so at + 4 must not pass
// its end. It serves the header fields whose values are known only after the entries are written.
void set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The caller must have four readable bytes at p. Each byte is widened before its shift, so a top
// byte of 0x80 or more does not run into a sign bit. The bytes 01 02 00 00 give 513.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The rule of an entry's name; null for the manifest; false when the name is no issue's.
bool ruleOf(const std::string& name, const IssueFileRule*& rule) {
  rule = nullptr;
  if (name == manifestName) return true;
  for (const IssueFileRule& r : issueFileRules)
    if (name == r.name) {
      rule = &r;
      return true;
    }
  return false;
}

// A name as it may be shown: printable ASCII, other bytes as \xNN.
std::string shown(const uint8_t* bytes, size_t size) {
  std::string text;
  // A byte 0x0A comes out as the four characters \x0A, so a damaged name cannot break the line of
  // the message. A backslash is printable and passes as it is.
  for (size_t i = 0; i < size; ++i)
    text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? std::string(1, char(bytes[i])) : problemText("\\x%02X", bytes[i]);
  return text;
}

}  // namespace

std::vector<uint8_t> issueFileBytes(const IssueData& data) {
  std::vector<uint8_t> out(issueFileMagic, issueFileMagic + sizeof issueFileMagic);
  put32(out, issueFileVersion);
  put32(out, 0);  // the length, below
  put32(out, uint32_t(data.entries.size()));
  put32(out, 0);  // the checksum, below
  for (const IssueEntry& e : data.entries) {
    // An entry is one byte of name length, the name with no closing null, four bytes of data
    // length and the data. A 9-byte name with 100 bytes of data takes 1 + 9 + 4 + 100 = 114 bytes.
    out.push_back(uint8_t(e.name.size()));
    out.insert(out.end(), e.name.begin(), e.name.end());
    put32(out, uint32_t(e.bytes.size()));
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  }
  // The length counts the whole file, header included, while the checksum covers only what follows
  // the header. Both must wait until the last entry is in. The offsets 12 and 20 are those that
  // checkIssueFileHeader and parseEntries read from.
  set32(out, 12, uint32_t(out.size()));
  set32(out, 20, crc32(out.data() + issueFileHeaderSize, out.size() - issueFileHeaderSize));
  return out;
}

bool writeIssueFile(const std::string& path, const IssueData& data, std::string& error) {
  std::vector<uint8_t> bytes = issueFileBytes(data);
  std::FILE* f = fileCreateNew(path.c_str());
  if (!f) {
    error = errno == EEXIST ? "is there already; an issue file is never written over another file: remove it "
                              "or choose another name"
                            : problemText("cannot be written: %s", errorText(errno));
    return false;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Kept before fclose, which may change errno and hide the reason the write failed.
  int writeError = errno;
  // fwrite may only have filled a buffer, so a full disk can show first when fclose flushes it.
  // The file counts as written only when both succeed.
  if (std::fclose(f) != 0 && written) written = false, writeError = errno;
  if (!written) {
    fileRemove(path.c_str());  // this call made it: a part of an issue is no use to anyone
    error = problemText("cannot be written: %s", errorText(writeError));
    return false;
  }
  return true;
}

// size is how many bytes are at hand, fileSize how many the whole issue has. With the two apart,
// readIssueFile can refuse a file from its header alone, before it makes room for the rest.
bool checkIssueFileHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, std::string& error) {
  // Only as much of the mark is compared as the file has. A file of 3 bytes that match the mark's
  // start is therefore called truncated, not a foreign file.
  size_t marked = size < sizeof issueFileMagic ? size : sizeof issueFileMagic;
  if (std::memcmp(bytes, issueFileMagic, marked) != 0 || fileSize == 0) {
    error = "not an issue file (it does not start with the mark of one; an issue is a folder or a .qvi file that "
            "quorvel pack wrote)";
    return false;
  }
  if (size < issueFileHeaderSize) {
    error = problemText("truncated: an issue file starts with %zu bytes of header, this one has %llu",
                        issueFileHeaderSize, static_cast<unsigned long long>(fileSize));
    return false;
  }
  uint32_t version = get32(bytes + 8);
  if (version != issueFileVersion) {
    error = problemText("an issue file of format %u; this viewer reads format %u (a newer viewer may read it)",
                        version, issueFileVersion);
    return false;
  }
  uint64_t length = get32(bytes + 12);
  // This comes before the comparisons with the file's size, so a header with an impossible length
  // is named as such and not reported as a truncated file.
  if (length > issueFileSizeLimit || length < issueFileHeaderSize) {
    error = problemText("its header gives a length of %llu bytes, which no issue file has",
                        static_cast<unsigned long long>(length));
    return false;
  }
  if (fileSize < length) {
    error = problemText("truncated: it has %llu bytes of the %llu its header gives",
                        static_cast<unsigned long long>(fileSize), static_cast<unsigned long long>(length));
    return false;
  }
  if (fileSize > length) {
    error = problemText("%llu bytes more than the %llu its header gives: something was added to it",
                        static_cast<unsigned long long>(fileSize - length), static_cast<unsigned long long>(length));
    return false;
  }
  uint32_t count = get32(bytes + 16);
  if (count > issueFileEntryLimit) {
    error = problemText("its header gives %u entries; an issue has at most %u", count, issueFileEntryLimit);
    return false;
  }
  return true;
}

namespace {

// On failure data may hold the entries read so far; parseIssueFile empties it.
bool parseEntries(const uint8_t* bytes, size_t size, IssueData& data, std::string& error) {
  if (!checkIssueFileHeader(bytes, size < issueFileHeaderSize ? size : issueFileHeaderSize, size, error)) return false;
  // A fuzzer cannot make checksums: built for one, the reader looks past them.
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  if (crc32(bytes + issueFileHeaderSize, size - issueFileHeaderSize) != get32(bytes + 20)) {
    error = "damaged: its checksum does not match its contents (it was changed after it was written)";
    return false;
  }
#endif
  uint32_t count = get32(bytes + 16);
  // One place for each rule, and the place after them, index issueFileCount, for the manifest.
  // issueFileEntryLimit must therefore be at least issueFileCount + 1.
  bool seen[issueFileEntryLimit] = {};
  size_t at = issueFileHeaderSize;
  std::vector<const IssueFileRule*> rules;
  for (uint32_t i = 0; i < count; ++i) {
    size_t nameSize = at < size ? bytes[at] : 0;
    // Room for the length byte, the name and the four bytes of data length, checked before they
    // are read. With at 96 in a file of 100 bytes, even an empty name needs 96 + 5 = 101 and is
    // refused.
    if (at + 1 + nameSize + 4 > size) {
      error = problemText("entry %u of %u reaches past the end of the file", i + 1, count);
      return false;
    }
    std::string name(reinterpret_cast<const char*>(bytes + at + 1), nameSize);
    const IssueFileRule* rule;
    // ruleOf sets rule whenever it is called, and the tests before it leave the function when they
    // hold, so rule is set wherever it is used below.
    if (nameSize == 0 || nameSize > issueFileNameLimit || !ruleOf(name, rule)) {
      error = "entry " + std::to_string(i + 1) + " is named \"" + shown(bytes + at + 1, nameSize) +
              "\", which is no file of an issue";
      return false;
    }
    size_t index = rule ? size_t(rule - issueFileRules) : issueFileCount;
    if (seen[index]) {
      error = "it holds " + name + " twice";
      return false;
    }
    seen[index] = true;
    at += 1 + nameSize;
    uint64_t length = get32(bytes + at);
    at += 4;
    if (length > issueFileLimit) {
      error = problemText("%s is %llu bytes, larger than any issue file may be (%llu MB)", name.c_str(),
                          static_cast<unsigned long long>(length),
                          static_cast<unsigned long long>(issueFileLimit >> 20));
      return false;
    }
    // at is not past size here, as the check at the top of the loop made sure, so the subtraction
    // cannot wrap. Comparing with what is left also avoids a sum that could overflow.
    if (length > size - at) {
      error = problemText("%s is given as %llu bytes, which reach past the end of the file", name.c_str(),
                          static_cast<unsigned long long>(length));
      return false;
    }
    data.entries.push_back(IssueEntry{name, name, std::vector<uint8_t>(bytes + at, bytes + at + length)});
    // Kept in step with data.entries: rules[i] belongs to data.entries[i], and a null marks the
    // manifest. The passes below rely on this.
    rules.push_back(rule);
    at += size_t(length);
  }
  // The count may run out before the bytes do, so leftover bytes are refused here.
  if (at != size) {
    error = problemText("%zu bytes after its last entry", size - at);
    return false;
  }
  // The loop stops before the manifest's place, so an issue without a manifest is accepted and
  // keeps the default one.
  for (uint32_t i = 0; i < issueFileCount; ++i)
    if (!seen[i]) {
      error = std::string("it lacks ") + issueFileRules[i].name + ", which every issue has";
      return false;
    }
  // Every entry through the folder's checks: the manifest first, then the files as they are
  // carried (the text already code page 437, the pictures 24-bit bitmaps).
  IssueProblems problems;
  // A pass of its own, since the manifest may stand anywhere among the entries and the module's
  // loading rules must be known before the files are checked.
  for (size_t i = 0; i < rules.size(); ++i)
    if (!rules[i]) {
      const std::vector<uint8_t>& text = data.entries[i].bytes;
      parseIssueManifest(manifestName, text.data(), text.size(), data.manifest, problems);
    }
  // The check works with a copy, so data.manifest keeps the encoding the issue gave. With that
  // encoding the text, already converted when it was packed, would be read as if it were not.
  IssueManifest carried = data.manifest;
  carried.encoding = textChooseCp437;
  // Ends at the first entry with a problem, as only the first problem is reported. A wrong
  // manifest means that no file is checked at all.
  for (size_t i = 0; i < rules.size() && problems.list.empty(); ++i) {
    if (!rules[i]) continue;
    std::vector<uint8_t> checked;
    IssueEntry& entry = data.entries[i];
    // Checking a file gives its carried form again, which must equal the bytes that were read. A
    // picture that passes the check but would be carried differently is refused here.
    if (checkIssueFile(*rules[i], entry.name, entry.bytes.data(), entry.bytes.size(), checked, problems, &carried,
                       &data.warnings) &&
        checked != entry.bytes)
      addProblem(problems, entry.name, 0, 0, "not in the form an issue file carries it");
  }
  if (!problems.list.empty()) {
    error = "the issue inside is wrong: " + formatProblem(problems.list[0], "");
    return false;
  }
  return true;
}

}  // namespace

bool parseIssueFile(const uint8_t* bytes, size_t size, IssueData& data, std::string& error) {
  data = IssueData{};
  if (!parseEntries(bytes, size, data, error)) {
    data = IssueData{};  // nothing of a refused file is kept
    return false;
  }
  // Only after the last entry is added: the table points into data.entries, and a growing vector
  // may move them.
  issueTable(data);
  return true;
}

namespace {

uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

// Where an issue inside a program starts, from the file's last 16 bytes; false when the
// file ends with no trailer.
bool issueInside(FileHandle& file, uint64_t fileSize, uint64_t& start) {
  if (fileSize < issueProgramTrailerSize) return false;
  uint8_t trailer[issueProgramTrailerSize];
  // The trailer is 8 bytes of start offset and then the mark. The seek back to 0 comes before the
  // result is looked at, so the caller finds the file at its beginning either way.
  fileSeek(&file, int64_t(fileSize - issueProgramTrailerSize), false);
  bool read = fileRead(&file, trailer, uint32_t(sizeof trailer)) == sizeof trailer;
  fileSeek(&file, 0, false);
  if (!read || std::memcmp(trailer + 8, issueProgramMark, sizeof issueProgramMark) != 0) return false;
  start = get64(trailer);
  // The start must lie before the trailer. In a file of 1000 bytes the trailer begins at 984, so
  // 983 is the last start accepted.
  return start < fileSize - issueProgramTrailerSize;
}

// Opens path as readIssueFile does; false with error saying why.
bool openIssueSource(const char* path, FileHandle& file, std::string& error) {
  FileOpenResult result = fileOpenReadChecked(&file, path);
  switch (result) {
    case fileOpened: return true;
    case fileNotFound: error = "not found: an issue is a folder or a .qvi file"; return false;
    case fileIsFifo: error = "is a FIFO (named pipe), not an issue"; return false;
    case fileIsSocket: error = "is a socket, not an issue"; return false;
    case fileIsDevice: error = "is a device, not an issue"; return false;
    case fileLinkLoop: error = "is a symbolic link loop"; return false;
    case fileLinkBroken: error = "is a symbolic link whose target is missing"; return false;
    default: error = problemText("cannot be read: %s", errorText(errno)); return false;
  }
}

}  // namespace

bool readIssueFile(const std::string& path, IssueData& data, std::string& error) {
  data = IssueData{};
  FileHandle file{-1};
  if (!openIssueSource(path.c_str(), file, error)) return false;
  // The position reached by seeking as far as possible serves as the file's size. The seek back is
  // needed, as the header is read from the start.
  uint64_t fileSize = fileSeek(&file, INT64_MAX, false);
  fileSeek(&file, 0, false);
  uint8_t header[issueFileHeaderSize];
  uint32_t got = fileRead(&file, header, uint32_t(sizeof header));
  // A program with an issue inside: the issue file is the part before the trailer.
  uint64_t start = 0;
  size_t marked = got < sizeof issueFileMagic ? got : sizeof issueFileMagic;
  // A file that begins with the issue file's mark is read as one, and no trailer is looked for.
  if ((marked < sizeof issueFileMagic || std::memcmp(header, issueFileMagic, marked) != 0) &&
      issueInside(file, fileSize, start)) {
    // From here on fileSize is the size of the issue alone. In a program file of 1000 bytes with
    // start 700, it becomes 1000 - 716 = 284, and the header's length must match that.
    fileSize -= start + issueProgramTrailerSize;
    fileSeek(&file, int64_t(start), false);
    // The header is read again from the issue's own start, and never past its end into the
    // trailer.
    got = fileRead(&file, header, uint32_t(fileSize < sizeof header ? fileSize : sizeof header));
  }
  // The header is checked against the file's size before anything more is read or kept.
  if (!checkIssueFileHeader(header, got, fileSize, error)) {
    fileClose(&file);
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(fileSize));
  std::memcpy(bytes.data(), header, sizeof header);
  uint64_t rest = fileSize - sizeof header;
  // The header check made fileSize equal to a 32-bit length no smaller than the header, so rest
  // neither wraps nor loses bits in the cast.
  uint32_t read = rest ? fileRead(&file, bytes.data() + sizeof header, uint32_t(rest)) : 0;
  fileClose(&file);
  if (read != rest) {
    error = problemText("cannot be read whole: %s", read == 0 && errno ? errorText(errno) : "it grew short");
    return false;
  }
  return parseIssueFile(bytes.data(), bytes.size(), data, error);
}

bool programHoldsIssue(const char* path) {
  FileHandle file{-1};
  if (!path || fileOpenReadChecked(&file, path) != fileOpened) return false;
  uint64_t start;
  // Only the trailer is looked at; the issue itself may still be refused when readIssueFile reads
  // it.
  bool holds = issueInside(file, fileSeek(&file, INT64_MAX, false), start);
  fileClose(&file);
  return holds;
}

bool writeIssueProgram(const char* program, const std::string& path, const IssueData& data, std::string& error) {
  FileHandle file{-1};
  std::string why;
  if (!program || !openIssueSource(program, file, why)) {
    error = "cannot be made: the running program's own file cannot be read" + (why.empty() ? "" : " (" + why + ")");
    return false;
  }
  uint64_t size = fileSeek(&file, INT64_MAX, false);
  uint64_t start;
  // Packing from a program that already holds an issue thus replaces that issue. If it starts at
  // 700 in a file of 1000 bytes, only the first 700 are copied.
  if (issueInside(file, size, start)) size = start;  // the program without the issue it shows
  // No program of this project comes near this; anything larger is not the program.
  constexpr uint64_t programLimit = uint64_t(512) << 20;
  if (size > programLimit) {
    fileClose(&file);
    error = "cannot be made: the running program's own file is larger than a viewer is";
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  fileSeek(&file, 0, false);
  uint32_t got = size ? fileRead(&file, bytes.data(), uint32_t(size)) : 0;
  fileClose(&file);
  if (got != size) {
    error = "cannot be made: the running program's own file cannot be read whole";
    return false;
  }
  std::vector<uint8_t> issue = issueFileBytes(data);
  uint8_t trailer[issueProgramTrailerSize];
  // The program's size is also the offset at which the issue starts, written lowest byte first as
  // get64 reads it.
  for (int i = 0; i < 8; ++i) trailer[i] = uint8_t(size >> (8 * i));
  std::memcpy(trailer + 8, issueProgramMark, sizeof issueProgramMark);
  std::FILE* f = fileCreateNew(path.c_str(), true);
  if (!f) {
    error = errno == EEXIST ? "is there already; a program is never written over another file: remove it or "
                              "choose another name"
                            : problemText("cannot be written: %s", errorText(errno));
    return false;
  }
  // The order is what the readers rely on: the issue begins right after the program, and the
  // trailer is the last thing in the file. The first short write stops the rest.
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
                 std::fwrite(issue.data(), 1, issue.size(), f) == issue.size() &&
                 std::fwrite(trailer, 1, sizeof trailer, f) == sizeof trailer;
  int writeError = errno;
  if (std::fclose(f) != 0 && written) written = false, writeError = errno;
  if (!written) {
    // Half a program is removed. The path is this call's own, since fileCreateNew fails when a
    // file is already there.
    fileRemove(path.c_str());
    error = problemText("cannot be written: %s", errorText(writeError));
    return false;
  }
  return true;
}
