/*
 * Feeds describeSoundTrouble error texts paired with the driver asked for, and compares the
 * sentence it writes into the caller's buffer. One table covers the wording, with unknown, empty
 * and null errors at its end; a separate test covers a buffer too short for the sentence.
 */
#include "platform/sound_trouble.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Returning a std::string copies the text before the local buffer goes, and makes EXPECT_EQ
// compare characters, not pointers.
std::string said(const char* error, const char* asked) {
  char line[256];
  describeSoundTrouble(error, asked, line, sizeof line);
  return line;
}

// SDL 2's texts as it gives them when each kind of sound system is missing.
TEST(SoundTrouble, SaysWhatIsMissing) {
  struct Case {
    const char* error;
    // The driver asked for changes the answer: ALSA's "No such file or directory" blames sound
    // servers and card with nullptr, but only the card with "alsa".
    const char* asked;
    const char* expected;
  } cases[] = {
      {"ALSA: Couldn't open audio device: No such file or directory", nullptr,
       "no sound server is answering (PulseAudio or PipeWire) and there is no ALSA sound card"},
      {"ALSA: Couldn't open audio device: No such file or directory", "alsa",
       "there is no ALSA sound card (nothing in /dev/snd)"},
      {"Could not setup connection to PulseAudio", "pulseaudio",
       "no PulseAudio sound server is answering (nor PipeWire's, which answers for it)"},
      {"Failed loading libpipewire-0.3.so.0: libpipewire-0.3.so.0: cannot open shared object file", "pipewire",
       "PipeWire's library is not installed"},
      {"Audio target 'no-such' not available", "no-such",
       "SDL_AUDIODRIVER=no-such names no sound driver this SDL has (try pulseaudio, pipewire or alsa)"},
      {"ALSA: Couldn't open audio device: Invalid argument", "alsa", "ALSA has no such sound card (see AUDIODEV)"},
      {"ALSA: Couldn't open audio device: Device or resource busy", nullptr,
       "the sound card is busy with another program and no sound server shares it"},
      {"No available audio device", "", "no sound server is answering and there is no sound card"},
      {"something new", nullptr, "something new"},
      {"", nullptr, "the sound system gave no reason"},
      {nullptr, nullptr, "the sound system gave no reason"},
  };
  for (const Case& c : cases) EXPECT_EQ(said(c.error, c.asked), c.expected) << (c.error ? c.error : "(null)");
}

TEST(SoundTrouble, StaysInsideItsBuffer) {
  char line[8];
  // Eight bytes hold seven characters and the terminating zero, so the sentence is cut after "no
  // soun".
  describeSoundTrouble("No available audio device", nullptr, line, sizeof line);
  EXPECT_STREQ(line, "no soun");
}

}  // namespace
