// The network run loop of one computer, with a recording group link and
// contacts, on loopback with short times.

#include "network/SearchMasterHandler.h"

#include "network/NetworkNode.h"
#include "network/NetworkPcApi.h"
#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>


namespace vm {
namespace {

using namespace std::chrono_literals;

// A group link that joins at once when this computer becomes server and
// its own connect-client job runs, and contacts that are never busy.
class TFakeRunParts final : public TNetworkRunParts {
public:
  // The run loop's thread and the test's thread both touch these values. The flags and counters
  // are atomic for that reason, and Lock guards the list and the map below them.
  std::atomic<bool> IsConnServer{false};
  std::atomic<bool> IsBeServer{false};
  std::atomic<bool> IsContactRunning{false};
  std::atomic<bool> JoinsOwnServer{true};
  std::atomic<int> BeServerCount{0};
  std::atomic<int> LostCount{0};
  std::mutex Lock;
  std::vector<std::string> ConnectClients;
  std::map<std::string, std::function<void()>> Jobs;

  bool getIsConnServer() override { return IsConnServer; }
  bool getIsBeServer() override { return IsBeServer; }
  // Follows the link: once the own link has joined there is one client, before that none.
  int getClientCount() override { return IsConnServer ? 1 : 0; }
  // Becoming server does not join anything by itself. The link comes up when the handler then
  // queues a connect-client job, which the fake answers in QueueConnectClient.
  void BeServer() override {
    IsBeServer = true;
    ++BeServerCount;
  }
  void ClientLostConn() override {
    IsConnServer = false;
    ++LostCount;
  }
  void ServerLostConn() override { IsBeServer = false; }
  // Refuses without touching the socket, so a join to another computer cannot succeed through this
  // fake.
  bool ConnectServer(std::unique_ptr<TTcpSocket> &) override { return false; }
  // Notes the id and, with JoinsOwnServer set, reports the link as up at once instead of running a
  // job. With it cleared the computer stays a server without a link, which keeps the cycle in its
  // long wait.
  void QueueConnectClient(const std::string &PcID) override {
    std::lock_guard guard(Lock);
    ConnectClients.push_back(PcID);
    if (JoinsOwnServer)
      IsConnServer = true;
  }
  void QueueLanPing(const std::string &, const std::string &, const std::string &) override {}
  void QueueInternetPing(const std::string &, const std::string &, const std::string &,
                         const std::string &, const std::string &) override {}
  // Contacts run during the waits; a test may act as one.
  std::function<void()> DuringWait;
  // The callback runs on the thread that asks, before the answer is given, so what it changes is
  // in place when the wait goes on. It has no lock of its own and has to be set before StartRun.
  bool getIsContactRunning() override {
    if (DuringWait)
      DuringWait();
    return IsContactRunning;
  }
  // Keeps the job without running it and ignores the interval. A second job under the same name
  // replaces the first, so JobCount counts names and not calls.
  void AddTimerJob(const std::string &Name, std::chrono::milliseconds,
                   std::function<void()> Job) override {
    std::lock_guard guard(Lock);
    Jobs[Name] = std::move(Job);
  }
  void RemoveTimerJob(const std::string &Name) override {
    std::lock_guard guard(Lock);
    Jobs.erase(Name);
  }
  std::string getCloudIDNumMD5() override { return {}; }
  bool getIsExistLocalBackup() override { return false; }

  // Returns a copy made under the lock, so a test can compare it while the run loop still adds
  // ids.
  std::vector<std::string> Clients() {
    std::lock_guard guard(Lock);
    return ConnectClients;
  }
  size_t JobCount() {
    std::lock_guard guard(Lock);
    return Jobs.size();
  }
};

// Answers for the broadcast handler that do nothing and report no server, no clients and no
// reachable peer. Whatever the handler decides, it has no effect on the run loop under test.
class TQuietActions final : public TLanDiscoveryActions {
public:
  bool getIsServer() override { return false; }
  int getClientCount() override { return 0; }
  bool getIsLocalMode() override { return true; }
  std::string getCloudIDNumMD5() override { return {}; }
  void QueueLanPing(const std::string &, const std::string &, const std::string &) override {}
  bool TestConnect(const std::string &, const std::string &) override { return false; }
  void RestartNetwork() override {}
  void ShowExistOldEdition(const std::string &, bool) override {}
  void ShowConnFailed(const std::string &, const std::string &, const std::string &) override {}
  void Broadcast(const std::string &) override {}
  void SendTo(const std::string &, const std::string &, const std::string &) override {}
};

TNetworkSettings RunLoopSettings() {
  TNetworkSettings settings = test::LoopbackSettings("127.0.0.2");
  // Nothing is heard: the discovery port and broadcasts go nowhere.
  settings.DiscoveryPort = "0";
  settings.BroadcastTargets = {"127.0.0.2"};
  return settings;
}

// The waits are chosen so that each test can tell them apart. Becoming server takes 50 ms, busy
// contacts may stretch a wait by 300 ms, and the join wait of 20 s is longer than the 10 s a test
// waits for a condition, so a test that gets past it early shows that something ended it.
TNetworkTimings RunLoopTimings() {
  TNetworkTimings timings = test::ShortTimings();
  timings.BeServerWait = 50ms;
  timings.JoinServerWait = 20s;
  timings.RunLoopStep = 10ms;
  timings.RunLoopWaitOverrun = 300ms;
  timings.MobileAnnounceDelay = 10ms;
  return timings;
}

// A whole run loop built from a node, the fake parts and a silent broadcast queue. Handler is
// given the members above it, so it is declared last and destroyed first; moving it up would let
// it outlive what it uses.
class RunLoop : public ::testing::Test {
protected:
  // Port "0" lets the system pick free ports, so tests running beside each other do not collide.
  RunLoop() {
    Node.Model.PcInfo.PcID.Set("OWNPC001");
    Node.Model.PcInfo.PcName.Set("ann");
    Node.Model.PcInfo.LanPort.Set("0");
    Node.Model.PcInfo.InternetPort.Set("0");
  }
  // Stops the loop while the members are still alive, also when an ASSERT left the test early.
  // StopRun has to bear a second call, as one test stops the handler itself.
  ~RunLoop() override { Handler.StopRun(); }

  template <class TCondition> bool WaitUntil(TCondition condition) {
    return test::Eventually(condition, 10s);
  }

  test::TTestLinks Links;
  TNetworkNode Node{RunLoopSettings(), Links.Links(), RunLoopTimings()};
  TFakeRunParts Run;
  TWebPublicIpLookup Lookup{MyUrl(""), std::chrono::seconds(1)};
  TQuietActions Actions;
  TRevBroadcastMsgHandle BroadcastHandler{Node.Ops, Actions};
  TBroadcastReceiveQueue Queue{BroadcastHandler};
  TMySearchMasterHandler Handler{{Node.Model, Node.Ops, Node.Settings, Node.Timings,
                                  Node.Environment, Node.SocketSetup, Node.Listener, Queue, Run,
                                  Node.StatusApis, Lookup, nullptr}};
};

TEST_F(RunLoop, ALoneComputerBecomesServerAndItsOwnLinkJoins) {
  Handler.StartRun();
  ASSERT_TRUE(WaitUntil([&] { return Handler.getStage() == "Settled"; }));
  EXPECT_EQ(Run.BeServerCount, 1);
  EXPECT_EQ(Run.Clients(), std::vector<std::string>{"OWNPC001"});
  EXPECT_EQ(Links.Outlets.FaceCount("TPlNetworkNotPcShowInfo"), 1u)
      << "a computer without partners and without local backups";
  EXPECT_EQ(Links.Outlets.FaceCount("TSbMyStatusConnInfo"), 1u);
  EXPECT_EQ(Run.JobCount(), 2u) << "PortMapping and RestartNetwork";
  // This computer listens on the address it is known by, on the ports
  // its listeners got.
  EXPECT_EQ(Node.Model.PcInfo.LanIp.get(), "127.0.0.2");
  // The model began with port "0", so equality here shows that the port really bound was written
  // back.
  EXPECT_EQ(Node.Model.PcInfo.LanPort.get(), std::to_string(Node.Listener.getLanPort()));
  EXPECT_NE(Node.Model.PcInfo.LanPort.get(), Node.Model.PcInfo.InternetPort.get());
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(Node.Model.NetPcInfo, "OWNPC001"), "127.0.0.2");

  Handler.StopRun();
  EXPECT_EQ(Handler.getStage(), "Stopped");
  EXPECT_EQ(Run.JobCount(), 0u);
  EXPECT_EQ(Node.Listener.getLanPort(), 0) << "the listeners stop with the network";
}

TEST_F(RunLoop, ARestartDuringTheLongWaitStartsTheNextCycleAtTheNextStep) {
  Run.JoinsOwnServer = false;
  Handler.StartRun();
  // Server, but its link does not join: the cycle waits its 20 s.
  ASSERT_TRUE(WaitUntil([&] { return Run.BeServerCount == 1 && Handler.getStage() == "Wait"; }));
  const auto asked = std::chrono::steady_clock::now();
  Handler.RestartNetwork();
  // The first cycle would sit in its wait for 20 s. A count of 2 within the 2 s allowed below can
  // come only from the restart cutting that wait short.
  ASSERT_TRUE(WaitUntil([&] { return Handler.getCycleCount() >= 2; }));
  EXPECT_LT(test::SecondsSince(asked), 2.0) << "the 20-s wait ended at once";
}

TEST_F(RunLoop, AWaitGoesOnWhileContactsRunButNotForever) {
  Run.JoinsOwnServer = false;
  // Contacts stay busy for the whole test, so the overrun is what has to end the wait.
  Run.IsContactRunning = true;
  Handler.StartRun();
  // Busy contacts hold the 50-ms wait up to its overrun of 300 ms; then
  // the cycle goes on and becomes server.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return Run.BeServerCount >= 1; }));
  EXPECT_GE(test::SecondsSince(start), 0.3);
}

TEST_F(RunLoop, NoRestartIsLostWhenRequestsRaceTheSleep) {
  Handler.StartRun();
  ASSERT_TRUE(WaitUntil([&] { return Handler.getStage() == "Settled"; }));
  std::atomic<int> before{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) {
        // The count is read just before the request. Whichever thread stores last, its own request
        // still follows, so a cycle numbered above the stored value has to begin.
        before = Handler.getCycleCount();
        Handler.RestartNetwork();
      }
    });
  for (auto &thread : threads)
    thread.join();
  // If a request made while the loop was falling asleep were dropped, the count would stay at this
  // value and the wait below would run out after 10 s.
  const int last = before;
  // A cycle begins after the last request, and the loop settles again.
  ASSERT_TRUE(WaitUntil([&] { return Handler.getCycleCount() > last; }));
  ASSERT_TRUE(WaitUntil([&] { return Handler.getStage() == "Settled"; }));
  // One more request from a settled loop shows that the flood of 1000 requests left the wake-up
  // working.
  const int settled = Handler.getCycleCount();
  Handler.RestartNetwork();
  ASSERT_TRUE(WaitUntil([&] { return Handler.getCycleCount() > settled; }));
}

TEST(RunLoopStop, AStopDuringAJoinToAServerThatNeverAnswersEndsAtOnce) {
  test::THangingListener hanging;
  ASSERT_TRUE(hanging.IsReady);
  TNetworkTimings timings = RunLoopTimings();
  timings.JoinServerWait = 100ms;
  // Twenty attempts of ten seconds each, unless the stop ends them.
  timings.ConnectLimit = 10s;
  test::TTestLinks links;
  TNetworkNode node(RunLoopSettings(), links.Links(), timings);
  node.Model.PcInfo.PcID.Set("OWNPC001");
  node.Model.PcInfo.LanPort.Set("0");
  node.Model.PcInfo.InternetPort.Set("0");
  TFakeRunParts run;
  run.JoinsOwnServer = false;
  // A contact meets a server with more links, at the hanging address.
  run.DuringWait = [&] {
    node.Model.MasterInfo.AddItem({"OTHER001", 5, TDateTime(), 0});
    NetworkPcApi::AddItem(node.Ops, "OTHER001", "other");
    NetworkPcApi::SetSocketInfo(node.Ops, "OTHER001", "127.0.0.1", true, hanging.Port);
  };
  TWebPublicIpLookup lookup{MyUrl(""), std::chrono::seconds(1)};
  TQuietActions actions;
  TRevBroadcastMsgHandle broadcastHandler(node.Ops, actions);
  TBroadcastReceiveQueue queue(broadcastHandler);
  TMySearchMasterHandler handler({node.Model, node.Ops, node.Settings, node.Timings,
                                  node.Environment, node.SocketSetup, node.Listener, queue, run,
                                  node.StatusApis, lookup, nullptr});
  handler.StartRun();
  // The stop has to meet the handler inside the join, so the test waits for that stage before it
  // takes the time.
  ASSERT_TRUE(test::Eventually([&] { return handler.getStage() == "Join"; }, 10s));
  const auto stop = std::chrono::steady_clock::now();
  handler.StopRun();
  EXPECT_LT(test::SecondsSince(stop), 2.0);
  // A master was known, so the handler tried to join it and did not become server itself, not even
  // when the stop broke the join off.
  EXPECT_EQ(run.BeServerCount, 0);
}

} // namespace
} // namespace vm
