// The effect handlers, in three tables chosen by effect number (and by x for effect E's
// first tick), and the volume column. Memories keep the last non-zero parameter where the
// effect says so.
#include "music/effects.h"

#include "music/envelope.h"
#include "music/pitch.h"

namespace {

// Steps that several effects share.
int32_t retriggerVolume(uint8_t code, int32_t v);
void volumeSlide(Channel& channel);
void portaStep(Channel& channel, bool tracker);
bool tremorStep(Channel& channel);  // true when this tick is silent

// Periods move by slides without a limit of their own; they are kept within this, which
// no slide reaches in hours of playing, so that the arithmetic cannot overflow.
constexpr int32_t periodLimit = 1 << 30;
constexpr int32_t lowestPortaUpPeriod = 56;

int32_t slidPeriod(int32_t period, int32_t change) {
  int64_t result = int64_t(period) + change;
  if (result > periodLimit) return periodLimit;
  if (result < -periodLimit) return -periodLimit;
  return int32_t(result);
}

uint8_t param(const EffectCall& call) { return call.cell.param; }

void nothing(EffectCall&) {}

// ---- Tick 0 ----

void portaUpRow(EffectCall& call) {
  if (param(call)) call.channel.portaUpMemory = param(call);
}

void portaDownRow(EffectCall& call) {
  if (param(call)) call.channel.portaDownMemory = param(call);
}

// Beside the volume column's portamento the tracker ignores 3xx's parameter (the two then
// step twice a tick at the column's speed).
bool columnPorta(const EffectCall& call) { return call.song.mode == playTracker && call.cell.volume >= 0xF0; }

// The tracker's portamento target is set only by a note beside the portamento; the viewer's
// is the last note's.
void takePortaTarget(EffectCall& call) {
  bool note = call.cell.note >= 1 && call.cell.note <= noteCount;
  if (call.song.mode != playTracker || note) call.channel.portaTarget = call.channel.notePeriod;
}

void tonePortaRow(EffectCall& call) {
  Channel& c = call.channel;
  if (param(call) && !columnPorta(call)) c.portaSpeed = param(call);
  takePortaTarget(call);
  c.updateFlags &= uint8_t(~(updatePitch | updateTrigger));
}

void vibratoRow(EffectCall& call) {
  if (call.x) call.channel.vibSpeed = call.x;
  if (call.y) call.channel.vibDepth = call.y;
  applyVibrato(call.channel);
}

void tonePortaVolumeSlideRow(EffectCall& call) {
  Channel& c = call.channel;
  if (param(call)) c.volSlideMemory = param(call);
  takePortaTarget(call);
  c.updateFlags &= uint8_t(~(updatePitch | updateTrigger));
}

void vibratoVolumeSlideRow(EffectCall& call) {
  if (param(call)) call.channel.volSlideMemory = param(call);
  applyVibrato(call.channel);
}

void tremoloRow(EffectCall& call) {
  if (call.x) call.channel.tremSpeed = call.x;
  if (call.y) call.channel.tremDepth = call.y;
}

// FastTracker 2 ramps a panning set over the tick; OpenMPT over 5 ms, as a volume set.
uint8_t panningSetFlags(const Song& song) { return song.openMpt ? updatePanning | updateQuickVolume : updatePanning; }

void setPanningRow(EffectCall& call) {
  call.channel.channelPanning = param(call);
  call.channel.updateFlags |= panningSetFlags(call.song);
}

void sampleOffsetRow(EffectCall& call) {
  Channel& c = call.channel;
  if (param(call)) c.offsetMemory = int32_t(param(call)) * 256;
  uint64_t end = uint64_t(call.sample.loopStart) + call.sample.loopLength;
  bool inside = uint64_t(uint32_t(c.offsetMemory)) < end;
  // The tracker's offset belongs to the row's note: without one it waits for nothing, and a
  // note whose offset lies past the sample's end starts silent.
  if (call.song.mode == playTracker) {
    if (!(c.updateFlags & updateTrigger)) return;
    if (inside)
      c.voice->startOffset = uint32_t(c.offsetMemory);
    else
      c.updateFlags |= updateSilentTrigger;
    return;
  }
  if (inside) {
    c.voice->startOffset = uint32_t(c.offsetMemory);
  } else {
    c.updateFlags &= uint8_t(~updateTrigger);
    c.updateFlags |= updateRewind;
  }
}

void volumeSlideRow(EffectCall& call) {
  if (param(call)) call.channel.volSlideMemory = param(call);
}

void positionJumpRow(EffectCall& call) {
  Song& song = call.song;
  song.nextOrder = param(call) < song.songLength ? param(call) : 0;
  song.nextRow = 0;
  call.jumpSeen = true;
}

void setVolumeRow(EffectCall& call) {
  call.channel.channelVolume = param(call) > 64 ? 64 : param(call);
  call.channel.updateFlags |= updateQuickVolume;
}

void patternBreakRow(EffectCall& call) {
  Song& song = call.song;
  song.nextRow = 10 * call.x + call.y;
  if (!call.jumpSeen) song.nextOrder = song.orderPos + 1 < song.songLength ? song.orderPos + 1 : 0;
}

void extendedRow(EffectCall& call) { extendedRowEffects[call.x](call); }

void speedTempoRow(EffectCall& call) {
  if (param(call) < 32)
    call.song.speed = param(call);
  else
    setBpm(call.song, param(call));
}

void globalVolumeRow(EffectCall& call) { call.song.globalVolume = param(call) > 64 ? 64 : param(call); }

void globalVolumeSlideRow(EffectCall& call) {
  if (param(call)) call.song.globalSlideMemory = param(call);
}

void envelopePositionRow(EffectCall& call) {
  Channel& c = call.channel;
  const Instrument& in = call.instrument;
  setVolumeEnvelopePosition(c, in, param(call));
  // The tracker's Lxx onto a held note's sustain point holds it there.
  bool sustain = (in.volumeType & envelopeOn) && (in.volumeType & envelopeSustain) && in.volumeSustain < in.volumePoints;
  if (call.song.mode == playTracker && sustain && c.keyOff == 0 && in.volumeEnvelope[in.volumeSustain].x == param(call)) {
    c.volEnvPoint = in.volumeSustain;
    c.volEnvTick = param(call);
    c.volEnvOut = in.volumeEnvelope[in.volumeSustain].y;
    c.volEnvDone = 0;
  }
}

void panningSlideRow(EffectCall& call) {
  if (!param(call)) return;
  call.channel.panSlideMemory = param(call);
  call.channel.updateFlags |= updatePanning;
}

// Rxy in the tracker's rules: one more tick counted; at y the count starts again, the
// volume changes by x (then a volume or panning set in the volume column wins) and the note
// starts again.
void trackerRetriggerStep(EffectCall& call) {
  Channel& c = call.channel;
  int32_t count = c.retrigCount + 1;
  if (count < c.retrigInterval) {
    c.retrigCount = uint8_t(count);
    return;
  }
  c.retrigCount = 0;
  int32_t v = c.channelVolume < 0 ? 0 : c.channelVolume > 64 ? 64 : c.channelVolume;
  if (c.retrigVolume == 0x6)
    v = (v >> 1) + (v >> 3) + (v >> 4);
  else
    v = retriggerVolume(c.retrigVolume, v);
  c.channelVolume = v < 0 ? 0 : v > 64 ? 64 : v;
  uint8_t volume = call.cell.volume;
  if (volume >= 0x10 && volume <= 0x50) c.channelVolume = volume - 0x10;
  if (volume >> 4 == 0xC) {
    c.channelPanning = (volume & 0x0F) * 16;
    c.updateFlags |= updatePanning;
  }
  c.updateFlags |= updateTrigger | updateVolume;
}

// The tracker keeps x and y apart (a 0 recalls that half) and counts the row's first tick
// too, unless the volume column's value (the volume it sets, or its command's parameter) is
// not 0.
void multiRetriggerRow(EffectCall& call) {
  if (call.song.mode == playTracker) {
    Channel& c = call.channel;
    if (call.x) c.retrigVolume = call.x;
    if (call.y) c.retrigInterval = call.y;
    uint8_t v = call.cell.volume;
    int32_t columnValue = v >= 0x10 && v <= 0x50 ? v - 0x10 : v & 0x0F;
    if (columnValue == 0) trackerRetriggerStep(call);
    return;
  }
  if (!param(call)) return;
  call.channel.retrigVolume = call.x;
  call.channel.retrigInterval = call.y;
}

void tremorRow(EffectCall& call) {
  Channel& c = call.channel;
  if (param(call)) {
    c.tremorOn = call.x;
    c.tremorOff = call.y;
  }
  // The tracker's tremor counts the later ticks only: a row's first tick stays as the last
  // tick left it.
  if (call.song.mode == playTracker) {
    // A volume command on the row's first tick lets the note sound on that tick.
    bool volumeSet = (call.cell.volume >= 0x10 && call.cell.volume <= 0x50) || call.cell.instrument != 0;
    if (volumeSet) c.tremorMuted = 0;
    if (c.tremorMuted) c.volumeOffset = -c.channelVolume;
    c.updateFlags |= updateVolume | updateQuickVolume;
    return;
  }
  tremorStep(c);
}

void extraFinePortaRow(EffectCall& call) {
  Channel& c = call.channel;
  if (call.x == 1) {
    if (call.y) c.xfinePortaUpMemory = call.y;
    c.period = slidPeriod(c.period, -int32_t(c.xfinePortaUpMemory));
  } else if (call.x == 2) {
    if (call.y) c.xfinePortaDownMemory = call.y;
    c.period = slidPeriod(c.period, c.xfinePortaDownMemory);
  } else if (call.x == 6 && call.song.openMpt) {
    // X6y in OpenMPT, which extends the format (FastTracker 2 has no such command): the row
    // lasts y ticks longer, the channels' delays added together.
    call.song.finePatternDelay += call.y;
  }
}

// ---- Effect E, tick 0 ----

void finePortaUpRow(EffectCall& call) {
  Channel& c = call.channel;
  if (call.y) c.finePortaUpMemory = call.y;
  c.period = slidPeriod(c.period, -4 * int32_t(c.finePortaUpMemory));
}

void finePortaDownRow(EffectCall& call) {
  Channel& c = call.channel;
  if (call.y) c.finePortaDownMemory = call.y;
  c.period = slidPeriod(c.period, 4 * int32_t(c.finePortaDownMemory));
}

// E3y: the tracker's tone portamento then sounds in whole semitones from its target (on the
// linear table; the slide itself goes on in its steps).
void glissandoRow(EffectCall& call) {
  if (call.song.mode == playTracker && (call.song.flags & songLinearFlag)) call.channel.glissando = call.y;
}

void vibratoWaveformRow(EffectCall& call) { call.channel.waveControl = uint8_t((call.channel.waveControl & 0xF0) | call.y); }

void setFinetuneRow(EffectCall& call) {
  // The tracker's E5y tunes the row's note alone, by (y - 8) eighths of a semitone (the
  // finetune (y - 8) x 16); without a note it does nothing, and the sample keeps its own.
  if (call.song.mode == playTracker) {
    const PatternCell& cell = call.cell;
    if (cell.note < 1 || cell.note > noteCount) return;
    Channel& c = call.channel;
    int32_t r = int32_t((uint32_t(uint8_t(call.sample.relativeNote)) + cell.note) % 256) - 1;
    c.noteFinetune = int8_t((int32_t(call.y) - 8) * 16);
    c.notePeriod = songNotePeriod(call.song, r, c.noteFinetune);
    if (cell.volume >= 0xF0)
      c.portaTarget = c.notePeriod;  // the volume column's portamento glides to it
    else
      c.period = c.notePeriod;
    return;
  }
  // The finetune is the sample's own; where the keymap names none there is nothing to set.
  if (Sample* sample = keyedSample(call.instrument, call.channel)) sample->finetune = int8_t(call.y);
}

void patternLoopRow(EffectCall& call) {
  Channel& c = call.channel;
  if (call.y == 0) {
    c.loopRow = call.song.row;
    return;
  }
  int32_t n = c.loopCount != 0 ? c.loopCount : call.y + 1;
  n -= 1;
  c.loopCount = n;
  if (n != 0) call.song.nextRow = c.loopRow;
}

void tremoloWaveformRow(EffectCall& call) { call.channel.waveControl = uint8_t((call.channel.waveControl & 0x0F) | call.y << 4); }

void finePanningRow(EffectCall& call) {
  call.channel.channelPanning = call.y * 16;
  call.channel.updateFlags |= panningSetFlags(call.song);
}

// The tracker keeps EAy's and EBy's memories apart; the viewer shares one.
void fineVolumeUpRow(EffectCall& call) {
  Channel& c = call.channel;
  if (call.song.mode == playTracker) {
    if (call.y) c.fineVolUpMemory = call.y;
    c.channelVolume += c.fineVolUpMemory;
    return;
  }
  if (call.y) call.channel.fineVolSlideMemory = int8_t(-int32_t(call.y));
  call.channel.channelVolume -= call.channel.fineVolSlideMemory;
}

void fineVolumeDownRow(EffectCall& call) {
  Channel& c = call.channel;
  if (call.song.mode == playTracker) {
    if (call.y) c.fineVolDownMemory = call.y;
    c.channelVolume -= c.fineVolDownMemory;
    return;
  }
  if (call.y) call.channel.fineVolSlideMemory = int8_t(call.y);
  call.channel.channelVolume -= call.channel.fineVolSlideMemory;
}

void noteDelayRow(EffectCall& call) {
  Channel& c = call.channel;
  if (call.song.mode == playTracker && call.y == 0) return;  // the tracker's ED0 delays nothing
  c.period = call.savedPeriod;
  c.channelVolume = call.savedVolume;
  c.channelPanning = call.savedPanning;
  c.updateFlags = 0;
}

// E90 in the tracker's rules: the note starts again on the row's first tick (E9y with y > 0
// retriggers on the later ticks only).
void retriggerRow(EffectCall& call) {
  if (call.song.mode != playTracker || call.y != 0) return;
  call.channel.updateFlags |= updateTrigger | updateVolume | updatePitch;
}

void patternDelayRow(EffectCall& call) { call.song.patternDelay = call.y * call.song.speed; }

// EC0 in the tracker's rules cuts the note on the row's first tick (ECy with y > 0 on the
// later ticks only, as in the viewer's, where EC0 does nothing).
void noteCutRow(EffectCall& call) {
  if (call.song.mode != playTracker || call.y != 0) return;
  call.channel.channelVolume = 0;
  call.channel.updateFlags |= updateVolume | updateQuickVolume;
}

// ---- Later ticks ----

// The tracker's arpeggio note on the linear table: the period rounded to the nearest
// semitone at the sample's finetune (in sixteenths of a semitone, as the tracker's table
// steps), n semitones up, held within the table's top, a quarter of a semitone below B-7.
int32_t trackerArpeggioPeriod(int32_t period, int32_t n, int32_t finetune) {
  constexpr int32_t topIndex = 8 * 12 * 16 + 15;  // the table's last entry
  int32_t fine = (finetune >> 3) + 16;             // 0..31: the finetune's entry
  // Entry i of the table is period 7744 - 4i; the nearest note at this finetune.
  int64_t entry = (int64_t(7744) - period) / 4;
  int64_t semitone = entry - fine >= 0 ? (entry - fine + 8) / 16 : -((fine - entry + 7) / 16);
  int64_t index = fine + 16 * (semitone + n);
  if (index > topIndex) index = topIndex;
  if (index < 0) index = 0;
  return int32_t(7744 - 4 * index);
}

void arpeggioTick(EffectCall& call) {
  if (!param(call)) return;
  Channel& c = call.channel;
  const Song& song = call.song;
  // The viewer takes the order from the tick; the tracker counts the row's ticks down from
  // the speed, so its order depends on the speed (at speed 5: x, none, y, x).
  int32_t t = song.tick % 3;
  if (song.mode == playTracker && song.speed > 0) {
    // The tracker's order table has 16 entries (0, 1, 2, 0, ...); at higher speeds it reads
    // on into the next table, whose first value plays the note and the rest y.
    int32_t index = song.speed - song.tick % song.speed;
    t = index < 16 ? index % 3 : index == 16 ? 0 : 2;
  }
  if (t != 0) {
    int32_t n = t == 1 ? call.x : call.y;
    int32_t finetune = call.sample.finetune;
    if (song.mode == playTracker && (song.flags & songLinearFlag))
      c.periodOffset = c.period - trackerArpeggioPeriod(c.period, n, c.noteFinetune);
    else if (song.flags & songLinearFlag)
      c.periodOffset = n * 64;
    else
      c.periodOffset = songAmigaPeriod(song, c.realNote + n, finetune) - songAmigaPeriod(song, c.realNote, finetune);
  }
  c.updateFlags |= updatePitch;
}

// The tracker's linear slides on its 16-bit period: up stops at 1; down stops at 31999 when
// it lands in 32000..32767, and past that (a 16-bit sign) slides on and wraps at 65536.
bool trackerLinear(const EffectCall& call) {
  return call.song.mode == playTracker && (call.song.flags & songLinearFlag);
}

int32_t trackerSlidPeriod(int32_t period, int32_t change) {
  int32_t p = (period + change) & 0xFFFF;
  int16_t sign = int16_t(uint16_t(p));
  if (change < 0 && sign < 1) return 1;
  if (change > 0 && sign >= 32000) return 31999;
  return p;
}

void portaUpTick(EffectCall& call) {
  Channel& c = call.channel;
  if (trackerLinear(call)) {
    c.period = trackerSlidPeriod(c.period, -4 * int32_t(c.portaUpMemory));
    c.periodOffset = 0;
    c.updateFlags |= updatePitch;
    return;
  }
  c.period = slidPeriod(c.period, -4 * int32_t(c.portaUpMemory));
  if (c.period < lowestPortaUpPeriod) c.period = lowestPortaUpPeriod;
  c.periodOffset = 0;
  c.updateFlags |= updatePitch;
}

void portaDownTick(EffectCall& call) {
  Channel& c = call.channel;
  c.period = trackerLinear(call) ? trackerSlidPeriod(c.period, 4 * int32_t(c.portaDownMemory))
                                 : slidPeriod(c.period, 4 * int32_t(c.portaDownMemory));
  c.periodOffset = 0;
  c.updateFlags |= updatePitch;
}

void tonePortaTick(EffectCall& call) { portaStep(call.channel, call.song.mode == playTracker); }

void vibratoTick(EffectCall& call) {
  applyVibrato(call.channel);
  advanceVibrato(call.channel);
}

void tonePortaVolumeSlideTick(EffectCall& call) {
  portaStep(call.channel, call.song.mode == playTracker);
  volumeSlide(call.channel);
}

void vibratoVolumeSlideTick(EffectCall& call) {
  applyVibrato(call.channel);
  advanceVibrato(call.channel);
  volumeSlide(call.channel);
}

void tremoloTick(EffectCall& call) { applyTremolo(call.channel, call.song.mode == playTracker); }

void volumeSlideTick(EffectCall& call) { volumeSlide(call.channel); }

// The tracker's EDy on a later tick: nothing before tick y (the note playing goes on, its
// slides too) nor for a delay the speed does not reach, however long a pattern delay makes
// the row. On tick y the cell's note plays (the last note when it has none); a note without
// an instrument keeps the channel's volume and panning, a key-off only starts the envelopes
// again. Of the volume column only a volume or a panning set acts then.
void trackerNoteDelayTick(EffectCall& call, int32_t tick) {
  Channel& c = call.channel;
  if (call.y >= call.song.speed || tick != call.y) return;
  if (call.cell.note >= 97) {
    trackerDelayedKeyOff(c, call.instrument);
    // An instrument number then gives the playing sample's volume and panning back.
    const Sample* playing = c.voice->sample && c.voice->sample != &silentSample ? c.voice->sample : &call.sample;
    if (call.cell.instrument != 0) {
      c.channelVolume = playing->volume;
      c.channelPanning = playing->panning;
    }
  } else {
    int32_t volume = c.channelVolume, panning = c.channelPanning;
    resetInstrument(c, call.sample);
    if (call.cell.instrument != 0) {
      c.settingsIndex = c.instrumentIndex;
    } else {
      c.channelVolume = volume;
      c.channelPanning = panning;
    }
    c.period = c.notePeriod;
    c.updateFlags |= updateTrigger | updatePitch;
    // The envelopes take their first step on this tick, as on a row's first.
    const Instrument& in = settingsInstrument(call.song, c);
    if (in.volumeType & envelopeOn) stepEnvelope(c, in, volumeEnvelopeKind);
    if (in.panningType & envelopeOn) stepEnvelope(c, in, panningEnvelopeKind);
  }
  uint8_t v = call.cell.volume;
  if (v >= 0x10 && v <= 0x50) c.channelVolume = v - 0x10;
  if (v >> 4 == 0xC) {
    c.channelPanning = (v & 0x0F) * 16;
    c.updateFlags |= updatePanning;
  }
  c.updateFlags |= updateVolume;
}

// Effect E's later ticks: retrigger, note cut and note delay act; the rest do nothing.
void extendedTick(EffectCall& call) {
  Channel& c = call.channel;
  int32_t tick = call.song.tick;
  // The tracker counts these ticks within each repetition of a row a pattern delay repeats.
  if (call.song.mode == playTracker && call.song.speed > 0) tick %= call.song.speed + call.song.finePatternDelay;
  switch (call.x) {
    case 0x9:  // E9y retrigger note
      if (call.y && tick % call.y == 0) c.updateFlags |= updateTrigger | updateVolume | updatePitch;
      break;
    case 0xC:  // ECy note cut
      if (tick == call.y) {
        c.channelVolume = 0;
        c.updateFlags |= updateVolume | updateQuickVolume;
      }
      break;
    case 0xD:  // EDy note delay
      if (call.song.mode == playTracker) {
        trackerNoteDelayTick(call, tick);
      } else if (tick == call.y) {
        resetInstrument(c, call.sample);
        c.period = c.notePeriod;
        c.updateFlags |= updateTrigger | updatePitch;
        volumeColumnRow(call, call.cell.volume);
      } else {
        c.updateFlags = 0;
      }
      break;
    default:
      break;
  }
}

// A slide's step within 0..top: up by the memory's x, or down by its y when x is 0.
int32_t slidWithin(int32_t value, uint8_t memory, int32_t top) {
  uint8_t x = memory >> 4;
  uint8_t y = memory & 0x0F;
  if (x) return value + x > top ? top : value + x;
  return value - y < 0 ? 0 : value - y;
}

void globalVolumeSlideTick(EffectCall& call) {
  call.song.globalVolume = slidWithin(call.song.globalVolume, call.song.globalSlideMemory, 64);
}

void panningSlideTick(EffectCall& call) {
  Channel& c = call.channel;
  c.channelPanning = slidWithin(c.channelPanning, c.panSlideMemory, 255);
  c.updateFlags |= updatePanning;
}

int32_t retriggerVolume(uint8_t code, int32_t v) {
  switch (code) {
    case 0x1: return v - 1;
    case 0x2: return v - 2;
    case 0x3: return v - 4;
    case 0x4: return v - 8;
    case 0x5: return v - 16;
    case 0x6: return 2 * v / 3;
    case 0x7: return v >> 1;
    case 0x9: return v + 1;
    case 0xA: return v + 2;
    case 0xB: return v + 4;
    case 0xC: return v + 8;
    case 0xD: return v + 16;
    case 0xE: return (3 * v) >> 1;
    case 0xF: return 2 * v;
    default: return v;  // 0 and 8
  }
}

void multiRetriggerTick(EffectCall& call) {
  if (call.song.mode == playTracker) {
    trackerRetriggerStep(call);
    return;
  }
  Channel& c = call.channel;
  if (c.retrigInterval == 0 || call.song.tick % c.retrigInterval != 0) return;
  c.updateFlags |= updateTrigger;
  if (c.retrigVolume == 0) return;
  c.updateFlags |= updateVolume;
  c.channelVolume = retriggerVolume(c.retrigVolume, c.channelVolume);
}

// The tracker's tremor: a count down and a phase (tremorCount's top bit: sounding). Each
// later tick takes one off the count; past zero the phase turns and the count starts again
// from the parameter's x (sounding) or y (silent), so Txy sounds x + 1 ticks and is silent
// y + 1. An instrument number clears both, so the next tick starts a sounding phase.
bool trackerTremorStep(Channel& c) {
  constexpr uint8_t sounding = 0x80;
  uint8_t phase = c.tremorCount & sounding;
  int32_t count = int32_t(c.tremorCount & 0x7F) - 1;
  if (count < 0) {
    phase ^= sounding;
    count = phase ? c.tremorOn : c.tremorOff;
  }
  c.tremorCount = uint8_t(phase | count);
  c.updateFlags |= updateVolume | updateQuickVolume;
  if (!phase) c.volumeOffset = -c.channelVolume;
  return !phase;
}

void tremorTick(EffectCall& call) {
  Channel& c = call.channel;
  c.tremorMuted = call.song.mode == playTracker ? trackerTremorStep(c) : tremorStep(c);
}

// Kxx in the tracker's rules releases the note on tick xx (K00 on the row's first tick, in
// processRow); the viewer releases on tick 0 whatever xx is.
void keyOffTick(EffectCall& call) {
  if (call.song.mode != playTracker || call.song.tick != param(call)) return;
  trackerKeyOff(call.channel, call.instrument);
}

}  // namespace

const EffectHandler rowEffects[rowEffectCount] = {
    nothing,                  // 0x0 arpeggio: nothing on tick 0
    portaUpRow,               // 0x1 portamento up
    portaDownRow,             // 0x2 portamento down
    tonePortaRow,             // 0x3 tone portamento
    vibratoRow,               // 0x4 vibrato
    tonePortaVolumeSlideRow,  // 0x5 tone portamento and volume slide
    vibratoVolumeSlideRow,    // 0x6 vibrato and volume slide
    tremoloRow,               // 0x7 tremolo
    setPanningRow,            // 0x8 set panning
    sampleOffsetRow,          // 0x9 sample offset
    volumeSlideRow,           // 0xA volume slide
    positionJumpRow,          // 0xB position jump
    setVolumeRow,             // 0xC set volume
    patternBreakRow,          // 0xD pattern break
    extendedRow,              // 0xE extended, by x
    speedTempoRow,            // 0xF speed or tempo
    globalVolumeRow,          // G set global volume
    globalVolumeSlideRow,     // H global volume slide
    nothing,                  // I
    nothing,                  // J
    nothing,                  // K key off: processRow releases the note
    envelopePositionRow,      // L set envelope position
    nothing,                  // M
    nothing,                  // N
    nothing,                  // O
    panningSlideRow,          // P panning slide
    nothing,                  // Q
    multiRetriggerRow,        // R multi retrigger
    nothing,                  // S
    tremorRow,                // T tremor
    nothing,                  // U
    nothing,                  // V
    nothing,                  // W
    extraFinePortaRow,        // X extra fine portamento (X1y up, X2y down)
};

const EffectHandler tickEffects[tickEffectCount] = {
    arpeggioTick,              // 0x0 arpeggio
    portaUpTick,               // 0x1 portamento up
    portaDownTick,             // 0x2 portamento down
    tonePortaTick,             // 0x3 tone portamento
    vibratoTick,               // 0x4 vibrato
    tonePortaVolumeSlideTick,  // 0x5 tone portamento and volume slide
    vibratoVolumeSlideTick,    // 0x6 vibrato and volume slide
    tremoloTick,               // 0x7 tremolo
    nothing,                   // 0x8 set panning
    nothing,                   // 0x9 sample offset
    volumeSlideTick,           // 0xA volume slide
    nothing,                   // 0xB position jump
    nothing,                   // 0xC set volume
    nothing,                   // 0xD pattern break
    extendedTick,              // 0xE extended: E9 retrigger, EC note cut, ED note delay
    nothing,                   // 0xF speed or tempo
    nothing,                   // G set global volume
    globalVolumeSlideTick,     // H global volume slide
    nothing,                   // I
    nothing,                   // J
    keyOffTick,                // K key off: on tick xx in the tracker's rules
    nothing,                   // L set envelope position
    nothing,                   // M
    nothing,                   // N
    nothing,                   // O
    panningSlideTick,          // P panning slide
    nothing,                   // Q
    multiRetriggerTick,        // R multi retrigger
    nothing,                   // S
    tremorTick,                // T tremor
};

const EffectHandler extendedRowEffects[extendedEffectCount] = {
    nothing,             // E0y
    finePortaUpRow,      // E1y fine portamento up
    finePortaDownRow,    // E2y fine portamento down
    glissandoRow,        // E3y glissando control (the tracker's rules)
    vibratoWaveformRow,  // E4y vibrato waveform
    setFinetuneRow,      // E5y set finetune
    patternLoopRow,      // E6y pattern loop
    tremoloWaveformRow,  // E7y tremolo waveform
    finePanningRow,      // E8y set panning
    retriggerRow,        // E9y retrigger note: later ticks (E90 tick 0 in the tracker's rules)
    fineVolumeUpRow,     // EAy fine volume slide up
    fineVolumeDownRow,   // EBy fine volume slide down
    noteCutRow,          // ECy note cut: later ticks (EC0 tick 0 in the tracker's rules)
    noteDelayRow,        // EDy note delay
    patternDelayRow,     // EEy pattern delay
    nothing,             // EFy
};

namespace {

void volumeSlide(Channel& channel) {
  uint8_t x = channel.volSlideMemory >> 4;
  uint8_t y = channel.volSlideMemory & 0x0F;
  if (x)
    channel.channelVolume += x;
  else
    channel.channelVolume -= y;
  channel.updateFlags |= updateVolume;
}

}  // namespace

namespace {

// The tracker's portamento without a target yet (no note beside one so far) does nothing.
void portaStep(Channel& channel, bool tracker) {
  if (tracker && channel.portaTarget == 0) return;
  channel.periodOffset = 0;
  channel.updateFlags |= updatePitch;
  int32_t s = int32_t(channel.portaSpeed) * 4;
  if (channel.period < channel.portaTarget) {
    channel.period = channel.portaTarget - channel.period < s ? channel.portaTarget : channel.period + s;
  } else {
    channel.period = channel.period - channel.portaTarget < s ? channel.portaTarget : channel.period - s;
  }
  if (channel.glissando) {
    int64_t d = int64_t(channel.period) - channel.portaTarget;
    int64_t steps = d >= -32 ? (d + 32) / 64 : -((-d - 32 + 63) / 64);
    channel.periodOffset = int32_t(d - 64 * steps);
  }
}

}  // namespace

namespace {

bool tremorStep(Channel& channel) {
  channel.updateFlags |= updateVolume;
  int32_t c = channel.tremorCount;
  bool silent = c > channel.tremorOn;
  if (silent) channel.volumeOffset = -channel.channelVolume;
  c += 1;
  if (c > channel.tremorOn + 1 + channel.tremorOff) c = 0;
  channel.tremorCount = uint8_t(c);
  return silent;
}

}  // namespace

// Volume column panning slides do not clamp: updateVoice clamps what reaches the voice.
// They are kept within a range no slide reaches in hours, so the sum cannot overflow.
namespace {
constexpr int32_t panningLimit = 1 << 30;
void slidePanning(Channel& channel, int32_t change) {
  int64_t result = int64_t(channel.channelPanning) + change;
  if (result > panningLimit) result = panningLimit;
  if (result < -panningLimit) result = -panningLimit;
  channel.channelPanning = int32_t(result);
  channel.updateFlags |= updatePanning;
}
// The tracker's volume column panning slides stay within 0..255, and D0 (left by 0) takes
// the panning to 0: the tracker adds 256 - x and keeps only a sum that overflows.
void trackerColumnPanSlide(Channel& channel, int32_t x, bool right) {
  int32_t p = channel.channelPanning < 0 ? 0 : channel.channelPanning > 255 ? 255 : channel.channelPanning;
  if (right) {
    p = p + x > 255 ? 255 : p + x;
  } else {
    int32_t sum = p + ((256 - x) & 0xFF);
    p = sum < 256 ? 0 : sum - 256;
  }
  channel.channelPanning = p;
  channel.updateFlags |= updatePanning;
}
}  // namespace

void volumeColumnRow(EffectCall& call, uint8_t volume) {
  Channel& c = call.channel;
  uint8_t x = volume & 0x0F;
  if (volume >= 0x10 && volume <= 0x50) {
    c.channelVolume = volume - 0x10;
    c.updateFlags |= updateQuickVolume;
    return;
  }
  bool tracker = call.song.mode == playTracker;  // the tracker slides on the later ticks only
  switch (volume >> 4) {
    case 0x6: if (!tracker) c.channelVolume -= x; break;  // volume slide down
    case 0x7: if (!tracker) c.channelVolume += x; break;  // volume slide up
    case 0x8: c.channelVolume -= x; break;  // fine volume slide down
    case 0x9: c.channelVolume += x; break;  // fine volume slide up
    case 0xA: c.vibSpeed = x; break;        // vibrato speed
    case 0xB: c.vibDepth = x; break;        // vibrato
    case 0xC:                               // set panning
      c.channelPanning = x * 16;
      c.updateFlags |= panningSetFlags(call.song);
      break;
    case 0xD: slidePanning(c, -int32_t(x)); break;  // panning slide left
    case 0xE: slidePanning(c, x); break;            // panning slide right
    case 0xF:                                       // tone portamento
      if (x) c.portaSpeed = uint8_t(x * 16);
      c.updateFlags &= uint8_t(~updateTrigger);
      takePortaTarget(call);
      break;
    default: break;  // 0x00..0x0F and 0x51..0x5F do nothing
  }
}

void volumeColumnTick(EffectCall& call, uint8_t volume) {
  Channel& c = call.channel;
  uint8_t x = volume & 0x0F;
  switch (volume >> 4) {
    case 0x6:  // volume slide down
      c.channelVolume -= x;
      c.updateFlags |= updateVolume;
      break;
    case 0x7:  // volume slide up
      c.channelVolume += x;
      c.updateFlags |= updateVolume;
      break;
    case 0xB:  // vibrato (beside 4xy with y > 0, the tracker takes 4xy's depth)
      if (!(call.song.mode == playTracker && call.cell.effect == effectVibrato && (call.cell.param & 0x0F))) c.vibDepth = x;
      applyVibrato(c);
      advanceVibrato(c);
      break;
    case 0xD:  // panning slide left
      if (call.song.mode == playTracker)
        trackerColumnPanSlide(c, x, false);
      else
        slidePanning(c, -int32_t(x));
      break;
    case 0xE:  // panning slide right
      if (call.song.mode == playTracker)
        trackerColumnPanSlide(c, x, true);
      else
        slidePanning(c, x);
      break;
    case 0xF: portaStep(c, call.song.mode == playTracker); break;  // tone portamento
    default: break;
  }
}
