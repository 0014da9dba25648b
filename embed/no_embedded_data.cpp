// The embedding step itself carries no data: an empty table for the lookup.
#include "platform/embedded.h"

const EmbeddedEntry embeddedEntries[] = {{"", nullptr, 0}};
const int32_t embeddedEntryCount = 0;
