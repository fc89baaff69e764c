// Computers on 127.0.0.2-4 that share one discovery port find each other,
// elect the computer started first, join it and re-form when it goes.

#include "network/NetworkNode.h"
#include "network/UdpSocket.h"
#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace vm {
namespace {

using namespace std::chrono_literals;

TNetworkTimings FormingTimings() {
  TNetworkTimings timings = test::ShortTimings();
  // Links live on heartbeats; a dropped link is not what these tests see.
  timings.ReadWait = 20s;
  timings.WriteWait = 5s;
  timings.HeartBeatInterval = 500ms;
  timings.BeServerWait = 500ms;
  timings.JoinServerWait = 3s;
  timings.RunLoopStep = 10ms;
  timings.RunLoopWaitOverrun = 5s;
  timings.LanSearchInterval = 1s;
  timings.ContactBusyRetry = 100ms;
  timings.MobileAnnounceDelay = 10ms;
  return timings;
}

struct TComputer {
  TComputer(const std::string &ip, const std::string &pcID, int startMinute,
            const std::string &discoveryPort)
      : Node(Settings(ip, discoveryPort), Links.RunLinks(), FormingTimings()) {
    TPcInfo &pc = Node.Model.PcInfo;
    pc.PcID.Set(pcID);
    pc.PcName.Set("name-" + pcID);
    pc.LanPort.Set("0");
    pc.InternetPort.Set("0");
    pc.SetSortInfo(7, TDateTime::Encode(2026, 12, 1, 10, startMinute, 0));
  }
  ~TComputer() { Node.StopRun(); }

  static TNetworkSettings Settings(const std::string &ip, const std::string &discoveryPort) {
    TNetworkSettings settings = test::LoopbackSettings(ip);
    settings.DiscoveryPort = discoveryPort;
    settings.BroadcastTargets = {"127.255.255.255"};
    return settings;
  }
  std::string PcID() { return Node.Model.PcInfo.PcID.get(); }
  bool IsJoinedTo(const std::string &serverID) {
    return Node.Client.getIsConnServer() && Node.Client.getServerInfo().ServerPcID == serverID &&
           Node.SearchMaster.getStage() == "Settled";
  }
  bool SeesOnline(const std::vector<std::string> &ids) {
    for (const auto &id : ids)
      if (!MyNetPcInfoReadUtil::ReadIsOnline(Node.Model.NetPcInfo, id))
        return false;
    return true;
  }

  test::TTestLinks Links;
  TNetworkNode Node;
};

template <class TCondition> bool Eventually(TCondition condition) {
  return test::Eventually(condition, 60s);
}

TEST(GroupForming, ALoneComputerBecomesServerAndItsOwnLinkJoins) {
  TComputer a("127.0.0.2", "AAAAAAAA", 0, test::FreeUdpPort());
  a.Node.StartRun();
  ASSERT_TRUE(Eventually([&] { return a.IsJoinedTo("AAAAAAAA"); }));
  EXPECT_TRUE(a.Node.Server.getIsBeServer());
  EXPECT_EQ(a.Node.Server.getClientCount(), 1);
}

TEST(GroupForming, ThreeComputersSettleInOneGroupAroundTheOneStartedFirst) {
  const std::string port = test::FreeUdpPort();
  auto b = std::make_unique<TComputer>("127.0.0.3", "BBBBBBBB", 1, port);
  auto a = std::make_unique<TComputer>("127.0.0.2", "AAAAAAAA", 0, port);
  auto c = std::make_unique<TComputer>("127.0.0.4", "CCCCCCCC", 2, port);
  for (TComputer *computer : {b.get(), c.get(), a.get()})
    computer->Node.StartRun();

  for (TComputer *computer : {a.get(), b.get(), c.get()})
    ASSERT_TRUE(Eventually([&] { return computer->IsJoinedTo("AAAAAAAA"); })) << computer->PcID();
  EXPECT_EQ(a->Node.Server.getClientCount(), 3);
  EXPECT_TRUE(Eventually([&] { return a->SeesOnline({"BBBBBBBB", "CCCCCCCC"}); }));
  EXPECT_TRUE(Eventually([&] { return b->SeesOnline({"AAAAAAAA", "CCCCCCCC"}); }));
  EXPECT_TRUE(Eventually([&] { return c->SeesOnline({"AAAAAAAA", "BBBBBBBB"}); }));

  // The server goes: the two others elect the one started next.
  a.reset();
  for (TComputer *computer : {b.get(), c.get()})
    ASSERT_TRUE(Eventually([&] { return computer->IsJoinedTo("BBBBBBBB"); })) << computer->PcID();
  EXPECT_EQ(b->Node.Server.getClientCount(), 2);
}

} // namespace
} // namespace vm
