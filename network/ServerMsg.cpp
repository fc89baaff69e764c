/*
 * Turns relay messages that arrive on a link into sends by the group server: the factory builds
 * the message for its type, and Update passes the inner envelope on, unopened, with the ID of the
 * link it came on.
 */
#include "network/ServerMsg.h"

#include "network/NetworkNode.h"

namespace vm {

void TSendClientMsgBase::PublishFields(TPublishedFields &Fields) {
  Fields.Add("SendMsgStr", SendMsgStr);
}

void TSendClientMsg::PublishFields(TPublishedFields &Fields) {
  TSendClientMsgBase::PublishFields(Fields);
  Fields.Add("TargetPcID", TargetPcID);
}

void TSendClientMsg::Update() { Node.Server.SendMsgToPc(LinkPcID, TargetPcID, SendMsgStr); }

void TSendClientAllMsg::Update() { Node.Server.SendMsgToAll(LinkPcID, SendMsgStr); }

void TServerInfoMsg::PublishFields(TPublishedFields &Fields) {
  Fields.Add("ServerPcID", ServerPcID);
  Fields.Add("ServerLanIp", ServerLanIp);
  Fields.Add("ServerLanPort", ServerLanPort);
  Fields.Add("ServerInternetIp", ServerInternetIp);
  Fields.Add("ServerInternetPort", ServerInternetPort);
}

// The makers copy LinkPcID but keep only a reference to Node, so the node must outlive the
// factory.
TClientSendMsgFactory::TClientSendMsgFactory(TNetworkNode &Node, const std::string &LinkPcID)
    : TMsgTableFactory(ServerMsgType::FactoryType) {
  AddType(ServerMsgType::SendPc,
          [&Node, LinkPcID] { return std::make_unique<TSendClientMsg>(Node, LinkPcID); });
  AddType(ServerMsgType::SendAll,
          [&Node, LinkPcID] { return std::make_unique<TSendClientAllMsg>(Node, LinkPcID); });
}

} // namespace vm
