/*
 * Checks that random draws stay below their bound and that a zero bound throws.
 */
#include "platform/SystemRandom.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace vm {
namespace {

TEST(SystemRandom, DrawsWithinTheBoundAndReachesEveryValue) {
  std::set<uint32_t> seen;
  // With 2000 even draws, missing one of six values is practically impossible.
  for (int i = 0; i < 2000; ++i) {
    uint32_t value = MySystemRandom::getBelow(6);
    ASSERT_LT(value, 6u);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(MySystemRandom::getBelow(1), 0u);
}

TEST(SystemRandom, ABoundOfZeroIsRefused) {
  EXPECT_THROW(MySystemRandom::getBelow(0), std::invalid_argument);
}

} // namespace
} // namespace vm
