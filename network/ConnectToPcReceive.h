#pragma once
// The receiving side of a direct connection: a computer outside the group
// (C) connected to this one (R) by address. R proves that both use the
// same security ID, then either takes C into its group as server or tells
// C who its server is and tells the server about C.
//
//   R: J "RandomNumStr" challenge
//   C: J "SecurityID" the stored-secret text of
//        challenge "<Split>" digest or "<Empty>" "<Split>" C's clock
//   R: J "SecurityIDResult" "OK" | "NotMatch" | "NotSet"; not "OK": end
//   R: J "IsConnectToServer_Confirm" joined; not joined: end
//   R: J "IsServer_Confirm" server; as server R runs the server half
//   otherwise:
//   R: the TServerInfoMsg envelope of its server
//   C: six bare lines: PC ID, name, LAN IP, LAN port, Internet IP,
//      Internet port; R hands them to its server ("ap_")

#include "network/ContactContext.h"
#include "network/ContactSockets.h"

#include <string>

namespace vm {

class MySecurityIDCheck {
public:
  static constexpr const char *OK = "OK";
  static constexpr const char *NotMatch = "NotMatch";
  static constexpr const char *NotSet = "NotSet";
  static constexpr const char *Split = "<Split>";
  static constexpr const char *Empty = "<Empty>";

  // The result for the deciphered SecurityID text: it must hold exactly
  // the challenge, the other side's digest ("<Empty>" for none) and its
  // clock, and the digest must equal OwnDigest.
  static std::string getResult(const std::string &SecurityIDText, const std::string &RandomNumStr,
                               const std::string &OwnDigest);
};

class TConnectToPcReceiveHandle {
public:
  TConnectToPcReceiveHandle(const TContactContext &Context, TWatchedSocket &Socket)
      : Context(Context), Socket(Socket) {}
  void Update();

private:
  bool CheckSecurityID();
  void SendServerInfo(const TServerAddress &Server);
  void AdvanceConn(const TServerAddress &Server);

  const TContactContext &Context;
  TWatchedSocket &Socket;
};

} // namespace vm
