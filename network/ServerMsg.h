#pragma once
// The messages of the group link itself. A computer hands every message
// to the group server wrapped in a relay message, which carries the
// complete envelope of the inner message: to one computer or to all
// (itself included). The server answers a join with its identity.

#include "foundation/MsgInfo.h"

#include <string>

namespace vm {

class TNetworkNode;

namespace ServerMsgType {
inline constexpr const char *FactoryType = "SendClientMsg";
inline constexpr const char *SendPc = "SendClientMsg_SendPc";
inline constexpr const char *SendAll = "SendClientMsg_SendAll";
inline constexpr const char *ServerInfo = "ServerInfo";
} // namespace ServerMsgType

// The key/value lines of the join.
namespace JoinKey {
inline constexpr const char *IsServer = "IsServer";
inline constexpr const char *IsConnectToServer = "IsConnectToServer";
inline constexpr const char *PcIDCheck = "PcID_Check";
inline constexpr const char *IsExistClient = "IsExistClient";
inline constexpr const char *PcIDEnter = "PcID_Enter";
} // namespace JoinKey

// Bound to the node it is made on and, on the server, to the PC ID of the
// link it came on.
class TSendClientMsgBase : public TMsgBase {
public:
  explicit TSendClientMsgBase(TNetworkNode &Node, std::string LinkPcID = {})
      : Node(Node), LinkPcID(std::move(LinkPcID)) {}
  // The envelope of the inner message.
  void SetSendMsgBase(TMsgBase &Msg) { SendMsgStr = Msg.getMsg(); }
  void SetSendMsgStr(std::string Value) { SendMsgStr = std::move(Value); }
  const std::string &getSendMsgStr() const { return SendMsgStr; }
  void PublishFields(TPublishedFields &Fields) override;

protected:
  TNetworkNode &Node;
  const std::string LinkPcID;
  std::string SendMsgStr;
};

class TSendClientMsg final : public TSendClientMsgBase {
public:
  using TSendClientMsgBase::TSendClientMsgBase;
  void SetTargetPcID(std::string Value) { TargetPcID = std::move(Value); }
  std::string getMsgType() const override { return ServerMsgType::SendPc; }
  void PublishFields(TPublishedFields &Fields) override;
  // The relay to the target's link.
  void Update() override;

private:
  std::string TargetPcID;
};

class TSendClientAllMsg final : public TSendClientMsgBase {
public:
  using TSendClientMsgBase::TSendClientMsgBase;
  std::string getMsgType() const override { return ServerMsgType::SendAll; }
  // The relay to every link.
  void Update() override;
};

// The server's identity and both of its addresses, sent once at the end of
// a join and read by the joining side itself (no factory builds it).
class TServerInfoMsg final : public TMsgBase {
public:
  std::string getMsgType() const override { return ServerMsgType::ServerInfo; }
  void PublishFields(TPublishedFields &Fields) override;

  std::string ServerPcID, ServerLanIp, ServerLanPort, ServerInternetIp, ServerInternetPort;
};

// The one factory of a link's receive thread on the server.
class TClientSendMsgFactory final : public TMsgTableFactory {
public:
  TClientSendMsgFactory(TNetworkNode &Node, const std::string &LinkPcID);
};

} // namespace vm
