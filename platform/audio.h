// The sound device: one 65536-byte buffer played as an endless loop at 44100 Hz, 16-bit,
// stereo, and its play position. The player's caller thread opens, queues, pauses,
// resumes, resets and closes it; the player's output thread asks for the position and
// marks the blocks it has refilled, waiting in between for the device to finish a block.
#pragma once
#include <cstdint>

// The loop's sizes, stated here for every backend and the player (music/player_state.h
// builds its ring from them; the web's worklet.js repeats the two block figures).
constexpr uint32_t audioFramesPerSecond = 44100;
constexpr uint32_t audioBytesPerFrame = 4;     // two signed 16-bit samples, left first
constexpr uint32_t audioBlockFrames = 1024;
constexpr uint32_t audioBlockBytes = audioBlockFrames * audioBytesPerFrame;  // 4096
constexpr uint32_t audioLoopBlocks = 16;       // the loop holds 16 blocks
constexpr uint32_t audioLoopBytes = audioLoopBlocks * audioBlockBytes;       // 65536

// Caller thread. Opens the default device in the output format above. False: no device.
bool audioOpen();
// Caller thread. Why the last audioOpen found no device, in plain words (what is missing:
// a sound server, a sound card, ...); empty when it opened one or says nothing.
const char* audioTrouble();
// Caller thread. Registers the buffer that will loop (bytes: a multiple of audioBlockBytes,
// at most audioLoopBlocks of them). Nothing plays yet.
void audioPrepareLoop(const uint8_t* buffer, uint32_t bytes);
// Caller thread. Starts playing the registered buffer from its first byte, looping for
// ever; the byte count starts at 0.
void audioQueueLoop();
// Output thread (and caller thread). Bytes played since the buffer was queued; it stands
// still while paused.
uint64_t audioBytesPlayed();
// Caller thread. Pause freezes the position; resume goes on from it.
void audioPause();
void audioResume();
// Caller thread. Stops playback and gives the buffer back: afterwards the device no longer
// reads it. The position returns to 0.
void audioReset();
// Caller thread. Forgets the registered buffer (after audioReset).
void audioUnprepareLoop();
// Caller thread. Closes the device; audioOpen may open it again.
void audioClose();

// Output thread (caller thread while the loop is first filled). Tells the device that
// block (0..15) holds fresh sound. The device counts an underrun whenever it starts a
// block that was not marked since it last played it.
void audioBlockWritten(uint32_t block);
// Any thread. Underruns counted since audioOpen.
uint32_t audioUnderruns();

// Output thread. Waits until the device has finished playing a block, or mostMs have gone
// by, whichever comes first: the refill follows the device instead of polling it. A block
// finished since the previous wait ends the wait at once, and so does audioWakeOutput.
void audioAwaitBlock(uint32_t mostMs);
// Caller thread. Ends the output thread's wait in progress (or its next one): a stop
// request is seen without waiting out the block.
void audioWakeOutput();
