/*
 * Turns a received "ap_" message into a recorded computer and a ping to it. PublishFields names
 * the values the message carries, and Update checks them before acting. The factory holds the
 * context through which Update reaches the network operations and the contact receiver.
 */
#include "network/AdvanceConnMsg.h"

#include "foundation/DayLog.h"
#include "network/Addresses.h"
#include "network/NetworkOps.h"
#include "network/NetworkPcApi.h"

namespace vm {

void TAdvancePcConnMsg::PublishFields(TPublishedFields &Fields) {
  TPcMsgBase::PublishFields(Fields);
  Fields.Add("ConnPcID", ConnPcID);
  Fields.Add("ConnPcName", ConnPcName);
  Fields.Add("LanIp", LanIp);
  Fields.Add("LanPort", LanPort);
  Fields.Add("InternetIp", InternetIp);
  Fields.Add("InternetPort", InternetPort);
}

void TAdvancePcConnMsg::Update() {
  // All checks come before both actions, so a refused message changes nothing. PcID in the log is
  // the sender; ConnPcID is the outside computer.
  if (ConnPcID.empty() || !MyParseHost::IsIpStr(LanIp) || !MyParseHost::IsPortStr(LanPort) ||
      !MyParseHost::IsIpStr(InternetIp) || !MyParseHost::IsPortStr(InternetPort)) {
    MyDayLog::WriteDayLog("Outside computer from " + PcID + " refused: no ID or a bad address");
    return;
  }
  const TPeerMsgContext &context = getContext();
  NetworkPcApi::AddItem(context.Ops, ConnPcID, ConnPcName);
  context.Receivers.Contact->AddInternetPing({ConnPcID, LanIp, LanPort, InternetIp, InternetPort});
}

TAdvanceConnMsgFactory::TAdvanceConnMsgFactory(TNetworkOps &Ops, TPeerMsgReceivers &Receivers)
    : TMsgTableFactory(FactoryName), Context{Ops, Receivers} {
  AddReceivedType<TAdvancePcConnMsg>(*this, Context);
}

} // namespace vm
