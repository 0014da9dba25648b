// CRC-32 with the polynomial of zlib and PNG (reflected 0xEDB88320), for the PNG reader's and
// writer's chunks and the issue file's checksum. Called from any thread: the table is made
// by the compiler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace crc32_detail {

constexpr std::array<uint32_t, 256> makeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

inline constexpr std::array<uint32_t, 256> table = makeTable();

}  // namespace crc32_detail

// The CRC-32 of size bytes. A CRC over several pieces: pass the previous piece's result as
// crc (0 for the first piece, as zlib's crc32 does).
inline uint32_t crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0) {
  uint32_t c = crc ^ 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = crc32_detail::table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}
