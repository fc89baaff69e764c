#pragma once
// What the contact handlers and their exchanges work with: the operations
// on the computer model and the status rows, the setup of this computer's
// connections, its group link, its security-ID digest and the source of
// direct-connection challenges. The objects belong to the node; the context only refers to
// them.

#include "network/GroupLinkHalves.h"
#include "network/NetworkOps.h"
#include "network/TcpSocket.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vm {

struct TContactContext {
  // The highest challenge is one below this.
  static constexpr uint32_t ChallengeBound = 1000000000;
  // A challenge from the system's random source.
  static uint32_t DrawChallenge();

  TNetworkOps &Ops;
  const TSocketSetup &SocketSetup;
  TGroupLinkHalves &LinkHalves;
  // The MD5 text of this computer's security ID; empty without one.
  std::function<std::string()> getCloudIDNumMD5;
  std::function<uint32_t()> NewChallenge = DrawChallenge;
};

} // namespace vm
