// The trace: the module played offline exactly as render plays it, with a look at the
// player after each tick's row or effects are worked out (music/player_state.h's
// TickObserver), before the tick is mixed. Each tick is one line of the song's position
// and tempo, then one line a channel:
//
//   ord 0 pat 0 row 0 tick 0 frame 0 speed 6 tickframes 882 global 64
//   ord 0 pat 0 row 0 tick 0 ch 1 C-4 01 40 A0F note C-4 ins 1 period 4608 offset 0
//       freq 8363.42 vol 64 out 32768 pan 128 out 128 venv 0:64 penv 0:32 fade 65536 keyoff 0 pos 0
//
// (one line in the output). The cell is the pattern's, as a tracker shows it (note, hex
// instrument, volume column byte and effect; dots for none). Then the channel: its note and
// instrument, the period in the song's period model and this tick's vibrato or arpeggio
// offset, the voice's frequency in Hz, the channel's volume (0..64) and the voice's final
// volume (on the mode's scale), the channel's and the voice's panning (0..255), the
// envelopes' ticks and values (0..64), the fadeout (65536 full), the key-offs, and the
// voice's sample position, or "idle" when it plays nothing. Every number is an integer of
// the player's own or worked out in integers, so the text is the same on every build.
#include "apps/quorvel-xm/trace.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "apps/quorvel-xm/song_file.h"
#include "music/offline.h"
#include "music/player_state.h"
#include "music/sequencer.h"
#include "music/source_kind.h"

namespace {

constexpr double unknownLengthSeconds = 3600;  // a song whose end is not found is cut here

struct Trace {
  uint64_t frame;      // where the tick starts, in output frames
  uint64_t endFrame;   // ticks that start here or later are not traced
  uint64_t ticksLeft;  // ticks still to trace
  int channel;         // 0-based; -1 every channel
  bool done;
};

void noteName(uint32_t note, char out[4]) {
  static const char names[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
  uint32_t n = note % 12;
  out[0] = names[2 * n];
  out[1] = names[2 * n + 1];
  out[2] = char('0' + note / 12 % 10);
  out[3] = 0;
}

// The cell as a tracker shows it: "C-4 01 40 A0F", dots where a column is empty.
void cellText(const PatternCell& cell, char* out, size_t capacity) {
  char note[4] = "...";
  if (cell.note >= 1 && cell.note <= noteCount) noteName(cell.note - 1u, note);
  else if (cell.note > noteCount) snprintf(note, sizeof note, "off");
  char instrument[3] = "..";
  if (cell.instrument) snprintf(instrument, sizeof instrument, "%02X", cell.instrument);
  char volume[3] = "..";
  if (cell.volume) snprintf(volume, sizeof volume, "%02X", cell.volume);
  char effect[4] = "...";
  if (cell.effect || cell.param) {
    static const char letters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    snprintf(effect, sizeof effect, "%c%02X", cell.effect < 36 ? letters[cell.effect] : '?', cell.param);
  }
  snprintf(out, capacity, "%s %s %s %s", note, instrument, volume, effect);
}

const PatternCell& cellOf(const Song& song, int32_t channel) {
  static const PatternCell empty{};
  const Pattern& pattern = currentPattern(song);
  if (!pattern.cells || song.row < 0 || song.row >= pattern.rows) return empty;
  return pattern.cells[int64_t(song.row) * song.channelCount + channel];
}

// A voice's step (32.32 samples a frame) as Hz with two decimals, worked out exactly.
void frequencyText(uint64_t step, char* out, size_t capacity) {
  uint64_t whole = (step >> 32) * outputRate;
  uint64_t fraction = (step & 0xFFFFFFFFu) * outputRate;  // below 2^48
  whole += fraction >> 32;
  uint64_t hundredths = ((fraction & 0xFFFFFFFFu) * 100) >> 32;
  snprintf(out, capacity, "%llu.%02llu", static_cast<unsigned long long>(whole),
           static_cast<unsigned long long>(hundredths));
}

void showChannel(const Song& song, const Channel& c, int32_t index, const char* where) {
  char cell[16], note[4], frequency[32];
  cellText(cellOf(song, index), cell, sizeof cell);
  noteName(c.keyNote, note);
  const Voice* voice = c.voice;
  frequencyText(voice ? voice->step : 0, frequency, sizeof frequency);
  std::printf("%s ch %d %s note %s ins %d period %d offset %d freq %s vol %d out %d pan %d out %d venv %d:%d "
              "penv %d:%d fade %d keyoff %d ",
              where, index + 1, cell, note, c.instrumentIndex + 1, c.period, c.periodOffset, frequency,
              c.channelVolume, voice ? voice->finalVolume : 0, c.channelPanning, voice ? voice->finalPanning : 0,
              c.volEnvTick, c.volEnvOut, c.panEnvTick, c.panEnvOut, c.fadeoutVolume, c.keyOff);
  if (voice && voice->sample)
    std::printf("pos %u\n", voice->position);
  else
    std::printf("idle\n");
}

void onTick(const Player& player, int32_t tick, void* context) {
  Trace& trace = *static_cast<Trace*>(context);
  const Song& song = player.song;
  if (trace.done || trace.ticksLeft == 0 || trace.frame >= trace.endFrame || std::ferror(stdout)) {
    trace.done = true;
    return;
  }
  char where[64];
  std::snprintf(where, sizeof where, "ord %d pat %d row %d tick %d", song.orderPos,
                song.orderTable[uint32_t(song.orderPos) % orderTableSize], song.row, tick);
  std::printf("%s frame %llu speed %d tickframes %d global %d\n", where, static_cast<unsigned long long>(trace.frame),
              song.speed, song.samplesPerTick, song.globalVolume);
  for (int32_t i = 0; i < song.channelCount; ++i)
    if (trace.channel < 0 || trace.channel == i) showChannel(song, player.channels[i], i, where);
  trace.frame += uint64_t(song.samplesPerTick);
  --trace.ticksLeft;
}

}  // namespace

int traceCommand(const Options& options) {
  const char* path = options.files[0];
  // Opened as every command opens it first: the same refusals and warnings, and its length.
  qxm_song* song = openSong(path, options);
  if (!song) return exitFailure;
  qxm_info info;
  qxm_info_of(song, &info);
  uint64_t length = qxm_length_frames(song);
  qxm_close(song);
  if (options.channel > info.channels) {
    std::fprintf(stderr, "%s: --channel %d: %s has %d channel%s\n", program, options.channel, path, info.channels,
                 info.channels == 1 ? "" : "s");
    return exitFailure;
  }
  Trace trace{0, ~uint64_t(0), ~uint64_t(0), options.channel - 1, false};
  if (options.ticks > 0) {
    trace.ticksLeft = uint64_t(options.ticks);
  } else if (options.seconds > 0) {
    trace.endFrame = uint64_t(std::llround(options.seconds * QXM_RATE_NATIVE));
  } else if (length == 0) {
    std::fprintf(stderr, "%s: %s has no end within a million rows; tracing the first hour\n", program, path);
    trace.endFrame = uint64_t(unknownLengthSeconds * QXM_RATE_NATIVE);
  } else {
    trace.endFrame = length;
  }

  Player* player = offlineCreate();
  PlaybackMode mode = options.mode == QXM_MODE_TRACKER ? playTracker : playViewer;
  if (!player || offlineLoad(*player, path, 0, sourceFile, mode) != moduleLoaded) {
    std::fprintf(stderr, "%s: cannot load %s a second time\n", program, path);
    offlineRelease(player);
    return exitFailure;
  }
  std::printf("# %s, %s mode, %d channels\n", path, options.mode == QXM_MODE_VIEWER ? "viewer" : "tracker",
              info.channels);
  player->tickObserver = onTick;
  player->tickContext = &trace;
  while (!trace.done) offlineRenderBlock(*player);
  offlineRelease(player);
  return standardOutputWritten() ? exitOk : exitFailure;
}
