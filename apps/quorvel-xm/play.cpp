// The play engine: a ring of the sound device's blocks, refilled as the device finishes
// each, the next file rendered into it as soon as one ends, so that the songs follow one
// another without a gap. The status line shows what is being heard, which trails what was
// rendered by up to a ring's length: the boundaries where songs start in the stream, and
// each block's order, row, tempo and levels, say what that is. The files play in the order
// of a list of places (shuffled or not), once or round and round.
#include "apps/quorvel-xm/play.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "apps/quorvel-xm/play_keys.h"
#include "apps/quorvel-xm/playlist.h"
#include "apps/quorvel-xm/song_file.h"
#include "apps/quorvel-xm/status_line.h"
#include "apps/quorvel-xm/stop_signal.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/terminal.h"

namespace {

constexpr int volumeStep = 4;
constexpr int fullVolume = 64;
constexpr uint32_t pollMs = 10;  // the play loop's pace
constexpr uint32_t ringBytes = audioLoopBytes;
constexpr uint32_t frameBlock = audioBlockBytes / audioBytesPerFrame;  // 1024 frames
constexpr int maxBoundaries = 64;  // songs that start inside the queued sound, at most
constexpr int meterChannels = 32;
constexpr uint32_t everyChannel = ~uint32_t(0);

enum LoopMode { loopOff, loopSong, loopList };

// A song that starts somewhere in the queued sound: from that stream frame on, what is
// heard is the file at place `file` of the order played, at song time `songFrame` at its
// first frame.
struct Boundary {
  uint64_t streamFrame;
  int file;
  uint64_t songFrame;
  int song;          // which song opened, counted: a file played again is another
  double length;     // the song's, and its title: a song shorter than the sound queued
  char title[32];    // has ended (and been closed) by the time it is heard
};

// What a ring block held when it was rendered: the status line shows the block being heard,
// not the one rendered last (some 0.35 s later).
struct BlockInfo {
  int order, pattern, row;
  int speed, bpm;
  int channels;
  uint8_t levels[meterChannels];
};

struct PlayState {
  const Options* options;
  std::vector<std::string> paths;  // the files, the lists' entries in their place
  int fileCount;
  std::vector<int> order;          // the file at each place played
  std::vector<bool> unusable;      // by file: it failed once, and is not tried again
  int loop;                        // a LoopMode
  bool shuffle;
  uint64_t random;                 // the shuffle's generator
  uint32_t muted;                  // bit c: channel c is muted, in every song
  int selected;                    // the channel m and s act on
  bool selectedShown;              // a channel key has been pressed: the line shows it
  int16_t ring[ringBytes / 2];
  BlockInfo blocks[audioLoopBlocks];
  uint64_t written;             // frames written into the stream since it was queued
  bool deviceOpen;
  bool paused;
  int volume;
  qxm_song* feedSong;           // the song being rendered into the ring
  int feedFile;                 // its place in the order
  int feedNumber;               // its Boundary::song
  int songsOpened;
  qxm_song* heardSong;          // the song being heard (the same, or the one before it)
  int heardFile;
  Boundary boundaries[maxBoundaries];
  int boundaryCount;
  uint64_t endFrame;            // stream frame at which the last song ends; ~0 while feeding
  bool failed;                  // some file could not be used
  bool noDevice;                // the sound device could not be opened
  bool quit;
  StatusLine status;
};

uint64_t nextRandom(uint64_t& state) {
  // splitmix64: the same seed gives the same order on every system.
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The places after `from` played in a shuffled order, or back in the files' own order;
// the places up to it (being heard, or rendered) stay as they are.
void reorderAfter(PlayState& state, int from) {
  int first = from + 1;
  if (first >= state.fileCount) return;
  if (state.shuffle) {
    for (int i = state.fileCount - 1; i > first; --i) {
      int j = first + int(nextRandom(state.random) % uint64_t(i - first + 1));
      int t = state.order[size_t(i)];
      state.order[size_t(i)] = state.order[size_t(j)];
      state.order[size_t(j)] = t;
    }
  } else {
    std::vector<bool> placed(size_t(state.fileCount), false);
    for (int i = 0; i < first; ++i) placed[size_t(state.order[size_t(i)])] = true;
    int at = first;
    for (int file = 0; file < state.fileCount; ++file)
      if (!placed[size_t(file)]) state.order[size_t(at++)] = file;
  }
}

const char* pathAt(const PlayState& state, int place) { return state.paths[size_t(state.order[size_t(place)])].c_str(); }

// The passes a song plays for: for ever with --seconds or the song looped.
int passesFor(const PlayState& state) {
  if (state.options->seconds > 0 || state.loop == loopSong) return QXM_PASSES_FOREVER;
  return state.options->loops;
}

void applyMutes(const PlayState& state, qxm_song* song) {
  qxm_info info;
  qxm_info_of(song, &info);
  for (int c = 0; c < info.channels; ++c) qxm_set_channel_mute(song, c, int(state.muted >> c & 1));
}

// Opens the first usable file from place `place` on, going in `direction` (round to the
// other end when the list loops); -1 when none is left.
int openFrom(PlayState& state, int place, int direction, qxm_song** song) {
  for (int tries = 0; tries < state.fileCount; ++tries, place += direction) {
    if (place < 0 || place >= state.fileCount) {
      if (state.loop != loopList) return -1;
      place = (place + state.fileCount) % state.fileCount;
    }
    int file = state.order[size_t(place)];
    if (state.unusable[size_t(file)]) continue;
    statusLineClear(state.status);
    const char* path = state.paths[size_t(file)].c_str();
    *song = openSong(path, *state.options);
    if (*song && startIsPastTheEnd(*song, *state.options, path)) {
      qxm_close(*song);
      *song = nullptr;
    }
    if (*song) {
      qxm_set_volume(*song, state.volume);
      qxm_set_passes(*song, passesFor(state));
      applyMutes(state, *song);
      return place;
    }
    state.unusable[size_t(file)] = true;
    state.failed = true;
  }
  return -1;
}

// Frames of this file still to play (for --seconds), or all there are.
uint64_t playLimit(const PlayState& state, qxm_song* song) {
  if (state.options->seconds <= 0) return ~uint64_t(0);
  uint64_t limit = uint64_t(std::llround((state.options->start + state.options->seconds) * QXM_RATE_NATIVE));
  uint64_t at = qxm_position_frames(song);
  return limit > at ? limit - at : 0;
}

void addBoundary(PlayState& state, uint64_t streamFrame, int file, qxm_song* song) {
  if (state.boundaryCount == maxBoundaries) {
    std::memmove(state.boundaries, state.boundaries + 1, sizeof(Boundary) * (maxBoundaries - 1));
    --state.boundaryCount;
  }
  Boundary& added = state.boundaries[state.boundaryCount++];
  added = Boundary{streamFrame, file, qxm_position_frames(song), ++state.songsOpened, qxm_length(song), {}};
  std::snprintf(added.title, sizeof added.title, "%s", titleOf(song));
  state.feedNumber = state.songsOpened;
}

// Renders one ring block: the feeding song, and the next files after it as each ends.
void fillBlock(PlayState& state, int16_t* out) {
  uint32_t done = 0;
  // Songs that end at once, played round and round, would never fill the block.
  int switches = 0;
  while (done < frameBlock && state.feedSong && switches++ <= state.fileCount) {
    uint64_t want = frameBlock - done;
    uint64_t limit = playLimit(state, state.feedSong);
    bool limited = limit < want;
    if (limited) want = limit;
    size_t n = want ? qxm_render_s16(state.feedSong, out + 2 * done, size_t(want)) : 0;
    done += uint32_t(n);
    if (n == want && !limited) break;
    // The song ended (or its seconds are played): the next file follows at once.
    if (state.feedSong != state.heardSong) qxm_close(state.feedSong);
    state.feedSong = nullptr;
    qxm_song* next = nullptr;
    int file = openFrom(state, state.feedFile + 1, 1, &next);
    if (file < 0) {
      state.endFrame = state.written + done;
      break;
    }
    if (state.options->start > 0) qxm_seek(next, state.options->start);
    state.feedSong = next;
    state.feedFile = file;
    addBoundary(state, state.written + done, file, next);
  }
  if (done < frameBlock) std::memset(out + 2 * done, 0, (frameBlock - done) * audioBytesPerFrame);
}

// Fills every ring block the device has finished with.
void refill(PlayState& state) {
  uint64_t playedFrames = audioBytesPlayed() / audioBytesPerFrame;
  while (state.written / frameBlock <= playedFrames / frameBlock + audioLoopBlocks - 1) {
    uint32_t slot = uint32_t(state.written / frameBlock % audioLoopBlocks);
    fillBlock(state, state.ring + slot * frameBlock * 2);
    BlockInfo& info = state.blocks[slot];
    info = BlockInfo{};
    if (state.feedSong) {
      qxm_position_row(state.feedSong, &info.order, &info.pattern, &info.row);
      qxm_speed_bpm(state.feedSong, &info.speed, &info.bpm);
      info.channels = qxm_channel_levels(state.feedSong, info.levels, meterChannels);
    }
    audioBlockWritten(slot);
    state.written += frameBlock;
  }
}

// The boundary that what is heard now belongs to.
const Boundary& heardBoundary(const PlayState& state, uint64_t playedFrames) {
  int at = 0;
  for (int i = 0; i < state.boundaryCount; ++i)
    if (state.boundaries[i].streamFrame <= playedFrames) at = i;
  return state.boundaries[at];
}

// Seconds into its song of what is heard now.
double heardSeconds(const Boundary& heard, uint64_t playedFrames) {
  return double(heard.songFrame + (playedFrames - heard.streamFrame)) / QXM_RATE_NATIVE;
}

// Starts the sound over from place `file` at song time `seconds` (or, `placed`, where the
// song heard stands already): the queued sound is dropped. False when no file from there on
// (in `direction`) can be played.
bool restartAt(PlayState& state, int file, double seconds, int direction, bool placed = false) {
  if (state.feedSong && state.feedSong != state.heardSong) qxm_close(state.feedSong);
  state.feedSong = nullptr;
  qxm_song* song = nullptr;
  int opened = file;
  if (state.heardSong && state.heardFile == file) {
    // A seek in the song being heard: the same song, played up to there.
    song = state.heardSong;
    if (!placed) qxm_seek(song, seconds);
  } else {
    if (state.heardSong) qxm_close(state.heardSong);
    state.heardSong = nullptr;
    opened = openFrom(state, file, direction, &song);
    if (opened < 0) return false;
    if (opened != file) seconds = state.options->start;
    if (seconds > 0) qxm_seek(song, seconds);
  }
  state.heardSong = nullptr;
  if (state.deviceOpen) {
    audioReset();
    audioUnprepareLoop();
  } else {
    if (!audioOpen()) {
      statusLineClear(state.status);
      const char* why = audioTrouble();  // a sound server or a card missing, say
      std::fprintf(stderr, "%s: no sound device could be opened (44100 Hz, 16-bit, stereo)%s%s\n", program,
                   why[0] ? ": " : "", why);
      state.noDevice = true;
      qxm_close(song);
      return false;
    }
    state.deviceOpen = true;
  }
  state.feedSong = state.heardSong = song;
  state.feedFile = state.heardFile = opened;
  state.boundaryCount = 0;
  addBoundary(state, 0, opened, song);
  state.written = 0;
  state.endFrame = ~uint64_t(0);
  audioPrepareLoop(reinterpret_cast<const uint8_t*>(state.ring), ringBytes);
  refill(state);
  audioQueueLoop();
  if (state.paused) audioPause();
  return true;
}

void showStatus(PlayState& state) {
  uint64_t playedFrames = audioBytesPlayed() / audioBytesPerFrame;
  const Boundary& heard = heardBoundary(state, playedFrames);
  // The song heard is the feeding one once its boundary is reached.
  if (state.heardSong != state.feedSong && heard.song == state.feedNumber) {
    qxm_close(state.heardSong);
    state.heardSong = state.feedSong;
    state.heardFile = state.feedFile;
  }
  const BlockInfo& block = state.blocks[playedFrames / frameBlock % audioLoopBlocks];
  StatusView view{heardSeconds(heard, playedFrames),
                  heard.length,
                  state.paused,
                  block.order,
                  block.pattern,
                  block.row,
                  block.speed,
                  block.bpm,
                  state.volume,
                  block.levels,
                  block.channels,
                  state.muted,
                  state.selectedShown ? state.selected : -1,
                  state.loop,
                  state.shuffle,
                  heard.file,
                  state.fileCount,
                  pathAt(state, heard.file),
                  heard.title};
  statusLineShow(state.status, view);
}

void setVolume(PlayState& state, int volume) {
  state.volume = volume < 0 ? 0 : volume > fullVolume ? fullVolume : volume;
  if (state.feedSong) qxm_set_volume(state.feedSong, state.volume);
  if (state.heardSong && state.heardSong != state.feedSong) qxm_set_volume(state.heardSong, state.volume);
}

// The songs being rendered and heard, each once.
template <typename Change>
void forEachSong(PlayState& state, Change change) {
  if (state.feedSong) change(state.feedSong);
  if (state.heardSong && state.heardSong != state.feedSong) change(state.heardSong);
}

// A mute is heard at once: the sound queued (some 0.37 s) is made again from what is heard
// now, as a seek there would, with the channels as they are set now.
void setMuted(PlayState& state, uint32_t muted, const Boundary& heard, double now) {
  state.muted = muted;
  forEachSong(state, [&state](qxm_song* song) { applyMutes(state, song); });
  if (state.heardSong && state.heardSong == state.feedSong && state.heardFile == heard.file)
    if (!restartAt(state, heard.file, now, 1)) state.quit = true;
}

// The channels of the song heard (or rendered), 1 at the least.
int channelsNow(const PlayState& state) {
  qxm_info info{};
  qxm_info_of(state.heardSong ? state.heardSong : state.feedSong, &info);
  return info.channels > 0 ? info.channels : 1;
}

// Order positions on (back when negative) from the order heard: the first of them that the
// song's first pass plays; past its last, the next file.
void seekOrder(PlayState& state, int amount, const Boundary& heard, int orderNow) {
  if (!state.heardSong || state.heardFile != heard.file) return;
  qxm_info info;
  qxm_info_of(state.heardSong, &info);
  int step = amount > 0 ? 1 : -1;
  for (int order = orderNow + amount; order >= 0 && order < info.song_length; order += step) {
    // An order the pass does not play leaves the song where it stands.
    int moved = qxm_seek_order(state.heardSong, order);
    if (moved != QXM_OK && moved != QXM_PAST_END) continue;
    if (!restartAt(state, heard.file, 0, 1, true)) state.quit = true;
    return;
  }
  if (!restartAt(state, amount > 0 ? heard.file + 1 : heard.file, 0, 1)) state.quit = true;
}

// What a key does; the song heard now is the file at place `heard.file`, `now` seconds in,
// at order position `orderNow`.
void pressKey(PlayState& state, int key, const Boundary& heard, double now, int orderNow) {
  KeyAction what = actionOfKey(key);
  if (what.action == actionMute || what.action == actionSelect || what.action == actionMuteSelected ||
      what.action == actionSolo)
    state.selectedShown = true;
  switch (what.action) {
    case actionNone:
      break;
    case actionQuit:
      state.quit = true;
      break;
    case actionPause:
      state.paused = !state.paused;
      if (state.paused)
        audioPause();
      else
        audioResume();
      break;
    case actionVolume:
      setVolume(state, state.volume + what.amount * volumeStep);
      break;
    case actionSeek: {
      double target = now + what.amount;
      if (target < 0) target = 0;
      double length = state.heardSong ? qxm_length(state.heardSong) : -1;
      // Past the end of a song played through a given number of times: the next file.
      bool next = what.amount > 0 && length >= 0 && target >= length && passesFor(state) != QXM_PASSES_FOREVER;
      if (!restartAt(state, next ? heard.file + 1 : heard.file, next ? 0 : target, 1)) state.quit = true;
      break;
    }
    case actionOrder:
      seekOrder(state, what.amount, heard, orderNow);
      break;
    case actionFile:
      if (what.amount > 0) {
        if (!restartAt(state, heard.file + 1, 0, 1)) state.quit = true;
      } else if (heard.file > 0 || state.loop == loopList) {
        if (!restartAt(state, heard.file - 1, 0, -1)) state.quit = true;
      } else {
        if (!restartAt(state, 0, 0, 1)) state.quit = true;
      }
      break;
    case actionMute:
      if (what.amount < channelsNow(state)) {
        state.selected = what.amount;
        setMuted(state, state.muted ^ uint32_t(1) << what.amount, heard, now);
      }
      break;
    case actionSelect: {
      int channels = channelsNow(state);
      state.selected = ((state.selected + what.amount) % channels + channels) % channels;
      break;
    }
    case actionMuteSelected:
      if (state.selected >= channelsNow(state)) state.selected = channelsNow(state) - 1;  // a song of fewer
      setMuted(state, state.muted ^ uint32_t(1) << state.selected, heard, now);
      break;
    case actionSolo: {
      if (state.selected >= channelsNow(state)) state.selected = channelsNow(state) - 1;
      uint32_t alone = everyChannel & ~(uint32_t(1) << state.selected);
      setMuted(state, state.muted == alone ? 0 : alone, heard, now);
      break;
    }
    case actionUnmuteAll:
      setMuted(state, 0, heard, now);
      break;
    case actionLoop:
      state.loop = (state.loop + 1) % 3;
      forEachSong(state, [&state](qxm_song* song) { qxm_set_passes(song, passesFor(state)); });
      break;
    case actionShuffle:
      state.shuffle = !state.shuffle;
      reorderAfter(state, state.feedFile > heard.file ? state.feedFile : heard.file);
      break;
    case actionHelp:
      statusLinePrint(state.status, playKeyHelp);
      break;
  }
}

// Ctrl-Z: the sound device paused and the terminal given back while the program is
// stopped; once continued (fg) the keys taken again, the line drawn anew and the sound
// playing on from where it stopped (unless it was paused before).
void suspend(PlayState& state) {
  if (!state.paused) audioPause();
  statusLineSuspend(state.status);
  terminalSuspend();
  statusLineContinue(state.status);
  refill(state);
  if (!state.paused) audioResume();
}

}  // namespace

int playCommand(const Options& options) {
  PlayState* state = new PlayState();
  state->options = &options;
  state->volume = fullVolume;
  state->heardFile = -1;
  state->status = statusLineFor();
  bool skipped = false;
  state->paths = expandLists(options.files, options.fileCount, &skipped);
  state->failed = skipped;
  state->fileCount = int(state->paths.size());
  if (state->fileCount == 0) {
    std::fprintf(stderr, "%s: no file to play\n", program);
    delete state;
    return exitFailure;
  }
  state->unusable.assign(size_t(state->fileCount), false);
  for (int i = 0; i < state->fileCount; ++i) state->order.push_back(i);
  state->loop = options.loopList ? loopList : options.forever ? loopSong : loopOff;
  state->shuffle = options.shuffle;
  if (options.shuffle) {
    uint64_t seed = options.seedGiven ? options.seed : uint64_t(std::time(nullptr)) ^ counterValue() << 20;
    state->random = seed;
    reorderAfter(*state, -1);
    if (!options.seedGiven) std::printf("shuffled with --shuffle=%llu\n", static_cast<unsigned long long>(seed));
  }
  catchStopSignals();
  if (!restartAt(*state, 0, options.start, 1)) {
    bool noDevice = state->noDevice;
    delete state;
    return noDevice ? exitNoDevice : exitFailure;
  }
  statusLineBegin(state->status);
  while (!stopSignal && !state->quit) {
    // Topped up while paused too: the position stands still then, and a device that reads
    // ahead as it restarts (WinMM fills its own buffer at once) finds the ring full.
    refill(*state);
    showStatus(*state);
    if (audioBytesPlayed() / audioBytesPerFrame >= state->endFrame) break;
    if (terminalSuspendAsked()) suspend(*state);
    if (terminalContinued()) statusLineContinue(state->status);
    int key = typedKey();
    uint64_t playedFrames = audioBytesPlayed() / audioBytesPerFrame;
    const Boundary& heard = heardBoundary(*state, playedFrames);
    int orderNow = state->blocks[playedFrames / frameBlock % audioLoopBlocks].order;
    pressKey(*state, key, heard, heardSeconds(heard, playedFrames), orderNow);
    sleepMs(pollMs);
  }
  // Sound the device reached before the loop had refilled it (a machine too busy to keep
  // up): heard as a skip, so said once at the end.
  uint32_t underruns = state->deviceOpen ? audioUnderruns() : 0;
  if (state->deviceOpen) {
    audioReset();
    audioUnprepareLoop();
    audioClose();
  }
  if (state->feedSong && state->feedSong != state->heardSong) qxm_close(state->feedSong);
  if (state->heardSong) qxm_close(state->heardSong);
  statusLineEnd(state->status);
  if (underruns > 0)
    std::fprintf(stderr, "%s: the sound device ran dry %u time%s: the machine was too busy to keep it filled\n", program,
                 underruns, underruns == 1 ? "" : "s");
  bool failed = state->failed;
  delete state;
  return failed ? exitFailure : exitOk;
}
