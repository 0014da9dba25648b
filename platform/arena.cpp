// The arena behind arena.h: a chain of chunks taken from the system, each zero-filled.
// Small blocks share 1 MiB chunks; a large block gets a chunk of its own.
#include "platform/arena.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t chunkBytes = 1 << 20;
constexpr uint64_t blockAlignment = 16;

struct Chunk {
  Chunk* previous;
  uint64_t size;  // usable bytes after the header
  uint64_t used;
};

constexpr uint64_t chunkHeader = (sizeof(Chunk) + blockAlignment - 1) & ~(blockAlignment - 1);

}  // namespace

struct Arena {
  Chunk* current;   // the chunk that small blocks come from
  Chunk* large;     // chunks of single large blocks
  uint64_t limit;   // bytes the arena may take from the system in all
  uint64_t taken;   // bytes taken from the system so far
  uint64_t used;    // bytes handed out
};

namespace {

Chunk* newChunk(Arena* arena, uint64_t size) {
  if (size > arena->limit || arena->taken > arena->limit - size) return nullptr;
  void* memory = std::calloc(1, chunkHeader + size);
  if (!memory) return nullptr;
  arena->taken += size;
  Chunk* chunk = static_cast<Chunk*>(memory);
  chunk->size = size;
  chunk->used = 0;
  return chunk;
}

}  // namespace

Arena* arenaCreate(uint64_t limitBytes) {
  Arena* arena = static_cast<Arena*>(std::calloc(1, sizeof(Arena)));
  if (arena) arena->limit = limitBytes;
  return arena;
}

void* arenaAllocate(Arena* arena, uint64_t bytes) {
  if (!arena) return nullptr;
  if (bytes > arena->limit) return nullptr;
  uint64_t rounded = (bytes + blockAlignment - 1) & ~(blockAlignment - 1);
  if (rounded > chunkBytes / 4) {
    Chunk* chunk = newChunk(arena, rounded);
    if (!chunk) return nullptr;
    chunk->previous = arena->large;
    arena->large = chunk;
    chunk->used = rounded;
    arena->used += bytes;
    return reinterpret_cast<uint8_t*>(chunk) + chunkHeader;
  }
  if (!arena->current || arena->current->size - arena->current->used < rounded) {
    Chunk* chunk = newChunk(arena, chunkBytes);
    if (!chunk) return nullptr;
    chunk->previous = arena->current;
    arena->current = chunk;
  }
  Chunk* chunk = arena->current;
  uint8_t* block = reinterpret_cast<uint8_t*>(chunk) + chunkHeader + chunk->used;
  chunk->used += rounded;
  arena->used += bytes;
  return block;  // calloc'd and never handed out before, so already zero
}

uint64_t arenaBytesUsed(const Arena* arena) { return arena ? arena->used : 0; }

void arenaDestroy(Arena* arena) {
  if (!arena) return;
  Chunk* lists[2] = {arena->current, arena->large};
  for (Chunk* list : lists) {
    while (list) {
      Chunk* previous = list->previous;
      std::free(list);
      list = previous;
    }
  }
  std::free(arena);
}
