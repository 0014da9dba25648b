// Lookup of the data carried inside the program. Compiled into every table of embedded
// data (the issue's, or a test's), so the table and its lookup link together.
#include "platform/embedded.h"

#include <cstring>

EmbeddedData findEmbeddedData(const char* name) {
  if (!name) return {nullptr, 0};
  for (int32_t i = 0; i < embeddedEntryCount; ++i)
    if (std::strcmp(embeddedEntries[i].name, name) == 0) return {embeddedEntries[i].bytes, embeddedEntries[i].size};
  return {nullptr, 0};
}
