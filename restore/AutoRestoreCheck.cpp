#include "restore/AutoRestoreCheck.h"

#include "foundation/MyFilePath.h"

namespace vm {

using R = RestoreDownInfoReadUtil;

// The lists are key copies taken under the model's lock; the starts run
// after it is released.

namespace {

// The user said no to the job's question, or its password is wrong: only
// the user starts it again.
bool IsLeftAlone(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key) {
  return R::ReadIsUserCancelled(Ops.Model, Key) || R::ReadIsPasswordWrong(Ops.Model, Key);
}

} // namespace

void AutoRestoreApi::CheckBusy(const TRestoreDownOps &Ops) {
  for (const TRestoreKeyItemInfo &key : R::ReadDesBusyList(Ops.Model))
    if (!IsLeftAlone(Ops, key))
      RestoreDownAppApi::AutoRestoreNetworkItem(Ops, key);
}

void AutoRestoreApi::CheckLostConn(const TRestoreDownOps &Ops) {
  for (const TRestoreKeyItemInfo &key : R::ReadLostConnList(Ops.Model))
    if (!IsLeftAlone(Ops, key))
      RestoreDownAppApi::AutoRestoreNetworkItem(Ops, key);
}

void AutoRestoreApi::CheckIncompleted(const TRestoreDownOps &Ops) {
  for (const TRestoreKeyItemInfo &key : R::ReadIncompletedList(Ops.Model)) {
    if (IsLeftAlone(Ops, key))
      continue;
    if (R::ReadIsLocal(Ops.Model, key))
      RestoreDownAppApi::AutoRestoreLocalItem(Ops, key);
    else if (Ops.NetPcInfo.ReadIsOnline(NetworkDesItemUtil::getPcID(key.RestoreFrom)))
      RestoreDownAppApi::AutoRestoreNetworkItem(Ops, key);
  }
}

} // namespace vm
