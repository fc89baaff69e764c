/*
 * Checks on a hand-driven clock that TNoticeLimit lets a key through once per window and stops
 * taking new keys when its memory is full.
 */
#include "foundation/NoticeLimit.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace std::chrono_literals;

TEST(NoticeLimit, AKeyIsNoticedOncePerWindowEachKeyOnItsOwn) {
  TManualClock clock;
  TNoticeLimit limit(clock, 1min);
  EXPECT_TRUE(limit.Take("127.0.0.9"));
  EXPECT_FALSE(limit.Take("127.0.0.9"));
  EXPECT_TRUE(limit.Take("127.0.0.10"));
  clock.Advance(59s);
  EXPECT_FALSE(limit.Take("127.0.0.9"));
  // Exactly 60 seconds after the first notice the window is over.
  clock.Advance(1s);
  EXPECT_TRUE(limit.Take("127.0.0.9"));
  EXPECT_FALSE(limit.Take("127.0.0.9"));
}

TEST(NoticeLimit, NewKeysGetNoNoticeWhileEveryRememberedOneIsFresh) {
  TManualClock clock;
  TNoticeLimit limit(clock, 1min);
  for (size_t key = 0; key < TNoticeLimit::MaxKeys; ++key)
    ASSERT_TRUE(limit.Take(std::to_string(key)));
  EXPECT_FALSE(limit.Take("one more"));
  // Once the old keys have expired, there is room again.
  clock.Advance(1min);
  EXPECT_TRUE(limit.Take("one more"));
  EXPECT_FALSE(limit.Take("one more"));
}

} // namespace
} // namespace vm
