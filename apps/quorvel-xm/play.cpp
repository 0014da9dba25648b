// The play engine: a ring of the sound device's blocks, refilled as the device finishes
// each, the next file rendered into it as soon as one ends, so that the songs follow one
// another without a gap. The status line shows what is being heard, which trails what was
// rendered by up to a ring's length: the boundaries where songs start in the stream, and
// each block's order, row and levels, say what that is.
#include "apps/quorvel-xm/play.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "apps/quorvel-xm/song_file.h"
#include "apps/quorvel-xm/status_line.h"
#include "apps/quorvel-xm/stop_signal.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/terminal.h"

namespace {

constexpr double seekStep = 10;  // seconds, left and right
constexpr int volumeStep = 4;
constexpr int fullVolume = 64;
constexpr uint32_t pollMs = 10;  // the play loop's pace
constexpr uint32_t ringBytes = audioLoopBytes;
constexpr uint32_t frameBlock = audioBlockBytes / audioBytesPerFrame;  // 1024 frames
constexpr int maxBoundaries = 64;  // songs that start inside the queued sound, at most
constexpr int meterChannels = 32;

// A song that starts somewhere in the queued sound: from that stream frame on, what is
// heard is file `file`, at song time `songFrame` at its first frame.
struct Boundary {
  uint64_t streamFrame;
  int file;
  uint64_t songFrame;
};

// What a ring block held when it was rendered: the status line shows the block being heard,
// not the one rendered last (some 0.35 s later).
struct BlockInfo {
  int order, pattern, row;
  int channels;
  uint8_t levels[meterChannels];
};

struct PlayState {
  const Options* options;
  int16_t ring[ringBytes / 2];
  BlockInfo blocks[audioLoopBlocks];
  uint64_t written;             // frames written into the stream since it was queued
  bool deviceOpen;
  bool paused;
  int volume;
  qxm_song* feedSong;           // the song being rendered into the ring
  int feedFile;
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

// Opens the first usable file from `file` on, going in `direction`; -1 when none is left.
int openFrom(PlayState& state, int file, int direction, qxm_song** song) {
  for (; file >= 0 && file < state.options->fileCount; file += direction) {
    statusLineClear(state.status);
    const char* path = state.options->files[file];
    *song = openSong(path, *state.options);
    if (*song && startIsPastTheEnd(*song, *state.options, path)) {
      qxm_close(*song);
      *song = nullptr;
    }
    if (*song) {
      qxm_set_volume(*song, state.volume);
      if (state.options->seconds > 0) qxm_set_passes(*song, 0);
      return file;
    }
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

void addBoundary(PlayState& state, uint64_t streamFrame, int file, uint64_t songFrame) {
  if (state.boundaryCount == maxBoundaries) {
    std::memmove(state.boundaries, state.boundaries + 1, sizeof(Boundary) * (maxBoundaries - 1));
    --state.boundaryCount;
  }
  state.boundaries[state.boundaryCount++] = Boundary{streamFrame, file, songFrame};
}

// Renders one ring block: the feeding song, and the next files after it as each ends.
void fillBlock(PlayState& state, int16_t* out) {
  uint32_t done = 0;
  while (done < frameBlock && state.feedSong) {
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
    addBoundary(state, state.written + done, file, qxm_position_frames(next));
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

// Starts the sound over from `file` at song time `seconds`: the queued sound is dropped.
// False when no file from there on (in `direction`) can be played.
bool restartAt(PlayState& state, int file, double seconds, int direction) {
  if (state.feedSong && state.feedSong != state.heardSong) qxm_close(state.feedSong);
  state.feedSong = nullptr;
  qxm_song* song = nullptr;
  int opened = file;
  if (state.heardSong && state.heardFile == file) {
    // A seek in the song being heard: the same song, played up to there.
    song = state.heardSong;
    qxm_seek(song, seconds);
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
  addBoundary(state, 0, opened, qxm_position_frames(song));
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
  if (state.heardSong != state.feedSong && heard.file == state.feedFile) {
    qxm_close(state.heardSong);
    state.heardSong = state.feedSong;
    state.heardFile = state.feedFile;
  }
  qxm_song* song = state.heardSong;
  if (!song) return;
  const BlockInfo& block = state.blocks[playedFrames / frameBlock % audioLoopBlocks];
  StatusView view{heardSeconds(heard, playedFrames), qxm_length(song), state.paused, block.order, block.pattern,
                  block.row, state.volume, block.levels, block.channels, heard.file, state.options->fileCount,
                  state.options->files[heard.file], titleOf(song)};
  statusLineShow(state.status, view);
}

void setVolume(PlayState& state, int volume) {
  state.volume = volume < 0 ? 0 : volume > fullVolume ? fullVolume : volume;
  if (state.feedSong) qxm_set_volume(state.feedSong, state.volume);
  if (state.heardSong && state.heardSong != state.feedSong) qxm_set_volume(state.heardSong, state.volume);
}

// What a key does; the song heard now is file `heard.file`, `now` seconds in.
void pressKey(PlayState& state, int key, const Boundary& heard, double now) {
  const Options& options = *state.options;
  switch (key) {
    case 'q':
    case 'Q':
      state.quit = true;
      break;
    case ' ':
      state.paused = !state.paused;
      if (state.paused)
        audioPause();
      else
        audioResume();
      break;
    case '+':
    case '=':
      setVolume(state, state.volume + volumeStep);
      break;
    case '-':
    case '_':
      setVolume(state, state.volume - volumeStep);
      break;
    case 'L':
    case 'R': {
      double target = now + (key == 'R' ? seekStep : -seekStep);
      if (target < 0) target = 0;
      double length = state.heardSong ? qxm_length(state.heardSong) : -1;
      // Past the end of a song played once: the next file.
      bool next = key == 'R' && length >= 0 && target >= length && !options.forever && options.loops == 1;
      if (!restartAt(state, next ? heard.file + 1 : heard.file, next ? 0 : target, 1)) state.quit = true;
      break;
    }
    case 'n':
    case 'N':
      if (!restartAt(state, heard.file + 1, 0, 1)) state.quit = true;
      break;
    case 'p':
    case 'P':
      if (!restartAt(state, heard.file > 0 ? heard.file - 1 : 0, 0, heard.file > 0 ? -1 : 1)) state.quit = true;
      break;
    default:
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
    pressKey(*state, key, heard, heardSeconds(heard, playedFrames));
    sleepMs(pollMs);
  }
  if (state->deviceOpen) {
    audioReset();
    audioUnprepareLoop();
    audioClose();
  }
  if (state->feedSong && state->feedSong != state->heardSong) qxm_close(state->feedSong);
  if (state->heardSong) qxm_close(state->heardSong);
  statusLineEnd(state->status);
  bool failed = state->failed;
  delete state;
  return failed ? exitFailure : exitOk;
}
