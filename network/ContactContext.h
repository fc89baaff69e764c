#pragma once
// What the contact handlers and their exchanges work with: the operations
// on the computer model and the status rows, the setup of this computer's
// connections, its group link, the bound on computers new to it that
// contacts bring, its security-ID digest and the source of
// direct-connection challenges. The objects belong to the node; the
// context only refers to them.

#include "network/GroupLinkHalves.h"
#include "network/NetworkOps.h"
#include "network/RateLimit.h"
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
  // Computers new to this one that contacts may bring in a minute.
  static constexpr size_t MaxNewPcsPerMinute = 32;

  TNetworkOps &Ops;
  const TSocketSetup &SocketSetup;
  TGroupLinkHalves &LinkHalves;
  // Taken once for each new computer a contact names.
  TRateLimit &NewPcs;
  // The MD5 text of this computer's security ID; empty without one.
  std::function<std::string()> getCloudIDNumMD5;
  std::function<uint32_t()> NewChallenge = DrawChallenge;
};

} // namespace vm
