// Why the page has no sound. Its music plays inside the browser's audio worklet, not through
// a device of this backend, so the only trouble to tell is the page's own.
#include "platform/audio.h"

const char* audioTrouble() { return "the browser gave the page no audio (no audio context or worklet)"; }
