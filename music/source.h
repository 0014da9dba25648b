// ModuleSource: the byte stream a module is loaded from, chosen by musicStart's sourceKind
// (music/source_kind.h): bytes in memory, embedded data by name, or a file path. Used by
// the loader on the caller's thread.
#pragma once
#include <cstdint>

#include "music/source_kind.h"
#include "platform/file.h"

constexpr uint32_t sourceWindowBytes = 4096;  // the loader reads a file through this window

struct ModuleSource {
  ModuleSourceKind kind;
  const uint8_t* base;  // memory kinds: the stream's bytes
  uint64_t size;        // the stream's length in bytes
  uint64_t position;    // the current position
  // Where the position would stand if the stream held every byte the module's own sizes
  // ask for: reads count in full, and a seek keeps the distance the position had fallen
  // behind when it was last asked for. reach is the furthest a seek took it.
  uint64_t wanted;
  uint64_t behind;      // wanted - position when the position was last asked for
  uint64_t reach;
  FileHandle file;      // file kind
  uint64_t windowStart; // file kind: stream position of window[0]
  uint32_t windowFill;  // file kind: valid bytes in window
  uint8_t window[sourceWindowBytes];
};

// Chooses the source (kind: any number, as moduleSourceKind reads it); nothing is opened yet.
void sourceChoose(ModuleSource* source, const void* reference, uint32_t size, int32_t kind);
// A source that cannot be opened yields no bytes.
void sourceOpen(ModuleSource* source);
// Copies what remains, at most count bytes; returns the number copied. At the end nothing
// is copied and the destination keeps its contents.
uint32_t sourceRead(ModuleSource* source, void* destination, uint32_t count);
// Position = offset (relative false) or position + offset, kept within 0 .. size; returns
// the new position.
uint64_t sourceSeek(ModuleSource* source, int64_t offset, bool relative);
// Bytes the module's sizes say it holds beyond the stream's end (0 for a whole module),
// once the loader has read it through.
uint64_t sourceMissing(const ModuleSource* source);
void sourceClose(ModuleSource* source);
