// The headless sound device's controls: what a test or the capture tool scripts in place of
// a sound card. The device plays nothing by itself: in manual mode its position moves only
// when the test advances it; in auto mode it moves one block each time the player marks a
// block written, so a recording holds exactly the blocks the player rendered, in order.
// Main thread only, except where a comment says otherwise.
#pragma once
#include <cstdint>

enum HeadlessAudioMode { headlessAudioManual, headlessAudioAuto };

// Back to the defaults: device available, manual mode, empty recording, counters 0.
// Only while the device is closed.
void headlessAudioReset();
void headlessAudioSetAvailable(bool available);  // false: audioOpen fails
void headlessAudioSetMode(HeadlessAudioMode mode);
// Manual mode: the device plays that many bytes of the loop (if queued and not paused),
// appending them to the recording. Marks are checked as each block begins.
void headlessAudioAdvance(uint32_t bytes);
// Any thread. Blocks marked written since the device was opened.
uint64_t headlessAudioBlocksWritten();
// Any thread. Bytes in the recording.
uint64_t headlessAudioRecordedBytes();
// Room for this many recorded bytes, taken now so the output thread need not allocate.
void headlessAudioReserve(uint64_t bytes);
// The recording: 16-bit stereo frames, left first. Valid until the next reset or open.
// Read it only while the device is closed or the player's output thread is stopped.
const int16_t* headlessAudioRecording();
// Most sound bytes a WAV file can say it holds: its sizes are 32-bit and the RIFF size
// counts 36 bytes of header besides the data; whole frames only.
constexpr uint64_t headlessWavMaxDataBytes = (0xFFFFFFFFull - 36) / 4 * 4;
// Writes the recording as a WAV file (44100 Hz, 16-bit, stereo). False on a write error.
bool headlessAudioWriteWav(const char* path);
// From now on the recording goes to a WAV file as it is played, in place of memory, so a
// recording of any length takes no more memory than a short one. The header is written at
// once with sizes of 0 and completed by headlessAudioFinishWav. False (errno says why):
// the file cannot be written. Only while nothing plays.
bool headlessAudioRecordToWav(const char* path);
// Completes the header and closes the file. False (errno says why) if any write failed
// or the recording is longer than a WAV file can hold. Only while nothing plays.
bool headlessAudioFinishWav();

// Inspection.
bool headlessAudioIsOpen();
bool headlessAudioIsQueued();
bool headlessAudioIsPaused();
int headlessAudioOpenCount();  // audioOpen calls that succeeded
