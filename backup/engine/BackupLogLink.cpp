/*
 * Passes the backup-log window's requests to the handler it owns, turning each kind and its
 * parameters into a request object.
 */
#include "backup/engine/BackupLogLink.h"

#include "network/NetworkNode.h"

namespace vm {

TNodeBackupLog::TNodeBackupLog(TNetworkNode &Node, TMyBackupFileConnectHandler *Connect,
                               TRestorePreviewRequests &Preview,
                               TRestoreDownRequests &RestoreDown)
    : Handler({Connect, Node.Model.PcInfo.PcID, Node.Model.PcInfo.PcName, Preview, RestoreDown}) {}

TNodeBackupLog::~TNodeBackupLog() {
  // Uninstalled before the handler stops, and only if this queue is the installed one, so another
  // computer's queue stays in place.
  if (TBackupLogRequestQueue::Current() == this)
    TBackupLogRequestQueue::Install(nullptr);
  Handler.StopScan();
}

void TNodeBackupLog::AddLogPathInfo(TKind Kind, const TBackupLogReadParams &Params) {
  Handler.AddLogPathInfo(NewLogPathInfo(Kind, Params));
}

} // namespace vm
