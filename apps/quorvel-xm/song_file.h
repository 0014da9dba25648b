// What every command does with a module file: open it as the options ask, saying why not
// when it cannot, and show its title and times. Main thread.
#pragma once
#include <cstddef>

#include "apps/quorvel-xm/options.h"
#include "library/quorvel_xm.h"

// Opens one file with the options' mode, rate, passes and the rest of the sound's settings;
// null, the reason said on stderr, when it cannot. A truncated module opens with a warning.
// The path - is standard input, read whole the first time (up to the largest module the
// library opens) and kept, so that it can be opened again.
qxm_song* openSong(const char* path, const Options& options);

// True, said on stderr with the song's length, when --start is at or past the end of a
// song played through (a song that repeats for --seconds, or whose end is not found, has
// no end to be past).
bool startIsPastTheEnd(qxm_song* song, const Options& options, const char* path);

// The title as it can be shown on a terminal.
const char* titleOf(qxm_song* song);

// seconds as MM:SS.t, or H:MM:SS.t from an hour on; --:--.- for an unknown (negative) time.
void formatTime(double seconds, char* out, size_t capacity);
