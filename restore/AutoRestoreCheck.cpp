#include "restore/AutoRestoreCheck.h"

#include "foundation/MyFilePath.h"

namespace vm {

using R = RestoreDownInfoReadUtil;

// The lists are key copies taken under the model's lock; the starts run
// after it is released. The program's own start leaves a job alone that
// only the user may start again.

void AutoRestoreApi::CheckBusy(const TRestoreDownOps &Ops) {
  for (const TRestoreKeyItemInfo &key : R::ReadDesBusyList(Ops.Model))
    RestoreDownAppApi::AutoRestoreNetworkItem(Ops, key);
}

void AutoRestoreApi::CheckLostConn(const TRestoreDownOps &Ops) {
  for (const TRestoreKeyItemInfo &key : R::ReadLostConnList(Ops.Model))
    RestoreDownAppApi::AutoRestoreNetworkItem(Ops, key);
}

void AutoRestoreApi::CheckIncompleted(const TRestoreDownOps &Ops) {
  for (const TRestoreKeyItemInfo &key : R::ReadIncompletedList(Ops.Model)) {
    if (R::ReadIsLocal(Ops.Model, key))
      RestoreDownAppApi::AutoRestoreLocalItem(Ops, key);
    else if (Ops.NetPcInfo.ReadIsOnline(NetworkDesItemUtil::getPcID(key.RestoreFrom)))
      RestoreDownAppApi::AutoRestoreNetworkItem(Ops, key);
  }
}

} // namespace vm
