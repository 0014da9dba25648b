// The library's C functions over the offline player: a song keeps its module's bytes, a
// player record that renders them block by block, the length of its passes, and a
// resampler for rates other than the player's own.
#include "library/quorvel_xm.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "library/resampler.h"
#include "music/offline.h"
#include "music/song_length.h"
#include "platform/file.h"
#include "platform/version.h"

namespace {

constexpr uint64_t largestModule = QXM_MODULE_BYTES_MAX;  // no module needs more than this file
static_assert(largestModule == uint64_t(1) << 30);
constexpr uint32_t wholeHeader = moduleHeaderBytes;    // what a module holds at the least
constexpr uint64_t forever = ~uint64_t(0);
// The passes after the first are walked up to this many rows in all (a few tenths of a
// second); any passes beyond are taken to last as long as the last one walked.
constexpr uint64_t passWalkRows = songWalkRowLimit;
// Seeks: the first hour is always played out to the frame asked; further on, a song that
// loops is played to the same place in its loop within that hour (or its first two passes);
// and no seek plays more than a day of the song.
constexpr uint64_t exactReach = uint64_t(3600) * QXM_RATE_NATIVE;
constexpr uint64_t seekReach = uint64_t(QXM_SEEK_REACH) * QXM_RATE_NATIVE;
constexpr float sampleScale = 32768.0f;
constexpr char moduleId[4] = {'E', 'x', 't', 'e'};  // what the loader checks first
constexpr uint32_t headerTracker = 38;       // 20 bytes of the tracker's name
constexpr uint32_t trackerNameBytes = 20;
constexpr uint32_t headerVersion = 58;       // 16 bits

}  // namespace

struct qxm_song {
  uint8_t* bytes;      // the module, the song's own copy
  uint32_t size;
  int mode;
  uint32_t rate;
  Player* player;
  uint64_t missing;    // bytes the module's sizes reach beyond its end
  qxm_info info;
  char title[titleCapacity];  // the song's title, a DEL shown as '?'
  // Lengths at 44100 Hz.
  uint64_t firstPass;  // 0 when the song is not found to end
  uint64_t loop;       // frames of the second pass (the song's loop); 0 when not known
  bool loopWalked;     // loop has been walked for
  int passes;          // 0 for ever
  uint64_t total;      // frames the set passes last; forever when unbounded
  // Where playing stands, at 44100 Hz: frames handed out of the player's blocks, or after
  // a seek that went round the loop, the frame it went to.
  uint64_t taken;
  const int16_t* block;  // the block in hand, blockUsed of its frames already taken
  int32_t blockUsed;
  uint64_t produced;     // output frames, at the output rate
  Resampler* resampler;  // null at 44100
  // qxm_set_stereo and qxm_set_gain; shaped while either is not the default, the frames
  // then taken as floats (otherwise the player's 16-bit frames are handed out as they are).
  float separation = 1.0f;
  float gain = 1.0f;
  bool shaped = false;
};

namespace {

void setStatus(int* status, int value) {
  if (status) *status = value;
}

int statusOf(ModuleLoad load) {
  switch (load) {
    case moduleLoaded: return QXM_OK;
    case moduleNoData: return QXM_EMPTY;
    case moduleNotXm: return QXM_NOT_XM;
    case moduleRefused: return QXM_DAMAGED;
    case moduleNoMemory: return QXM_NO_MEMORY;
  }
  return QXM_DAMAGED;
}

bool modeBuilt(int mode) { return mode == QXM_MODE_VIEWER || mode == QXM_MODE_TRACKER; }

PlaybackMode playbackMode(int mode) { return mode == QXM_MODE_TRACKER ? playTracker : playViewer; }

// Loads the song's bytes into its player afresh, at the start of the song.
ModuleLoad reload(qxm_song* song, ModuleBytes* bytes) {
  ModuleLoad load = offlineLoad(*song->player, song->bytes, song->size, sourceMemory, playbackMode(song->mode), bytes);
  song->taken = 0;
  song->block = nullptr;
  song->blockUsed = blockFrames;
  return load;
}

// The frames of `passes` passes (0: for ever), walked on a second load so that the
// player's own song stays at its start; the passes after the first up to passWalkRows rows,
// the rest taken to last as long as the last one walked. Notes the second pass as the loop.
uint64_t passFrames(qxm_song* song, int passes) {
  if (passes == 0 || song->firstPass == 0) return forever;
  if (passes == 1) return song->firstPass;
  Player* walker = offlineCreate();
  if (!walker) return forever;
  walker->tempoFactor = song->player->tempoFactor;
  uint64_t sum = forever;
  if (offlineLoad(*walker, song->bytes, song->size, sourceMemory, playbackMode(song->mode)) == moduleLoaded) {
    SongPass first = walkSongPass(walker->song, walker->channels, walker->voices);
    sum = first.frames;
    uint64_t rows = 0, last = 0;
    for (int i = 1; i < passes; ++i) {
      if (rows >= passWalkRows) {
        sum += uint64_t(passes - i) * last;
        break;
      }
      SongPass pass = walkSongPass(walker->song, walker->channels, walker->voices);
      if (!pass.ended) {
        sum = forever;
        break;
      }
      if (i == 1) {
        song->loop = pass.frames;
        song->loopWalked = true;
      }
      sum += pass.frames;
      rows += pass.rows;
      last = pass.frames;
    }
  }
  offlineRelease(walker);
  return sum;
}

// The song's loop, walked for the first time it is asked for; 0 when the song does not end.
uint64_t loopFrames(qxm_song* song) {
  if (!song->loopWalked) passFrames(song, 2);
  song->loopWalked = true;
  return song->loop;
}

// Frames at 44100 Hz as frames at the output rate, rounded down, without overflow.
uint64_t atOutputRate(uint64_t frames, uint32_t rate) {
  return frames / QXM_RATE_NATIVE * rate + frames % QXM_RATE_NATIVE * rate / QXM_RATE_NATIVE;
}

// The lengths at the player's tempo factor: the first pass walked on the song's own player,
// which stands at the song's start and is loaded afresh after, the loop to be walked again
// when asked for, the passes set.
void measure(qxm_song* song) {
  Player* player = song->player;
  SongPass pass = walkSongPass(player->song, player->channels, player->voices);
  song->firstPass = pass.ended ? pass.frames : 0;
  int32_t divisor = player->outputDivisor.load();
  reload(song, nullptr);
  player->outputDivisor.store(divisor);
  song->loop = 0;
  song->loopWalked = false;
  song->total = passFrames(song, song->passes);
}

qxm_song* openBytes(uint8_t* bytes, uint32_t size, int mode, int rate, int* status) {
  setStatus(status, QXM_OK);
  if (size == 0) {
    delete[] bytes;
    setStatus(status, QXM_EMPTY);
    return nullptr;
  }
  qxm_song* song = new (std::nothrow) qxm_song();
  Player* player = offlineCreate();
  Resampler* resampler = rate == QXM_RATE_NATIVE ? nullptr : new (std::nothrow) Resampler();
  if (!song || !player || (rate != QXM_RATE_NATIVE && !resampler)) {
    delete[] bytes;
    delete song;
    offlineRelease(player);
    delete resampler;
    setStatus(status, QXM_NO_MEMORY);
    return nullptr;
  }
  song->bytes = bytes;
  song->size = size;
  song->mode = mode;
  song->rate = uint32_t(rate);
  song->player = player;
  song->resampler = resampler;
  if (resampler) resamplerInit(*resampler, QXM_RATE_NATIVE, uint32_t(rate));
  ModuleBytes whole{};
  ModuleLoad load = reload(song, &whole);
  int result = statusOf(load);
  // Fewer bytes than the header: not a module that lost its end but a fragment.
  if (load == moduleLoaded && whole.sourceBytes < wholeHeader) result = QXM_TRUNCATED_HEADER;
  if (result != QXM_OK) {
    qxm_close(song);
    setStatus(status, result);
    return nullptr;
  }
  song->missing = whole.missingBytes;
  for (int32_t i = 0; i < titleCapacity; ++i) {
    char c = player->songTitle[i];
    song->title[i] = c == 0x7F ? '?' : c;
  }
  const Song& s = player->song;
  song->info.channels = s.channelCount;
  song->info.patterns = s.patternCount;
  song->info.instruments = s.instrumentCount;
  song->info.samples = int(offlineSampleCount(*player));
  song->info.song_length = s.songLength;
  song->info.restart = s.restartPos;
  song->info.tempo = s.defaultTempo;
  song->info.bpm = s.defaultBpm;
  song->info.linear = (s.flags & songLinearFlag) ? 1 : 0;
  // Two header fields the player itself ignores.
  song->info.version = size >= headerVersion + 2 ? bytes[headerVersion] | bytes[headerVersion + 1] << 8 : 0;
  int32_t named = 0;
  for (uint32_t i = headerTracker; i < headerTracker + trackerNameBytes && i < size; ++i)
    if (bytes[i] >= 0x20 && bytes[i] < 0x7F) song->info.tracker[named++] = char(bytes[i]);
  while (named > 0 && song->info.tracker[named - 1] == ' ') --named;
  song->info.tracker[named] = 0;
  song->passes = 1;
  measure(song);
  return song;
}

bool argumentsFit(int mode, int rate, int* status) {
  if ((mode != QXM_MODE_TRACKER && mode != QXM_MODE_VIEWER) || !modeBuilt(mode) || rate < QXM_RATE_MIN ||
      rate > QXM_RATE_MAX) {
    setStatus(status, QXM_BAD_ARGUMENT);
    return false;
  }
  return true;
}

// A fresh block from the player once every frame of the one in hand is taken.
void takeBlockIfUsed(qxm_song* song) {
  if (song->blockUsed < blockFrames) return;
  song->block = offlineRenderBlock(*song->player);
  song->blockUsed = 0;
}

// The next frame at 44100 Hz, or false at the end of the passes.
bool nextFrame(qxm_song* song, int16_t* left, int16_t* right) {
  if (song->taken >= song->total) return false;
  takeBlockIfUsed(song);
  *left = song->block[2 * song->blockUsed];
  *right = song->block[2 * song->blockUsed + 1];
  song->blockUsed += 1;
  song->taken += 1;
  return true;
}

// At the native rate: whole runs of the blocks copied as they are, up to frames of them.
size_t copyFrames(qxm_song* song, int16_t* out, size_t frames) {
  size_t done = 0;
  while (done < frames && song->taken < song->total) {
    takeBlockIfUsed(song);
    uint64_t run = uint64_t(blockFrames - song->blockUsed);
    if (run > frames - done) run = frames - done;
    if (run > song->total - song->taken) run = song->total - song->taken;
    std::memcpy(out + 2 * done, song->block + 2 * song->blockUsed, size_t(run) * 2 * sizeof(int16_t));
    song->blockUsed += int32_t(run);
    song->taken += run;
    done += size_t(run);
  }
  song->produced += done;
  return done;
}

// Output frames the set passes last at the output rate.
uint64_t outputTotal(const qxm_song* song) {
  if (song->total == forever) return forever;
  return atOutputRate(song->total, song->rate);
}

// The stereo separation and gain on one frame: the channels' mean kept, their difference
// scaled by the separation, then both by the gain.
void shapeFrame(const qxm_song* song, float* left, float* right) {
  float mid = (*left + *right) * 0.5f;
  float side = (*left - *right) * 0.5f * song->separation;
  *left = (mid + side) * song->gain;
  *right = (mid - side) * song->gain;
}

// Renders frames into one of the two sample forms.
template <typename Store>
size_t renderInto(qxm_song* song, size_t frames, Store put) {
  size_t done = 0;
  if (!song) return 0;
  auto store = [song, &put](size_t i, float left, float right) {
    if (song->shaped) shapeFrame(song, &left, &right);
    put(i, left, right);
  };
  if (!song->resampler) {
    int16_t left = 0, right = 0;
    while (done < frames && nextFrame(song, &left, &right)) store(done++, float(left), float(right));
    song->produced += done;
    return done;
  }
  Resampler& r = *song->resampler;
  uint64_t end = outputTotal(song);
  while (done < frames && song->produced < end) {
    uint64_t needs = resamplerNeeds(r);
    while (r.fetched < needs) {
      int16_t left = 0, right = 0;
      if (!nextFrame(song, &left, &right)) left = right = 0;  // past the end: silence
      resamplerPush(r, float(left), float(right));
    }
    float left = 0, right = 0;
    resamplerPull(r, &left, &right);
    store(done++, left, right);
    song->produced += 1;
  }
  return done;
}

// Where a seek to `target` (at 44100 Hz) plays the song from its start to: the place itself
// within the first hour or the first two passes, or on a song that loops the same place in
// the loop, whole loops earlier, as late as that reach allows.
uint64_t placeToPlay(qxm_song* song, uint64_t target) {
  if (target <= exactReach || target <= song->firstPass) return target;
  uint64_t loop = loopFrames(song);
  if (loop == 0) return target;
  uint64_t reach = song->firstPass + loop > exactReach ? song->firstPass + loop : exactReach;
  if (target <= reach) return target;
  return target - (target - reach + loop - 1) / loop * loop;
}

// Plays on `frames` frames without handing them out, so that what follows is exactly
// what a render holds there.
// The levels are measured in the last block only (what they show then).
void playOut(qxm_song* song, uint64_t frames) {
  uint64_t end = song->taken + frames;
  bool metering = song->player->metering;
  while (song->taken < end) {
    song->player->metering = metering && end - song->taken <= uint64_t(blockFrames);
    takeBlockIfUsed(song);
    uint64_t n = uint64_t(blockFrames - song->blockUsed);
    if (n > end - song->taken) n = end - song->taken;
    song->blockUsed += int32_t(n);
    song->taken += n;
  }
  song->player->metering = metering;
}

int16_t toSample(float value) {
  float rounded = std::nearbyint(value);
  if (rounded > 32767.0f) return 32767;
  if (rounded < -32768.0f) return -32768;
  return int16_t(rounded);
}

}  // namespace

extern "C" {

qxm_song* qxm_open_memory(const void* bytes, size_t size, int mode, int rate, int* status) {
  if (!bytes && size) {
    setStatus(status, QXM_BAD_ARGUMENT);
    return nullptr;
  }
  if (!argumentsFit(mode, rate, status)) return nullptr;
  if (size > largestModule) {
    setStatus(status, QXM_TOO_LARGE);
    return nullptr;
  }
  uint8_t* copy = new (std::nothrow) uint8_t[size ? size : 1];
  if (!copy) {
    setStatus(status, QXM_NO_MEMORY);
    return nullptr;
  }
  if (size) std::memcpy(copy, bytes, size);
  return openBytes(copy, uint32_t(size), mode, rate, status);
}

qxm_song* qxm_open_file(const char* path, int mode, int rate, int* status) {
  if (!path) {
    setStatus(status, QXM_BAD_ARGUMENT);
    return nullptr;
  }
  if (!argumentsFit(mode, rate, status)) return nullptr;
  // The path is UTF-8; on Windows the platform opens it by its wide form.
  uint64_t fileSize = 0;
  FileKind kind = fileKindAt(path, &fileSize);
  if (kind == fileMissing) {  // errno says why
    setStatus(status, QXM_CANNOT_OPEN);
    return nullptr;
  }
  if (kind == fileDirectory) {
    setStatus(status, QXM_IS_DIRECTORY);
    return nullptr;
  }
  if (kind == fileRegular && fileSize > largestModule) {
    setStatus(status, QXM_TOO_LARGE);
    return nullptr;
  }
  FILE* file = fileOpenStream(path, "rb");
  if (!file) {
    setStatus(status, QXM_CANNOT_OPEN);
    return nullptr;
  }
  // Read whole, growing as it comes: a pipe or a device has no size to go by.
  size_t capacity = kind == fileRegular && fileSize > 0 ? size_t(fileSize) : 65536;
  size_t size = 0;
  uint8_t* bytes = new (std::nothrow) uint8_t[capacity];
  bool failed = !bytes;
  while (!failed) {
    if (size == capacity) {
      if (capacity >= largestModule) {
        // Probe one byte more: a file of exactly the limit is fine.
        int more = std::fgetc(file);
        if (more == EOF) break;
        delete[] bytes;
        std::fclose(file);
        setStatus(status, QXM_TOO_LARGE);
        return nullptr;
      }
      size_t grown = capacity * 2 < largestModule ? capacity * 2 : size_t(largestModule);
      uint8_t* wider = new (std::nothrow) uint8_t[grown];
      if (!wider) {
        failed = true;
        break;
      }
      std::memcpy(wider, bytes, size);
      delete[] bytes;
      bytes = wider;
      capacity = grown;
    }
    size_t got = std::fread(bytes + size, 1, capacity - size, file);
    bool wasShort = size < sizeof moduleId;
    size += got;
    if (got == 0) break;
    // A stream that is no module (a device of endless bytes, say) is not read to its end.
    if (wasShort && size >= sizeof moduleId && std::memcmp(bytes, moduleId, sizeof moduleId) != 0) {
      delete[] bytes;
      std::fclose(file);
      setStatus(status, QXM_NOT_XM);
      return nullptr;
    }
  }
  bool readError = !failed && std::ferror(file);
  int savedErrno = errno;
  std::fclose(file);
  if (failed || readError) {
    delete[] bytes;
    errno = savedErrno;
    setStatus(status, failed ? QXM_NO_MEMORY : QXM_CANNOT_OPEN);
    return nullptr;
  }
  return openBytes(bytes, uint32_t(size), mode, rate, status);
}

void qxm_close(qxm_song* song) {
  if (!song) return;
  offlineRelease(song->player);
  delete song->resampler;
  delete[] song->bytes;
  delete song;
}

size_t qxm_render_s16(qxm_song* song, int16_t* out, size_t frames) {
  if (!out) return 0;
  if (song && !song->resampler && !song->shaped) return copyFrames(song, out, frames);
  return renderInto(song, frames, [out](size_t i, float left, float right) {
    out[2 * i] = toSample(left);
    out[2 * i + 1] = toSample(right);
  });
}

size_t qxm_render_float(qxm_song* song, float* out, size_t frames) {
  if (!out) return 0;
  return renderInto(song, frames, [out](size_t i, float left, float right) {
    out[2 * i] = left / sampleScale;
    out[2 * i + 1] = right / sampleScale;
  });
}

int qxm_set_passes(qxm_song* song, int passes) {
  if (!song || passes < 0 || passes > QXM_PASSES_MAX) return QXM_BAD_ARGUMENT;
  song->passes = passes;
  song->total = passFrames(song, passes);
  return QXM_OK;
}

int qxm_set_interpolation(qxm_song* song, int interpolation) {
  static_assert(QXM_INTERP_LINEAR == interpolationLinear && QXM_INTERP_NONE == interpolationNone &&
                QXM_INTERP_CUBIC == interpolationCubic && QXM_INTERP_SINC == interpolationSinc);
  if (!song || interpolation < QXM_INTERP_LINEAR || interpolation > QXM_INTERP_SINC) return QXM_BAD_ARGUMENT;
  song->player->interpolation = interpolation;
  return QXM_OK;
}

int qxm_set_stereo(qxm_song* song, double percent) {
  if (!song || !(percent >= QXM_STEREO_MIN && percent <= QXM_STEREO_MAX)) return QXM_BAD_ARGUMENT;
  song->separation = float(percent / 100);
  song->shaped = song->separation != 1.0f || song->gain != 1.0f;
  return QXM_OK;
}

int qxm_set_gain(qxm_song* song, double decibels) {
  if (!song || !(decibels >= QXM_GAIN_MIN && decibels <= QXM_GAIN_MAX)) return QXM_BAD_ARGUMENT;
  song->gain = float(std::pow(10.0, decibels / 20));
  song->shaped = song->separation != 1.0f || song->gain != 1.0f;
  return QXM_OK;
}

int qxm_set_tempo(qxm_song* song, double factor) {
  if (!song || !(factor >= QXM_TEMPO_MIN && factor <= QXM_TEMPO_MAX)) return QXM_BAD_ARGUMENT;
  Player& player = *song->player;
  double was = player.tempoFactor > 0 ? player.tempoFactor : 1;
  if (factor == was) return QXM_OK;
  // The same time in the song: the seconds heard so far at the old factor, at the new one.
  double at = qxm_position(song) * was / factor;
  player.tempoFactor = factor;
  int32_t divisor = player.outputDivisor.load();
  reload(song, nullptr);
  player.outputDivisor.store(divisor);
  measure(song);
  if (qxm_seek(song, at) == QXM_OUT_OF_RANGE) qxm_seek(song, 0);
  return QXM_OK;
}

int qxm_set_pitch(qxm_song* song, double factor) {
  if (!song || !(factor >= QXM_PITCH_MIN && factor <= QXM_PITCH_MAX)) return QXM_BAD_ARGUMENT;
  // Every row sets each channel's pitch afresh: the factor is heard from the next one on.
  song->player->pitchFactor = factor;
  song->player->song.pitchFactor = factor;
  return QXM_OK;
}

void qxm_set_volume(qxm_song* song, int volume) {
  if (!song) return;
  song->player->outputDivisor.store(volumeDivisor(volume < 0 ? 0 : uint32_t(volume)));
}

int qxm_seek(qxm_song* song, double seconds) {
  if (!song || std::isnan(seconds)) return QXM_BAD_ARGUMENT;
  int result = QXM_OK;
  double wanted = seconds > 0 ? std::floor(seconds * QXM_RATE_NATIVE) : 0;
  uint64_t target = 0;
  if (seconds >= QXM_SEEK_MAX || uint64_t(wanted) > song->total) {
    if (song->total == forever) return QXM_OUT_OF_RANGE;
    target = song->total;
    result = QXM_PAST_END;
  } else {
    target = uint64_t(wanted);
  }
  // On from where playing stands, or again from the start to the place or its twin in the
  // loop, whichever plays less.
  uint64_t from = placeToPlay(song, target);
  bool onward = target >= song->taken && target - song->taken <= from;
  if ((onward ? target - song->taken : from) > seekReach) return QXM_OUT_OF_RANGE;
  if (onward) {
    playOut(song, target - song->taken);
  } else {
    int32_t divisor = song->player->outputDivisor.load();
    reload(song, nullptr);
    song->player->outputDivisor.store(divisor);
    playOut(song, from);
    song->taken = target;
  }
  song->produced = song->resampler ? atOutputRate(target, song->rate) : target;
  if (song->resampler) resamplerReset(*song->resampler);  // it counts from the new place on
  return result;
}

uint64_t qxm_position_frames(const qxm_song* song) { return song ? song->produced : 0; }

double qxm_position(const qxm_song* song) { return song ? double(song->produced) / song->rate : 0; }

void qxm_position_row(const qxm_song* song, int* order, int* pattern, int* row) {
  const Song* s = song ? &song->player->song : nullptr;
  if (order) *order = s ? s->orderPos : 0;
  if (pattern) *pattern = s ? s->orderTable[uint32_t(s->orderPos) % orderTableSize] : 0;
  if (row) *row = s ? s->row : 0;
}

double qxm_length(const qxm_song* song) {
  if (!song) return -1;
  uint64_t frames = song->total == forever ? song->firstPass : song->total;
  return frames == 0 ? -1 : double(frames) / QXM_RATE_NATIVE;
}

uint64_t qxm_length_frames(const qxm_song* song) {
  if (!song) return 0;
  uint64_t frames = song->total == forever ? song->firstPass : song->total;
  return atOutputRate(frames, song->rate);
}

const char* qxm_title(const qxm_song* song) { return song ? song->title : ""; }

int qxm_mode(const qxm_song* song) { return song ? song->mode : QXM_MODE_VIEWER; }

int qxm_rate(const qxm_song* song) { return song ? int(song->rate) : 0; }

void qxm_info_of(const qxm_song* song, qxm_info* info) {
  if (!info) return;
  if (!song) {
    *info = qxm_info{};
    return;
  }
  *info = song->info;
}

uint64_t qxm_missing_bytes(const qxm_song* song) { return song ? song->missing : 0; }

int qxm_channel_levels(const qxm_song* song, uint8_t* levels, int capacity) {
  if (!song) return 0;
  Player& p = *song->player;
  p.metering = true;
  int count = p.song.channelCount;
  for (int i = 0; i < count && i < capacity && levels; ++i) {
    // A channel plays through voice i or its twin i + 32 (the note that is fading out).
    float peak = std::fmax(p.voicePeaks[i], p.voicePeaks[i + maxChannels]);
    if (p.mutedVoices >> i & 1) peak = 0;
    float level = std::ceil(peak * 255.0f / sampleScale);
    levels[i] = uint8_t(level < 255.0f ? level : 255.0f);
  }
  return count;
}

int qxm_set_channel_mute(qxm_song* song, int channel, int muted) {
  if (!song || channel < 0 || channel >= song->info.channels) return QXM_BAD_ARGUMENT;
  uint64_t both = uint64_t(1) << channel | uint64_t(1) << (channel + maxChannels);
  if (muted)
    song->player->mutedVoices |= both;
  else
    song->player->mutedVoices &= ~both;
  return QXM_OK;
}

int qxm_channel_muted(const qxm_song* song, int channel) {
  if (!song || channel < 0 || channel >= song->info.channels) return 0;
  return (song->player->mutedVoices >> channel & 1) ? 1 : 0;
}

void qxm_speed_bpm(const qxm_song* song, int* speed, int* bpm) {
  const Song* s = song ? &song->player->song : nullptr;
  if (speed) *speed = s ? s->speed : 0;
  // samplesPerTick is 110250 / BPM (times the tempo factor), rounded down: the nearest whole
  // BPM is the one heard.
  if (bpm) *bpm = s && s->samplesPerTick > 0 ? int(std::lround(110250.0 / s->samplesPerTick)) : 0;
}

int qxm_seek_order(qxm_song* song, int order) {
  if (!song || order < 0 || order >= song->info.song_length) return QXM_BAD_ARGUMENT;
  Player* walker = offlineCreate();
  if (!walker) return QXM_NO_MEMORY;
  SongPass pass{};
  walker->tempoFactor = song->player->tempoFactor;  // the frames heard at the song's tempo
  if (offlineLoad(*walker, song->bytes, song->size, sourceMemory, playbackMode(song->mode)) == moduleLoaded)
    pass = walkSongPass(walker->song, walker->channels, walker->voices, order);
  offlineRelease(walker);
  if (!pass.reached) return QXM_OUT_OF_RANGE;
  // Half a frame on, so that the seek's rounding down lands on the row's first frame.
  return qxm_seek(song, (double(pass.frames) + 0.5) / QXM_RATE_NATIVE);
}

const char* qxm_status_text(int status) {
  switch (status) {
    case QXM_OK: return "no error";
    case QXM_CANNOT_OPEN: return "cannot be opened";
    case QXM_IS_DIRECTORY: return "is a directory";
    case QXM_EMPTY: return "is empty";
    case QXM_NOT_XM: return "is not an XM module";
    case QXM_TRUNCATED_HEADER: return "is not a module: it ends inside the 336-byte module header";
    case QXM_DAMAGED: return "is damaged or needs too much memory";
    case QXM_NO_MEMORY: return "needs more memory than there is";
    case QXM_BAD_ARGUMENT: return "bad argument";
    case QXM_TOO_LARGE: return "is too large to be a module (over 1 GiB)";
    case QXM_PAST_END: return "is past the end of the song";
    case QXM_OUT_OF_RANGE: return "is further than a seek goes";
  }
  return "unknown error";
}

const char* qxm_version(void) { return quorvelVersion; }

int qxm_mode_available(int mode) { return modeBuilt(mode) ? 1 : 0; }

}  // extern "C"
