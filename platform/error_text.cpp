/*
 * Maps an errno value to message text by a linear search of a small constant table, with strerror
 * as the fallback.
 */
#include "platform/error_text.h"

#include <cerrno>
#include <cstring>

namespace {

struct ErrorWords {
  int error;
  const char* text;
};

const ErrorWords errorWords[] = {
    {ENOENT, "No such file or directory"},
    {EACCES, "Permission denied"},
    {EPERM, "Operation not permitted"},
    {EEXIST, "File exists"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {ENAMETOOLONG, "File name too long"},
    {ELOOP, "Too many levels of symbolic links"},
    {ENOSPC, "No space left on device"},
    {EROFS, "Read-only file system"},
    {EIO, "Input/output error"},
    {EBADF, "Bad file descriptor"},
    {EFBIG, "File too large"},
    {EPIPE, "Broken pipe"},
    {ENXIO, "No such device or address"},
};

}  // namespace

const char* errorText(int error) {
  for (const ErrorWords& words : errorWords)
    if (words.error == error) return words.text;
  // Unlike the table's literals, which last the whole run, this text may be overwritten by a later
  // strerror call, so use or copy it first.
  return std::strerror(error);
}
