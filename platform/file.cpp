// Files over the POSIX calls. Both backends share it.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool fileOpenRead(FileHandle* file, const char* path) {
  file->descriptor = -1;
  if (!path) return false;
  int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return false;
  }
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  file->descriptor = descriptor;
  return true;
}

uint32_t fileRead(FileHandle* file, void* destination, uint32_t count) {
  if (file->descriptor < 0) return 0;
  uint32_t done = 0;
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
  if (target > size) target = size;
  off_t result = ::lseek(file->descriptor, off_t(target), SEEK_SET);
  return result < 0 ? 0 : uint64_t(result);
}

void fileClose(FileHandle* file) {
  if (file->descriptor >= 0) ::close(file->descriptor);
  file->descriptor = -1;
}
