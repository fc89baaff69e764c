// A computer that listens on one address connects from it too.

#include "network/NetworkNode.h"
#include "network/TcpConn.h"
#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <future>

namespace vm {
namespace {

TEST(ConnectSource, TheOtherSideSeesTheAddressAComputerListensOn) {
  TNetworkNode a(test::LoopbackSettings("127.0.0.2"), test::ShortTimings());
  std::promise<std::string> seen;
  // Set before the listener starts, so the first contact finds its handler.
  a.Dispatch.Register("Probe", [&](std::unique_ptr<TTcpSocket>, const std::string &remoteIp) {
    seen.set_value(remoteIp);
  });
  // Port 0 lets the system choose, so the port is known only after this call.
  ASSERT_TRUE(a.Listener.StartListenLan("0"));

  TNetworkNode b(test::LoopbackSettings("127.0.0.3"), test::ShortTimings());
  TTcpSocket socket(b.SocketSetup);
  TMyTcpConn conn(socket);
  conn.SetConnSocket("127.0.0.2", std::to_string(a.Listener.getLanPort()));
  conn.SetConnType("Probe");
  ASSERT_TRUE(conn.Conn());
  auto remote = seen.get_future();
  ASSERT_EQ(remote.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(remote.get(), "127.0.0.3");
  a.StopRun();
}

} // namespace
} // namespace vm
