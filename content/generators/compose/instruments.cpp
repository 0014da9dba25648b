// The module's instruments: every sample is computed here, from harmonics, noise, filters
// and amplitude curves. Pitched loops hold a whole number of cycles of every partial so that
// they loop without a seam; each sample's relative note and finetune put it in tune.
#include "content/generators/compose/instruments.h"

#include <cmath>

#include "content/generators/compose/synth.h"

namespace {

constexpr double c4 = 261.6255653;  // Hz; drums are tuned so that C-4 plays them as rendered
// Samples mapped from C-5 upward pass this as their fundamental, so C-5 plays the clap and the
// open hat at their rendered speed and not an octave up.
constexpr double c5 = 2 * c4;

// Sets only the name and tuning; the caller still has to add the PCM data. The fundamental is the
// pitch in Hz that the data has when played at the given rate, so it must match the cycles
// actually rendered.
XmSample pitched(const char* name, double rate, double fundamental) {
  XmSample s;
  s.name = name;
  Tuning t = tuneSample(rate, fundamental);
  s.relativeNote = t.relativeNote;
  s.finetune = t.finetune;
  return s;
}

XmSample sample16(const char* name, const std::vector<double>& x, double rate, double fundamental) {
  XmSample s = pitched(name, rate, fundamental);
  s.is16Bit = true;
  s.pcm16 = toPcm16(x);
  return s;
}

// Leaves is16Bit untouched, which is how loopWhole later knows to measure pcm8.
XmSample sample8(const char* name, const std::vector<double>& x, double rate, double fundamental) {
  XmSample s = pitched(name, rate, fundamental);
  s.pcm8 = toPcm8(x);
  return s;
}

// Loops from start to the end of the data. It reads the PCM length, so the samples must already be
// in place, and start must not exceed that length or the unsigned subtraction wraps.
void loopWhole(XmSample& s, uint8_t type, uint32_t start) {
  uint32_t length = uint32_t(s.is16Bit ? s.pcm16.size() : s.pcm8.size());
  s.loopType = type;
  s.loopStart = start;
  s.loopLength = length - start;
}

// Points are {tick, value} pairs. The type is assigned, not OR-ed, so this has to run before
// sustainAt or loopBetween; calling it afterwards would drop their flags.
void envelope(XmEnvelope& e, std::initializer_list<XmEnvelopePoint> points) {
  e.count = 0;
  for (XmEnvelopePoint p : points) e.points[e.count++] = p;
  e.type = xmEnvelopeOn;
}

// The point is an index into the envelope's list, not a tick: index 2 in the bass volume envelope
// is the point {22, 44}.
void sustainAt(XmEnvelope& e, uint8_t point) {
  e.sustain = point;
  e.type |= xmEnvelopeSustain;
}

void loopBetween(XmEnvelope& e, uint8_t start, uint8_t end) {
  e.loopStart = start;
  e.loopEnd = end;
  e.type |= xmEnvelopeLoop;
}

// A crossfaded noise loop: the tail is blended into the head so the seam is not heard.
std::vector<double> crossfadeLoop(const std::vector<double>& x, size_t fade) {
  // The result is shorter than the input by the fade: the riser's 10240 samples with a fade of
  // 2048 leave 8192. The input must hold at least twice the fade, or the blend below would write
  // past the end of out.
  size_t n = x.size() - fade;
  std::vector<double> out(x.begin(), x.begin() + long(n));
  for (size_t i = 0; i < fade; ++i) {
    double a = double(i) / double(fade);
    // At i = 0 the weight a is 0, so out[0] is x[n], the sample that followed out's last one, x[n
    // - 1]. The wrap therefore continues the original noise, and the head takes over linearly.
    out[i] = x[i] * a + x[n + i] * (1 - a);
  }
  return out;
}

XmInstrument kick() {
  const double rate = 22050;
  std::vector<double> x(7056);
  Noise noise{0x1234567u};
  double phase = 0, click = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    double t = double(i) / rate;
    double f = 44 + 120 * std::exp(-t / 0.03);
    // The frequency falls from 164 Hz towards 44 Hz, so phase is accumulated step by step; sin(2 *
    // pi * f * t) with a changing f would give the wrong pitch curve.
    phase += 2 * pi * f / rate;
    double body = std::sin(phase) * std::exp(-t / 0.17) * std::fmin(1.0, t / 0.002);
    // A one-pole low-pass on the noise, which dulls the click before its 4 ms decay.
    click += (noiseNext(noise) - click) * 0.3;
    double transient = click * std::exp(-t / 0.004) * 0.6;
    x[i] = std::tanh(1.6 * (body + transient));
  }
  normalise(x, 0.97);
  XmInstrument in;
  in.name = "Kick";
  in.samples.push_back(sample16("kick", x, rate, c4));
  return in;
}

XmInstrument snare() {
  const double rate = 22050;
  std::vector<double> snare(5500), clap(6600);
  // One generator feeds both loops in turn, so changing the snare's length also changes the noise
  // the clap receives.
  Noise noise{0xBEEF01u};
  SvFilter tone, hiss;
  double phase = 0;
  for (size_t i = 0; i < snare.size(); ++i) {
    double t = double(i) / rate;
    phase += 2 * pi * (175 + 60 * std::exp(-t / 0.02)) / rate;
    double body = std::sin(phase) * std::exp(-t / 0.045);
    SvOut n = svStep(hiss, noiseNext(noise), 4200, 0.9, rate);
    double rattle = (n.band * 0.8 + n.high * 0.5) * std::exp(-t / 0.085);
    snare[i] = body * 0.8 + rattle;
  }
  normalise(snare, 0.95);
  // A clap: three quick bursts, then the room.
  for (size_t i = 0; i < clap.size(); ++i) {
    double t = double(i) / rate;
    double burst = 0;
    for (int k = 0; k < 3; ++k) {
      // The bursts start at 0, 11 and 22 ms, each decaying with a 6 ms time constant; the room
      // tail begins with the last one.
      double tk = t - 0.011 * k;
      if (tk >= 0) burst += std::exp(-tk / 0.006);
    }
    double room = t > 0.022 ? std::exp(-(t - 0.022) / 0.11) : 0;
    SvOut n = svStep(tone, noiseNext(noise), 1300, 0.5, rate);
    clap[i] = n.band * (burst * 0.7 + room * 0.8);
  }
  normalise(clap, 0.95);
  XmInstrument in;
  in.name = "Snare / clap";
  in.samples.push_back(sample8("snare", snare, rate, c4));
  in.samples.push_back(sample8("clap", clap, rate, c5));
  // The keymap is 0-based by key, so C-5 is 5 * 12 = 60, while pattern cells count C-0 as 1. The
  // stored value is an index into in.samples.
  for (int k = 60; k < 96; ++k) in.keymap[size_t(k)] = 1;  // C-5 and up: the clap
  return in;
}

XmInstrument hats() {
  const double rate = 32000;
  std::vector<double> closed(2600), open(9600);
  Noise noise{0xC0FFEEu};
  SvFilter f1, f2;
  for (size_t i = 0; i < closed.size(); ++i) {
    double t = double(i) / rate;
    closed[i] = svStep(f1, noiseNext(noise), 7800, 0.7, rate).high * std::exp(-t / 0.018);
  }
  normalise(closed, 0.9);
  for (size_t i = 0; i < open.size(); ++i) {
    double t = double(i) / rate;
    // The product of two sines yields their difference and sum, here 2700 Hz and 13500 Hz, both
    // below half the 32000 Hz rate.
    double metal = 0.25 * std::sin(2 * pi * 5400 * t) * std::sin(2 * pi * 8100 * t);
    open[i] = (svStep(f2, noiseNext(noise), 7000, 0.6, rate).high + metal) * std::exp(-t / 0.09);
  }
  normalise(open, 0.85);
  XmInstrument in;
  in.name = "Hats";
  XmSample c = sample8("closed hat", closed, rate, c4);
  c.packing = xmPacking4Bit;  // noise survives the coarse deltas well
  in.samples.push_back(c);
  in.samples.push_back(sample8("open hat", open, rate, c5));
  for (int k = 60; k < 96; ++k) in.keymap[size_t(k)] = 1;
  return in;
}

// Saw partials shaped by a resonant low-pass, over a sine that thickens the fundamental.
std::vector<double> bassLoop(double rate, int32_t length, int32_t cycles, double cutoff) {
  // With a length of 1024 and 8 cycles, one period is 128 samples: about 86 Hz at a rate of 11025
  // and 172 Hz at 22050. bass() repeats this formula for the tuning, so the two must change
  // together.
  double f0 = rate * cycles / length;
  std::vector<Partial> p;
  // Stopping at 0.45 of the rate keeps the partials below the Nyquist limit; for 8 cycles in 1024
  // samples the last one is h = 57.
  for (int h = 1; h * f0 < rate * 0.45; ++h)
    p.push_back({double(cycles * h), lowpassGain(h * f0, cutoff, 2.2) / h, 0});
  std::vector<double> x = additiveLoop(length, p);
  normalise(x, 1.0);
  std::vector<double> sub = additiveLoop(length, {{double(cycles), 1.0, 0}});
  // tanh works on each sample alone, so the waveform still repeats exactly and the loop stays
  // seamless.
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::tanh(1.3 * (0.75 * x[i] + 0.55 * sub[i]));
  normalise(x, 0.92);
  return x;
}

XmInstrument bass() {
  XmInstrument in;
  in.name = "Bass";
  XmSample low = sample16("bass low", bassLoop(11025, 1024, 8, 500), 11025, 11025.0 * 8 / 1024);
  loopWhole(low, xmLoopForward, 0);
  XmSample high = sample16("bass high", bassLoop(22050, 1024, 8, 900), 22050, 22050.0 * 8 / 1024);
  loopWhole(high, xmLoopForward, 0);
  in.samples.push_back(low);
  in.samples.push_back(high);
  for (int k = 36; k < 96; ++k) in.keymap[size_t(k)] = 1;  // C-3 and up: the brighter sample
  envelope(in.volumeEnvelope, {{0, 64}, {5, 54}, {22, 44}, {30, 0}});
  // The note holds at point 2, level 44, and falls to 0 over the next 8 ticks once released.
  sustainAt(in.volumeEnvelope, 2);
  in.fadeout = 0x0400;
  return in;
}

XmInstrument pad() {
  const double rate = 22050;
  const int32_t length = 16384;
  Noise noise{0x5EED5u};
  std::vector<Partial> p;
  // Cycles per loop, not Hz. One cycle is 22050 / 16384, about 1.35 Hz, so the first three voices
  // lie near 257.1, 258.4 and 259.7 Hz and beat slowly; 384 is an octave above the middle voice,
  // to which the sample is tuned.
  const int32_t voices[4] = {191, 192, 193, 384};
  const double level[4] = {1.0, 1.0, 1.0, 0.3};
  for (int v = 0; v < 4; ++v) {
    double f0 = rate * voices[v] / length;
    for (int h = 1; h * f0 < rate * 0.45; ++h)
      p.push_back({double(voices[v] * h), level[v] * lowpassGain(h * f0, 1500, 0.8) / h,
                   pi * (noiseNext(noise) + 1)});
  }
  std::vector<double> x = additiveLoop(length, p);
  normalise(x, 0.9);
  XmInstrument in;
  in.name = "Pad";
  XmSample s = sample16("pad", x, rate, rate * 192 / length);
  loopWhole(s, xmLoopForward, 0);
  // push_back stores a copy, so volume and loop settings have to be made before it.
  s.volume = 40;
  in.samples.push_back(s);
  envelope(in.volumeEnvelope, {{0, 0}, {20, 60}, {44, 48}, {80, 0}});
  sustainAt(in.volumeEnvelope, 2);
  in.fadeout = 0x0200;
  return in;
}

XmInstrument lead() {
  const double rate = 22050;
  const int32_t length = 400, cycles = 8;
  double f0 = rate * cycles / length;
  std::vector<Partial> p;
  for (int h = 1; h * f0 < 8000; ++h) {
    // The partials of a pulse with 30% width. This term vanishes at h = 10, since sin(3 * pi) is
    // 0; the saw term below still contributes there.
    double pulse = std::sin(pi * h * 0.3) / h;
    double saw = 0.6 / h;
    p.push_back({double(cycles * h), (pulse + saw) * lowpassGain(h * f0, 3000, 1.3), 0});
  }
  std::vector<double> x = additiveLoop(length, p);
  normalise(x, 0.9);
  XmInstrument in;
  in.name = "Lead";
  XmSample s = sample16("lead", x, rate, f0);
  loopWhole(s, xmLoopForward, 0);
  s.volume = 44;
  in.samples.push_back(s);
  envelope(in.volumeEnvelope, {{0, 36}, {3, 64}, {14, 50}, {26, 0}});
  sustainAt(in.volumeEnvelope, 2);
  in.fadeout = 0x0300;
  in.vibratoType = 0;  // sine
  in.vibratoSweep = 60;
  in.vibratoDepth = 5;
  in.vibratoRate = 22;
  return in;
}

XmInstrument arp() {
  const double rate = 22050;
  const int32_t length = 200, cycles = 4;
  double f0 = rate * cycles / length;
  std::vector<Partial> p;
  // Stepping h by 2 keeps the odd harmonics only, which gives the square wave's hollow tone. At
  // 441 Hz the last one is h = 15.
  for (int h = 1; h * f0 < 7000; h += 2) p.push_back({double(cycles * h), lowpassGain(h * f0, 5000, 0.9) / h, 0});
  std::vector<double> x = additiveLoop(length, p);
  normalise(x, 0.85);
  XmInstrument in;
  in.name = "Arp";
  XmSample s = sample8("arp", x, rate, f0);
  loopWhole(s, xmLoopForward, 0);
  s.volume = 30;
  in.samples.push_back(s);
  // No sustain point is set, so the envelope runs on to 0 at tick 34 even while the key is held;
  // that is what ends this looped sample.
  envelope(in.volumeEnvelope, {{0, 64}, {3, 44}, {14, 18}, {34, 0}});
  return in;
}

XmInstrument bell() {
  const double rate = 16000;
  std::vector<double> x(14400, 0.0);
  const double f0 = 523.2511306;  // C-5
  // The ratios are not all whole numbers, so the partials share no short common period; the sample
  // is left unlooped and lasts 14400 / 16000 = 0.9 s.
  const double ratio[6] = {1.0, 2.0, 2.76, 4.07, 5.40, 8.93};
  const double amp[6] = {1.0, 0.45, 0.4, 0.22, 0.18, 0.08};
  const double decay[6] = {1.1, 0.7, 0.45, 0.3, 0.22, 0.12};
  for (int k = 0; k < 6; ++k) {
    double f = f0 * ratio[k];
    for (size_t i = 0; i < x.size(); ++i) {
      double t = double(i) / rate;
      x[i] += amp[k] * std::sin(2 * pi * f * t) * std::exp(-t / decay[k]);
    }
  }
  // A 2 ms ramp softens the attack.
  for (size_t i = 0; i < 32; ++i) x[i] *= double(i) / 32;
  normalise(x, 0.9);
  XmInstrument in;
  in.name = "Bell";
  XmSample s = sample16("bell", x, rate, f0);
  s.volume = 36;
  s.panning = 0xB0;
  in.samples.push_back(s);
  return in;
}

XmInstrument choir() {
  const double rate = 22050;
  const int32_t length = 8192;
  const int32_t voices[2] = {96, 97};
  std::vector<Partial> p;
  Noise noise{0xA11CEu};
  // Formants of an open "ah".
  const double formant[3] = {720, 1200, 2600}, width[3] = {110, 140, 220}, gain[3] = {1.0, 0.55, 0.25};
  for (int v = 0; v < 2; ++v) {
    double f0 = rate * voices[v] / length;
    for (int h = 1; h * f0 < 5000; ++h) {
      // Each partial starts from a small 1/h floor, then gains a bell-shaped boost the closer it
      // lies to a formant, so partials between formants never drop out.
      double f = h * f0, a = 0.15 / h;
      for (int k = 0; k < 3; ++k) a += gain[k] * std::exp(-std::pow((f - formant[k]) / width[k], 2));
      p.push_back({double(voices[v] * h), a, pi * (noiseNext(noise) + 1)});
    }
  }
  std::vector<double> x = additiveLoop(length, p);
  normalise(x, 0.9);
  XmInstrument in;
  in.name = "Choir";
  XmSample s = sample16("choir", x, rate, rate * 96.5 / length);
  // The first 512 samples play once as an onset; after that playback runs back and forth over the
  // remaining 7680. Turning round at each end avoids a jump even though 512 is no whole number of
  // cycles.
  loopWhole(s, xmLoopPingPong, 512);
  s.volume = 36;
  in.samples.push_back(s);
  envelope(in.volumeEnvelope, {{0, 0}, {30, 64}, {60, 50}, {100, 0}});
  sustainAt(in.volumeEnvelope, 2);
  in.fadeout = 0x0180;
  return in;
}

XmInstrument gate() {
  const double rate = 22050;
  const int32_t length = 2752;
  std::vector<Partial> p;
  for (int32_t c : {32, 33}) {
    double f0 = rate * c / length;
    // A phase proportional to h shifts the whole waveform in time, so the saw keeps its shape.
    for (int h = 1; h * f0 < 6000; ++h) p.push_back({double(c * h), lowpassGain(h * f0, 2200, 1.0) / h, 0.3 * h});
  }
  std::vector<double> x = additiveLoop(length, p);
  normalise(x, 0.9);
  XmInstrument in;
  in.name = "Gate";
  XmSample s = sample8("gate", x, rate, rate * 32.5 / length);
  loopWhole(s, xmLoopForward, 0);
  s.volume = 34;
  in.samples.push_back(s);
  // Eighth notes at speed 6: a 12-tick pulse, for as long as the note is held.
  envelope(in.volumeEnvelope, {{0, 64}, {3, 46}, {10, 6}, {12, 64}});
  // Points 0 and 3 both have the value 64, so the jump back is not heard. The loop never reaches
  // 0, which leaves the fadeout to silence the note after key off.
  loopBetween(in.volumeEnvelope, 0, 3);
  // A slow sweep across the stereo field, 144 ticks a round.
  envelope(in.panningEnvelope, {{0, 32}, {36, 8}, {108, 56}, {144, 32}});
  // 144 ticks are exactly 12 of the 12-tick pulses, so both envelopes start their rounds together
  // again.
  loopBetween(in.panningEnvelope, 0, 3);
  in.fadeout = 0x0600;
  return in;
}

XmInstrument riser() {
  const double rate = 22050;
  std::vector<double> x(10240);
  Noise noise{0x71DEu};
  SvFilter f;
  for (double& v : x) v = svStep(f, noiseNext(noise), 1800, 0.35, rate).band;
  x = crossfadeLoop(x, 2048);
  normalise(x, 0.9);
  XmInstrument in;
  in.name = "Riser";
  XmSample s = sample8("riser", x, rate, c4);
  loopWhole(s, xmLoopForward, 0);
  s.volume = 32;
  in.samples.push_back(s);
  envelope(in.volumeEnvelope, {{0, 64}, {8, 64}, {40, 0}});
  // Points 0 and 1 are both 64, so the held level is flat and any swell has to come from the
  // pattern.
  sustainAt(in.volumeEnvelope, 1);
  in.fadeout = 0x0100;
  return in;
}

}  // namespace

// The order must follow InstrumentNumber, because instrument n is read from index n - 1. Every
// noise seed is a local constant, so repeated calls give identical samples, as the byte comparison
// of --check needs.
std::vector<XmInstrument> buildInstruments() {
  return {kick(), snare(), hats(), bass(), pad(), lead(), arp(), bell(), choir(), gate(), riser()};
}
