// The row walk behind a song's length: the first tick of every row as the sequencer runs
// it, then the row's whole duration at once.
#include "music/song_length.h"

#include <cstring>
#include <new>

#include "music/effects.h"
#include "music/sequencer.h"

namespace {

constexpr uint8_t patternLoopCommand = 0x6;  // E6y: loop back y times
constexpr int32_t orderSlots = 256;          // orderPos is taken modulo the order table
constexpr int32_t emptyPatternRows = 64;     // what an order naming no pattern plays

// One bit per order position and row played in this pass.
struct PlayedRows {
  uint64_t* bits;
  uint32_t rowsPerOrder;
};

bool testAndSet(PlayedRows& played, int32_t order, int32_t row) {
  uint64_t index = uint64_t(order) * played.rowsPerOrder + uint64_t(row);
  uint64_t mask = uint64_t(1) << (index % 64);
  bool was = (played.bits[index / 64] & mask) != 0;
  played.bits[index / 64] |= mask;
  return was;
}

void clearRows(PlayedRows& played, int32_t order, int32_t first, int32_t last) {
  for (int32_t row = first; row <= last; ++row) {
    uint64_t index = uint64_t(order) * played.rowsPerOrder + uint64_t(row);
    played.bits[index / 64] &= ~(uint64_t(1) << (index % 64));
  }
}

// The row processRow will play next: the pending position taken, and a row the pattern
// does not have played as its row 0.
void nextRowOf(const Song& song, int32_t* order, int32_t* row) {
  Song probe = song;
  if (probe.nextOrder >= 0) probe.orderPos = probe.nextOrder;
  if (probe.nextRow >= 0) probe.row = probe.nextRow;
  const Pattern& pattern = currentPattern(probe);
  if (probe.row < 0 || probe.row >= pattern.rows) probe.row = 0;
  *order = int32_t(uint32_t(probe.orderPos) % orderSlots);
  *row = probe.row;
}

}  // namespace

SongPass walkSongPass(Song& song, Channel* channels, Voice* voices, int32_t stopOrder) {
  SongPass pass{0, 0, false, false};
  uint32_t rowsPerOrder = emptyPatternRows;
  for (uint32_t p = 0; p < song.patternCount; ++p)
    if (song.patterns[p].rows > rowsPerOrder) rowsPerOrder = song.patterns[p].rows;
  uint64_t words = (uint64_t(orderSlots) * rowsPerOrder + 63) / 64;
  PlayedRows played{new (std::nothrow) uint64_t[words](), rowsPerOrder};
  if (!played.bits) return pass;
  while (pass.rows < songWalkRowLimit) {
    int32_t order = 0;
    int32_t row = 0;
    nextRowOf(song, &order, &row);
    if (order == stopOrder) {
      pass.reached = true;
      break;
    }
    if (testAndSet(played, order, row)) {
      pass.ended = true;
      break;
    }
    // The row's first tick exactly as runTick plays it, with the jump seen apart from the
    // plain step to the next row.
    song.orderPos = order;
    song.row = row;
    song.nextOrder = -1;
    song.nextRow = -1;
    processRow(song, channels, voices);
    bool jumped = song.nextOrder >= 0;
    advanceRow(song);
    bool wrapped = !jumped && song.nextOrder >= 0 && song.orderPos + 1 >= song.songLength;
    int32_t ticks = rowTicks(song);
    if (ticks < 1) ticks = 1;  // speed 0: every tick is a row's first
    pass.frames += uint64_t(ticks) * uint64_t(song.samplesPerTick);
    pass.rows += 1;
    song.tick = 0;
    song.patternDelay = 0;
    song.finePatternDelay = 0;
    // A pattern loop that jumps back plays its rows again: they are not a repeat.
    const Pattern& pattern = currentPattern(song);
    if (pattern.cells && song.row < pattern.rows) {
      const PatternCell* cells = pattern.cells + int64_t(song.row) * song.channelCount;
      for (int32_t c = 0; c < song.channelCount; ++c) {
        const PatternCell& cell = cells[c];
        bool loops = cell.effect == effectExtended && (cell.param >> 4) == patternLoopCommand && (cell.param & 0x0F) != 0;
        if (loops && channels[c].loopCount != 0 && channels[c].loopRow >= 0 && channels[c].loopRow <= song.row)
          clearRows(played, order, channels[c].loopRow, song.row);
      }
    }
    if (wrapped) {
      pass.ended = true;
      break;
    }
  }
  delete[] played.bits;
  return pass;
}
