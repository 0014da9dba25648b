// XM module writer: header, patterns, instruments, sample headers and sample data, in
// file order, all little-endian.
#include "tools/xm/xm_writer.h"

#include <cstdio>

namespace {

constexpr uint32_t fullInstrumentHeader = 243;  // 33 + 208 + 2 reserved

void put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(uint8_t(v)); }

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

// Least significant byte first: 276 (0x114) goes out as 14 01 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A fixed-width text field: the string's bytes, cut or padded with zeros.
void putText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

// Lets a caller put a count or size in the file that disagrees with the data really written. The
// value xmComputed is reserved as the marker for "derive it", so it can't itself be written as an
// override.
uint32_t chosen(int32_t override, size_t computed) {
  return override == xmComputed ? uint32_t(computed) : uint32_t(override);
}

// Writes every stored point, whatever the envelope's count says, because the points fill a
// fixed-width area and the count goes out separately.
void putEnvelopePoints(std::vector<uint8_t>& out, const XmEnvelope& e) {
  for (const XmEnvelopePoint& p : e.points) {
    put16(out, p.x);
    put16(out, p.y);
  }
}

void putPattern(std::vector<uint8_t>& out, const XmPattern& pattern) {
  // Ready-made packed bytes win over the cells, which are encoded only when there are none. With
  // neither, the pattern is a header with a data size of 0.
  std::vector<uint8_t> data = pattern.packedData;
  if (data.empty())
    for (const XmCell& cell : pattern.cells) appendXmCell(cell, pattern.rawCells, data);
  put32(out, pattern.headerLength);
  put8(out, pattern.packingType);
  put16(out, pattern.rows);
  put16(out, chosen(pattern.packedSize, data.size()));
  // The fields above take 4 + 1 + 2 + 2 = 9 bytes. A header length of 12 adds three zeros; one
  // below 9 adds nothing, and the nine bytes stay.
  for (uint32_t i = 9; i < pattern.headerLength; ++i) put8(out, 0);  // a longer header's rest
  out.insert(out.end(), data.begin(), data.end());
}

// The data bytes of one sample, in the form its packing and width select.
std::vector<uint8_t> sampleData(const XmSample& s) {
  std::vector<uint8_t> data;
  if (s.packing == xmPacking4Bit) {
    // The 16 table bytes lead the data, then come two values to a byte: 5 values give 16 + 3 = 19
    // bytes.
    for (int8_t d : s.deltaTable) put8(data, uint8_t(d));
    std::vector<uint8_t> packed = packXmDeltas4(s.pcm8, s.deltaTable);
    data.insert(data.end(), packed.begin(), packed.end());
  } else if (s.is16Bit) {
    int16_t previous = 0;
    for (int16_t v : s.pcm16) {
      // Differences wrap at 16 bits, and a reader's wrapping sum undoes it: from -30000 to 30000
      // the step 60000 is stored as -5536.
      put16(data, uint16_t(v - previous));
      previous = v;
    }
  } else {
    int8_t previous = 0;
    for (int8_t v : s.pcm8) {
      // The same at 8 bits: 100 then -100 stores 100 and 56, since 100 + 56 = 156 wraps back to
      // -100.
      put8(data, uint8_t(v - previous));
      previous = v;
    }
  }
  return data;
}

void putSampleHeader(std::vector<uint8_t>& out, const XmSample& s) {
  // Lengths in the header count bytes; a packed sample's length counts its values.
  size_t count = s.packing == xmPacking4Bit ? s.pcm8.size() : s.is16Bit ? s.pcm16.size() : s.pcm8.size();
  // Loop points are held in sample values and written in bytes, so a 16-bit loop start of 100
  // becomes 200.
  size_t unit = s.is16Bit ? 2 : 1;
  size_t lengthBytes = s.packing == xmPacking4Bit ? count : count * unit;
  put32(out, chosen(s.lengthBytes, lengthBytes));
  put32(out, chosen(s.loopStartBytes, size_t(s.loopStart) * unit));
  put32(out, chosen(s.loopLengthBytes, size_t(s.loopLength) * unit));
  put8(out, s.volume);
  put8(out, uint8_t(s.finetune));
  // The low two bits hold the loop type and 0x10 marks 16-bit data, so loop type 1 on a 16-bit
  // sample gives 0x11. The extra bits are ORed in and can only set bits, not clear them.
  put8(out, uint8_t((s.loopType & 3) | (s.is16Bit ? 0x10 : 0) | s.typeExtraBits));
  put8(out, s.panning);
  put8(out, uint8_t(s.relativeNote));
  put8(out, s.packing);
  putText(out, s.name, 22);
}

void putInstrument(std::vector<uint8_t>& out, const XmInstrument& in) {
  // Built apart from the output so that it can be cut or padded to its stated size without
  // touching what is already written.
  std::vector<uint8_t> header;
  uint32_t size = chosen(in.size, fullInstrumentHeader);
  put32(header, size);
  putText(header, in.name, 22);
  put8(header, in.type);
  // An override changes only this field; the loops below still write every sample in the list.
  put16(header, chosen(in.sampleCount, in.samples.size()));
  put32(header, in.sampleHeaderSize);
  header.insert(header.end(), in.keymap.begin(), in.keymap.end());
  putEnvelopePoints(header, in.volumeEnvelope);
  putEnvelopePoints(header, in.panningEnvelope);
  put8(header, in.volumeEnvelope.count);
  put8(header, in.panningEnvelope.count);
  put8(header, in.volumeEnvelope.sustain);
  put8(header, in.volumeEnvelope.loopStart);
  put8(header, in.volumeEnvelope.loopEnd);
  put8(header, in.panningEnvelope.sustain);
  put8(header, in.panningEnvelope.loopStart);
  put8(header, in.panningEnvelope.loopEnd);
  put8(header, in.volumeEnvelope.type);
  put8(header, in.panningEnvelope.type);
  put8(header, in.vibratoType);
  put8(header, in.vibratoSweep);
  put8(header, in.vibratoDepth);
  put8(header, in.vibratoRate);
  put16(header, in.fadeout);
  put16(header, 0);  // reserved
  // The header takes exactly `size` bytes: cut short, or padded with zeros.
  header.resize(size, 0);
  out.insert(out.end(), header.begin(), header.end());

  // All the sample headers come before any sample data. Both loops must run in the same order,
  // because a reader finds each sample's data by adding up the lengths before it.
  for (const XmSample& s : in.samples) putSampleHeader(out, s);
  for (const XmSample& s : in.samples) {
    std::vector<uint8_t> data = sampleData(s);
    out.insert(out.end(), data.begin(), data.end());
  }
}

}  // namespace

// Encodes one cell either as five plain bytes or as a mask byte followed by its nonzero fields.
// Note 49 with instrument 1 and nothing else becomes 0x83, 49, 1; an empty cell becomes the single
// byte 0x80.
void appendXmCell(const XmCell& cell, bool raw, std::vector<uint8_t>& out) {
  const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
  uint8_t mask = 0;
  int present = 0;
  for (int i = 0; i < 5; ++i)
    if (fields[i] != 0) {
      mask |= uint8_t(1 << i);
      ++present;
    }
  // With four fields present, the mask byte brings the size to five, so packing saves nothing. A
  // note with bit 7 set is packed anyway, since as a plain first byte it would be taken for a
  // mask.
  bool packed = !raw && (present < 4 || (cell.note & 0x80) != 0);
  if (!packed) {
    out.insert(out.end(), fields, fields + 5);
    return;
  }
  out.push_back(uint8_t(0x80 | mask));
  for (int i = 0; i < 5; ++i)
    if (fields[i] != 0) out.push_back(fields[i]);
}

// Picks for each value the table step that lands nearest to it, starting from the sum a decoder
// would have reached. Tracking that sum instead of the true previous value keeps rounding errors
// from piling up. On a tie the lowest index wins.
std::vector<uint8_t> packXmDeltas4(const std::vector<int8_t>& values,
                                   const std::array<int8_t, 16>& table) {
  std::vector<uint8_t> packed((values.size() + 1) / 2, 0);
  int8_t accumulator = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    int best = 0;
    int bestError = 1 << 30;
    for (int n = 0; n < 16; ++n) {
      // The sum wraps at 8 bits as in decoding: 120 plus a step of 16 becomes -120, and the error
      // is measured from there.
      int8_t next = int8_t(uint8_t(accumulator + table[size_t(n)]));
      int error = next - values[i];
      if (error < 0) error = -error;
      if (error < bestError) {
        bestError = error;
        best = n;
      }
    }
    accumulator = int8_t(uint8_t(accumulator + table[size_t(best)]));
    // The first value of a pair takes the low nibble: indices 1 and 2 make 0x21. An odd count
    // leaves the last high nibble 0.
    packed[i / 2] |= uint8_t(i % 2 == 0 ? best : best << 4);
  }
  return packed;
}

std::vector<uint8_t> writeXmModule(const XmModule& m) {
  std::vector<uint8_t> out;
  putText(out, "Extended Module: ", 17);
  putText(out, m.title, 20);
  put8(out, 0x1A);
  putText(out, m.trackerName, 20);
  put16(out, m.version);
  put32(out, m.headerSize);
  put16(out, chosen(m.songLength, m.orders.size()));
  put16(out, m.restart);
  put16(out, m.channels);
  put16(out, chosen(m.patternCount, m.patterns.size()));
  put16(out, chosen(m.instrumentCount, m.instruments.size()));
  put16(out, m.flags);
  put16(out, m.tempo);
  put16(out, m.bpm);
  // The table takes 256 bytes however many orders there are; entries past the 256th are not
  // written. With the 20 bytes of fields from the header size on, this makes 276, the header size
  // at which the resize below changes nothing.
  for (size_t i = 0; i < 256; ++i) put8(out, i < m.orders.size() ? m.orders[i] : 0);
  // The first pattern starts at 60 + header size: a larger size pads with zeros, a smaller
  // one cuts the order table short, as the header says.
  out.resize(60 + size_t(m.headerSize), 0);
  for (const XmPattern& p : m.patterns) putPattern(out, p);
  for (const XmInstrument& in : m.instruments) putInstrument(out, in);
  return out;
}

int writeXmFile(const XmModule& module, const char* path) {
  std::vector<uint8_t> bytes = writeXmModule(module);
  FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
  // Closing flushes buffered bytes and can fail even after a full fwrite, so both results decide
  // the return value: 1 on success, 0 otherwise. The file is closed after a short write too.
  int closed = std::fclose(f);
  return written == bytes.size() && closed == 0;
}
