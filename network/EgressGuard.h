#pragma once
// Every connect and sendto of the program goes through this guard: TCP
// connections, UDP datagrams and broadcasts, router searches, and the web
// requests (through libcurl's open-socket callback, which asks IsAllowed).
//
// Unconfined (a user's normal run) it lets everything through. Confined,
// it refuses every address outside 127.0.0.0/8 and ::1 (an IPv4-mapped
// form of them too) and the subnets allowed for network namespaces a test
// made, with a logged error; the refused call fails with EACCES and
// nothing leaves the machine. It is confined when the environment sets
// VAULTMOOR_EGRESS=loopback (every test program does, and so do the test
// script and CI) or after Confine(). VAULTMOOR_EGRESS_SUBNETS may list
// further subnets ("10.200.1.0/24,10.200.2.0/24") for a program started
// inside such a namespace.

#include <string>

#include <sys/socket.h>
#include <sys/types.h>

namespace vm {

class MyEgressGuard {
public:
  static bool IsConfined();
  static void Confine();
  // A subnet "a.b.c.d/n" that a confined program may reach; false for a
  // text that is no IPv4 subnet.
  static bool AllowSubnet(const std::string &Subnet);

  static bool IsAllowed(const sockaddr *Address, socklen_t Length);
  // The same for an IPv4 address text; false for a text that is none.
  static bool IsAllowedIp(const std::string &Ip);
  // connect(2) and sendto(2) behind the guard.
  static int Connect(int Fd, const sockaddr *Address, socklen_t Length);
  static ssize_t SendTo(int Fd, const void *Data, size_t Size, int Flags,
                        const sockaddr *Address, socklen_t Length);

  // "a.b.c.d:port" or "[::1]:port".
  static std::string AddressText(const sockaddr *Address, socklen_t Length);
};

} // namespace vm
