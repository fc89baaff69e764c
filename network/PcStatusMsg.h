#pragma once
// Messages between the computers of a group, as the group link carries
// them: every one names its sender, and each is bound to the node it is
// made on, whose model and link its Update works with. The presence
// family ("pst_") tells the group who is online.

#include "foundation/MsgInfo.h"
#include "network/PcMsgBase.h"

#include <memory>
#include <string>

namespace vm {

class TNetworkNode;

// A message that acts on the node it is made on.
class TPcNodeMsgBase : public TPcMsgBase {
public:
  explicit TPcNodeMsgBase(TNetworkNode &Node) : Node(Node) {}

protected:
  TNetworkNode &Node;
};

namespace PcStatusMsgType {
inline constexpr const char *FactoryType = "pst_";
inline constexpr const char *Online = "pst_ol";
inline constexpr const char *BackOnline = "pst_bol";
inline constexpr const char *Offline = "pst_Ofl";
inline constexpr const char *HeartBeat = "pst_hb";
} // namespace PcStatusMsgType

// A computer that announces itself: its name, addresses and device type.
// On arrival the sender becomes known with its device type; a mobile
// device gets the mobile box; a computer not reached yet is told where it
// can be; then the sender is answered (for "pst_ol") and marked online.
class TPcOnlineMsgBase : public TPcNodeMsgBase {
public:
  using TPcNodeMsgBase::TPcNodeMsgBase;
  void SetPcName(std::string Value) { PcName = std::move(Value); }
  void SetLanSocket(std::string Ip, std::string Port);
  void SetInternetSocket(std::string Ip, std::string Port);
  void SetDeviceType(std::string Value) { DeviceType = std::move(Value); }
  // This computer's ID, name and addresses, device type "pc".
  void SetMyPcInfo();

  void PublishFields(TPublishedFields &Fields) override;
  void Update() override;

protected:
  std::string PcName, LanIp, LanPort, InternetIp, InternetPort, DeviceType;

  // Between the online handling and the online mark.
  virtual void AnswerOnline() {}
};

// Sent to all by a computer that has just joined the group.
class TPcOnlineMsg final : public TPcOnlineMsgBase {
public:
  using TPcOnlineMsgBase::TPcOnlineMsgBase;
  std::string getMsgType() const override { return PcStatusMsgType::Online; }

protected:
  // Answers "pst_bol" to the sender alone.
  void AnswerOnline() override;
};

// The answer of each computer to a "pst_ol".
class TPcBackOnlineMsg final : public TPcOnlineMsgBase {
public:
  using TPcOnlineMsgBase::TPcOnlineMsgBase;
  std::string getMsgType() const override { return PcStatusMsgType::BackOnline; }
};

// Sent by the group server when a computer's link has ended; PcID is the
// computer that left.
class TPcOfflineMsg final : public TPcNodeMsgBase {
public:
  using TPcNodeMsgBase::TPcNodeMsgBase;
  std::string getMsgType() const override { return PcStatusMsgType::Offline; }
  void Update() override;
};

// The heartbeat: it keeps every link busy; on arrival nothing is to be
// done.
class TPcHeartBeatMsg final : public TPcNodeMsgBase {
public:
  using TPcNodeMsgBase::TPcNodeMsgBase;
  std::string getMsgType() const override { return PcStatusMsgType::HeartBeat; }
};

class TPcStatusMsgFactory final : public TMsgTableFactory {
public:
  explicit TPcStatusMsgFactory(TNetworkNode &Node);
};

} // namespace vm
