// quorvel-xm info: what each module holds, printed on standard output. Main thread.
#pragma once
#include "apps/quorvel-xm/options.h"

// Describes each file of options in turn; exitFailure when some file could not be opened
// (the others are still described) or standard output could not be written.
int infoCommand(const Options& options);
