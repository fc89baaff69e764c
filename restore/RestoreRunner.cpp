#include "restore/RestoreRunner.h"

#include "foundation/DayLog.h"
#include "foundation/DebugLock.h"
#include "restore/RestoreHandler.h"
#include "restore/RestorePipeline.h"

namespace vm {

void TRestoreDownJobRunner::RunRestoreStart(const TRestoreDownloadInfo &Job,
                                            TMyRestoreDownHandler &Handler) {
  if (!dynamic_cast<const TLocalRestorePathInfo *>(&Job)) {
    RunNetworkRestoreNotYet(Job);
    return;
  }
  TRestoreStartHandle start(Job, Ops, UserConfirm, [&Handler] { return Handler.getIsRun(); },
                            Clock);
  start.Update();
}

void TRestoreDownJobRunner::RunNetworkRestoreNotYet(const TRestoreDownloadInfo &Job) {
  const std::string text = Job.RestorePath + " of " + Job.OwnerID + " from " + Job.RestoreFrom;
  TDebugLock::Global().Debug("Network Restore Not Built", text);
  MyDayLog::WriteDayLog("restore: restore job " + text +
                        " ended at once (restores from other computers are not built yet)");
}

} // namespace vm
