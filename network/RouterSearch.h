#pragma once
// The router search by SSDP: the search request, the reading of a router's
// answer, and the addresses the search goes to.

#include "network/Addresses.h"
#include "network/NetworkSettings.h"

#include <string>
#include <vector>

namespace vm {

// The headers of a search answer and the router address its LOCATION
// names.
struct TSsdpAnswer {
  std::string Location;
  std::string Server;
  std::string Usn;
  std::string St;
  std::string RouterIp;
  std::string RouterPort;
};

class MySsdpUtil {
public:
  static constexpr const char *MulticastIp = "239.255.255.250";
  static constexpr const char *RootDevice = "upnp:rootdevice";

  // The search for root devices; its HOST line names the multicast
  // address also when the request goes to a single router.
  static std::string getSearchRequest();
  // A usable answer: an HTTP answer whose search type is the root device
  // and whose LOCATION lies on the address it came from (FromIp). Header
  // names are matched regardless of letter case; the first of each counts.
  static bool ReadAnswer(const std::string &Text, const std::string &FromIp, TSsdpAnswer &Answer);
  // "http://<ip>:<port>/...": the text before the first ":" (after an
  // "http://" in any letter case) and the digits from there to the next
  // "/". False when either is missing.
  static bool ReadLocation(const std::string &Location, std::string &RouterIp,
                           std::string &RouterPort);
};

class MyGateWayIpList {
public:
  // Where a router may be: the gateway of the default route, then one
  // address guessed from each adapter (first address per adapter, up, not
  // the loopback) in the preferred order of MyIpList; each listed once.
  static std::vector<std::string> get(const TAddressEnvironment &Environment);
  // Number by number the address OR the complement of the mask for the
  // first three, and "1" as the fourth; empty when either text has not
  // four numbers.
  static std::string getGateWayIp(const std::string &Ip, const std::string &Mask);
};

class MySsdpTargets {
public:
  // The multicast address, then the router addresses of MyGateWayIpList,
  // each once.
  static std::vector<std::string> getDefault(const TAddressEnvironment &Environment);
  // Those of the settings when set; else the default ones, and while the
  // egress guard is confined only those it lets datagrams go to, so that a
  // confined program logs no refusal at every network cycle.
  static std::vector<std::string> get(const TNetworkSettings &Settings,
                                      const TAddressEnvironment &Environment);
};

} // namespace vm
