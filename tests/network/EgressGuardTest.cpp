// The guard in front of every connect and sendto: confined in every test
// program, it lets only this machine's addresses through.

#include "network/EgressGuard.h"
#include "network/SocketAddress.h"
#include "network/TcpSocket.h"
#include "network/UdpSocket.h"

#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace vm {
namespace {

using namespace test;

// Checks the egress guard first by its verdict on single addresses, then through the TCP and UDP
// sockets that must obey it, and ends with the datagram bound and shutdown of the UDP socket. This
// helper turns text into a socket address before asking, so the guard judges the binary form that
// a connect would use. A subnet once named stays allowed for later calls, so its refusal has to be
// checked before it is named.
bool IsAllowed(const std::string &ip) {
  sockaddr_storage address{};
  unsigned length = 0;
  EXPECT_TRUE(MySocketAddress::Parse(ip, "9595", false, address, length)) << ip;
  return MyEgressGuard::IsAllowed(reinterpret_cast<sockaddr *>(&address), length);
}

TEST(EgressGuard, IsConfinedInATestProgram) { EXPECT_TRUE(MyEgressGuard::IsConfined()); }

TEST(EgressGuard, LetsOnlyThisMachinesAddressesThrough) {
  struct TCase {
    const char *Ip;
    bool IsAllowed;
  };
  const TCase cases[] = {
      {"127.0.0.1", true},       {"127.0.0.2", true},    {"127.255.255.254", true},
      {"::1", true},             {"::ffff:127.0.0.3", true},
      {"192.0.2.1", false},      {"10.0.0.1", false},    {"255.255.255.255", false},
      {"192.168.3.255", false},  {"0.0.0.0", false},     {"128.0.0.1", false},
      {"::", false},             {"::ffff:192.0.2.1", false},
      {"2001:db8::1", false},    {"239.255.255.250", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsAllowed(c.Ip), c.IsAllowed) << c.Ip;
}

TEST(EgressGuard, ASubnetOfATestNamespaceIsAllowedOnceNamed) {
  EXPECT_FALSE(IsAllowed("10.231.7.9"));
  // A subnet without a prefix length, or with one above the 32 bits of IPv4, is rejected and must
  // not open anything.
  EXPECT_FALSE(MyEgressGuard::AllowSubnet("10.231.7.0"));
  EXPECT_FALSE(MyEgressGuard::AllowSubnet("10.231.7.0/33"));
  ASSERT_TRUE(MyEgressGuard::AllowSubnet("10.231.7.0/24"));
  EXPECT_TRUE(IsAllowed("10.231.7.9"));
  EXPECT_FALSE(IsAllowed("10.231.8.9"));
}

TEST(EgressGuard, RefusesAConnectionToADocumentationAddressAtOnce) {
  TNetworkSettings settings = LoopbackSettings();
  TNetworkTimings timings = ShortTimings();
  TLineLog lineLog;
  TTestEditionNotices notices;
  TSocketSetup setup{settings, timings, lineLog, notices.Notices};
  TTcpSocket socket(setup);
  auto start = std::chrono::steady_clock::now();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(socket.Connect("192.0.2.1", "9595"));
  // Saved before the captured output is fetched, since later calls may overwrite errno.
  const int error = errno;
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(error, EACCES);
  EXPECT_LT(SecondsSince(start), 0.5) << "nothing was sent that could wait for an answer";
  EXPECT_NE(logged.find("egress refused: connect to 192.0.2.1:9595"), std::string::npos) << logged;
}

TEST(EgressGuard, RefusesADatagramOutsideAndLetsOneThroughOnLoopback) {
  TUdpSocket sender, receiver;
  // Port "0" lets the system pick a free one; getPort tells which.
  ASSERT_TRUE(sender.Open("127.0.0.1", "0"));
  ASSERT_TRUE(receiver.Open("127.0.0.1", "0"));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(sender.SendTo("192.0.2.1", "6542", "x"));
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("egress refused: sendto to 192.0.2.1:6542"), std::string::npos) << logged;
  EXPECT_FALSE(sender.SendTo("255.255.255.255", "6542", "x"));
  // The same socket has just been refused twice; a refusal must leave it usable.
  ASSERT_TRUE(sender.SendTo("127.0.0.1", std::to_string(receiver.getPort()), "hello"));
  std::string datagram, fromIp, fromPort;
  ASSERT_TRUE(receiver.Receive(datagram, fromIp, fromPort, 5s));
  EXPECT_EQ(datagram, "hello");
  EXPECT_EQ(fromIp, "127.0.0.1");
  EXPECT_EQ(fromPort, std::to_string(sender.getPort()));
}

TEST(UdpSocket, ADatagramOverTheBoundIsNotSentAndShutdownEndsAWait) {
  TUdpSocket socket;
  ASSERT_TRUE(socket.Open("127.0.0.1", "0"));
  // Addressed to the socket itself: had it gone out, the Receive below would return it and not
  // fail.
  EXPECT_FALSE(socket.SendTo("127.0.0.1", std::to_string(socket.getPort()),
                             std::string(TUdpSocket::MaxDatagram + 1, 'x')));
  // The shutdown may come before or during the wait, and Receive must return early in either order
  // instead of using its 30 s.
  std::thread stopper([&] { socket.Shutdown(); });
  std::string datagram, fromIp, fromPort;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(socket.Receive(datagram, fromIp, fromPort, 30s));
  EXPECT_LT(SecondsSince(start), 5.0);
  // Destroying a thread that has not been joined would terminate the program.
  stopper.join();
}

} // namespace
} // namespace vm
