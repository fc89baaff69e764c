/*
 * Judges by the address alone whether a socket call may go out, then makes the call or fails it
 * with EACCES. Connect and SendTo ask IsAllowed, which passes everything while unconfined and
 * otherwise sorts by address family; IPv4 and IPv4-mapped addresses end in the same loopback and
 * subnet test. The flag and the subnets are one state for the whole process, read from the
 * environment at first use, so the variables must be set before that.
 */
#include "network/EgressGuard.h"

#include "foundation/DayLog.h"
#include "foundation/MyString.h"
#include "network/SocketAddress.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <string_view>
#include <vector>

namespace vm {

namespace {

// An address belongs to the subnet when its bits under Mask equal Network, so Network must have no
// bits outside Mask.
struct TSubnet {
  uint32_t Network; // host order
  uint32_t Mask;
};

// IsConfined reads the flag without the lock, hence the atomic; the lock guards the subnet list.
struct TGuardState {
  std::atomic<bool> IsConfined{false};
  std::mutex Lock;
  std::vector<TSubnet> Subnets;
};

// Writes subnet only after all checks have passed. An address without "/n" is refused.
bool ParseSubnet(std::string_view text, TSubnet &subnet) {
  auto slash = text.find('/');
  if (slash == std::string_view::npos)
    return false;
  std::string address(MyString::Trim(text.substr(0, slash)));
  std::string_view bitsText = MyString::Trim(text.substr(slash + 1));
  in_addr parsed{};
  if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
    return false;
  int bits = 0;
  // Two digits at most keep bits below 100, so the sum cannot overflow before the range test.
  if (bitsText.empty() || bitsText.size() > 2)
    return false;
  for (char c : bitsText) {
    if (c < '0' || c > '9')
      return false;
    bits = bits * 10 + (c - '0');
  }
  if (bits > 32)
    return false;
  // For /24 the shift is 8 and the mask 0xFFFFFF00. /0 needs its own case, because shifting a
  // 32-bit value by 32 is undefined.
  subnet.Mask = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
  // Clearing the host bits lets a host address with a length stand for its whole subnet.
  subnet.Network = ntohl(parsed.s_addr) & subnet.Mask;
  return true;
}

TGuardState &State() {
  // The initializer runs once even when several threads come first together. The state is not
  // deleted, so calls made while the program exits can still use it.
  static TGuardState *state = [] {
    auto *made = new TGuardState;
    const char *egress = std::getenv("VAULTMOOR_EGRESS");
    made->IsConfined = egress && std::string_view(egress) == "loopback";
    if (const char *subnets = std::getenv("VAULTMOOR_EGRESS_SUBNETS")) {
      for (const auto &piece : MySplitStr::getList(subnets, ",")) {
        TSubnet subnet{};
        // A piece that does not parse is skipped, which leaves less allowed, not more.
        if (ParseSubnet(piece, subnet))
          made->Subnets.push_back(subnet);
      }
    }
    return made;
  }();
  return *state;
}

bool IsAllowedIpv4(uint32_t address) {
  if ((address >> 24) == 127)
    return true;
  TGuardState &state = State();
  std::lock_guard guard(state.Lock);
  for (const auto &subnet : state.Subnets)
    if ((address & subnet.Mask) == subnet.Network)
      return true;
  return false;
}

void LogRefusal(const char *call, const sockaddr *address, socklen_t length) {
  MyDayLog::WriteErrorLine(std::string("egress refused: ") + call + " to " +
                           MyEgressGuard::AddressText(address, length) +
                           " (the network is confined to this machine)");
}

} // namespace

bool MyEgressGuard::IsConfined() { return State().IsConfined.load(); }

// No function here clears the flag again, so confinement lasts until the process ends.
void MyEgressGuard::Confine() { State().IsConfined = true; }

bool MyEgressGuard::AllowSubnet(const std::string &Subnet) {
  TSubnet parsed{};
  if (!ParseSubnet(Subnet, parsed))
    return false;
  TGuardState &state = State();
  std::lock_guard guard(state.Lock);
  state.Subnets.push_back(parsed);
  return true;
}

bool MyEgressGuard::IsAllowed(const sockaddr *Address, socklen_t Length) {
  if (!IsConfined())
    return true;
  // A confined sendto without an address is refused too: its target cannot be judged from here.
  if (!Address)
    return false;
  // The length is tested before the cast, so a short structure is not read past its end; it falls
  // through to the last line and is refused.
  if (Address->sa_family == AF_INET && Length >= sizeof(sockaddr_in)) {
    const auto *v4 = reinterpret_cast<const sockaddr_in *>(Address);
    return IsAllowedIpv4(ntohl(v4->sin_addr.s_addr));
  }
  if (Address->sa_family == AF_INET6 && Length >= sizeof(sockaddr_in6)) {
    const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(Address);
    if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr))
      return true;
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
      uint32_t mapped;
      // The last four of the sixteen bytes hold the IPv4 address in network order; memcpy avoids
      // an unaligned read.
      std::memcpy(&mapped, v6->sin6_addr.s6_addr + 12, sizeof mapped);
      return IsAllowedIpv4(ntohl(mapped));
    }
    return false;
  }
  // Local sockets never leave the machine.
  return Address->sa_family == AF_UNIX;
}

bool MyEgressGuard::IsAllowedIp(const std::string &Ip) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The parse comes first, so a text that is no IPv4 address gives false even when unconfined.
  return ::inet_pton(AF_INET, Ip.c_str(), &address.sin_addr) == 1 &&
         IsAllowed(reinterpret_cast<const sockaddr *>(&address), sizeof address);
}

int MyEgressGuard::Connect(int Fd, const sockaddr *Address, socklen_t Length) {
  if (!IsAllowed(Address, Length)) {
    LogRefusal("connect", Address, Length);
    // Set after the logging, which may itself change errno.
    errno = EACCES;
    return -1;
  }
  return ::connect(Fd, Address, Length);
}

ssize_t MyEgressGuard::SendTo(int Fd, const void *Data, size_t Size, int Flags,
                              const sockaddr *Address, socklen_t Length) {
  if (!IsAllowed(Address, Length)) {
    LogRefusal("sendto", Address, Length);
    errno = EACCES;
    return -1;
  }
  return ::sendto(Fd, Data, Size, Flags, Address, Length);
}

std::string MyEgressGuard::AddressText(const sockaddr *Address, socklen_t Length) {
  // Starts zeroed, so a null or oversized address is not copied and shows as family 0.
  sockaddr_storage copy{};
  if (Address && Length <= sizeof copy)
    std::memcpy(&copy, Address, Length);
  std::string ip, port;
  MySocketAddress::getTexts(copy, ip, port);
  if (ip.empty())
    return "an address of family " + std::to_string(copy.ss_family);
  return (copy.ss_family == AF_INET6 ? "[" + ip + "]" : ip) + ":" + port;
}

} // namespace vm
