// Lookup of the data carried inside the program, or of an issue read at run time in its
// place. Compiled into every table of embedded data (the issue's, or a test's), so the
// table and its lookup link together.
#include "platform/embedded.h"

#include <cstring>

namespace {

// The table read at run time, when there is one.
const EmbeddedEntry* runTimeEntries = nullptr;
int32_t runTimeCount = 0;

}  // namespace

void useEmbeddedTable(const EmbeddedEntry* entries, int32_t count) {
  runTimeEntries = entries;
  runTimeCount = entries ? count : 0;
}

EmbeddedData findEmbeddedData(const char* name) {
  if (!name) return {nullptr, 0};
  const EmbeddedEntry* entries = runTimeEntries ? runTimeEntries : embeddedEntries;
  int32_t count = runTimeEntries ? runTimeCount : embeddedEntryCount;
  for (int32_t i = 0; i < count; ++i)
    if (std::strcmp(entries[i].name, name) == 0) return {entries[i].bytes, entries[i].size};
  return {nullptr, 0};
}
