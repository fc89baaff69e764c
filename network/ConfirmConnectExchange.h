#pragma once
// Confirm-connect: tell a computer at which address it was reached, and
// who reached it. S contacted R:
//
//   S: J "SearchServerType" "ConfirmConnect"
//   S: five bare lines: its PC ID, its name, its LAN or Internet IP and
//      port (by the address it reached R at), and that choice as a Boolean
//   R: records S; the socket is freed

#include "network/ContactContext.h"
#include "network/ContactSockets.h"

#include <string>

namespace vm {

class TConfirmConnectSendHandle {
public:
  TConfirmConnectSendHandle(const TContactContext &Context, TWatchedSocket &Socket,
                            std::string PcID, std::string Ip, std::string Port, bool IsLanConn);
  void Update();

private:
  const TContactContext &Context;
  TWatchedSocket &Socket;
  std::string PcID, Ip, Port;
  bool IsLanConn;
};

class TConfirmConnectReceiveHandle {
public:
  TConfirmConnectReceiveHandle(const TContactContext &Context, TWatchedSocket &Socket)
      : Context(Context), Socket(Socket) {}
  void Update();

private:
  const TContactContext &Context;
  TWatchedSocket &Socket;
};

} // namespace vm
