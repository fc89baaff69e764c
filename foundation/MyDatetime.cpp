/*
 * Converts date-times, held as a floating-point count of days, to and from calendar parts, Unix
 * time, local time and text. ToSerial and FromSerial are the core: they split the value into a
 * whole day and the milliseconds within it and join them again, and the calendar and Unix
 * conversions work on that pair. Below zero the fraction still counts forward within the day, so
 * raw values must not be subtracted there; getMilliSeconds gives a count that can be.
 */
#include "foundation/MyDatetime.h"

#include "foundation/ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <langinfo.h>
#include <locale.h>

namespace vm {

namespace {

constexpr int64_t MSecsPerDayInt = 86400000;
// Day numbers of 0001-01-01 and of 9999-12-31 + 1.
constexpr double FirstDay = -693593.0;
// The day after the last valid one: ReadLocalTime excludes it, while ToSerial still lets it
// through as its upper limit.
constexpr double EndDay = 2958466.0;

// Rounds down where "/" rounds towards zero: FloorDiv(-1, 1000) is -1, not 0. Times before 1970
// need this to get a remainder that is not negative.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0)))
    --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count to the year before, so the year starts in March and a leap day
  // comes last.
  y -= m <= 2;
  int64_t era = FloorDiv(y, 400);
  int64_t yoe = y - era * 400;
  // Days since 1 March: 1 March gives 0, 1 January 306 and 29 February 365.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days. For 1970-01-01, era is 4 and doe 135080: 584388 + 135080 - 719468
  // = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int &year, int &month, int &day) {
  z += 719468;
  int64_t era = FloorDiv(z, 146097);
  int64_t doe = z - era * 146097;
  // Leap days are taken out before dividing by 365. For the last day of an era, doe 146096, this
  // gives 145999 / 365 = 399; a plain division would give 400, a year too many.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March as 0: day 306 gives mp 10, which is January, and day 1.
  int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int64_t MilliSecondsSinceEpoch(std::chrono::system_clock::time_point point) {
  // Rounds down, so a point before 1970 falls in the millisecond that contains it.
  return std::chrono::floor<std::chrono::milliseconds>(point.time_since_epoch()).count();
}

// A point in time counts nanoseconds in 64 bits, from 1677-09-21 to
// 2262-04-11; a millisecond count outside becomes its first or last
// millisecond.
std::chrono::system_clock::time_point PointOfMilliSeconds(int64_t ms) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  using Duration = std::chrono::system_clock::duration;
  // The clamp comes before the cast to the clock's finer unit, which would overflow for far dates
  // such as the year 9999.
  constexpr int64_t First = duration_cast<milliseconds>(Duration::min()).count();
  constexpr int64_t Last = duration_cast<milliseconds>(Duration::max()).count();
  return std::chrono::system_clock::time_point(
      duration_cast<Duration>(milliseconds(std::clamp(ms, First, Last))));
}

} // namespace

// msOfDay counts forward from midnight on either side of day 0, so below zero the fraction is
// subtracted: day -1 at 06:00 is -1.25, not -0.75.
TDateTime TDateTime::FromSerial(int64_t dayNumber, int64_t msOfDay) {
  double fraction = static_cast<double>(msOfDay) / MSecsPerDay;
  double day = static_cast<double>(dayNumber);
  return TDateTime(dayNumber >= 0 ? day + fraction : day - fraction);
}

void TDateTime::ToSerial(int64_t &dayNumber, int64_t &msOfDay) const {
  // Infinity and NaN read as day 0; llround has no defined result for them.
  double value = std::isfinite(Value) ? std::clamp(Value, FirstDay, EndDay) : 0.0;
  if (value >= 0) {
    // The whole value is rounded before the split, so a carry reaches the day: 1.9999999999 gives
    // day 2 with 0 ms, not day 1 with 86400000 ms.
    int64_t total = std::llround(value * MSecsPerDay);
    dayNumber = total / MSecsPerDayInt;
    msOfDay = total % MSecsPerDayInt;
    return;
  }
  // The sign of the fraction is dropped: -1.25 gives day -1 and 21600000 ms. Thus -0.25 and 0.25
  // both mean day 0 at 06:00.
  double whole = std::trunc(value);
  dayNumber = static_cast<int64_t>(whole);
  msOfDay = std::llround((whole - value) * MSecsPerDay);
  if (msOfDay >= MSecsPerDayInt) {
    msOfDay -= MSecsPerDayInt;
    dayNumber -= 1;
  }
}

std::optional<TDateTime> TDateTime::TryEncode(const TDateParts &p) {
  // The month is tested before DaysInMonth uses it as an array index, so the order of these tests
  // matters.
  if (p.Year < 1 || p.Year > 9999 || p.Month < 1 || p.Month > 12 || p.Day < 1 ||
      p.Day > DaysInMonth(p.Year, p.Month) || p.Hour < 0 || p.Hour > 23 || p.Minute < 0 ||
      p.Minute > 59 || p.Second < 0 || p.Second > 59 || p.MilliSecond < 0 ||
      p.MilliSecond > 999)
    return std::nullopt;
  int64_t day = DaysFromCivil(p.Year, p.Month, p.Day) + UnixDateDelta;
  int64_t ms = ((p.Hour * 60 + p.Minute) * 60 + p.Second) * int64_t(1000) + p.MilliSecond;
  return FromSerial(day, ms);
}

TDateTime TDateTime::Encode(int year, int month, int day, int hour, int minute, int second,
                            int milliSecond) {
  // Parts that form no date give day 0, 1899-12-30, which the caller cannot tell from that real
  // date; TryEncode reports the difference.
  return TryEncode({year, month, day, hour, minute, second, milliSecond})
      .value_or(TDateTime(0));
}

TDateParts TDateTime::Decode() const {
  int64_t day = 0;
  int64_t ms = 0;
  ToSerial(day, ms);
  TDateParts parts;
  CivilFromDays(day - UnixDateDelta, parts.Year, parts.Month, parts.Day);
  parts.MilliSecond = static_cast<int>(ms % 1000);
  int64_t seconds = ms / 1000;
  parts.Second = static_cast<int>(seconds % 60);
  parts.Minute = static_cast<int>(seconds / 60 % 60);
  parts.Hour = static_cast<int>(seconds / 3600);
  return parts;
}

int TDateTime::getDayOfWeek() const {
  int64_t day = 0;
  int64_t ms = 0;
  ToSerial(day, ms);
  // Day 0, 1899-12-30, was a Saturday.
  return static_cast<int>(((day + 6) % 7 + 7) % 7);
}

TDateTime TDateTime::getDate() const {
  int64_t day = 0;
  int64_t ms = 0;
  ToSerial(day, ms);
  return FromSerial(day, 0);
}

TDateTime TDateTime::IncMonth(int months) const {
  TDateParts parts = Decode();
  // Months are counted from year 0 as one number, so adding may cross years in either direction.
  int64_t index = int64_t(parts.Year) * 12 + (parts.Month - 1) + months;
  // 12 is January of year 1, the upper limit December 9999; shifts beyond them stop there.
  index = std::clamp<int64_t>(index, 12, 9999 * 12 + 11);
  parts.Year = static_cast<int>(index / 12);
  parts.Month = static_cast<int>(index % 12) + 1;
  // 31 January plus one month becomes 28 or 29 February.
  parts.Day = std::min(parts.Day, DaysInMonth(parts.Year, parts.Month));
  return TryEncode(parts).value_or(*this);
}

int64_t TDateTime::getMilliSeconds() const {
  int64_t day = 0;
  int64_t ms = 0;
  ToSerial(day, ms);
  // Counts evenly across day 0: -1.25 gives -86400000 + 21600000 = -64800000.
  return day * MSecsPerDayInt + ms;
}

TDateTime TDateTime::FromLocal(std::chrono::system_clock::time_point point) {
  return FromLocalMilliSeconds(MilliSecondsSinceEpoch(point));
}

TDateTime TDateTime::FromLocalMilliSeconds(int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(FloorDiv(ms, 1000));
  std::tm local{};
  if (!::localtime_r(&seconds, &local))
    return FromUnixMilliSeconds(ms);
  int64_t day = DaysFromCivil(local.tm_year + int64_t(1900), local.tm_mon + 1, local.tm_mday);
  // A leap second, 60, is held at 59, and the milliseconds lost by going to whole seconds are
  // added back. For ms -1 that part is -1 + 1000 = 999.
  int64_t msOfDay = ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) *
                        int64_t(1000) +
                    (ms - FloorDiv(ms, 1000) * 1000);
  return FromSerial(day + UnixDateDelta, msOfDay);
}

std::chrono::system_clock::time_point TDateTime::ToLocalPoint() const {
  TDateParts parts = Decode();
  std::tm local{};
  local.tm_year = parts.Year - 1900;
  local.tm_mon = parts.Month - 1;
  local.tm_mday = parts.Day;
  local.tm_hour = parts.Hour;
  local.tm_min = parts.Minute;
  local.tm_sec = parts.Second;
  // -1 lets mktime decide whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  std::time_t seconds = std::mktime(&local);
  return PointOfMilliSeconds(int64_t(seconds) * 1000 + parts.MilliSecond);
}

TDateTime TDateTime::FromUtc(std::chrono::system_clock::time_point point) {
  return FromUnixMilliSeconds(MilliSecondsSinceEpoch(point));
}

std::chrono::system_clock::time_point TDateTime::ToUtcPoint() const {
  return PointOfMilliSeconds(ToUnixMilliSeconds());
}

TDateTime TDateTime::UtcToLocal() const { return FromLocalMilliSeconds(ToUnixMilliSeconds()); }

TDateTime TDateTime::FromUnixSeconds(int64_t seconds) {
  // Second -1 gives day -1 and 86399 seconds, the last second of 1969-12-31.
  int64_t day = FloorDiv(seconds, 86400);
  return FromSerial(day + UnixDateDelta, (seconds - day * 86400) * 1000);
}

int64_t TDateTime::ToUnixSeconds() const { return FloorDiv(ToUnixMilliSeconds(), 1000); }

TDateTime TDateTime::FromUnixMilliSeconds(int64_t ms) {
  int64_t day = FloorDiv(ms, MSecsPerDayInt);
  return FromSerial(day + UnixDateDelta, ms - day * MSecsPerDayInt);
}

int64_t TDateTime::ToUnixMilliSeconds() const {
  int64_t day = 0;
  int64_t ms = 0;
  ToSerial(day, ms);
  return (day - UnixDateDelta) * MSecsPerDayInt + ms;
}

TDateTime TDateTime::Now(const TClock &clock) { return FromLocal(clock.getSystemNow()); }

bool MyDatetime::Equals(TDateTime t1, TDateTime t2) {
  int64_t difference = t1.getMilliSeconds() - t2.getMilliSeconds();
  if (difference < 0)
    difference = -difference;
  // The division drops the rest, so 4999 ms apart still counts as equal and 5000 ms does not. This
  // equality is not transitive: two times may each equal a third but not each other.
  return difference / 1000 < 5;
}

std::string MyDatetime::getLocalTimeText(TDateTime Local) {
  const TDateParts parts = Local.Decode();
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.Year, parts.Month,
                parts.Day, parts.Hour, parts.Minute, parts.Second);
  return text;
}

std::string MyDatetime::getLocalTimeTextOfUtc(TDateTime Utc) {
  return getLocalTimeText(Utc.UtcToLocal());
}

std::string MyRegionUtil::ReadRemoteTimeStr(TDateTime dt) {
  return MyNumberStr::getFloatStr(dt.getValue());
}

TDateTime MyRegionUtil::ReadLocalTime(std::string_view TimeStr, const TClock &clock) {
  double value = 0;
  // NaN fails both comparisons and so takes the fallback below.
  if (MyNumberStr::ReadFloat(TimeStr, value) && value >= FirstDay && value < EndDay)
    return TDateTime(value);
  // Text that is no valid day number gives a time 6000 months, 500 years, ahead of now, not an
  // error.
  return TDateTime::Now(clock).IncMonth(6000);
}

char MyRegionUtil::getDecimalSeparator() {
  // Read once, on first use; later changes of the environment have no effect on it.
  static const char separator = ReadSystemDecimalSeparator();
  return separator;
}

char MyRegionUtil::ReadSystemDecimalSeparator() {
  // The empty name takes the locale from the environment. It is a separate object, so the
  // process's own locale stays as it is.
  locale_t locale = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr))
    return '.';
  std::string_view radix = ::nl_langinfo_l(RADIXCHAR, locale);
  while (!radix.empty() && radix.front() == ' ')
    radix.remove_prefix(1);
  while (!radix.empty() && radix.back() == ' ')
    radix.remove_suffix(1);
  // A separator of several bytes does not fit in a char, so "." stands in. The character is copied
  // before the locale is freed, because radix points into the locale's data.
  char separator = radix.size() == 1 ? radix.front() : '.';
  ::freelocale(locale);
  return separator;
}

} // namespace vm
