// Inflating a zlib stream (RFC 1950 header and Adler-32 checksum around RFC 1951 deflate
// blocks) into a buffer of a known size, for the PNG reader. The stream must give exactly
// that many bytes: inflating stops at the first byte past them, so a stream that would give
// far more (a zlib bomb) costs no more time or memory than the buffer it fills.
#pragma once
#include <cstddef>
#include <cstdint>

// False with the reason in why when the stream is damaged, gives more or fewer than want
// bytes, fails its checksum or is followed by further bytes; out holds want bytes.
bool inflateZlib(const uint8_t* bytes, size_t size, uint8_t* out, size_t want, const char** why);
