// The issue file (NAME.qvi): one file holding an issue as the program carries it (the
// converted pages, pictures, font, pointer and module) and its manifest, written by
// `quorvel pack` and shown as a folder is. It comes from strangers: the reader refuses
// anything malformed with one line saying what, allocates no more than the file's own size
// and puts every entry through the folder's checks again. The layout is in
// docs/issue-format.md. Main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "issue/folder.h"

constexpr uint8_t issueFileMagic[8] = {0x89, 'Q', 'V', 'I', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t issueFileVersion = 1;
constexpr size_t issueFileHeaderSize = 24;  // magic, version, length, entry count, checksum
constexpr uint32_t issueFileEntryLimit = issueFileCount + 1;  // the files and the manifest
constexpr uint32_t issueFileNameLimit = 32;
// The largest file the entries allow: every entry at the folder's limit for one file.
constexpr uint64_t issueFileSizeLimit =
    issueFileHeaderSize + uint64_t(issueFileEntryLimit) * (1 + issueFileNameLimit + 4 + issueFileLimit);

// The file's bytes for an issue read from a folder (readIssueFolder).
std::vector<uint8_t> issueFileBytes(const IssueData& data);

// Writes the issue file at path, which must not exist: it is never replaced. False with
// error saying why (the path is not in it).
bool writeIssueFile(const std::string& path, const IssueData& data, std::string& error);

// Checks the first bytes of a file of fileSize bytes (at most issueFileHeaderSize of them
// given): the mark, the version, the length it gives against the file's and the limit.
bool checkIssueFileHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, std::string& error);
// The issue in a whole issue file's bytes, checked as a folder is; false with error saying
// what is wrong, in one line. The warnings (a truncated module) are in data.warnings.
bool parseIssueFile(const uint8_t* bytes, size_t size, IssueData& data, std::string& error);
// The same from a file, or from a program that `quorvel pack --program` made (the issue
// file after the program's own bytes); error does not name the path.
bool readIssueFile(const std::string& path, IssueData& data, std::string& error);

// A program with an issue inside ends with the issue file and a trailer of 16 bytes: the
// offset of the issue file (8 bytes) and this mark.
constexpr uint8_t issueProgramMark[8] = {'Q', 'V', 'I', 'P', 'R', 'O', 'G', '\n'};
constexpr size_t issueProgramTrailerSize = 16;
// True when the file at path ends with the trailer of an issue inside (only the trailer
// is read).
bool programHoldsIssue(const char* path);
// Writes, at path, where nothing may be, a copy of the program file at program (without an
// issue it may hold already) with the issue inside; false with error saying why.
bool writeIssueProgram(const char* program, const std::string& path, const IssueData& data, std::string& error);
