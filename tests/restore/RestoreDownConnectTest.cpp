// Connections for restores to the computer that holds the copy: the
// header and the access answer of the real storage service on loopback,
// the pool with its probe, connections back (asked, answered busy or with
// an error, stray ones refused), the extra connections of a folder
// restore, and a stop that ends a wait for a connection back.

#include "restore/RestoreDownConnect.h"

#include "network/Listener.h"
#include "network/MySocketUtil.h"
#include "network/NetworkPcApi.h"
#include "network/TcpConn.h"
#include "restore/RestoreDownApi.h"

#include "tests/backup/engine/CloudServiceTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/restore/RestoreConnTestSupport.h"
#include "tests/restore/RestoreStoreTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

const std::string HoldID = "STORE001";
const std::string RestorePath = "/home/ann/docs";

// The request to connect back and the reports of browsing, searches and
// previews, recorded in one journal: "nb_rbc <PcID>", "busy <kind>",
// "not connected <kind>" (with " deleted" for kept editions).
class TRecordingSeams final : public TNetworkBackConnEvent, public TRestoreWorkConnReporter {
public:
  // Add has released the journal lock by the time the hook runs, so a hook may cause further
  // reports, even on a thread it joins, without blocking on the journal. With no hook set, the
  // request is recorded and left unanswered.
  void AddItem(const std::string &PcID) override {
    Add("nb_rbc " + PcID);
    if (OnAddItem)
      OnAddItem(PcID);
  }
  // The key is dropped and the kind goes in by name, so Explorer with IsDeleted false is recorded
  // as "busy Explorer".
  void CloudPcBusy(TRestoreConnKind Kind, const TRestoreKeyItemInfo &,
                   bool IsDeleted) override {
    Add(std::string("busy ") + RestoreConnKindName(Kind) + (IsDeleted ? " deleted" : ""));
  }
  void CloudPcNotConn(TRestoreConnKind Kind, const TRestoreKeyItemInfo &,
                      bool IsDeleted) override {
    Add(std::string("not connected ") + RestoreConnKindName(Kind) +
        (IsDeleted ? " deleted" : ""));
  }
  // Returns a copy made under the lock, so a test can compare it while handler threads may still
  // add lines.
  std::vector<std::string> Lines() {
    std::lock_guard guard(Lock);
    return Journal;
  }

  // Runs on the requesting thread, after the request was recorded.
  std::function<void(const std::string &PcID)> OnAddItem;

private:
  void Add(std::string Line) {
    std::lock_guard guard(Lock);
    Journal.push_back(std::move(Line));
  }
  std::mutex Lock;
  std::vector<std::string> Journal;
};

// This computer, the owner OWNER001 with its restore jobs, its handler and
// its listener for connections back; the holding computer STORE001 is the
// real storage service on 127.0.0.1, which knows this computer at that
// listener.
class RestoreDownConnect : public TRestoreStoreTest {
protected:
  // Tells both computers about each other: Client.Ops gets the service's port, and Service.Ops
  // gets the port of MyListener. The listener has to be started before its port can be entered.
  // Tests later change CanConnectTo and CanConnectFrom to force a connection back or to rule one
  // out.
  RestoreDownConnect() {
    Client.Model.PcInfo.PcID.Set(OwnerID);
    Service.Dispatch.Register(ConnType::CloudFileRequest,
                              [this](std::unique_ptr<TTcpSocket> socket, const std::string &ip) {
                                {
                                  std::lock_guard guard(AcceptedLock);
                                  // The raw pointer is noted before the socket moves into the
                                  // handler, because the unique_ptr is empty afterwards. The
                                  // socket object itself stays where it is, so the pointer is good
                                  // for as long as the service keeps the socket.
                                  Accepted.push_back(socket.get());
                                }
                                Service.Handler.ReceiveConn(std::move(socket), ip);
                              });
    // A minute is far longer than the ten seconds the stop test allows, so a wait that ends within
    // that limit was ended by the stop and did not simply run out.
    Mine.Timings.BackConnWait = 60s;
    Mine.Timings.BackConnStopPoll = 20ms;
    RegisterRestoreBackConn(MyDispatch, *Handler);
    // Port "0" lets the system pick a free port, so getLanPort gives the real number only after
    // this call.
    EXPECT_TRUE(MyListener.StartListenLan("0"));
    NetworkPcApi::AddItem(Client.Ops, HoldID, "Store");
    NetworkPcApi::SetSocketInfo(Client.Ops, HoldID, "127.0.0.1", true,
                                std::to_string(Service.Listener.getLanPort()));
    NetworkPcApi::PcOnline(Client.Ops, HoldID);
    NetworkPcApi::SetSocketInfo(Service.Ops.Ops, OwnerID, "127.0.0.1", true,
                                std::to_string(MyListener.getLanPort()));
    EXPECT_TRUE(Jobs.AddJob(Key));
  }
  // The listener stops first, so that it dispatches no further connection back while the handler
  // shuts down. Members are then destroyed in reverse order of declaration, so the handler goes
  // before the clock, the journal and the jobs it was built with; declaring it above them would
  // turn that round.
  ~RestoreDownConnect() override {
    MyListener.StopListen();
    MyListener.StopRun();
    Handler->StopRun();
  }

  std::unique_ptr<TTcpSocket> Get(TRestoreConnKind kind = TRestoreConnKind::Down,
                                  const std::string &restoreFrom = {}) {
    // Key is const, so another storage folder goes into a copy. An empty restoreFrom keeps the
    // folder of Key.
    TRestoreKeyItemInfo key = Key;
    if (!restoreFrom.empty())
      key.RestoreFrom = restoreFrom;
    return Handler->getRestoreConn(key, kind);
  }
  // Connected, the header sent and the access answer "OK".
  std::unique_ptr<TTcpSocket> GetOpen() {
    auto socket = Get();
    // ASSERT_NE does not compile in a function that returns a value, so a null socket is reported
    // here and the check below keeps it from being dereferenced. Reading the answer also takes it
    // off the stream before a test gives the connection back.
    EXPECT_NE(socket, nullptr);
    if (socket) {
      EXPECT_EQ(TMyRestoreDownConnectHandler::ReadAccessResult(*socket), CloudAccessResult::OK);
    }
    return socket;
  }
  // The holding computer can only be reached by a connection back.
  void OnlyBackConn() { NetworkPcApi::SetCanConnectTo(Client.Ops, HoldID, false); }
  // The holding computer drops the connection it took as the index-th;
  // its storage thread holds it until it sees that.
  void DropAccepted(size_t index) {
    std::lock_guard guard(AcceptedLock);
    // An index no connection was taken for makes at() throw, which fails the test instead of
    // reading past the end.
    Accepted.at(index)->Disconnect();
  }
  bool IsDesBusy() { return Jobs.IsDesBusy(Key); }
  bool IsRowConnected() { return Jobs.IsRowConnected(Key); }

  TCloudService Service;
  // The holding computer's ends of the connections it took, in order.
  std::mutex AcceptedLock;
  std::vector<TTcpSocket *> Accepted;
  // The initializer reads Service.Store, so Key must stay declared after Service.
  const TRestoreKeyItemInfo Key{RestorePath, OwnerID,
                                NetworkDesItemUtil::getDesItemID(HoldID, Service.Store),
                                Folder / "restored"};

  TRestoreJobs Jobs{OwnerID};

  TTestOps Client;
  TLoopbackSockets Mine;
  TRecordingSeams Seams;
  TManualClock Clock;
  std::atomic<bool> IsDownRun{true};
  std::unique_ptr<TMyRestoreDownConnectHandler> Handler =
      std::make_unique<TMyRestoreDownConnectHandler>(TRestoreDownConnectParts{
          Client.Ops, Mine.Setup, Seams, Jobs.DownOps, Seams,
          TRestoreWorkRuns{[this] { return IsDownRun.load(); }, {}, {}}, Clock});
  TConnDispatch MyDispatch;
  TMyListener MyListener{Mine.Setup, MyDispatch};
};

// ---- the header and the access answer -------------------------------------------------

struct TAccessCase {
  const char *Name;
  // A function and not a plain string, because the parameters are built before a fixture exists
  // and the folder depends on that fixture's Service.
  std::function<std::string(TCloudService &)> StorageFolder;
  const char *Answer;
};
// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const TAccessCase &c, std::ostream *os) { *os << c.Name; }

class RestoreDownConnectAccess : public RestoreDownConnect,
                                 public ::testing::WithParamInterface<TAccessCase> {};

// A refused folder still gives a live socket: getRestoreConn sends the header and leaves the
// access answer unread for its caller. A refusal is therefore neither reported through the seams
// nor marked as busy on the job's row.
TEST_P(RestoreDownConnectAccess, TheHoldingComputersAccessAnswerToTheOwnersHeaderIsPassedBack) {
  const std::string folder = GetParam().StorageFolder(Service);
  auto socket = Get(TRestoreConnKind::Down, NetworkDesItemUtil::getDesItemID(HoldID, folder));
  ASSERT_NE(socket, nullptr);
  EXPECT_EQ(TMyRestoreDownConnectHandler::ReadAccessResult(*socket), GetParam().Answer);
  EXPECT_TRUE(Seams.Lines().empty());
  EXPECT_FALSE(IsDesBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RestoreDownConnectAccess,
    ::testing::Values(
        TAccessCase{"OK", [](TCloudService &s) { return s.Store; }, "OK"},
        TAccessCase{"NotExit", [](TCloudService &s) { return s.Store + "-gone"; }, "NotExit"},
        TAccessCase{"CannotWrite",
                    [](TCloudService &s) {
                      // The folder is registered with the service first, so the answer is about
                      // writing and not about an unknown folder. No file can be created directly
                      // in /proc, even by root, so the case does not depend on the user who runs
                      // the tests.
                      s.Folders.Add("/proc");
                      return std::string("/proc");
                    },
                    "CannotWrite"}),
    [](const auto &info) { return std::string(info.param.Name); });

// Being offline is kept apart from a failed connection: the caller gets null, but the row still
// counts as connected and the journal stays empty.
TEST_F(RestoreDownConnect, AnOfflineHoldingComputerGivesNothingAndNothingIsReported) {
  NetworkPcApi::PcOffline(Client.Ops, HoldID);
  EXPECT_EQ(Get(), nullptr);
  EXPECT_TRUE(Seams.Lines().empty());
  EXPECT_FALSE(IsDesBusy());
  EXPECT_TRUE(IsRowConnected());
}

// ---- the pool ----------------------------------------------------------------------------

TEST_F(RestoreDownConnect, AnEleventhConnectionGivenBackClosesTheOldestAndTenStayIdle) {
  std::vector<std::unique_ptr<TTcpSocket>> open;
  for (int i = 0; i < 11; ++i)
    open.push_back(GetOpen());
  // Waiting for eleven storage threads first gives the later count of ten its meaning: one of them
  // has ended, rather than not having started yet.
  ASSERT_TRUE(Eventually([&] { return Service.Handler.getThreadCount() == 11; }));
  for (auto &socket : open)
    Handler->AddLastConn(Key.RestoreFrom, std::move(socket));
  EXPECT_EQ(Handler->getIdleConnCount(), 10u);
  // The oldest was ended with a second "-1", and the holding computer let
  // it go; the ten others wait there for a probe.
  EXPECT_TRUE(Eventually([&] { return Service.Handler.getThreadCount() == 10; }));
  // The returned sockets are dropped at the end of each statement and not given back, so ten
  // requests empty the pool.
  for (int i = 0; i < 10; ++i)
    GetOpen();
  EXPECT_EQ(Handler->getIdleConnCount(), 0u);
}

TEST_F(RestoreDownConnect, AConnectionGivenBackIsReusedAfterTheProbe) {
  Handler->AddLastConn(Key.RestoreFrom, GetOpen());
  ASSERT_EQ(Handler->getIdleConnCount(), 1u);
  // GetOpen reads "OK" a second time, so a reused connection brings a new access answer and
  // callers can treat it like a fresh one.
  auto again = GetOpen();
  EXPECT_EQ(Handler->getIdleConnCount(), 0u);
  EXPECT_EQ(Service.Handler.getThreadCount(), 1u) << "no second connection was made";
}

// Declared ahead because the two types need each other: the case takes the fixture by reference,
// and the fixture is parameterized with the case.
class RestoreDownConnectStale;
struct TStaleCase {
  const char *Name;
  std::function<void(RestoreDownConnectStale &)> Spoil;
};
void PrintTo(const TStaleCase &c, std::ostream *os) { *os << c.Name; }

class RestoreDownConnectStale : public RestoreDownConnect,
                                public ::testing::WithParamInterface<TStaleCase> {
public:
  // Waits until the service has let the connection go, so the next request meets a connection that
  // is really dead. The ASSERT leaves only this method; the test body goes on after a failure.
  void Drop() {
    DropAccepted(0);
    ASSERT_TRUE(Eventually([&] { return Service.Handler.getThreadCount() == 0; }));
  }
  // Moves the manual clock one second past the keeping time, so the connection is too old without
  // the test having to sleep.
  void Age() { Clock.Advance(TNetworkTimings().RestoreIdleConnKeep + 1s); }
};

TEST_P(RestoreDownConnectStale, APooledConnectionThatCannotBeReusedIsReplacedSilently) {
  Handler->AddLastConn(Key.RestoreFrom, GetOpen());
  ASSERT_EQ(Handler->getIdleConnCount(), 1u);
  GetParam().Spoil(*this);
  auto fresh = GetOpen();
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(Seams.Lines().empty());
  EXPECT_FALSE(IsDesBusy());
  EXPECT_TRUE(IsRowConnected());
  EXPECT_EQ(Handler->getIdleConnCount(), 0u);
  EXPECT_EQ(Accepted.size(), 2u) << "a new connection was made";
}

INSTANTIATE_TEST_SUITE_P(
    Spoiled, RestoreDownConnectStale,
    ::testing::Values(TStaleCase{"DroppedByTheHoldingComputer",
                                 [](RestoreDownConnectStale &test) { test.Drop(); }},
                      TStaleCase{"IdleLongerThanItIsKept",
                                 [](RestoreDownConnectStale &test) { test.Age(); }}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- connections back -----------------------------------------------------------------

TEST_F(RestoreDownConnect, AHoldingComputerReachedOnlyByAConnectionBackDeliversIt) {
  OnlyBackConn();
  // The hook plays the holding computer receiving "nb_rbc": it makes the service connect to
  // MyListener, where the dispatcher passes the connection to the handler.
  Seams.OnAddItem = [this](const std::string &) {
    Service.Handler.ReceiveBackConnRestore(OwnerID);
  };
  auto socket = Get();
  ASSERT_NE(socket, nullptr);
  EXPECT_EQ(TMyRestoreDownConnectHandler::ReadAccessResult(*socket), CloudAccessResult::OK);
  EXPECT_EQ(Seams.Lines(), std::vector<std::string>{"nb_rbc " + HoldID});
  EXPECT_FALSE(IsDesBusy());
}

struct TAnswerCase {
  const char *Name;
  TRestoreConnKind Kind;
  bool IsBusy;
  // What the seams should record after the request itself. It is empty for Down, whose outcome
  // shows on the job's row through Jobs.DownOps instead.
  std::vector<std::string> Reports;
};
void PrintTo(const TAnswerCase &c, std::ostream *os) { *os << c.Name; }

class RestoreDownConnectAnswer : public RestoreDownConnect,
                                 public ::testing::WithParamInterface<TAnswerCase> {};

TEST_P(RestoreDownConnectAnswer, TheAnswerToARequestToConnectBackIsReportedForTheKind) {
  OnlyBackConn();
  const TAnswerCase &c = GetParam();
  // The join means the answer has been handled before AddItem returns. The handler must therefore
  // be ready for an answer before it sends the request, and must not hold a lock during AddItem
  // that BackConnBusy or BackConnError needs.
  Seams.OnAddItem = [this, &c](const std::string &pcID) {
    // As the peer message "nb_rbcb" or "nb_rbce" does, on its own thread.
    std::thread([this, &c, pcID] {
      if (c.IsBusy)
        Handler->BackConnBusy(pcID);
      else
        Handler->BackConnError(pcID);
    }).join();
  };
  EXPECT_EQ(Get(c.Kind), nullptr);
  std::vector<std::string> expected{"nb_rbc " + HoldID};
  expected.insert(expected.end(), c.Reports.begin(), c.Reports.end());
  EXPECT_EQ(Seams.Lines(), expected);
  // The row changes for Down alone. DownBusy expects busy and still connected; DownError expects
  // not busy and not connected; ExplorerBusy leaves the row as it was, not busy and connected.
  const bool isDown = c.Kind == TRestoreConnKind::Down;
  EXPECT_EQ(IsDesBusy(), isDown && c.IsBusy);
  EXPECT_EQ(IsRowConnected(), !(isDown && !c.IsBusy));
  // An error is also remembered in the computer model as "cannot connect from", while a busy
  // answer leaves that flag true so that a later request can still be sent.
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadIsCanConnectFrom(Client.Model.NetPcInfo, HoldID), c.IsBusy);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RestoreDownConnectAnswer,
    ::testing::Values(TAnswerCase{"DownBusy", TRestoreConnKind::Down, true, {}},
                      TAnswerCase{"DownError", TRestoreConnKind::Down, false, {}},
                      TAnswerCase{"ExplorerBusy", TRestoreConnKind::Explorer, true,
                                  {"busy Explorer"}},
                      TAnswerCase{"SearchError", TRestoreConnKind::Search, false,
                                  {"not connected Search"}},
                      TAnswerCase{"PreviewBusy", TRestoreConnKind::Preview, true,
                                  {"busy Preview"}}),
    [](const auto &info) { return std::string(info.param.Name); });

// With both directions ruled out there is nothing to wait for, so the handler marks the row and
// returns null without sending "nb_rbc".
TEST_F(RestoreDownConnect, AComputerThatCannotConnectHereIsReportedNotConnectedWithoutARequest) {
  OnlyBackConn();
  NetworkPcApi::SetCanConnectFrom(Client.Ops, HoldID, false);
  EXPECT_EQ(Get(), nullptr);
  EXPECT_TRUE(Seams.Lines().empty());
  EXPECT_FALSE(IsRowConnected());
}

// A connection of type "Restore" from an address: what it reads before it
// ends.
std::vector<std::string> StrayRestoreConn(const std::string &from, uint16_t port) {
  TLoopbackSockets sockets;
  // This address becomes the one the connection comes from, which lets a test pose as another
  // computer on the loopback network.
  sockets.Settings.ListenAddress = from;
  TTcpSocket socket(sockets.Setup);
  TMyTcpConn conn(socket);
  conn.SetConnSocket("127.0.0.1", std::to_string(port));
  conn.SetConnType(ConnType::Restore);
  if (!conn.Conn())
    return {"<no connection>"};
  std::vector<std::string> lines;
  // Collects up to five lines, and a read that is not Done ends the loop with what came so far. A
  // refused connection gives "-1" on the first pass and returns on the second, so the result is
  // exactly {"-1"}.
  for (int i = 0; i < 5; ++i) {
    std::string line;
    if (socket.ReadLine(line, 5s) != TTcpSocket::TRead::Done)
      return lines;
    lines.push_back(line);
  }
  lines.push_back("<still open>");
  return lines;
}

TEST_F(RestoreDownConnect, AStrayRestoreConnectionIsAnsweredMinusOneAndClosed) {
  EXPECT_EQ(StrayRestoreConn("127.0.0.1", MyListener.getLanPort()),
            std::vector<std::string>{"-1"});
}

TEST_F(RestoreDownConnect, AConnectionBackFromAnotherAddressThanTheAskedComputersIsClosed) {
  OnlyBackConn();
  std::vector<std::string> strayLines;
  Seams.OnAddItem = [&](const std::string &) {
    strayLines = StrayRestoreConn("127.0.0.2", MyListener.getLanPort());
    Service.Handler.ReceiveBackConnRestore(OwnerID);
  };
  auto socket = Get();
  EXPECT_EQ(strayLines, std::vector<std::string>{"-1"});
  ASSERT_NE(socket, nullptr) << "the asked computer's own connection is still taken";
  EXPECT_EQ(TMyRestoreDownConnectHandler::ReadAccessResult(*socket), CloudAccessResult::OK);
}

TEST_F(RestoreDownConnect, StopRunEndsAPreviewsWaitForAConnectionBackPromptly) {
  OnlyBackConn();
  std::promise<void> asked;
  // The promise can be set once only, so a second request would throw here. Waiting on it makes
  // sure that StopRun meets a request that is already out.
  Seams.OnAddItem = [&](const std::string &) { asked.set_value(); };
  auto waiting = std::async(std::launch::async, [this] { return Get(TRestoreConnKind::Preview); });
  asked.get_future().wait();
  auto stopping = std::async(std::launch::async, [this] { Handler->StopRun(); });
  // Both well before the minute of the wait: the stop waits for the
  // request it ended.
  ASSERT_EQ(stopping.wait_for(10s), std::future_status::ready);
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(waiting.get(), nullptr);
  // A wait ended by the stop is not reported as "not connected Preview"; the journal holds just
  // the request.
  EXPECT_EQ(Seams.Lines(), std::vector<std::string>{"nb_rbc " + HoldID});
  EXPECT_EQ(StrayRestoreConn("127.0.0.1", MyListener.getLanPort()),
            std::vector<std::string>{"-1"});
}

TEST_F(RestoreDownConnect, AWaitForAConnectionBackBlocksNeitherGivingBackNorThePool) {
  Handler->AddLastConn(Key.RestoreFrom, GetOpen());
  const std::string otherID = "STORE002";
  NetworkPcApi::AddItem(Client.Ops, otherID, "Other");
  NetworkPcApi::SetSocketInfo(Client.Ops, otherID, "127.0.0.3", true, "1");
  NetworkPcApi::PcOnline(Client.Ops, otherID);
  // Keeps the handler from trying the stored address, so this request goes straight to asking for
  // a connection back, which nobody here answers.
  NetworkPcApi::SetCanConnectTo(Client.Ops, otherID, false);
  std::promise<void> asked;
  Seams.OnAddItem = [&](const std::string &) { asked.set_value(); };
  auto waiting = std::async(std::launch::async, [&] {
    TRestoreKeyItemInfo other = Key;
    other.RestoreFrom = NetworkDesItemUtil::getDesItemID(otherID, "/srv");
    return Handler->getRestoreConn(other, TRestoreConnKind::Down);
  });
  asked.get_future().wait();
  // While that request waits, the pooled connection is taken and given back.
  auto pooled = GetOpen();
  // Getting this far shows that the waiting request does not hold the pool's lock; otherwise
  // GetOpen above would have hung until the minute was over.
  Handler->AddLastConn(Key.RestoreFrom, std::move(pooled));
  EXPECT_EQ(Handler->getIdleConnCount(), 1u);
  // Ends the unanswered wait, so get() returns at once with null. The fixture's destructor calls
  // StopRun again, so the handler has to bear a second call.
  Handler->StopRun();
  EXPECT_EQ(waiting.get(), nullptr);
}

// ---- extra connections ------------------------------------------------------------------

struct TExtraCase {
  const char *Name;
  bool IsLan;
  bool CanConnectTo;
  // Nothing listens where the computer model says it does.
  bool IsPortClosed;
  size_t Count;
};

// Binds a port chosen by the system and frees it again, which gives a number where a connection is
// refused quickly. The number has to be read before Close.
uint16_t ClosedPort() {
  TListenSocket probe;
  EXPECT_TRUE(probe.Open("127.0.0.1", "0"));
  const uint16_t port = probe.getPort();
  probe.Close();
  return port;
}
void PrintTo(const TExtraCase &c, std::ostream *os) { *os << c.Name; }

class RestoreDownConnectExtras : public RestoreDownConnect,
                                 public ::testing::WithParamInterface<TExtraCase> {};

TEST_P(RestoreDownConnectExtras, ExtraConnectionsOnlyTowardALanComputerThatWeCanConnectTo) {
  Jobs.Facts.IsLan = GetParam().IsLan;
  if (!GetParam().CanConnectTo)
    OnlyBackConn();
  if (GetParam().IsPortClosed)
    NetworkPcApi::SetSocketInfo(Client.Ops, HoldID, "127.0.0.1", true,
                                std::to_string(ClosedPort()));
  // The hook would deliver a connection back if one were asked for. The count of 0 in the
  // LanOnlyBack case thus comes from not asking and not from a missing answer.
  Seams.OnAddItem = [this](const std::string &) {
    Service.Handler.ReceiveBackConnRestore(OwnerID);
  };
  auto extras = Handler->getExtraConns(Key);
  EXPECT_EQ(extras.size(), GetParam().Count);
  EXPECT_TRUE(Seams.Lines().empty()) << "no connection back is asked for";
  EXPECT_TRUE(Eventually([&] { return Service.Handler.getThreadCount() == GetParam().Count; }));
  for (auto &socket : extras) {
    ASSERT_NE(socket, nullptr);
    EXPECT_TRUE(socket->IsConnected());
  }
}

INSTANTIATE_TEST_SUITE_P(Computers, RestoreDownConnectExtras,
                         ::testing::Values(TExtraCase{"Lan", true, true, false, 3},
                                           TExtraCase{"Internet", false, true, false, 0},
                                           TExtraCase{"LanOnlyBack", true, false, false, 0},
                                           TExtraCase{"LanNotReached", true, true, true, 0}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Unlike getRestoreConn, getExtraConns reads the access answers itself. For "/proc" that is
// "CannotWrite", so the connections are closed and the list comes back empty, without null
// entries.
TEST_F(RestoreDownConnect, ExtraConnectionsThatAreNotLetWorkAreClosed) {
  Service.Folders.Add("/proc");
  TRestoreKeyItemInfo proc = Key;
  proc.RestoreFrom = NetworkDesItemUtil::getDesItemID(HoldID, "/proc");
  auto extras = Handler->getExtraConns(proc);
  EXPECT_TRUE(extras.empty());
  EXPECT_TRUE(Eventually([&] { return Service.Handler.getThreadCount() == 0; }));
}

} // namespace
} // namespace vm
