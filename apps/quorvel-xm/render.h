// quorvel-xm render: one module into a WAV file or standard output, as fast as it renders,
// with a progress bar on a terminal. Main thread.
#pragma once
#include "apps/quorvel-xm/options.h"

// Renders options.files[0] into options.output ("-": standard output). exitOk, exitFailure
// (the module or the output could not be used; an unfinished file is removed), exitUsage
// (a WAV file would go to a terminal) or exitSignalBase + N when signal N stopped it (what
// was rendered is kept, with a header that names it where the header can be rewritten).
int renderCommand(const Options& options);
