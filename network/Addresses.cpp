/*
 * Reads the host name, adapters, gateway and host addresses from the system behind
 * TAddressEnvironment, and derives the rest from that interface or from plain text. Adapters that
 * are down or loopback are filtered out; the others feed either the preferred address order, whose
 * head is MyIp's answer, or, one address per adapter name, the broadcast list. Exceptions from an
 * environment become fallback results, except in FirstAdapterAddresses, which passes them to its
 * caller.
 */
#include "network/Addresses.h"

#include "foundation/MyString.h"
#include "foundation/ValueText.h"
#include "network/EgressGuard.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sstream>
#include <unistd.h>

namespace vm {

namespace {

std::string Ipv4Text(const sockaddr *address) {
  // The cast below is valid only for AF_INET, so the family is checked first. A null address,
  // possible for a netmask, gives an empty text.
  if (!address || address->sa_family != AF_INET)
    return {};
  char text[INET_ADDRSTRLEN] = "";
  ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(address)->sin_addr, text,
              sizeof text);
  return text;
}

// The four numbers of a dotted address; false unless there are four.
bool ReadFourNumbers(const std::string &text, uint32_t (&numbers)[4]) {
  auto parts = MySplitStr::getList(text, ".");
  if (parts.size() != 4)
    return false;
  for (size_t i = 0; i < 4; ++i) {
    int32_t number = 0;
    if (!MyNumberStr::ReadWhole(parts[i], number) || number < 0)
      return false;
    numbers[i] = static_cast<uint32_t>(number);
  }
  return true;
}

class TSystemAddressEnvironment final : public TAddressEnvironment {
public:
  std::string HostName() const override {
    char name[MyComputerName::MaxLength + 1] = "";
    // The size passed is 255 of 256 bytes: a name cut to fit may come back without a terminator,
    // and the untouched last byte stays zero.
    if (::gethostname(name, sizeof name - 1) != 0)
      return {};
    return name;
  }

  std::vector<TNetworkAdapter> Adapters() const override {
    std::vector<TNetworkAdapter> adapters;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
      return adapters;
    for (ifaddrs *item = list; item; item = item->ifa_next) {
      // The system lists one entry per address, so an adapter with two IPv4 addresses appears
      // twice under one name. Entries without an address have a null ifa_addr.
      if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET)
        continue;
      TNetworkAdapter adapter;
      adapter.Name = item->ifa_name ? item->ifa_name : "";
      adapter.Ip = Ipv4Text(item->ifa_addr);
      adapter.Mask = Ipv4Text(item->ifa_netmask);
      adapter.IsUp = (item->ifa_flags & IFF_UP) != 0;
      adapter.IsLoopback = (item->ifa_flags & IFF_LOOPBACK) != 0;
      adapters.push_back(adapter);
    }
    ::freeifaddrs(list);
    return adapters;
  }

  std::string Gateway() const override {
    std::ifstream file("/proc/net/route");
    std::stringstream text;
    // When the file cannot be opened nothing is copied, and the empty text gives an empty gateway.
    text << file.rdbuf();
    return ReadDefaultGateway(text.str());
  }

  std::vector<std::string> Resolve(const std::string &Host) const override {
    std::vector<std::string> addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo would repeat each address for every type; the search
    // below drops duplicates that remain.
    hints.ai_socktype = SOCK_STREAM;
    if (MyEgressGuard::IsConfined()) {
      // Answered here because AI_NUMERICHOST, set next, makes getaddrinfo fail for names, this one
      // included.
      if (Host == "localhost")
        return {"127.0.0.1"};
      hints.ai_flags = AI_NUMERICHOST;
    }
    addrinfo *found = nullptr;
    if (::getaddrinfo(Host.c_str(), nullptr, &hints, &found) != 0)
      return addresses;
    for (addrinfo *item = found; item; item = item->ai_next) {
      std::string ip = Ipv4Text(item->ai_addr);
      if (!ip.empty() && std::find(addresses.begin(), addresses.end(), ip) == addresses.end())
        addresses.push_back(ip);
    }
    ::freeaddrinfo(found);
    return addresses;
  }
};

} // namespace

// Made on first use and kept until the program ends, so callers may hold on to the reference.
const TAddressEnvironment &TAddressEnvironment::System() {
  static const TSystemAddressEnvironment environment;
  return environment;
}

std::string ReadDefaultGateway(const std::string &RouteText) {
  std::istringstream lines(RouteText);
  std::string line;
  std::getline(lines, line); // the heading
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway;
    // A destination of all zeros marks the default route. Short lines and other routes are passed
    // over.
    if (!(fields >> name >> destination >> gateway) || destination != "00000000")
      continue;
    uint32_t value = 0;
    try {
      value = static_cast<uint32_t>(std::stoul(gateway, nullptr, 16));
    } catch (...) {
      continue;
    }
    // A default route without a gateway does not end the search; a later line may have one.
    if (value == 0)
      continue;
    // The kernel writes the address in the machine's byte order.
    in_addr address{};
    // No byte swap is needed: on a little-endian machine 0101A8C0 lies in memory as C0 A8 01 01,
    // which reads as 192.168.1.1.
    address.s_addr = value;
    char text[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
  }
  return {};
}

std::string MyComputerName::get(const TAddressEnvironment &Environment) {
  try {
    std::string name = Environment.HostName();
    return name.size() > MaxLength ? name.substr(0, MaxLength) : name;
  } catch (...) {
    return {};
  }
}

std::vector<std::string> MyIpList::getPreferredOrder(std::vector<std::string> List) {
  auto moveFirstLaterHolding = [&List](const char *text) {
    // The search skips the head, so the list must not be empty. The rotation brings the match to
    // the front and keeps the others in order.
    auto found = std::find_if(List.begin() + 1, List.end(), [text](const std::string &ip) {
      return ip.find(text) != std::string::npos;
    });
    if (found != List.end())
      std::rotate(List.begin(), found, found + 1);
  };
  if (List.size() >= 2) {
    moveFirstLaterHolding("192.168.");
    moveFirstLaterHolding("192.168.1");
  }
  return List;
}

std::vector<std::string> MyIpList::get(const TAddressEnvironment &Environment) {
  try {
    std::vector<std::string> list;
    for (const auto &adapter : Environment.Adapters())
      if (adapter.IsUp && !adapter.IsLoopback && !adapter.Ip.empty())
        list.push_back(adapter.Ip);
    // The result is never empty, which MyIp::get needs to take the front.
    if (list.empty())
      return {"127.0.0.1"};
    return getPreferredOrder(std::move(list));
  } catch (...) {
    return {"127.0.0.1"};
  }
}

std::string MyIp::get(const TAddressEnvironment &Environment) {
  return MyIpList::get(Environment).front();
}

std::string MyBroadcastIpList::getBroadcastIp(const std::string &Ip, const std::string &Mask) {
  uint32_t ip[4], mask[4];
  if (!ReadFourNumbers(Ip, ip) || !ReadFourNumbers(Mask, mask))
    return {};
  std::string text;
  for (size_t i = 0; i < 4; ++i) {
    if (i > 0)
      text += '.';
    text += std::to_string((ip[i] | ~mask[i]) & 0xFF);
  }
  return text;
}

std::vector<TNetworkAdapter> FirstAdapterAddresses(const TAddressEnvironment &Environment) {
  std::vector<TNetworkAdapter> firsts;
  for (const auto &adapter : Environment.Adapters()) {
    if (!adapter.IsUp || adapter.IsLoopback)
      continue;
    // Adapters are told apart by name, so further addresses of one already taken are left out.
    if (std::none_of(firsts.begin(), firsts.end(),
                     [&](const TNetworkAdapter &first) { return first.Name == adapter.Name; }))
      firsts.push_back(adapter);
  }
  return firsts;
}

std::vector<std::string> MyBroadcastIpList::get(const TAddressEnvironment &Environment) {
  std::vector<std::string> list;
  try {
    for (const auto &adapter : FirstAdapterAddresses(Environment)) {
      std::string broadcast = getBroadcastIp(adapter.Ip, adapter.Mask);
      if (!broadcast.empty() && std::find(list.begin(), list.end(), broadcast) == list.end())
        list.push_back(broadcast);
    }
  } catch (...) {
  }
  return list;
}

bool MyNetworkConnUtil::getIsLanIp(const TAddressEnvironment &Environment, const std::string &Ip) {
  try {
    const std::string first = MyString::GetBeforeStr(".", Ip);
    if (first != "10" && first != "172" && first != "192")
      return false;
    for (const auto &own : MyIpList::get(Environment))
      if (MyString::GetBeforeStr(".", own) == first)
        return true;
    return false;
  } catch (...) {
    // An exception counts as a LAN address.
    return true;
  }
}

bool MyParseHost::IsIpStr(const std::string &Text) {
  // Exactly three dots guarantee the four parts the loop below cuts out; the last part ends at the
  // end of the text.
  if (std::count(Text.begin(), Text.end(), '.') != 3)
    return false;
  if (!std::all_of(Text.begin(), Text.end(),
                   [](char c) { return c == '.' || (c >= '0' && c <= '9'); }))
    return false;
  size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    size_t end = Text.find('.', start);
    if (end == std::string::npos)
      end = Text.size();
    const std::string number = Text.substr(start, end - start);
    // The part holds only digits by now, so three characters at most keep it within 999. "1..2.3"
    // fails on its empty part and "256" on its value, while "001" passes.
    if (number.empty() || number.size() > 3 || MyNumberStr::ReadInt32(number, -1) > 255)
      return false;
    start = end + 1;
  }
  return true;
}

bool MyParseHost::IsPortStr(const std::string &Text) {
  const int32_t port = MyNumberStr::ReadInt32(Text, 0);
  return port >= 1 && port <= 65535;
}

bool MyParseHost::HostToIP(const TAddressEnvironment &Environment, const std::string &Host,
                           std::string &Ip) {
  try {
    auto addresses = Environment.Resolve(Host);
    if (addresses.empty())
      return false;
    // Written only on success; otherwise the caller's value stays as it was.
    Ip = addresses.front();
    return true;
  } catch (...) {
    return false;
  }
}

std::string MyUpnpUtil::getUpnpPort(const std::string &LanIp) {
  auto parts = MySplitStr::getList(LanIp, ".");
  if (parts.size() < 4)
    return {};
  int64_t fourth = 0;
  if (!MyNumberStr::ReadWhole(parts[3], fourth))
    return {};
  return MyNumberStr::getIntStr(fourth + 7575);
}

} // namespace vm
