// The example issue's module: a short loop in C major at 118 BPM, four channels and four
// of the instruments, small enough to sit in the example folder. Two patterns of
// 32 rows, a row a sixteenth note.
#include <cstring>

#include "content/generators/compose/instruments.h"
#include "content/generators/compose/score.h"

namespace {

constexpr int channels = 4;
enum { chKick, chBass, chArp, chBell };
// The instruments kept, renumbered 1..4 in this module.
enum : uint8_t { exKick = 1, exBass, exArp, exBell };

XmCell& at(XmPattern& p, int row, int ch) { return p.cells[size_t(row * channels + ch)]; }

void put(XmPattern& p, int row, int ch, int note, uint8_t instrument, int volume) {
  XmCell& c = at(p, row, ch);
  c.note = uint8_t(note);
  c.instrument = instrument;
  c.volume = uint8_t(0x10 + volume);
}

// C-0 = 1.
constexpr int note(int octave, int semitone) { return octave * 12 + semitone + 1; }

XmPattern pattern(const int roots[2], const int arp[2][4], bool bell) {
  XmPattern p;
  p.rows = 32;
  p.cells.resize(size_t(p.rows * channels));
  for (int half = 0; half < 2; ++half) {
    int base = half * 16;
    for (int beat = 0; beat < 4; ++beat) put(p, base + beat * 4, chKick, note(4, 0), exKick, beat == 0 ? 52 : 44);
    for (int r = 0; r < 16; r += 2) put(p, base + r, chBass, roots[half] + (r % 8 == 6 ? 12 : 0), exBass, 34);
    for (int r = 0; r < 16; ++r) put(p, base + r, chArp, arp[half][r % 4], exArp, r % 4 == 0 ? 20 : 14);
  }
  if (bell) {
    put(p, 0, chBell, note(5, 4), exBell, 26);
    put(p, 8, chBell, note(5, 2), exBell, 22);
    put(p, 16, chBell, note(5, 0), exBell, 26);
    put(p, 24, chBell, note(4, 11), exBell, 22);
  }
  return p;
}

}  // namespace

XmModule composeExampleModule() {
  XmModule m = moduleHeader("Example Charts", channels, 118, 0);
  const int rootsA[2] = {note(2, 0), note(1, 9)};   // C, Am
  const int rootsB[2] = {note(2, 5), note(2, 7)};   // F, G
  const int arpA[2][4] = {{note(5, 0), note(5, 4), note(5, 7), note(5, 4)}, {note(4, 9), note(5, 0), note(5, 4), note(5, 0)}};
  const int arpB[2][4] = {{note(4, 9), note(5, 0), note(5, 5), note(5, 0)}, {note(4, 11), note(5, 2), note(5, 7), note(5, 2)}};
  m.patterns.push_back(pattern(rootsA, arpA, false));
  m.patterns.push_back(pattern(rootsB, arpB, true));
  m.orders = {0, 1, 0, 1};
  std::vector<XmInstrument> all = buildInstruments();
  m.instruments = {all[instKick - 1], all[instBass - 1], all[instArp - 1], all[instBell - 1]};
  return m;
}
