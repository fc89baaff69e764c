/*
 * Carries both ends of a contact in which the caller tells the called computer who it is. The
 * sender first stores the address that worked, then writes a header and five bare lines. The
 * receiver reads those lines into a claim and hands it to TContactArrivalHandle. The lines carry
 * no labels, so both sides must keep the same order.
 */
#include "network/ConfirmConnectExchange.h"

#include "foundation/ValueText.h"
#include "network/ContactArrival.h"
#include "network/MySocketUtil.h"
#include "network/NetworkPcApi.h"

namespace vm {

TConfirmConnectSendHandle::TConfirmConnectSendHandle(const TContactContext &Context,
                                                     TWatchedSocket &Socket, std::string PcID,
                                                     std::string Ip, std::string Port,
                                                     bool IsLanConn)
    : Context(Context), Socket(Socket), PcID(std::move(PcID)), Ip(std::move(Ip)),
      Port(std::move(Port)), IsLanConn(IsLanConn) {}

void TConfirmConnectSendHandle::Update() {
  NetworkPcApi::SetReachedSocketInfo(Context.Ops, PcID, Ip, IsLanConn, Port);
  MySocketUtil::SendJsonStr(*Socket, "SearchServerType", "ConfirmConnect");
  const TPcInfo &self = Context.Ops.Model.PcInfo;
  MySocketUtil::SendData(*Socket, self.PcID.get());
  MySocketUtil::SendData(*Socket, self.PcName.get());
  // The IP here and the port below must follow the same flag, or the pair would mix two networks.
  MySocketUtil::SendData(*Socket, IsLanConn ? self.LanIp.get() : self.InternetIp.get());
  MySocketUtil::SendData(*Socket, IsLanConn ? self.LanPort.get() : self.InternetPort.get());
  MySocketUtil::SendData(*Socket, IsLanConn);
}

void TConfirmConnectReceiveHandle::Update() {
  TContactClaim claim;
  std::string isLanConn;
  // A line that does not come means the connection is lost.
  for (std::string *line : {&claim.PcID, &claim.PcName, &claim.Ip, &claim.Port, &isLanConn}) {
    *line = MySocketUtil::RevData(*Socket);
    // Nothing is recorded from a partial claim, and a field sent empty ends the exchange too.
    if (line->empty())
      return;
  }
  claim.IsLanConn = MyBoolean::ReadBool(isLanConn, false);
  TContactArrivalHandle arrival(Context, Socket->getRemoteIp(), std::move(claim));
  if (arrival.AddPc())
    arrival.NoteReached();
}

} // namespace vm
