// Files over the POSIX calls. The SDL and headless backends share it.
#include "platform/file.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileOpenResult kindOf(mode_t mode) {
  if (S_ISREG(mode)) return fileOpened;
  if (S_ISDIR(mode)) return fileIsFolder;
  if (S_ISFIFO(mode)) return fileIsFifo;
  if (S_ISSOCK(mode)) return fileIsSocket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return fileIsDevice;
  errno = EINVAL;
  return fileCannotRead;
}

// Why stat or open failed on path, with errno as they left it.
FileOpenResult failureOf(const char* path) {
  int error = errno;
  if (error == ELOOP) return fileLinkLoop;
  if (error == ENOENT) {
    struct stat link;
    bool dangling = ::lstat(path, &link) == 0 && S_ISLNK(link.st_mode);
    errno = error;
    return dangling ? fileLinkBroken : fileNotFound;
  }
  return fileCannotRead;
}

}  // namespace

FileOpenResult fileOpenReadChecked(FileHandle* file, const char* path) {
  file->descriptor = -1;
  if (!path) {
    errno = ENOENT;
    return fileNotFound;
  }
  // Looked at first: node's file layer drops O_NONBLOCK, so there the open below would
  // wait for a FIFO's writer.
  struct stat status;
  if (::stat(path, &status) != 0) return failureOf(path);
  if (!S_ISREG(status.st_mode)) return kindOf(status.st_mode);
  // Without waiting, should something else have been put there since; a regular file
  // reads the same either way.
  int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return failureOf(path);
  bool seen = ::fstat(descriptor, &status) == 0;
  if (!seen || !S_ISREG(status.st_mode)) {
    FileOpenResult result = seen ? kindOf(status.st_mode) : fileCannotRead;
    int error = errno;
    ::close(descriptor);
    errno = error;
    return result;
  }
  int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  file->descriptor = descriptor;
  return fileOpened;
}

bool fileOpenRead(FileHandle* file, const char* path) { return fileOpenReadChecked(file, path) == fileOpened; }

uint32_t fileRead(FileHandle* file, void* destination, uint32_t count) {
  if (file->descriptor < 0) return 0;
  uint32_t done = 0;
  // One read may deliver less than asked; the loop goes on until count, the end or an error, and
  // bytes already copied still count.
  while (done < count) {
    ssize_t got = ::read(file->descriptor, static_cast<uint8_t*>(destination) + done, count - done);
    if (got <= 0) break;
    done += uint32_t(got);
  }
  return done;
}

uint64_t fileSeek(FileHandle* file, int64_t offset, bool relative) {
  if (file->descriptor < 0) return 0;
  off_t current = ::lseek(file->descriptor, 0, SEEK_CUR);
  struct stat status;
  if (current < 0 || ::fstat(file->descriptor, &status) != 0) return 0;
  int64_t size = status.st_size;
  int64_t target = relative ? int64_t(current) + offset : offset;
  if (target < 0) target = 0;
  // lseek would accept a target past the end: with size 100 and position 90, an offset of +20
  // gives 110, cut here to 100.
  if (target > size) target = size;
  off_t result = ::lseek(file->descriptor, off_t(target), SEEK_SET);
  return result < 0 ? 0 : uint64_t(result);
}

void fileClose(FileHandle* file) {
  if (file->descriptor >= 0) ::close(file->descriptor);
  // Makes a second close do nothing; the system may have given the old number to another file by
  // then.
  file->descriptor = -1;
}

std::FILE* fileOpenStream(const char* path, const char* mode) { return std::fopen(path, mode); }

FileKind fileKindAt(const char* path, uint64_t* size) {
  *size = 0;
  struct stat status;
  // stat follows symbolic links, so a link is reported as what it points to.
  if (!path || ::stat(path, &status) != 0) return fileMissing;
  if (S_ISDIR(status.st_mode)) return fileDirectory;
  if (!S_ISREG(status.st_mode)) return fileOther;
  *size = uint64_t(status.st_size);
  return fileRegular;
}

bool fileStreamIsRegular(std::FILE* stream) {
  struct stat status;
  return stream && ::fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode);
}

// Moving by 0 from the current position leaves the stream where it was; on a pipe the call fails.
bool fileStreamSeekable(std::FILE* stream) { return stream && ::lseek(fileno(stream), 0, SEEK_CUR) >= 0; }

void fileStreamBinary(std::FILE*) {}

// The setting holds for the whole process; an oversized write then returns EFBIG.
void fileWritesFailPastLimits() { std::signal(SIGXFSZ, SIG_IGN); }

std::FILE* fileCreateNew(const char* path, bool executable) {
  int descriptor = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, executable ? 0777 : 0666);
  if (descriptor < 0) return nullptr;
  std::FILE* stream = ::fdopen(descriptor, "wb");
  if (!stream) ::close(descriptor);
  return stream;
}

const char* programFilePath() {
  static char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return nullptr;
  path[n] = 0;
  return path;
}

bool fileRemove(const char* path) { return path && std::remove(path) == 0; }

bool fileIdentityAt(const char* path, FileIdentity* identity) {
  struct stat status;
  if (!path || ::stat(path, &status) != 0) return false;
  *identity = FileIdentity{uint64_t(status.st_dev), uint64_t(status.st_ino)};
  return true;
}

bool fileRename(const char* from, const char* to, bool replace) {
  if (replace) return std::rename(from, to) == 0;
  // A second name that cannot be made where one exists, then the first one dropped: no
  // file that appears at to in the meantime is replaced.
  if (::link(from, to) == 0) {
    ::unlink(from);
    return true;
  }
  if (errno == EEXIST) return false;
  // A file system without hard links: the rename, when nothing is there yet.
  struct stat status;
  if (::lstat(to, &status) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from, to) == 0;
}
