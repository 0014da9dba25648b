// The player library as a program uses it: what it renders against the offline player's
// own blocks (bit for bit at 44100 Hz), the end of the song, passes, seeking, other rates,
// float frames, the modules it refuses and the bytes a truncated one lacks, and the
// README's example program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/quorvel_xm.h"
#include "music/offline.h"
#include "tests/music/fixtures.h"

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
  // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to return
  // one.
  EXPECT_EQ(moduleLoaded, offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), 1));
  std::vector<int16_t> all;
  // The offline player gives whole blocks, so it renders until there is enough and cuts the
  // surplus afterwards.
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

TEST(Library, SeekIsWhereAStraightRenderStands) {
  std::vector<uint8_t> bytes = writeXmModule(tune(3));
  std::vector<int16_t> straight = offlineFrames(bytes, 3 * 8 * 6 * tick125);
  qxm_song* song = open(bytes);
  for (double at : {1.0, 0.25, 1.5, 0.0}) {  // forward, back, forward, the start
    SCOPED_TRACE(at);
    qxm_seek(song, at);
    // These times fall on whole frames, 0.25 s on frame 11025 for one, so the position can be
    // compared exactly. The latest piece ends at 69150, well inside the 127008 frames rendered
    // straight.
    uint64_t frame = uint64_t(at * 44100);
    EXPECT_EQ(frame, qxm_position_frames(song));
    std::vector<int16_t> piece(2 * 3000);
    ASSERT_EQ(3000u, qxm_render_s16(song, piece.data(), 3000));
    // A seek has to bring back the notes and sample positions that sound there, not just the frame
    // number; anything left over from the place before would show in these 3000 frames.
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), straight.begin() + 2 * frame));
  }
  qxm_seek(song, 1000);  // past the end: the end
  int16_t none[4];
  EXPECT_EQ(0u, qxm_render_s16(song, none, 2));
  qxm_close(song);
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
  int16_t frames[2 * 1024];
  // Levels are read after some frames have been rendered, so that the note on row 0 is already
  // sounding.
  qxm_render_s16(song, frames, 1024);
  uint8_t levels[32] = {};
  // The result is the song's channel count, not the room offered in the array.
  EXPECT_EQ(2, qxm_channel_levels(song, levels, 32));
  EXPECT_GT(levels[0], 0);
  EXPECT_EQ(0, levels[1]);
  // At BPM 140 a tick is 110250 / 140 = 787 whole frames, so order 0 lasts 8 x 5 x 787 = 31480.
  // The 100 frames more land inside the first tick of order 1, clear of any rounding of the
  // seconds.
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

// The README's example: the song once through at 48000 Hz on standard output.
TEST(Library, TheExampleProgram) {
  // mkstemp writes the chosen name over the X's, so this has to be an array that can be changed.
  char name[] = "/tmp/qxm-example-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> bytes = writeXmModule(tune(2));
  ASSERT_EQ(ssize_t(bytes.size()), write(fd, bytes.data(), bytes.size()));
  close(fd);
  std::string command = std::string("'") + QXM_EXAMPLE + "' " + name + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  size_t total = 0, n;
  char buffer[65536];
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) total += n;
  // pclose waits for the program and gives its exit status. The loop above reads to the end first,
  // so the program is not stopped by a closed pipe, and the module file is removed only after it
  // has finished.
  EXPECT_EQ(0, pclose(pipe));
  std::remove(name);
  // Four bytes make a 16-bit stereo frame: 84672 frames become 92160 at 48000 Hz, or 368640 bytes.
  EXPECT_EQ(4 * (2 * 8 * 6 * tick125 * 48000 / 44100), total);
}

// The README shows the example program as it is built and run here.
TEST(Library, TheReadmeShowsTheExample) {
  auto text = [](const char* path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  };
  std::string example = text(QXM_EXAMPLE_SOURCE);
  // Drops what stands before the include, as the README does not show it. If the include were
  // missing, substr would throw and the test would fail.
  example = example.substr(example.find("#include <quorvel_xm.h>"));
  // The source has to fill the fenced block exactly, from its first line to its last newline, so a
  // change to one side alone fails here.
  EXPECT_NE(std::string::npos, text(QXM_README).find("```c\n" + example + "```\n"));
}

}  // namespace
