#pragma once
// This computer's name and IPv4 addresses, the broadcast address of each
// network adapter, the checks of address and port texts, host-name
// resolution and the default Internet port. Everything is read through an
// address environment, so tests give a computer the adapters they want.

#include <memory>
#include <string>
#include <vector>

namespace vm {

struct TNetworkAdapter {
  std::string Name;
  std::string Ip;
  std::string Mask;
  bool IsUp = true;
  bool IsLoopback = false;
};

class TAddressEnvironment {
public:
  virtual ~TAddressEnvironment() = default;
  // Empty on failure.
  virtual std::string HostName() const = 0;
  // The IPv4 address of every adapter, in the system's order.
  virtual std::vector<TNetworkAdapter> Adapters() const = 0;
  // The IPv4 address of the default route's gateway; empty when none.
  virtual std::string Gateway() const = 0;
  // The IPv4 addresses of a host name; empty when it does not resolve.
  virtual std::vector<std::string> Resolve(const std::string &Host) const = 0;

  // The machine's own: gethostname, getifaddrs, /proc/net/route and
  // getaddrinfo. While the egress guard is confined, only numeric
  // addresses and "localhost" resolve, so no name query leaves the machine.
  static const TAddressEnvironment &System();
};

// The gateway of the default route in the text of /proc/net/route.
std::string ReadDefaultGateway(const std::string &RouteText);

// The first IPv4 address of every adapter that is up and not the
// loopback, in the system's order.
std::vector<TNetworkAdapter> FirstAdapterAddresses(const TAddressEnvironment &Environment);

class MyComputerName {
public:
  static constexpr size_t MaxLength = 255;
  // The host name, empty on failure.
  static std::string get(const TAddressEnvironment &Environment);
};

class MyIpList {
public:
  // This computer's IPv4 addresses: every adapter that is up and not the
  // loopback, in the system's order; then the first later one holding
  // "192.168." comes first, and after that the first later one holding
  // "192.168.1". ["127.0.0.1"] when there is none.
  static std::vector<std::string> get(const TAddressEnvironment &Environment);
  // Reorders a list by those two rules.
  static std::vector<std::string> getPreferredOrder(std::vector<std::string> List);
};

class MyIp {
public:
  static std::string get(const TAddressEnvironment &Environment);
};

class MyBroadcastIpList {
public:
  // The broadcast address of each adapter that is up and not the
  // loopback, each listed once.
  static std::vector<std::string> get(const TAddressEnvironment &Environment);
  // Number by number, the address OR the complement of the mask; empty
  // when either has not four numbers.
  static std::string getBroadcastIp(const std::string &Ip, const std::string &Mask);
};

class MyNetworkConnUtil {
public:
  // Whether the address belongs to a private network of this computer:
  // its first number is 10, 172 or 192 and one of this computer's
  // addresses starts with the same number.
  static bool getIsLanIp(const TAddressEnvironment &Environment, const std::string &Ip);
};

class MyParseHost {
public:
  // Four decimal numbers from 0 to 255 with three dots, nothing else.
  static bool IsIpStr(const std::string &Text);
  // A whole number from 1 to 65535.
  static bool IsPortStr(const std::string &Text);
  // The first IPv4 address of the host.
  static bool HostToIP(const TAddressEnvironment &Environment, const std::string &Host,
                       std::string &Ip);
};

class MyUpnpUtil {
public:
  // The default Internet port for a LAN address: its fourth number plus
  // 7575; empty for a text that has no four numbers.
  static std::string getUpnpPort(const std::string &LanIp);
};

class MyFireWall {
public:
  // The program's connections need no firewall rule on Linux: nothing is
  // touched.
  static void MakeThrough() {}
};

} // namespace vm
