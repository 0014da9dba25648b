// Data carried inside the program, looked up by name. Any thread may call
// findEmbeddedData.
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

// An issue read at run time (--issue) looked up in place of the built-in table; null puts
// the built-in table back. Main thread, while nothing else looks data up; the entries must
// stay until they are replaced.
void useEmbeddedTable(const EmbeddedEntry* entries, int32_t count);

// The table that the build generates from content/issue/ (or a test's own table).
extern const EmbeddedEntry embeddedEntries[];
extern const int32_t embeddedEntryCount;
