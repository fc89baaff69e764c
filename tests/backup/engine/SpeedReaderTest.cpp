#include "backup/engine/SpeedReader.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

namespace vm {
namespace {
using namespace std::chrono;

struct TManualSpeed {
  TManualClock Clock;
  // Waiting moves the manual clock to the wake-up time (whole milliseconds).
  TSpeedReader Reader{Clock, [this](TClock::TMonotonic until) {
                        const auto now = Clock.getMonotonic();
                        if (until > now)
                          Clock.Advance(ceil<milliseconds>(until - now));
                      }};
};

TEST(SpeedReaderTest, MeterReportsTheLastWholeSecond) {
  TManualSpeed speed;
  EXPECT_FALSE(speed.Reader.AddCompleted(3000));
  speed.Clock.Advance(milliseconds(500));
  EXPECT_FALSE(speed.Reader.AddCompleted(1000));
  speed.Clock.Advance(milliseconds(500));
  EXPECT_TRUE(speed.Reader.AddCompleted(1000));
  EXPECT_EQ(speed.Reader.ReadLastSpeed(), 5000);
  EXPECT_FALSE(speed.Reader.ReadIsLimited());
}

TEST(SpeedReaderTest, SecondPieceOfASecondWaitsToItsEnd) {
  TManualSpeed speed;
  speed.Reader.SetLimitInfo(true, 1 << 20);
  const auto start = speed.Clock.getMonotonic();
  speed.Reader.AddCompleted(512 * 1024);
  speed.Reader.AddCompleted(512 * 1024);
  EXPECT_GE(speed.Clock.getMonotonic() - start, milliseconds(1000));
  EXPECT_LE(speed.Clock.getMonotonic() - start, milliseconds(1001));
}

// Over any one-second window, sent bytes stay within the limit plus the one
// piece sent last, also where a sender was idle and where a meter second
// ends.
TEST(SpeedReaderTest, NoWindowOfASecondCarriesMoreThanTheLimitAndOnePiece) {
  TManualSpeed speed;
  const int64_t limit = 1 << 20, piece = 300 * 1024;
  speed.Reader.SetLimitInfo(true, limit);
  std::deque<std::pair<TClock::TMonotonic, int64_t>> window;
  int64_t inWindow = 0, maxInWindow = 0;
  for (int i = 0; i < 60; ++i) {
    if (i == 20)
      speed.Clock.Advance(milliseconds(3000)); // idle: buys no burst
    if (i == 40)
      speed.Clock.Advance(milliseconds(700));
    const auto sentAt = speed.Clock.getMonotonic();
    speed.Reader.AddCompleted(piece);
    window.emplace_back(sentAt, piece);
    inWindow += piece;
    while (sentAt - window.front().first >= milliseconds(1000)) {
      inWindow -= window.front().second;
      window.pop_front();
    }
    maxInWindow = std::max(maxInWindow, inWindow);
  }
  EXPECT_LE(maxInWindow, limit + piece);
}

TEST(SpeedReaderTest, StopTestEndsAWait) {
  TManualSpeed speed;
  speed.Reader.SetLimitInfo(true, 1000);
  speed.Reader.SetStopTest([] { return true; });
  const auto start = speed.Clock.getMonotonic();
  speed.Reader.AddCompleted(1000000); // would wait 1,000 s
  EXPECT_EQ(speed.Clock.getMonotonic(), start);
}

// The program's own waits sleep on the real clock: a limited sender is
// never faster than its limit. (How close it comes is tested on manual
// clocks; a loaded machine only makes it slower.)
TEST(SpeedReaderTest, LimitHoldsInRealTime) {
  TSpeedReader reader;
  const int64_t limit = 256 * 1024, piece = 16 * 1024, total = 3 * limit;
  reader.SetLimitInfo(true, limit);
  const auto start = steady_clock::now();
  for (int64_t sent = 0; sent < total; sent += piece)
    reader.AddCompleted(piece);
  const double seconds = duration<double>(steady_clock::now() - start).count();
  const double rate = static_cast<double>(total) / seconds;
  EXPECT_LT(rate, 1.1 * static_cast<double>(limit));
  EXPECT_LT(reader.ReadLastSpeed(), limit * 12 / 10);
}

} // namespace
} // namespace vm
