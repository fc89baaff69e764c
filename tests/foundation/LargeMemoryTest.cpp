/*
 * Checks the page allocator through its static byte counters. Each test reads the count in use
 * first and compares against that, so memory already taken elsewhere does not disturb it.
 */
#include "foundation/LargeMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vm {
namespace {

constexpr size_t Page = LargeMemory::PageSize;

bool IsPageAligned(const void *Memory) { return reinterpret_cast<uintptr_t>(Memory) % Page == 0; }

TEST(LargeMemory, ArraysAreTakenInWholeAlignedPagesAndCountedUntilGivenBack) {
  const size_t inUse = LargeMemory::BytesInUse();
  LargeMemory::ResetPeak();
  std::vector<char *> pieces;
  // Sizes round up to whole pages: Page / 2 takes one, Page takes one and 3 * Page + 1 takes four,
  // hence the 6 * Page below.
  for (size_t bytes : {Page / 2, Page, 3 * Page + 1}) {
    pieces.push_back(static_cast<char *>(LargeMemory::Take(bytes)));
    ASSERT_TRUE(IsPageAligned(pieces.back())) << bytes;
    // Every byte asked for can be written.
    std::memset(pieces.back(), 0x5a, bytes);
  }
  EXPECT_EQ(LargeMemory::BytesInUse(), inUse + 6 * Page);
  LargeMemory::Free(pieces[0], Page / 2);
  LargeMemory::Free(pieces[1], Page);
  LargeMemory::Free(pieces[2], 3 * Page + 1);
  EXPECT_EQ(LargeMemory::BytesInUse(), inUse);
  EXPECT_EQ(LargeMemory::PeakBytesInUse(), inUse + 6 * Page);
}

TEST(LargeMemory, TheLargeAllocatorKeepsSmallArraysOnTheHeap) {
  const size_t inUse = LargeMemory::BytesInUse();
  {
    // One element below LeastLarge leaves the counter alone, while exactly LeastLarge elements are
    // taken as one page.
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
