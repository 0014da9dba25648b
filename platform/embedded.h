// Data carried inside the program, looked up by name. Any thread may call this.
#pragma once
#include <cstdint>

struct EmbeddedData {
  const uint8_t* bytes;  // null when the name is unknown
  uint32_t size;
};

struct EmbeddedEntry {
  const char* name;
  const uint8_t* bytes;
  uint32_t size;
};

EmbeddedData findEmbeddedData(const char* name);

// The table that the build generates from content/issue/ (or a test's own table).
extern const EmbeddedEntry embeddedEntries[];
extern const int32_t embeddedEntryCount;
