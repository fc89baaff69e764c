#include "foundation/LargeMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vm {
namespace {

constexpr size_t Page = LargeMemory::PageSize;

bool IsPageAligned(const void *Memory) { return reinterpret_cast<uintptr_t>(Memory) % Page == 0; }

class LargeMemoryTest : public ::testing::Test {
protected:
  void SetUp() override { LargeMemory::ReleaseKept(); }
  void TearDown() override { LargeMemory::ReleaseKept(); }
};

TEST_F(LargeMemoryTest, APieceGivenBackIsTakenAgainAndCutForSmallerArrays) {
  const size_t inUse = LargeMemory::BytesInUse();
  char *first = static_cast<char *>(LargeMemory::Take(3 * Page + 1));
  ASSERT_TRUE(IsPageAligned(first));
  std::memset(first, 0x5a, 3 * Page + 1);
  EXPECT_EQ(LargeMemory::BytesInUse(), inUse + 4 * Page);
  LargeMemory::Free(first, 3 * Page + 1);
  EXPECT_EQ(LargeMemory::BytesInUse(), inUse);
  EXPECT_EQ(LargeMemory::KeptBytes(), 4 * Page);

  // The kept four pages serve a take of three and then one of one.
  char *three = static_cast<char *>(LargeMemory::Take(3 * Page));
  char *one = static_cast<char *>(LargeMemory::Take(Page / 2 + 1));
  EXPECT_EQ(three, first);
  EXPECT_EQ(one, first + 3 * Page);
  EXPECT_EQ(LargeMemory::KeptBytes(), 0u);
  // Still writable as a whole.
  std::memset(three, 1, 3 * Page);
  std::memset(one, 2, Page);
  LargeMemory::Free(three, 3 * Page);
  LargeMemory::Free(one, Page / 2 + 1);
  EXPECT_EQ(LargeMemory::KeptBytes(), 4 * Page);
}

TEST_F(LargeMemoryTest, NoMoreThanTheMostKeptStaysMappedAndAFreshPieceIsTakenBeyondIt) {
  const size_t count = LargeMemory::MostKept / Page + 4;
  std::vector<void *> pieces;
  for (size_t i = 0; i < count; ++i)
    pieces.push_back(LargeMemory::Take(Page));
  for (void *piece : pieces)
    LargeMemory::Free(piece, Page);
  EXPECT_EQ(LargeMemory::KeptBytes(), LargeMemory::MostKept);

  // More than is kept: the kept pieces go first, then fresh ones.
  std::vector<void *> again;
  for (size_t i = 0; i < count; ++i) {
    again.push_back(LargeMemory::Take(Page));
    ASSERT_TRUE(IsPageAligned(again.back()));
    std::memset(again.back(), 3, Page);
  }
  EXPECT_EQ(LargeMemory::KeptBytes(), 0u);
  for (void *piece : again)
    LargeMemory::Free(piece, Page);
  LargeMemory::ReleaseKept();
  EXPECT_EQ(LargeMemory::KeptBytes(), 0u);
}

TEST_F(LargeMemoryTest, TheLargeAllocatorKeepsSmallArraysOnTheHeap) {
  const size_t inUse = LargeMemory::BytesInUse();
  {
    std::vector<char, TLargeAllocator<char>> small(LargeMemory::LeastLarge - 1);
    EXPECT_EQ(LargeMemory::BytesInUse(), inUse);
    std::vector<char, TLargeAllocator<char>> large(LargeMemory::LeastLarge);
    EXPECT_EQ(LargeMemory::BytesInUse(), inUse + Page);
    EXPECT_TRUE(IsPageAligned(large.data()));
  }
  EXPECT_EQ(LargeMemory::BytesInUse(), inUse);
}

} // namespace
} // namespace vm
