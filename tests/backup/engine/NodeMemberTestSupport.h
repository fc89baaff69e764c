#pragma once
// One computer of a test group: a network node on its own loopback
// address, listening, that can join a group server's link.

#include "network/MyNetPcInfo.h"
#include "network/MySocketUtil.h"
#include "network/NetworkNode.h"
#include "network/TcpConn.h"

#include "tests/network/NetworkTestSupport.h"

#include <memory>
#include <string>
#include <vector>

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
  // Connects to the other computer as a connection of ConnType (a
  // connection back): the socket, handshake done, or null when it failed.
  std::unique_ptr<TTcpSocket> ConnectTo(TMember &other, const std::string &connType) {
    auto socket = std::make_unique<TTcpSocket>(Node.SocketSetup);
    TMyTcpConn conn(*socket);
    conn.SetConnSocket(other.Node.Settings.ListenAddress, other.Port());
    conn.SetConnType(connType);
    return conn.Conn() ? std::move(socket) : nullptr;
  }
  // Connects back to the other computer and reads the three header values
  // it sends (storage path, owner, path); empty when the connection failed.
  std::vector<std::string> ConnectBackAndReadHeader(TMember &other, const std::string &connType) {
    std::vector<std::string> values;
    if (auto socket = ConnectTo(other, connType))
      for (int i = 0; i < 3; ++i)
        values.push_back(MySocketUtil::RevJsonStr(*socket));
    return values;
  }
  bool IsOnline(const std::string &pcID) {
    return MyNetPcInfoReadUtil::ReadIsOnline(Node.Model.NetPcInfo, pcID);
  }

  TTestLinks Links;
  TNetworkNode Node;
};

} // namespace vm::test
