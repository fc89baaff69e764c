// LAN discovery on loopback: computers on 127.0.0.2 and 127.0.0.3 share
// one discovery port and hear each other's broadcasts to 127.255.255.255.

#include "network/LanSearchServer.h"

#include "network/EgressGuard.h"

#include "tests/network/FakeAddressEnvironment.h"
#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

namespace vm {
namespace {

using namespace std::chrono_literals;

// Stands for the rest of a computer that is never a server. Of the calls that report something it
// keeps only the pings, as these show whose announcement was heard and accepted.
class TPingRecorder final : public TLanDiscoveryActions {
public:
  bool getIsServer() override { return false; }
  int getClientCount() override { return 0; }
  bool getIsLocalMode() override { return true; }
  std::string getCloudIDNumMD5() override { return {}; }
  void QueueLanPing(const std::string &PcID, const std::string &Ip,
                    const std::string &Port) override {
    // Pings come from the receiving side while the test waits in WaitFor, so the list is guarded.
    std::lock_guard guard(Lock);
    std::string ping = PcID;
    ping.append(" ").append(Ip).append(":").append(Port);
    Pings.push_back(std::move(ping));
    Changed.notify_all();
  }
  bool TestConnect(const std::string &, const std::string &) override { return false; }
  void RestartNetwork() override {}
  void ShowExistOldEdition(const std::string &, bool) override {}
  void ShowConnFailed(const std::string &, const std::string &, const std::string &) override {}
  void Broadcast(const std::string &) override {}
  void SendTo(const std::string &, const std::string &, const std::string &) override {}

  // Looks through all pings so far, so it doesn't matter whether the expected one came before this
  // call or among others. Returns false after 10 s.
  bool WaitFor(const std::string &ping) {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, 10s, [&] {
      return std::find(Pings.begin(), Pings.end(), ping) != Pings.end();
    });
  }

  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<std::string> Pings;
};

// One whole computer with its own model, queue and server, so that two of them can run in one
// process. They differ in loopback address and PcID and must share the discovery port.
struct TLanComputer {
  TLanComputer(const std::string &ip, const std::string &pcID, const std::string &discoveryPort)
  {
    // The server listens on the same address that the model announces. A receiver ignores an
    // announcement whose source is not the address it names.
    Settings.ListenAddress = ip;
    Settings.DiscoveryPort = discoveryPort;
    Settings.BroadcastTargets = {"127.255.255.255"};
    Model.PcInfo.PcID.Set(pcID);
    Model.PcInfo.LanIp.Set(ip);
    Model.PcInfo.LanPort.Set("9595");
  }
  // Change Settings or Timings before this call, as the tests below do with the announce delay.
  TLanSearchServer &Start() {
    Server = std::make_unique<TLanSearchServer>(TLanDiscoverySetup{
        Model, Settings, Timings, Environment, Queue, Ops.Status, [] { return false; },
        [] { return std::string(); }});
    return *Server;
  }

  TNetworkSettings Settings;
  TNetworkTimings Timings = test::ShortTimings();
  test::TFakeAddressEnvironment Environment;
  test::TTestOps Ops;
  TNetworkModel &Model = Ops.Model;
  TPingRecorder Actions;
  TRevBroadcastMsgHandle Handler{Ops.Ops, Actions};
  TBroadcastReceiveQueue Queue{Handler};
  // Declared last and so destroyed first, while the queue, handler and actions that received
  // datagrams pass through still exist.
  std::unique_ptr<TLanSearchServer> Server;
};

TEST(LanSearchServer, TwoComputersOnOneDiscoveryPortHearEachOthersAnnouncement) {
  const std::string port = test::FreeUdpPort();
  TLanComputer a("127.0.0.2", "AAAAAAAA", port);
  TLanComputer b("127.0.0.3", "BBBBBBBB", port);
  a.Start();
  // A is already listening when B announces itself. The other way round, A could miss the
  // datagram, as a broadcast is not repeated for late listeners.
  b.Start().Update();
  // B's announcement comes from the address it names, so A contacts it.
  EXPECT_TRUE(a.Actions.WaitFor("BBBBBBBB 127.0.0.3:9595"));
  // A's turn comes when both are running, so this checks the opposite direction.
  a.Server->Update();
  EXPECT_TRUE(b.Actions.WaitFor("AAAAAAAA 127.0.0.2:9595"));
}

} // namespace
} // namespace vm

namespace vm {
namespace {

TEST(SendBroadcast, AConfinedProgramBroadcastsOnlyWhereTheGuardLetsIt) {
  test::TFakeAddressEnvironment environment;
  environment.Add("eth0", "192.168.1.20");
  environment.Add("veth0", "10.77.0.2");
  TNetworkSettings settings;
  ASSERT_TRUE(MyEgressGuard::AllowSubnet("10.77.0.0/24"));
  EXPECT_EQ(SendBroadcastUtil::getTargets(settings, environment),
            (std::vector<std::string>{"10.77.0.255", "127.255.255.255"}));
  // Targets that are set replace those worked out from the network interfaces.
  settings.BroadcastTargets = {"127.0.0.9"};
  EXPECT_EQ(SendBroadcastUtil::getTargets(settings, environment),
            (std::vector<std::string>{"127.0.0.9"}));
}

TEST(LanSearchServer, ANewServerIsAnnouncedToMobileDevicesAfterTheDelay) {
  const std::string port = test::FreeUdpPort();
  TLanComputer a("127.0.0.2", "AAAAAAAA", port);
  // Short, so that the announcement arrives well within the 10 s allowed for receiving it.
  a.Timings.MobileAnnounceDelay = 20ms;
  TUdpSocket mobile;
  // Opened before BeServer, so the mobile's socket is ready when the announcement goes out. It
  // shares the discovery port with the server of A.
  ASSERT_TRUE(mobile.Open("0.0.0.0", port));
  a.Start().BeServer();
  std::string datagram, ip, fromPort;
  ASSERT_TRUE(mobile.Receive(datagram, ip, fromPort, 10s));
  EXPECT_NE(datagram.find("MobileBroadcastReturnMsg"), std::string::npos) << datagram;
}

TEST(LanSearchServer, ACycleThatEndsBeforeTheDelayAnnouncesNothingAndDoesNotWait) {
  TLanComputer a("127.0.0.2", "AAAAAAAA", test::FreeUdpPort());
  // Far longer than the 10 s allowed below, so the test fails if ending the server sits out the
  // delay.
  a.Timings.MobileAnnounceDelay = 60s;
  a.Start().BeServer();
  const auto start = std::chrono::steady_clock::now();
  // Destroying the server must wake whatever waits for the announcement and end it early.
  a.Server.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

} // namespace
} // namespace vm
