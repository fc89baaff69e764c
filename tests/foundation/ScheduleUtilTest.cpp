/*
 * Checks the next run time that ScheduleUtil computes from a schedule type, its two values and the
 * last run. A table of cases goes through Next, which hands getNextBackupTime a clock standing
 * still at the wanted moment, with the time zone fixed to Berlin. The result may lie in the past,
 * which means that a run was missed and is due. A plain test covers the small lookup functions
 * behind those values.
 */
#include "foundation/ScheduleUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace vm {
namespace {

TDateTime At(int y, int m, int d, int h = 0, int mi = 0) {
  return TDateTime::Encode(y, m, d, h, mi);
}

// Times are stored as fractions of a day, so two ways of computing the same moment may differ in
// the last bits; whole milliseconds are compared instead.
bool SameMilliSecond(TDateTime a, TDateTime b) {
  return a.getMilliSeconds() == b.getMilliSeconds();
}

// Schedules are computed in Berlin time, so that the daylight-saving days
// of the cases are real ones.
class Schedules : public ::testing::Test {
protected:
  // Copies the old value, because the pointer from getenv may not survive the setenv that follows.
  // An empty optional stands for a variable that was not set, so TearDown can remove it again.
  // tzset makes the C library take up the change.
  void SetUp() override {
    const char *saved = std::getenv("TZ");
    Saved = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
  }
  void TearDown() override {
    if (Saved)
      ::setenv("TZ", Saved->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  TDateTime Next(TDateTime now, int type, int value1, int value2, TDateTime last) {
    TManualClock clock(0, now.ToLocalPoint());
    return ScheduleUtil::getNextBackupTime(type, value1, value2, last, clock);
  }
  std::optional<std::string> Saved;
};

// Value1 depends on Type: for 1 and 2 it is an index into the minute or hour steps, for 3 the
// hour, for 4 the weekday with Sunday as 0, and for 5 the day of the month counted from 0. Value2
// is the hour for types 4 and 5.
struct TScheduleCase {
  const char *Name;
  TDateTime Now;
  int Type, Value1, Value2;
  TDateTime Last;
  TDateTime Want;
};

TEST_F(Schedules, NextRunTimes) {
  // Weeks begin on Monday: seen from Sunday, 31 March, the Monday slot is 25 March, already past
  // and so due. A monthly day that the current month lacks rolls over, so index 30, day 31, in
  // April gives 1 May. After a run in the current month, the next month's day is cut to its last
  // one instead: 31 January leads to 29 February 2024 or 28 February 2023.
  const TScheduleCase cases[] = {
      {"manual is due now", At(2024, 5, 2, 14, 7), 0, 0, 0, At(2024, 5, 1), At(2024, 5, 2, 14, 7)},
      {"unknown type is due now", At(2024, 5, 2, 14), 9, 0, 0, At(2024, 5, 1), At(2024, 5, 2, 14)},
      {"30 minutes after the last run",
       At(2024, 5, 2), 1, 5, 0, At(2024, 5, 1, 10), At(2024, 5, 1, 10, 30)},
      {"a minute step from the list",
       At(2024, 5, 2), 1, 0, 0, At(2024, 5, 1, 10), At(2024, 5, 1, 10, 1)},
      {"an unknown minute step is due",
       At(2024, 5, 2), 1, 6, 0, At(2024, 5, 1, 10), At(2024, 5, 1, 10)},
      {"12 hours", At(2024, 5, 2), 2, 6, 0, At(2024, 5, 1, 10), At(2024, 5, 1, 22)},
      {"6 hours", At(2024, 5, 2), 2, 5, 0, At(2024, 5, 1, 10), At(2024, 5, 1, 16)},
      {"hours past midnight", At(2024, 5, 2), 2, 1, 0, At(2024, 5, 1, 23), At(2024, 5, 2, 1)},
      {"daily, not yet today", At(2024, 5, 2, 8), 3, 9, 0, At(2024, 5, 1, 9), At(2024, 5, 2, 9)},
      {"daily, done today", At(2024, 5, 2, 10), 3, 9, 0, At(2024, 5, 2, 9, 5), At(2024, 5, 3, 9)},
      {"daily, missed today", At(2024, 5, 2, 10), 3, 9, 0, At(2024, 5, 1, 9), At(2024, 5, 2, 9)},
      {"daily, run exactly on time",
       At(2024, 5, 2, 10), 3, 9, 0, At(2024, 5, 2, 9), At(2024, 5, 3, 9)},
      {"daily at the month end",
       At(2024, 4, 30, 10), 3, 9, 0, At(2024, 4, 30, 9), At(2024, 5, 1, 9)},
      {"daily at the year end",
       At(2023, 12, 31, 23), 3, 22, 0, At(2023, 12, 31, 22), At(2024, 1, 1, 22)},
      // 2024-03-31 is a Sunday, and Berlin's clocks went forward at 02:00.
      {"weekly on the Sunday that ends the week",
       At(2024, 3, 31, 10), 4, 0, 9, At(2024, 3, 24, 9), At(2024, 3, 31, 9)},
      {"weekly Sunday, done", At(2024, 3, 31, 10), 4, 0, 9, At(2024, 3, 31, 9), At(2024, 4, 7, 9)},
      {"weekly Monday from a Sunday",
       At(2024, 3, 31, 10), 4, 1, 8, At(2024, 3, 20), At(2024, 3, 25, 8)},
      {"weekly Monday, done", At(2024, 3, 27, 10), 4, 1, 8, At(2024, 3, 25, 8), At(2024, 4, 1, 8)},
      {"weekly Wednesday later today",
       At(2024, 3, 27, 10), 4, 3, 20, At(2024, 3, 20, 20), At(2024, 3, 27, 20)},
      {"weekly Saturday", At(2024, 3, 25, 0), 4, 6, 0, At(2024, 3, 1), At(2024, 3, 30, 0)},
      {"weekly across the new year",
       At(2024, 12, 31, 10), 4, 2, 9, At(2024, 12, 31, 9), At(2025, 1, 7, 9)},
      {"monthly on the first", At(2024, 4, 10), 5, 0, 0, At(2024, 3, 1), At(2024, 4, 1)},
      {"monthly day 31 of a 30-day month",
       At(2024, 4, 10), 5, 30, 6, At(2024, 3, 31, 6), At(2024, 5, 1, 6)},
      {"monthly day 31, done on 31 January (leap)",
       At(2024, 1, 31, 12), 5, 30, 10, At(2024, 1, 31, 10), At(2024, 2, 29, 10)},
      {"monthly day 31, done on 31 January",
       At(2023, 1, 31, 12), 5, 30, 10, At(2023, 1, 31, 10), At(2023, 2, 28, 10)},
      {"monthly day 29 of a leap February",
       At(2024, 2, 5), 5, 28, 7, At(2024, 1, 29, 7), At(2024, 2, 29, 7)},
      {"monthly day 29 of a short February",
       At(2023, 2, 5), 5, 28, 7, At(2023, 1, 29, 7), At(2023, 3, 1, 7)},
      {"monthly, done in December",
       At(2023, 12, 20), 5, 14, 3, At(2023, 12, 15, 3), At(2024, 1, 15, 3)},
      // Berlin's clocks went forward on 2024-03-31 and back on 2024-10-27.
      {"daily on the spring change",
       At(2024, 3, 31, 8), 3, 9, 0, At(2024, 3, 30, 9), At(2024, 3, 31, 9)},
      {"daily after the spring change",
       At(2024, 3, 31, 10), 3, 9, 0, At(2024, 3, 31, 9, 5), At(2024, 4, 1, 9)},
      {"daily in the skipped hour",
       At(2024, 3, 31, 1), 3, 2, 0, At(2024, 3, 30, 2), At(2024, 3, 31, 2)},
      {"daily on the autumn change",
       At(2024, 10, 27, 10), 3, 2, 0, At(2024, 10, 27, 2, 30), At(2024, 10, 28, 2)},
      {"weekly across the autumn change",
       At(2024, 10, 27, 23), 4, 0, 1, At(2024, 10, 27, 1), At(2024, 11, 3, 1)},
  };
  // The name and both values go into the message, since the line number is the same for all cases.
  for (const TScheduleCase &c : cases) {
    TDateTime got = Next(c.Now, c.Type, c.Value1, c.Value2, c.Last);
    EXPECT_TRUE(SameMilliSecond(got, c.Want))
        << c.Name << ": got " << got.getValue() << ", want " << c.Want.getValue();
  }
}

TEST(ScheduleValues, StepsDaysAndNames) {
  const int minutes[] = {1, 5, 10, 15, 20, 30};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(ScheduleUtil::getMinValue(i), minutes[i]);
  // An index outside the list gives 0 minutes, which is why the unknown step in the table above is
  // due at the time of the last run.
  EXPECT_EQ(ScheduleUtil::getMinValue(-1), 0);
  EXPECT_EQ(ScheduleUtil::getMinValue(6), 0);
  // The hour list is not even: index 5 means 6 hours and index 6 jumps to 12, and index 7 gives 12
  // as well.
  const int hours[] = {1, 2, 3, 4, 5, 6, 12, 12};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(ScheduleUtil::getHourValue(i), hours[i]);
  const char *days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                        "Saturday"};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(ScheduleUtil::getShowWeek(i), days[i]);
  EXPECT_EQ(ScheduleUtil::getShowWeek(7), "");
  EXPECT_EQ(ScheduleUtil::getShowWeek(-1), "");
  // Keeps the date and replaces the time of day, so 17:45 becomes 9:00 sharp.
  EXPECT_EQ(ScheduleUtil::getDateHour(9, At(2024, 5, 2, 17, 45)), At(2024, 5, 2, 9));
}

} // namespace
} // namespace vm
