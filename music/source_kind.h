// ModuleSourceKind: what the reference and size handed to musicStart, openModule and
// offlineLoad stand for. The kind travels as a signed 32-bit number, and every number means
// one of the three: 1 memory, 0 and below embedded data, 2 and above a file.
#pragma once
#include <cstdint>

enum ModuleSourceKind : int32_t {
  sourceEmbedded = 0,  // reference: the name of embedded data (size not used)
  sourceMemory = 1,    // reference: the module's bytes, size: their count
  sourceFile = 2,      // reference: a file path (size not used)
};

// The kind any number names.
constexpr ModuleSourceKind moduleSourceKind(int32_t kind) {
  return kind == sourceMemory ? sourceMemory : kind <= sourceEmbedded ? sourceEmbedded : sourceFile;
}
