#pragma once
// What the restore-job handler's worker runs for each restore job: a job
// whose copy lies in a local or shared destination folder goes through the
// restore pipeline; a job from another computer ends at once with a
// day-log line until network restores are built (the stand-in below).

#include "foundation/Clock.h"
#include "restore/RestoreConfirm.h"
#include "restore/RestoreDownApi.h"
#include "restore/RestoreWorkLinks.h"

namespace vm {

class TRestoreDownJobRunner final : public TRestoreStartHandleRunner {
public:
  // The parts the operations context refers to outlive the runner.
  TRestoreDownJobRunner(const TRestoreDownOps &Ops, TRestoreUserConfirm &UserConfirm,
                        const TClock &Clock = TClock::System())
      : Ops(Ops), UserConfirm(UserConfirm), Clock(Clock) {}
  void RunRestoreStart(const TRestoreDownloadInfo &Job, TMyRestoreDownHandler &Handler) override;

private:
  // Stand-in: network restores are not built yet.
  void RunNetworkRestoreNotYet(const TRestoreDownloadInfo &Job);

  TRestoreDownOps Ops;
  TRestoreUserConfirm &UserConfirm;
  const TClock &Clock;
};

} // namespace vm
