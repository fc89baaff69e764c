#pragma once
// What the contact layer needs of this computer's group link: its state
// (server of the group, linked clients, joined to a server), the two halves
// of the join, which a contact may run on its own socket, and the one
// message it hands to the group server.
//
// Socket ownership in a join half: the half is given the socket by
// reference; when it succeeds it has moved the socket out (the link owns
// it from then on) and returns true; when it fails it returns false and
// leaves the socket to the caller, who frees it.

#include "network/TcpSocket.h"

#include <memory>
#include <string>

namespace vm {

// The group server this computer is joined to, as its link knows it.
struct TServerAddress {
  std::string PcID;
  std::string LanIp;
  std::string LanPort;
  std::string InternetIp;
  std::string InternetPort;
};

// A computer outside the group that opened a direct connection here, told
// to the group server so that it pings that computer.
struct TAdvancePcConnInfo {
  std::string ConnPcID;
  std::string ConnPcName;
  std::string LanIp;
  std::string LanPort;
  std::string InternetIp;
  std::string InternetPort;
};

class TGroupLinkHalves {
public:
  virtual ~TGroupLinkHalves() = default;

  // This computer is the elected server now.
  virtual bool getIsBeServer() = 0;
  // Its linked computers while it is server.
  virtual int getClientCount() = 0;
  // Its own link is joined to a server.
  virtual bool getIsConnServer() = 0;
  // The server half of the join; true when the socket became a link.
  virtual bool ConnectClient(std::unique_ptr<TTcpSocket> &Socket) = 0;
  // The client half of the join; true when the link stands.
  virtual bool ConnectServer(std::unique_ptr<TTcpSocket> &Socket) = 0;
  virtual TServerAddress getServer() = 0;
  // Sends "ap_" with this computer's ID and the outside computer to the
  // group server through the link.
  virtual void SendAdvancePcConn(const std::string &ServerPcID, const TAdvancePcConnInfo &Info) = 0;
};

} // namespace vm
