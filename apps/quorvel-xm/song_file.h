// What every command does with a module file: open it as the options ask, saying why not
// when it cannot, and show its title and times. Main thread.
#pragma once
#include <cstddef>

#include "apps/quorvel-xm/options.h"
#include "library/quorvel_xm.h"

// Opens one file with the options' mode, rate and passes; null, the reason said on stderr,
// when it cannot. A truncated module opens with a warning.
qxm_song* openSong(const char* path, const Options& options);

// The title as it can be shown on a terminal.
const char* titleOf(qxm_song* song);

// seconds as MM:SS.t, or H:MM:SS.t from an hour on; --:--.- for an unknown (negative) time.
void formatTime(double seconds, char* out, size_t capacity);
