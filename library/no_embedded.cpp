// The library carries no data of its own: embedded names find nothing.
#include "platform/embedded.h"

const EmbeddedEntry embeddedEntries[] = {{nullptr, nullptr, 0}};
const int32_t embeddedEntryCount = 0;
