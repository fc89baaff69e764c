/*
 * Shows no row: each add or remove request is only counted in DroppedCount and written to the day
 * log.
 */
#include "backup/model/MyCloudFaceInfo.h"

#include "foundation/DayLog.h"

namespace vm {

void TCloudPathRowsStandIn::AddRow(const std::string &CloudPath) {
  ++DroppedCount;
  MyDayLog::WriteDayLog("storage folder row not shown yet: add " + CloudPath);
}

void TCloudPathRowsStandIn::RemoveRow(const std::string &CloudPath) {
  ++DroppedCount;
  MyDayLog::WriteDayLog("storage folder row not shown yet: remove " + CloudPath);
}

} // namespace vm
