// Reading existing files. Called by the thread that loads (the player's caller thread).
#pragma once
#include <cstdint>
#include <cstdio>

struct FileHandle {
  int32_t descriptor;  // -1 when no file is open
};

// Opens an existing regular file for reading; others may read it too. False when it cannot.
bool fileOpenRead(FileHandle* file, const char* path);

// What fileOpenReadChecked found at a path that is not a readable regular file.
enum FileOpenResult : int32_t {
  fileOpened,
  fileNotFound,     // nothing there
  fileIsFolder,
  fileIsFifo,       // a named pipe
  fileIsSocket,
  fileIsDevice,     // a character or block device
  fileLinkLoop,     // symbolic links that lead back to themselves
  fileLinkBroken,   // a symbolic link to nothing
  fileCannotRead,   // anything else (no permission, ...): errno says why
};
// fileOpenRead saying why not. It never waits: whatever is not a regular file is refused
// without being opened for use, so a FIFO with no writer or a device cannot hold it up,
// even when one is put in a file's place while it looks.
FileOpenResult fileOpenReadChecked(FileHandle* file, const char* path);
// Reads at most count bytes at the current position; returns the number read (0 at the end
// or on an error).
uint32_t fileRead(FileHandle* file, void* destination, uint32_t count);
// Sets the position to offset (relative false) or position + offset (relative true), kept
// within 0 .. the file's size, and returns the new position.
uint64_t fileSeek(FileHandle* file, int64_t offset, bool relative);
// Harmless on a closed handle.
void fileClose(FileHandle* file);

// A C stream on a path given in UTF-8 (fopen's modes), for the programs that read and
// write whole files; null with errno set when it cannot be opened. On Windows the path is
// opened by its wide form, so that any name works.
std::FILE* fileOpenStream(const char* path, const char* mode);

// What is at a path (UTF-8), and for a regular file its size in bytes (else 0). When
// nothing can be found there, errno says why.
enum FileKind { fileMissing, fileRegular, fileDirectory, fileOther };
FileKind fileKindAt(const char* path, uint64_t* size);
// A stream on a regular file (one that may be removed again after a failed write), and
// one that can seek (a pipe cannot).
bool fileStreamIsRegular(std::FILE* stream);
bool fileStreamSeekable(std::FILE* stream);
// The stream carries its bytes as they are (Windows' run-time would turn \n into \r\n on
// standard output).
void fileStreamBinary(std::FILE* stream);
// A write past the process's file-size limit fails and says so, rather than ending the
// program (SIGXFSZ; Windows has no such limit).
void fileWritesFailPastLimits();
// A stream writing a new file at a path (UTF-8) where nothing is: null with errno set when it
// cannot be made, EEXIST when something is there already (it is left as it is). An
// executable file may be run by those who may read it (where the system marks such files).
std::FILE* fileCreateNew(const char* path, bool executable = false);
// The path (UTF-8) of the running program's own file, in memory that lives for the whole
// run; null when the system does not tell it.
const char* programFilePath();
// Removes a file (UTF-8 path); false when it cannot.
bool fileRemove(const char* path);

// Which file a path leads to (links followed): its device and its number there (Windows:
// the volume and the file index), the same for every name of one file.
struct FileIdentity {
  uint64_t device;
  uint64_t number;
};
// False when nothing can be found there.
bool fileIdentityAt(const char* path, FileIdentity* identity);
// Gives the file at from the name to: a file already there is replaced when replace is
// true, else left as it is and the rename fails with EEXIST. False with errno set.
bool fileRename(const char* from, const char* to, bool replace);
