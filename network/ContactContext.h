#pragma once
// What the contact handlers and their exchanges work with: the computer
// model, the setup of this computer's connections, its group link, the
// status rows, its security-ID digest and the source of direct-connection
// challenges. The objects belong to the node; the context only refers to
// them.

#include "network/ContactStatus.h"
#include "network/GroupLinkHalves.h"
#include "network/NetworkModel.h"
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

  TNetworkModel &Model;
  const TSocketSetup &SocketSetup;
  TGroupLinkHalves &LinkHalves;
  TContactStatus &Status;
  // The MD5 text of this computer's security ID; empty without one.
  std::function<std::string()> getCloudIDNumMD5;
  std::function<uint32_t()> NewChallenge = DrawChallenge;
};

} // namespace vm
