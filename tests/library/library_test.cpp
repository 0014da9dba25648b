// The player library as a program uses it: what it renders against the offline player's
// own blocks (bit for bit at 44100 Hz), the end of the song, passes, seeking, other rates,
// float frames, the modules it refuses and the bytes a truncated one lacks, and the
// README's example program.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "library/quorvel_xm.h"
#include "music/offline.h"
#include "tests/music/fixtures.h"
#include "tests/support/support.h"

#ifndef QXM_EXAMPLE
#error "QXM_EXAMPLE names the example program"
#endif

namespace {

// XM's tick is 2.5 / BPM seconds, so 44100 x 2.5 / 125 = 882 frames.
constexpr uint64_t tick125 = 882;  // frames of a tick at BPM 125

// Two channels, `patterns` patterns of 8 rows, a looped square wave struck on row 0 of each.
XmModule tune(int32_t patterns) {
  XmModule module = basicModule(2, 8);
  XmSample sample;
  for (int32_t i = 0; i < 64; ++i) sample.pcm8.push_back(int8_t(i < 32 ? 60 : -60));
  sample.loopType = xmLoopForward;
  sample.loopLength = 64;
  module.instruments[0] = singleSampleInstrument(sample);
  // The added patterns are copies of the first, made before any note is set, so a pattern ends up
  // with just its own note.
  module.patterns.resize(size_t(patterns), module.patterns[0]);
  module.orders.clear();
  for (int32_t p = 0; p < patterns; ++p) {
    // Each pattern plays a semitone higher than the one before, so patterns in the wrong order
    // change the samples. Channel 1 gets no note, which the levels test relies on.
    cellOf(module, p, 0, 0) = XmCell{uint8_t(49 + p), 1, 0, 0, 0};
    module.orders.push_back(uint8_t(p));
  }
  return module;
}

// The caller owns the song and gives it to qxm_close; on failure the result is null and the reason
// is in status, where one is passed.
qxm_song* open(const std::vector<uint8_t>& bytes, int rate = QXM_RATE_NATIVE, int* status = nullptr) {
  return qxm_open_memory(bytes.data(), bytes.size(), QXM_MODE_VIEWER, rate, status);
}

// Renders from the song's present position until a call gives no frames. chunk counts frames, and
// a frame is two values, left and right. The last piece may be shorter, so only n frames of the
// buffer are taken.
std::vector<int16_t> renderAll(qxm_song* song, size_t chunk = 1000) {
  std::vector<int16_t> all;
  std::vector<int16_t> buffer(2 * chunk);
  size_t n;
  while ((n = qxm_render_s16(song, buffer.data(), chunk)) > 0) all.insert(all.end(), buffer.begin(), buffer.begin() + 2 * n);
  return all;
}

// The offline player's blocks for the same module, frames of them.
std::vector<int16_t> offlineFrames(const std::vector<uint8_t>& bytes, uint64_t frames) {
  Player* player = offlineCreate();
  EXPECT_EQ(moduleLoaded, offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), sourceMemory));
  std::vector<int16_t> all;
  while (all.size() < 2 * frames) {
    const int16_t* block = offlineRenderBlock(*player);
    all.insert(all.end(), block, block + 2 * blockFrames);
  }
  all.resize(2 * frames);
  offlineRelease(player);
  return all;
}

TEST(Library, RendersThePlayersOwnFramesOnceThrough) {
  std::vector<uint8_t> bytes = writeXmModule(tune(3));
  qxm_song* song = open(bytes);
  ASSERT_NE(nullptr, song);
  // Patterns x rows x ticks x frames: 127008 frames, or 2.88 seconds.
  const uint64_t once = 3 * 8 * 6 * tick125;
  EXPECT_EQ(once, qxm_length_frames(song));
  EXPECT_DOUBLE_EQ(double(once) / 44100, qxm_length(song));
  EXPECT_EQ(QXM_MODE_VIEWER, qxm_mode(song));
  EXPECT_STREQ("fixture", qxm_title(song));
  std::vector<int16_t> all = renderAll(song, 777);  // chunks that do not fit the blocks
  EXPECT_EQ(2 * once, all.size());
  EXPECT_EQ(offlineFrames(bytes, once), all);
  EXPECT_EQ(once, qxm_position_frames(song));
  int16_t more[8];
  // At the end of the last pass a further call gives 0 frames, which is what stops renderAll.
  EXPECT_EQ(0u, qxm_render_s16(song, more, 4));
  qxm_close(song);
}

TEST(Library, PassesFloatAndVolume) {
  std::vector<uint8_t> bytes = writeXmModule(tune(2));
  qxm_song* song = open(bytes);
  ASSERT_NE(nullptr, song);
  qxm_set_passes(song, 3);
  EXPECT_EQ(3u * 2 * 8 * 6 * tick125, qxm_length_frames(song));
  std::vector<int16_t> three = renderAll(song);
  // The offline player simply runs on past the song's end, so equality shows that the passes join
  // without a gap or a restart of the player's state.
  EXPECT_EQ(offlineFrames(bytes, 3 * 2 * 8 * 6 * tick125), three);
  qxm_close(song);

  qxm_song* a = open(bytes);
  qxm_song* b = open(bytes);
  std::vector<int16_t> s16(2 * 4096);
  std::vector<float> f32(2 * 4096);
  ASSERT_EQ(4096u, qxm_render_s16(a, s16.data(), 4096));
  ASSERT_EQ(4096u, qxm_render_float(b, f32.data(), 4096));
  // Exact equality holds because dividing a 16-bit value by a power of two loses nothing in a
  // float: 16384 gives 0.5.
  for (size_t i = 0; i < s16.size(); ++i) ASSERT_EQ(float(s16[i]) / 32768.0f, f32[i]) << i;
  qxm_close(a);
  qxm_close(b);

  // Volume 32 is the player's divisor 48: every sample a third, truncated.
  qxm_song* full = open(bytes);
  qxm_song* third = open(bytes);
  qxm_set_volume(third, 32);
  std::vector<int16_t> x(2 * 2048), y(2 * 2048);
  qxm_render_s16(full, x.data(), 2048);
  qxm_render_s16(third, y.data(), 2048);
  // Integer division cuts towards zero on both sides: 100 gives 33 and -100 gives -33. Rounding,
  // or scaling in floating point, could differ by one.
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(int16_t(x[i] * 16 / 48), y[i]) << i;
  qxm_close(full);
  qxm_close(third);
}

// The interpolations read a loop's values across its ends: a constant looped sample (forward
// and ping-pong, looping from its first value and from further in) plays as the same
// constant in every one of them once the note's first frames are past (cubic and none exactly
// as linear, the sinc within 6 %: its taps' sum varies a little with the phase and the band),
// at a low note and a high one. Linear
// set again is the default to the bit; other values are refused.
TEST(Library, InterpolationsReadAcrossLoops) {
  for (auto [type, start] : {std::pair{xmLoopForward, 0}, {xmLoopForward, 20}, {xmLoopPingPong, 0}, {xmLoopPingPong, 20}}) {
    for (uint8_t note : {25, 85}) {
      SCOPED_TRACE(testing::Message() << "loop " << int(type) << " from " << start << ", note " << int(note));
      XmModule module = basicModule(1, 8);
      XmSample sample;
      sample.pcm8.assign(48, 50);
      sample.loopType = type;
      sample.loopStart = uint32_t(start);
      sample.loopLength = uint32_t(48 - start);
      module.instruments[0] = singleSampleInstrument(sample);
      cellOf(module, 0, 0, 0) = XmCell{note, 1, 0, 0, 0};
      std::vector<uint8_t> bytes = writeXmModule(module);
      std::vector<std::vector<int16_t>> renders;
      for (int interpolation : {QXM_INTERP_LINEAR, QXM_INTERP_CUBIC, QXM_INTERP_SINC, QXM_INTERP_NONE}) {
        qxm_song* song = open(bytes);
        ASSERT_EQ(QXM_OK, qxm_set_interpolation(song, interpolation));
        renders.push_back(renderAll(song));
        qxm_close(song);
      }
      const std::vector<int16_t>& linear = renders[0];
      ASSERT_EQ(8u * 6 * tick125 * 2, linear.size());
      for (size_t i = 2 * 256; i < linear.size(); ++i) {
        ASSERT_EQ(linear[i], renders[1][i]) << i;
        ASSERT_NEAR(linear[i], renders[2][i], std::abs(linear[i]) * 0.06 + 1) << i;
        ASSERT_EQ(linear[i], renders[3][i]) << i;
      }
    }
  }
  std::vector<uint8_t> bytes = writeXmModule(tune(2));
  qxm_song* a = open(bytes);
  EXPECT_EQ(QXM_OK, qxm_set_interpolation(a, QXM_INTERP_SINC));
  EXPECT_EQ(QXM_OK, qxm_set_interpolation(a, QXM_INTERP_LINEAR));
  for (int bad : {-1, 4}) EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_interpolation(a, bad));
  EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_interpolation(nullptr, QXM_INTERP_LINEAR));
  EXPECT_EQ(offlineFrames(bytes, 2 * 8 * 6 * tick125), renderAll(a));
  qxm_close(a);
}

// Stereo separation and gain: 0 % gives both channels their mean, 200 % doubles their
// difference, the gain scales both (16-bit output clipped); the defaults, set again, leave
// the player's frames as they are; values outside the ranges are refused and change nothing.
TEST(Library, StereoSeparationAndGain) {
  std::vector<uint8_t> bytes = writeXmModule(tune(3));
  constexpr size_t frames = 4096;
  auto render = [&](double stereo, double gain) {
    qxm_song* song = open(bytes);
    EXPECT_EQ(QXM_OK, qxm_set_stereo(song, stereo));
    EXPECT_EQ(QXM_OK, qxm_set_gain(song, gain));
    std::vector<float> out(2 * frames);
    EXPECT_EQ(frames, qxm_render_float(song, out.data(), frames));
    qxm_close(song);
    return out;
  };
  std::vector<float> plain = render(100, 0), mono = render(0, 0), wide = render(200, 0), half = render(100, -20 * std::log10(2.0));
  bool panned = false;
  for (size_t i = 0; i < frames; ++i) {
    float l = plain[2 * i], r = plain[2 * i + 1];
    panned = panned || l != r;
    ASSERT_EQ(mono[2 * i], mono[2 * i + 1]) << i;
    ASSERT_FLOAT_EQ((l + r) / 2, mono[2 * i]) << i;
    ASSERT_NEAR(l + (l - r) / 2, wide[2 * i], 1e-6) << i;
    ASSERT_NEAR(l / 2, half[2 * i], 1e-6) << i;
  }
  EXPECT_TRUE(panned) << "the fixture must pan for the test to mean anything";

  qxm_song* a = open(bytes);
  qxm_song* b = open(bytes);
  for (double bad : {-1.0, 200.5, std::nan("")}) EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_stereo(a, bad)) << bad;
  for (double bad : {-97.0, 24.5, std::nan("")}) EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_gain(a, bad)) << bad;
  EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_stereo(nullptr, 100));
  EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_gain(nullptr, 0));
  EXPECT_EQ(QXM_OK, qxm_set_gain(b, 12));
  EXPECT_EQ(QXM_OK, qxm_set_gain(b, 0));
  std::vector<int16_t> x(2 * frames), y(2 * frames);
  qxm_render_s16(a, x.data(), frames);
  qxm_render_s16(b, y.data(), frames);
  EXPECT_EQ(x, y);
  EXPECT_EQ(offlineFrames(bytes, frames), x);
  qxm_close(a);
  qxm_close(b);
}

// A tempo factor of 2: every tick lasts half as long (441 frames at BPM 125), so the song
// lasts exactly half as long and each pattern's note starts at half its frame; the notes
// keep their pitch, so from each start on the sound is the normal render's to the bit, for
// as long as the note now sounds (past the first 256 frames of a note that cuts another,
// where the cut one still fades out at the phase it reached). In both modes.
TEST(Library, TempoPlaysTheSameEventsFaster) {
  std::vector<uint8_t> bytes = writeXmModule(tune(3));
  const uint64_t row = 6 * tick125, pattern = 8 * row;
  for (int mode : {QXM_MODE_VIEWER, QXM_MODE_TRACKER}) {
    SCOPED_TRACE(mode);
    qxm_song* normal = qxm_open_memory(bytes.data(), bytes.size(), mode, QXM_RATE_NATIVE, nullptr);
    qxm_song* fast = qxm_open_memory(bytes.data(), bytes.size(), mode, QXM_RATE_NATIVE, nullptr);
    ASSERT_EQ(QXM_OK, qxm_set_tempo(fast, 2));
    EXPECT_EQ(3 * pattern / 2, qxm_length_frames(fast));
    EXPECT_DOUBLE_EQ(qxm_length(normal) / 2, qxm_length(fast));
    std::vector<int16_t> a = renderAll(normal), b = renderAll(fast);
    ASSERT_EQ(3 * pattern * 2, a.size());
    ASSERT_EQ(a.size() / 2, b.size());
    for (uint64_t p = 0; p < 3; ++p) {
      for (uint64_t i = p == 0 ? 0 : 256; i < pattern / 2; ++i) {
        ASSERT_EQ(a[2 * (p * pattern + i)], b[2 * (p * pattern / 2 + i)]) << p << " " << i;
        ASSERT_EQ(a[2 * (p * pattern + i) + 1], b[2 * (p * pattern / 2 + i) + 1]) << p << " " << i;
      }
    }
    qxm_close(normal);
    qxm_close(fast);
  }
}

// At any factor the length is walked at the factor, ticks of 110250 / (BPM x factor) frames
// rounded down, through changes of speed and BPM, and the render ends exactly there; --start
// and seeks count the frames heard at the factor; a factor set while the song plays goes on
// from the same time in the song (the position scaled), as a render at the new factor
// from there holds it.
TEST(Library, TempoLengthsSeeksAndChanges) {
  XmModule module = tune(3);
  cellOf(module, 1, 2, 1) = XmCell{0, 0, 0, 0xF, 80};  // BPM 80 from pattern 1's row 2
  cellOf(module, 2, 0, 1) = XmCell{0, 0, 0, 0xF, 3};   // speed 3 from pattern 2
  std::vector<uint8_t> bytes = writeXmModule(module);
  for (double factor : {0.25, 0.7, 1.0, 1.3, 4.0}) {
    SCOPED_TRACE(factor);
    auto tick = [factor](int bpm) { return uint64_t(std::floor(110250 / (bpm * factor))); };
    const uint64_t once = 10 * 6 * tick(125) + 6 * 6 * tick(80) + 8 * 3 * tick(80);
    qxm_song* song = open(bytes);
    ASSERT_EQ(QXM_OK, qxm_set_tempo(song, factor));
    EXPECT_EQ(once, qxm_length_frames(song));
    ASSERT_EQ(QXM_OK, qxm_set_passes(song, 2));  // the second at BPM 80 and speed 3 throughout
    EXPECT_EQ(once + 24 * 3 * tick(80), qxm_length_frames(song));
    std::vector<int16_t> all = renderAll(song, 999);
    EXPECT_EQ(2 * qxm_length_frames(song), all.size());
    // A seek stands where the straight render does.
    ASSERT_EQ(QXM_OK, qxm_seek(song, 0.75));
    std::vector<int16_t> after(2 * 3000);
    ASSERT_EQ(3000u, qxm_render_s16(song, after.data(), 3000));
    EXPECT_TRUE(std::equal(after.begin(), after.end(), all.begin() + 2 * 33075)) << "seek to 0.75 s";
    qxm_close(song);
  }
  std::vector<int16_t> fast;
  {
    qxm_song* song = open(bytes);
    qxm_set_tempo(song, 2);
    fast = renderAll(song);
    qxm_close(song);
  }
  qxm_song* song = open(bytes);
  std::vector<int16_t> first(2 * 30000);
  ASSERT_EQ(30000u, qxm_render_s16(song, first.data(), 30000));
  ASSERT_EQ(QXM_OK, qxm_set_tempo(song, 2));
  EXPECT_EQ(15000u, qxm_position_frames(song));
  EXPECT_EQ(fast.size() / 2, qxm_length_frames(song));
  std::vector<int16_t> rest = renderAll(song);
  ASSERT_EQ(fast.size() - 2 * 15000, rest.size());
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), fast.begin() + 2 * 15000));
  ASSERT_EQ(QXM_OK, qxm_set_tempo(song, 1));  // at the end: at the end still
  EXPECT_EQ(qxm_length_frames(song), qxm_position_frames(song));
  qxm_close(song);
}

// The tone of a looped sine of 64 values at C-4 (about 130.7 Hz), zero crossings counted
// on the left channel from frame `from` on.
int crossings(const std::vector<int16_t>& frames, size_t from) {
  int count = 0;
  for (size_t i = from + 1; 2 * i < frames.size(); ++i) count += (frames[2 * i - 2] < 0) != (frames[2 * i] < 0);
  return count;
}

// A pitch factor: the tone's zero crossings come that many times as often (within 1 %: a
// period rounds to whole frames), the length unchanged; 2^(7/12) is a fifth up. Set while
// the song plays, it is heard from the next row on. At 1 the render is the player's own.
TEST(Library, PitchMovesEveryFrequency) {
  XmModule module = basicModule(1, 16);
  XmSample sine;
  for (int32_t i = 0; i < 64; ++i) sine.pcm8.push_back(int8_t(std::lround(100 * std::sin(i * 2 * std::numbers::pi / 64))));
  sine.loopType = xmLoopForward;
  sine.loopLength = 64;
  module.instruments[0] = singleSampleInstrument(sine);
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
  std::vector<uint8_t> bytes = writeXmModule(module);
  const size_t row = 6 * tick125;
  for (int mode : {QXM_MODE_VIEWER, QXM_MODE_TRACKER}) {
    SCOPED_TRACE(mode);
    auto render = [&](double pitch) {
      qxm_song* song = qxm_open_memory(bytes.data(), bytes.size(), mode, QXM_RATE_NATIVE, nullptr);
      EXPECT_EQ(QXM_OK, qxm_set_pitch(song, pitch));
      std::vector<int16_t> all = renderAll(song);
      qxm_close(song);
      return all;
    };
    std::vector<int16_t> plain = render(1);
    ASSERT_EQ(16 * row * 2, plain.size());
    int base = crossings(plain, 0);
    EXPECT_NEAR(2 * 130.7 * 16 * row / 44100, base, 3);
    for (double pitch : {0.25, 0.5, std::exp2(7 / 12.0), 2.0, 4.0}) {
      std::vector<int16_t> moved = render(pitch);
      ASSERT_EQ(plain.size(), moved.size()) << pitch;
      EXPECT_NEAR(base * pitch, crossings(moved, 0), base * pitch * 0.01 + 1) << pitch;
    }
    qxm_song* song = qxm_open_memory(bytes.data(), bytes.size(), mode, QXM_RATE_NATIVE, nullptr);
    std::vector<int16_t> all(plain.size());
    ASSERT_EQ(2 * row, qxm_render_s16(song, all.data(), 2 * row));
    ASSERT_EQ(QXM_OK, qxm_set_pitch(song, 2));
    ASSERT_EQ(14 * row, qxm_render_s16(song, all.data() + 4 * row, 14 * row));
    EXPECT_TRUE(std::equal(all.begin(), all.begin() + 4 * row, plain.begin()));
    EXPECT_NEAR(2 * crossings(plain, 4 * row), crossings(all, 4 * row), 4);
    qxm_close(song);
    if (mode == QXM_MODE_VIEWER) {
      EXPECT_EQ(offlineFrames(bytes, 16 * row), render(1));
    }
  }
}

// Out of their ranges (0.25 to 4), NaN or on no song, tempo and pitch are refused and
// change nothing; their ends are taken.
TEST(Library, TempoAndPitchRefuseWhatIsOutOfRange) {
  std::vector<uint8_t> bytes = writeXmModule(tune(2));
  qxm_song* song = open(bytes);
  for (double bad : {0.0, 0.2499, 4.0001, -1.0, std::nan(""), HUGE_VAL}) {
    EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_tempo(song, bad)) << bad;
    EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_pitch(song, bad)) << bad;
  }
  EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_tempo(nullptr, 1));
  EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_pitch(nullptr, 1));
  EXPECT_EQ(2u * 8 * 6 * tick125, qxm_length_frames(song));
  EXPECT_EQ(offlineFrames(bytes, 2 * 8 * 6 * tick125), renderAll(song));
  qxm_close(song);
  for (double edge : {QXM_TEMPO_MIN, QXM_TEMPO_MAX}) {
    qxm_song* a = open(bytes);
    EXPECT_EQ(QXM_OK, qxm_set_tempo(a, edge));
    EXPECT_EQ(QXM_OK, qxm_set_pitch(a, edge));
    EXPECT_EQ(uint64_t(2 * 8 * 6 * std::floor(110250 / (125 * edge))), qxm_length_frames(a));
    qxm_close(a);
  }
}

TEST(Library, SeekIsWhereAStraightRenderStands) {
  std::vector<uint8_t> bytes = writeXmModule(tune(3));
  std::vector<int16_t> straight = offlineFrames(bytes, 3 * 8 * 6 * tick125);
  qxm_song* song = open(bytes);
  for (double at : {1.0, 0.25, 1.5, 0.0}) {  // forward, back, forward, the start
    SCOPED_TRACE(at);
    qxm_seek(song, at);
    uint64_t frame = uint64_t(at * 44100);
    EXPECT_EQ(frame, qxm_position_frames(song));
    std::vector<int16_t> piece(2 * 3000);
    ASSERT_EQ(3000u, qxm_render_s16(song, piece.data(), 3000));
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), straight.begin() + 2 * frame));
  }
  EXPECT_EQ(QXM_PAST_END, qxm_seek(song, 1000));  // past the end: the end
  int16_t none[4];
  EXPECT_EQ(0u, qxm_render_s16(song, none, 2));
  qxm_close(song);
}

// Seeks return at once wherever they are sent, say what became of them, and leave playing
// where the song holds the same sound: the loop of the fixture (its second pass on) repeats
// exactly, so a seek far past the first hour goes to the same place in an earlier loop.
TEST(Library, SeeksAreBounded) {
  std::vector<uint8_t> bytes = writeXmModule(tune(3));
  const uint64_t once = 3 * 8 * 6 * tick125;
  std::vector<int16_t> straight = offlineFrames(bytes, 3 * once);
  // Where the frames after `at` stand in the straight render of three passes.
  auto inStraight = [&](uint64_t at) { return at < 2 * once ? at : once + (at - once) % once; };
  const double half = 0.5;
  const uint64_t halfFrames = 22050;
  const double century = 100 * 365.25 * 86400;
  struct Case {
    const char* what;
    int passes;
    double seconds;
    int status;
    uint64_t at;  // the position after, in frames
  };
  const Case cases[] = {
      {"past the end of one pass", 1, 1000, QXM_PAST_END, once},
      {"infinity, one pass", 1, INFINITY, QXM_PAST_END, once},
      {"infinity, for ever", 0, INFINITY, QXM_OUT_OF_RANGE, halfFrames},
      {"the largest time, for ever", 0, QXM_SEEK_MAX, QXM_OUT_OF_RANGE, halfFrames},
      {"not a number", 0, NAN, QXM_BAD_ARGUMENT, halfFrames},
      {"minus infinity: the start", 0, -INFINITY, QXM_OK, 0},
      {"two hours in, for ever", 0, 7200, QXM_OK, 7200 * 44100},
      {"a century in, for ever", 0, century, QXM_OK, uint64_t(std::floor(century * 44100))},
      {"past the end of the most passes", QXM_PASSES_MAX, 1e9, QXM_PAST_END, QXM_PASSES_MAX * once},
      {"a second before the end of the most passes", QXM_PASSES_MAX, double(QXM_PASSES_MAX * once) / 44100 - 1,
       QXM_OK, QXM_PASSES_MAX * once - 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qxm_song* song = open(bytes);
    ASSERT_EQ(QXM_OK, qxm_set_passes(song, c.passes));
    ASSERT_EQ(QXM_OK, qxm_seek(song, half));
    EXPECT_EQ(c.status, qxm_seek(song, c.seconds));
    EXPECT_EQ(c.at, qxm_position_frames(song));
    std::vector<int16_t> piece(2 * 3000);
    size_t n = qxm_render_s16(song, piece.data(), 3000);
    if (c.status == QXM_PAST_END) {
      EXPECT_EQ(0u, n);
    } else {
      ASSERT_EQ(3000u, n);
      EXPECT_TRUE(std::equal(piece.begin(), piece.end(), straight.begin() + 2 * inStraight(c.at)));
    }
    EXPECT_STRNE("unknown error", qxm_status_text(c.status));
    qxm_close(song);
  }
  EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_seek(nullptr, 1));

  // At another rate the position reads as the time asked there too.
  qxm_song* song = open(bytes, 48000);
  qxm_set_passes(song, 0);
  EXPECT_EQ(QXM_OK, qxm_seek(song, century));
  EXPECT_EQ(uint64_t(std::floor(century * 44100)) * 48000 / 44100, qxm_position_frames(song));
  qxm_close(song);
}

// A song not found to end has no loop to go round: a seek is refused where it would play
// more than a day of it.
TEST(Library, SeeksIntoASongThatDoesNotEnd) {
  // Two pattern loops, one inside the other, on each of 256 orders: 4576 rows an order,
  // more than the walk follows before it gives up.
  XmModule module = tune(1);
  module.patterns[0].rows = 256;
  cellOf(module, 0, 0, 0).effect = 0xE;
  cellOf(module, 0, 0, 0).param = 0x60;
  cellOf(module, 0, 1, 0).effect = 0xE;
  cellOf(module, 0, 1, 0).param = 0x6F;
  cellOf(module, 0, 0, 1).effect = 0xE;
  cellOf(module, 0, 0, 1).param = 0x60;
  cellOf(module, 0, 255, 1).effect = 0xE;
  cellOf(module, 0, 255, 1).param = 0x6F;
  module.orders.assign(256, 0);
  std::vector<uint8_t> bytes = writeXmModule(module);
  qxm_song* song = open(bytes);
  ASSERT_NE(nullptr, song);
  EXPECT_EQ(-1, qxm_length(song));
  EXPECT_EQ(QXM_OK, qxm_seek(song, 1));
  EXPECT_EQ(QXM_OUT_OF_RANGE, qxm_seek(song, QXM_SEEK_REACH + 2));
  EXPECT_EQ(44100u, qxm_position_frames(song));
  qxm_close(song);
}

// Pass counts outside 0..QXM_PASSES_MAX are refused and leave the passes set before.
TEST(Library, PassCounts) {
  std::vector<uint8_t> bytes = writeXmModule(tune(2));
  const uint64_t once = 2 * 8 * 6 * tick125;
  qxm_song* song = open(bytes);
  struct Case {
    int passes;
    int status;
    uint64_t frames;  // the length after
  };
  const Case cases[] = {
      {3, QXM_OK, 3 * once},
      {-1, QXM_BAD_ARGUMENT, 3 * once},
      {QXM_PASSES_MAX + 1, QXM_BAD_ARGUMENT, 3 * once},
      {INT_MAX, QXM_BAD_ARGUMENT, 3 * once},
      {INT_MIN, QXM_BAD_ARGUMENT, 3 * once},
      {QXM_PASSES_FOREVER, QXM_OK, once},  // for ever: the length of one pass
      {QXM_PASSES_MAX, QXM_OK, QXM_PASSES_MAX * once},
      {1, QXM_OK, once},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passes);
    EXPECT_EQ(c.status, qxm_set_passes(song, c.passes));
    EXPECT_EQ(c.frames, qxm_length_frames(song));
  }
  EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_passes(nullptr, 1));
  qxm_close(song);
}

// Songs on threads of their own at once, each seeking and rendering: the same frames as
// one after the other on one thread (and under ThreadSanitizer, no race between them).
TEST(Library, ThreadsEachWithTheirOwnSong) {
  std::vector<uint8_t> bytes = writeXmModule(tune(3));
  const int rates[] = {44100, 48000, 22050, 96000, 44100, 8000, 192000, 32000};
  constexpr int count = sizeof rates / sizeof rates[0];
  auto play = [&](int rate, std::vector<int16_t>* frames) {
    qxm_song* song = open(bytes, rate);
    qxm_set_passes(song, QXM_PASSES_FOREVER);
    qxm_seek(song, 30);
    qxm_seek(song, 2);  // back: from the start again
    frames->resize(2 * 20000);
    frames->resize(2 * qxm_render_s16(song, frames->data(), 20000));
    qxm_close(song);
  };
  std::vector<int16_t> alone[count], together[count];
  for (int i = 0; i < count; ++i) play(rates[i], &alone[i]);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) threads.emplace_back(play, rates[i], &together[i]);
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(2u * 20000, alone[i].size()) << rates[i];
    EXPECT_EQ(alone[i], together[i]) << rates[i];
  }
}

// At another rate the song lasts as long and sounds as loud.
TEST(Library, OtherRates) {
  std::vector<uint8_t> bytes = writeXmModule(tune(3));
  qxm_song* native = open(bytes);
  std::vector<int16_t> reference = renderAll(native);
  qxm_close(native);
  auto rms = [](const std::vector<int16_t>& v) {
    double sum = 0;
    for (int16_t s : v) sum += double(s) * s;
    return std::sqrt(sum / double(v.size()));
  };
  for (int rate : {8000, 22050, 48000, 96000, 192000}) {
    SCOPED_TRACE(rate);
    qxm_song* song = open(bytes, rate);
    ASSERT_NE(nullptr, song);
    EXPECT_EQ(rate, qxm_rate(song));
    // Multiplies before dividing, so nothing is lost early: at 48000 Hz the 127008 frames become
    // 138240, still 2.88 seconds.
    uint64_t frames = 3 * 8 * 6 * tick125 * uint64_t(rate) / 44100;
    EXPECT_EQ(frames, qxm_length_frames(song));
    std::vector<int16_t> all = renderAll(song);
    EXPECT_EQ(2 * frames, all.size());
    // The square wave's harmonics above a low rate's band are filtered out: it loses a
    // little of its power there, never gains any.
    double ratio = rms(all) / rms(reference);
    EXPECT_LT(ratio, 1.02);
    // The lower bound gives room for the lost harmonics below 44100 Hz; at higher rates the
    // loudness has to stay within a few percent.
    EXPECT_GT(ratio, rate < 44100 ? 0.8 : 0.97);
    qxm_close(song);
  }
}

TEST(Library, Refusals) {
  std::vector<uint8_t> whole = writeXmModule(tune(1));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int rate;
    int mode;
    int status;
  };
  std::string text = "plain text, not a module";
  // The header's size field counts from byte 60 and is 276 in the usual form, so the header ends
  // at 336 and 335 bytes are one short. The rates 7999 and 192001 lie just outside the two
  // extremes that OtherRates plays.
  std::vector<Case> cases = {
      {"nothing", {}, 44100, QXM_MODE_VIEWER, QXM_EMPTY},
      {"text", std::vector<uint8_t>(text.begin(), text.end()), 44100, QXM_MODE_VIEWER, QXM_NOT_XM},
      {"the id alone", std::vector<uint8_t>(whole.begin(), whole.begin() + 17), 44100, QXM_MODE_VIEWER, QXM_TRUNCATED_HEADER},
      {"up to the header size", std::vector<uint8_t>(whole.begin(), whole.begin() + 60), 44100, QXM_MODE_VIEWER,
       QXM_TRUNCATED_HEADER},
      {"one byte short of the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 335), 44100,
       QXM_MODE_VIEWER, QXM_TRUNCATED_HEADER},
      {"rate too low", whole, 7999, QXM_MODE_VIEWER, QXM_BAD_ARGUMENT},
      {"rate too high", whole, 192001, QXM_MODE_VIEWER, QXM_BAD_ARGUMENT},
      {"no such mode", whole, 44100, 7, QXM_BAD_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at a value that none of the cases expects, so a call that leaves status alone is
    // noticed.
    int status = -1;
    EXPECT_EQ(nullptr, qxm_open_memory(c.bytes.data(), c.bytes.size(), c.mode, c.rate, &status));
    EXPECT_EQ(c.status, status);
    // Asks for a text of its own for the status instead of the fallback.
    EXPECT_STRNE("unknown error", qxm_status_text(status));
  }
  int status = -1;
  EXPECT_EQ(nullptr, qxm_open_file("/", QXM_MODE_VIEWER, 44100, &status));
  EXPECT_EQ(QXM_IS_DIRECTORY, status);
  EXPECT_EQ(nullptr, qxm_open_file("/no/such/file.xm", QXM_MODE_VIEWER, 44100, &status));
  EXPECT_EQ(QXM_CANNOT_OPEN, status);
  EXPECT_EQ(nullptr, qxm_open_file(nullptr, QXM_MODE_VIEWER, 44100, &status));
  EXPECT_EQ(QXM_BAD_ARGUMENT, status);
  // Closing null must do nothing, so that a caller may close whatever open returned.
  qxm_close(nullptr);
}

// A module that lost its end plays what it has and tells how much it lacks.
TEST(Library, MissingBytes) {
  XmModule module = tune(2);
  // The new instrument comes last in the file, so bytes cut from the end are taken from its sample
  // first.
  module.instruments.push_back(module.instruments[0]);
  // 1000 8-bit values are 1000 bytes: a cut of 100 ends inside the sample and a cut of 1000
  // removes exactly that sample. The copied loop is cleared below.
  module.instruments[1].samples[0].pcm8.assign(1000, 5);
  module.instruments[1].samples[0].loopType = xmLoopNone;
  module.instruments[1].samples[0].loopLength = 0;
  std::vector<uint8_t> whole = writeXmModule(module);
  struct Case {
    const char* what;
    size_t cut;  // bytes taken off the end
    bool exact;  // the count is exact (else: at least something)
  };
  for (Case c : {Case{"whole", 0, true}, Case{"inside the last sample", 100, true},
                 Case{"all of the last sample", 1000, true}, Case{"inside the patterns", whole.size() - 400, false}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes(whole.begin(), whole.end() - ptrdiff_t(c.cut));
    int status = -1;
    qxm_song* song = open(bytes, QXM_RATE_NATIVE, &status);
    ASSERT_NE(nullptr, song);
    EXPECT_EQ(QXM_OK, status);
    if (c.exact)
      EXPECT_EQ(c.cut, qxm_missing_bytes(song));
    else
      EXPECT_GT(qxm_missing_bytes(song), 0u);
    EXPECT_GT(renderAll(song).size(), 0u);
    qxm_close(song);
  }
}

TEST(Library, InfoPositionAndLevels) {
  XmModule module = tune(2);
  module.title = "library fixture";
  module.restart = 1;
  module.tempo = 5;
  module.bpm = 140;
  std::vector<uint8_t> bytes = writeXmModule(module);
  qxm_song* song = open(bytes);
  qxm_info info;
  qxm_info_of(song, &info);
  EXPECT_EQ(2, info.channels);
  EXPECT_EQ(2, info.patterns);
  EXPECT_EQ(1, info.instruments);
  EXPECT_EQ(1, info.samples);
  EXPECT_EQ(2, info.song_length);
  EXPECT_EQ(1, info.restart);
  EXPECT_EQ(5, info.tempo);
  EXPECT_EQ(140, info.bpm);
  EXPECT_EQ(1, info.linear);
  EXPECT_EQ(0x0104, info.version);
  EXPECT_STREQ("quorvel-xm", info.tracker);
  EXPECT_STREQ("library fixture", qxm_title(song));
  uint8_t levels[32] = {};
  EXPECT_EQ(2, qxm_channel_levels(song, levels, 32));  // the levels are measured from now on
  int16_t frames[2 * 1024];
  qxm_render_s16(song, frames, 1024);
  EXPECT_EQ(2, qxm_channel_levels(song, levels, 32));
  EXPECT_GT(levels[0], 0);
  EXPECT_EQ(0, levels[1]);
  int speed = 0, bpm = 0;
  qxm_speed_bpm(song, &speed, &bpm);
  EXPECT_EQ(5, speed);
  EXPECT_EQ(140, bpm);
  qxm_seek(song, double(8 * 5 * (110250 / 140) + 100) / 44100);  // into order 1
  int order = -1, pattern = -1, row = -1;
  qxm_position_row(song, &order, &pattern, &row);
  EXPECT_EQ(1, order);
  EXPECT_EQ(1, pattern);
  EXPECT_EQ(0, row);
  qxm_close(song);
  EXPECT_STRNE("", qxm_version());
  EXPECT_EQ(1, qxm_mode_available(QXM_MODE_VIEWER));
}

// Muting and the levels: the frames stay the player's to the bit while nothing is muted
// (measured or not); a muted channel plays on unheard and reads 0; the level is the peak of
// what the channel adds. The fixture's two channels play the same square wave (60 of 127, on
// the 16-bit scale 15360 at full volume) on different rows.
TEST(Library, ChannelMutesAndLevels) {
  XmModule module = tune(2);
  cellOf(module, 0, 4, 1) = XmCell{61, 1, 0, 0, 0};  // channel 2 from row 4 of the first pattern
  std::vector<uint8_t> bytes = writeXmModule(module);
  qxm_song* plain = open(bytes);
  std::vector<int16_t> straight = renderAll(plain);
  qxm_close(plain);

  qxm_song* song = open(bytes);
  uint8_t levels[32] = {};
  qxm_channel_levels(song, levels, 32);
  EXPECT_EQ(QXM_OK, qxm_set_channel_mute(song, 1, 1));
  EXPECT_EQ(QXM_OK, qxm_set_channel_mute(song, 1, 0));  // muted and unmuted before a frame: as if never
  EXPECT_EQ(straight, renderAll(song)) << "measured, nothing muted";
  qxm_close(song);

  struct Case {
    const char* what;
    uint32_t muted;  // bit c: channel c
  };
  for (Case c : {Case{"the first", 1}, Case{"the second", 2}, Case{"both", 3}}) {
    SCOPED_TRACE(c.what);
    song = open(bytes);
    for (int channel = 0; channel < 2; ++channel) {
      EXPECT_EQ(QXM_OK, qxm_set_channel_mute(song, channel, int(c.muted >> channel & 1)));
      EXPECT_EQ(int(c.muted >> channel & 1), qxm_channel_muted(song, channel));
    }
    qxm_channel_levels(song, levels, 32);
    std::vector<int16_t> muted(straight.size());
    // Row 6 (both channels sounding, the ramps long done).
    size_t rowSix = 6 * 6 * tick125;
    ASSERT_EQ(rowSix, qxm_render_s16(song, muted.data(), rowSix));
    ASSERT_EQ(2, qxm_channel_levels(song, levels, 32));
    // With one channel heard, its level is the peak of the frames of the last block made.
    int top = 0;
    for (size_t i = 2 * (rowSix - 1) / (2 * blockFrames) * (2 * blockFrames); i < 2 * rowSix; ++i)
      top = std::max(top, std::abs(int(muted[i])));
    for (int channel = 0; channel < 2; ++channel) {
      if (c.muted >> channel & 1) {
        EXPECT_EQ(0, levels[channel]) << channel;
      } else {
        EXPECT_GT(top, 1000);
        EXPECT_NEAR(std::ceil(top * 255.0 / 32768), levels[channel], 1) << channel;
      }
    }
    size_t rest = straight.size() / 2 - rowSix;
    ASSERT_EQ(rest, qxm_render_s16(song, muted.data() + 2 * rowSix, rest));
    EXPECT_NE(straight, muted);
    if (c.muted == 3) {
      EXPECT_EQ(std::vector<int16_t>(straight.size(), 0), muted);
    }
    qxm_close(song);
  }
  // Muted until the second pattern, then heard again: the channel comes back where the song
  // stands, the same frames as a straight render from the next block made on.
  song = open(bytes);
  qxm_set_channel_mute(song, 0, 1);
  size_t firstPattern = 8 * 6 * tick125;
  std::vector<int16_t> piece(2 * firstPattern);
  ASSERT_EQ(firstPattern, qxm_render_s16(song, piece.data(), firstPattern));
  qxm_set_channel_mute(song, 0, 0);
  size_t made = (firstPattern + blockFrames - 1) / blockFrames * blockFrames;  // frames made ahead
  std::vector<int16_t> after = renderAll(song);
  ASSERT_EQ(straight.size(), piece.size() + after.size());
  EXPECT_TRUE(std::equal(after.begin() + 2 * ptrdiff_t(made - firstPattern), after.end(), straight.begin() + 2 * ptrdiff_t(made)));
  EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_channel_mute(song, 2, 1));
  EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_channel_mute(song, -1, 1));
  EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_set_channel_mute(nullptr, 0, 1));
  EXPECT_EQ(0, qxm_channel_muted(song, 2));
  qxm_close(song);
}

// An order is where the first pass comes to it: the frames from there are a straight render's.
TEST(Library, SeekToAnOrder) {
  XmModule module = tune(3);
  module.orders = {0, 2, 1};
  std::vector<uint8_t> bytes = writeXmModule(module);
  std::vector<int16_t> straight = offlineFrames(bytes, 3 * 8 * 6 * tick125);
  qxm_song* song = open(bytes);
  for (int order : {2, 1, 0}) {
    SCOPED_TRACE(order);
    EXPECT_EQ(QXM_OK, qxm_seek_order(song, order));
    uint64_t frame = uint64_t(order) * 8 * 6 * tick125;
    EXPECT_EQ(frame, qxm_position_frames(song));
    int at = -1, pattern = -1, row = -1;
    std::vector<int16_t> piece(2 * 1000);
    ASSERT_EQ(1000u, qxm_render_s16(song, piece.data(), 1000));
    qxm_position_row(song, &at, &pattern, &row);
    EXPECT_EQ(order, at);
    EXPECT_EQ(module.orders[size_t(order)], pattern);
    EXPECT_EQ(0, row);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), straight.begin() + 2 * ptrdiff_t(frame)));
  }
  // At twice the tempo an order comes twice as soon, and the BPM heard is twice the song's.
  ASSERT_EQ(QXM_OK, qxm_set_tempo(song, 2));
  EXPECT_EQ(QXM_OK, qxm_seek_order(song, 1));
  EXPECT_EQ(uint64_t(8 * 6 * 441), qxm_position_frames(song));
  int speed = 0, bpm = 0;
  qxm_speed_bpm(song, &speed, &bpm);
  EXPECT_EQ(6, speed);
  EXPECT_EQ(250, bpm);
  EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_seek_order(song, 3));
  EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_seek_order(song, -1));
  EXPECT_EQ(QXM_BAD_ARGUMENT, qxm_seek_order(nullptr, 0));
  qxm_close(song);
  // A jump over order 1: the pass never plays it, and nothing moves.
  module.patterns[0].cells[0].effect = 0x0B;  // Bxx: to order 2
  module.patterns[0].cells[0].param = 2;
  bytes = writeXmModule(module);
  song = open(bytes);
  qxm_seek(song, 0.5);
  EXPECT_EQ(QXM_OUT_OF_RANGE, qxm_seek_order(song, 1));
  EXPECT_EQ(uint64_t(0.5 * 44100), qxm_position_frames(song));
  qxm_close(song);
}

// The README's example: the song once through at 48000 Hz on standard output.
TEST(Library, TheExampleProgram) {
  char name[] = "/tmp/qxm-example-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> bytes = writeXmModule(tune(2));
  ASSERT_EQ(ssize_t(bytes.size()), write(fd, bytes.data(), bytes.size()));
  close(fd);
  CommandOutcome run = runCommand(std::string("'") + QXM_EXAMPLE + "' " + name + " 2>/dev/null");
  EXPECT_EQ(0, run.status);
  std::remove(name);
  EXPECT_EQ(4 * (2 * 8 * 6 * tick125 * 48000 / 44100), run.output.size());
}

// The README shows the example program as it is built and run here.
TEST(Library, TheReadmeShowsTheExample) {
  std::string example = readFileText(QXM_EXAMPLE_SOURCE);
  example = example.substr(example.find("#include <quorvel_xm.h>"));
  EXPECT_NE(std::string::npos, readFileText(QXM_README).find("```c\n" + example + "```\n"));
}

}  // namespace
