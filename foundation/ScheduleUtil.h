#pragma once
// Schedules of automatic backups and their next run time. A schedule is a
// type and two whole numbers:
//   0 "Manually"           -
//   1 "Every few minutes"  Value1: index into the steps 1, 5, 10, 15, 20, 30
//   2 "Every few hours"    Value1: index into the steps 1, 2, 3, 4, 5, 6, 12
//   3 "Once a day"         Value1: hour 0-23
//   4 "Once a week"        Value1: weekday (0 Sunday ... 6 Saturday), Value2: hour
//   5 "Once a month"       Value1: day of the month minus one (0-30), Value2: hour
// Times are local day numbers; "now" comes from the clock handed in.

#include "foundation/Clock.h"
#include "foundation/MyDatetime.h"

#include <string>

namespace vm {

class ScheduleUtil {
public:
  static constexpr int ScheduleManually = 0;
  static constexpr int ScheduleMinutes = 1;
  static constexpr int ScheduleHours = 2;
  static constexpr int ScheduleDay = 3;
  static constexpr int ScheduleWeek = 4;
  static constexpr int ScheduleMonth = 5;

  // The largest Value1 and Value2 each type takes (0 where it takes none):
  // what the job dialog can choose.
  static int getValue1Max(int ScheduleType);
  static int getValue2Max(int ScheduleType);

  // 1, 5, 10, 15, 20 or 30 for the indexes 0 to 5; 0 for any other.
  static int getMinValue(int ItemIndex);
  // ItemIndex + 1 up to index 5; 12 above.
  static int getHourValue(int ItemIndex);
  // The calendar day of dateValue at that hour sharp.
  static TDateTime getDateHour(int hour, TDateTime dateValue);
  // Minute and hour steps count from the last run; day, week and month
  // schedules are anchored to the calendar of now, and a run time of the
  // current period that passed without a run is answered as it is (so the
  // item is due at once). Manual schedules, and types outside 0 to 5,
  // answer now.
  static TDateTime getNextBackupTime(int ScheduleType, int ScheduleValue1, int ScheduleValue2,
                                     TDateTime LastSyncTime,
                                     const TClock &clock = TClock::System());
  // "Sunday" ... "Saturday" for 0 to 6; empty for any other index.
  static std::string getShowWeek(int ItemIndex);
};

} // namespace vm
