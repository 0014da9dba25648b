// The block renderer: the ticks and the mixing of one ring block, and the conversion of the
// mixed floats into 16-bit samples. Runs on the thread that renders (the output thread, or
// the caller's thread for the first 16 blocks and for offline playing); needs no device.
#include <cmath>
#include <cstring>

#include "music/mix_kernels.h"
#include "music/player_state.h"
#include "music/sequencer.h"

namespace {

constexpr int32_t msPerPiece = 20;  // 882 frames are 20 ms at 44100 Hz
constexpr int32_t framesPerPiece = 882;

// mixVoices for a player that mutes voices or measures them: the same voices in the same
// order, so the frames heard are the same bits. A muted voice plays on into the scratch
// area (its position, envelopes and ramps go on as if heard). A metered one's peak is what
// it added to the area, looked at every meterStride frames (a meter needs no more, and the
// look costs a fraction of the mixing); a voice whose volume is 0 and stays 0 adds nothing
// and is not looked at.
constexpr int32_t meterStride = 4;

void mixWatched(Player& p, float* area, int32_t first, int32_t count) {
  float* at = area + 2 * first;
  float* before = p.scratchArea + 2 * first;
  for (int32_t v = 0; v < voiceCount; ++v) {
    Voice& voice = p.voices[v];
    if (!voice.sample) continue;
    bool silent = voice.targetLeft == 0 && voice.targetRight == 0 && voice.currentLeft == 0 && voice.currentRight == 0;
    if (p.mutedVoices >> v & 1) {
      mixVoice(voice, p.scratchArea, first, count, p.interpolation);
    } else if (!p.metering || silent) {
      mixVoice(voice, area, first, count, p.interpolation);
    } else {
      for (int32_t i = 0; i < 2 * count; i += 2 * meterStride) {
        before[i] = at[i];
        before[i + 1] = at[i + 1];
      }
      mixVoice(voice, area, first, count, p.interpolation);
      float peak = p.voicePeaks[v];
      for (int32_t i = 0; i < 2 * count; i += 2 * meterStride) {
        float left = std::fabs(at[i] - before[i]);
        float right = std::fabs(at[i + 1] - before[i + 1]);
        if (left > peak) peak = left;
        if (right > peak) peak = right;
      }
      p.voicePeaks[v] = peak;
    }
  }
}

}  // namespace

uint32_t convertBlock(const float* area, int16_t* out, const std::atomic<int32_t>& divisor) {
  int32_t d = divisor.load(std::memory_order_relaxed);
  if (d <= 0) d = unityDivisor;  // not yet set
  uint32_t sums[2] = {0, 0};
  mixKernels().convert(area, out, d, sums);
  return (sums[0] / blockFrames) << 16 | (sums[1] / blockFrames);
}

void renderBlock(Player& p) {
  uint32_t w = p.writeBlock;
  float* area = p.mixArea;
  std::memset(area, 0, sizeof(p.mixArea));
  if (p.metering) std::memset(p.voicePeaks, 0, sizeof(p.voicePeaks));
  Song& song = p.song;
  int32_t frames = 0;
  int32_t left = song.tickSamplesLeft;
  while (frames < blockFrames) {
    if (left <= 0) {
      int32_t tick = song.tick;
      runTick(song, p.channels, p.voices);
      left = song.samplesPerTick;
      if (p.tickObserver) p.tickObserver(p, tick, p.tickContext);
    }
    int32_t n = left < blockFrames - frames ? left : blockFrames - frames;
    if (p.mutedVoices == 0 && !p.metering)
      mixVoices(p.voices, area, frames, n, p.interpolation);
    else
      mixWatched(p, area, frames, n);
    // Song time wraps after 49 days instead of overflowing.
    song.timeMs = int32_t(uint32_t(song.timeMs) + uint32_t(n * msPerPiece / framesPerPiece));
    left -= n;
    frames += n;
  }
  song.tickSamplesLeft = left;
  p.levelSlots[w].timeMs.store(uint32_t(song.timeMs), std::memory_order_relaxed);
  uint32_t levels = convertBlock(area, p.outputRing + w * blockSamples, p.outputDivisor);
  p.writeBlock = (w + 1) % ringBlocks;
  p.levelSlots[p.writeBlock].levels.store(levels, std::memory_order_relaxed);
}
