// Whether a port can be listened on, and listeners that stop and start
// again on the same port.

#include "network/NetworkNode.h"
#include "network/TcpConn.h"

#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vm {
namespace {

using namespace test;

// A bind without SO_REUSEADDR, as a probe without it would do.
bool IsBindableWithoutReuse(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  // The bind alone gives the answer. On Linux it fails while a listener holds the port, and also
  // while a connection in TIME_WAIT does. The socket is closed before returning, so the probe does
  // not keep the port itself.
  bool isBound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  ::close(fd);
  return isBound;
}

// Leaves a connection of the listening side in TIME_WAIT on `port`: the
// listening side closes first.
void LeaveTimeWait(TListenSocket &listener) {
  int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(listener.getPort());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  // The kernel completes the TCP handshake from the listen backlog, so one thread can connect
  // first and accept afterwards.
  int accepted = listener.Accept();
  ASSERT_GE(accepted, 0);
  ::close(accepted);
  // The client closes only after it has read the end of the stream (recv gives 0). If it closed
  // earlier, the TIME_WAIT entry could land on its own port instead of the listener's.
  pollfd waiting{client, POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, 5000), 1);
  char byte;
  ASSERT_EQ(::recv(client, &byte, 1, 0), 0);
  ::close(client);
}

// Opens the listener on a free port below the ephemeral range, so no
// connection of a test running beside this one takes it once it is free.
bool OpenBelowEphemeralPorts(TListenSocket &listener) {
  // The process id spreads the start over 20000 to 28999, so tests running side by side rarely
  // begin at the same port. Process 12345 starts at 23345 (12345 % 9000 = 3345) and tries up to
  // 24344. The highest port reachable is 28999 + 999 = 29998, under the 32768 where Linux begins
  // its ephemeral range by default.
  for (int port = 20000 + ::getpid() % 9000, tried = 0; tried < 1000; ++tried, ++port)
    if (listener.Open("127.0.0.1", std::to_string(port)))
      return true;
  return false;
}

// No connection is made here, so nothing lingers on the port after Close and the second probe sees
// it free.
TEST(PortProbe, APortHeldByAListenerIsUnavailableUntilItStops) {
  TListenSocket listener;
  ASSERT_TRUE(OpenBelowEphemeralPorts(listener));
  EXPECT_FALSE(MyTcpUtil::getPortAvaialble(listener.getPort()));
  listener.Close();
  EXPECT_TRUE(MyTcpUtil::getPortAvaialble(listener.getPort()));
}

TEST(PortProbe, APortWithOnlyTimeWaitLeftoversIsAvailable) {
  TListenSocket listener;
  ASSERT_TRUE(listener.Open("0.0.0.0", "0"));
  const uint16_t port = listener.getPort();
  LeaveTimeWait(listener);
  listener.Close();
  // Guards the premise of the test: without a leftover in TIME_WAIT the probe below would succeed
  // without showing anything.
  ASSERT_FALSE(IsBindableWithoutReuse(port)) << "the leftover is there";
  EXPECT_TRUE(MyTcpUtil::getPortAvaialble(port));
}

TEST(PortProbe, OutOfRangePortsAreUnavailable) {
  EXPECT_FALSE(MyTcpUtil::getPortAvaialble(0));
  EXPECT_FALSE(MyTcpUtil::getPortAvaialble(65536));
}

TEST(PortProbe, AListenerStoppedAndStartedAgainKeepsItsPort) {
  TTestLinks links;
  TNetworkNode node(LoopbackSettings(), links.Links(), ShortTimings());
  ASSERT_TRUE(node.Listener.StartListenLan("0"));
  const std::string port = std::to_string(node.Listener.getLanPort());
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(MyTcpUtil::TestConnect(node.SocketSetup, "127.0.0.1", port));
  node.Listener.StopListen();
  EXPECT_EQ(node.Listener.getLanPort(), 0);
  EXPECT_FALSE(MyTcpUtil::TestConnect(node.SocketSetup, "127.0.0.1", port));
  // The restart asks for the number saved before the stop, as getLanPort gives 0 while nothing
  // listens.
  ASSERT_TRUE(node.Listener.StartListenLan(port));
  EXPECT_EQ(std::to_string(node.Listener.getLanPort()), port);
  EXPECT_TRUE(MyTcpUtil::TestConnect(node.SocketSetup, "127.0.0.1", port));
  node.StopRun();
}

TEST(PortProbe, BothListenersServeAndAPortInUseIsReported) {
  TTestLinks links;
  TNetworkNode node(LoopbackSettings(), links.Links(), ShortTimings());
  ASSERT_TRUE(node.Listener.StartListenLan("0"));
  ASSERT_TRUE(node.Listener.StartListenInternet("0"));
  for (uint16_t port : {node.Listener.getLanPort(), node.Listener.getInternetPort()})
    EXPECT_TRUE(MyTcpUtil::TestConnect(node.SocketSetup, "127.0.0.1", std::to_string(port)));
  TTestLinks otherLinks;
  TNetworkNode other(LoopbackSettings(), otherLinks.Links(), ShortTimings());
  // Both nodes use the same loopback address, so the second bind collides. The failure must come
  // back as false and leave the port at 0.
  EXPECT_FALSE(other.Listener.StartListenLan(std::to_string(node.Listener.getLanPort())));
  EXPECT_EQ(other.Listener.getLanPort(), 0);
  node.StopRun();
  other.StopRun();
}

TEST(NetworkNode, SeveralComputersInOneProcessReachEachOther) {
  TTestLinks firstLinks, secondLinks;
  TNetworkNode first(LoopbackSettings("127.0.0.2"), firstLinks.Links(), ShortTimings());
  TNetworkNode second(LoopbackSettings("127.0.0.3"), secondLinks.Links(), ShortTimings());
  ASSERT_TRUE(first.Listener.StartListenLan("0"));
  ASSERT_TRUE(second.Listener.StartListenLan(std::to_string(first.Listener.getLanPort())))
      << "another address may use the same port";
  const std::string port = std::to_string(first.Listener.getLanPort());
  EXPECT_TRUE(MyTcpUtil::TestConnect(first.SocketSetup, "127.0.0.3", port));
  EXPECT_TRUE(MyTcpUtil::TestConnect(second.SocketSetup, "127.0.0.2", port));
  EXPECT_FALSE(MyTcpUtil::TestConnect(first.SocketSetup, "127.0.0.4", port));
  first.StopRun();
  second.StopRun();
}

TEST(NetworkTimings, AScaledCopyScalesEveryTime) {
  TNetworkTimings timings;
  // A factor of 0.01 turns 60 s into 600 ms. Results under 1 ms are raised to 1 ms, so a scaled
  // pause does not vanish.
  TNetworkTimings scaled = timings.Scaled(0.01);
  EXPECT_EQ(scaled.ReadWait, 600ms);
  EXPECT_EQ(scaled.ConnectLimit, 120ms);
  EXPECT_EQ(scaled.ConnRetryPause, 1ms);
  EXPECT_EQ(scaled.UpnpSearchPause, 1ms) << "never below 1 ms";
  EXPECT_EQ(scaled.DirectErrorRestart, 3000ms);
}

} // namespace
} // namespace vm
