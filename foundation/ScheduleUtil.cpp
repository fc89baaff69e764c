/*
 * Works out when a backup is next due from a schedule type, its two values and the last run.
 * getNextBackupTime leads: for minutes and hours it turns an index into a step and adds that to
 * the last run; for day, week and month it builds the run time of the current period and moves one
 * period on once the last run has reached it. Nothing is kept between calls.
 */
#include "foundation/ScheduleUtil.h"

namespace vm {

int ScheduleUtil::getValue1Max(int ScheduleType) {
  switch (ScheduleType) {
  case ScheduleMinutes:
    return 5;
  case ScheduleHours:
    return 6;
  case ScheduleDay:
    return 23;
  case ScheduleWeek:
    return 6;
  case ScheduleMonth:
    return 30;
  default:
    return 0;
  }
}

int ScheduleUtil::getValue2Max(int ScheduleType) {
  return ScheduleType == ScheduleWeek || ScheduleType == ScheduleMonth ? 23 : 0;
}

int ScheduleUtil::getMinValue(int ItemIndex) {
  static constexpr int steps[] = {1, 5, 10, 15, 20, 30};
  if (ItemIndex < 0 || ItemIndex > 5)
    return 0;
  return steps[ItemIndex];
}

int ScheduleUtil::getHourValue(int ItemIndex) { return ItemIndex <= 5 ? ItemIndex + 1 : 12; }

TDateTime ScheduleUtil::getDateHour(int hour, TDateTime dateValue) {
  return dateValue.getDate().AddHours(hour);
}

TDateTime ScheduleUtil::getNextBackupTime(int ScheduleType, int ScheduleValue1,
                                          int ScheduleValue2, TDateTime LastSyncTime,
                                          const TClock &clock) {
  TDateTime now = TDateTime::Now(clock);
  switch (ScheduleType) {
  case ScheduleMinutes:
    // An index outside 0 to 5 gives a step of 0, so the answer is the last run itself.
    return LastSyncTime.AddMinutes(getMinValue(ScheduleValue1));
  case ScheduleHours:
    return LastSyncTime.AddHours(getHourValue(ScheduleValue1));
  case ScheduleDay: {
    TDateTime runTime = getDateHour(ScheduleValue1, now);
    // With hour 8, a last run at 08:00 today or later gives 08:00 tomorrow; an earlier one gives
    // 08:00 today, even at noon.
    return LastSyncTime >= runTime ? runTime.AddDays(1) : runTime;
  }
  case ScheduleWeek: {
    // ISO weeks: Monday 00:00 starts the week, Sunday ends it.
    int sinceMonday = (now.getDayOfWeek() + 6) % 7;
    TDateTime monday = now.getDate().AddDays(-sinceMonday);
    // Sunday is value 0 but the last day of this week, so 0 becomes offset 6, while Monday (1)
    // becomes 0 and Saturday (6) becomes 5.
    int dayOffset = ScheduleValue1 == 0 ? 6 : ScheduleValue1 - 1;
    TDateTime runTime = monday.AddDays(dayOffset).AddHours(ScheduleValue2);
    return LastSyncTime >= runTime ? runTime.AddDays(7) : runTime;
  }
  case ScheduleMonth: {
    TDateParts parts = now.Decode();
    TDateTime first = TDateTime::Encode(parts.Year, parts.Month, 1);
    TDateTime runTime = first.AddDays(ScheduleValue1).AddHours(ScheduleValue2);
    return LastSyncTime >= runTime ? runTime.IncMonth(1) : runTime;
  }
  default:
    return now;
  }
}

std::string ScheduleUtil::getShowWeek(int ItemIndex) {
  static const char *const names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
  if (ItemIndex < 0 || ItemIndex > 6)
    return {};
  return names[ItemIndex];
}

} // namespace vm
