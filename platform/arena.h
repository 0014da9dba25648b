// A growable private arena: every block it hands out is zero-filled, nothing is freed
// piecemeal, and destroying the arena frees everything in it. It refuses to grow beyond
// the total size it was created with. One thread at a time (no locking).
#pragma once
#include <cstdint>

struct Arena;

// Null when the arena's own record cannot be allocated.
Arena* arenaCreate(uint64_t limitBytes);
// A zero-filled block of bytes (aligned for any type), or null when the system refuses or
// the arena would pass its limit. A request of 0 bytes gets a valid, empty block.
void* arenaAllocate(Arena* arena, uint64_t bytes);
uint64_t arenaBytesUsed(const Arena* arena);
// Harmless on null.
void arenaDestroy(Arena* arena);
