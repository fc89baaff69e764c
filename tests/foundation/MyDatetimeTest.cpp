/*
 * Checks the day-number time type and its conversions to calendar parts, Unix seconds, points in
 * time, texts for people and number texts for the wire. The time zone and the locale belong to the
 * whole process, so tests that depend on them run in the InTimeZone or CommaLocale fixture. Where
 * the result depends on the current time, a TManualClock supplies a fixed one.
 */
#include "foundation/MyDatetime.h"
#include "foundation/MySize.h"
#include "foundation/ValueText.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <locale>

namespace vm {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

system_clock::time_point UnixPoint(int64_t s) { return system_clock::time_point(seconds(s)); }

// Compares part by part, so a failure shows which part is off.
void ExpectParts(TDateTime t, TDateParts want) {
  TDateParts got = t.Decode();
  EXPECT_EQ(got.Year, want.Year);
  EXPECT_EQ(got.Month, want.Month);
  EXPECT_EQ(got.Day, want.Day);
  EXPECT_EQ(got.Hour, want.Hour);
  EXPECT_EQ(got.Minute, want.Minute);
  EXPECT_EQ(got.Second, want.Second);
  EXPECT_EQ(got.MilliSecond, want.MilliSecond);
}

// Runs a test in one time zone and puts the old one back.
class InTimeZone : public ::testing::Test {
protected:
  void UseZone(const char *zone) {
    const char *saved = std::getenv("TZ");
    // Only the first call saves the old zone; a second call in the same test would otherwise save
    // the test's own zone. The text is copied because setenv may invalidate the pointer from
    // getenv.
    if (!Changed)
      Saved = saved ? std::optional<std::string>(saved) : std::nullopt;
    Changed = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  void TearDown() override {
    if (!Changed)
      return;
    if (Saved)
      ::setenv("TZ", Saved->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  bool Changed = false;
  // No value means TZ was not set at all, and TearDown then removes it instead of setting it to an
  // empty text.
  std::optional<std::string> Saved;
};

TEST(DayNumber, CountsFromTheLastDaysOf1899) {
  EXPECT_EQ(TDateTime::Encode(1899, 12, 30).getValue(), 0.0);
  EXPECT_EQ(TDateTime::Encode(1970, 1, 1).getValue(), 25569.0);
  EXPECT_EQ(TDateTime::Encode(2016, 6, 13, 12).getValue(), 42534.5);
  // Before day zero the whole part counts days backwards while the fraction still counts forward
  // within the day: -1.25 is day -1, December 29, plus a quarter day, 06:00.
  EXPECT_EQ(TDateTime::Encode(1899, 12, 29, 6).getValue(), -1.25);
  ExpectParts(TDateTime(-1.25), {1899, 12, 29, 6, 0, 0, 0});
  ExpectParts(TDateTime(42534.5), {2016, 6, 13, 12, 0, 0, 0});
  ExpectParts(TDateTime::Encode(2024, 2, 29, 23, 59, 59, 999), {2024, 2, 29, 23, 59, 59, 999});
  EXPECT_EQ(TDateTime(0).getDayOfWeek(), 6); // a Saturday
  // Days of the week count from Sunday as 0.
  EXPECT_EQ(TDateTime::Encode(2024, 3, 31, 13).getDayOfWeek(), 0);
  EXPECT_EQ(TDateTime::Encode(2024, 3, 31, 13).getDate(), TDateTime::Encode(2024, 3, 31));
}

TEST(DayNumber, RefusesDatesThatDoNotExist) {
  EXPECT_FALSE(TDateTime::TryEncode({2023, 2, 29}).has_value());
  EXPECT_FALSE(TDateTime::TryEncode({2024, 13, 1}).has_value());
  EXPECT_FALSE(TDateTime::TryEncode({2024, 1, 1, 24}).has_value());
  // A century year is a leap year only when 400 divides it: 2000 is one, 1900 is not.
  EXPECT_TRUE(TDateTime::TryEncode({2000, 2, 29}).has_value());
  EXPECT_FALSE(TDateTime::TryEncode({1900, 2, 29}).has_value());
}

TEST(DayNumber, AddsMonthsOnTheCalendar) {
  // A day the target month lacks becomes that month's last day, and the time of day stays: January
  // 31 plus one month is February 29 in 2024 but February 28 in 2023.
  TDateTime end = TDateTime::Encode(2024, 1, 31, 9, 30);
  EXPECT_EQ(end.IncMonth(1), TDateTime::Encode(2024, 2, 29, 9, 30));
  EXPECT_EQ(TDateTime::Encode(2023, 1, 31).IncMonth(1), TDateTime::Encode(2023, 2, 28));
  EXPECT_EQ(TDateTime::Encode(2023, 12, 15).IncMonth(1), TDateTime::Encode(2024, 1, 15));
  EXPECT_EQ(TDateTime::Encode(2024, 3, 31).IncMonth(-1), TDateTime::Encode(2024, 2, 29));
  // 6000 months are 500 years, the same distance that an unreadable time is given further down.
  EXPECT_EQ(TDateTime::Encode(2024, 1, 15).IncMonth(6000), TDateTime::Encode(2524, 1, 15));
}

TEST(DayNumber, FileTimesAreUtcWithoutMilliseconds) {
  EXPECT_EQ(TDateTime::FromUnixSeconds(0).getValue(), 25569.0);
  TDateTime file = TDateTime::FromUnixSeconds(1700000000);
  ExpectParts(file, {2023, 11, 14, 22, 13, 20, 0});
  EXPECT_EQ(file.ToUnixSeconds(), 1700000000);
  EXPECT_EQ(TDateTime::FromUnixSeconds(-1).ToUnixSeconds(), -1);
  TDateTime precise = TDateTime::FromUtc(UnixPoint(1700000000) + std::chrono::milliseconds(999));
  ExpectParts(precise, {2023, 11, 14, 22, 13, 20, 999});
  EXPECT_EQ(precise.ToUtcPoint(), UnixPoint(1700000000) + std::chrono::milliseconds(999));
}

TEST_F(InTimeZone, LocalTimesFollowDaylightSavingTime) {
  UseZone("Europe/Berlin");
  // 2024-03-31: 02:00 CET becomes 03:00 CEST at 01:00 UTC.
  int64_t spring = 1711846800;
  ExpectParts(TDateTime::FromLocal(UnixPoint(spring - 1)), {2024, 3, 31, 1, 59, 59, 0});
  ExpectParts(TDateTime::FromLocal(UnixPoint(spring)), {2024, 3, 31, 3, 0, 0, 0});
  EXPECT_EQ(TDateTime::Encode(2024, 3, 31, 3).ToLocalPoint(), UnixPoint(spring));
  EXPECT_EQ(TDateTime::Encode(2024, 3, 31, 1, 59, 59).ToLocalPoint(), UnixPoint(spring - 1));
  // 2024-10-27: 03:00 CEST becomes 02:00 CET at 01:00 UTC; 02:30 happens twice.
  int64_t autumn = 1729990800;
  ExpectParts(TDateTime::FromLocal(UnixPoint(autumn - 1800)), {2024, 10, 27, 2, 30, 0, 0});
  ExpectParts(TDateTime::FromLocal(UnixPoint(autumn + 1800)), {2024, 10, 27, 2, 30, 0, 0});
  system_clock::time_point twice = TDateTime::Encode(2024, 10, 27, 2, 30).ToLocalPoint();
  // 02:30 is 00:30 UTC in summer time and 01:30 UTC in winter time. The local time does not say
  // which one is meant, so either is accepted.
  EXPECT_TRUE(twice == UnixPoint(autumn - 1800) || twice == UnixPoint(autumn + 1800));
  // Every quarter hour of both days comes back, apart from the skipped hour.
  for (int64_t s = spring - 86400; s < autumn + 86400; s += 900) {
    // Jumps over the months between the two changes. The step of 900 divides 86400, so s lands
    // exactly on this value; with another step the jump could be missed.
    if (s == spring + 86400)
      s = autumn - 86400;
    TDateTime local = TDateTime::FromLocal(UnixPoint(s));
    // Compares local times and not s, because a time in the doubled hour may come back as the
    // other point, an hour away.
    EXPECT_EQ(TDateTime::FromLocal(local.ToLocalPoint()), local) << s;
  }
}

TEST_F(InTimeZone, NowIsTheClocksLocalTime) {
  UseZone("America/New_York");
  TManualClock clock(0, UnixPoint(1700000000));
  // The clock stands at 22:13:20 UTC, and New York is five hours behind in November.
  ExpectParts(TDateTime::Now(clock), {2023, 11, 14, 17, 13, 20, 0});
}

TEST_F(InTimeZone, TheTextForPeopleIsLocalYearToSecond) {
  UseZone("Europe/Berlin");
  // The 999 milliseconds are cut off, not rounded up to the next second.
  EXPECT_EQ(MyDatetime::getLocalTimeText(TDateTime::Encode(2024, 3, 9, 7, 5, 3, 999)),
            "2024-03-09 07:05:03");
  // A file time: 2024-03-31 01:00:00 UTC is 03:00 summer time there.
  EXPECT_EQ(MyDatetime::getLocalTimeTextOfUtc(TDateTime::FromUnixSeconds(1711846800)),
            "2024-03-31 03:00:00");
  EXPECT_EQ(MyDatetime::getLocalTimeTextOfUtc(TDateTime::FromUnixSeconds(1711846799)),
            "2024-03-31 01:59:59");
}

// A point in time counts nanoseconds and ends within 1677 and 2262.
enum class TPointIs { Exact, First, Last };

// Gives the point a conversion must yield: the exact one, or the nearest end of the range when the
// time lies outside it. The ends are cut to whole milliseconds, and since duration_cast cuts
// toward zero, they stay inside the range when converted back. UnixPoint is not used for them
// because the seconds would overflow as nanoseconds.
system_clock::time_point ExpectedPoint(TPointIs is, int64_t unixSeconds) {
  using std::chrono::milliseconds;
  switch (is) {
  case TPointIs::First:
    return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
        std::chrono::duration_cast<milliseconds>(system_clock::duration::min())));
  case TPointIs::Last:
    return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
        std::chrono::duration_cast<milliseconds>(system_clock::duration::max())));
  case TPointIs::Exact:
    break;
  }
  return UnixPoint(unixSeconds);
}

TEST_F(InTimeZone, TimesOfEveryYearConvertBeyondWhatAPointInTimeHolds) {
  // In this notation the sign is reversed: "EAT-3" is three hours ahead of UTC. It has no summer
  // time, so one offset holds from 1601 to 9999.
  UseZone("EAT-3");
  // 9223372036 is the last whole second that fits, as 2^63 nanoseconds are about 9223372036.85
  // seconds. The last row is 23:59:59 on the final day of 9999 in local time.
  struct {
    TDateParts Utc;
    int64_t UnixSeconds;
    const char *LocalText;
    TPointIs Point;
  } cases[] = {
      {{1601, 1, 1}, -11644473600, "1601-01-01 03:00:00", TPointIs::First},
      {{1899, 12, 30}, -2209161600, "1899-12-30 03:00:00", TPointIs::Exact},
      {{2262, 4, 11, 23, 47, 16}, 9223372036, "2262-04-12 02:47:16", TPointIs::Exact},
      {{2263, 6, 15, 12}, 9260481600, "2263-06-15 15:00:00", TPointIs::Last},
      {{2526, 7, 1, 22, 30}, 17561399400, "2526-07-02 01:30:00", TPointIs::Last},
      {{9999, 12, 31, 20, 59, 59}, 253402289999, "9999-12-31 23:59:59", TPointIs::Last},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.LocalText);
    const TDateTime utc = *TDateTime::TryEncode(c.Utc);
    EXPECT_EQ(TDateTime::FromUnixSeconds(c.UnixSeconds), utc);
    EXPECT_EQ(utc.ToUnixSeconds(), c.UnixSeconds);
    EXPECT_EQ(utc.ToUnixMilliSeconds(), c.UnixSeconds * 1000);
    EXPECT_EQ(MyDatetime::getLocalTimeTextOfUtc(utc), c.LocalText);
    const TDateTime local = utc.UtcToLocal();
    EXPECT_EQ(MyDatetime::getLocalTimeText(local), c.LocalText);
    EXPECT_EQ(utc.ToUtcPoint(), ExpectedPoint(c.Point, c.UnixSeconds));
    EXPECT_EQ(local.ToLocalPoint(), ExpectedPoint(c.Point, c.UnixSeconds));
  }
  // Every unreadable time reads as 500 years ahead.
  TManualClock clock(0, UnixPoint(1700000000));
  // The clock reads 2023-11-15 01:13:20 in this zone, and 500 years are added to that local time.
  // The text function then takes the result for UTC and adds three hours more, which gives
  // 04:13:20.
  EXPECT_EQ(MyDatetime::getLocalTimeTextOfUtc(MyRegionUtil::ReadLocalTime("?", clock)),
            "2523-11-15 04:13:20");
}

TEST(FileTimes, AreEqualWhenLessThanFiveWholeSecondsApart) {
  TDateTime t = TDateTime::Encode(2024, 5, 1, 12, 0, 0);
  // The difference is cut to whole seconds before it is compared: 4999 ms count as 4 and are
  // equal, 5000 ms count as 5 and are not. The sign makes no difference.
  struct {
    int64_t Ms;
    bool Equal;
  } cases[] = {{0, true}, {4900, true}, {4999, true}, {-4900, true},
               {5000, false}, {5100, false}, {-5100, false}, {86400000, false}};
  for (const auto &c : cases) {
    TDateTime other(t.getValue() + static_cast<double>(c.Ms) / TDateTime::MSecsPerDay);
    EXPECT_EQ(MyDatetime::Equals(t, other), c.Equal) << c.Ms;
    EXPECT_EQ(MyDatetime::Equals(other, t), c.Equal) << c.Ms;
  }
}

TEST(WireTime, IsTheGeneralDecimalFormWithAPoint) {
  // Texts carry at most 15 significant digits, without an exponent or trailing zeros: the last
  // value is cut to 45382.1234567890 and then loses its final zero.
  struct {
    double Value;
    const char *Text;
  } cases[] = {{42534.5123456789, "42534.5123456789"},
               {0, "0"},
               {45000, "45000"},
               {-1.25, "-1.25"},
               {0.0000001, "0.0000001"},
               {45382.123456789012345, "45382.123456789"}};
  for (const auto &c : cases) {
    EXPECT_EQ(MyRegionUtil::ReadRemoteTimeStr(TDateTime(c.Value)), c.Text);
    // The last text has lost about 1.2e-11 of its value, so exact equality would fail.
    // EXPECT_DOUBLE_EQ allows four units in the last place, about 2.9e-11 at this size.
    EXPECT_DOUBLE_EQ(MyRegionUtil::ReadLocalTime(c.Text).getValue(), c.Value) << c.Text;
  }
  EXPECT_EQ(MyRegionUtil::ReadLocalTime("42534,5").getValue(), 42534.5);
  EXPECT_EQ(MyRegionUtil::ReadLocalTime(" 42534.5 ").getValue(), 42534.5);
}

TEST(WireTime, ANonNumberReadsAsFarInTheFuture) {
  // Going through ToLocalPoint makes the clock show 10:00 local time in whatever zone the test
  // runs, so the expected value needs no fixed zone.
  TManualClock clock(0, TDateTime::Encode(2024, 1, 15, 10).ToLocalPoint());
  for (const char *text : {"", "abc", "1.2.3", "nan", "inf", "1e300", "12x"})
    EXPECT_EQ(MyRegionUtil::ReadLocalTime(text, clock), TDateTime::Encode(2524, 1, 15, 10))
        << text;
}

using test::CommaLocale;

TEST_F(CommaLocale, WireAndStoreTextsStayWithThePoint) {
  char printed[32];
  std::snprintf(printed, sizeof(printed), "%.1f", 1.5);
  // Without this check the lines below would also pass under a locale that writes a point, and
  // would show nothing.
  ASSERT_STREQ(printed, "1,5"); // the locale is in force
  EXPECT_EQ(MyRegionUtil::ReadRemoteTimeStr(TDateTime(42534.5123456789)), "42534.5123456789");
  EXPECT_EQ(MyRegionUtil::ReadLocalTime("42534.5").getValue(), 42534.5);
  EXPECT_EQ(MyRegionUtil::ReadLocalTime("42534,5").getValue(), 42534.5);
  EXPECT_EQ(MyNumberStr::getFloatStr(0.25), "0.25");
  double value = 0;
  ASSERT_TRUE(MyNumberStr::ReadFloat("3.75", value));
  EXPECT_EQ(value, 3.75);
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  // The separator follows LC_ALL as it is set at the time of the call.
  EXPECT_EQ(MyRegionUtil::ReadSystemDecimalSeparator(), ',');
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(MyRegionUtil::ReadSystemDecimalSeparator(), '.');
}

} // namespace
} // namespace vm
