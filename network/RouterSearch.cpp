/*
 * Decides where to search for a router and which answers count, without opening a socket itself.
 * MySsdpTargets lists the addresses, building on the gateways that MyGateWayIpList collects or
 * guesses, and MySsdpUtil writes the request and reads what comes back. ReadAnswer takes the
 * router address from the LOCATION through ReadLocation and compares it with the sender. The lists
 * are ordered, since the search tries them front to back.
 */
#include "network/RouterSearch.h"

#include "foundation/MyString.h"
#include "network/EgressGuard.h"

#include <algorithm>

namespace vm {

namespace {

// The first occurrence keeps its place, and an empty text, such as a failed guess, is dropped.
void AddOnce(std::vector<std::string> &List, const std::string &Ip) {
  if (!Ip.empty() && std::find(List.begin(), List.end(), Ip) == List.end())
    List.push_back(Ip);
}

} // namespace

std::string MySsdpUtil::getSearchRequest() {
  // MX lets a device delay its answer by up to 3 seconds, so a shorter wait can miss one. The
  // empty line at the end closes the headers.
  return std::string("M-SEARCH * HTTP/1.1\r\n") + "HOST: " + MulticastIp + ":" +
         TNetworkSettings::DefaultSsdpPort + "\r\n" +
         "MAN: \"ssdp:discover\"\r\n"
         "MX: 3\r\n"
         "ST: " +
         RootDevice + "\r\n\r\n";
}

bool MySsdpUtil::ReadAnswer(const std::string &Text, const std::string &FromIp,
                            TSsdpAnswer &Answer) {
  // Cleared first so nothing of an earlier answer remains. After a false return the fields may be
  // partly filled.
  Answer = {};
  if (!MyString::StartsWithNoCase(Text, "HTTP/"))
    return false;
  bool hasSt = false, hasLocation = false, hasServer = false, hasUsn = false;
  // The first header counts even when its value is empty: "ST:" followed by a second, correct ST
  // line still fails the check below.
  auto take = [](bool &isTaken, std::string &field, std::string_view value) {
    if (!isTaken)
      field = std::string(value);
    isTaken = true;
  };
  // Starting at the first line feed skips the status line. From here on start holds the line feed
  // before the next line, and npos ends the loop.
  size_t start = Text.find('\n');
  while (start != std::string::npos) {
    ++start;
    const size_t end = Text.find('\n', start);
    const std::string_view line = std::string_view(Text).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    // Must come before the continue below, or a line without a colon would be read forever.
    start = end;
    // Only the first colon splits, so the colons within a LOCATION value survive.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      continue;
    const std::string_view name = MyString::TrimSpace(line.substr(0, colon));
    const std::string_view value = MyString::TrimSpace(line.substr(colon + 1));
    if (MyString::SameTextNoCase(name, "ST"))
      take(hasSt, Answer.St, value);
    else if (MyString::SameTextNoCase(name, "LOCATION"))
      take(hasLocation, Answer.Location, value);
    else if (MyString::SameTextNoCase(name, "SERVER"))
      take(hasServer, Answer.Server, value);
    else if (MyString::SameTextNoCase(name, "USN"))
      take(hasUsn, Answer.Usn, value);
  }
  // The answer is lowered before comparing, which works only while RootDevice itself is in lower
  // case.
  if (MyString::LowerCase(Answer.St) != RootDevice)
    return false;
  if (!ReadLocation(Answer.Location, Answer.RouterIp, Answer.RouterPort))
    return false;
  // The description is read only from the router that answered: an answer
  // must not send this computer's requests to another host.
  return Answer.RouterIp == FromIp;
}

bool MySsdpUtil::ReadLocation(const std::string &Location, std::string &RouterIp,
                              std::string &RouterPort) {
  std::string_view rest = Location;
  if (MyString::StartsWithNoCase(rest, "http://"))
    rest.remove_prefix(7);
  const size_t colon = rest.find(':');
  // A colon at 0 means an empty host. An address without an explicit port is refused as well.
  if (colon == std::string_view::npos || colon == 0)
    return false;
  // The slash is required: "host:5000/desc.xml" gives port "5000", while "host:5000" is refused.
  // The outputs are written only once every check has passed.
  const size_t slash = rest.find('/', colon + 1);
  if (slash == std::string_view::npos)
    return false;
  const std::string port(rest.substr(colon + 1, slash - colon - 1));
  const bool isDigits = !port.empty() && std::all_of(port.begin(), port.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
  if (!isDigits || !MyParseHost::IsPortStr(port))
    return false;
  RouterIp = std::string(rest.substr(0, colon));
  RouterPort = port;
  return true;
}

std::string MyGateWayIpList::getGateWayIp(const std::string &Ip, const std::string &Mask) {
  const std::string broadcast = MyBroadcastIpList::getBroadcastIp(Ip, Mask);
  if (broadcast.empty())
    return {};
  // Replaces the last number of the broadcast address. With a third number of 5 under a mask of
  // 252, 5 OR 3 is 7, so the guess ends in 7.1.
  return broadcast.substr(0, broadcast.rfind('.')) + ".1";
}

std::vector<std::string> MyGateWayIpList::get(const TAddressEnvironment &Environment) {
  std::vector<std::string> list;
  try {
    AddOnce(list, Environment.Gateway());
    // Guesses are gathered apart so that only they are reordered and the actual gateway stays in
    // front. If an exception interrupts this, what is already in list is still returned.
    std::vector<std::string> guessed;
    for (const auto &adapter : FirstAdapterAddresses(Environment))
      AddOnce(guessed, getGateWayIp(adapter.Ip, adapter.Mask));
    for (const std::string &ip : MyIpList::getPreferredOrder(guessed))
      AddOnce(list, ip);
  } catch (...) {
  }
  return list;
}

std::vector<std::string> MySsdpTargets::getDefault(const TAddressEnvironment &Environment) {
  std::vector<std::string> targets{MySsdpUtil::MulticastIp};
  for (const std::string &ip : MyGateWayIpList::get(Environment))
    AddOnce(targets, ip);
  return targets;
}

std::vector<std::string> MySsdpTargets::get(const TNetworkSettings &Settings,
                                            const TAddressEnvironment &Environment) {
  // Targets from the settings are returned as given, without removing duplicates or asking the
  // egress guard.
  if (!Settings.SsdpTargets.empty())
    return Settings.SsdpTargets;
  std::vector<std::string> targets = getDefault(Environment);
  // This can leave the list empty, in which case TPortMapping sends no search at all.
  if (MyEgressGuard::IsConfined())
    std::erase_if(targets, [](const std::string &ip) { return !MyEgressGuard::IsAllowedIp(ip); });
  return targets;
}

} // namespace vm
