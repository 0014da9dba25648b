// SDL's reasons for opening no sound device, said plainly.
#include "platform/sound_trouble.h"

#include <cstdio>
#include <cstring>

namespace {

// The match is case-sensitive, and neither pointer may be null, which is why the caller turns a
// null error into an empty string first.
bool has(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

}  // namespace

// Writes nothing when out is null or size is 0; otherwise the text is cut to size - 1 characters
// and always terminated.
void describeSoundTrouble(const char* error, const char* asked, char* out, size_t size) {
  if (!out || size == 0) return;
  if (!error) error = "";
  const bool chosen = asked && asked[0];
  const char* why = nullptr;
  if (has(error, "Audio target '") && has(error, "not available")) {
    std::snprintf(out, size, "SDL_AUDIODRIVER=%s names no sound driver this SDL has (try pulseaudio, pipewire or alsa)",
                  chosen ? asked : "?");
    // Without this return, why would still be null and the raw error would overwrite the line just
    // written.
    return;
  }
  // The first match wins, so order matters: "libpipewire" contains "pipewire" and must be tested
  // before it. An ALSA error saying "Device or resource busy" passes both ALSA tests and reaches
  // the busy case.
  if (has(error, "PulseAudio"))
    why = "no PulseAudio sound server is answering (nor PipeWire's, which answers for it)";
  else if (has(error, "libpipewire"))
    why = "PipeWire's library is not installed";
  else if (has(error, "PipeWire") || has(error, "pipewire"))
    why = "no PipeWire sound server is answering";
  else if (has(error, "ALSA") && (has(error, "No such file") || has(error, "No such device")))
    // SDL tries the sound servers before ALSA: ending there, none of them answered.
    why = chosen ? "there is no ALSA sound card (nothing in /dev/snd)"
                 : "no sound server is answering (PulseAudio or PipeWire) and there is no ALSA sound card";
  else if (has(error, "ALSA") && has(error, "Invalid argument"))
    why = "ALSA has no such sound card (see AUDIODEV)";
  else if (has(error, "Device or resource busy"))
    why = "the sound card is busy with another program and no sound server shares it";
  else if (has(error, "Permission denied"))
    why = "this user may not use the sound card (not in the audio group?)";
  else if (has(error, "No available audio device") || has(error, "No such audio device"))
    why = "no sound server is answering and there is no sound card";
  // An unmatched error goes out unchanged, through "%s" so that a percent sign in it is not read
  // as a format.
  if (why)
    std::snprintf(out, size, "%s", why);
  else
    std::snprintf(out, size, "%s", error[0] ? error : "the sound system gave no reason");
}
