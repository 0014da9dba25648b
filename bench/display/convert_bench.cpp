// Pixel conversion of one 800 x 600 frame into each display format, beside memcpy of the
// same 1.92 MB and SDL's own converter for the same pair of formats. Convert/NAME is the
// form the display picks here; Convert/NAME/form1 and on, the slower forms it falls back to
// on processors without the newer vector instructions.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/convert.h"

namespace {

// At four bytes a pixel a frame is 800 * 600 * 4 = 1,920,000 bytes. Each benchmark here reports
// its rate in these source bytes, even where the destination pixels are smaller, so the figures
// compare directly across formats.
constexpr int32_t width = 800;
constexpr int32_t height = 600;

// The fixed seed gives every benchmark the same pixels. The multiplication wraps modulo 2^32, and
// the shift by 8 leaves the top byte zero, so a pixel is 0x00RRGGBB.
std::vector<uint32_t> testFrame() {
  std::vector<uint32_t> frame(size_t(width) * height);
  uint32_t seed = 12345;
  for (uint32_t& p : frame) {
    seed = seed * 1664525u + 1013904223u;
    p = seed >> 8;
  }
  return frame;
}

int32_t bytesPerPixel(const PixelFormatEntry& f) { return f.bitCount / 8; }

void Memcpy(benchmark::State& state) {
  std::vector<uint32_t> source = testFrame();
  std::vector<uint32_t> destination(source.size());
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size() * 4);
    // These two calls make the compiler treat the destination as read, so that it cannot drop the
    // copy as unused work.
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()) * 4);
}
BENCHMARK(Memcpy);

// form must be below the count converterForms returns for index, because later entries of forms
// stay unset; registerAll keeps to that count for the slower forms.
void Convert(benchmark::State& state, int32_t index, int32_t form) {
  const PixelFormatEntry& f = pixelFormats[index];
  PixelConverter forms[8];
  converterForms(index, forms, 8);
  PixelConverter convert = forms[form];
  std::vector<uint32_t> source = testFrame();
  // Rows are packed without padding: a 16-bit format gives 800 * 2 = 1600 bytes.
  int32_t pitch = width * bytesPerPixel(f);
  std::vector<uint8_t> destination(size_t(pitch) * height);
  for (auto _ : state) {
    for (int32_t row = 0; row < height; ++row)
      convert(source.data() + size_t(row) * width, destination.data() + size_t(row) * pitch, width);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()) * 4);
}

// A 16-bit entry whose green mask is 0x3E0 has five green bits, so SDL is given depth 15; a mask
// of 0x7E0 keeps 16.
uint32_t sdlFormat(const PixelFormatEntry& f) {
  return SDL_MasksToPixelFormatEnum(f.bitCount == 16 && f.greenMask == 0x3E0 ? 15 : f.bitCount, f.redMask,
                                    f.greenMask, f.blueMask, 0);
}

void SdlConvert(benchmark::State& state, int32_t index) {
  const PixelFormatEntry& f = pixelFormats[index];
  std::vector<uint32_t> source = testFrame();
  int32_t pitch = width * bytesPerPixel(f);
  std::vector<uint8_t> destination(size_t(pitch) * height);
  uint32_t to = sdlFormat(f);
  for (auto _ : state) {
    // SDL's RGB888 is a 32-bit pixel with an unused top byte, as testFrame makes, hence the source
    // pitch of width * 4.
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, source.data(), width * 4, to, destination.data(), pitch);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()) * 4);
}

int registerAll() {
  for (int32_t i = 0; i < pixelFormatCount; ++i) {
    std::string name = pixelFormats[i].name;
    PixelConverter forms[8];
    int32_t count = converterForms(i, forms, 8);
    benchmark::RegisterBenchmark(("Convert/" + name).c_str(), Convert, i, 0);
    for (int32_t form = 1; form < count; ++form)
      benchmark::RegisterBenchmark(("Convert/" + name + "/form" + std::to_string(form)).c_str(), Convert, i, form);
    benchmark::RegisterBenchmark(("SdlConvert/" + name).c_str(), SdlConvert, i);
  }
  return 0;
}
// Initializing this constant runs registerAll before main, so the benchmarks are registered by the
// time the library runs them.
const int registered = registerAll();

}  // namespace
