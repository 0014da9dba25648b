// The module loader: header, patterns, instruments, sample headers and sample data, read
// front to back in one pass. Every sample is decoded to signed 16-bit inside its own block.
#include "music/loader.h"

#include <cstring>

namespace {

constexpr uint8_t packedSampleMark = 0xAD;  // the sample header's reserved byte
constexpr int32_t instrumentHeadBytes = 33;
constexpr int32_t instrumentBodyBytes = 208;
constexpr int32_t sampleHeaderBytes = 40;
constexpr int32_t patternHeaderBytes = 9;
constexpr uint8_t envelopeTop = 64;
constexpr uint16_t trackerTopSpeed = 31;  // ticks a row the tracker's speed setting reaches
constexpr uint16_t trackerTopBpm = 255;
constexpr uint32_t packedTableBytes = 16;  // the delta table in front of packed sample data

// Byte offsets in the module header (the first 336 bytes of the file).
constexpr int32_t headerTitle = 17;          // 20 bytes of the song's name
constexpr int32_t headerTitleEnd = 37;
constexpr int32_t headerTracker = 38;        // 20 bytes of the tracker's name
constexpr int32_t headerSizeBase = 60;       // the header size counts from here
constexpr int32_t headerSize = 60;           // 32 bits
constexpr int32_t headerSongLength = 64;     // 16 bits each from here on
constexpr int32_t headerRestart = 66;
constexpr int32_t headerChannels = 68;
constexpr int32_t headerPatterns = 70;
constexpr int32_t headerInstruments = 72;
constexpr int32_t headerFlags = 74;
constexpr int32_t headerTempo = 76;
constexpr int32_t headerBpm = 78;
constexpr int32_t headerOrders = 80;         // 256 bytes of order table

// Byte offsets in a pattern header, an instrument's head and body, and a sample header.
constexpr int32_t patternRows = 5;
constexpr int32_t patternPackedSize = 7;
constexpr int32_t instrumentSize = 0;         // 32 bits: the head and body together
constexpr int32_t instrumentSampleCount = 27;
constexpr int32_t bodyVolumeEnvelope = 96;    // 12 points of x, y: 16 bits each
constexpr int32_t bodyPanningEnvelope = 144;
constexpr int32_t bodyTail = 192;             // point counts, sustain, loops, types, vibrato, fadeout
constexpr int32_t tailFadeout = 14;
constexpr int32_t sampleLength = 0;           // 32 bits each
constexpr int32_t sampleLoopStart = 4;
constexpr int32_t sampleLoopLength = 8;
constexpr int32_t sampleVolume = 12;          // bytes from here on
constexpr int32_t sampleFinetune = 13;
constexpr int32_t sampleType = 14;
constexpr int32_t samplePanning = 15;
constexpr int32_t sampleRelativeNote = 16;
constexpr int32_t samplePacking = 17;          // 0xAD: 4-bit packed

constexpr char moduleId[4] = {'E', 'x', 't', 'e'};
constexpr char fastTrackerName[] = "FastTracker";  // how FastTracker 2 signs the modules it saves
constexpr char openMptName[] = "OpenMPT";          // and OpenMPT, whose own commands extend the format
// The first OpenMPT to play its XMs with FastTracker 2's finetune, in the sixteenths of a
// semitone of its table, and its pan law; the ones before play a finetune exact and pan by
// the share itself. Its version as OpenMPT writes it after its name.
constexpr char openMptFastTrackerRules[] = "1.22.07.19";

uint16_t little16(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }
uint32_t little32(const uint8_t* bytes) { return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24; }

// Whether the header names an OpenMPT older than `version` ("OpenMPT 1.20.00.72"): the
// fields are two digits each, so the text compares as the numbers do. A version not in
// that form counts as new.
bool openMptBefore(const uint8_t* header, const char* version) {
  const uint8_t* text = header + headerTracker + sizeof(openMptName);
  size_t length = std::strlen(version);
  for (size_t i = 0; i < length; ++i)
    if (version[i] == '.' ? text[i] != '.' : !(text[i] >= '0' && text[i] <= '9')) return false;
  return std::memcmp(text, version, length) < 0;
}

bool atEnd(const ModuleSource* source) { return source->position >= source->size; }

uint8_t readByte(ModuleSource* source) {
  uint8_t byte = 0;
  sourceRead(source, &byte, 1);
  return byte;
}

// Unpacks rows x fileChannels cells and keeps the first `kept` of each row: a module of
// more than 32 channels keeps its rows in line. Cells past the end of a truncated file stay
// empty, so the rest of the pattern need not be read byte by byte.
void unpackCells(ModuleSource* source, PatternCell* cells, uint64_t rows, int32_t fileChannels, int32_t kept,
                 uint16_t instrumentCount) {
  PatternCell dropped;
  uint64_t count = rows * uint64_t(fileChannels);
  for (uint64_t i = 0; i < count && !atEnd(source); ++i) {
    int32_t channel = int32_t(i % uint64_t(fileChannels));
    dropped = {};
    PatternCell& cell = channel < kept ? cells[(i / uint64_t(fileChannels)) * uint64_t(kept) + uint64_t(channel)] : dropped;
    uint8_t b = readByte(source);
    if (b & 0x80) {
      if (b & 0x01) cell.note = readByte(source);
      if (b & 0x02) cell.instrument = readByte(source);
      if (b & 0x04) cell.volume = readByte(source);
      if (b & 0x08) cell.effect = readByte(source);
      if (b & 0x10) cell.param = readByte(source);
    } else {
      cell.note = b;
      cell.instrument = readByte(source);
      cell.volume = readByte(source);
      cell.effect = readByte(source);
      cell.param = readByte(source);
    }
    if (cell.instrument > instrumentCount) cell.instrument = 0;
  }
}

bool readPattern(Song& song, int32_t fileChannels, Pattern& pattern, Arena* arena, ModuleSource* source) {
  uint8_t head[patternHeaderBytes] = {};
  uint64_t start = sourceSeek(source, 0, true);
  sourceRead(source, head, patternHeaderBytes);
  // The header's first field is its own length: the packed cells start that far from its
  // start (a shorter length than the fields need is taken as the usual 9 bytes).
  uint32_t headLength = little32(head);
  if (headLength > uint32_t(patternHeaderBytes)) sourceSeek(source, int64_t(start + headLength), false);
  pattern.rows = little16(head + patternRows);
  pattern.packedSize = little16(head + patternPackedSize);
  uint64_t count = uint64_t(pattern.rows) * uint64_t(song.channelCount);
  if (count == 0) return true;
  pattern.cells = static_cast<PatternCell*>(arenaAllocate(arena, count * sizeof(PatternCell)));
  if (!pattern.cells) return false;
  if (pattern.packedSize == 0) return true;
  uint64_t dataStart = source->wanted;
  unpackCells(source, pattern.cells, pattern.rows, fileChannels, song.channelCount, song.instrumentCount);
  // Cut short by the end of the file: the rest of the packed data counts as missing.
  if (atEnd(source) && source->wanted < dataStart + pattern.packedSize) source->wanted = dataStart + pattern.packedSize;
  return true;
}

void readEnvelope(const uint8_t* bytes, EnvelopePoint* points) {
  for (int32_t i = 0; i < envelopePoints; ++i) {
    points[i].x = little16(bytes + 4 * i);
    points[i].y = little16(bytes + 4 * i + 2);
  }
}

// An envelope that names points it does not have, or values above the top, is made
// playable: at most 12 points, values at most 64, and a sustain or loop that names a point
// beyond the last is switched off.
void repairEnvelope(EnvelopePoint* points, uint8_t& count, uint8_t sustain, uint8_t loopStart, uint8_t loopEnd, uint8_t& type) {
  if (count > envelopePoints) count = envelopePoints;
  for (int32_t i = 0; i < envelopePoints; ++i)
    if (points[i].y > envelopeTop) points[i].y = envelopeTop;
  if (sustain >= count) type &= uint8_t(~envelopeSustain);
  if (loopStart >= count || loopEnd >= count) type &= uint8_t(~envelopeLoop);
}

void readInstrumentBody(Instrument& instrument, const uint8_t* body) {
  std::memcpy(instrument.keymap, body, noteCount);
  readEnvelope(body + bodyVolumeEnvelope, instrument.volumeEnvelope);
  readEnvelope(body + bodyPanningEnvelope, instrument.panningEnvelope);
  const uint8_t* tail = body + bodyTail;
  instrument.volumePoints = tail[0];
  instrument.panningPoints = tail[1];
  instrument.volumeSustain = tail[2];
  instrument.volumeLoopStart = tail[3];
  instrument.volumeLoopEnd = tail[4];
  instrument.panningSustain = tail[5];
  instrument.panningLoopStart = tail[6];
  instrument.panningLoopEnd = tail[7];
  instrument.volumeType = tail[8];
  instrument.panningType = tail[9];
  instrument.vibratoType = tail[10];
  instrument.vibratoSweep = tail[11];
  instrument.vibratoDepth = tail[12];
  instrument.vibratoRate = tail[13];
  instrument.fadeout = little16(tail + tailFadeout);
}

Sample* readSampleHeader(Arena* arena, ModuleSource* source) {
  uint8_t head[sampleHeaderBytes] = {};
  sourceRead(source, head, sampleHeaderBytes);
  uint32_t length = little32(head + sampleLength);
  uint32_t loopStart = little32(head + sampleLoopStart);
  uint32_t loopLength = little32(head + sampleLoopLength);
  uint8_t type = head[sampleType];
  uint8_t is16Bit = (type & 0x10) ? 1 : 0;
  if (is16Bit) {
    length /= 2;
    loopStart /= 2;
    loopLength /= 2;
  }
  // No sample holds more than the source has left after its header: a longer declared
  // length is cut to that, so a small file cannot make the loader allocate what it claims.
  // (A sample that the end of the source cuts shorter still is zero-filled, as before.)
  uint64_t left = source->size > source->position ? source->size - source->position : 0;
  uint64_t most = left;
  if (head[samplePacking] == packedSampleMark && !is16Bit)
    most = left > packedTableBytes ? 2 * (left - packedTableBytes) : 0;
  else if (is16Bit)
    most = left / 2;
  if (length > most) {
    // The bytes the cut leaves out are still the module's: they count as missing.
    auto dataBytes = [&](uint64_t values) {
      if (head[samplePacking] == packedSampleMark && !is16Bit) return (values + 1) / 2;
      return is16Bit ? 2 * values : values;
    };
    source->wanted += dataBytes(length) - dataBytes(most);
    length = uint32_t(most);
  }
  uint8_t loopType = type & 0x03;
  if (loopType == sampleLoopNone || loopLength == 0) {
    loopStart = 0;
    loopLength = length;
    loopType = sampleLoopNone;
  } else if (loopStart >= length) {
    // A loop that starts past the sample's end cannot be played: the sample plays once.
    loopStart = 0;
    loopLength = length;
    loopType = sampleLoopNone;
  } else if (uint64_t(loopStart) + loopLength > length) {
    loopLength = length - loopStart;  // a loop past the end ends at the sample's end
  }
  uint64_t values = uint64_t(length) + sampleTrailValues + sampleLeadValues;
  int16_t* block = static_cast<int16_t*>(arenaAllocate(arena, sizeof(Sample) + values * sizeof(int16_t)));
  if (!block) return nullptr;
  Sample* sample = reinterpret_cast<Sample*>(block);
  sample->length = length;
  sample->loopStart = loopStart;
  sample->loopLength = loopLength;
  sample->volume = head[sampleVolume];
  sample->finetune = int8_t(head[sampleFinetune]);
  sample->is16Bit = is16Bit;
  sample->panning = head[samplePanning];
  sample->relativeNote = int8_t(head[sampleRelativeNote]);
  sample->packing = head[samplePacking];
  sample->loopType = loopType;
  sample->data = reinterpret_cast<int16_t*>(sample + 1) + sampleLeadValues;
  return sample;
}

// Decodes one sample's data in place. Returns false for a packed 16-bit sample.
bool readSampleData(Sample& sample, ModuleSource* source) {
  uint32_t length = sample.length;
  int16_t* data = sample.data;
  uint32_t decoded = length;
  if (sample.packing == packedSampleMark) {
    if (sample.is16Bit) return false;
    int8_t table[packedTableBytes] = {};
    sourceRead(source, table, sizeof(table));
    uint32_t bytes = (length + 1) / 2;
    // The packed bytes go to the top of the block and are expanded from the front: the
    // values written never reach a byte not yet read.
    uint8_t* top = reinterpret_cast<uint8_t*>(data) + (uint64_t(length) + sampleTrailValues) * sizeof(int16_t) - bytes;
    sourceRead(source, top, bytes);
    uint8_t accumulator = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
      uint8_t byte = top[i];
      accumulator = uint8_t(accumulator + table[byte & 0x0F]);
      data[2 * i] = int16_t(uint16_t(accumulator) << 8);
      accumulator = uint8_t(accumulator + table[byte >> 4]);
      data[2 * i + 1] = int16_t(uint16_t(accumulator) << 8);
    }
    decoded = 2 * bytes;
    // What is left of the packed bytes above the decoded values goes back to zero.
    std::memset(data + decoded, 0, (uint64_t(length) + sampleTrailValues - decoded) * sizeof(int16_t));
  } else if (sample.is16Bit) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(data);
    sourceRead(source, bytes, length * 2);
    uint16_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) {
      sum = uint16_t(sum + little16(bytes + 2 * i));
      data[i] = int16_t(sum);
    }
  } else {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(data);
    sourceRead(source, bytes, length);
    for (uint32_t i = length; i-- > 0;) data[i] = int16_t(uint16_t(bytes[i]) << 8);
    uint16_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) {
      sum = uint16_t(sum + uint16_t(data[i]));
      data[i] = int16_t(sum);
    }
  }
  if (decoded == 0) return true;
  if (sample.loopType == sampleLoopForward) data[decoded] = data[sample.loopStart];
  if (sample.loopType == sampleLoopPingPong) data[decoded] = data[decoded - 1];
  return true;
}

bool readInstrument(Instrument& instrument, Arena* arena, ModuleSource* source, PlaybackMode mode) {
  uint64_t start = sourceSeek(source, 0, true);
  uint8_t head[instrumentHeadBytes] = {};
  sourceRead(source, head, instrumentHeadBytes);
  uint32_t size = little32(head + instrumentSize);
  uint32_t sampleCount = head[instrumentSampleCount];
  if (sampleCount > uint32_t(samplesPerInstrument)) return false;
  instrument.sampleCount = sampleCount;
  uint8_t body[instrumentBodyBytes] = {};
  sourceRead(source, body, instrumentBodyBytes);
  readInstrumentBody(instrument, body);
  sourceSeek(source, int64_t(start + size), false);
  instrument.fadeout = uint16_t(instrument.fadeout * 2);
  // An envelope of one point is off in the viewer's rules; the tracker holds its value.
  uint8_t fewestPoints = mode == playTracker ? 1 : 2;
  if (instrument.volumePoints < fewestPoints) instrument.volumeType = 0;
  if (instrument.panningPoints < fewestPoints) instrument.panningType = 0;
  repairEnvelope(instrument.volumeEnvelope, instrument.volumePoints, instrument.volumeSustain, instrument.volumeLoopStart,
                 instrument.volumeLoopEnd, instrument.volumeType);
  repairEnvelope(instrument.panningEnvelope, instrument.panningPoints, instrument.panningSustain,
                 instrument.panningLoopStart, instrument.panningLoopEnd, instrument.panningType);
  if (sampleCount == 0) return true;
  for (uint32_t i = 0; i < sampleCount; ++i) {
    instrument.samples[i] = readSampleHeader(arena, source);
    if (!instrument.samples[i]) return false;
  }
  for (uint32_t i = 0; i < sampleCount; ++i)
    if (!readSampleData(*instrument.samples[i], source)) return false;
  return true;
}

}  // namespace

bool loadModule(Song& song, char* title, Arena* arena, ModuleSource* source, const uint8_t* header) {
  int32_t length = 0;
  for (int32_t i = headerTitle; i < headerTitleEnd; ++i)
    if (header[i] >= 0x20 && header[i] <= 0x7F) title[length++] = char(header[i]);
  title[length] = 0;

  sourceSeek(source, int64_t(headerSizeBase) + int64_t(little32(header + headerSize)), false);

  // The tracker's rules pan and ramp as the tracker that saved the module does: FastTracker
  // 2 signs its modules with its name.
  song.fastTracker = song.mode == playTracker &&
                       std::memcmp(header + headerTracker, fastTrackerName, sizeof(fastTrackerName) - 1) == 0;
  song.openMpt = song.mode == playTracker && std::memcmp(header + headerTracker, openMptName, sizeof(openMptName) - 1) == 0;
  bool olderOpenMpt = song.openMpt && openMptBefore(header, openMptFastTrackerRules);
  song.coarseFinetune = song.mode == playTracker && !olderOpenMpt;
  song.squarePanLaw = song.fastTracker || (song.openMpt && !olderOpenMpt);
  song.songLength = little16(header + headerSongLength);
  // The order table has 256 entries: a longer song plays those.
  if (song.songLength > orderTableSize) song.songLength = orderTableSize;
  song.restartPos = little16(header + headerRestart);
  uint16_t storedPatterns = little16(header + headerPatterns);
  song.instrumentCount = uint16_t(little16(header + headerInstruments) & 0xFF);
  song.flags = little16(header + headerFlags);
  song.defaultTempo = little16(header + headerTempo);
  song.defaultBpm = little16(header + headerBpm);
  // The tracker's rules keep a header's speed and BPM within what the tracker itself can
  // set (at most 31 ticks a row, 255 BPM); the viewer's rules take them as they stand.
  if (song.mode == playTracker) {
    if (song.defaultTempo > trackerTopSpeed) song.defaultTempo = trackerTopSpeed;
    if (song.defaultBpm > trackerTopBpm) song.defaultBpm = trackerTopBpm;
  }
  std::memcpy(song.orderTable, header + headerOrders, orderTableSize);

  int32_t maxRef = 0;
  for (int32_t i = 0; i < song.songLength; ++i)
    if (song.orderTable[i] > maxRef) maxRef = song.orderTable[i];
  song.patternCount = uint16_t(maxRef + 1 > storedPatterns ? maxRef + 1 : storedPatterns);

  uint64_t tableBytes = uint64_t(song.patternCount) * sizeof(Pattern) + uint64_t(song.instrumentCount) * sizeof(Instrument);
  uint8_t* tables = static_cast<uint8_t*>(arenaAllocate(arena, tableBytes));
  if (!tables) return false;
  song.patterns = reinterpret_cast<Pattern*>(tables);
  song.instruments = reinterpret_cast<Instrument*>(tables + uint64_t(song.patternCount) * sizeof(Pattern));

  int32_t channels = header[headerChannels];
  song.channelCount = channels > maxChannels ? maxChannels : channels;

  for (int32_t p = 0; p < storedPatterns; ++p)
    if (!readPattern(song, channels, song.patterns[p], arena, source)) return false;

  for (int32_t p = storedPatterns; p <= maxRef; ++p) {
    Pattern& pattern = song.patterns[p];
    pattern.rows = 64;
    pattern.packedSize = 0;
    uint64_t count = uint64_t(pattern.rows) * uint64_t(song.channelCount);
    if (count == 0) continue;
    pattern.cells = static_cast<PatternCell*>(arenaAllocate(arena, count * sizeof(PatternCell)));
    if (!pattern.cells) return false;
  }

  for (int32_t i = 0; i < song.instrumentCount; ++i)
    if (!readInstrument(song.instruments[i], arena, source, song.mode)) return false;
  return true;
}

ModuleLoad openModule(Song& song, char* title, Arena** arena, const void* reference, uint32_t size,
                      int32_t sourceKind, PlaybackMode mode, ModuleBytes* bytes) {
  std::memset(static_cast<void*>(&song), 0, sizeof(song));
  song.mode = mode;
  title[0] = 0;
  *arena = arenaCreate(songArenaLimit);
  if (!*arena) return moduleNoMemory;
  ModuleSource source;
  sourceChoose(&source, reference, size, sourceKind);
  sourceOpen(&source);
  uint8_t header[moduleHeaderBytes] = {};
  uint32_t got = sourceRead(&source, header, moduleHeaderBytes);
  ModuleLoad result = moduleLoaded;
  if (got == 0) {
    result = moduleNoData;
  } else if (std::memcmp(header, moduleId, sizeof(moduleId)) != 0) {
    result = moduleNotXm;
  } else if (!loadModule(song, title, *arena, &source, header)) {
    result = moduleRefused;
  }
  if (bytes) {
    bytes->sourceBytes = source.size;
    bytes->missingBytes = result == moduleLoaded ? sourceMissing(&source) : 0;
  }
  sourceClose(&source);
  if (result != moduleLoaded) {
    arenaDestroy(*arena);
    *arena = nullptr;
    std::memset(static_cast<void*>(&song), 0, sizeof(song));
    title[0] = 0;
  }
  return result;
}
