#pragma once
// One computer of a test group: a network node on its own loopback
// address, listening, that can join a group server's link.

#include "network/MyNetPcInfo.h"
#include "network/NetworkNode.h"
#include "network/TcpConn.h"

#include "tests/network/NetworkTestSupport.h"

#include <memory>
#include <string>

namespace vm::test {

class TMember {
public:
  TMember(const std::string &ip, const std::string &pcID)
      : Node(LoopbackSettings(ip), Links.Links(), ShortTimings()) {
    Node.Model.PcInfo.PcID.Set(pcID);
    Node.Model.PcInfo.PcName.Set("Name of " + pcID);
    Node.Model.PcInfo.LanIp.Set(ip);
    EXPECT_TRUE(Node.Listener.StartListenLan("0"));
    Node.Model.PcInfo.LanPort.Set(std::to_string(Node.Listener.getLanPort()));
  }
  ~TMember() { Node.StopRun(); }

  std::string Port() { return std::to_string(Node.Listener.getLanPort()); }
  // Joins the group server's link.
  bool Join(TMember &server) {
    auto socket = std::make_unique<TTcpSocket>(Node.SocketSetup);
    TMyTcpConn conn(*socket);
    conn.SetConnSocket(server.Node.Settings.ListenAddress, server.Port());
    conn.SetConnType(ConnType::Server);
    return conn.Conn() && Node.Client.ConnectServer(socket);
  }
  bool IsOnline(const std::string &pcID) {
    return MyNetPcInfoReadUtil::ReadIsOnline(Node.Model.NetPcInfo, pcID);
  }

  TTestLinks Links;
  TNetworkNode Node;
};

} // namespace vm::test
