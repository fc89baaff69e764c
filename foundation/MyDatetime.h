#pragma once
// Date-times as day numbers: days since 1899-12-30 00:00 with the time as
// the fraction of the day, local wall-clock time unless a name says UTC.
// Before the base day the whole part counts back and the fraction still
// counts forward (-1.25 is 1899-12-29 06:00).
//
// Day arithmetic is wall-clock arithmetic: "plus one day" is the same
// clock time on the next calendar day, whatever the daylight-saving time.

#include "foundation/Clock.h"

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vm {

struct TDateParts {
  int Year = 1899;
  int Month = 12;
  int Day = 30;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int MilliSecond = 0;
};

class TDateTime {
public:
  static constexpr double MSecsPerDay = 86400000.0;
  // The day number of 1970-01-01.
  static constexpr int64_t UnixDateDelta = 25569;

  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double days) : Value(days) {}

  constexpr double getValue() const { return Value; }

  // The day number of a calendar date and time; nothing when a part is out
  // of its range (month 1-12, day within the month, hour 0-23, minute and
  // second 0-59, milliseconds 0-999; years 1 to 9999).
  static std::optional<TDateTime> TryEncode(const TDateParts &parts);
  // As TryEncode; an invalid date gives day 0.
  static TDateTime Encode(int year, int month, int day, int hour = 0, int minute = 0,
                          int second = 0, int milliSecond = 0);
  // The calendar parts, rounded to the millisecond.
  TDateParts Decode() const;
  // 0 Sunday, 1 Monday ... 6 Saturday.
  int getDayOfWeek() const;
  // The same day at 00:00.
  TDateTime getDate() const;
  // The same time of day, months later (or earlier); a day beyond the end
  // of a shorter month becomes its last day.
  TDateTime IncMonth(int months) const;
  TDateTime AddDays(double days) const { return TDateTime(Value + days); }
  TDateTime AddHours(double hours) const { return TDateTime(Value + hours / 24.0); }
  TDateTime AddMinutes(double minutes) const { return TDateTime(Value + minutes / 1440.0); }
  // Whole milliseconds since 1899-12-30 00:00, after rounding.
  int64_t getMilliSeconds() const;

  // Local wall-clock time of a point in time, and back. A local time that
  // the clock skipped (the hour lost in spring) or passed twice (the hour
  // repeated in autumn) is resolved as the system's mktime does.
  static TDateTime FromLocal(std::chrono::system_clock::time_point point);
  std::chrono::system_clock::time_point ToLocalPoint() const;
  // The UTC calendar time of a point in time, and back.
  static TDateTime FromUtc(std::chrono::system_clock::time_point point);
  std::chrono::system_clock::time_point ToUtcPoint() const;
  // A point in time only reaches from 1677-09-21 to 2262-04-11; ToLocalPoint
  // and ToUtcPoint give its first or last millisecond for a time outside.
  // The conversions below hold every day number of the years 1 to 9999.

  // The local wall-clock time of a UTC time.
  TDateTime UtcToLocal() const;
  // A file time: the UTC time of a Unix second count, milliseconds 0.
  static TDateTime FromUnixSeconds(int64_t seconds);
  // Whole Unix seconds of a UTC day number (milliseconds dropped).
  int64_t ToUnixSeconds() const;
  // The UTC time of a Unix millisecond count, and back.
  static TDateTime FromUnixMilliSeconds(int64_t ms);
  int64_t ToUnixMilliSeconds() const;

  // The current local time.
  static TDateTime Now(const TClock &clock = TClock::System());

  friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.Value <=> b.Value; }
  friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.Value == b.Value; }

private:
  static TDateTime FromSerial(int64_t dayNumber, int64_t msOfDay);
  // The local wall-clock time of a Unix millisecond count.
  static TDateTime FromLocalMilliSeconds(int64_t ms);
  // The day number and the milliseconds into that day.
  void ToSerial(int64_t &dayNumber, int64_t &msOfDay) const;

  double Value = 0;
};

class MyDatetime {
public:
  // True when the two times are less than 5 whole seconds apart (both
  // rounded to milliseconds first): how file times are compared.
  static bool Equals(TDateTime t1, TDateTime t2);
  // The program's date-time text for people, "yyyy-mm-dd hh:mm:ss", of a
  // local time.
  static std::string getLocalTimeText(TDateTime Local);
  // The same of a UTC time (a file time) in the computer's local time.
  static std::string getLocalTimeTextOfUtc(TDateTime Utc);
};

// The text form of date-times for other computers and for stores: the day
// number in the general decimal form with "." as separator, whatever the
// locale (42534.5123456789).
class MyRegionUtil {
public:
  static std::string ReadRemoteTimeStr(TDateTime dt);
  // A day number written with "." or ","; when it is no number, the current
  // time plus 6000 months.
  static TDateTime ReadLocalTime(std::string_view TimeStr,
                                 const TClock &clock = TClock::System());
  // The decimal separator of the system's default locale, read once on
  // first use and kept; "." when the locale gives none. Only for texts
  // shown to the user.
  static char getDecimalSeparator();
  // The same, read afresh from the environment's locale settings.
  static char ReadSystemDecimalSeparator();
};

} // namespace vm
