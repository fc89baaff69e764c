#pragma once
// "ap_": a client of this server accepted a direct connection from a
// computer outside the group and passes on who that computer is and where
// it can be reached; the server records it and pings it.

#include "foundation/MsgInfo.h"
#include "network/PcMsgBase.h"
#include "network/PeerMsgReceivers.h"

#include <string>

namespace vm {

class TAdvancePcConnMsg final : public TPcMsgBase, public TReceivedMsg {
public:
  static constexpr const char *MsgType = "ap_";
  void SetConnPcInfo(std::string ID, std::string Name) {
    ConnPcID = std::move(ID);
    ConnPcName = std::move(Name);
  }
  void SetLanSocket(std::string Ip, std::string Port) {
    LanIp = std::move(Ip);
    LanPort = std::move(Port);
  }
  void SetInternetSocket(std::string Ip, std::string Port) {
    InternetIp = std::move(Ip);
    InternetPort = std::move(Port);
  }
  void PublishFields(TPublishedFields &Fields) override;
  std::string getMsgType() const override { return MsgType; }
  // Nothing is recorded or pinged unless the computer has an ID and both
  // addresses are an IPv4 address and a port.
  void Update() override;

private:
  std::string ConnPcID;
  std::string ConnPcName;
  std::string LanIp;
  std::string LanPort;
  std::string InternetIp;
  std::string InternetPort;
};

class TAdvanceConnMsgFactory final : public TMsgTableFactory {
public:
  static constexpr const char *FactoryName = "ap_";
  TAdvanceConnMsgFactory(TNetworkOps &Ops, TPeerMsgReceivers &Receivers);

private:
  const TPeerMsgContext Context;
};

} // namespace vm
