// The contact handlers: the job queue and its bound, jobs that are not due
// yet, busy receivers and the retries, stopping with contacts under way,
// and the election between real computers on loopback.

#include "network/NetworkPcApi.h"

#include "tests/network/ContactTestSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace test;

// Runs the sending and receiving contact handlers of TContactNode over real loopback sockets and
// checks what they leave behind: status rows, logged lines, halves run and entries in the model.
// The queue tests use only a sender, aimed at scripted peers. The busy tests first fill the
// receive threads with scripted connectors, then let a second node ping into the full receiver.
// The election test lets two nodes ping each other from set link states and compares the outcome
// on both sides. Contacts run on other threads, so a test waits for a line, row or half before it
// judges.
const std::string ConnResultOK = JLine("ConnResult", "OK");
const std::string TcpConnectSearchServer =
    R"({"MsgType":"TcpConnect","MsgStr":"{\"ConnEdiiton\":\"26\",\"ConnType\":\"SearchServer\"}"})";
// In this exchange "-1" says busy and "0" says free. The sink finds a line by substring, so these
// match whether it was logged as sent or as received.
const std::string IsBusyTrue = JLine("IsBusy", "-1");
const std::string IsBusyFalse = JLine("IsBusy", "0");

// An accepting side where another computer answers: every attempt fails.
TPeerScript StrangerAt() {
  // The id sent here, OTHER001, is neither of the ids the jobs carry (EARL0001 and LATE0001), so a
  // contact gets as far as the id and then ends in a "failed" row.
  return TPeerScript()
      .Send(ConnResultOK)
      .Read()
      .Send(JLine("ConnEdition", "OK"))
      .Send(JLine("PcID_Connect", "OTHER001"))
      .Read()
      .Read();
}

// A connector that takes a receive thread of the computer and holds it.
std::unique_ptr<TFakePeer> HoldReceiveThread(TContactNode &node) {
  // The script goes on until the node has answered that it is not busy, which shows that a receive
  // thread took the contact, and then falls silent so that the thread stays in its read. The
  // caller must keep the returned peer: destroying it frees the thread.
  return TFakePeer::Connect(node.Ip(), node.Node.Listener.getLanPort(),
                            TPeerScript()
                                .Expect(ConnResultOK)
                                .Send(TcpConnectSearchServer)
                                .Read()
                                .Read()
                                .Send(JLine("PcIDConfirm", "-1"))
                                .Expect(IsBusyFalse)
                                .Silent());
}

TEST(ContactQueue, HoldsAtMostItsBoundAndDropsNewJobs) {
  TContactNode node{"127.0.0.2", "SSSS0001", ShortTimings()};
  // Due an hour away, no job can finish and make room while the loop runs, so the counts below are
  // exact.
  const auto later = std::chrono::steady_clock::now() + 1h;
  size_t queued = 0;
  for (size_t i = 0; i < TMyMasterSendHandler::MaxQueued + 100; ++i) {
    auto job = std::make_unique<TMasterSendLanPingInfo>("PEER0001", "127.0.0.1", "9");
    job->SetSendTime(later);
    // The bool adds 1 for a job taken and 0 for one refused; of the MaxQueued + 100 offers the
    // last 100 must be refused.
    queued += node.Sender.AddMasterSend(std::move(job));
  }
  EXPECT_EQ(queued, TMyMasterSendHandler::MaxQueued);
  EXPECT_EQ(node.Sender.getQueuedCount(), TMyMasterSendHandler::MaxQueued);
  EXPECT_LE(node.Sender.getThreadCount(), TMyMasterSendHandler::MaxThreads);
  EXPECT_TRUE(node.Sender.getIsRuning());
  // Threads asleep until a due time an hour away still stop at once.
  const auto start = std::chrono::steady_clock::now();
  node.Sender.StopRun();
  EXPECT_LT(SecondsSince(start), 1.0);
  EXPECT_FALSE(node.Sender.getIsRuning());
  // A stopped sender refuses new jobs, even though its queue would have room again.
  EXPECT_FALSE(node.Sender.AddMasterSend(
      std::make_unique<TMasterSendLanPingInfo>("PEER0001", "127.0.0.1", "9")));
}

TEST(ContactQueue, AJobRunsWhenItIsDueAndDueJobsBehindItRunFirst) {
  TContactNode node{"127.0.0.2", "SSSS0001", ShortTimings()};
  auto early = TFakePeer::Listen(StrangerAt());
  auto late = TFakePeer::Listen(StrangerAt());
  const auto start = std::chrono::steady_clock::now();
  auto waiting = std::make_unique<TMasterSendLanPingInfo>("LATE0001", "127.0.0.1",
                                                          std::to_string(late->Port()));
  // The late job is queued first, so a sender that only looked at the head of its queue would hold
  // the early one back for 400 ms.
  waiting->SetSendTime(start + 400ms);
  node.Sender.AddMasterSend(std::move(waiting));
  node.Sender.AddMasterSend(std::make_unique<TMasterSendLanPingInfo>(
      "EARL0001", "127.0.0.1", std::to_string(early->Port())));
  ASSERT_TRUE(node.Status.WaitRows(1, 10s));
  // The only row so far is that of the early job; the late peer must not even have been connected
  // to.
  EXPECT_EQ(late->ConnectionCount(), 0);
  ASSERT_TRUE(node.Status.WaitRows(2, 10s));
  // The due time was computed from this same start, so the lower bound needs no slack.
  EXPECT_GE(SecondsSince(start), 0.4);
  const auto rows = node.Status.Rows();
  EXPECT_EQ(rows.at(0).substr(0, 8), "EARL0001");
  EXPECT_EQ(rows.at(1).substr(0, 8), "LATE0001");
  EXPECT_EQ(late->ConnectionCount(), 1);
}

class BusyReceiver : public ::testing::Test {
protected:
  // SetUp reads the wait through this virtual, so a derived fixture can change it without
  // repeating the setup.
  virtual std::chrono::milliseconds BusyRetry() const { return 300ms; }

  void SetUp() override {
    TNetworkTimings timings = ShortTimings();
    // Receive threads held by a test must outlast it.
    timings.ReadWait = 20s;
    timings.ContactBusyRetry = BusyRetry();
    ReceiverNode = std::make_unique<TContactNode>("127.0.0.3", "RRRR0001", timings);
    SenderNode = std::make_unique<TContactNode>("127.0.0.2", "SSSS0001", timings);
    for (size_t i = 0; i < TMyMasterReceiveHandler::MaxThreads; ++i)
      Holders.push_back(HoldReceiveThread(Pinged()));
    // Every holder must have its thread before a test pings; otherwise the ping could take a free
    // one and never be answered busy.
    ASSERT_TRUE(Pinged().Lines.WaitCount(IsBusyFalse, TMyMasterReceiveHandler::MaxThreads, 10s));
    EXPECT_EQ(Pinged().Receiver.getThreadCount(), TMyMasterReceiveHandler::MaxThreads);
    // Just the pinging side is told of the other. The receiver has to learn of SSSS0001 from the
    // contact itself, which a test below checks.
    NetworkPcApi::AddItem(Pinging().Node.Ops, Pinged().PcID(), "receiver");
  }
  void TearDown() override {
    // The nodes go while the holders are still connected, so stopping them has to break off the
    // held reads rather than wait out the 20 s.
    SenderNode.reset();
    ReceiverNode.reset();
  }
  TContactNode &Pinged() { return *ReceiverNode; }
  TContactNode &Pinging() { return *SenderNode; }
  void Ping() {
    Pinging().Sender.AddMasterSend(
        std::make_unique<TMasterSendLanPingInfo>(Pinged().PcID(), Pinged().Ip(), Pinged().Port()));
  }

  std::unique_ptr<TContactNode> ReceiverNode;
  std::unique_ptr<TContactNode> SenderNode;
  // One entry for each receive thread held; dropping an entry frees its thread.
  std::vector<std::unique_ptr<TFakePeer>> Holders;
};

TEST_F(BusyReceiver, ASixthContactIsAnsweredBusyAndRetriedAfterTheBusyWait) {
  Ping();
  ASSERT_TRUE(Pinged().Lines.WaitCount(IsBusyTrue, 1, 10s));
  const auto answeredBusy = std::chrono::steady_clock::now();
  // A receive thread comes free at once; the retry still waits its time.
  Holders.pop_back();
  ASSERT_TRUE(Pinged().Status.WaitRows(1, 10s));
  const double retriedAfter = SecondsSince(answeredBusy);
  // The clock was read after the busy line had woken the test, a little into the 300 ms wait, so
  // 50 ms of slack are given.
  EXPECT_GE(retriedAfter, 0.25);
  EXPECT_LT(retriedAfter, 3.0);
  // Still one busy answer: the first retry found the freed thread.
  EXPECT_EQ(Pinged().Lines.Count(IsBusyTrue), 1u);
  // The pinging computer is only heard of here: in the model, with no row.
  EXPECT_EQ(Pinged().Status.Rows(), std::vector<std::string>{"LAN socket reached"});
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(Pinged().Node.Model.NetPcInfo, "SSSS0001"), "127.0.0.2");
}

class AlwaysBusyReceiver : public BusyReceiver {
protected:
  // Short enough that all the retries are used up well inside the 30 s the test waits, with the
  // holders still in place.
  std::chrono::milliseconds BusyRetry() const override { return 2ms; }
};

TEST_F(AlwaysBusyReceiver, AContactAnsweredBusyOnEveryRetryCountsAsFailed) {
  Ping();
  ASSERT_TRUE(Pinging().Status.WaitRows(1, 30s));
  EXPECT_EQ(Pinging().Status.Rows(), std::vector<std::string>{"RRRR0001 LAN " + Pinged().Ip() +
                                                              ":" + Pinged().Port() + " failed"});
  // The first attempt and each of the MaxBusyRetries retries get one busy answer, hence the one
  // added.
  EXPECT_EQ(Pinged().Lines.Count(IsBusyTrue), TMyMasterSendHandler::MaxBusyRetries + 1u);
  EXPECT_FALSE(Pinging().Sender.getQueuedCount());
}

TEST_F(BusyReceiver, StopRunEndsTheContactsUnderWayAtOnce) {
  Ping();
  ASSERT_TRUE(Pinged().Lines.WaitCount(IsBusyTrue, 1, 10s));
  // At this point the receive threads sit in reads of up to 20 s and the sender has a retry
  // pending; both stops must cut these short to stay under a second.
  const auto start = std::chrono::steady_clock::now();
  Pinged().Receiver.StopRun();
  Pinging().Sender.StopRun();
  EXPECT_LT(SecondsSince(start), 1.0);
  EXPECT_EQ(Pinged().Receiver.getThreadCount(), 0u);
  EXPECT_FALSE(Pinged().Receiver.getIsRuning());
  EXPECT_FALSE(Pinging().Sender.getIsRuning());
  // The scripts must end within 5 s, long before the read wait could have ended the contacts by
  // itself.
  for (auto &holder : Holders)
    EXPECT_TRUE(holder->WaitDone(5s));
}

// ---- the election ---------------------------------------------------------------

struct TLinkState {
  bool IsBeServer = false;
  int ClientCount = 0;
  bool IsConnServer = false;
};
const TLinkState Fresh{};
const TLinkState ServerOf3{true, 3, true};
const TLinkState LoneServer{true, 1, true};

TEST(Election, APingDecidesWhoJoinsWhomAndFeedsTheElection) {
  struct TCase {
    std::string Name;
    TLinkState A, B;
    bool APings, BPings;
    // The fake names a half by the role this side takes: ConnectClient records "server taken",
    // ConnectServer "client taken". One side's "server" therefore pairs with the other's "client".
    std::vector<std::string> AHalves, BHalves;
    // The candidate each side's election names.
    std::string AMax, BMax;
  };
  // Each side weighs the other's reported links against its own count of none. In the last case a
  // hears of three links and names BBBB0001, while b hears of none, and the tie goes to AAAA0001.
  const TCase cases[] = {
      {"two fresh computers ping each other",
       Fresh,
       Fresh,
       true,
       true,
       {},
       {},
       "AAAA0001",
       "AAAA0001"},
      {"a newcomer pings a server",
       ServerOf3,
       Fresh,
       false,
       true,
       {"server taken"},
       {"client taken"},
       "AAAA0001",
       "AAAA0001"},
      {"a server pings a newcomer",
       ServerOf3,
       Fresh,
       true,
       false,
       {"server taken"},
       {"client taken"},
       "AAAA0001",
       "AAAA0001"},
      // At its network start a computer counts itself with no links.
      {"a server pings a server",
       ServerOf3,
       LoneServer,
       true,
       false,
       {},
       {},
       "BBBB0001",
       "AAAA0001"},
      {"the later-started server has more links",
       Fresh,
       ServerOf3,
       true,
       false,
       {"client taken"},
       {"server taken"},
       "BBBB0001",
       "AAAA0001"},
  };
  for (const auto &c : cases) {
    TContactNode a{"127.0.0.2", "AAAA0001", ShortTimings()};
    TContactNode b{"127.0.0.3", "BBBB0001", ShortTimings()};
    // A started first.
    a.Node.Model.PcInfo.SetSortInfo(500, TDateTime(45382.25));
    // The fraction is the part of the day: .25 is 06:00 and .5 is 12:00, so b starts six hours
    // after a.
    b.Node.Model.PcInfo.SetSortInfo(900, TDateTime(45382.5));
    for (auto [node, state] : {std::pair{&a, c.A}, std::pair{&b, c.B}}) {
      node->Halves.IsBeServer = state.IsBeServer;
      node->Halves.ClientCount = state.ClientCount;
      node->Halves.IsConnServer = state.IsConnServer;
      // With this set, the halves exchange "join" and "joined" over the contact's socket, so
      // "taken" on both sides proves that the socket still works after the handover.
      node->Halves.IsTakeSocket = true;
      node->Node.Model.MasterInfo.ResetMasterPc();
    }
    NetworkPcApi::AddItem(a.Node.Ops, b.PcID(), "b");
    NetworkPcApi::AddItem(b.Node.Ops, a.PcID(), "a");
    if (c.APings)
      a.Sender.AddMasterSend(std::make_unique<TMasterSendLanPingInfo>(b.PcID(), b.Ip(), b.Port()));
    if (c.BPings)
      b.Sender.AddMasterSend(std::make_unique<TMasterSendLanPingInfo>(a.PcID(), a.Ip(), a.Port()));
    // The pinging side has read the last line: both sides have fed their
    // elections and chosen their halves.
    const std::string lastLine = R"(received {"MsgType":"RevPing_IsClient")";
    if (c.APings) {
      ASSERT_TRUE(a.Lines.WaitCount(lastLine, 1, 10s)) << c.Name;
    }
    if (c.BPings) {
      ASSERT_TRUE(b.Lines.WaitCount(lastLine, 1, 10s)) << c.Name;
    }
    // The halves run after that last line, so they need a wait of their own; where none is
    // expected, a count of 0 returns at once.
    ASSERT_TRUE(a.Halves.WaitHalves(c.AHalves.size(), 10s)) << c.Name;
    ASSERT_TRUE(b.Halves.WaitHalves(c.BHalves.size(), 10s)) << c.Name;
    // Stopping both nodes first keeps contact threads from changing the results while they are
    // compared; the exact comparison also catches a half too many.
    a.Stop();
    b.Stop();
    EXPECT_EQ(a.Halves.Halves(), c.AHalves) << c.Name;
    EXPECT_EQ(b.Halves.Halves(), c.BHalves) << c.Name;
    EXPECT_EQ(a.Node.Model.MasterInfo.getMaxPcID(), c.AMax) << c.Name;
    EXPECT_EQ(b.Node.Model.MasterInfo.getMaxPcID(), c.BMax) << c.Name;
    // Each records the address at which it reached the other, or was
    // reached from.
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(a.Node.Model.NetPcInfo, b.PcID()), "127.0.0.3") << c.Name;
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(b.Node.Model.NetPcInfo, a.PcID()), "127.0.0.2") << c.Name;
  }
}

} // namespace
} // namespace vm
