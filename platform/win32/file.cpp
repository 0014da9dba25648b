// Files over CreateFileW, ReadFile and SetFilePointerEx, with UTF-8 paths turned into the
// system's wide ones. The handle is kept in the descriptor field: kernel handles carry only
// 32 significant bits and may be truncated and sign-extended, as the system documents, and
// INVALID_HANDLE_VALUE becomes the closed value -1.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>

#include "platform/file.h"
#include "platform/win32/text.h"

namespace {

constexpr int32_t pathCapacity = 32768;  // the longest path the wide calls take

HANDLE handleOf(const FileHandle* file) { return reinterpret_cast<HANDLE>(intptr_t(file->descriptor)); }

}  // namespace

FileOpenResult fileOpenReadChecked(FileHandle* file, const char* path) {
  file->descriptor = -1;
  static wchar_t widePath[pathCapacity];  // the loading thread only
  if (!path || !wideFromUtf8(path, widePath, pathCapacity)) {
    errno = ENOENT;
    return fileNotFound;
  }
  // A folder cannot be opened as a file at all (access is denied): it is named as what it is.
  DWORD attributes = GetFileAttributesW(widePath);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return fileIsFolder;
  HANDLE h = CreateFileW(widePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        // A link is there, but not what it leads to.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return fileLinkBroken;
        return fileNotFound;
      case ERROR_CANT_RESOLVE_FILENAME: errno = ELOOP; return fileLinkLoop;
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION: errno = EACCES; return fileCannotRead;
      default: errno = EIO; return fileCannotRead;
    }
  }
  // Pipes and devices are not files: opening one waits for nothing, reading one would.
  DWORD type = GetFileType(h);
  if (type != FILE_TYPE_DISK) {
    CloseHandle(h);
    if (type == FILE_TYPE_PIPE) return fileIsFifo;
    if (type == FILE_TYPE_CHAR) return fileIsDevice;
    errno = EIO;
    return fileCannotRead;
  }
  file->descriptor = int32_t(intptr_t(h));
  return fileOpened;
}

bool fileOpenRead(FileHandle* file, const char* path) { return fileOpenReadChecked(file, path) == fileOpened; }

uint32_t fileRead(FileHandle* file, void* destination, uint32_t count) {
  if (file->descriptor == -1) return 0;
  uint32_t done = 0;
  while (done < count) {
    DWORD got = 0;
    if (!ReadFile(handleOf(file), static_cast<uint8_t*>(destination) + done, count - done, &got, nullptr) || got == 0)
      break;
    done += got;
  }
  return done;
}

uint64_t fileSeek(FileHandle* file, int64_t offset, bool relative) {
  if (file->descriptor == -1) return 0;
  LARGE_INTEGER size, current, zero{};
  if (!GetFileSizeEx(handleOf(file), &size) || !SetFilePointerEx(handleOf(file), zero, &current, FILE_CURRENT)) return 0;
  int64_t target = relative ? current.QuadPart + offset : offset;
  if (target < 0) target = 0;
  if (target > size.QuadPart) target = size.QuadPart;
  LARGE_INTEGER to, result;
  to.QuadPart = target;
  if (!SetFilePointerEx(handleOf(file), to, &result, FILE_BEGIN)) return 0;
  return uint64_t(result.QuadPart);
}

void fileClose(FileHandle* file) {
  if (file->descriptor != -1) CloseHandle(handleOf(file));
  file->descriptor = -1;
}

std::FILE* fileOpenStream(const char* path, const char* mode) {
  static wchar_t widePath[pathCapacity];  // main thread only
  wchar_t wideMode[8];
  if (!path || !wideFromUtf8(path, widePath, pathCapacity) || !wideFromUtf8(mode, wideMode, 8)) {
    errno = ENOENT;
    return nullptr;
  }
  std::FILE* stream = _wfopen(widePath, wideMode);
  if (!stream) {
    // Windows refuses to open a folder as "access denied": say what it is, as other
    // systems do.
    int error = errno;
    DWORD attributes = GetFileAttributesW(widePath);
    errno = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : error;
  }
  return stream;
}

FileKind fileKindAt(const char* path, uint64_t* size) {
  *size = 0;
  static wchar_t widePath[pathCapacity];  // main thread only
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !wideFromUtf8(path, widePath, pathCapacity)) {
    errno = ENOENT;
    return fileMissing;
  }
  if (!GetFileAttributesExW(widePath, GetFileExInfoStandard, &data)) {
    DWORD error = GetLastError();
    errno = error == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return fileMissing;
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return fileDirectory;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return fileOther;
  *size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  return fileRegular;
}

namespace {

bool onDisk(std::FILE* stream) {
  if (!stream) return false;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
}

}  // namespace

bool fileStreamIsRegular(std::FILE* stream) { return onDisk(stream); }

bool fileStreamSeekable(std::FILE* stream) { return onDisk(stream); }

void fileStreamBinary(std::FILE* stream) {
  if (stream) _setmode(_fileno(stream), _O_BINARY);
}

void fileWritesFailPastLimits() {}

bool fileRemove(const char* path) {
  static wchar_t widePath[pathCapacity];  // main thread only
  return path && wideFromUtf8(path, widePath, pathCapacity) && DeleteFileW(widePath);
}

bool fileIdentityAt(const char* path, FileIdentity* identity) {
  static wchar_t widePath[pathCapacity];  // main thread only
  if (!path || !wideFromUtf8(path, widePath, pathCapacity)) return false;
  // No access asked for: a file another program holds open still says who it is.
  HANDLE h = CreateFileW(widePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return false;
  *identity = FileIdentity{info.dwVolumeSerialNumber, uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
  return true;
}

std::FILE* fileCreateNew(const char* path, bool) {
  static wchar_t widePath[pathCapacity];  // main thread only
  if (!path || !wideFromUtf8(path, widePath, pathCapacity)) {
    errno = ENOENT;
    return nullptr;
  }
  HANDLE h = CreateFileW(widePath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
            : error == ERROR_ACCESS_DENIED                             ? EACCES
            : error == ERROR_PATH_NOT_FOUND                            ? ENOENT
                                                                       : EIO;
    return nullptr;
  }
  int descriptor = _open_osfhandle(intptr_t(h), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(h);
    errno = EIO;
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, "wb");
  if (!stream) _close(descriptor);
  return stream;
}

const char* programFilePath() {
  static wchar_t widePath[pathCapacity];
  DWORD n = GetModuleFileNameW(nullptr, widePath, pathCapacity);
  if (n == 0 || n >= DWORD(pathCapacity)) return nullptr;
  return utf8FromWide(widePath);
}

bool fileRename(const char* from, const char* to, bool replace) {
  static wchar_t wideFrom[pathCapacity], wideTo[pathCapacity];  // main thread only
  if (!from || !to || !wideFromUtf8(from, wideFrom, pathCapacity) || !wideFromUtf8(to, wideTo, pathCapacity)) {
    errno = ENOENT;
    return false;
  }
  if (MoveFileExW(wideFrom, wideTo, replace ? MOVEFILE_REPLACE_EXISTING : 0)) return true;
  DWORD error = GetLastError();
  errno = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST
          : error == ERROR_ACCESS_DENIED                              ? EACCES
                                                                      : EIO;
  return false;
}
