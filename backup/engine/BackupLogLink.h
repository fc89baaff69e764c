#pragma once
// One computer's backup-log handler beside its network node: the owner of
// the copies is the node's computer, network requests go through the
// node's connections to storage computers, and a found version becomes a
// restore job of the computer's restore operations and a preview goes to
// the computer's preview worker. The program makes it after the
// connections and frees it before them, and installs it as the backup-log
// window's queue.

#include "backup/engine/BackupLogHandler.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "backup/model/RestoreLogActions.h"

namespace vm {

class TMyBackupFileConnectHandler;
class TNetworkNode;

class TNodeBackupLog final : public TBackupLogRequestQueue {
public:
  // Connect: none, network requests show the storage computer as not
  // connected.
  TNodeBackupLog(TNetworkNode &Node, TMyBackupFileConnectHandler *Connect,
                 TRestorePreviewRequests &Preview, TRestoreDownRequests &RestoreDown);
  // Stops the handler and leaves the window's queue when it is there.
  ~TNodeBackupLog() override;
  TNodeBackupLog(const TNodeBackupLog &) = delete;
  TNodeBackupLog &operator=(const TNodeBackupLog &) = delete;

  void AddLogPathInfo(TKind Kind, const TBackupLogReadParams &Params) override;
  void StopRun() { Handler.StopScan(); }

  TMyBackupLogHandler &LogHandler() { return Handler; }

private:
  TMyBackupLogHandler Handler;
};

} // namespace vm
