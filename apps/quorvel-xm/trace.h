// quorvel-xm trace: the player's state tick by tick, as text on standard output, so that
// two renders can be compared where they part rather than by a checksum. Main thread.
#pragma once
#include "apps/quorvel-xm/options.h"

// Traces options.files[0] (the song once through, or --ticks N ticks, or the ticks that
// start within --seconds S; --channel C alone). exitOk, or exitFailure when the module
// cannot be used, has no channel C, or standard output cannot be written.
int traceCommand(const Options& options);
