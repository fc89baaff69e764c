// LAN discovery datagrams: their bytes, and what a received one may make
// this computer do, with a recording stand-in for the rest of the network.

#include "network/LanBroadcast.h"

#include "foundation/DayLog.h"
#include "network/NetworkPcApi.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>

namespace vm {
namespace {

using test::TTestOps;

// Plays the rest of the program for the handler. The public fields decide what the getters and
// TestConnect answer, and the other calls are noted as short strings in the order they come. The
// list has a lock, as the handler may also be driven by the receive queue.
class TRecordingActions final : public TLanDiscoveryActions {
public:
  bool IsServer = false;
  int ClientCount = 1;
  bool IsLocalMode = true;
  bool IsReachable = true;
  std::string Digest;

  // Returns a copy, so the caller compares it without holding the lock.
  std::vector<std::string> Calls() {
    std::lock_guard guard(Lock);
    return Seen;
  }
  // Searching backwards from position 0 can match only at the start, so this counts the calls that
  // begin with the prefix. The blank in "ping " and "send " keeps longer words out.
  size_t Count(const std::string &prefix) {
    std::lock_guard guard(Lock);
    return std::count_if(Seen.begin(), Seen.end(),
                         [&](const std::string &call) { return call.rfind(prefix, 0) == 0; });
  }

  bool getIsServer() override { return IsServer; }
  int getClientCount() override { return ClientCount; }
  bool getIsLocalMode() override { return IsLocalMode; }
  std::string getCloudIDNumMD5() override { return Digest; }
  void QueueLanPing(const std::string &PcID, const std::string &Ip,
                    const std::string &Port) override {
    Add("ping " + PcID + " " + Ip + ":" + Port);
  }
  bool TestConnect(const std::string &Ip, const std::string &Port) override {
    Add("test " + Ip + ":" + Port);
    return IsReachable;
  }
  void RestartNetwork() override { Add("restart"); }
  void ShowExistOldEdition(const std::string &Ip, bool IsNewEdition) override {
    Add(std::string(IsNewEdition ? "newer " : "older ") + Ip);
  }
  void ShowConnFailed(const std::string &PcID, const std::string &Ip,
                      const std::string &Port) override {
    Add("failed " + PcID + " " + Ip + ":" + Port);
  }
  void Broadcast(const std::string &) override { Add("broadcast"); }
  void SendTo(const std::string &Ip, const std::string &Port, const std::string &) override {
    Add("send " + Ip + ":" + Port);
  }

private:
  void Add(std::string call) {
    std::lock_guard guard(Lock);
    Seen.push_back(std::move(call));
  }
  std::mutex Lock;
  std::vector<std::string> Seen;
};

// Builds the text with the program's own message class. LanIp is what the datagram claims, which
// may differ from the address it is received from. The digest has to equal what the actions
// return, or the handler ignores the datagram.
std::string Datagram(const std::string &type, const std::string &pcID, const std::string &lanIp,
                     const std::string &digest = "") {
  TLanBroadcastMsg msg;
  msg.PcID = pcID;
  msg.PcName = "name of " + pcID;
  msg.LanIp = lanIp;
  msg.LanPort = "9595";
  msg.CloudIDNumMD5 = digest;
  msg.BroadcastType = type;
  return msg.getMsg();
}

class LanBroadcast : public ::testing::Test {
protected:
  LanBroadcast() {
    Model.PcInfo.PcID.Set("OWNPC001");
    Model.PcInfo.PcName.Set("ann-desktop");
    Model.PcInfo.LanIp.Set("192.168.1.20");
    Model.PcInfo.LanPort.Set("9595");
    Model.PcInfo.InternetIp.Set("203.0.113.9");
    Model.PcInfo.InternetPort.Set("16954");
  }
  // Hands the datagram straight to the handler, without the receive queue, so its effects are
  // there when this returns. fromIp is the source address, set apart from any address named in the
  // text.
  void Receive(const std::string &text, const std::string &fromIp, const std::string &fromPort = "6542") {
    Handler.Handle({fromIp, fromPort, text});
  }
  bool IsKnown(const std::string &pcID) {
    return MyNetPcInfoReadUtil::ReadIsExist(Model.NetPcInfo, pcID);
  }

  TTestOps Ops;
  // Refers into Ops, and the handler takes references to Ops, Actions and Clock. All of them must
  // stay declared before their users.
  TNetworkModel &Model = Ops.Model;
  TRecordingActions Actions;
  // Moves only when told to, so the limits per second and per minute are tested without waiting.
  TManualClock Clock;
  TRevBroadcastMsgHandle Handler{Ops.Ops, Actions, Clock};
};

TEST_F(LanBroadcast, DatagramsHaveTheirExactBytesInSevenBitText) {
  // The inner message is JSON carried as a string inside the outer JSON, hence its escaped quotes.
  // MsgType holds the sender's edition number; the next test uses 25 and 27 for an older and a
  // newer one.
  EXPECT_EQ(Datagram("StartLan", "B2", "192.168.1.7", "d41d"),
            R"({"MsgType":"26","MsgStr":"{\"PcID\":\"B2\",\"PcName\":\"name of B2\",)"
            R"(\"LanIp\":\"192.168.1.7\",\"LanPort\":\"9595\",\"CloudIDNumMD5\":\"d41d\",)"
            R"(\"BroadcastType\":\"StartLan\"}"})");
  Model.PcInfo.PcName.Set("Zoë’s PC");
  EXPECT_EQ(MobileMsgUtil::getMsg(Model.PcInfo),
            R"({"MsgType":"MobileBroadcastReturnMsg","MsgStr":"{\"Ip\":\"192.168.1.20\",)"
            R"(\"Port\":\"9595\",\"ServerName\":\"Zo??s PC\",\"EditionNumber\":\"26\",)"
            R"(\"InternetIp\":\"203.0.113.9\",\"InternetPort\":\"16954\",\"PcID\":\"OWNPC001\"}"})");
}

TEST_F(LanBroadcast, EachDatagramDoesWhatItsTypeAsksAndNothingElse) {
  struct TCase {
    const char *Name;
    std::string Text, FromIp;
    bool IsServer;
    int ClientCount;
    bool IsReachable;
    std::vector<std::string> Calls;
    // Whether the sender's PcID is in the network list afterwards. Being recorded does not depend
    // on any call being made: a client that hears SearchPc records the sender and stays silent.
    bool SenderKnown;
  } cases[] = {
      {"another edition, newer", R"({"MsgType":"27","MsgStr":"{\"LanIp\":\"192.168.1.7\"}"})",
       "192.168.1.7", false, 1, true, {"newer 192.168.1.7"}, false},
      {"another edition while server: the mobile answer too",
       R"({"MsgType":"25","MsgStr":"{\"LanIp\":\"192.168.1.7\"}"})", "192.168.1.7", true, 1, true,
       {"older 192.168.1.7", "broadcast", "send 192.168.1.7:6542"}, false},
      {"no edition", R"({"MsgType":"abc","MsgStr":"{}"})", "192.168.1.7", true, 1, true, {}, false},
      {"not a datagram", "hello", "192.168.1.7", true, 1, true, {}, false},
      {"another security ID", Datagram("StartLan", "B2", "192.168.1.7", "other"), "192.168.1.7",
       false, 1, true, {}, false},
      {"StartLan", Datagram("StartLan", "B2", "192.168.1.7"), "192.168.1.7", false, 1, true,
       {"ping B2 192.168.1.7:9595"}, true},
      {"StartLan naming another address", Datagram("StartLan", "B2", "192.168.1.8"),
       "192.168.1.7", false, 1, true, {}, false},
      {"own SearchPc", Datagram("SearchPc", "OWNPC001", "192.168.1.20"), "192.168.1.20", true, 1,
       true, {}, true},
      {"SearchPc to a lone server", Datagram("SearchPc", "B2", "192.168.1.7"), "192.168.1.7",
       true, 1, true, {"test 192.168.1.7:9595", "restart"}, true},
      {"SearchPc, the other server not reachable", Datagram("SearchPc", "B2", "192.168.1.7"),
       "192.168.1.7", true, 0, false, {"test 192.168.1.7:9595", "failed B2 192.168.1.7:9595"},
       true},
      {"SearchPc to a server with links", Datagram("SearchPc", "B2", "192.168.1.7"),
       "192.168.1.7", true, 2, true, {}, true},
      {"SearchPc to a client", Datagram("SearchPc", "B2", "192.168.1.7"), "192.168.1.7", false,
       1, true, {}, true},
      {"SearchPc naming another address", Datagram("SearchPc", "B2", "192.168.1.8"),
       "192.168.1.7", true, 1, true, {}, false},
      {"MobileSearch while server", Datagram("MobileSearch", "M1", "10.9.9.9"), "192.168.1.30",
       true, 1, true, {"broadcast", "send 192.168.1.30:6542"}, true},
      {"MobileSearch while not server", Datagram("MobileSearch", "M1", "10.9.9.9"),
       "192.168.1.30", false, 1, true, {}, true},
      {"MacSearch", Datagram("MacSearch", "M2", "192.168.1.31"), "192.168.1.31", true, 1, true,
       {"broadcast", "send 192.168.1.31:6542"}, true},
  };
  for (const auto &c : cases) {
    // A fresh model, clock and handler for each row, so that no recorded computer or used-up limit
    // of one row affects the next.
    TTestOps ops;
    TNetworkModel &model = ops.Model;
    model.PcInfo.PcID.Set("OWNPC001");
    TRecordingActions actions;
    actions.IsServer = c.IsServer;
    actions.ClientCount = c.ClientCount;
    actions.IsReachable = c.IsReachable;
    TManualClock clock;
    TRevBroadcastMsgHandle handler(ops.Ops, actions, clock);
    // The source port returns in the expected calls: answers to a mobile go to port 6542, where
    // the datagram came from, while pings and tests use the LanPort 9595 named in the text.
    handler.Handle({c.FromIp, "6542", c.Text});
    EXPECT_EQ(actions.Calls(), c.Calls) << c.Name;
    TLanBroadcastMsg sent;
    TMsgInfo envelope;
    envelope.SetMsg(c.Text);
    sent.SetMsgStr(envelope.getMsgStr());
    // The text is parsed again to learn which computer it names. Rows without a PcID, such as
    // "hello" and those of another edition, have nobody to look up.
    if (!sent.PcID.empty()) {
      EXPECT_EQ(MyNetPcInfoReadUtil::ReadIsExist(model.NetPcInfo, sent.PcID), c.SenderKnown)
          << c.Name;
    }
  }
}

TEST_F(LanBroadcast, TheRecordedAddressOfAMacIsItsSource) {
  Receive(Datagram("MacSearch", "M2", "192.168.1.31"), "192.168.1.31");
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(Model.NetPcInfo, "M2"), "192.168.1.31");
}

TEST_F(LanBroadcast, AFloodOfNewComputersRecordsAtMost32AMinute) {
  for (int i = 0; i < 10000; ++i) {
    const std::string ip = "192.168." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
    Receive(Datagram("StartLan", "N" + std::to_string(i), ip), ip);
  }
  // The clock stands still, so all 10000 fall within one minute and only the first 32, N0 to N31,
  // are recorded. The others are not pinged either.
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcCount(Model.NetPcInfo), 32);
  EXPECT_EQ(Actions.Count("ping "), 32u);
  // A computer already known is still heard.
  Receive(Datagram("StartLan", "N0", "192.168.0.1"), "192.168.0.1");
  // The allowance is used up, but it counts only new computers, so N0 gets its ping.
  EXPECT_EQ(Actions.Count("ping "), 33u);
  // A full minute later new computers are taken in again.
  Clock.Advance(std::chrono::minutes(1));
  Receive(Datagram("StartLan", "LATER", "192.168.99.1"), "192.168.99.1");
  EXPECT_TRUE(IsKnown("LATER"));
  // Only heard of: none is stored or shown before it is reached.
  EXPECT_EQ(Ops.Outlets.Lines(), std::vector<std::string>{});
}

TEST_F(LanBroadcast, MobileAnswersGoOutOnceASecondAsBroadcastAndTenTimesToSenders) {
  Actions.IsServer = true;
  // All 50 searches come at the same moment from one address but from different ports, so changing
  // the port does not get a sender more answers.
  for (int i = 0; i < 50; ++i)
    Receive(Datagram("MobileSearch", "M1", ""), "192.168.1.30", std::to_string(40000 + i));
  // The broadcast reaches every listener, so one a second is enough; direct answers stop at ten in
  // the same second.
  EXPECT_EQ(Actions.Count("broadcast"), 1u);
  EXPECT_EQ(Actions.Count("send "), 10u);
  Clock.Advance(std::chrono::seconds(1));
  Receive(Datagram("MobileSearch", "M1", ""), "192.168.1.30");
  EXPECT_EQ(Actions.Count("broadcast"), 2u);
  // One more of each after a second has passed: both allowances are renewed together.
  EXPECT_EQ(Actions.Count("send "), 11u);
}

// A handler that waits until the test lets it go on.
class TGatedActions final : public TLanDiscoveryActions {
public:
  bool getIsServer() override { return false; }
  int getClientCount() override { return 0; }
  bool getIsLocalMode() override { return true; }
  // Not empty, so the datagrams of the queue test must carry the same digest to get as far as a
  // ping.
  std::string getCloudIDNumMD5() override { return "secret-digest"; }
  // Counts the ping and then blocks the calling thread until Open. The wait gives up Lock
  // meanwhile, so WaitPinged and Open can get in. One condition variable serves both the count and
  // the gate, which is why every change wakes all waiters.
  void QueueLanPing(const std::string &PcID, const std::string &, const std::string &) override {
    std::unique_lock lock(Lock);
    ++Pinged;
    Order.push_back(PcID);
    Changed.notify_all();
    Changed.wait(lock, [this] { return IsOpen; });
  }
  bool TestConnect(const std::string &, const std::string &) override { return false; }
  void RestartNetwork() override {}
  void ShowExistOldEdition(const std::string &, bool) override {}
  void ShowConnFailed(const std::string &, const std::string &, const std::string &) override {}
  void Broadcast(const std::string &) override {}
  void SendTo(const std::string &, const std::string &, const std::string &) override {}

  void WaitPinged(int count) {
    std::unique_lock lock(Lock);
    Changed.wait(lock, [&] { return Pinged >= count; });
  }
  // The gate stays open, so later pings pass without stopping.
  void Open() {
    std::lock_guard guard(Lock);
    IsOpen = true;
    Changed.notify_all();
  }

  std::mutex Lock;
  std::condition_variable Changed;
  int Pinged = 0;
  std::vector<std::string> Order;
  bool IsOpen = false;
};

TEST(BroadcastReceiveQueue, HoldsAtMost256DatagramsAndHandsThemOnInOrder) {
  TTestOps ops;
  TGatedActions actions;
  TManualClock clock;
  TRevBroadcastMsgHandle handler(ops.Ops, actions, clock);
  TBroadcastReceiveQueue queue(handler);

  ASSERT_TRUE(queue.ReceiveBroadcast(Datagram("StartLan", "FIRST", "127.0.0.9", "secret-digest"),
                                     "127.0.0.9", "6542"));
  // Once FIRST is held inside the handler it has left the queue. Without this wait it might still
  // take up one of the 256 places, and the count below would be uncertain.
  actions.WaitPinged(1);
  size_t accepted = 0;
  // Fifteen computers besides the first: all that one address may name
  // before any is reached.
  for (int i = 0; i < 1000; ++i)
    accepted += queue.ReceiveBroadcast(
        Datagram("StartLan", "Q" + std::to_string(i % 15), "127.0.0.9", "secret-digest"),
        "127.0.0.9", "6542");
  // The handler is held, so no place becomes free: of the 1000 datagrams the first 256 are taken
  // and the rest are refused.
  EXPECT_EQ(accepted, TBroadcastReceiveQueue::MaxQueued);
  EXPECT_TRUE(queue.getIsBusy());
  actions.Open();
  // FIRST and the 256 queued ones make 257 pings.
  actions.WaitPinged(1 + int(TBroadcastReceiveQueue::MaxQueued));
  // The last ping is counted before the handler returns, so the queue may still be busy for a
  // moment. The loop allows for that but ends after 10 s.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (queue.getIsBusy() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_FALSE(queue.getIsBusy());
  std::vector<std::string> expected{"FIRST"};
  // The accepted ones are i = 0 to 255, so the names run Q0 to Q14 over and over and end with Q0,
  // as 255 % 15 is 0. Repeated names are not merged; each datagram leads to its own ping.
  for (size_t i = 0; i < TBroadcastReceiveQueue::MaxQueued; ++i)
    expected.push_back("Q" + std::to_string(i % 15));
  EXPECT_EQ(actions.Order, expected);
  queue.StopRun();

  // The day-log line of a datagram hides the security-ID digest.
  EXPECT_EQ(TBroadcastReceiveQueue::getLogLine(
                R"({"MsgType":"26","MsgStr":"{\"PcID\":\"B2\",\"CloudIDNumMD5\":\"d41d\"}"})",
                "127.0.0.9", "6542"),
            R"(127.0.0.9 6542 : {"MsgType":"26","MsgStr":"{\"PcID\":\"B2\",\"CloudIDNumMD5\":\"***\"}"})");
}

TEST(BroadcastReceiveQueue, AStrangersLongDatagramIsLoggedAsAPeerLineOfAtMost4KiB) {
  test::TTempFolder home;
  // Points the program's home at a temporary folder, so the day log read below holds only what
  // this test caused.
  test::TScopedEnvironment environment("VAULTMOOR_HOME", home.Path());
  TTestOps ops;
  TRecordingActions actions;
  TRevBroadcastMsgHandle handler(ops.Ops, actions);
  TBroadcastReceiveQueue queue(handler);
  // The name is used twice, in PcID and in PcName, so the text exceeds 120 KiB. It is passed in
  // directly, so the size limit of a UDP datagram plays no part.
  const std::string datagram = Datagram("StartLan", std::string(60 * 1024, 'P'), "127.0.0.9");
  queue.ReceiveBroadcast(datagram, "127.0.0.9", "6542");
  // The log is read only after the queue has stopped.
  queue.StopRun();
  const std::string logged = test::ReadFileText(MyDayLog::getDayLogPath());
  // The first 9 characters are the prefix of the log line. Comparing all the rest, line feed
  // included, also shows that the datagram left exactly one line.
  EXPECT_EQ(logged.substr(9),
            MyDayLog::PeerText(TBroadcastReceiveQueue::getLogLine(datagram, "127.0.0.9", "6542")) +
                "\n");
  // The 40 bytes on top leave room for the prefix and the line feed.
  EXPECT_LT(logged.size(), MyDayLog::PeerTextLimit + 40);
}

} // namespace
} // namespace vm
