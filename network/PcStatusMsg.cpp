/*
 * Builds and applies the presence messages that keep a node's list of computers current. The
 * factory binds each message to its node, and Update then changes that node's model. An online
 * message is answered with a back-online message, whose AnswerOnline is the empty base version, so
 * an exchange between two computers ends after one reply.
 */
#include "network/PcStatusMsg.h"

#include "network/NetworkNode.h"
#include "network/NetworkPcApi.h"

namespace vm {


// ---- online ---------------------------------------------------------------------

void TPcOnlineMsgBase::SetLanSocket(std::string Ip, std::string Port) {
  LanIp = std::move(Ip);
  LanPort = std::move(Port);
}

void TPcOnlineMsgBase::SetInternetSocket(std::string Ip, std::string Port) {
  InternetIp = std::move(Ip);
  InternetPort = std::move(Port);
}

void TPcOnlineMsgBase::SetMyPcInfo() {
  const TPcInfo &pcInfo = Node.Model.PcInfo;
  SetPcID(pcInfo.PcID.get());
  SetPcName(pcInfo.PcName.get());
  SetLanSocket(pcInfo.LanIp.get(), pcInfo.LanPort.get());
  SetInternetSocket(pcInfo.InternetIp.get(), pcInfo.InternetPort.get());
  SetDeviceType(NetPcDeviceType::Pc);
}

void TPcOnlineMsgBase::PublishFields(TPublishedFields &Fields) {
  // The base adds PcID ahead of the fields below; without this call the message would not name its
  // sender.
  TPcMsgBase::PublishFields(Fields);
  Fields.Add("PcName", PcName);
  Fields.Add("LanIp", LanIp);
  Fields.Add("LanPort", LanPort);
  Fields.Add("InternetIp", InternetIp);
  Fields.Add("InternetPort", InternetPort);
  Fields.Add("DeviceType", DeviceType);
}

void TPcOnlineMsgBase::Update() {
  TNetworkOps &ops = Node.Ops;
  NetworkPcApi::AddItem(ops, PcID, PcName);
  NetworkPcApi::SetDeviceType(ops, PcID, DeviceType);
  if (DeviceType == NetPcDeviceType::Ios)
    Node.Links.MobileBox.MobileDeviceOnline(PcID);
  // Only a computer not yet marked as connected gets a contact attempt, so a repeated announcement
  // from a connected one does not start another.
  if (!MyNetPcInfoReadUtil::ReadIsConnect(ops.Model.NetPcInfo, PcID))
    Node.AddConfirmConnect(PcID, LanIp, LanPort, InternetIp, InternetPort);
  AnswerOnline();
  NetworkPcApi::PcOnline(ops, PcID);
  if (Node.Links.Trace)
    Node.Links.Trace("computer " + PcID + " online");
}

void TPcOnlineMsg::AnswerOnline() {
  // The IDs change roles here: if A announced itself to B, PcID is A and serves as the
  // destination, while SetMyPcInfo puts B's ID into the answer.
  TPcBackOnlineMsg answer(Node);
  answer.SetMyPcInfo();
  Node.Client.SendMsgToPc(PcID, answer);
}

// ---- offline ----------------------------------------------------------------------

void TPcOfflineMsg::Update() {
  NetworkPcApi::PcOffline(Node.Ops, PcID);
  if (Node.Links.Trace)
    Node.Links.Trace("computer " + PcID + " offline");
}

// ---- factory ----------------------------------------------------------------------

TPcStatusMsgFactory::TPcStatusMsgFactory(TNetworkNode &Node)
    : TMsgTableFactory(PcStatusMsgType::FactoryType) {
  // Capturing the reference parameter refers to the node itself, so these makers stay valid after
  // the constructor returns, for as long as the node lives.
  AddType(PcStatusMsgType::Online, [&Node] { return std::make_unique<TPcOnlineMsg>(Node); });
  AddType(PcStatusMsgType::BackOnline,
          [&Node] { return std::make_unique<TPcBackOnlineMsg>(Node); });
  AddType(PcStatusMsgType::Offline, [&Node] { return std::make_unique<TPcOfflineMsg>(Node); });
  AddType(PcStatusMsgType::HeartBeat,
          [&Node] { return std::make_unique<TPcHeartBeatMsg>(Node); });
}

} // namespace vm
