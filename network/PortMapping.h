#pragma once
// The router of one network cycle, found by UPnP: an SSDP search at each
// search target in turn until a router answers whose description has a
// WANIPConnection:1 service, then the port mapping and the external
// address through that service's control address.
//
// The description and the control requests go through the program's own
// HTTP client, so their sockets pass the egress guard and their answers
// are bounded; miniupnpc parses what comes back.

#include "network/ConfirmNetworkInfo.h"
#include "network/NetworkSettings.h"
#include "network/NetworkTimings.h"
#include "network/RouterSearch.h"
#include "network/UdpSocket.h"

#include <functional>
#include <string>

namespace vm {

class TPortMapping final : public TRouterPortMapping {
public:
  static constexpr int SearchTries = 10;
  static constexpr const char *Protocol = "TCP";
  static constexpr const char *MappingDescription = "Vaultmoor";

  // Searches the router: first the multicast address, then the router
  // addresses of MyGateWayIpList (or the targets of the settings).
  TPortMapping(const TNetworkSettings &Settings, const TNetworkTimings &Timings,
               const TAddressEnvironment &Environment, std::function<bool()> IsStopped = {});

  bool getIsPortMapable() const override { return IsPortMapable; }
  std::string getControlUrl() const override { return ControlUrl; }
  // The router's external IPv4 address; empty when it tells none.
  std::string getInternetIp() override;
  // The Internet port to the same port of LocalIp, for TCP, without
  // expiry; true when the router accepted it.
  bool AddMapping(const std::string &LocalIp, const std::string &InternetPort) override;
  void RemoveMapping(const std::string &InternetPort) override;

  // The answer of the router that was found.
  const TSsdpAnswer &getAnswer() const { return Answer; }

private:
  // Up to SearchTries searches at one address; it stops at the first try
  // that brings no answer. True when a usable router answered.
  bool SearchAt(TUdpSocket &Socket, const std::string &Ip, const std::string &Port);
  // The search ends early, between two tries, when this says so.
  std::function<bool()> IsStopped;
  bool ReadDescription();

  TNetworkTimings Timings;
  TSsdpAnswer Answer;
  std::string ControlUrl;
  // An answer came at the last try.
  bool HasDivice = false;
  bool IsPortMapable = false;
};

} // namespace vm
