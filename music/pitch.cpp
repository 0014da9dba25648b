// Period models, vibrato, tremolo and auto-vibrato. The sines and powers are computed, with
// the same bits on every build (portable_math.h), and kept once computed.
#include "music/pitch.h"

#include "music/portable_math.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int32_t lowestFrequency = 100;  // Hz; also stands in for one too high to hold
constexpr int64_t amigaClock = 14317056;  // Amiga model: frequency = amigaClock / period
constexpr double linearBase = 13.375 * 625.27106;  // 8363.0004 Hz at period 4608
constexpr double trackerLinearBase = 8363;          // the tracker's: 8363 Hz at period 4608
constexpr double trackerAmigaClock = 8363.0 * 1712; // and its Amiga model: 8363 Hz at 1712

int32_t roundEven(double value) { return int32_t(std::nearbyint(value)); }

// 2^(n / 768) of the linear model, the powers of the Amiga model's note periods and the
// waveforms' sines, each value worked out once and kept: the portable functions take a few
// thousand instructions a call, and every tick asks for them on every channel. A kept value
// is the function's own, bit for bit. Any thread: an entry is written whole by whichever
// thread needs it first, all of them computing the same value. An entry holds the value's
// bits inverted, so that 0 marks one not yet worked out (no value here has every bit set:
// that is a NaN).
struct KeptValues {
  int32_t first;  // the argument of entry 0
  int32_t count;
  std::atomic<uint64_t>* entries;  // the doubles' bits, inverted
};

template <typename Compute>
double kept(const KeptValues& table, int64_t argument, Compute compute) {
  if (argument < table.first || argument >= int64_t(table.first) + table.count) return compute();
  std::atomic<uint64_t>& entry = table.entries[argument - table.first];
  uint64_t bits = entry.load(std::memory_order_relaxed);
  double value;
  if (bits != 0) {
    bits = ~bits;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  value = compute();
  std::memcpy(&bits, &value, sizeof bits);
  entry.store(~bits, std::memory_order_relaxed);
  return value;
}

constexpr int32_t keptPowers = 16384;  // n from -8192: periods to some 16 octaves
std::atomic<uint64_t> powerEntries[keptPowers];
const KeptValues powers = {-keptPowers / 2, keptPowers, powerEntries};
std::atomic<uint64_t> autoVibratoEntries[256];  // sin(p x pi / 128), p 0..255
const KeptValues autoVibratoSines = {0, 256, autoVibratoEntries};
std::atomic<uint64_t> waveformEntries[64];  // sin(q x pi / 32), q -32..31
const KeptValues waveformSines = {-32, 64, waveformEntries};

// 2^(n / 768).
double linearPower(int64_t n) {
  return kept(powers, n, [n] { return portableExp2(double(n) / 768.0); });
}

std::atomic<uint64_t> noteEntries[512];  // 2^((132 - n) / 12), n -128..383
const KeptValues notePowers = {-128, 512, noteEntries};

// The Amiga period of note n: 13.375 x 2^((132 - n) / 12), rounded to the nearest integer.
int32_t amigaNotePeriod(int32_t n) {
  return roundEven(13.375 * kept(notePowers, n, [n] { return portableExp2(double(132 - n) / 12.0); }));
}

double autoVibratoSine(int32_t p) {
  return kept(autoVibratoSines, p, [p] { return portableSin(double(p) * pi / 128.0); });
}

double waveformSine(int32_t q) {
  return kept(waveformSines, q, [q] { return portableSin(double(q) * pi / 32.0); });
}

int32_t floorDivide(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return int32_t(q);
}

}  // namespace

void applyAutoVibrato(Channel& channel, const Instrument& instrument) {
  int32_t p = channel.autoVibPos;
  int32_t w;
  switch (instrument.vibratoType) {
    case 0: w = roundEven(64.0 * autoVibratoSine(p)); break;
    case 1: w = p < 128 ? 64 : -64; break;
    case 2: w = (128 - ((p + 128) % 256)) >> 1; break;
    default: w = (128 - (((128 - p) % 256 + 256) % 256)) >> 1; break;
  }
  int64_t d = int64_t(instrument.vibratoDepth) * w;
  if (instrument.vibratoSweep != 0) d = d * channel.autoVibSweep / instrument.vibratoSweep;
  channel.periodOffset += int32_t(d >> 6);
  int32_t sweep = channel.autoVibSweep + 1;
  channel.autoVibSweep = sweep < instrument.vibratoSweep ? sweep : instrument.vibratoSweep;
  channel.updateFlags |= updatePitch;
  p += instrument.vibratoRate;
  if (p >= 256) p -= 256;
  channel.autoVibPos = p;
}

namespace {

// The classic Amiga periods of one octave, real notes 48 to 59.
constexpr int32_t classicAmigaPeriods[12] = {1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906};

int32_t classicAmigaPeriod(int32_t n) {
  int32_t octave = floorDivide(n, 12) - 4;
  int64_t period = classicAmigaPeriods[n - floorDivide(n, 12) * 12];
  if (octave < 0) return int32_t(period << (-octave < 16 ? -octave : 16));  // real notes start at -1
  return octave < 31 ? int32_t(period >> octave) : 0;
}

}  // namespace

int32_t songAmigaPeriod(const Song& song, int32_t realNote, int32_t finetune) {
  if (song.mode != playTracker) return amigaPeriod(realNote, finetune);
  int32_t fine = song.coarseFinetune ? (finetune >> 3) * 8 : finetune;
  if (fine == 0) return classicAmigaPeriod(realNote);
  return roundEven(13.375 * std::exp2((132.0 - realNote - fine / 128.0) / 12.0));
}

int32_t songNotePeriod(const Song& song, int32_t realNote, int32_t finetune) {
  if (!(song.flags & songLinearFlag)) return songAmigaPeriod(song, realNote, finetune);
  return linearPeriod(realNote, song.coarseFinetune ? (finetune >> 3) * 8 : finetune);
}

int32_t linearPeriod(int32_t realNote, int32_t finetune) { return 7680 - 64 * realNote - finetune / 2; }

int32_t amigaPeriod(int32_t realNote, int32_t finetune) {
  int32_t base = amigaNotePeriod(realNote);
  int32_t other = amigaNotePeriod(finetune >= 0 ? realNote + 1 : realNote - 1);
  return base + floorDivide(int64_t(std::abs(finetune)) * (other - base), 128);
}

void applyVibrato(Channel& channel) {
  int32_t q = channel.vibPos;
  int32_t a;
  switch (channel.waveControl & 0x03) {
    case 0: a = roundEven(std::fabs(256.0 * waveformSine(q))); break;
    // Waveform 1, a ramp: the signed amplitude falls evenly from +256 at -32 to -248 at 31.
    case 1: a = std::abs(q) * 8; break;
    default: a = 255; break;
  }
  int32_t m = ((int32_t(channel.vibDepth) * a) >> 5) & ~3;
  channel.periodOffset = q >= 0 ? -m : m;
  channel.updateFlags |= updatePitch;
}

void advanceVibrato(Channel& channel) {
  int32_t q = int8_t(uint8_t(channel.vibPos + channel.vibSpeed));
  if (q > 31) q -= 64;
  channel.vibPos = int8_t(q);
}

void applyTremolo(Channel& channel, bool rampByVibrato) {
  int32_t q = channel.tremPos;
  int32_t a;
  // The ramp falls in the cycle's second half: by the tremolo's own position, or (the
  // tracker's rules, rampByVibrato) by the vibrato's.
  bool falling = rampByVibrato ? channel.vibPos < 0 : q < 0;
  switch ((channel.waveControl >> 4) & 0x03) {
    case 1: a = falling ? 255 - ((q * 8) & 255) : (q * 8) & 255; break;
    case 2: a = 255; break;
    default: a = roundEven(std::fabs(256.0 * waveformSine(q))); break;
  }
  int32_t m = (int32_t(channel.tremDepth) * a) >> 6;
  if (q >= 0) {
    channel.volumeOffset = channel.channelVolume + m > 64 ? 64 - channel.channelVolume : m;
  } else {
    if (channel.channelVolume - m < 0) m = channel.channelVolume;
    channel.volumeOffset = -m;
  }
  int32_t next = int8_t(uint8_t(channel.tremPos + channel.tremSpeed));
  if (next > 31) next -= 64;
  channel.tremPos = int8_t(next);
  channel.updateFlags |= updateVolume;
}

uint64_t stepForFrequency(int32_t frequency) {
  uint64_t f = uint64_t(frequency);
  uint64_t whole = f / outputRate;
  uint64_t fraction = (((f % outputRate) << 32) + whole) / outputRate;
  return whole << 32 | fraction;
}

int32_t periodFrequency(const Song& song, int32_t period, int32_t periodOffset) {
  int64_t sum = int64_t(period) + periodOffset;
  if (sum == 0) return 0;
  int64_t frequency;
  if (song.flags & songLinearFlag) {
    double exact = linearPower(4608 - int64_t(period) + periodOffset) * linearBase;
    frequency = exact < 2147483647.0 ? int64_t(std::nearbyint(exact)) : lowestFrequency;
  } else {
    frequency = amigaClock / sum;
  }
  if (frequency < lowestFrequency) frequency = lowestFrequency;
  return int32_t(frequency);
}

uint64_t trackerPeriodStep(const Song& song, int32_t period, int32_t periodOffset) {
  int64_t sum = int64_t(period) + periodOffset;
  if (sum == 0) return 0;
  double frequency;
  if (song.flags & songLinearFlag) {
    // The tracker's periods are 16 bits: a slide down past 65535 wraps, and a period far
    // below the notes' (an inverse past 15 octaves) shifts its octave round by 32.
    int64_t held = (int64_t(period) - periodOffset) & 0xFFFF;
    if (held == 0) return 0;
    int64_t inverse = (9216 - held) & 0xFFFF;
    int64_t octaves = (14 - inverse / 768) & 31;
    frequency = linearPower(768 * (8 - octaves) + inverse % 768) * trackerLinearBase;
  } else
    
    frequency = trackerAmigaClock / double(sum);
  // Negative (an Amiga period slid below 0), too low, or too high to step through a sample
  // (an octave above 2^31 Hz is no sound either): the lowest frequency.
  if (!(frequency >= lowestFrequency) || frequency > 2147483647.0) frequency = lowestFrequency;
  return uint64_t(std::llround(frequency / outputRate * 4294967296.0));
}
