// The two playback modes where their rules differ: each case is a small module played tick
// by tick in both, with what the viewer's rules and what the tracker's rules give after
// every tick. Everywhere else the two modes play alike.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "music/pitch.h"
#include "tests/music/fixtures.h"

namespace {

using Reader = std::function<int64_t(Machine&)>;

// The voice's frequency in mHz, from its step.
int64_t milliHertz(Machine& m) {
  return std::llround(double(m.channel(0).voice->step) * outputRate * 1000.0 / 4294967296.0);
}
int64_t keyOffCount(Machine& m) { return m.channel(0).keyOff; }
int64_t envelopeOut(Machine& m) { return m.channel(0).volEnvOut; }
int64_t periodOffset(Machine& m) { return m.channel(0).periodOffset; }
int64_t targetLeft(Machine& m) { return m.channel(0).voice->targetLeft; }
int64_t targetRight(Machine& m) { return m.channel(0).voice->targetRight; }
int64_t period(Machine& m) { return m.channel(0).period; }
int64_t playsSilence(Machine& m) { return m.channel(0).voice->sample == &silentSample; }
int64_t startOffset(Machine& m) { return m.channel(0).voice->startOffset; }
int64_t audibleVolume(Machine& m) { return m.channel(0).channelVolume + m.channel(0).volumeOffset; }
// What reaches the voice before fade-out and global volume: volume x envelope.
int64_t heard(Machine& m) { return audibleVolume(m) * m.channel(0).volEnvOut; }
int64_t voiceIndex(Machine& m) { return m.channel(0).voice->index; }  // moves with every trigger
int64_t sounding(Machine& m) {
  const Sample* s = m.channel(0).voice->sample;
  return s && s != &silentSample;
}

struct ModeCase {
  const char* what;
  std::function<void(XmModule&)> build;  // on basicModule(1, 2): note 49, instrument 1
  Reader read;
  std::vector<int64_t> viewer;   // after ticks 0, 1, 2, ...
  std::vector<int64_t> tracker;
};

XmCell& firstCell(XmModule& m) { return cellOf(m, 0, 0, 0); }

void withVolumeEnvelope(XmModule& m, std::vector<XmEnvelopePoint> points) {
  XmEnvelope& e = m.instruments[0].volumeEnvelope;
  e.count = uint8_t(points.size());
  for (size_t i = 0; i < points.size(); ++i) e.points[i] = points[i];
  e.type = xmEnvelopeOn;
}

const ModeCase modeCases[] = {
    // The viewer rounds a linear period's frequency to whole Hz (8860 Hz a semitone above
    // 8363); the tracker steps at the exact 8363 x 2^(1/12) = 8860.290 Hz.
    {"linear period, a semitone up", [](XmModule& m) { firstCell(m).note = 50; }, milliHertz, {8860000}, {8860290}},
    // The Amiga model: 14317056 / 1712 truncated to 8362 Hz, or the tracker's 8363 x 1712 /
    // 1712 exactly.
    {"Amiga period 1712", [](XmModule& m) { m.flags = 0; }, milliHertz, {8362000}, {8363000}},
    // Finetune: the viewer halves it (-45 adds 22 to the period); the tracker's period table
    // has sixteenths of a semitone, 4 period units each, and -45 falls in the sixth below.
    {"finetune -45", [](XmModule& m) { m.instruments[0].samples[0].finetune = -45; }, period, {4630}, {4632}},
    {"finetune 51", [](XmModule& m) { m.instruments[0].samples[0].finetune = 51; }, period, {4583}, {4584}},
    {"finetune -45, Amiga", [](XmModule& m) {
       m.flags = 0;
       m.instruments[0].samples[0].finetune = -45;
     },
     period, {1747}, {1749}},
    // OpenMPT before 1.22.07.19 plays a finetune as it stands (the viewer's 4630 and 1747);
    // from that version on in the tracker's sixteenths, as FastTracker 2 does.
    {"finetune -45, OpenMPT 1.20", [](XmModule& m) {
       m.trackerName = "OpenMPT 1.20.00.72";
       m.instruments[0].samples[0].finetune = -45;
     },
     period, {4630}, {4630}},
    {"finetune -45, Amiga, OpenMPT 1.22.07.18", [](XmModule& m) {
       m.trackerName = "OpenMPT 1.22.07.18";
       m.flags = 0;
       m.instruments[0].samples[0].finetune = -45;
     },
     period, {1747}, {1747}},
    {"finetune -45, OpenMPT 1.22.07.19", [](XmModule& m) {
       m.trackerName = "OpenMPT 1.22.07.19";
       m.instruments[0].samples[0].finetune = -45;
     },
     period, {4630}, {4632}},
    // The Amiga model's notes: the viewer's curve, or the tracker's classic periods for a
    // sample without finetune (a finetuned one follows the exact curve, above).
    {"Amiga real note 52", [](XmModule& m) {
       m.flags = 0;
       firstCell(m).note = 53;
     },
     period, {1359}, {1356}},
    {"Amiga real note 69", [](XmModule& m) {
       m.flags = 0;
       firstCell(m).note = 70;
     },
     period, {509}, {508}},
    {"Amiga real note 35", [](XmModule& m) {
       m.flags = 0;
       firstCell(m).note = 36;
     },
     period, {3628}, {3624}},
    // 9xx: a note whose offset lies past the sample's end (64 values here) starts silent in
    // the tracker; the viewer keeps the old note and rewinds it. Without a note the
    // tracker's offset waits for nothing; the viewer's waits for the next trigger.
    {"note with 901 past the end", [](XmModule& m) { firstCell(m).effect = 9, firstCell(m).param = 1; }, playsSilence,
     {0}, {1}},
    {"902 without a note",
     [](XmModule& m) {
       m.instruments[0].samples[0] = constantSample(1000, 10);
       cellOf(m, 0, 1, 0) = XmCell{0, 0, 0, 9, 2};
     },
     startOffset, {0, 0, 0, 0, 0, 0, 512}, {0, 0, 0, 0, 0, 0, 0}},
    // E5y: the viewer sets the sample's finetune to y for the notes after; the tracker tunes
    // the row's note alone to the finetune (y - 8) x 16. Speed 2, the same note again.
    {"E5F, then the note again",
     [](XmModule& m) {
       m.tempo = 2;
       firstCell(m).effect = 0xE, firstCell(m).param = 0x5F;
       cellOf(m, 0, 1, 0) = XmCell{49, 1, 0, 0, 0};
     },
     period, {4608, 4608, 4601, 4601}, {4552, 4552, 4608, 4608}},
    // Txy (T21: on for 3 ticks, off for 2): the viewer counts every tick; the tracker only
    // the later ticks, a row's first tick staying as the tick before left it, and a tremor
    // that ends on a silent tick leaves the note silent.
    {"T21 over two rows, then none",
     [](XmModule& m) {
       m.patterns[0].rows = 3;
       firstCell(m).effect = 29, firstCell(m).param = 0x21;
       cellOf(m, 0, 1, 0) = XmCell{0, 0, 0, 29, 0x00};
     },
     audibleVolume, {32, 32, 32, 0, 0, 32, 32, 32, 0, 0, 32, 32, 32},
     {32, 32, 32, 32, 0, 0, 0, 32, 32, 32, 0, 0, 0}},
    // Kxx: the viewer releases on tick 0 whatever xx is; the tracker on tick xx.
    {"K03 at speed 6", [](XmModule& m) { firstCell(m).effect = 20, firstCell(m).param = 3; }, keyOffCount,
     {1, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1}},
    {"K00", [](XmModule& m) { firstCell(m).effect = 20; }, keyOffCount, {1, 1}, {1, 1}},
    {"K08 at speed 6 never releases", [](XmModule& m) { firstCell(m).effect = 20, firstCell(m).param = 8; },
     keyOffCount, {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}},
    // Without a volume envelope the viewer's key-off silences the note for good, the
    // tracker's takes the channel's volume to 0 (the note plays on, muted) after the
    // volume column's command.
    {"K02 without a volume envelope silences on tick 2",
     [](XmModule& m) {
       m.tempo = 4;
       firstCell(m).effect = 20, firstCell(m).param = 2;
     },
     heard, {0, 0, 0, 0}, {2048, 2048, 0, 0}},
    {"key-off with a volume command beside it",
     [](XmModule& m) {
       m.tempo = 1;
       cellOf(m, 0, 1, 0) = XmCell{xmKeyOff, 0, 0x50, 0, 0};
     },
     heard, {2048, 0}, {2048, 4096}},
    // K00: the tracker ignores the note beside it; an instrument number beside it gives the
    // sample's volume back, so without a volume envelope the note fades out, not cut.
    {"K00 beside a note",
     [](XmModule& m) {
       m.tempo = 1;
       cellOf(m, 0, 1, 0) = XmCell{61, 0, 0, 20, 0};
     },
     period, {4608, 3840}, {4608, 4608}},
    {"K00 beside an instrument",
     [](XmModule& m) {
       m.tempo = 1;
       firstCell(m).volume = 0x20;
       cellOf(m, 0, 1, 0) = XmCell{0, 1, 0, 20, 0};
     },
     heard, {1024, 0}, {1024, 2048}},
    // A key-off note with an instrument number: the viewer resets to the instrument and
    // releases it; the tracker gives the playing sample's volume back, and the note fades.
    {"key-off with an instrument number",
     [](XmModule& m) {
       m.tempo = 1;
       firstCell(m).volume = 0x20;
       cellOf(m, 0, 1, 0) = XmCell{xmKeyOff, 1, 0, 0, 0};
     },
     heard, {1024, 0}, {1024, 2048}},
    // An instrument number alone: the tracker's next note takes that instrument's sample but
    // keeps the envelopes and fade-out of the instrument named beside the last note.
    {"a number alone, then a note and a key-off",
     [](XmModule& m) {
       m.tempo = 1;
       m.patterns[0].rows = 5;
       XmInstrument second = singleSampleInstrument(constantSample(64, 64));
       second.fadeout = 1000;
       m.instruments.push_back(second);
       cellOf(m, 0, 1, 0) = XmCell{0, 2, 0, 0, 0};
       cellOf(m, 0, 2, 0) = XmCell{49, 0, 0, 0, 0};
       cellOf(m, 0, 3, 0) = XmCell{xmKeyOff, 0, 0, 0, 0};
     },
     [](Machine& m) -> int64_t { return m.channel(0).fadeoutVolume; }, {65536, 65536, 65536, 63536, 61536},
     {65536, 65536, 65536, 65536, 65536}},
    // A key-off beside ED1 with an instrument number: the tracker mutes on the delay's tick,
    // then the number gives the volume back.
    {"key-off and an instrument beside ED1",
     [](XmModule& m) {
       m.tempo = 3;
       firstCell(m).volume = 0x20;
       cellOf(m, 0, 1, 0) = XmCell{xmKeyOff, 1, 0, 0xE, 0xD1};
     },
     heard, {1024, 1024, 1024, 0, 2048, 2048}, {1024, 1024, 1024, 1024, 2048, 2048}},
    // A key-off delayed by EDy: the viewer releases on tick 0 and plays the note again on the
    // delay's tick; the tracker mutes it on the delay's tick and does not release it.
    {"key-off beside ED1, muted",
     [](XmModule& m) {
       m.tempo = 3;
       cellOf(m, 0, 1, 0) = XmCell{xmKeyOff, 0, 0, 0xE, 0xD1};
     },
     heard, {2048, 2048, 2048, 0, 2048, 2048}, {2048, 2048, 2048, 2048, 0, 0}},
    {"key-off beside ED1, released",
     [](XmModule& m) {
       m.tempo = 3;
       cellOf(m, 0, 1, 0) = XmCell{xmKeyOff, 0, 0, 0xE, 0xD1};
     },
     keyOffCount, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0}},
    // Volume and panning: the viewer's whole-number targets out of 255 (the left one cut
    // down, so the centre leans right), the tracker's 256 parts on a 256 times finer scale
    // (the centre even). Volume 32, panning 128, unless set.
    {"centre, left", [](XmModule&) {}, targetLeft, {31}, {8160}},
    {"centre, right", [](XmModule&) {}, targetRight, {32}, {8160}},
    {"volume 8 at the centre, left", [](XmModule& m) { firstCell(m).volume = 0x18; }, targetLeft, {7}, {2040}},
    {"volume 8 at the centre, right", [](XmModule& m) { firstCell(m).volume = 0x18; }, targetRight, {8}, {2040}},
    // FastTracker 2's own modules pan by the square root of each side's share (the viewer
    // is the same whoever saved the module).
    {"panning 40, left", [](XmModule& m) { firstCell(m).effect = 8, firstCell(m).param = 0x40; }, targetLeft, {47},
     {12240}},
    {"panning 40 in a FastTracker 2 module, left",
     [](XmModule& m) {
       m.trackerName = "FastTracker v2.00";
       firstCell(m).effect = 8, firstCell(m).param = 0x40;
     },
     targetLeft, {47}, {9994}},
    {"panning 40 in a FastTracker 2 module, right",
     [](XmModule& m) {
       m.trackerName = "FastTracker v2.00";
       firstCell(m).effect = 8, firstCell(m).param = 0x40;
     },
     targetRight, {16}, {5770}},
    // So do OpenMPT's from 1.22.07.19; the ones before pan by the share itself.
    {"panning 40 in an OpenMPT 1.22.07.19 module, left",
     [](XmModule& m) {
       m.trackerName = "OpenMPT 1.22.07.19";
       firstCell(m).effect = 8, firstCell(m).param = 0x40;
     },
     targetLeft, {47}, {9994}},
    {"panning 40 in an OpenMPT 1.22.07.18 module, left",
     [](XmModule& m) {
       m.trackerName = "OpenMPT 1.22.07.18";
       firstCell(m).effect = 8, firstCell(m).param = 0x40;
     },
     targetLeft, {47}, {12240}},
    {"panning FF keeps 1/256 on the left", [](XmModule& m) { firstCell(m).effect = 8, firstCell(m).param = 0xFF; },
     targetLeft, {0}, {64}},
    // Arpeggio 047: the viewer takes tick mod 3 (none, x, y); the tracker counts down from
    // the speed, so at speed 5 it plays x, none, y, x and at speed 6 y, x, none.
    {"arpeggio at speed 5",
     [](XmModule& m) {
       m.tempo = 5;
       firstCell(m).param = 0x47;
     },
     periodOffset, {0, 256, 448, 0, 256}, {0, 256, 0, 448, 256}},
    {"arpeggio at speed 6", [](XmModule& m) { firstCell(m).param = 0x47; }, periodOffset, {0, 256, 448, 0, 256, 448},
     {0, 448, 256, 0, 448, 256}},
    // E90: the tracker starts the note again on the row's first tick.
    {"E90 on a row without a note",
     [](XmModule& m) {
       m.tempo = 2;
       cellOf(m, 0, 1, 0) = XmCell{0, 0, 0, 0xE, 0x90};
     },
     voiceIndex, {0, 0, 0, 0}, {0, 0, 32, 32}},
    // EC0: the tracker cuts the note on the row's first tick; the viewer not at all.
    {"EC0 on the second row",
     [](XmModule& m) {
       m.tempo = 2;
       cellOf(m, 0, 1, 0) = XmCell{0, 0, 0, 0xE, 0xC0};
     },
     audibleVolume, {32, 32, 32, 32}, {32, 32, 0, 0}},
    // EAy and EBy: one memory for the viewer (EB0 repeats EA4), one each for the tracker.
    {"EB0 after EA4",
     [](XmModule& m) {
       m.tempo = 1;
       firstCell(m).effect = 0xE, firstCell(m).param = 0xA4;
       cellOf(m, 0, 1, 0) = XmCell{0, 0, 0, 0xE, 0xB0};
     },
     audibleVolume, {36, 40}, {36, 36}},
    // EDy: the tracker ignores a delay the speed does not reach, even where a pattern delay
    // makes the row long enough.
    {"ED6 at speed 6 beside EE1",
     [](XmModule& m) {
       m.channels = 2;
       firstCell(m).effect = 0xE, firstCell(m).param = 0xD6;
       cellOf(m, 0, 0, 1) = XmCell{0, 0, 0, 0xE, 0xE1};
     },
     sounding, {0, 0, 0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}},
    // A volume column slide beside EDy: the tracker's slides on the later ticks only, before
    // the delay's tick too, and the delayed note (no instrument) keeps the volume slid to.
    {"62 beside ED3",
     [](XmModule& m) {
       firstCell(m).volume = 0x30;
       cellOf(m, 0, 1, 0) = XmCell{0, 0, 0x62, 0xE, 0xD3};
     },
     audibleVolume, {32, 32, 32, 32, 32, 32, 32, 30, 28, 30, 28, 26}, {32, 32, 32, 32, 32, 32, 32, 30, 28, 26, 24, 22}},
    // The volume column's portamento beside 3xx: both step each tick, at 3xx's speed in the
    // viewer's rules, at the column's in the tracker's (3xx's parameter ignored).
    {"F1 beside 330",
     [](XmModule& m) {
       m.tempo = 2;
       cellOf(m, 0, 1, 0) = XmCell{61, 0, 0xF1, 3, 0x30};
     },
     period, {4608, 4608, 4608, 4224}, {4608, 4608, 4608, 4480}},
    // A tremolo row after a tremolo row: the tracker leaves its first tick as the tick
    // before left it; the viewer plays it at the plain volume.
    {"748, then 700",
     [](XmModule& m) {
       m.tempo = 3;
       firstCell(m).effect = 7, firstCell(m).param = 0x48;
       cellOf(m, 0, 1, 0) = XmCell{0, 0, 0, 7, 0};
     },
     audibleVolume, {32, 32, 44, 32, 54, 61}, {32, 32, 44, 44, 54, 61}},
    // Vibrato in both columns: the waveform moves twice a tick in both modes; the tracker
    // takes the depth of 4xy where y is not 0, the viewer the volume column's.
    {"B8 beside 41F",
     [](XmModule& m) {
       m.tempo = 3;
       firstCell(m).volume = 0xB8, firstCell(m).effect = 4, firstCell(m).param = 0x1F;
     },
     periodOffset, {0, -4, -16}, {0, -8, -32}},
    // A tone portamento without a note: the viewer glides to the last note played, the
    // tracker to the last note played beside a portamento.
    {"300 after a plain note",
     [](XmModule& m) {
       m.tempo = 2;
       m.patterns[0].rows = 4;
       cellOf(m, 0, 1, 0) = XmCell{61, 0, 0, 3, 0x10};
       cellOf(m, 0, 2, 0) = XmCell{49, 0, 0, 0, 0};
       cellOf(m, 0, 3, 0) = XmCell{0, 0, 0, 3, 0};
     },
     period, {4608, 4608, 4608, 4544, 4608, 4608, 4608, 4608}, {4608, 4608, 4608, 4544, 4608, 4608, 4608, 4544}},
    // A note its sample's relative note takes past the tenth octave: the tracker ignores it.
    {"note 96 at relative note 30",
     [](XmModule& m) {
       m.tempo = 1;
       m.instruments[0].samples[0].relativeNote = 30;
       cellOf(m, 0, 1, 0) = XmCell{96, 0, 0, 0, 0};
     },
     period, {2688, -320}, {2688, 2688}},
    // One it takes just below the first octave (C-0 at relative note -1) starts the sample at
    // the channel's period: the one before it (here C#0's), or none at the song's start,
    // where the sample stands still; below that the tracker ignores the note.
    {"C-0 at relative note -1, after C#0",
     [](XmModule& m) {
       m.tempo = 1;
       m.instruments[0].samples[0].relativeNote = -1;
       firstCell(m).note = 2;
       cellOf(m, 0, 1, 0) = XmCell{1, 1, 0, 0, 0};
     },
     period, {7680, 7744}, {7680, 7680}},
    {"C-0 at relative note -1 first",
     [](XmModule& m) {
       m.instruments[0].samples[0].relativeNote = -1;
       firstCell(m).note = 1;
     },
     milliHertz, {493000}, {0}},
    // The volume column's panning slides: the tracker's stay within 0..255, and D0 (left by
    // 0) takes the panning to 0 on the later ticks; E0 does nothing in both.
    {"D0", [](XmModule& m) { m.tempo = 3, firstCell(m).volume = 0xD0; },
     [](Machine& m) -> int64_t { return m.channel(0).channelPanning; }, {128, 128, 128}, {128, 0, 0}},
    {"E0", [](XmModule& m) { m.tempo = 3, firstCell(m).volume = 0xE0; },
     [](Machine& m) -> int64_t { return m.channel(0).channelPanning; }, {128, 128, 128}, {128, 128, 128}},
    {"D8 from panning 4", [](XmModule& m) { m.tempo = 3, firstCell(m).volume = 0xD8, firstCell(m).effect = 8, firstCell(m).param = 4; },
     [](Machine& m) -> int64_t { return m.channel(0).channelPanning; }, {4, -4, -12}, {4, 0, 0}},
    // E31: the tracker's tone portamento sounds in whole semitones (the period goes on in
    // steps of 32; the offset brings what sounds to the nearest semitone from the target).
    {"E31, then 308",
     [](XmModule& m) {
       m.tempo = 3;
       firstCell(m).effect = 0xE, firstCell(m).param = 0x31;
       cellOf(m, 0, 1, 0) = XmCell{61, 0, 0, 3, 0x08};
     },
     periodOffset, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, -32, 0}},
    // An instrument number beside ED2: the viewer starts the envelope again on tick 0, the
    // tracker on the delay's tick, where the envelope takes its first step.
    {"an instrument beside ED2",
     [](XmModule& m) {
       m.tempo = 4;
       withVolumeEnvelope(m, {{0, 64}, {4, 0}});
       cellOf(m, 0, 1, 0) = XmCell{0, 1, 0, 0xE, 0xD2};
     },
     envelopeOut, {64, 48, 32, 16, 64, 48, 64, 64}, {64, 48, 32, 16, 0, 0, 64, 48}},
    // ED0: the viewer's holds the note back for good, the tracker's delays nothing.
    {"ED0 beside a note", [](XmModule& m) { firstCell(m).effect = 0xE, firstCell(m).param = 0xD0; }, sounding,
     {0, 0, 0}, {1, 1, 1}},
    // A rogue EDy (no note) plays the last note again; the tracker keeps the channel's volume
    // when the cell names no instrument.
    {"ED1 without a note after a silent note",
     [](XmModule& m) {
       m.tempo = 2;
       firstCell(m).volume = 0x10;
       cellOf(m, 0, 1, 0) = XmCell{0, 0, 0, 0xE, 0xD1};
     },
     audibleVolume, {0, 0, 0, 32}, {0, 0, 0, 0}},
    // Txy: the tracker counts the later ticks only, x + 1 sounding and y + 1 silent.
    {"T12 at speed 8",
     [](XmModule& m) {
       m.tempo = 8;
       firstCell(m).effect = 29, firstCell(m).param = 0x12;
     },
     audibleVolume, {32, 32, 0, 0, 0, 32, 32, 0}, {32, 32, 32, 0, 0, 0, 32, 32}},
    // A tremor that ends silent leaves the note muted, in the tracker's rules until a volume
    // command.
    {"T00 ending silent, then a volume command",
     [](XmModule& m) {
       m.tempo = 3;
       m.patterns[0].rows = 3;
       firstCell(m).effect = 29;
       cellOf(m, 0, 2, 0).volume = 0x30;
     },
     audibleVolume, {32, 0, 32, 32, 32, 32, 32, 32, 32}, {32, 32, 0, 0, 0, 0, 32, 32, 32}},
    // Rxy: the viewer retriggers on the later ticks that are multiples of y; the tracker
    // counts ticks from the instrument number, the row's first one too unless the volume
    // column's value (a volume set, or a command's parameter) is not 0, and retriggers at
    // every y-th.
    {"R02 at speed 6", [](XmModule& m) { firstCell(m).effect = 27, firstCell(m).param = 0x02; }, voiceIndex,
     {0, 0, 32, 32, 0, 0}, {0, 32, 32, 0, 0, 32}},
    {"R02 beside a volume", [](XmModule& m) { firstCell(m).volume = 0x30, firstCell(m).effect = 27, firstCell(m).param = 0x02; },
     voiceIndex, {0, 0, 32, 32, 0, 0}, {0, 0, 32, 32, 0, 0}},
    {"R02 beside panning C0", [](XmModule& m) { firstCell(m).volume = 0xC0, firstCell(m).effect = 27, firstCell(m).param = 0x02; },
     voiceIndex, {0, 0, 32, 32, 0, 0}, {0, 32, 32, 0, 0, 32}},
    // EDy beside a pattern delay: the tracker plays the note again in every repetition.
    {"ED1 beside EE1 at speed 3",
     [](XmModule& m) {
       m.tempo = 3;
       m.channels = 2;
       firstCell(m).effect = 0xE, firstCell(m).param = 0xD1;
       cellOf(m, 0, 0, 1) = XmCell{0, 0, 0, 0xE, 0xE1};
     },
     voiceIndex, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 32, 32}},
    // An arpeggio note past the top of the tracker's table is held there, a quarter of a
    // semitone below B-7 (period 1540); the viewer goes on up.
    {"arpeggio C0 on B-7",
     [](XmModule& m) {
       firstCell(m).note = 96;
       firstCell(m).param = 0xC0;
     },
     periodOffset, {0, 768, 0}, {0, 0, 60}},
    // An envelope of one point: off for the viewer, held at its value by the tracker.
    // L00 onto a sustain point at tick 0: the tracker holds the note there; the viewer moves
    // on to the next point.
    {"L00 with the sustain at the first point",
     [](XmModule& m) {
       m.tempo = 1;
       m.patterns[0].rows = 4;
       withVolumeEnvelope(m, {{0, 64}, {4, 0}});
       m.instruments[0].volumeEnvelope.type = xmEnvelopeOn | xmEnvelopeSustain;
       firstCell(m).effect = 21;
       cellOf(m, 0, 1, 0).effect = 21;
     },
     envelopeOut, {64, 64, 48, 32}, {64, 64, 64, 64}},
    // E5y, then a tone portamento to the same note: the tracker glides to it at E5y's
    // finetune (so stays put) and a plain note after plays at the sample's own; the viewer's
    // E5F retunes the sample for every note after.
    {"E5F then 3FF to the same note",
     [](XmModule& m) {
       m.tempo = 2;
       m.patterns[0].rows = 3;
       firstCell(m).effect = 0xE, firstCell(m).param = 0x5F;
       cellOf(m, 0, 1, 0) = XmCell{49, 0, 0, 3, 0xFF};
       cellOf(m, 0, 2, 0) = XmCell{49, 0, 0, 0, 0};
     },
     period, {4608, 4608, 4608, 4601, 4601, 4601}, {4552, 4552, 4552, 4552, 4608, 4608}},
    {"envelope of one point", [](XmModule& m) { withVolumeEnvelope(m, {{0, 16}}); }, envelopeOut, {64, 64, 64},
     {16, 16, 16}},
    {"envelope of one point past tick 0", [](XmModule& m) { withVolumeEnvelope(m, {{5, 16}}); }, envelopeOut,
     {64, 64, 64}, {16, 16, 16}},
};

TEST(TrackerMode, WhereTheRulesDiffer) {
  for (const ModeCase& k : modeCases) {
    for (PlaybackMode mode : {playViewer, playTracker}) {
      XmModule module = basicModule(1, 2);
      firstCell(module) = XmCell{49, 1, 0, 0, 0};
      k.build(module);
      Machine m;
      ASSERT_TRUE(m.load(module, mode)) << k.what;
      const std::vector<int64_t>& expected = mode == playTracker ? k.tracker : k.viewer;
      std::vector<int64_t> values;
      for (size_t t = 0; t < expected.size(); ++t) {
        m.tick();
        values.push_back(k.read(m));
      }
      EXPECT_EQ(values, expected) << k.what << (mode == playTracker ? " (tracker)" : " (viewer)");
    }
  }
}

TEST(TrackerMode, EveryVoiceTakesTheModesScaleAndRamps) {
  // The tracker ramps a volume change over 5 ms in FastTracker 2's and OpenMPT's modules
  // (OpenMPT plays its XMs with FastTracker 2's ramp), over 16 frames in others'; the
  // viewer over its 128 frames whoever saved the module.
  for (const char* tracker : {"FastTracker v2.00", "OpenMPT 1.20.01.11", "quorvel-xm"}) {
    XmModule module = basicModule(2, 2);
    module.trackerName = tracker;
    bool fastTracker = tracker[0] == 'F' || tracker[0] == 'O';
    for (PlaybackMode mode : {playViewer, playTracker}) {
      Machine m;
      ASSERT_TRUE(m.load(module, mode));
      for (int32_t i = 0; i < voiceCount; ++i) {
        EXPECT_EQ(m.voices()[i].gainShift, mode == playTracker ? trackerGainShift : 0u) << i;
        int32_t span = mode == playViewer ? 0 : fastTracker ? fastTrackerRampSpan : otherTrackerRampSpan;
        EXPECT_EQ(m.voices()[i].rampSpan, span) << i;
      }
    }
  }
}

TEST(TrackerMode, RampsAVolumeSetOver5msAndTheTicksOtherChangesOverTheTick) {
  // FastTracker 2 ramps a volume set outright (a note, an instrument number, Cxx, the
  // volume column's set, a key-off without envelope, the tremor) over 5 ms and the tick's
  // other changes (slides, tremolo, envelopes, panning) over the tick, 882 frames at 125
  // BPM; OpenMPT takes a panning set for a volume set. Other trackers' modules keep their
  // 16 frames. Row 0 plays the note, row 1 the case's cell; the span after each tick.
  struct RampCase {
    const char* what;
    const char* tracker;
    XmCell second;
    std::vector<int32_t> spans;  // after ticks 0 and 1 of row 0 (the note, then no change), 0 and 1 of row 1
  };
  constexpr int32_t q = fastTrackerRampSpan, t = 882;
  const RampCase cases[] = {
      {"volume slide", "FastTracker v2.00", XmCell{0, 0, 0, 0xA, 0x04}, {q, t, t, t}},
      {"Cxx", "FastTracker v2.00", XmCell{0, 0, 0, 0xC, 0x20}, {q, t, q, t}},
      {"volume column set", "FastTracker v2.00", XmCell{0, 0, 0x30, 0, 0}, {q, t, q, t}},
      {"instrument number alone", "FastTracker v2.00", XmCell{0, 1, 0, 0, 0}, {q, t, q, t}},
      {"key-off without envelope", "FastTracker v2.00", XmCell{97, 0, 0, 0, 0}, {q, t, q, t}},
      {"8xx", "FastTracker v2.00", XmCell{0, 0, 0, 0x8, 0x20}, {q, t, t, t}},
      {"8xx, OpenMPT", "OpenMPT 1.22.07.19", XmCell{0, 0, 0, 0x8, 0x20}, {q, t, q, t}},
      {"tremor", "FastTracker v2.00", XmCell{0, 0, 0, 0x1D, 0x11}, {q, t, q, q}},
      {"Cxx, another tracker", "quorvel-xm", XmCell{0, 0, 0, 0xC, 0x20}, {16, 16, 16, 16}},
  };
  for (const RampCase& k : cases) {
    XmModule module = basicModule(1, 2);
    module.trackerName = k.tracker;
    cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
    cellOf(module, 0, 1, 0) = k.second;
    Machine m;
    ASSERT_TRUE(m.load(module, playTracker));
    std::vector<int32_t> spans;
    for (int32_t tick = 0; tick < 8; ++tick) {
      m.tick();
      if (tick % 6 < 2) spans.push_back(m.channel(0).voice->rampSpan);
    }
    EXPECT_EQ(spans, k.spans) << k.what;
  }
}

TEST(TrackerMode, FullVolumeRendersAsLoudAsTheViewerAtTheCentre) {
  // The tracker's finer volumes change the balance, not the level: a held note at full
  // volume in the centre comes out within 0.2 dB of the viewer's on both sides together.
  XmModule module = basicModule(1, 8);
  module.instruments[0].samples[0] = constantSample(64, 100);
  module.instruments[0].samples[0].loopType = xmLoopForward;
  module.instruments[0].samples[0].loopLength = 64;
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0x50, 0, 0};
  double sums[2] = {};
  for (PlaybackMode mode : {playViewer, playTracker}) {
    Machine m;
    ASSERT_TRUE(m.load(module, mode));
    m.render(2);
    const int16_t* block = m.player->outputRing + blockSamples;  // the second block, past the ramp
    for (int32_t i = 0; i < blockSamples; ++i) sums[mode] += std::abs(double(block[i]));
  }
  EXPECT_NEAR(20 * std::log10(sums[playTracker] / sums[playViewer]), 0.0, 0.2);
}

// A global volume slide on one channel: the tracker hands each tick's global volume to
// every channel at once, the viewer only with the channel's own next volume change (here
// the next row's first tick).
// The tracker's linear periods are 16 bits: a period slid past 65535 wraps, and one far
// below the notes' plays an octave-shifted pitch (its inverse past 15 octaves shifts round
// by 32), as the tracker's own table lookup does; the viewer follows the curve.
TEST(TrackerMode, LinearPeriodsWrapAt16Bits) {
  XmModule module = basicModule(1, 2);
  Machine m;
  ASSERT_TRUE(m.load(module, playTracker));
  auto hertz = [&](int32_t period) {
    return double(trackerPeriodStep(m.song(), period, 0)) * outputRate / 4294967296.0;
  };
  EXPECT_NEAR(hertz(4608), 8363, 0.001);
  EXPECT_NEAR(hertz(4608 + 65536), 8363, 0.001);
  EXPECT_NEAR(hertz(14848), 8363.0 * 256, 0.01);  // 10240 below C-4: the shift wraps to 0
  EXPECT_NEAR(hertz(9216), 8363.0 / 64, 0.001);   // the last period on the curve
}

// Portamento down on the linear table: the tracker's 16-bit period stops at 31999 when a
// step lands in 32000..32767, and slides on from there (the viewer's has no stop).
TEST(TrackerMode, PortamentoDownStopsOnceAt31999) {
  for (PlaybackMode mode : {playViewer, playTracker}) {
    XmModule module = basicModule(1, 2);
    module.tempo = 31;
    cellOf(module, 0, 0, 0) = XmCell{1, 1, 0, 0, 0};  // C-0: period 7680
    cellOf(module, 0, 1, 0) = XmCell{0, 0, 0, 2, 0xFF};
    Machine m;
    ASSERT_TRUE(m.load(module, mode));
    m.ticks(31);
    std::vector<int64_t> periods;
    for (int32_t tick = 0; tick <= 30; ++tick) {
      m.tick();
      if (tick == 23 || tick == 24 || tick == 25 || tick == 30) periods.push_back(m.channel(0).period);
    }
    std::vector<int64_t> expected = mode == playTracker ? std::vector<int64_t>{31140, 31999, 33019, 38119}
                                                        : std::vector<int64_t>{31140, 32160, 33180, 38280};
    EXPECT_EQ(periods, expected) << (mode == playTracker ? "tracker" : "viewer");
  }
}

// G00 beside a note: the channels left of the command have their volume for the row's first
// tick before the command is read, so they sound on that tick and fall silent on the next;
// the command's own channel and those right of it are silent from the first tick.
TEST(TrackerMode, GlobalVolumeSetReachesChannelsLeftOfItOnTheNextTick) {
  XmModule module = basicModule(3, 4);
  for (int32_t c = 0; c < 3; ++c) cellOf(module, 0, 0, c) = XmCell{49, 1, 0x50, 0, 0};
  cellOf(module, 0, 0, 1).effect = 16;  // G00 on the middle channel
  Machine m;
  ASSERT_TRUE(m.load(module, playTracker));
  std::vector<int32_t> ticks[3];
  for (int t = 0; t < 2; ++t) {
    m.tick();
    for (int32_t c = 0; c < 3; ++c) ticks[c].push_back(m.channel(c).voice->finalVolume);
  }
  EXPECT_EQ(ticks[0], (std::vector<int32_t>{trackerVolumeOne, 0}));
  EXPECT_EQ(ticks[1], (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(ticks[2], (std::vector<int32_t>{0, 0}));
}

TEST(TrackerMode, GlobalVolumeReachesEveryChannel) {
  XmModule module = basicModule(2, 4);
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0x50, 0, 0};
  cellOf(module, 0, 0, 1) = XmCell{0, 0, 0, 17, 0x08};  // H08: 8 down a later tick
  for (PlaybackMode mode : {playViewer, playTracker}) {
    Machine m;
    ASSERT_TRUE(m.load(module, mode));
    std::vector<int32_t> volumes;
    for (int t = 0; t < 7; ++t) {
      m.tick();
      volumes.push_back(m.channel(0).voice->finalVolume);
    }
    int32_t full = mode == playTracker ? trackerVolumeOne : 128;
    // Channel 0 goes before channel 1 in each tick, so it sees the slide a tick later.
    std::vector<int32_t> expected = mode == playTracker
                                        ? std::vector<int32_t>{full, full, full * 56 / 64, full * 48 / 64, full * 40 / 64,
                                                               full * 32 / 64, full * 24 / 64}
                                        : std::vector<int32_t>{full, full, full, full, full, full, 48};
    EXPECT_EQ(volumes, expected) << (mode == playTracker ? "tracker" : "viewer");
  }
}

// Effect L before the envelope's first point (an envelope that starts after tick 0) once
// left the position outside the envelope, and later ticks pushed the output out of its
// range. The position is the first point's, in both modes: L05 plays as L10 does.
TEST(TrackerMode, EnvelopePositionBeforeTheFirstPoint) {
  for (PlaybackMode mode : {playViewer, playTracker}) {
    for (std::vector<XmEnvelopePoint> points : {std::vector<XmEnvelopePoint>{{10, 64}, {20, 0}},
                                                std::vector<XmEnvelopePoint>{{10, 0}, {20, 64}, {30, 8}}}) {
      std::vector<std::vector<int64_t>> outputs;
      for (uint8_t position : {0x05, 0x0A, 0x00}) {
        XmModule module = basicModule(1, 16);
        withVolumeEnvelope(module, points);
        cellOf(module, 0, 0, 0) = XmCell{49, 1, 0x50, 21, position};
        Machine m;
        ASSERT_TRUE(m.load(module, mode));
        std::vector<int64_t> out;
        for (int t = 0; t < 40; ++t) {
          m.tick();
          out.push_back(m.channel(0).volEnvOut);
          ASSERT_GE(m.channel(0).volEnvOut, 0);
          ASSERT_LE(m.channel(0).volEnvOut, 64);
          ASSERT_LE(m.channel(0).voice->finalVolume, mode == playTracker ? trackerVolumeOne : 128);
        }
        outputs.push_back(out);
      }
      EXPECT_EQ(outputs[0].front(), points[0].y);
      EXPECT_EQ(outputs[0], outputs[1]);
      EXPECT_EQ(outputs[2], outputs[1]);
    }
  }
}

}  // namespace

// X6y, OpenMPT's fine pattern delay: in the tracker's rules a module OpenMPT saved plays the
// row y ticks longer, the channels' X6y added and each repetition of EEy lengthened; other
// trackers' modules, FastTracker 2's among them (and the viewer), ignore it.
TEST(TrackerMode, FinePatternDelayInOtherTrackersModules) {
  struct Case {
    const char* tracker;
    PlaybackMode mode;
    int32_t firstRowTicks;
  };
  // Speed 3; row 0: X62 and X61 on two channels and EE1 on the third.
  const Case cases[] = {
      {"OpenMPT 1.31", playTracker, (3 + 2 + 1) * 2},
      {"FastTracker v2.00", playTracker, 3 * 2},
      {"MilkyTracker 1.04", playTracker, 3 * 2},
      {"OpenMPT 1.31", playViewer, 3 * 2},
  };
  for (const Case& k : cases) {
    XmModule module = basicModule(3, 2);
    module.trackerName = k.tracker;
    module.tempo = 3;
    cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 33, 0x62};
    cellOf(module, 0, 0, 1) = XmCell{0, 0, 0, 33, 0x61};
    cellOf(module, 0, 0, 2) = XmCell{0, 0, 0, 0xE, 0xE1};
    Machine m;
    ASSERT_TRUE(m.load(module, k.mode));
    int32_t ticks = 0;
    while (ticks < 40) {
      m.tick();
      if (m.song().row != 0) break;
      ++ticks;
    }
    EXPECT_EQ(ticks, k.firstRowTicks) << k.tracker << (k.mode == playTracker ? " (tracker)" : " (viewer)");
  }
}
