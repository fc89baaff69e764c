/*
 * Answers a preview request by passing it to Add and then writing one line to the day log, so the
 * log shows which copy was asked for.
 */
#include "backup/model/RestoreLogActions.h"

#include "foundation/DayLog.h"

namespace vm {

namespace {

// EditionNum matters only when IsDeleted is set: edition 3 then gives " (kept edition 3)".
std::string EditionText(bool IsDeleted, int32_t EditionNum) {
  return IsDeleted ? " (kept edition " + std::to_string(EditionNum) + ")" : std::string();
}

} // namespace

void TRestorePreviewStandIn::Record(bool IsNetwork, const TRestorePreviewParams &Params) {
  Add(IsNetwork, Params);
  MyDayLog::WriteErrorLine("not previewed, no preview here yet: " + Params.RestorePath +
                           EditionText(Params.IsDeleted, Params.EditionNum) + " from " +
                           Params.RestoreFrom);
}

} // namespace vm
