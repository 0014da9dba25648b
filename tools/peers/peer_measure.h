// What the developer tools that measure the player beside its peers share: libxmp's render
// of a module as the comparisons take it (44100 Hz, 16-bit stereo, linear interpolation,
// full stereo separation), and the FFT their spectra come from. Only the measuring tools
// include this (xm-distance, quorvel-ft2-suite); nothing that ships links libxmp.
#pragma once
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

namespace peers {

using Pcm = std::vector<int16_t>;  // interleaved stereo

// libxmp's first `frames` frames of the module, or only channel `solo`'s (all when -1).
inline bool renderXmp(const std::vector<uint8_t>& bytes, int frames, int solo, Pcm& out) {
  xmp_context ctx = xmp_create_context();
  if (xmp_load_module_from_memory(ctx, bytes.data(), long(bytes.size())) != 0) {
    xmp_free_context(ctx);
    return false;
  }
  xmp_start_player(ctx, 44100, 0);
  xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
  xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
  if (solo >= 0)
    for (int c = 0; c < XMP_MAX_CHANNELS; ++c) xmp_channel_mute(ctx, c, c != solo);
  out.assign(size_t(frames) * 2, 0);
  int done = 0;
  while (done < frames) {
    int n = std::min(4096, frames - done);
    if (xmp_play_buffer(ctx, out.data() + size_t(done) * 2, n * 4, 0) != 0) break;
    done += n;
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  return true;
}

// In-place radix-2 FFT; a.size() is a power of two.
inline void fft(std::vector<std::complex<double>>& a) {
  constexpr double pi = 3.14159265358979323846;
  size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> w(std::cos(2 * pi / double(len)), -std::sin(2 * pi / double(len)));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk(1, 0);
      for (size_t k = 0; k < len / 2; ++k) {
        std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

}  // namespace peers
