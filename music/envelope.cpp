// Envelopes: the output moves linearly, one tick at a time, from point to point, holds at
// the sustain point until a key-off, jumps from the loop end back to the loop start, and
// stays at the last point for good. Values are 16.16 fixed point.
#include "music/envelope.h"

namespace {

struct EnvelopeView {
  const EnvelopePoint* points;
  int32_t count;
  int32_t sustain;
  int32_t loopStart;
  int32_t loopEnd;
  uint8_t type;
  int32_t& point;
  int32_t& tick;
  int32_t& value;
  int32_t& slope;
  int32_t& out;
  uint8_t& done;
};

EnvelopeView viewOf(Channel& c, const Instrument& in, EnvelopeKind which) {
  if (which == volumeEnvelopeKind)
    return {in.volumeEnvelope, in.volumePoints, in.volumeSustain, in.volumeLoopStart, in.volumeLoopEnd, in.volumeType,
            c.volEnvPoint, c.volEnvTick, c.volEnvValue, c.volEnvSlope, c.volEnvOut, c.volEnvDone};
  return {in.panningEnvelope, in.panningPoints, in.panningSustain, in.panningLoopStart, in.panningLoopEnd, in.panningType,
          c.panEnvPoint, c.panEnvTick, c.panEnvValue, c.panEnvSlope, c.panEnvOut, c.panEnvDone};
}

int32_t segmentSlope(const EnvelopePoint& from, const EnvelopePoint& to) {
  int32_t dx = int32_t(to.x) - int32_t(from.x);
  if (dx == 0) return 0;
  return (int32_t(to.y) - int32_t(from.y)) * 65536 / dx;
}

}  // namespace

void stepEnvelope(Channel& channel, const Instrument& instrument, EnvelopeKind which) {
  channel.updateFlags |= which == volumeEnvelopeKind ? updateVolume : updatePanning;
  EnvelopeView e = viewOf(channel, instrument, which);
  if (e.done) return;
  // The loader keeps count within 2..12 for an envelope that is on; the index is kept
  // within the points all the same.
  int32_t last = e.count - 1;
  // One point (kept on only in the tracker's rules): its value, for good.
  if (last <= 0) {
    e.out = e.points[0].y;
    e.done = 1;
    return;
  }
  if (e.point > last) e.point = last;
  if (e.point < 0) e.point = 0;
  // Moving towards the next point. (A point whose tick is not after the previous one's
  // counts as reached at once, so such an envelope cannot run on for ever.)
  if (e.tick < int32_t(e.points[e.point].x)) {
    e.value += e.slope;
    e.out = e.value >> 16;
    e.tick += 1;
    return;
  }
  // Point reached.
  if ((e.type & envelopeLoop) && e.point == e.loopEnd) {
    e.point = e.loopStart;
    e.tick = e.points[e.loopStart].x;
  }
  e.out = e.points[e.point].y;
  if (e.point >= last) {
    e.done = 1;
    return;
  }
  if ((e.type & envelopeSustain) && e.point == e.sustain && channel.keyOff == 0) return;
  e.point += 1;
  e.value = int32_t(e.points[e.point - 1].y) * 65536;
  e.slope = segmentSlope(e.points[e.point - 1], e.points[e.point]);
  e.out = e.value >> 16;
  e.tick += 1;
}

void setVolumeEnvelopePosition(Channel& channel, const Instrument& instrument, int32_t tick) {
  if (!(instrument.volumeType & envelopeOn)) return;
  const EnvelopePoint* points = instrument.volumeEnvelope;
  int32_t n = instrument.volumePoints;
  // A tick before the first point (an envelope that does not start at tick 0) is the first
  // point's: the position stays inside the envelope, so the segment found below holds it.
  if (tick < int32_t(points[0].x)) tick = points[0].x;
  int32_t i = 0;
  while (i < n - 1 && tick > int32_t(points[i + 1].x)) ++i;
  if (i >= n - 1) {
    channel.volEnvPoint = i;
    channel.volEnvOut = points[n - 1].y;
    channel.volEnvDone = 1;
    return;
  }
  channel.volEnvDone = 0;
  channel.volEnvTick = tick;
  channel.volEnvSlope = segmentSlope(points[i], points[i + 1]);
  channel.volEnvValue = int32_t(points[i].y) * 65536 + (tick - int32_t(points[i].x)) * channel.volEnvSlope;
  channel.volEnvOut = channel.volEnvValue >> 16;
  channel.volEnvPoint = i + 1;
}
