#pragma once
// The settings one computer's network objects work with.
//
// For the program they come from the environment and "setting.ini":
//   VAULTMOOR_LAN_PORT        the LAN listener's port (default "9595"; "0"
//                             takes any free port, so instances on one
//                             machine never clash)
//   VAULTMOOR_LISTEN_ADDRESS  the listeners' bind address (default
//                             "0.0.0.0"; "127.0.0.1" while the egress guard
//                             is confined, so a confined program is not
//                             reachable from outside either)
//   [Network] WireCodePage    the code page of lines on the wire for older
//                             peers (an iconv name such as "CP1252"; empty
//                             is UTF-8)
//   [Network] BulkAnswerLimit the bound of a named bulk answer in bytes
//   [Network] ListenAddress   the listeners' bind address (the environment
//                             variable above wins)
//   VAULTMOOR_DISCOVERY_PORT  the UDP port of LAN discovery; "0" hears
//                             nothing and reaches nobody (every test
//                             program that does not ask for discovery)
//   [Network] DiscoveryPort   the same (default 6542)
//   [Network] BroadcastTargets where discovery datagrams go, separated by
//                             ","; empty is the broadcast address of every
//                             adapter (while confined: those the egress
//                             guard allows, and 127.255.255.255)
//   [Network] SsdpTargets     where the router search goes, separated by
//                             ","; empty is the multicast address, then the
//                             default route's gateway, then the gateways
//                             guessed from the adapters (while confined:
//                             those the egress guard allows)
//   [Network] SsdpPort        the UDP port of the router search (default
//                             1900)
//   [Network] ReceiveStreamLimit the most bytes a transfer into memory (a
//                             package, a preview) takes (default 64 MiB)
//   [Network] CheckPeerAddress whether a peer's remote address must be its
//                             recorded one (default on): for the storage
//                             service's reads and writes and for connections
//                             back; off, for unusual NAT set-ups, drops all
//                             these address comparisons
//   [Network] TimeScale       every network time-out multiplied by this
//                             (default 1; tests run real programs faster)
//   [Web] BaseAddress         the base address of the maker's web service
//                             (address lookup, group directory, sign-up,
//                             reports, its pages); empty by default, and
//                             empty means no web request of any kind
//   VAULTMOOR_WEB_BASE_ADDRESS the same, winning over setting.ini (for
//                             tests and trials against a local service)

#include <cstddef>
#include <string>
#include <vector>

namespace vm {

struct TNetworkSettings {
  static constexpr const char *DefaultLanPort = "9595";
  static constexpr const char *AnyAddress = "0.0.0.0";
  static constexpr const char *LoopbackAddress = "127.0.0.1";
  static constexpr const char *DefaultDiscoveryPort = "6542";
  static constexpr const char *LoopbackBroadcast = "127.255.255.255";
  static constexpr const char *DefaultSsdpPort = "1900";

  std::string ListenAddress = AnyAddress;
  std::string LanPort = DefaultLanPort;
  std::string WireCodePage;
  std::string DiscoveryPort = DefaultDiscoveryPort;
  std::vector<std::string> BroadcastTargets;
  std::vector<std::string> SsdpTargets;
  std::string SsdpPort = DefaultSsdpPort;
  double TimeScale = 1.0;
  std::string WebBaseAddress;

  // The longest line a reader takes: during the opening handshake, in
  // every other exchange, and in the answers that carry a whole listing.
  size_t HandshakeLineLimit = 4 * 1024;
  size_t ControlLineLimit = 1024 * 1024;
  size_t BulkAnswerLimit = 256 * 1024 * 1024;
  // The most a transfer into memory holds.
  size_t ReceiveStreamLimit = 64 * 1024 * 1024;
  // The storage service and the connections back compare a peer's remote
  // address with its recorded one.
  bool CheckPeerAddress = true;

  static constexpr const char *Section = "Network";
  static constexpr const char *WireCodePageIdent = "WireCodePage";
  static constexpr const char *BulkAnswerLimitIdent = "BulkAnswerLimit";
  static constexpr const char *ReceiveStreamLimitIdent = "ReceiveStreamLimit";
  static constexpr const char *ListenAddressIdent = "ListenAddress";
  static constexpr const char *DiscoveryPortIdent = "DiscoveryPort";
  static constexpr const char *BroadcastTargetsIdent = "BroadcastTargets";
  static constexpr const char *SsdpTargetsIdent = "SsdpTargets";
  static constexpr const char *SsdpPortIdent = "SsdpPort";
  static constexpr const char *TimeScaleIdent = "TimeScale";
  static constexpr const char *CheckPeerAddressIdent = "CheckPeerAddress";
  static constexpr const char *WebSection = "Web";
  static constexpr const char *WebBaseAddressIdent = "BaseAddress";

  // The program's settings: the environment, then `SettingPath`.
  static TNetworkSettings Program(const std::string &SettingPath);
  // The web service's base address alone, by the same rules.
  static std::string ProgramWebBaseAddress(const std::string &SettingPath);
};

} // namespace vm
