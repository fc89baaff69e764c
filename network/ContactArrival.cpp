#include "network/ContactArrival.h"

#include "foundation/DayLog.h"
#include "network/NetworkPcApi.h"

namespace vm {

bool TContactArrivalHandle::IsClaimTrue() const { return !Claim.IsLanConn || Claim.Ip == RemoteIp; }

void TContactArrivalHandle::AddPc() {
  NetworkPcApi::AddItem(Context.Ops, Claim.PcID, Claim.PcName);
  if (!IsClaimTrue()) {
    MyDayLog::WritePeerErrorLine("contact from " + RemoteIp + " claims the LAN address " +
                                 Claim.Ip + " for " + Claim.PcID + "; not recorded");
    return;
  }
  NetworkPcApi::SetSocketInfo(Context.Ops, Claim.PcID, Claim.Ip, Claim.IsLanConn, Claim.Port);
}

void TContactArrivalHandle::NoteReached() {
  if (Claim.PcID == Context.Ops.Model.PcInfo.PcID.get())
    return;
  if (Claim.IsLanConn)
    Context.Ops.Status.MyStatus.SetLanSocketSuccess();
  else
    Context.Ops.Status.MyStatus.SetInternetSocketSuccess();
}

} // namespace vm
