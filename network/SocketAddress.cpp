/*
 * Converts between socket addresses and their text for IPv4 and IPv6, and reads the port a socket
 * is bound to. It resolves no host names: only numeric addresses parse.
 */
#include "network/SocketAddress.h"

#include "foundation/ValueText.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace vm {

bool MySocketAddress::Parse(const std::string &Ip, const std::string &Port, bool IsAnyPort,
                            sockaddr_storage &Address, unsigned &Length) {
  int32_t port = 0;
  // Port 0 passes only with IsAnyPort, for a bind that lets the system choose; 65535 is the last
  // port allowed and 65536 fails.
  if (!MyNumberStr::ReadWhole(Port, port) || port < (IsAnyPort ? 0 : 1) || port > 65535)
    return false;
  // Clears the fields not set below, such as the IPv6 scope and flow information.
  std::memset(&Address, 0, sizeof Address);
  auto &v4 = reinterpret_cast<sockaddr_in &>(Address);
  if (::inet_pton(AF_INET, Ip.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<uint16_t>(port));
    Length = sizeof v4;
    return true;
  }
  auto &v6 = reinterpret_cast<sockaddr_in6 &>(Address);
  if (::inet_pton(AF_INET6, Ip.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<uint16_t>(port));
    Length = sizeof v6;
    return true;
  }
  return false;
}

// For a family other than these two, ip becomes empty and port keeps the value it came with.
void MySocketAddress::getTexts(const sockaddr_storage &address, std::string &ip,
                               std::string &port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = std::to_string(ntohs(v4.sin_port));
  } else if (address.ss_family == AF_INET6) {
    const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
    // An IPv4 peer on an IPv6 socket shows up as a mapped address. Its IPv4 part is the last 4 of
    // the 16 bytes, hence the offset of 12, and it is written in plain dotted form.
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr))
      ::inet_ntop(AF_INET, v6.sin6_addr.s6_addr + 12, text, sizeof text);
    else
      ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = std::to_string(ntohs(v6.sin6_port));
  }
  ip = text;
}

// Gives the real port after a bind to port 0. A result of 0 means that the query failed, the
// socket is not bound or the family is another one.
uint16_t MySocketAddress::getBoundPort(int Fd) {
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof bound;
  if (::getsockname(Fd, reinterpret_cast<sockaddr *>(&bound), &boundLength) != 0)
    return 0;
  if (bound.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in &>(bound).sin_port);
  if (bound.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6 &>(bound).sin6_port);
  return 0;
}

} // namespace vm
