#pragma once
// Socket addresses as the network objects write them: numeric IPv4 or
// IPv6 text and a decimal port.

#include <cstdint>
#include <string>

#include <sys/socket.h>

namespace vm {

class MySocketAddress {
public:
  // False for anything but a numeric address and a port from 1 to 65535
  // (0 too where IsAnyPort allows it).
  static bool Parse(const std::string &Ip, const std::string &Port, bool IsAnyPort,
                    sockaddr_storage &Address, unsigned &Length);
  // An IPv4-mapped IPv6 address gives its IPv4 text.
  static void getTexts(const sockaddr_storage &Address, std::string &Ip, std::string &Port);
  // The port a bound socket got; 0 when it cannot be read.
  static uint16_t getBoundPort(int Fd);
};

} // namespace vm
