// Writes an XM module ("Extended Module") from plain records into bytes. Used by the module
// generator and by the player's test fixtures. The writer is literal: every count, size,
// loop and field is written as the record gives it, so a fixture can build hostile files
// (wrong counts, loops past the end, notes above 96, truncated data). Where a record leaves
// a size or count at its "computed" default, the writer fills in the true value.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t xmComputed = -1;  // an override field left at this writes the true value

constexpr uint8_t xmKeyOff = 97;          // note value of a key-off cell
constexpr uint16_t xmFlagLinear = 0x0001; // module flag: linear frequency table
constexpr uint8_t xmPacking4Bit = 0xAD;   // sample reserved byte: 4-bit delta-table packing

// Envelope type bits.
constexpr uint8_t xmEnvelopeOn = 0x01;
constexpr uint8_t xmEnvelopeSustain = 0x02;
constexpr uint8_t xmEnvelopeLoop = 0x04;

// Sample loop types (type byte bits 0-1).
constexpr uint8_t xmLoopNone = 0;
constexpr uint8_t xmLoopForward = 1;
constexpr uint8_t xmLoopPingPong = 2;

struct XmCell {
  uint8_t note = 0;        // 1..96, 97 key off, 0 none
  uint8_t instrument = 0;  // 1..128, 0 none
  uint8_t volume = 0;      // volume column byte
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct XmPattern {
  uint16_t rows = 64;                // written as the header's row count
  std::vector<XmCell> cells;         // row-major, channels per row; written as many as given
  bool rawCells = false;             // write every cell in the 5-byte unpacked form
  std::vector<uint8_t> packedData;   // when not empty, written as the data in place of cells
  uint32_t headerLength = 9;         // a longer header is written with zeros after its fields
  uint8_t packingType = 0;
  int32_t packedSize = xmComputed;   // the header's data size; computed = bytes written
};

struct XmEnvelopePoint {
  uint16_t x = 0;  // tick
  uint16_t y = 0;  // 0..64
};

struct XmEnvelope {
  std::array<XmEnvelopePoint, 12> points{};
  uint8_t count = 0;  // points in use
  uint8_t sustain = 0;
  uint8_t loopStart = 0;
  uint8_t loopEnd = 0;
  uint8_t type = 0;   // xmEnvelopeOn | xmEnvelopeSustain | xmEnvelopeLoop
};

struct XmSample {
  std::string name;
  bool is16Bit = false;          // type bit 4; selects pcm16 (unless packed)
  std::vector<int16_t> pcm16;    // sample values, written as 16-bit deltas
  std::vector<int8_t> pcm8;      // sample values, written as 8-bit deltas or 4-bit packed
  uint8_t packing = 0;           // reserved byte; xmPacking4Bit packs pcm8 into 4-bit deltas
  std::array<int8_t, 16> deltaTable{0, 1, 2, 4, 8, 16, 32, 64, -128, -64, -32, -16, -8, -4, -2, -1};
  uint8_t loopType = xmLoopNone; // type bits 0-1
  uint32_t loopStart = 0;        // in samples (written in bytes for 16-bit)
  uint32_t loopLength = 0;       // in samples
  uint8_t volume = 64;           // 0..64
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relativeNote = 0;
  uint8_t typeExtraBits = 0;     // OR-ed into the type byte as it stands (hostile fixtures)
  int32_t lengthBytes = xmComputed;      // header's length field
  int32_t loopStartBytes = xmComputed;   // header's loop start field
  int32_t loopLengthBytes = xmComputed;  // header's loop length field
};

struct XmInstrument {
  std::string name;
  uint8_t type = 0;
  std::array<uint8_t, 96> keymap{};  // 0-based sample number for notes 1..96
  XmEnvelope volumeEnvelope;
  XmEnvelope panningEnvelope;
  uint8_t vibratoType = 0;
  uint8_t vibratoSweep = 0;
  uint8_t vibratoDepth = 0;
  uint8_t vibratoRate = 0;
  uint16_t fadeout = 0;              // file value
  std::vector<XmSample> samples;
  int32_t sampleCount = xmComputed;  // the header's number of samples
  int32_t size = xmComputed;         // instrument size; computed = 243 (the full header)
  uint32_t sampleHeaderSize = 40;
};

struct XmModule {
  std::string title;                 // 20 bytes, zero padded
  std::string trackerName = "quorvel-xm";
  uint16_t version = 0x0104;
  uint32_t headerSize = 276;
  uint16_t channels = 8;
  uint16_t flags = xmFlagLinear;
  uint16_t tempo = 6;                // ticks per row
  uint16_t bpm = 125;
  uint16_t restart = 0;
  std::vector<uint8_t> orders;       // the first 256 are written
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;
  int32_t songLength = xmComputed;       // computed = orders.size()
  int32_t patternCount = xmComputed;     // computed = patterns.size()
  int32_t instrumentCount = xmComputed;  // computed = instruments.size()
};

// Bytes of one whole module.
std::vector<uint8_t> writeXmModule(const XmModule& module);

// Writes the module to a file; nonzero on success.
int writeXmFile(const XmModule& module, const char* path);

// Appends one cell: the packed form (bit 7 and a field mask) when it is shorter than the
// five-byte form or when the note has bit 7 set, else the five bytes; raw forces the five.
void appendXmCell(const XmCell& cell, bool raw, std::vector<uint8_t>& out);

// The 4-bit packed bytes of 8-bit sample values: each value is approached from the previous
// decoded one by the nearest table delta, low nibble first. (count + 1) / 2 bytes.
std::vector<uint8_t> packXmDeltas4(const std::vector<int8_t>& values,
                                   const std::array<int8_t, 16>& table);
