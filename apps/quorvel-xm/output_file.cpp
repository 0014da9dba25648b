// The output's checks, its file beside the target, and the rename into place.
#include "apps/quorvel-xm/output_file.h"

#include <cerrno>
#include <cstring>

#include "apps/quorvel-xm/options.h"
#include "platform/file.h"

namespace {

// Tries of names beside the target before giving up (each taken by an earlier render that
// was killed, or by another render writing the same file at once).
constexpr int temporaryTries = 100;

}  // namespace

bool outputAllowed(const Options& options) {
  const char* path = options.output;
  if (std::strcmp(path, "-") == 0) return true;
  FileIdentity output;
  if (!fileIdentityAt(path, &output)) return true;  // nothing there yet (or a path that cannot be written, said on opening)
  for (int i = 0; i < options.fileCount; ++i) {
    FileIdentity input;
    if (fileIdentityAt(options.files[i], &input) && input.device == output.device && input.number == output.number) {
      std::fprintf(stderr, "%s: will not write over the input %s\n", program, options.files[i]);
      return false;
    }
  }
  uint64_t size = 0;
  if (fileKindAt(path, &size) != fileRegular) return true;  // a device or a pipe is written as ever
  if (!options.force) {
    std::fprintf(stderr, "%s: %s exists: give --force to replace it\n", program, path);
    return false;
  }
  return true;
}

bool outputOpen(OutputFile& out, const char* path, bool replace) {
  out = OutputFile{};
  out.path = path;
  out.replace = replace;
  if (!path) {
    out.file = stdout;
  } else {
    uint64_t size = 0;
    FileKind kind = fileKindAt(path, &size);
    if (kind == fileMissing || kind == fileRegular) {
      for (int i = 0; i < temporaryTries && !out.file; ++i) {
        out.temporary = std::string(path) + ".partial" + (i ? std::to_string(i) : "");
        out.file = fileCreateNew(out.temporary.c_str());
        if (!out.file && errno != EEXIST) break;
      }
      if (!out.file) out.temporary.clear();
    } else {
      out.file = fileOpenStream(path, "wb");
    }
  }
  if (!out.file) return false;
  fileStreamBinary(out.file);
  out.seekable = fileStreamSeekable(out.file);
  return true;
}

bool outputFinish(OutputFile& out) {
  bool ok = std::fflush(out.file) == 0;
  int saved = errno;
  if (out.path) {
    if (std::fclose(out.file) != 0 && ok) {
      ok = false;
      saved = errno;
    }
    out.file = nullptr;
    if (ok && outputRemovable(out) && !fileRename(out.temporary.c_str(), out.path, out.replace)) {
      ok = false;
      saved = errno;
    }
    if (!ok && outputRemovable(out)) fileRemove(out.temporary.c_str());
  }
  errno = saved;
  return ok;
}

void outputAbandon(OutputFile& out) {
  if (!out.file) return;
  if (out.path) {
    std::fclose(out.file);
    if (outputRemovable(out)) fileRemove(out.temporary.c_str());
  } else {
    std::fflush(out.file);
  }
  out.file = nullptr;
}
