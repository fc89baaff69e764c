/*
 * Records what a contact tells: AddPc first puts the computer among those heard of, then stores
 * its address if the claim holds, while NoteReached marks which of this computer's own sockets was
 * reached.
 */
#include "network/ContactArrival.h"

#include "foundation/DayLog.h"
#include "network/NetworkPcApi.h"

namespace vm {

// Only a LAN claim is compared with the remote address; an Internet claim passes as it is.
bool TContactArrivalHandle::IsClaimTrue() const { return !Claim.IsLanConn || Claim.Ip == RemoteIp; }

bool TContactArrivalHandle::AddPc() {
  TNetworkOps &ops = Context.Ops;
  if (!NetworkPcApi::AddHeardItem(ops, Context.NewPcs, Claim.PcID, Claim.PcName, RemoteIp)) {
    MyDayLog::WritePeerErrorLine("contact from " + RemoteIp + " dropped: too many new computers, " +
                                 Claim.PcID);
    return false;
  }
  if (!IsClaimTrue()) {
    MyDayLog::WritePeerErrorLine("contact from " + RemoteIp + " claims the LAN address " +
                                 Claim.Ip + " for " + Claim.PcID + "; not recorded");
    // Still true: the computer was added, and false is kept for a contact dropped by the bounds.
    return true;
  }
  NetworkPcApi::SetSocketInfo(ops, Claim.PcID, Claim.Ip, Claim.IsLanConn, Claim.Port);
  return true;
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
