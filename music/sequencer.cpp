// The sequencer: the row's first tick (notes, instruments, key-offs, envelopes, the effects'
// first-tick actions), the later ticks, and the song position.
#include "music/sequencer.h"

#include "music/effects.h"
#include "music/handoff.h"
#include "music/envelope.h"
#include "music/pitch.h"

namespace {

// Plays a song one tick at a time. runTick takes the pending position, sends a row's first tick
// through processRow and rowChannel and lets advanceRow settle the next position; later ticks go
// through tickChannel. Both channel paths step the enabled envelopes, run the cell's volume column
// and effect, and finish in updateVoice. The Song and Channel records carry the state between
// ticks, so startPlayback has to prepare them before the first runTick.
constexpr uint8_t firstKeyOffNote = 97;

// Played where the song's order table names a pattern it does not have: empty, so the
// channels stay silent.
const Pattern emptyPattern = {64, 0, nullptr};
const PatternCell emptyCell = {};

bool isPortaCell(const PatternCell& cell) {
  return cell.effect == effectTonePorta || cell.effect == effectTonePortaVolumeSlide || cell.volume >= 0xF0;
}

// A cell whose commands set or slide the volume (the tracker's tremor mute ends there).
bool setsVolume(const PatternCell& cell) {
  uint8_t x = cell.param >> 4;
  bool column = cell.volume >= 0x10 && cell.volume < 0xA0;
  bool effect = cell.effect == effectSetVolume || cell.effect == effectVolumeSlide || cell.effect == effectTonePortaVolumeSlide ||
                cell.effect == effectVibratoVolumeSlide || (cell.effect == 0xE && (x == 0xA || x == 0xB));
  return column || effect || cell.instrument != 0;
}

const PatternCell& cellAt(const Song& song, const Pattern& pattern, int32_t channel) {
  // Cells lie row by row: in a song of 8 channels, row 2, channel 3 is entry 2 * 8 + 3 = 19. The
  // row test also covers a pattern of zero rows, where even row 0 does not exist.
  if (!pattern.cells || song.row < 0 || song.row >= pattern.rows) return emptyCell;
  return pattern.cells[int64_t(song.row) * song.channelCount + channel];
}

}  // namespace

const Pattern& currentPattern(const Song& song) {
  uint8_t number = song.orderTable[uint32_t(song.orderPos) % orderTableSize];
  if (number >= song.patternCount || !song.patterns) return emptyPattern;
  return song.patterns[number];
}

namespace {

void fadeOut(Channel& c, const Instrument& instrument) {
  c.fadeoutVolume -= instrument.fadeout;
  if (c.fadeoutVolume < 0) c.fadeoutVolume = 0;
}

void rowChannel(Song& song, Channel& c, Voice* voices, const PatternCell& written, bool& jumpSeen) {
  // The tracker's K00 ignores the note and the instrument beside it, and the tracker
  // ignores a note whose sample's relative note takes it out of its ten octaves (the
  // instrument number beside it stays); one that lands just below them, on real note -1,
  // starts the sample at the period the channel had (none yet: the sample stands still).
  PatternCell trackerCell = written;
  bool k00 = song.mode == playTracker && written.effect == effectKeyOff && written.param == 0;
  if (k00) trackerCell.note = trackerCell.instrument = 0;
  if (song.mode == playTracker && trackerCell.note >= 1 && trackerCell.note <= noteCount) {
    Channel probe = c;
    if (trackerCell.instrument >= 1 && trackerCell.instrument <= 128) probe.instrumentIndex = uint8_t(trackerCell.instrument - 1);
    probe.keyNote = uint8_t(trackerCell.note - 1);
    int32_t real = trackerCell.note + channelSample(channelInstrument(song, probe), probe).relativeNote;
    if (real < 0 || real >= 120) trackerCell.note = 0;
  }
  bool rewritten = trackerCell.note != written.note || trackerCell.instrument != written.instrument;
  const PatternCell& cell = rewritten ? trackerCell : written;
  uint8_t x = cell.param >> 4;
  uint8_t y = cell.param & 0x0F;
  bool porta = isPortaCell(cell);
  // A key-off note with an instrument number: the tracker takes the number for the next
  // note's sample and gives the playing sample's volume and panning back (below).
  bool offWithInstrument = song.mode == playTracker && cell.note >= firstKeyOffNote && cell.instrument != 0;
  if (!porta) {
    if (cell.instrument >= 1 && cell.instrument <= 128) c.instrumentIndex = uint8_t(cell.instrument - 1);
    if (cell.note >= 1 && cell.note <= noteCount) c.keyNote = uint8_t(cell.note - 1);
    if (cell.instrument >= 1 && cell.instrument <= 128 && cell.note >= 1 && cell.note <= noteCount)
      c.settingsIndex = c.instrumentIndex;
  }
  const Instrument& instrument = settingsInstrument(song, c);
  const Sample& sample = channelSample(channelInstrument(song, c), c);
  int32_t savedPeriod = c.period;
  int32_t savedVolume = c.channelVolume;
  int32_t savedPanning = c.channelPanning;
  if (cell.effect != effectTremolo && c.lastEffect == effectTremolo) c.channelVolume += c.volumeOffset;
  // The tracker's tremolo leaves a row's first tick as the tick before left it.
  bool tremoloHeld = song.mode == playTracker && cell.effect == effectTremolo && c.lastEffect == effectTremolo && !setsVolume(cell);
  c.lastEffect = cell.effect;
  if (!tremoloHeld) c.volumeOffset = 0;
  // So with the tracker's tremor: one that ends on a silent tick leaves the note muted
  // until a command sets or slides the volume.
  if (song.mode == playTracker) {
    if (c.tremorMuted && setsVolume(cell)) c.tremorMuted = 0;
    if (c.tremorMuted && cell.effect != effectTremor) c.volumeOffset = -c.channelVolume;
  } else if (cell.effect != effectTremor) {
    c.tremorMuted = 0;
  }
  c.periodOffset = 0;
  c.updateFlags = updatePitch | updateVolume;
  if (cell.note >= 1 && cell.note <= noteCount) {
    int32_t r = int32_t((uint32_t(uint8_t(sample.relativeNote)) + cell.note) % 256) - 1;
    c.realNote = uint8_t(r);
    // The tracker's portamento glides to the note at the finetune of the note it started
    // from (E5y's too); a new note takes its sample's.
    int32_t finetune = sample.finetune;
    if (song.mode == playTracker) {
      if (porta)
        finetune = c.noteFinetune;
      else
        c.noteFinetune = sample.finetune;
    }
    bool belowTheNotes = song.mode == playTracker && r < 0;
    if (!belowTheNotes) c.notePeriod = songNotePeriod(song, r, finetune);
    if (!porta && !belowTheNotes) c.period = c.notePeriod;
    c.updateFlags |= updateTrigger;
  }
  const Sample* playing = c.voice->sample && c.voice->sample != &silentSample ? c.voice->sample : &sample;
  // The tracker plays a cell beside EDy (y > 0) on the delay's tick, its instrument too.
  bool delayed = song.mode == playTracker && cell.effect == 0xE && x == 0xD && y != 0;
  if (cell.instrument != 0 && !offWithInstrument && !delayed) resetInstrument(c, sample);
  EffectCall call{song, c, cell, x, y, sample, instrument, savedPeriod, savedVolume, savedPanning, jumpSeen};
  bool tracker = song.mode == playTracker;
  // Kxx: the viewer releases on this tick whatever xx is; the tracker only for K00 (a later
  // tick's K is the effect's own, music/effects.cpp).
  bool keyOffEffect = cell.effect == effectKeyOff && (!tracker || cell.param == 0);
  bool keyOffHere = cell.note >= firstKeyOffNote || keyOffEffect;
  if (tracker) {
    // The tracker's key-off comes before the volume column, which may set the volume it
    // took away; one delayed by EDy acts on its tick (music/effects.cpp).
    if (keyOffHere && !(delayed && !keyOffEffect)) trackerKeyOff(c, instrument);
    // Nor does the volume column act before the delay's tick.
    // An instrument number beside K00 or a key-off note plays no instrument but gives the
    // playing sample's volume and panning back, so without a volume envelope the note fades
    // out in place of falling silent.
    if ((k00 && written.instrument != 0) || offWithInstrument) {
      c.channelVolume = playing->volume;
      c.channelPanning = playing->panning;
      c.updateFlags |= updatePanning | updateQuickVolume;
    }
    if (!delayed) volumeColumnRow(call, cell.volume);
  } else {
    volumeColumnRow(call, cell.volume);
    if (keyOffHere) releaseNote(c);
  }
  if (instrument.volumeType & envelopeOn)
    stepEnvelope(c, instrument, volumeEnvelopeKind);
  else if (c.keyOff && !tracker)
    c.volEnvOut = 0;
  if (instrument.panningType & envelopeOn) stepEnvelope(c, instrument, panningEnvelopeKind);
  if (c.keyOff) fadeOut(c, instrument);
  if (cell.effect >= 1 && cell.effect < rowEffectCount) rowEffects[cell.effect](call);
  updateVoice(song, c, voices, sample, instrument);
}

void tickChannel(Song& song, Channel& c, Voice* voices, const PatternCell& cell, bool& jumpSeen) {
  const Instrument& instrument = settingsInstrument(song, c);
  const Sample& sample = channelSample(channelInstrument(song, c), c);
  c.volumeOffset = 0;
  c.periodOffset = 0;
  c.updateFlags = 0;
  if (song.mode == playTracker && c.tremorMuted && cell.effect != effectTremor) c.volumeOffset = -c.channelVolume;
  if (instrument.volumeType & envelopeOn) stepEnvelope(c, instrument, volumeEnvelopeKind);
  if (instrument.panningType & envelopeOn) stepEnvelope(c, instrument, panningEnvelopeKind);
  if (c.keyOff) {
    fadeOut(c, instrument);
    c.updateFlags |= updateVolume;
  }
  EffectCall call{song, c, cell, uint8_t(cell.param >> 4), uint8_t(cell.param & 0x0F), sample, instrument,
                  c.period, c.channelVolume, c.channelPanning, jumpSeen};
  volumeColumnTick(call, cell.volume);
  if (cell.effect < tickEffectCount) tickEffects[cell.effect](call);
  updateVoice(song, c, voices, sample, instrument);
}

}  // namespace

void processRow(Song& song, Channel* channels, Voice* voices) {
  bool jumpSeen = false;
  const Pattern& pattern = currentPattern(song);
  // A row that the pattern does not have (a break or loop target carried over from a longer
  // pattern) plays as the pattern's row 0.
  if (song.row < 0 || song.row >= pattern.rows) song.row = 0;
  for (int32_t c = 0; c < song.channelCount; ++c) rowChannel(song, channels[c], voices, cellAt(song, pattern, c), jumpSeen);
}

namespace {

// A later tick of the current row for every used channel.
void processTick(Song& song, Channel* channels, Voice* voices) {
  bool jumpSeen = false;
  const Pattern& pattern = currentPattern(song);
  for (int32_t c = 0; c < song.channelCount; ++c) tickChannel(song, channels[c], voices, cellAt(song, pattern, c), jumpSeen);
}

}  // namespace

void advanceRow(Song& song) {
  int32_t candidate = song.nextRow >= 0 ? song.nextRow : song.row + 1;
  const Pattern& pattern = currentPattern(song);
  // The target is checked against the pattern being left, which may be longer than the one a jump
  // leads to; processRow corrects that later. nextOrder is untouched here, so a jump's order
  // survives.
  if (int16_t(candidate) < int16_t(pattern.rows)) {
    song.nextRow = candidate;
    return;
  }
  int32_t next = song.orderPos + 1;
  // With 10 orders and restart position 3, order 9 leads to 3; a restart position of 10 or more
  // leads to 0.
  if (next >= song.songLength) next = song.restartPos;
  if (next >= song.songLength) next = 0;
  song.nextOrder = next;
  song.nextRow = 0;
}

void startPlayback(Song& song, Channel* channels, Voice* voices) {
  for (int32_t i = 0; i < voiceCount; ++i) {
    voices[i].index = uint32_t(i);
    voices[i].step = stepOne;
    voices[i].gainShift = song.mode == playTracker ? trackerGainShift : 0;
    if (song.mode == playTracker) voices[i].rampSpan = song.fastTracker || song.openMpt ? fastTrackerRampSpan : otherTrackerRampSpan;
  }
  song.speed = song.defaultTempo;
  song.globalVolume = 64;
  song.globalSlideMemory = 0;
  song.tickSamplesLeft = 0;
  song.tick = 0;
  song.patternDelay = 0;
  song.finePatternDelay = 0;
  song.nextOrder = 0;
  song.nextRow = 0;
  song.timeMs = 0;
  for (int32_t i = 0; i < song.channelCount; ++i) channels[i].voice = &voices[i];
  setBpm(song, song.defaultBpm);
}

void runTick(Song& song, Channel* channels, Voice* voices) {
  if (song.tick == 0) {
    int32_t order = song.nextOrder;
    int32_t row = song.nextRow;
    song.nextOrder = -1;
    song.nextRow = -1;
    if (order >= 0) song.orderPos = order;
    if (row >= 0) song.row = row;
    processRow(song, channels, voices);
    advanceRow(song);
  } else {
    processTick(song, channels, voices);
  }
  song.tick += 1;
  if (song.tick >= rowTicks(song)) {
    song.patternDelay = 0;
    song.finePatternDelay = 0;
    song.tick = 0;
  }
}
