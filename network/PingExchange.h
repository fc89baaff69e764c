#pragma once
// Ping: two computers exchange who they are and their election data, then
// each decides with its own group-link state and the other's whether the
// contact socket becomes a link between them. S is the computer that
// pinged, R the one pinged; J is a key/value line.
//
//   S: J "SearchServerType" "Ping"
//   S: the TPingMsg body           R: records S; S's election data
//   R: the TPingMsg2 body          S: R's election data
//   S: J "SendPing_IsServer", J "SendPing_IsClient"
//   R: J "RevPing_IsServer",  J "RevPing_IsClient"
//
// A server takes a computer that is neither server nor client as its
// client; such a computer joins a server. The two rules pair up, so at
// most one join runs, with both of its halves on this socket.

#include "network/ContactContext.h"
#include "network/ContactSockets.h"

#include <string>

namespace vm {

enum class TJoinHalf { None, Server, Client };

// The half this computer runs, by its own flags and the other side's.
TJoinHalf ChooseJoinHalf(bool IsServer, bool IsClient, bool OtherIsServer, bool OtherIsClient);

// Runs the chosen half on the contact socket; true when it took the socket.
bool RunJoinHalf(TGroupLinkHalves &LinkHalves, TJoinHalf Half, TWatchedSocket &Socket);

class TPingSendHandle {
public:
  // The computer PcID was reached at Ip, Port: its LAN address when
  // IsLanConn.
  TPingSendHandle(const TContactContext &Context, TWatchedSocket &Socket, std::string PcID,
                  std::string Ip, std::string Port, bool IsLanConn);
  void Update();

private:
  const TContactContext &Context;
  TWatchedSocket &Socket;
  std::string PcID, Ip, Port;
  bool IsLanConn;
};

class TPingReceiveHandle {
public:
  TPingReceiveHandle(const TContactContext &Context, TWatchedSocket &Socket)
      : Context(Context), Socket(Socket) {}
  void Update();

private:
  const TContactContext &Context;
  TWatchedSocket &Socket;
};

} // namespace vm
