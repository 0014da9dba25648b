// quorvel-xm play: the files one after another through the sound device, with the keys
// and the status line on a terminal. Main thread (the sound device reads the ring on its
// own thread).
#pragma once
#include "apps/quorvel-xm/options.h"

// Plays options.files from the first usable one until the last has ended, q is typed or a
// request to stop comes. exitOk, exitFailure (some file could not be used; the others
// played) or exitNoDevice.
int playCommand(const Options& options);
