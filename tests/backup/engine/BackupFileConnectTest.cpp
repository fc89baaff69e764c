// Connections to storage computers: the header, the pool of idle
// connections and its reuse probe, the direct connection and its busy
// answer, and the connection back with what may and may not be taken.
// The storage computer is a fake on real loopback TCP.

#include "backup/engine/BackupFileConnect.h"

#include "foundation/MyFilePath.h"
#include "network/Listener.h"
#include "network/MySocketUtil.h"
#include "network/NetworkPcApi.h"
#include "network/TcpConn.h"

#include "tests/backup/engine/BackupConnTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <map>
#include <thread>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

const std::string StorageID = "STORE001";
const std::string OtherID = "STORE002";
const std::string Source = "/home/ann/docs";
// Computed from the ID and the path; the tests below expect it to read STORE001:/srv/store in
// reports, and the header to carry only the path part as CloudPath.
const std::string DesItemID = NetworkDesItemUtil::getDesItemID(StorageID, "/srv/store");

// A key/value line as the wire has it; "/" travels escaped.
std::string Kv(const std::string &key, const std::string &value) {
  std::string escaped;
  // Only "/" is escaped, so "/srv/store" becomes "\/srv\/store". A value with a quote or backslash
  // would not give a valid line, and the constants here have none.
  for (char c : value)
    escaped += c == '/' ? std::string("\\/") : std::string(1, c);
  return R"({"MsgType":")" + key + R"(","MsgStr":")" + escaped + R"("})";
}

// The order matters, since the tests compare whole line lists against this one. It is also the
// base for counting: three header lines come before anything the pool sends.
const std::vector<std::string> Header = {Kv("CloudPath", "/srv/store"),
                                         Kv("PcID_Cloud", "SELF0001"), Kv("SourcePath", Source)};

// Takes the first list by value, so Header itself stays unchanged however often it is extended.
std::vector<std::string> Joined(std::vector<std::string> lines,
                                const std::vector<std::string> &more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// A storage computer on loopback. It takes "CloudFileRequest" connections
// (answering "IsCloudBusy" as told) and connects back with the type
// "Backup" from an address of the test's choice. Each connection, in the
// order they began, keeps the lines it read. Between exchanges it answers
// the probe "24" while IsAnswerProbe holds and ends at a second "-1".
class TFakeStorage {
public:
  TFakeStorage() {
    // Registered before the listener starts, so the first connection to arrive already finds its
    // handler.
    Dispatch.Register(ConnType::CloudFileRequest,
                      [this](std::unique_ptr<TTcpSocket> socket, const std::string &) {
                        // The reference stays valid while more connections are added, because
                        // Conns holds pointers and each TConn lives on the heap.
                        TConn &conn = AddConn(std::move(socket));
                        conn.Worker = std::thread([this, &conn] { Serve(conn, true); });
                      });
    EXPECT_TRUE(Listener.StartListenLan("0"));
  }
  ~TFakeStorage() {
    // The listener stops first so that new connections stop coming in, then the sockets are closed
    // to wake the workers out of ReadLine, and last the threads are joined.
    Listener.StopListen();
    Listener.StopRun();
    // The threads are moved out here and joined after Lock is released. Record and End take Lock,
    // so joining while holding it would deadlock with a worker that is just ending.
    std::vector<std::thread> workers;
    {
      std::lock_guard guard(Lock);
      // From here on AddConn disconnects whatever it is given, so a connection added late cannot
      // keep its worker reading.
      IsStopping = true;
      for (auto &conn : Conns) {
        conn->Socket->Disconnect();
        workers.push_back(std::move(conn->Worker));
      }
    }
    for (auto &worker : workers)
      if (worker.joinable())
        worker.join();
  }

  uint16_t Port() { return Listener.getLanPort(); }

  // Connects back to 127.0.0.1:port from `from`; the connection's index.
  size_t ConnectBack(const std::string &from, uint16_t port) {
    size_t index = 0;
    // The index is known before the thread starts, so the caller gets it at once while connecting
    // goes on in the background. That lets a test call this from a hook inside the request that
    // will receive the connection.
    TConn &conn = AddConn(std::make_unique<TTcpSocket>(SetupFrom(from)), &index);
    conn.Worker = std::thread([this, &conn, port] {
      TMyTcpConn connector(*conn.Socket);
      connector.SetConnSocket("127.0.0.1", std::to_string(port));
      connector.SetConnType(ConnType::Backup);
      if (connector.Conn())
        Serve(conn, false);
      else
        End(conn, "<no connection>");
    });
    return index;
  }

  size_t ConnCount() {
    std::lock_guard guard(Lock);
    return Conns.size();
  }
  // Returns a copy made under Lock. An index that does not exist yet, such as the SIZE_MAX the
  // tests start from, gives an empty list instead of an error.
  std::vector<std::string> Lines(size_t index) {
    std::lock_guard guard(Lock);
    return index < Conns.size() ? Conns[index]->Lines : std::vector<std::string>{};
  }
  bool WaitLines(size_t index, size_t count, std::chrono::milliseconds wait = 5s) {
    // The predicate checks the index too, so a test may wait for a connection that has not
    // arrived. It is satisfied by at least `count` lines and so does not prove that no further
    // line follows.
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, wait, [&] {
      return index < Conns.size() && Conns[index]->Lines.size() >= count;
    });
  }
  bool WaitEnded(size_t index, std::chrono::milliseconds wait = 5s) {
    // The worker sets IsEnded after its last Record, so once this returns true the list of lines
    // is final and can be compared exactly.
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, wait,
                            [&] { return index < Conns.size() && Conns[index]->IsEnded; });
  }
  bool IsEnded(size_t index) {
    std::lock_guard guard(Lock);
    return index < Conns.size() && Conns[index]->IsEnded;
  }
  // The storage side drops the connection.
  void Drop(size_t index) {
    std::lock_guard guard(Lock);
    // The worker's ReadLine then reports Lost and the worker goes through End, so a test that
    // needs the loss to have happened waits with WaitEnded.
    Conns.at(index)->Socket->Disconnect();
  }

  // Atomic because the test thread sets these two switches while workers read them. IsBusy is read
  // once, when an accepted connection starts, and IsAnswerProbe at each "24".
  std::atomic<bool> IsBusy{false};
  std::atomic<bool> IsAnswerProbe{true};

private:
  // Lines and IsEnded are shared with the test thread and guarded by Lock. The worker reads and
  // writes its Socket without Lock, since a blocking read under it would stop the whole fake.
  struct TConn {
    std::unique_ptr<TTcpSocket> Socket;
    std::vector<std::string> Lines;
    bool IsEnded = false;
    std::thread Worker;
  };

  TConn &AddConn(std::unique_ptr<TTcpSocket> socket, size_t *index = nullptr) {
    std::lock_guard guard(Lock);
    // Size and push_back happen under one lock, so the index is right even when another connection
    // is added at the same moment.
    if (index)
      *index = Conns.size();
    Conns.push_back(std::make_unique<TConn>());
    Conns.back()->Socket = std::move(socket);
    if (IsStopping)
      Conns.back()->Socket->Disconnect();
    return *Conns.back();
  }

  const TSocketSetup &SetupFrom(const std::string &address) {
    std::lock_guard guard(Lock);
    // One set of sockets per source address, made on first use and kept in the map for the life of
    // the fake, so the returned reference outlives the call and later connections from that
    // address share it.
    auto &sockets = Sources[address];
    if (!sockets) {
      sockets = std::make_unique<TLoopbackSockets>();
      sockets->Settings.ListenAddress = address;
    }
    return sockets->Setup;
  }

  void Serve(TConn &conn, bool isAccepted) {
    TTcpSocket &socket = *conn.Socket;
    if (isAccepted) {
      // Read once, so the answer sent and the branch taken agree even if the test flips IsBusy
      // meanwhile. A busy connection ends before any read, which leaves its Lines empty unless the
      // loop below is reached.
      const bool isBusy = IsBusy.load();
      MySocketUtil::SendJsonStr(socket, "IsCloudBusy", isBusy);
      if (isBusy)
        return End(conn, {});
    }
    // Set by "-1" and cleared only by "24"; other lines leave it alone. Header, "-1", "24", Header
    // therefore stays open, while Header, "-1", "-1" ends. A refused connection back gets a single
    // "-1", so it ends only when the other side closes the socket.
    bool isBetweenExchanges = false;
    while (true) {
      std::string line;
      const auto read = socket.ReadLine(line, 30s);
      if (read == TTcpSocket::TRead::Lost)
        break;
      // Thirty seconds without a line just starts the next read. The loop is left by a lost
      // connection or a second "-1", not by silence.
      if (read == TTcpSocket::TRead::TimedOut)
        continue;
      // Recorded before it is acted on, so a "24" is already in Lines when its answer goes out,
      // and the closing "-1" is there before the connection counts as ended.
      Record(conn, line);
      if (line == "24") {
        isBetweenExchanges = false;
        if (IsAnswerProbe)
          MySocketUtil::SendData(socket, "24");
      } else if (line == "-1") {
        if (isBetweenExchanges)
          break;
        isBetweenExchanges = true;
      }
    }
    End(conn, {});
  }

  void Record(TConn &conn, const std::string &line) {
    std::lock_guard guard(Lock);
    conn.Lines.push_back(line);
    Changed.notify_all();
  }

  // Disconnects before IsEnded is set, so a test that has seen the end also knows the socket is
  // closed. An empty note adds no line; "<no connection>" shows up in the list and makes a
  // comparison with Header fail visibly.
  void End(TConn &conn, const std::string &note) {
    conn.Socket->Disconnect();
    std::lock_guard guard(Lock);
    if (!note.empty())
      conn.Lines.push_back(note);
    conn.IsEnded = true;
    Changed.notify_all();
  }

  TLoopbackSockets Sockets;
  TConnDispatch Dispatch;
  // Built from Sockets and Dispatch, so it has to be declared after both. It starts listening in
  // the constructor body, when Lock and Conns below exist as well.
  TMyListener Listener{Sockets.Setup, Dispatch};

  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<std::unique_ptr<TConn>> Conns;
  std::map<std::string, std::unique_ptr<TLoopbackSockets>> Sources;
  bool IsStopping = false;
};

// A port of 127.0.0.1 where nothing listens.
uint16_t ClosedPort() {
  // Port "0" lets the system choose a free port. The number is read while the socket is still open
  // and the socket is then closed, so a connection attempt there fails at once.
  TListenSocket probe;
  EXPECT_TRUE(probe.Open("127.0.0.1", "0"));
  const uint16_t port = probe.getPort();
  probe.Close();
  return port;
}

// This computer (SELF0001) with its handler and its listener for
// connections back, and the storage computer STORE001 online at the fake.
class BackupFileConnect : public ::testing::Test {
protected:
  BackupFileConnect() {
    // Short, because a test with an unanswered probe waits this long for real. Tests also change
    // Mine.Timings after Handler is built and rely on the handler reading the values when a
    // request runs.
    Mine.Timings.ReuseProbeWait = 300ms;
    // Longer than the 5 s the tests allow for an event, so a wait that ends in time was ended by
    // its answer and not by running out. Tests about running out set a shorter value themselves.
    Mine.Timings.BackConnWait = 20s;
    Mine.Timings.BackConnStopPoll = 20ms;
    // Comes before StartListenLan, so a connection back is routed to Handler from the first one
    // on.
    RegisterBackupBackConn(MyDispatch, *Handler);
    EXPECT_TRUE(MyListener.StartListenLan("0"));
    AddStorage(StorageID, "127.0.0.1", Storage.Port());
  }
  ~BackupFileConnect() override {
    // Nothing reaches the handler once it goes.
    MyListener.StopListen();
    MyListener.StopRun();
    Handler->StopRun();
  }

  void AddStorage(const std::string &pcID, const std::string &ip, uint16_t port) {
    NetworkPcApi::AddItem(Ops.Ops, pcID, "storage " + pcID);
    NetworkPcApi::SetSocketInfo(Ops.Ops, pcID, ip, true, std::to_string(port));
    NetworkPcApi::PcOnline(Ops.Ops, pcID);
  }
  bool CanConnectTo(const std::string &pcID) {
    return MyNetPcInfoReadUtil::ReadIsCanConnectTo(Ops.Model.NetPcInfo, pcID);
  }
  bool CanConnectFrom(const std::string &pcID) {
    return MyNetPcInfoReadUtil::ReadIsCanConnectFrom(Ops.Model.NetPcInfo, pcID);
  }
  // The storage computer can only be reached by a connection back.
  void OnlyBackConn() { NetworkPcApi::SetCanConnectTo(Ops.Ops, StorageID, false); }

  std::unique_ptr<TTcpSocket> Get(TBackupConnKind kind = TBackupConnKind::Backup,
                                  const std::string &desItemID = DesItemID) {
    // Runs on the calling thread and can block for the whole wait for a connection back. Tests
    // that must act meanwhile call Get through std::async or act from Seams.OnAddItem.
    return Handler->getBackupPcConn(desItemID, Source, kind);
  }
  uint16_t MyPort() { return MyListener.getLanPort(); }

  TTestOps Ops;
  TLoopbackSockets Mine;
  TRecordingSeams Seams;
  TManualClock Clock;
  std::atomic<bool> IsBackupRun{true};
  TFakeStorage Storage;
  // Uses Ops, Mine, Seams, IsBackupRun and Clock, so it is declared after them and destroyed
  // before them. Seams fills three of the parts, which puts the reports made through them into one
  // list.
  std::unique_ptr<TMyBackupFileConnectHandler> Handler =
      std::make_unique<TMyBackupFileConnectHandler>(TBackupFileConnectParts{
          Ops.Ops, Mine.Setup, Ops.Model.PcInfo.PcID, Seams, [this] { return IsBackupRun.load(); },
          Seams, Seams, Clock});
  TConnDispatch MyDispatch;
  TMyListener MyListener{Mine.Setup, MyDispatch};
};

// ---- the header and the direct connection ---------------------------------------------

TEST_F(BackupFileConnect, TheConnectionOpensAsCloudFileRequestAndSendsExactlyTheHeader) {
  auto peer = TFakePeer::Listen(TPeerScript()
                                    .Send(Kv("ConnResult", "OK"))
                                    .Read()
                                    .Send(Kv("ConnEdition", "OK"))
                                    .Send(Kv("IsCloudBusy", "0"))
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Silent());
  NetworkPcApi::SetSocketInfo(Ops.Ops, StorageID, "127.0.0.1", true, std::to_string(peer->Port()));
  auto socket = Get();
  ASSERT_NE(socket, nullptr);
  // Seven entries are three lines sent and four read: "ConnResult", the connect line,
  // "ConnEdition", "IsCloudBusy" and the three header lines. Entry 1 is thus the connect line and
  // entries 4 to 6 are the header.
  ASSERT_TRUE(peer->WaitLines(7, 5s));
  const auto transcript = peer->Transcript();
  // Compared as raw text, so the spelling and order of the keys and the nested escaping count as
  // well as the values.
  EXPECT_EQ(transcript[1], R"(< {"MsgType":"TcpConnect","MsgStr":)"
                           R"("{\"ConnEdiiton\":\"26\",\"ConnType\":\"CloudFileRequest\"}"})");
  EXPECT_EQ(std::vector<std::string>(transcript.begin() + 4, transcript.begin() + 7),
            (std::vector<std::string>{"< " + Header[0], "< " + Header[1], "< " + Header[2]}));
  EXPECT_TRUE(Seams.Lines().empty());
}

struct TBusyCase {
  const char *Name;
  TBackupConnKind Kind;
  const char *Report;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in messages instead
// of the raw bytes of the struct.
void PrintTo(const TBusyCase &c, std::ostream *os) { *os << c.Name; }

class BackupFileConnectBusy : public BackupFileConnect,
                              public ::testing::WithParamInterface<TBusyCase> {};

TEST_P(BackupFileConnectBusy, ABusyStorageComputerIsReportedForTheKindAndGivesNothing) {
  Storage.IsBusy = true;
  EXPECT_EQ(Get(GetParam().Kind), nullptr);
  EXPECT_EQ(Seams.Lines(), std::vector<std::string>{GetParam().Report});
  // Must come before the check of the lines: only an ended connection proves that no header will
  // still arrive.
  EXPECT_TRUE(Storage.WaitEnded(0));
  EXPECT_TRUE(Storage.Lines(0).empty()) << "no header goes to a busy computer";
  EXPECT_TRUE(CanConnectTo(StorageID)) << "it was reached";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BackupFileConnectBusy,
    ::testing::Values(
        TBusyCase{"Backup", TBackupConnKind::Backup, "busy STORE001:/srv/store /home/ann/docs"},
        TBusyCase{"Log", TBackupConnKind::Log, "log busy"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(BackupFileConnect, AConnectionLostBeforeTheBusyAnswerCountsAsBusy) {
  auto peer = TFakePeer::Listen(TPeerScript()
                                    .Send(Kv("ConnResult", "OK"))
                                    .Read()
                                    .Send(Kv("ConnEdition", "OK"))
                                    .Close());
  NetworkPcApi::SetSocketInfo(Ops.Ops, StorageID, "127.0.0.1", true, std::to_string(peer->Port()));
  EXPECT_EQ(Get(), nullptr);
  // The same report as for a real busy answer: once the connection type was accepted, a loss is
  // not reported as "not connected".
  EXPECT_EQ(Seams.Lines(), std::vector<std::string>{"busy " + DesItemID + " " + Source});
}

TEST_F(BackupFileConnect, AnOfflineStorageComputerGivesNothingAndNothingIsReported) {
  NetworkPcApi::PcOffline(Ops.Ops, StorageID);
  EXPECT_EQ(Get(), nullptr);
  EXPECT_TRUE(Seams.Lines().empty());
  EXPECT_EQ(Storage.ConnCount(), 0u);
}

// ---- the pool ---------------------------------------------------------------------------

TEST_F(BackupFileConnect, ElevenGiveBacksCloseTheOldestWithMinusOneAndTenRemain) {
  std::vector<std::unique_ptr<TTcpSocket>> sockets;
  // The sockets are kept in the vector, so the pool stays empty and each Get has to connect. They
  // follow one another, so sockets[i] is connection i of the fake.
  for (int i = 0; i < 11; ++i) {
    sockets.push_back(Get());
    ASSERT_NE(sockets.back(), nullptr) << i;
  }
  ASSERT_EQ(Storage.ConnCount(), 11u) << "each request while the others are held connects anew";
  for (auto &socket : sockets)
    Handler->AddLastConn(DesItemID, std::move(socket));

  // The pool holds ten. The eleventh give-back pushes out connection 0, the one given back first.
  EXPECT_EQ(Handler->getIdleConnCount(), 10u);
  ASSERT_TRUE(Storage.WaitEnded(0));
  // Giving back sends one "-1" and closing an idle connection sends another, so the fake sees two
  // in a row and ends the connection.
  EXPECT_EQ(Storage.Lines(0), Joined(Header, {"-1", "-1"}));
  for (size_t i = 1; i < 11; ++i) {
    ASSERT_TRUE(Storage.WaitLines(i, 4)) << i;
    EXPECT_EQ(Storage.Lines(i), Joined(Header, {"-1"})) << i;
    EXPECT_FALSE(Storage.IsEnded(i)) << i;
  }

  // The next request reuses the oldest idle connection of the computer.
  auto reused = Get();
  ASSERT_NE(reused, nullptr);
  EXPECT_EQ(Storage.ConnCount(), 11u);
  // Eight lines are three of the first header, "-1", the probe "24" and three of the new header.
  // Connection 1 is the oldest left after 0 was closed.
  ASSERT_TRUE(Storage.WaitLines(1, 8));
  EXPECT_EQ(Storage.Lines(1), Joined(Joined(Header, {"-1", "24"}), Header));
  EXPECT_EQ(Handler->getIdleConnCount(), 9u);
}

struct TStaleCase {
  const char *Name;
  // What happens to the pooled connection before the next request.
  std::function<void(BackupFileConnect &, TFakeStorage &, TManualClock &)> Spoil;
  // The complete list the old connection must end up with, which shows whether it was probed and
  // whether it got a closing "-1".
  std::vector<std::string> OldLines;
};
void PrintTo(const TStaleCase &c, std::ostream *os) { *os << c.Name; }

class BackupFileConnectStale : public BackupFileConnect,
                               public ::testing::WithParamInterface<TStaleCase> {};

TEST_P(BackupFileConnectStale, APooledConnectionThatCannotBeReusedIsReplacedByANewOne) {
  Handler->AddLastConn(DesItemID, Get());
  // Waits for the "-1" of the give-back, the fourth line, so that spoiling the connection cannot
  // overtake it and change OldLines.
  ASSERT_TRUE(Storage.WaitLines(0, 4));
  GetParam().Spoil(*this, Storage, Clock);

  auto socket = Get();
  ASSERT_NE(socket, nullptr);
  ASSERT_EQ(Storage.ConnCount(), 2u);
  ASSERT_TRUE(Storage.WaitLines(1, 3));
  EXPECT_EQ(Storage.Lines(1), Header);
  ASSERT_TRUE(Storage.WaitLines(0, GetParam().OldLines.size()));
  EXPECT_EQ(Storage.Lines(0), GetParam().OldLines);
  // The old connection has left the pool and the new one is held by this test, so nothing is idle.
  EXPECT_EQ(Handler->getIdleConnCount(), 0u);
  EXPECT_TRUE(Seams.Lines().empty()) << "nothing is reported";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BackupFileConnectStale,
    ::testing::Values(
        TStaleCase{"DroppedByTheStorageSide",
                   [](BackupFileConnect &, TFakeStorage &storage, TManualClock &) {
                     storage.Drop(0);
                     ASSERT_TRUE(storage.WaitEnded(0));
                   },
                   Joined(Header, {"-1"})},
        TStaleCase{"ProbeUnanswered",
                   [](BackupFileConnect &, TFakeStorage &storage, TManualClock &) {
                     storage.IsAnswerProbe = false;
                   },
                   Joined(Header, {"-1", "24"})},
        // Kept longer than the storage side may wait: closed unprobed.
        TStaleCase{"IdleTooLong",
                   [](BackupFileConnect &, TFakeStorage &, TManualClock &clock) {
                     // Moves the manual clock one second past the default keep time, which the
                     // fixture leaves as it is, so no real time passes.
                     clock.Advance(TNetworkTimings().IdleConnKeep + 1s);
                   },
                   Joined(Header, {"-1", "-1"})}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(BackupFileConnect, AConnectionNoLongerConnectedIsNotPooled) {
  auto socket = Get();
  ASSERT_NE(socket, nullptr);
  socket->Disconnect();
  Handler->AddLastConn(DesItemID, std::move(socket));
  EXPECT_EQ(Handler->getIdleConnCount(), 0u);
}

TEST_F(BackupFileConnect, StopRunClosesTheIdleConnectionsAndPoolsNoMore) {
  // Connection 0 stays in use while connection 1 goes into the pool, so StopRun meets one of each.
  // The idle one is closed by StopRun, the other when it is given back.
  auto kept = Get();
  Handler->AddLastConn(DesItemID, Get());
  Handler->StopRun();
  EXPECT_EQ(Handler->getIdleConnCount(), 0u);
  ASSERT_TRUE(Storage.WaitEnded(1));
  EXPECT_EQ(Storage.Lines(1), Joined(Header, {"-1", "-1"}));
  Handler->AddLastConn(DesItemID, std::move(kept));
  EXPECT_EQ(Handler->getIdleConnCount(), 0u);
  ASSERT_TRUE(Storage.WaitEnded(0));
  EXPECT_EQ(Get(), nullptr);
}

// ---- connections back ----------------------------------------------------------------------

TEST_F(BackupFileConnect, AFailedDirectConnectionMarksTheComputerAndAConnectionBackIsUsedAtOnce) {
  NetworkPcApi::SetSocketInfo(Ops.Ops, StorageID, "127.0.0.1", true, std::to_string(ClosedPort()));
  // The wait's own step is long: only the arrival can end it early.
  Mine.Timings.BackConnStopPoll = 10s;
  std::atomic<size_t> back{SIZE_MAX};
  // Runs when the handler asks for a connection back. ConnectBack only starts a thread, so the
  // request can go on to its wait while the connection is being made.
  Seams.OnAddItem = [&](const std::string &) { back = Storage.ConnectBack("127.0.0.1", MyPort()); };

  const auto start = std::chrono::steady_clock::now();
  auto socket = Get();
  ASSERT_NE(socket, nullptr);
  // Polling takes 10 s here, so finishing in under 5 s shows that the arriving connection itself
  // woke the wait.
  EXPECT_LT(SecondsSince(start), 5.0);
  EXPECT_FALSE(CanConnectTo(StorageID));
  EXPECT_EQ(Seams.Lines(), std::vector<std::string>{"nb_bbc " + StorageID});
  ASSERT_TRUE(Storage.WaitLines(back, 3));
  EXPECT_EQ(Storage.Lines(back), Header);

  // A connection back is pooled and reused like any other.
  Handler->AddLastConn(DesItemID, std::move(socket));
  EXPECT_NE(Get(), nullptr);
  // The computer is already marked as not reachable directly, so without the pooled connection
  // this Get would have had to ask again and would have added a second "nb_bbc" line.
  EXPECT_EQ(Seams.Lines().size(), 1u) << "no second request to connect back";
}

struct TAnswerCase {
  const char *Name;
  // What the storage computer does when asked to connect back.
  std::function<void(TMyBackupFileConnectHandler &, std::atomic<bool> &IsBackupRun)> Answer;
  std::vector<std::string> Reports;
  bool CanConnectFrom;
};
void PrintTo(const TAnswerCase &c, std::ostream *os) { *os << c.Name; }

class BackupFileConnectAnswer : public BackupFileConnect,
                                public ::testing::WithParamInterface<TAnswerCase> {};

TEST_P(BackupFileConnectAnswer, TheAnswerToARequestToConnectBackDecidesWhatIsReported) {
  OnlyBackConn();
  // Bounds the cases in which nothing ends the wait, such as "NoneWithinTheWait" and the answers
  // of another computer.
  Mine.Timings.BackConnWait = 300ms;
  // The answer is given from inside the hook, while Get is still asking, so it has to count even
  // if the wait itself has not begun.
  Seams.OnAddItem = [&](const std::string &) { GetParam().Answer(*Handler, IsBackupRun); };
  EXPECT_EQ(Get(), nullptr);
  EXPECT_EQ(Seams.Lines(), Joined({"nb_bbc " + StorageID}, GetParam().Reports));
  EXPECT_EQ(CanConnectFrom(StorageID), GetParam().CanConnectFrom);
  EXPECT_EQ(Storage.ConnCount(), 0u) << "no direct connection was tried";
}

// Only an error from the computer asked clears CanConnectFrom. A wait that runs out reports
// nothing and leaves the flag set, so silence does not rule out a later request.
INSTANTIATE_TEST_SUITE_P(
    Answers, BackupFileConnectAnswer,
    ::testing::Values(
        TAnswerCase{"NoneWithinTheWait", [](auto &, auto &) {}, {}, true},
        TAnswerCase{"Busy", [](auto &handler, auto &) { handler.BackConnBusy(StorageID); },
                    {"busy " + DesItemID + " " + Source}, true},
        TAnswerCase{"Error", [](auto &handler, auto &) { handler.BackConnError(StorageID); },
                    {"not connected " + DesItemID}, false},
        // Answers of a computer no request waits for count for nothing.
        TAnswerCase{"BusyOfAnotherComputer",
                    [](auto &handler, auto &) { handler.BackConnBusy(OtherID); }, {}, true},
        TAnswerCase{"ErrorOfAnotherComputer",
                    [](auto &handler, auto &) { handler.BackConnError(OtherID); }, {}, true},
        TAnswerCase{"BackupStopped", [](auto &, auto &isRun) { isRun = false; }, {}, true}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(BackupFileConnect, AnAnswerAfterTheRequestGaveUpIsIgnored) {
  OnlyBackConn();
  Mine.Timings.BackConnWait = 50ms;
  EXPECT_EQ(Get(), nullptr);
  // Get has returned, so no request waits for STORE001 any more and its own ID is treated like
  // that of a stranger: no report, and the flag stays.
  Handler->BackConnError(StorageID);
  Handler->BackConnBusy(StorageID);
  EXPECT_TRUE(CanConnectFrom(StorageID));
  EXPECT_EQ(Seams.Lines(), std::vector<std::string>{"nb_bbc " + StorageID});
}

TEST_F(BackupFileConnect, AComputerThatCannotConnectHereIsReportedNotConnectedWithoutARequest) {
  OnlyBackConn();
  NetworkPcApi::SetCanConnectFrom(Ops.Ops, StorageID, false);
  EXPECT_EQ(Get(TBackupConnKind::Log), nullptr);
  // With both directions ruled out there is no "nb_bbc" line, so the request fails without
  // waiting, and the report is the one for the Log kind.
  EXPECT_EQ(Seams.Lines(), std::vector<std::string>{"log not connected"});
}

TEST_F(BackupFileConnect, StopRunEndsAWaitForAConnectionBack) {
  OnlyBackConn();
  Mine.Timings.BackConnStopPoll = 10s;
  auto request = std::async(std::launch::async, [this] { return Get(); });
  // Stops only after the request has asked. The poll step is 10 s and the wait 20 s, so being
  // ready within 5 s means StopRun woke it.
  ASSERT_TRUE(Eventually([&] { return Seams.Has("nb_bbc " + StorageID); }));
  Handler->StopRun();
  ASSERT_EQ(request.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(request.get(), nullptr);
}

struct TRefusalCase {
  const char *Name;
  // Connects back while a request waits (true) or after it gave up.
  bool IsWhilePending;
  const char *From;
};
void PrintTo(const TRefusalCase &c, std::ostream *os) { *os << c.Name; }

class BackupFileConnectRefusal : public BackupFileConnect,
                                 public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(BackupFileConnectRefusal, AConnectionBackNotAskedForIsAnsweredMinusOneAndClosed) {
  OnlyBackConn();
  // While pending, 20 s keeps the request alive until the refusal has been checked; otherwise 50
  // ms makes it give up quickly before the connection arrives.
  Mine.Timings.BackConnWait = GetParam().IsWhilePending ? 20s : 50ms;
  std::atomic<size_t> back{SIZE_MAX};
  Seams.OnAddItem = [&](const std::string &) {
    if (GetParam().IsWhilePending)
      back = Storage.ConnectBack(GetParam().From, MyPort());
  };
  auto request = std::async(std::launch::async, [this] { return Get(); });
  if (GetParam().IsWhilePending) {
    ASSERT_TRUE(Eventually([&] { return back != SIZE_MAX; }));
  } else {
    ASSERT_EQ(request.wait_for(5s), std::future_status::ready);
    back = Storage.ConnectBack(GetParam().From, MyPort());
  }
  ASSERT_TRUE(Storage.WaitEnded(back));
  // A single "-1" and no header: the connection was turned away and not taken by the request.
  EXPECT_EQ(Storage.Lines(back), std::vector<std::string>{"-1"});
  // The request still waits for its own computer.
  if (GetParam().IsWhilePending) {
    EXPECT_EQ(request.wait_for(0s), std::future_status::timeout);
    // Ends the wait with an error, so the test does not sit out the remaining 20 s.
    Handler->BackConnError(StorageID);
  }
  EXPECT_EQ(request.get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BackupFileConnectRefusal,
    ::testing::Values(TRefusalCase{"FromAnotherAddress", true, "127.0.0.2"},
                      TRefusalCase{"AfterTheRequestGaveUp", false, "127.0.0.1"}),
    [](const auto &info) { return std::string(info.param.Name); });

// Behind an unusual NAT the storage computer connects back from another
// address than the one recorded; with the address checks off that is
// taken, still only while the request waits.
TEST_F(BackupFileConnect, WithoutAddressChecksAConnectionBackFromAnotherAddressIsTaken) {
  OnlyBackConn();
  Mine.Settings.CheckPeerAddress = false;
  std::atomic<size_t> back{SIZE_MAX};
  Seams.OnAddItem = [&](const std::string &) { back = Storage.ConnectBack("127.0.0.2", MyPort()); };
  auto socket = Get();
  ASSERT_NE(socket, nullptr);
  ASSERT_TRUE(Storage.WaitLines(back, 3));
  EXPECT_EQ(Storage.Lines(back), Header);
}

TEST_F(BackupFileConnect, AWaitForAConnectionBackBlocksNeitherGivingBackNorThePool) {
  AddStorage(OtherID, "127.0.0.1", ClosedPort());
  NetworkPcApi::SetCanConnectTo(Ops.Ops, OtherID, false);
  // Held before the next Get, which therefore connects anew. Connection 0 is in use and connection
  // 1 idle when the wait begins.
  auto held = Get();
  Handler->AddLastConn(DesItemID, Get());
  ASSERT_NE(held, nullptr);

  auto waiting = std::async(std::launch::async, [this] {
    return Get(TBackupConnKind::Backup, NetworkDesItemUtil::getDesItemID(OtherID, "/srv/other"));
  });
  ASSERT_TRUE(Eventually([&] { return Seams.Has("nb_bbc " + OtherID); }));

  // Runs on its own thread with a 2 s limit, far below the 20 s wait, so a handler that kept its
  // pool locked while waiting would fail the check below.
  auto giveBack = std::async(std::launch::async,
                             [&] { Handler->AddLastConn(DesItemID, std::move(held)); });
  EXPECT_EQ(giveBack.wait_for(2s), std::future_status::ready);
  auto reuse = std::async(std::launch::async, [this] { return Get(); });
  EXPECT_EQ(reuse.wait_for(2s), std::future_status::ready);

  Handler->BackConnError(OtherID);
  EXPECT_EQ(waiting.get(), nullptr);
  EXPECT_NE(reuse.get(), nullptr);
  // Still the two connections made at the start; the last Get took one of them from the pool.
  EXPECT_EQ(Storage.ConnCount(), 2u) << "reused, not connected anew";
}

} // namespace
} // namespace vm
