// The composition. "Neon Charts", A minor, 125 BPM, a row is a sixteenth note and a pattern
// is four bars. Form, with the order list below:
//
//   intro a   Am F C G       pad, choir and arpeggio; the global volume fades in
//   intro b   Am F C G       kick and bass join, a snare roll leads in
//   theme A1  Am F C G       the tune's question (restart position)
//   theme A2  Am F G E       its answer, with glides
//   chorus B1 F G Em Am      higher, clap, gated pulse with arpeggio, bell echo
//   chorus B2 Dm G E Am
//   theme A3  Am F C G       the bell takes the tune, the lead glides a counter line
//   theme A4  Dm Am F E      new phrase, the bass dives into the break
//   break     (F G) x2 Em Am drums out, 118 BPM, choir with tremolo, pattern loop
//   build     F G E          riser, snare roll, stabs, slowing rows, a held breath
//   A1 A2 B1 B2              the return
//   chorus B3, B4            with the bell doubling the lead
//   turn      Dm E           two bars that jump back to the restart position
#include "content/generators/compose/score.h"

#include <cstring>

#include "content/generators/compose/instruments.h"

namespace {

constexpr int channelTotal = 12;
enum ChannelNumber {
  chKick, chSnare, chHats, chBass, chPad1, chPad2, chPad3, chLead, chArp, chBell, chChoir, chGate,
};

// Effect numbers.
constexpr uint8_t fxArpeggio = 0x0;
constexpr uint8_t fxPortaUp = 0x1;
constexpr uint8_t fxPortaDown = 0x2;
constexpr uint8_t fxTonePorta = 0x3;
constexpr uint8_t fxVibrato = 0x4;
constexpr uint8_t fxTremolo = 0x7;
constexpr uint8_t fxSetPanning = 0x8;
constexpr uint8_t fxSampleOffset = 0x9;
constexpr uint8_t fxVolumeSlide = 0xA;
constexpr uint8_t fxPositionJump = 0xB;
constexpr uint8_t fxPatternBreak = 0xD;
constexpr uint8_t fxExtended = 0xE;
constexpr uint8_t fxSpeed = 0xF;  // below 32 ticks per row, from 32 BPM
constexpr uint8_t fxGlobalVolume = 16;  // G
constexpr uint8_t fxGlobalSlide = 17;   // H
constexpr uint8_t fxKeyOff = 20;        // K
constexpr uint8_t fxPanningSlide = 25;  // P
constexpr uint8_t fxRetrigger = 27;     // R

// Effect E sub-commands (high nibble of the parameter).
constexpr uint8_t exPatternLoop = 0x60;
constexpr uint8_t exNoteCut = 0xC0;
constexpr uint8_t exNoteDelay = 0xD0;
constexpr uint8_t exPatternDelay = 0xE0;

// Volume column commands (low nibble the amount).
constexpr uint8_t vcSlideDown = 0x60;
constexpr uint8_t vcSlideUp = 0x70;
constexpr uint8_t vcFineDown = 0x80;
constexpr uint8_t vcFineUp = 0x90;
constexpr uint8_t vcVibratoSpeed = 0xA0;
constexpr uint8_t vcVibrato = 0xB0;
constexpr uint8_t vcPanning = 0xC0;
constexpr uint8_t vcTonePorta = 0xF0;
uint8_t vcSet(int volume) { return uint8_t(0x10 + volume); }

struct Pat {
  int rows = 64;
  std::vector<XmCell> cells;
};

Pat makePat(int rows = 64) {
  Pat p;
  p.rows = rows;
  p.cells.resize(size_t(rows * channelTotal));
  return p;
}

XmCell& at(Pat& p, int row, int ch) { return p.cells[size_t(row * channelTotal + ch)]; }

// "A4", "C#5", "G#3": XM note numbers, C-0 = 1.
int noteNumber(const char* name) {
  static const int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int s = semitone[name[0] - 'A'];
  int i = 1;
  if (name[i] == '#') {
    ++s;
    ++i;
  }
  return (name[i] - '0') * 12 + s + 1;
}

void put(Pat& p, int row, int ch, int note, uint8_t instrument, uint8_t volume) {
  if (row < 0 || row >= p.rows) return;
  XmCell& c = at(p, row, ch);
  c.note = uint8_t(note);
  c.instrument = instrument;
  c.volume = volume;
}

void effect(Pat& p, int row, int ch, uint8_t fx, uint8_t param) {
  if (row < 0 || row >= p.rows) return;
  at(p, row, ch).effect = fx;
  at(p, row, ch).param = param;
}

void volumeColumn(Pat& p, int row, int ch, uint8_t v) {
  if (row >= 0 && row < p.rows) at(p, row, ch).volume = v;
}

void keyOff(Pat& p, int row, int ch) {
  if (row >= 0 && row < p.rows && at(p, row, ch).note == 0) at(p, row, ch).note = xmKeyOff;
}

// --- Harmony --------------------------------------------------------------------------

struct Chord {
  const char* bass;     // root, low octave
  const char* pad[3];   // close voicing around C-4
  const char* arp[4];   // broken-chord tones for the arpeggio
  const char* top;      // the choir's note
  uint8_t arpeggio;     // the gate's 0xy: third and fifth above the root
  const char* gate;     // the gate's root
};

const Chord chAm = {"A1", {"A3", "C4", "E4"}, {"A4", "C5", "E5", "A5"}, "E4", 0x37, "A3"};
const Chord chF = {"F1", {"A3", "C4", "F4"}, {"F4", "A4", "C5", "F5"}, "C4", 0x47, "F3"};
const Chord chC = {"C2", {"G3", "C4", "E4"}, {"G4", "C5", "E5", "G5"}, "E4", 0x47, "C4"};
const Chord chG = {"G1", {"G3", "B3", "D4"}, {"G4", "B4", "D5", "G5"}, "D4", 0x47, "G3"};
const Chord chE = {"E1", {"G#3", "B3", "E4"}, {"G#4", "B4", "E5", "G#5"}, "B3", 0x47, "E3"};
const Chord chEm = {"E1", {"G3", "B3", "E4"}, {"G4", "B4", "E5", "G5"}, "B3", 0x37, "E3"};
const Chord chDm = {"D2", {"A3", "D4", "F4"}, {"A4", "D5", "F5", "A5"}, "D4", 0x37, "D3"};

// --- Parts ---------------------------------------------------------------------------

// Pads: the chord held for the bar, released before the next one.
void padBar(Pat& p, int bar, const Chord& c, int volume) {
  const uint8_t pan[3] = {0x50, 0x80, 0xB0};
  for (int v = 0; v < 3; ++v) {
    put(p, bar * 16, chPad1 + v, noteNumber(c.pad[v]), instPad, vcSet(volume));
    effect(p, bar * 16, chPad1 + v, fxSetPanning, pan[v]);
    keyOff(p, bar * 16 + 14, chPad1 + v);
  }
}

// Bass: a rolling eighth-and-sixteenth figure with an octave jump, short notes.
void bassBar(Pat& p, int bar, const Chord& c, int volume) {
  const int rows[8] = {0, 2, 3, 6, 8, 10, 11, 14};
  const int octave[8] = {0, 0, 12, 0, 0, 0, 12, 0};
  const int accent[8] = {6, 0, -4, 0, 4, 0, -4, 0};
  int root = noteNumber(c.bass);
  for (int i = 0; i < 8; ++i) {
    int row = bar * 16 + rows[i];
    put(p, row, chBass, root + octave[i], instBass, vcSet(volume + accent[i]));
    bool nextIsNote = i + 1 < 8 && rows[i + 1] == rows[i] + 1;
    if (!nextIsNote) keyOff(p, row + 1, chBass);
  }
}

// Bass held for the bar (the break).
void bassLong(Pat& p, int bar, const Chord& c, int volume) {
  put(p, bar * 16, chBass, noteNumber(c.bass), instBass, vcSet(volume));
  keyOff(p, bar * 16 + 15, chBass);
}

// Arpeggio: sixteenths up and down the chord, thrown left and right.
void arpBar(Pat& p, int bar, const Chord& c, int volume, int volumeStep = 0) {
  const int order[16] = {0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 3, 2, 1};
  for (int r = 0; r < 16; ++r) {
    int v = volume + (r % 4 == 0 ? 4 : 0) + volumeStep * r / 16;
    put(p, bar * 16 + r, chArp, noteNumber(c.arp[order[r]]), instArp, vcSet(v > 64 ? 64 : v));
    effect(p, bar * 16 + r, chArp, fxSetPanning, r % 2 ? 0xB4 : 0x4C);
  }
}

// Gate: one pulsing note a bar, shimmering through the chord with the arpeggio effect.
void gateBar(Pat& p, int bar, const Chord& c, int volume) {
  put(p, bar * 16, chGate, noteNumber(c.gate) + 12, instGate, vcSet(volume));
  for (int r = 0; r < 16; ++r) effect(p, bar * 16 + r, chGate, fxArpeggio, c.arpeggio);
  keyOff(p, bar * 16 + 15, chGate);
}

void choirNote(Pat& p, int row, const char* note, uint8_t volumeByte) {
  put(p, row, chChoir, noteNumber(note), instChoir, volumeByte);
}

enum DrumStyle { drumsVerse, drumsChorus };

void drumBar(Pat& p, int bar, DrumStyle style, bool ghost) {
  int b = bar * 16;
  for (int beat = 0; beat < 4; ++beat) put(p, b + beat * 4, chKick, noteNumber("C4"), instKick, vcSet(54));
  const char* backbeat = style == drumsChorus ? "C5" : "C4";  // clap in the chorus
  put(p, b + 4, chSnare, noteNumber(backbeat), instSnare, vcSet(52));
  put(p, b + 12, chSnare, noteNumber(backbeat), instSnare, vcSet(52));
  if (ghost) {
    // A ghost note: the snare's tail only, quiet, just before the bar line.
    put(p, b + 14, chSnare, noteNumber("C4"), instSnare, vcSet(18));
    effect(p, b + 14, chSnare, fxSampleOffset, 0x08);
  }
  for (int r = 0; r < 16; ++r) {
    if (r % 4 == 2) {
      put(p, b + r, chHats, noteNumber("C5"), instHats, vcSet(style == drumsChorus ? 30 : 24));
    } else {
      put(p, b + r, chHats, noteNumber("C4"), instHats, vcSet(r % 4 == 0 ? 30 : 18));
      if (r % 2) effect(p, b + r, chHats, fxExtended, exNoteDelay | 1);  // a touch of swing
    }
  }
}

// --- Melody --------------------------------------------------------------------------

struct Voice {
  int ch;
  uint8_t instrument;
  int volume;
  int transpose = 0;
  int delay = 0;          // rows (an echo)
  uint8_t glide = 0x10;   // tone portamento speed of "/" notes
};

// A line in tokens NOTE[flags]:ROWS, "-:ROWS" a rest (key off), "|" a bar line to read by.
// Flags: "/" glide into the note with tone portamento (legato, no new attack);
// "~" vibrato from the volume column once the note has sounded a beat;
// "^" vibrato effect likewise; ">" a slow fade on the note's tail.
int melody(Pat& p, const Voice& v, int row, const char* text) {
  const char* s = text;
  row += v.delay;
  while (*s) {
    while (*s == ' ' || *s == '|') ++s;
    if (!*s) break;
    char name[8] = {};
    int n = 0;
    while (*s && *s != ':' && *s != '/' && *s != '~' && *s != '^' && *s != '>' && n < 7) name[n++] = *s++;
    bool glide = false, volVibrato = false, fxVib = false, fade = false;
    while (*s && *s != ':') {
      glide |= *s == '/';
      volVibrato |= *s == '~';
      fxVib |= *s == '^';
      fade |= *s == '>';
      ++s;
    }
    ++s;  // ':'
    int length = 0;
    while (*s >= '0' && *s <= '9') length = length * 10 + (*s++ - '0');
    if (name[0] == '-') {
      keyOff(p, row, v.ch);
    } else {
      int note = noteNumber(name) + v.transpose;
      if (glide) {
        put(p, row, v.ch, note, 0, 0);
        effect(p, row, v.ch, fxTonePorta, v.glide);
      } else {
        put(p, row, v.ch, note, v.instrument, vcSet(v.volume));
      }
      for (int r = row + 4; r < row + length; ++r) {
        if (volVibrato) volumeColumn(p, r, v.ch, r == row + 4 ? uint8_t(vcVibratoSpeed | 6) : uint8_t(vcVibrato | 3));
        if (fxVib) effect(p, r, v.ch, fxVibrato, 0x54);
        if (fade && r >= row + 6) effect(p, r, v.ch, fxVolumeSlide, 0x01);
      }
    }
    row += length;
  }
  return row;
}

// The tune.
const char* themeA1 = "A4:4 C5:2 E5:6 D5:2 C5:2 | C5:4 A4:4 F4:2 A4:2 C5:4 | G4:4 E5:6 D5:2 C5:2 D5:2 | D5~:12 -:4";
const char* themeA2 = "A4:4 C5:2 E5:6 D5:2 C5:2 | F5:6 E5/:2 D5:2 C5:2 A4:4 | B4:4 D5:4 G5/:4 F5:2 D5:2 | E5~:8 D5:2 C5:2 B4:2 G#4:2";
const char* chorusB1 = "C5:2 F5:2 A5:6 G5:2 F5:2 E5:2 | D5:2 G5:2 B5:6 A5:2 G5:2 F5:2 | G5:6 E5:2 B4:4 E5:4 | C5:2 E5:2 A5^:12";
const char* chorusB2 = "D5:2 F5:2 A5:6 G5:2 F5:2 E5:2 | D5:2 G5:2 B5:6 C6:2 B5:2 G5:2 | B5:6 G#5:2 E5:4 D5:2 B4:2 | C5:2 B4:2 A4>:12";
const char* chorusB4 = "D5:2 F5:2 A5:6 G5:2 F5:2 E5:2 | D5:2 G5:2 B5:6 C6:2 B5:2 G5:2 | B5:6 G#5:2 E5:4 D5:2 B4:2 | C5:2 B4:2 A4^:10 -:2";
const char* counterA3 = "C5:16 | C5:8 A4/:8 | E5/:16 | D5/~:12 -:4";
const char* themeA4 = "F5:4 E5:2 D5:2 A5~:8 | G5:2 F5:2 E5:4 C5:4 A4:4 | A4:2 C5:2 F5:6 E5:2 D5:2 C5:2 | B4:4 G#4:4 E5~:8";
const char* turnLine = "F5:4 E5:4 D5:4 C5:4 | B4:6 C5:2 D5:4 E5~:4";

const Voice lead = {chLead, instLead, 52};
const Voice leadChorus = {chLead, instLead, 58};
const Voice bellEcho = {chBell, instBell, 24, 0, 3};
const Voice bellDouble = {chBell, instBell, 24};
const Voice bellTune = {chBell, instBell, 34, 12};

// --- Sections ------------------------------------------------------------------------

void grooveSection(Pat& p, const Chord* const chords[4], DrumStyle drums, int padVolume, int arpVolume) {
  for (int bar = 0; bar < 4; ++bar) {
    padBar(p, bar, *chords[bar], padVolume);
    bassBar(p, bar, *chords[bar], 36);
    arpBar(p, bar, *chords[bar], arpVolume);
    drumBar(p, bar, drums, bar % 2 == 1);
  }
}

// The restart position: everything the song may have changed is set back here.
void sectionStart(Pat& p) {
  effect(p, 0, chKick, fxGlobalVolume, 64);
  effect(p, 0, chSnare, fxSpeed, 6);
  effect(p, 0, chHats, fxSpeed, 125);
}

Pat introA() {
  Pat p = makePat();
  const Chord* chords[4] = {&chAm, &chF, &chC, &chG};
  // Fade in from a quarter of full volume over the first bar.
  effect(p, 0, chBell, fxGlobalVolume, 16);
  for (int r = 1; r <= 10; ++r) effect(p, r, chBell, fxGlobalSlide, r == 1 ? 0x10 : 0x00);
  effect(p, 0, chSnare, fxSpeed, 6);
  effect(p, 0, chHats, fxSpeed, 125);
  for (int bar = 0; bar < 4; ++bar) {
    padBar(p, bar, *chords[bar], bar == 0 ? 16 : 30);
    if (bar >= 1) arpBar(p, bar, *chords[bar], 8 + 3 * (bar - 1), 4);
  }
  // The first chord swells in through the volume column.
  for (int r = 2; r <= 4; r += 2)
    for (int v = 0; v < 3; ++v) volumeColumn(p, r, chPad1 + v, vcSlideUp | 1);
  // The choir enters from nothing and swells with the volume column.
  choirNote(p, 0, "E4", vcSet(0));
  for (int r = 1; r <= 5; ++r) volumeColumn(p, r, chChoir, vcSlideUp | 1);
  choirNote(p, 32, "E4", vcSet(30));
  keyOff(p, 60, chChoir);
  // Hats: offbeats in bar 3, sixteenths in bar 4.
  for (int r = 32; r < 48; r += 4) put(p, r + 2, chHats, noteNumber("C4"), instHats, vcSet(18));
  for (int r = 48; r < 64; ++r) put(p, r, chHats, noteNumber("C4"), instHats, vcSet(r % 2 ? 12 : 20));
  // The bell hints at the tune's opening.
  melody(p, Voice{chBell, instBell, 26, 12}, 48, "E4:4 D4:2 C4:2 B3:8");
  return p;
}

Pat introB() {
  Pat p = makePat();
  const Chord* chords[4] = {&chAm, &chF, &chC, &chG};
  for (int bar = 0; bar < 4; ++bar) {
    padBar(p, bar, *chords[bar], 30);
    bassBar(p, bar, *chords[bar], 34);
    arpBar(p, bar, *chords[bar], 18);
    for (int beat = 0; beat < 4; ++beat) put(p, bar * 16 + beat * 4, chKick, noteNumber("C4"), instKick, vcSet(50));
    for (int r = 0; r < 16; ++r)
      put(p, bar * 16 + r, chHats, noteNumber(r % 4 == 2 ? "C5" : "C4"), instHats, vcSet(r % 4 == 0 ? 24 : 14));
    if (bar >= 1 && bar <= 2) {
      put(p, bar * 16 + 4, chSnare, noteNumber("C4"), instSnare, vcSet(40));
      put(p, bar * 16 + 12, chSnare, noteNumber("C4"), instSnare, vcSet(40));
    }
  }
  keyOff(p, 0, chChoir);
  // Bar 4: the snare comes in with a roll that speeds up and grows: retrigger every 3
  // ticks, then every 2 with the volume rising, then every tick.
  put(p, 52, chSnare, noteNumber("C4"), instSnare, vcSet(24));
  effect(p, 52, chSnare, fxRetrigger, 0x03);
  put(p, 56, chSnare, noteNumber("C4"), instSnare, vcSet(28));
  effect(p, 56, chSnare, fxRetrigger, 0x93);
  put(p, 58, chSnare, noteNumber("C4"), instSnare, vcSet(32));
  effect(p, 58, chSnare, fxRetrigger, 0x92);
  put(p, 60, chSnare, noteNumber("C4"), instSnare, vcSet(36));
  effect(p, 60, chSnare, fxRetrigger, 0x91);
  for (int r = 61; r < 64; ++r) effect(p, r, chSnare, fxRetrigger, 0x00);
  return p;
}

Pat themeA1Pattern() {
  Pat p = makePat();
  const Chord* chords[4] = {&chAm, &chF, &chC, &chG};
  grooveSection(p, chords, drumsVerse, 28, 14);
  sectionStart(p);
  melody(p, lead, 0, themeA1);
  // A falling sweep marks the downbeat: noise through portamento down, fading.
  put(p, 0, chBell, noteNumber("C6"), instRiser, vcSet(30));
  effect(p, 0, chBell, fxPortaDown, 0x06);
  for (int r = 1; r < 12; ++r) effect(p, r, chBell, fxPortaDown, 0x00);
  for (int r = 1; r < 12; ++r) volumeColumn(p, r, chBell, vcSlideDown | 1);
  keyOff(p, 12, chBell);
  return p;
}

Pat themeA2Pattern() {
  Pat p = makePat();
  const Chord* chords[4] = {&chAm, &chF, &chG, &chE};
  grooveSection(p, chords, drumsVerse, 28, 14);
  melody(p, lead, 0, themeA2);
  melody(p, bellEcho, 48, "E5:8 D5:2 C5:2 B4:2 G#4:2");
  // A fill into the chorus: snare sixteenths growing louder.
  for (int r = 60; r < 64; ++r) put(p, r, chSnare, noteNumber("C4"), instSnare, vcSet(28 + 5 * (r - 60)));
  return p;
}

Pat chorusPattern(const Chord* const chords[4], const char* line, const Voice& bell, bool fadeOut) {
  Pat p = makePat();
  for (int bar = 0; bar < 4; ++bar) {
    padBar(p, bar, *chords[bar], 34);
    bassBar(p, bar, *chords[bar], 38);
    arpBar(p, bar, *chords[bar], 18);
    gateBar(p, bar, *chords[bar], 26);
    drumBar(p, bar, drumsChorus, bar == 3);
    choirNote(p, bar * 16, chords[bar]->top, vcPanning | 5);
  }
  put(p, 0, chHats, noteNumber("C5"), instHats, vcSet(34));  // a crash-like open hat
  melody(p, leadChorus, 0, line);
  melody(p, bell, 0, line);
  if (fadeOut) keyOff(p, 62, chChoir);
  return p;
}

Pat themeA3Pattern() {
  Pat p = makePat();
  const Chord* chords[4] = {&chAm, &chF, &chC, &chG};
  grooveSection(p, chords, drumsVerse, 24, 12);
  melody(p, bellTune, 0, themeA1);
  Voice counter = {chLead, instLead, 38, 0, 0, 0x08};
  melody(p, counter, 0, counterA3);
  return p;
}

Pat themeA4Pattern() {
  Pat p = makePat();
  const Chord* chords[4] = {&chDm, &chAm, &chF, &chE};
  for (int bar = 0; bar < 3; ++bar) {
    padBar(p, bar, *chords[bar], 28);
    bassBar(p, bar, *chords[bar], 36);
    arpBar(p, bar, *chords[bar], 14);
    drumBar(p, bar, drumsVerse, bar == 1);
  }
  padBar(p, 3, chE, 30);
  arpBar(p, 3, chE, 14, -8);
  melody(p, lead, 0, themeA4);
  effect(p, 60, chLead, fxKeyOff, 0);  // the phrase lets go before the break
  // Bar 4: the drums stop on the half bar; the bass dives an octave with a slow glide.
  for (int beat = 0; beat < 2; ++beat) put(p, 48 + beat * 4, chKick, noteNumber("C4"), instKick, vcSet(54));
  put(p, 52, chSnare, noteNumber("C5"), instSnare, vcSet(44));
  put(p, 56, chHats, noteNumber("C5"), instHats, vcSet(30));
  put(p, 48, chBass, noteNumber("E2"), instBass, vcSet(38));
  put(p, 54, chBass, noteNumber("E1"), 0, vcTonePorta | 1);
  keyOff(p, 63, chBass);
  return p;
}

Pat breakPattern() {
  Pat p = makePat();
  const Chord* chords[4] = {&chF, &chG, &chEm, &chAm};
  effect(p, 0, chHats, fxSpeed, 118);              // a more relaxed tempo
  effect(p, 0, chKick, fxExtended, exPatternLoop | 0);   // the first two bars play twice
  effect(p, 31, chKick, fxExtended, exPatternLoop | 1);
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = *chords[bar];
    // Pads: the voices glide from chord to chord; the last chord thins out before the build.
    const uint8_t pan[3] = {0x50, 0x80, 0xB0};
    for (int v = 0; v < 3; ++v) {
      if (bar == 0) {
        // The chord comes in a little below the break's level and swells up to it in
        // fine steps over the bar (each time the loop brings it back).
        put(p, 0, chPad1 + v, noteNumber(c.pad[v]), instPad, vcSet(18));
        effect(p, 0, chPad1 + v, fxSetPanning, pan[v]);
        for (int r = 3; r <= 12; r += 3) volumeColumn(p, r, chPad1 + v, vcFineUp | 1);
      } else {
        put(p, bar * 16, chPad1 + v, noteNumber(c.pad[v]), 0, vcTonePorta | 2);
      }
      if (bar == 3)
        for (int r = 4; r < 14; r += 2) volumeColumn(p, bar * 16 + r, chPad1 + v, vcFineDown | 1);
      if (bar == 3) keyOff(p, 62, chPad1 + v);
    }
    bassLong(p, bar, c, 40);
    gateBar(p, bar, c, 24);
    // The choir starts inside its sample (past the slow onset), trembles, and glides from
    // chord to chord without a new attack.
    if (bar == 0) {
      choirNote(p, 0, c.top, vcSet(34));
      effect(p, 0, chChoir, fxSampleOffset, 0x08);
    } else {
      put(p, bar * 16, chChoir, noteNumber(c.top), 0, vcTonePorta | 4);
    }
    for (int r = bar == 0 ? 1 : 0; r < 16; ++r) effect(p, bar * 16 + r, chChoir, fxTremolo, r == 1 ? 0x46 : 0x00);
    // Eighth-note arpeggio, and the outer pad voices drifting across each other.
    for (int r = 0; r < 16; r += 2)
      put(p, bar * 16 + r, chArp, noteNumber(c.arp[(r / 2) % 4]), instArp, vcSet(20));
    for (int r = 1; r < 14; ++r) {
      effect(p, bar * 16 + r, chPad1, fxPanningSlide, r == 1 ? (bar % 2 ? 0x01 : 0x10) : 0x00);
      effect(p, bar * 16 + r, chPad3, fxPanningSlide, r == 1 ? (bar % 2 ? 0x10 : 0x01) : 0x00);
    }
  }
  keyOff(p, 63, chChoir);
  // The bell remembers the tune, sparsely.
  melody(p, Voice{chBell, instBell, 28}, 0, "A5:6 G5:2 F5:8 | G5:6 F5:2 D5:8");
  melody(p, Voice{chBell, instBell, 28}, 32, "E5:6 D5:2 B4:8 | C5:4 E5:4 A5:8");
  // The last bar brings the hats and a heartbeat kick back.
  for (int r = 48; r < 64; ++r) put(p, r, chHats, noteNumber("C4"), instHats, vcSet(8 + (r - 48)));
  put(p, 56, chKick, noteNumber("C4"), instKick, vcSet(36));
  put(p, 60, chKick, noteNumber("C4"), instKick, vcSet(44));
  return p;
}

Pat buildPattern() {
  Pat p = makePat();
  const Chord* chords[3] = {&chF, &chG, &chE};
  effect(p, 0, chHats, fxSpeed, 125);
  for (int bar = 0; bar < 3; ++bar) {
    const Chord& c = *chords[bar];
    // Kick: quarters, then eighths, then sixteenths, louder each bar.
    int every = bar == 0 ? 4 : bar == 1 ? 2 : 1;
    for (int r = 0; r < 16; r += every) put(p, bar * 16 + r, chKick, noteNumber("C4"), instKick, vcSet(40 + 6 * bar));
    // Stabs: short chords on the eighths, cut after three ticks.
    for (int r = 0; r < 16; r += 2)
      for (int v = 0; v < 3; ++v) {
        put(p, bar * 16 + r, chPad1 + v, noteNumber(c.pad[v]), instPad, vcSet(24 + 4 * bar));
        effect(p, bar * 16 + r, chPad1 + v, fxExtended, exNoteCut | 3);
      }
    for (int r = 0; r < 16; r += 2) {
      put(p, bar * 16 + r, chBass, noteNumber(c.bass), instBass, vcSet(40));
      keyOff(p, bar * 16 + r + 1, chBass);
    }
    for (int r = 0; r < 16 && bar * 16 + r < 47; ++r)
      put(p, bar * 16 + r, chHats, noteNumber("C4"), instHats, vcSet(14 + bar * 4 + (r % 2 ? 0 : 6)));
  }
  // Snare: quarters in bar 2, a roll in bar 3 that retriggers faster and faster.
  for (int r = 16; r < 32; r += 4) put(p, r + 2, chSnare, noteNumber("C4"), instSnare, vcSet(30));
  const uint8_t roll[4] = {0x03, 0x03, 0x02, 0x01};
  for (int q = 0; q < 4; ++q) {
    put(p, 32 + q * 4, chSnare, noteNumber("C4"), instSnare, vcSet(30 + 6 * q));
    effect(p, 32 + q * 4, chSnare, fxRetrigger, roll[q]);
    for (int r = 1; r < 4 && 32 + q * 4 + r < 47; ++r) effect(p, 32 + q * 4 + r, chSnare, fxRetrigger, 0x00);
  }
  // The riser climbs through the whole build and swells.
  put(p, 0, chBell, noteNumber("C4"), instRiser, vcSet(4));
  effect(p, 0, chBell, fxPortaUp, 0x01);
  for (int r = 1; r < 47; ++r) effect(p, r, chBell, fxPortaUp, 0x00);
  for (int r = 2; r < 46; r += 4) volumeColumn(p, r, chBell, vcSlideUp | 1);
  effect(p, 47, chBell, fxExtended, exNoteCut | 2);
  // The lead answers in bar 2 and runs up in bar 3.
  melody(p, lead, 16, "D5:8 B4~:8 | E4:2 G#4:2 B4:2 E5:2 G#5:2 B5:6");
  // Slow down into the drop: longer rows, then a held breath with everything cut.
  effect(p, 40, chHats, fxSpeed, 7);
  effect(p, 44, chHats, fxSpeed, 8);
  for (int v = 0; v < 3; ++v) keyOff(p, 46, chPad1 + v);
  effect(p, 47, chLead, fxExtended, exNoteCut | 2);
  effect(p, 47, chChoir, fxExtended, exPatternDelay | 2);
  effect(p, 47, chKick, fxPatternBreak, 0x00);  // three bars are enough
  return p;
}

Pat turnPattern() {
  Pat p = makePat(32);
  const Chord* chords[2] = {&chDm, &chE};
  for (int bar = 0; bar < 2; ++bar) {
    padBar(p, bar, *chords[bar], 30);
    bassBar(p, bar, *chords[bar], 36);
    arpBar(p, bar, *chords[bar], 14);
    drumBar(p, bar, drumsVerse, false);
  }
  melody(p, lead, 0, turnLine);
  // The last beat's snares come late, by half a row: a stumbling fill into the theme.
  for (int r = 28; r < 32; ++r) {
    put(p, r, chSnare, noteNumber("C4"), instSnare, vcSet(26 + 4 * (r - 28)));
    effect(p, r, chSnare, fxExtended, exNoteDelay | 3);
  }
  effect(p, 31, chKick, fxPositionJump, 2);  // back to the theme
  return p;
}

}  // namespace

XmModule moduleHeader(const char* title, uint16_t channels, uint16_t bpm, uint16_t restart) {
  XmModule m;
  m.title = title;
  m.channels = channels;
  m.flags = xmFlagLinear;
  m.tempo = 6;
  m.bpm = bpm;
  m.restart = restart;
  return m;
}

XmModule composeModule() {
  XmModule m = moduleHeader("Neon Charts", channelTotal, 125, 2);

  const Chord* b1[4] = {&chF, &chG, &chEm, &chAm};
  const Chord* b2[4] = {&chDm, &chG, &chE, &chAm};
  std::vector<Pat> pats;
  pats.push_back(introA());                                      // 0
  pats.push_back(introB());                                      // 1
  pats.push_back(themeA1Pattern());                              // 2
  pats.push_back(themeA2Pattern());                              // 3
  pats.push_back(chorusPattern(b1, chorusB1, bellEcho, false));  // 4
  pats.push_back(chorusPattern(b2, chorusB2, bellEcho, false));  // 5
  pats.push_back(themeA3Pattern());                              // 6
  pats.push_back(themeA4Pattern());                              // 7
  pats.push_back(breakPattern());                                // 8
  pats.push_back(buildPattern());                                // 9
  pats.push_back(chorusPattern(b1, chorusB1, bellDouble, false));  // 10
  pats.push_back(chorusPattern(b2, chorusB4, bellDouble, true));   // 11
  pats.push_back(turnPattern());                                 // 12
  m.orders = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 10, 11, 12};

  for (const Pat& p : pats) {
    XmPattern out;
    out.rows = uint16_t(p.rows);
    out.cells = p.cells;
    m.patterns.push_back(out);
  }
  m.instruments = buildInstruments();
  return m;
}
