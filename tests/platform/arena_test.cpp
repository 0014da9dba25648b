// The song arena: zero-filled blocks, aligned, refused past the limit, freed as a whole.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/arena.h"

namespace {

TEST(Arena, BlocksAreZeroFilledAlignedAndLimited) {
  Arena* arena = arenaCreate(3 << 20);
  ASSERT_NE(arena, nullptr);
  uint8_t* small = static_cast<uint8_t*>(arenaAllocate(arena, 100));
  uint8_t* empty = static_cast<uint8_t*>(arenaAllocate(arena, 0));
  uint8_t* large = static_cast<uint8_t*>(arenaAllocate(arena, 2 << 20));
  ASSERT_NE(small, nullptr);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(large, nullptr);
  for (uint8_t* block : {small, large}) EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(small[i], 0);
  for (int i = 0; i < (2 << 20); i += 4096) ASSERT_EQ(large[i], 0);
  small[99] = 1;
  large[(2 << 20) - 1] = 1;
  EXPECT_EQ(arenaAllocate(arena, 2 << 20), nullptr);  // would pass the limit
  EXPECT_EQ(arenaAllocate(arena, UINT64_MAX), nullptr);
  EXPECT_NE(arenaAllocate(arena, 1000), nullptr);     // small blocks still fit
  EXPECT_EQ(arenaBytesUsed(arena), uint64_t(100 + (2 << 20) + 1000));
  arenaDestroy(arena);
  arenaDestroy(nullptr);
}

}  // namespace
