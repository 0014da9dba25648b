// Why no sound device opened, in words a reader can act on: SDL's error text turned into
// what is missing (a sound server, an ALSA card, a driver this build lacks).
#pragma once
#include <cstddef>

// error: SDL_GetError's text after the failure; asked: SDL_AUDIODRIVER (null or empty when
// SDL tried its drivers in turn). Writes one line without a full stop into out.
void describeSoundTrouble(const char* error, const char* asked, char* out, size_t size);
