/*
 * Keeps the best candidate met so far, replacing it only with a strictly better one, and uses
 * MaxLock so that concurrent reports compare and copy whole records.
 */
#include "network/MasterInfo.h"

namespace vm {

void TMasterInfo::ResetMasterPc() {
  TMasterInfoAddParams self{MyPcInfo.PcID.get(), 0, MyPcInfo.getStartTime(), MyPcInfo.getRanNum()};
  std::lock_guard guard(MaxLock);
  Max = std::move(self);
}

void TMasterInfo::AddItem(const TMasterInfoAddParams &Params) {
  if (Params.PcID == MyPcInfo.PcID.get())
    return;
  std::lock_guard guard(MaxLock);
  // Against a Max with 3 clients, a candidate with 4 wins outright; one with 3 needs an earlier
  // StartTime or, at the same StartTime, a larger RanNum.
  bool isBetter = Params.ClientCount > Max.ClientCount ||
                  (Params.ClientCount == Max.ClientCount && Params.StartTime < Max.StartTime) ||
                  (Params.ClientCount == Max.ClientCount && Params.StartTime == Max.StartTime &&
                   Params.RanNum > Max.RanNum);
  if (isBetter)
    Max = Params;
}

std::string TMasterInfo::getMaxPcID() const {
  std::lock_guard guard(MaxLock);
  return Max.PcID;
}

TMasterInfoAddParams TMasterInfo::getMaxInfo() const {
  std::lock_guard guard(MaxLock);
  return Max;
}

} // namespace vm
