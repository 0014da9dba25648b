// The three kinds of ModuleSource.
#include "music/source.h"

#include <cstdint>
#include <cstring>

#include "platform/embedded.h"

namespace {

bool isFile(const ModuleSource* source) { return source->kind == sourceFile; }

// Reads through the window: small reads cost no system call each, large ones go straight
// to the file.
uint32_t readFile(ModuleSource* source, uint8_t* destination, uint32_t count) {
  uint32_t done = 0;
  while (done < count && source->position < source->size) {
    uint64_t windowEnd = source->windowStart + source->windowFill;
    if (source->position >= source->windowStart && source->position < windowEnd) {
      uint32_t offset = uint32_t(source->position - source->windowStart);
      uint32_t n = source->windowFill - offset;
      if (n > count - done) n = count - done;
      std::memcpy(destination + done, source->window + offset, n);
      done += n;
      source->position += n;
      continue;
    }
    // The handle's own position runs ahead of the stream's after a window fill, and sourceSeek
    // moves only position, so each read from the file has to seek first.
    fileSeek(&source->file, int64_t(source->position), false);
    if (count - done >= sourceWindowBytes) {
      uint32_t got = fileRead(&source->file, destination + done, count - done);
      source->windowFill = 0;
      done += got;
      source->position += got;
      // Zero bytes before the expected size ends the loop, which would otherwise spin without
      // progress; the caller gets the short count.
      if (got == 0) break;
      continue;
    }
    source->windowStart = source->position;
    source->windowFill = fileRead(&source->file, source->window, sourceWindowBytes);
    if (source->windowFill == 0) break;
  }
  return done;
}

}  // namespace

void sourceChoose(ModuleSource* source, const void* reference, uint32_t size, int32_t kind) {
  source->kind = moduleSourceKind(kind);
  source->base = static_cast<const uint8_t*>(reference);
  // Only memory has a known size here; the other kinds stay at 0 until sourceOpen finds theirs.
  source->size = source->kind == sourceMemory ? size : 0;
  source->position = 0;
  source->wanted = 0;
  source->behind = 0;
  source->reach = 0;
  source->file.descriptor = -1;
  source->windowStart = 0;
  source->windowFill = 0;
}

void sourceOpen(ModuleSource* source) {
  source->position = 0;
  if (isFile(source)) {
    source->size = 0;
    source->windowFill = 0;
    // A failed open leaves size at 0, so readFile's loop never starts.
    if (!fileOpenRead(&source->file, reinterpret_cast<const char*>(source->base))) return;
    source->size = fileSeek(&source->file, INT64_MAX, false);
    fileSeek(&source->file, 0, false);
    return;
  }
  if (source->kind == sourceEmbedded) {
    EmbeddedData data = findEmbeddedData(reinterpret_cast<const char*>(source->base));
    // From here base points to the data and no longer to its name, so opening again needs a new
    // sourceChoose first.
    source->base = data.bytes;
    source->size = data.bytes ? data.size : 0;
  }
  if (!source->base) source->size = 0;
}

uint32_t sourceRead(ModuleSource* source, void* destination, uint32_t count) {
  // Counts the full request even when fewer bytes remain: with size 100 and position 90, a read of
  // 20 copies 10, leaving position 100 and wanted 110.
  source->wanted += count;
  if (isFile(source)) return readFile(source, static_cast<uint8_t*>(destination), count);
  if (source->position >= source->size) return 0;
  uint64_t left = source->size - source->position;
  // Compared in 64 bits before narrowing, so a remainder over 4 GB is not cut short.
  uint32_t n = left < count ? uint32_t(left) : count;
  std::memcpy(destination, source->base + source->position, n);
  source->position += n;
  return n;
}

uint64_t sourceSeek(ModuleSource* source, int64_t offset, bool relative) {
  int64_t target = relative ? int64_t(source->position) + offset : offset;
  if (target < 0) target = 0;
  if (uint64_t(target) > source->size) target = int64_t(source->size);
  source->position = uint64_t(target);
  if (relative) {
    int64_t wanted = int64_t(source->wanted) + offset;
    source->wanted = wanted < 0 ? 0 : uint64_t(wanted);
    source->behind = source->wanted > source->position ? source->wanted - source->position : 0;
  } else {
    // An absolute offset is taken as computed from an earlier returned position, which was
    // clamped, so the shortfall is added back. With size 100 and behind 10, a seek to 130 stands
    // at 100 but wants 140, and sourceMissing then gives 40.
    source->wanted = uint64_t(offset < 0 ? 0 : offset) + source->behind;
  }
  // A read that a seek then overrides (a header read longer than the header says) does
  // not count: only the positions the module's sizes lead to do.
  if (source->wanted > source->reach) source->reach = source->wanted;
  return source->position;
}

uint64_t sourceMissing(const ModuleSource* source) {
  // Reads after the last seek are in wanted but not yet in reach, so the larger one counts.
  uint64_t reach = source->wanted > source->reach ? source->wanted : source->reach;
  return reach > source->size ? reach - source->size : 0;
}

void sourceClose(ModuleSource* source) {
  if (isFile(source)) fileClose(&source->file);
}
