/*
 * Finds the backup items that are due, were cut off from their storage computer, met a busy
 * destination or stayed incomplete, and starts each one. The handles walk the local and then the
 * network destinations, read a list of paths for each and pass them to one shared start call.
 * Nothing is remembered between runs, since each check reads its lists afresh.
 */
#include "backup/model/AutoBackupCheck.h"

#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyHardDisk.h"

namespace vm {

namespace {

void StartItems(const std::string &desItemID, const std::vector<std::string> &paths) {
  for (const auto &path : paths)
    BackupItemUserApi::BackupSelectItem(desItemID, path);
}

// Network destinations are asked for by the computer id taken from their item id. One that is
// offline is passed over without an error, and a later check looks at it again.
bool ReadDesIsOnline(const std::string &desItemID) {
  return TNetPcInfoReader::Current().ReadIsOnline(NetworkDesItemUtil::getPcID(desItemID));
}

} // namespace

// An item may stand in both the on-time and the lost-connection list and is then handed over
// twice; the start call has to cope with that.
void TAutoBackupHandle::Update() {
  CheckLocalOnTime();
  CheckNetworkOnTime();
  CheckNetworkLostConn();
  RefreshAutoSyncTime();
}

void TAutoBackupHandle::CheckLocalOnTime() {
  for (const auto &des : DesItemInfoReadUtil::ReadLocaDesList()) {
    // The free space is stored before the destination's items start, and also when none is due.
    DesItemAppApi::SetLocalAvaialbleSpace(des, MyHardDisk::getHardDiskFreeSize(des));
    StartItems(des, DesItemInfoReadUtil::ReadOnTimeBackupList(des));
  }
}

void TAutoBackupHandle::CheckNetworkOnTime() {
  for (const auto &des : DesItemInfoReadUtil::ReadNetworkDesList())
    if (ReadDesIsOnline(des))
      StartItems(des, DesItemInfoReadUtil::ReadOnTimeBackupList(des));
}

void TAutoBackupHandle::CheckNetworkLostConn() {
  for (const auto &des : DesItemInfoReadUtil::ReadNetworkDesList())
    if (ReadDesIsOnline(des))
      StartItems(des, DesItemInfoReadUtil::ReadLostConnBackupList(des));
}

void TAutoBackupHandle::RefreshAutoSyncTime() { BackupItemAppApi::RefresAutoSyncTime(); }

void TAutoBackupIncompletedHandle::Update() {
  CheckLocalIncompleted();
  CheckNetworkIncompleted();
}

void TAutoBackupIncompletedHandle::CheckLocalIncompleted() {
  for (const auto &des : DesItemInfoReadUtil::ReadLocaDesList())
    StartItems(des, DesItemInfoReadUtil::ReadIncompletedList(des));
}

void TAutoBackupIncompletedHandle::CheckNetworkIncompleted() {
  for (const auto &des : DesItemInfoReadUtil::ReadNetworkDesList())
    if (ReadDesIsOnline(des))
      StartItems(des, DesItemInfoReadUtil::ReadIncompletedList(des));
}

void AutoBackupApi::CheckAuto() { TAutoBackupHandle().Update(); }

// Each entry names its own destination and path, so there is no walk over destinations and no
// online test here.
void AutoBackupApi::CheckBusy() {
  for (const auto &item : BackupItemInfoReadUtil::ReadDesBusyList())
    BackupItemUserApi::BackupSelectItem(item.DesItem, item.BackupPath);
}

void AutoBackupApi::CheckIncompleted() {
  // The pause is tested once, before any list is read; a pause set during the walk does not end it
  // here.
  if (BackupItemAppApi::getIsBackupPaused())
    return;
  TAutoBackupIncompletedHandle().Update();
}

} // namespace vm
