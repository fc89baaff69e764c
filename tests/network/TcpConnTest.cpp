// Opening connections: the handshake on both sides, the listener's handler
// pool and queue, and what hostile connectors get.

#include "network/ConnThreads.h"
#include "network/Listener.h"
#include "network/MySocketUtil.h"
#include "network/NetworkNode.h"
#include "network/TcpConn.h"

#include "tests/network/NetworkTestSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vm {
namespace {

using namespace test;

// The line an acceptor sends first, before the connector has said anything. The tests compare it
// byte for byte.
const std::string ConnResultOK = R"({"MsgType":"ConnResult","MsgStr":"OK"})";

std::string ConnEdition(const std::string &answer) {
  return R"({"MsgType":"ConnEdition","MsgStr":")" + answer + R"("})";
}

// MsgStr is itself a JSON text inside a JSON string, hence the backslashes, which the raw literals
// put into the line as they stand. For "26" and "Stall" the inner text reads
// {"ConnEdiiton":"26","ConnType":"Stall"} once unescaped. The spelling of the keys is part of what
// goes over the wire.
std::string TcpConnect(const std::string &edition, const std::string &type) {
  return R"({"MsgType":"TcpConnect","MsgStr":"{\"ConnEdiiton\":\")" + edition +
         R"(\",\"ConnType\":\")" + type + R"(\"}"})";
}

// A raw connection to the listener that says nothing.
class TMuteConnection {
public:
  // From `source` (a loopback address) when one is given.
  explicit TMuteConnection(uint16_t port, const char *source = nullptr)
      : Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Binding before connect fixes the address the listener sees, which is what it counts
    // connections by. The port stays 0, so the system picks one.
    if (source) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      ::inet_pton(AF_INET, source, &from.sin_addr);
      ::bind(Fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // True means that the kernel completed the TCP handshake. The listener may not have accepted
    // the connection yet and may still close it, so tests look at Received or IsClosedWithin for
    // more.
    IsConnected = ::connect(Fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  }
  ~TMuteConnection() { ::close(Fd); }
  // The object owns the descriptor, and a copy would close it twice.
  TMuteConnection(const TMuteConnection &) = delete;
  TMuteConnection &operator=(const TMuteConnection &) = delete;

  // True when the listener ended the connection within `wait` (what it
  // sent before is kept in Received).
  bool IsClosedWithin(std::chrono::milliseconds wait) { return Receive(wait, SIZE_MAX); }
  // True when at least `count` bytes came within `wait`.
  bool WaitReceived(size_t count, std::chrono::milliseconds wait) {
    // Receive gives false both when the bytes are in and when the time is up, so the size decides
    // between the two.
    return !Receive(wait, count) && Received.size() >= count;
  }

  bool IsConnected = false;
  // Grows over all calls, so a count given to WaitReceived is a total since the connection began
  // and not a number of new bytes.
  std::string Received;

private:
  // Reads until the stream ends (true), `count` bytes are in or the time
  // is up (false).
  bool Receive(std::chrono::milliseconds wait, size_t count) {
    // One deadline covers all reads, so bytes that trickle in do not stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (Received.size() < count) {
      // Rounded up, so 0.4 ms left still waits 1 ms instead of spinning with a time-out of 0. Once
      // the deadline has passed the value can be negative, which poll would take as waiting
      // without end; the max with 0 below makes it a single look.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                              std::chrono::steady_clock::now());
      pollfd waiting{Fd, POLLIN, 0};
      if (::poll(&waiting, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) <= 0)
        return false;
      char buffer[256];
      ssize_t got = ::recv(Fd, buffer, sizeof buffer, 0);
      // Both an orderly end (0) and a reset (-1) count as the listener having ended the
      // connection.
      if (got <= 0)
        return true;
      Received.append(buffer, static_cast<size_t>(got));
    }
    return false;
  }

  int Fd;
};

// A connection handler that holds its connections until released.
class TStallingHandler {
public:
  // The parameter owns the socket, so the connection stays open for as long as this call is
  // blocked and goes when it returns. Released works as a number of permits: each handler takes
  // one on its way out, so Release(1) frees a single handler. Permits given early are kept for
  // handlers that enter later.
  void Handle(std::unique_ptr<TTcpSocket>) {
    std::unique_lock lock(Lock);
    ++Entered;
    Changed.notify_all();
    Changed.wait(lock, [this] { return Released > 0; });
    --Released;
  }
  // Entered never goes down, so this waits for a total since the start and not for the number of
  // handlers held at the moment.
  bool WaitEntered(int count, std::chrono::milliseconds wait) {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, wait, [&] { return Entered >= count; });
  }
  int getEntered() {
    std::lock_guard guard(Lock);
    return Entered;
  }
  void Release(int count) {
    std::lock_guard guard(Lock);
    Released += count;
    Changed.notify_all();
  }

private:
  // Guards both counters. The one condition variable serves the handlers waiting for a permit and
  // the tests waiting for entries, which is why changes wake all waiters.
  std::mutex Lock;
  std::condition_variable Changed;
  int Entered = 0;
  int Released = 0;
};

// A node listening on a free loopback port with short waits. Tests play the connector or the
// acceptor with a scripted peer, or use the real code on both ends.
class Handshake : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Node.Listener.StartListenLan("0")); }
  void TearDown() override {
    // Permits come before the stop: a stalled handler waits on a condition variable, which closing
    // its socket would not wake. A thousand is more than any test here stalls.
    Stalling.Release(1000);
    Node.StopRun();
  }

  std::string Port() { return std::to_string(Node.Listener.getLanPort()); }
  // The name of the type is matched as it stands, so a test that registers "Stall" does not catch
  // "stall".
  void RegisterStalling(const std::string &type) {
    Node.Dispatch.Register(type, [this](std::unique_ptr<TTcpSocket> socket, const std::string &) {
      Stalling.Handle(std::move(socket));
    });
  }
  bool Connect(TTcpSocket &socket, const std::string &type, const std::string &port) {
    TMyTcpConn conn(socket);
    conn.SetConnSocket("127.0.0.1", port);
    conn.SetConnType(type);
    return conn.Conn();
  }

  // What the handshakes told the error panel and the list of hosts of
  // another edition.
  std::vector<std::string> EditionNotices() {
    std::vector<std::string> notices;
    // rfind with position 0 tests for a prefix. It picks out the notices about editions and leaves
    // other lines of the outlets aside.
    for (const auto &line : Links.Outlets.Lines())
      if (line.rfind("face TPlNetworkPcExist", 0) == 0 || line.rfind("face TConnEdition", 0) == 0)
        notices.push_back(line);
    return notices;
  }

  // Stalling is declared after Node and so destroyed first. That works because TearDown has
  // already released the handlers and stopped the node.
  TTestLinks Links;
  TNetworkNode Node{LoopbackSettings(), Links.Links(), ShortTimings()};
  TStallingHandler Stalling;
};

// In a transcript "> " marks what the scripted peer sent and "< " what it received. The acceptor
// speaks first, the connector names its edition and type, and the acceptor's verdict ends the
// handshake.
TEST_F(Handshake, TheConnectorsTranscriptIsTheProtocols) {
  auto acceptor = TFakePeer::Listen(
      TPeerScript().Send(ConnResultOK).Read().Send(ConnEdition("OK")).Silent());
  TTcpSocket socket(Node.SocketSetup);
  EXPECT_TRUE(Connect(socket, ConnType::CloudFileRequest, std::to_string(acceptor->Port())));
  EXPECT_EQ(acceptor->Transcript(),
            (std::vector<std::string>{"> " + ConnResultOK,
                                      "< " + TcpConnect("26", "CloudFileRequest"),
                                      "> " + ConnEdition("OK")}));
  // After the handshake the connection takes control lines.
  EXPECT_EQ(socket.getLineLimit(), Node.Settings.ControlLineLimit);
}

TEST_F(Handshake, TheAcceptorsTranscriptIsTheProtocolsAndATypeWithoutHandlerEndsAfterIt) {
  RegisterStalling("Stall");
  // None of these types has a handler, "stall" because case counts. The handshake still ends with
  // OK, and the connection is closed only after that, so a connector learns that the other side is
  // alive.
  for (const std::string type : {"TestConn", "Nonsense", "", "stall"}) {
    auto connector = TFakePeer::Connect(
        "127.0.0.1", Node.Listener.getLanPort(),
        TPeerScript().Expect(ConnResultOK).Send(TcpConnect("26", type)).Read().Read());
    ASSERT_TRUE(connector->WaitDone(5s)) << type;
    EXPECT_EQ(connector->Transcript(),
              (std::vector<std::string>{"< " + ConnResultOK, "> " + TcpConnect("26", type),
                                        "< " + ConnEdition("OK"), "< closed"}))
        << type;
  }
  EXPECT_EQ(Stalling.getEntered(), 0);
}

TEST_F(Handshake, AHandlerThatFailsEndsOnlyItsOwnConnection) {
  Node.Dispatch.Register("Fails", [](std::unique_ptr<TTcpSocket>, const std::string &) {
    throw std::runtime_error("the handler broke down");
  });
  // More than there are handler threads: each failure leaves its thread
  // serving.
  for (size_t i = 0; i < TMyListener::MaxHandlers + 2; ++i) {
    TTcpSocket socket(Node.SocketSetup);
    ASSERT_TRUE(Connect(socket, "Fails", Port())) << i;
    // The handshake succeeded, so the empty result comes from the connection ending when its
    // handler threw.
    EXPECT_EQ(MySocketUtil::RevData(socket), "") << i;
  }
  EXPECT_TRUE(MyTcpUtil::TestConnect(Node.SocketSetup, "127.0.0.1", Port()));
}

TEST(HandshakeFailure, AHandshakeThatFailsEndsItsConnectionAndLeavesTheListenerWhole) {
  // Breaks the handshake from inside: an edition equal to the listener's own makes it take the
  // address off the list, and that call throws on the handler's thread.
  class TFailingNotices final : public TEditionNotices {
  public:
    void ShowExistOldEdition(const std::string &, bool) override {}
    void RemoveItem(const std::string &) override { throw std::runtime_error("the list broke"); }
  };
  TNetworkSettings settings = LoopbackSettings();
  TNetworkTimings timings = ShortTimings();
  TLineLog lineLog;
  TFailingNotices notices;
  // Put together by hand instead of through a node, so that the failing notices can be passed in.
  // The setup and the dispatch are declared before the listener that uses them.
  TSocketSetup setup{settings, timings, lineLog, notices};
  TConnDispatch dispatch;
  TMyListener listener(setup, dispatch);
  ASSERT_TRUE(listener.StartListenLan("0"));
  // Two rounds more than there are handlers. If a throw cost a thread or its place, the last
  // rounds would find nobody to serve them.
  for (size_t i = 0; i < TMyListener::MaxHandlers + 2; ++i) {
    auto connector = TFakePeer::Connect(
        "127.0.0.1", listener.getLanPort(),
        TPeerScript().Expect(ConnResultOK).Send(TcpConnect("26", "TestConn")).Read().Read());
    ASSERT_TRUE(connector->WaitDone(5s)) << i;
    // Only the last step is compared, as the test is about the connection ending and not about how
    // far the handshake came.
    EXPECT_EQ(connector->Transcript().back(), "< closed") << i;
  }
  // Nothing is left that the stop could still reach.
  listener.StopListen();
  listener.StopRun();
}

TEST_F(Handshake, HandlerThreadsEndWhenTheQueueIsEmpty) {
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(MyTcpUtil::TestConnect(Node.SocketSetup, "127.0.0.1", Port()));
  // Each handler ends right after its last look at the queue.
  for (int look = 0; look < 500 && Node.Listener.getHandlerCount() > 0; ++look)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(Node.Listener.getHandlerCount(), 0u);
  // With no handler left, a new connection has to start one again.
  EXPECT_TRUE(MyTcpUtil::TestConnect(Node.SocketSetup, "127.0.0.1", Port()));
}

TEST_F(Handshake, ATypeHandsTheConnectionToItsHandlerWithTheRemoteAddress) {
  std::promise<std::string> handed;
  // The handler owns the socket it is handed and answers over it. The address is passed on after
  // the reply, so the last line of the test waits for it through the future.
  Node.Dispatch.Register("Echo", [&](std::unique_ptr<TTcpSocket> socket, const std::string &ip) {
    MySocketUtil::SendData(*socket, MySocketUtil::RevData(*socket) + " back");
    handed.set_value(ip);
  });
  TTcpSocket socket(Node.SocketSetup);
  ASSERT_TRUE(Connect(socket, "Echo", Port()));
  MySocketUtil::SendData(socket, "hello");
  EXPECT_EQ(MySocketUtil::RevData(socket), "hello back");
  EXPECT_EQ(handed.get_future().get(), "127.0.0.1");
}

TEST_F(Handshake, TheAcceptorAnswersEachEditionAndNotesTheOtherComputer) {
  const std::string older = "face TPlNetworkPcExistOldEditionInfo 127.0.0.1";
  const std::string listed = "face TConnEditionAddFace 127.0.0.1,";
  const std::string newer = "face TPlNetworkPcExistNewEditionInfo 127.0.0.1";
  const std::string unlisted = "face TConnEditionRemoveFace 127.0.0.1";
  struct TCase {
    std::string Edition;
    std::string Answer;
    std::vector<std::string> Notices;
  };
  // The node's own edition is 26. A lower one is told "NewEditiion" and listed as older, a higher
  // one gets "Error", and the same one gets OK and is taken off the list. Text that is no number
  // is treated like a lower edition.
  const TCase cases[] = {
      {"25", "NewEditiion", {older, listed}},
      {"26", "OK", {unlisted}},
      {"27", "Error", {newer}},
      {"abc", "NewEditiion", {older, listed}},
  };
  for (const auto &c : cases) {
    // Clears the notices of the case before, as all cases come from the same address and would
    // otherwise mix.
    Links.Outlets.Clear();
    auto connector = TFakePeer::Connect(
        "127.0.0.1", Node.Listener.getLanPort(),
        TPeerScript().Expect(ConnResultOK).Send(TcpConnect(c.Edition, "TestConn")).Read().Read());
    ASSERT_TRUE(connector->WaitDone(5s)) << c.Edition;
    // Entries 0 and 1 are the opening line and the connector's own message, so the verdict is
    // entry 2 and the close entry 3.
    EXPECT_EQ(connector->Transcript().at(2), "< " + ConnEdition(c.Answer)) << c.Edition;
    EXPECT_EQ(connector->Transcript().at(3), "< closed") << c.Edition;
    EXPECT_EQ(EditionNotices(), c.Notices) << c.Edition;
  }
}

TEST_F(Handshake, TheConnectorNotesAnAcceptorOfAnotherEdition) {
  struct TCase {
    std::string Answer;
    bool IsConnected;
    std::vector<std::string> Notices;
  };
  // The verdict is read from the other end here, so the meaning turns round: "NewEditiion" says
  // that the acceptor is newer, "Error" that it is older. An answer outside the protocol is
  // treated like "Error".
  const TCase cases[] = {
      {"OK", true, {"face TConnEditionRemoveFace 127.0.0.1"}},
      {"NewEditiion", false, {"face TPlNetworkPcExistNewEditionInfo 127.0.0.1"}},
      {"Error", false,
       {"face TPlNetworkPcExistOldEditionInfo 127.0.0.1", "face TConnEditionAddFace 127.0.0.1,"}},
      {"abc", false,
       {"face TPlNetworkPcExistOldEditionInfo 127.0.0.1", "face TConnEditionAddFace 127.0.0.1,"}},
  };
  for (const auto &c : cases) {
    Links.Outlets.Clear();
    auto acceptor = TFakePeer::Listen(
        TPeerScript().Send(ConnResultOK).Read().Send(ConnEdition(c.Answer)).Silent());
    TTcpSocket socket(Node.SocketSetup);
    EXPECT_EQ(Connect(socket, ConnType::TestConn, std::to_string(acceptor->Port())),
              c.IsConnected)
        << c.Answer;
    EXPECT_EQ(EditionNotices(), c.Notices) << c.Answer;
  }
}

// The acceptor reads the type and then says nothing. The wait for the verdict runs out, and the
// outcome is the same as for "Error": no connection, and the address is listed as older.
TEST_F(Handshake, AnAcceptorThatNeverAnswersTheEditionCountsAsOlder) {
  auto acceptor = TFakePeer::Listen(TPeerScript().Send(ConnResultOK).Read().Silent());
  TTcpSocket socket(Node.SocketSetup);
  EXPECT_FALSE(Connect(socket, ConnType::TestConn, std::to_string(acceptor->Port())));
  EXPECT_EQ(EditionNotices(), (std::vector<std::string>{
                                  "face TPlNetworkPcExistOldEditionInfo 127.0.0.1",
                                  "face TConnEditionAddFace 127.0.0.1,"}));
}

TEST_F(Handshake, AClosedPortFailsAtOnceWithoutRetries) {
  // Opening and closing a listener yields a port number that was free a moment ago, so a connect
  // to it is refused.
  TListenSocket probe;
  ASSERT_TRUE(probe.Open("127.0.0.1", "0"));
  const std::string closedPort = std::to_string(probe.getPort());
  probe.Close();
  TTcpSocket socket(Node.SocketSetup);
  TMyTcpConn conn(socket);
  conn.SetConnSocket("127.0.0.1", closedPort);
  conn.SetConnType(ConnType::TestConn);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(conn.Conn());
  // A refused connect returns at once, and the limit leaves no room for a series of retries. The
  // count stays at 0, so a refused connect does not use up an attempt.
  EXPECT_LT(SecondsSince(start), 0.5);
  EXPECT_EQ(conn.getConnTime(), 0);
}

TEST_F(Handshake, AMuteAcceptorGetsTwentyAttempts) {
  TNetworkTimings timings = ShortTimings();
  // Every attempt waits this long for the acceptor's first line, so twenty of them take about 1 s.
  timings.ConnResultWait = 50ms;
  TTestLinks links;
  TNetworkNode node(LoopbackSettings(), links.Links(), timings);
  auto acceptor = TFakePeer::Listen(TPeerScript().Silent());
  TTcpSocket socket(node.SocketSetup);
  TMyTcpConn conn(socket);
  conn.SetConnSocket("127.0.0.1", std::to_string(acceptor->Port()));
  conn.SetConnType(ConnType::TestConn);
  EXPECT_FALSE(conn.Conn());
  EXPECT_EQ(conn.getConnTime(), 20);
  // The acceptor's own count confirms that each attempt is a new TCP connection and not a repeated
  // wait on the first.
  ASSERT_TRUE(acceptor->WaitDone(5s, 20));
  EXPECT_EQ(acceptor->ConnectionCount(), 20);
}

TEST_F(Handshake, ADisconnectFromAnotherThreadEndsTheConnectorsAttempts) {
  // Twenty attempts at a mute acceptor would take twenty seconds.
  TNetworkTimings timings = ShortTimings();
  timings.ConnResultWait = 1s;
  TTestLinks links;
  TNetworkNode node(LoopbackSettings(), links.Links(), timings);
  auto acceptor = TFakePeer::Listen(TPeerScript().Silent());
  TTcpSocket socket(node.SocketSetup);
  TMyTcpConn conn(socket);
  conn.SetConnSocket("127.0.0.1", std::to_string(acceptor->Port()));
  conn.SetConnType(ConnType::TestConn);
  auto start = std::chrono::steady_clock::now();
  auto connecting = std::async(std::launch::async, [&] { return conn.Conn(); });
  // Disconnect has to meet a connector that is already under way, so the test waits until the
  // acceptor has seen its first connection.
  ASSERT_TRUE(acceptor->WaitConnections(1, 5s));
  socket.Disconnect();
  EXPECT_FALSE(connecting.get());
  EXPECT_LT(SecondsSince(start), 4.0);
  // A second attempt may have begun just as the disconnect came, so up to 2 connections are
  // accepted.
  EXPECT_LE(acceptor->ConnectionCount(), 2);
}

TEST_F(Handshake, AHandlerRunsOnAThreadOfItsOwnWithinTheBoundOfItsAddress) {
  RegisterStalling("Stall");
  // Each handler holds its connection; the accept handlers are free again.
  std::vector<std::unique_ptr<TTcpSocket>> sockets;
  // One more than the bound, and each of them passes the handshake. The bound is applied when the
  // connection is to be handed to its own thread, so the connector sees success first and the
  // close afterwards.
  for (size_t i = 0; i < TConnThreads::MaxPerAddress + 1; ++i) {
    sockets.push_back(std::make_unique<TTcpSocket>(Node.SocketSetup));
    ASSERT_TRUE(Connect(*sockets.back(), "Stall", Port())) << i;
  }
  ASSERT_TRUE(Stalling.WaitEntered(static_cast<int>(TConnThreads::MaxPerAddress), 10s));
  // One more than the address's bound was closed after its handshake.
  EXPECT_EQ(MySocketUtil::RevData(*sockets.back()), "");
  EXPECT_FALSE(sockets.back()->IsConnected());
  EXPECT_EQ(Stalling.getEntered(), static_cast<int>(TConnThreads::MaxPerAddress));
  // The accept handlers are done while the stalled connections live on, which shows that these run
  // on other threads.
  EXPECT_TRUE(Eventually([&] { return Node.Listener.getHandlerCount() == 0; }, 5s));

  // Another address is served at once.
  auto other = TFakePeer::Connect("127.0.0.1", Node.Listener.getLanPort(),
                                  TPeerScript()
                                      .Expect(ConnResultOK)
                                      .Send(TcpConnect("26", "Stall"))
                                      .Expect(ConnEdition("OK"))
                                      .Silent(),
                                  "127.0.0.7");
  EXPECT_TRUE(Stalling.WaitEntered(static_cast<int>(TConnThreads::MaxPerAddress) + 1, 5s));
  EXPECT_EQ(Node.Listener.getConnThreadCount(), TConnThreads::MaxPerAddress + 1);
  // A handler that returns frees its place.
  Stalling.Release(1);
  // Which handler takes the permit does not matter, as the test looks at the total alone. It drops
  // back by one.
  EXPECT_TRUE(Eventually(
      [&] { return Node.Listener.getConnThreadCount() == TConnThreads::MaxPerAddress; }, 5s));
}

TEST(HostileConnections, SilentAndTricklingOnesHoldNoAcceptHandlerAndAJoinGoesOn) {
  // Real line waits, far beyond the test; the opening phase is short.
  TNetworkTimings timings = ShortTimings();
  // A line wait of 60 s cannot end anything during the test, so connections that close within a
  // few seconds do so because of the opening phase limit of 2 s.
  timings.ReadWait = 60s;
  timings.AcceptFirstLineWait = 5s;
  timings.OpeningPhaseLimit = 2s;
  TTestLinks links;
  TNetworkNode node(LoopbackSettings(), links.Links(), timings);
  node.Model.PcInfo.PcID.Set("S0");
  node.Model.PcInfo.LanIp.Set("127.0.0.1");
  ASSERT_TRUE(node.Listener.StartListenLan("0"));
  // The node has to be server before the peers connect, as the "Server" connections below are
  // joins to it.
  node.Server.BeServer();
  const uint16_t port = node.Listener.getLanPort();
  // The part of the script that all peers share: a correct handshake for the given type. What each
  // adds after it makes the difference between a silent, a trickling and an honest one.
  auto opened = [](const char *type) {
    return TPeerScript().Expect(ConnResultOK).Send(TcpConnect("26", type)).Expect(ConnEdition("OK"));
  };
  // Ten contacts that say nothing after the handshake, ten joins that
  // send a heartbeat-like line every 200 ms, all from one stranger.
  std::vector<std::unique_ptr<TFakePeer>> hostile;
  for (int i = 0; i < 10; ++i)
    hostile.push_back(
        TFakePeer::Connect("127.0.0.1", port, opened("SearchServer").Silent(), "127.0.0.9"));
  // Each trickled line comes well before a line wait would run out, so a limit per line would let
  // these go on. The opening phase counts from its start, whatever arrives.
  for (int i = 0; i < 10; ++i)
    hostile.push_back(TFakePeer::Connect(
        "127.0.0.1", port,
        opened("Server").Expect(R"({"MsgType":"IsServer","MsgStr":"-1"})").Trickle("<23>", 200ms),
        "127.0.0.9"));
  // Makes sure that some of the strangers already hold threads when the honest join begins.
  ASSERT_TRUE(Eventually([&] { return node.Listener.getConnThreadCount() > 0; }, 5s));

  // An honest join from another address is linked within its normal time.
  const auto start = std::chrono::steady_clock::now();
  // Walks through a whole join: it reports its link count, asks whether K9 is already known, is
  // told "0" for no, and enters. It comes from its own address and so does not share the
  // strangers' bound.
  auto honest = TFakePeer::Connect(
      "127.0.0.1", port,
      opened("Server")
          .Expect(R"({"MsgType":"IsServer","MsgStr":"-1"})")
          .Send(R"({"MsgType":"IsConnectToServer","MsgStr":"0"})")
          .Send(R"({"MsgType":"PcID_Check","MsgStr":"K9"})")
          .Expect(R"({"MsgType":"IsExistClient","MsgStr":"0"})")
          .Send(R"({"MsgType":"PcID_Enter","MsgStr":"K9"})")
          .Read()
          .Silent(),
      "127.0.0.5");
  EXPECT_TRUE(Eventually([&] { return node.Server.IsLinked("K9"); }, 5s));
  EXPECT_LT(SecondsSince(start), 2.0);
  // A wrong line at an Expect step would be noted here, so the join went by the protocol and did
  // not merely end up linked.
  EXPECT_TRUE(honest->Failures().empty());

  // Each hostile connection ends within the opening phase, however its
  // lines come.
  for (auto &peer : hostile)
    EXPECT_TRUE(peer->WaitDone(timings.OpeningPhaseLimit + 2s));
  EXPECT_LE(SecondsSince(start), 5.0);
  EXPECT_TRUE(Eventually([&] { return node.Listener.getConnThreadCount() == 0; }, 5s));
  node.StopRun();
}

TEST_F(Handshake, ASilentConnectorIsFreedAfterTheFirstLineWait) {
  const auto wait = ShortTimings().AcceptFirstLineWait;
  auto connector = TFakePeer::Connect("127.0.0.1", Node.Listener.getLanPort(),
                                      TPeerScript().Expect(ConnResultOK).Silent());
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(connector->WaitDone(10s));
  const double seconds = SecondsSince(start);
  // The clock starts after the connection was made, so part of the wait may already be over; the
  // factor 0.9 allows for that. The upper limit adds 1 s for a busy machine.
  EXPECT_GE(seconds, std::chrono::duration<double>(wait).count() * 0.9);
  EXPECT_LT(seconds, std::chrono::duration<double>(wait).count() + 1.0);
  EXPECT_EQ(connector->Transcript(), (std::vector<std::string>{"< " + ConnResultOK, "< closed"}));
}

TEST_F(Handshake, AFirstLineOverTheHandshakeBoundIsClosedWithoutAnAnswer) {
  // Two ways to go over the bound: a line of 5 KiB that does end, and 2 MiB (2 << 20 bytes)
  // without a line end. The second would have to be held in memory if the reader waited for the
  // end before it looked at the size.
  const std::string lines[] = {
      std::string(5 * 1024, 'x') + "\r\n",
      std::string(2 << 20, 'y'),
  };
  for (const auto &line : lines) {
    auto connector = TFakePeer::Connect(
        "127.0.0.1", Node.Listener.getLanPort(),
        TPeerScript().Expect(ConnResultOK).SendRaw(line).Read());
    ASSERT_TRUE(connector->WaitDone(5s)) << line.size();
    // The connection ends while it reads, or while the rest is still sent.
    auto transcript = connector->Transcript();
    EXPECT_TRUE(transcript.back() == "< closed" || transcript.back() == "> failed")
        << transcript.back();
    // Neither line may be answered with a verdict, since no edition was ever read.
    for (const auto &step : transcript)
      EXPECT_EQ(step.find("ConnEdition"), std::string::npos) << step;
  }
  EXPECT_TRUE(MyTcpUtil::TestConnect(Node.SocketSetup, "127.0.0.1", Port()));
}

TEST_F(Handshake, ABigStringDoesNotStretchTheHandshake) {
  // Its content lines would each have the whole read wait, and together
  // the bulk bound.
  auto connector = TFakePeer::Connect("127.0.0.1", Node.Listener.getLanPort(),
                                      TPeerScript()
                                          .Expect(ConnResultOK)
                                          .Send("</Sedgewickmarsh_Big_Mark_RevStr_Start>")
                                          .Send(TcpConnect("26", "TestConn"))
                                          .Read()
                                          .Read());
  ASSERT_TRUE(connector->WaitDone(5s));
  auto transcript = connector->Transcript();
  // The opening line, the two lines sent, the verdict and the close. The marker itself was taken
  // as the first message, so the proper TcpConnect after it is not read as one, and the verdict is
  // that for an unreadable edition.
  ASSERT_EQ(transcript.size(), 5u);
  EXPECT_EQ(transcript[3], "< " + ConnEdition("NewEditiion"));
  EXPECT_EQ(transcript[4], "< closed");

  // The same from the connector's side: a marker in place of the acceptor's opening line fails the
  // attempt at once, although a proper line follows. All attempts are used up, yet without waiting
  // for any of them to time out.
  auto acceptor = TFakePeer::Listen(TPeerScript()
                                        .Send("</Sedgewickmarsh_Big_Mark_RevStr_Start>")
                                        .Send(ConnResultOK)
                                        .Silent());
  TTcpSocket socket(Node.SocketSetup);
  TMyTcpConn conn(socket);
  conn.SetConnSocket("127.0.0.1", std::to_string(acceptor->Port()));
  conn.SetConnType(ConnType::TestConn);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(conn.Conn());
  EXPECT_EQ(conn.getConnTime(), TMyTcpConn::MaxConnTime);
  EXPECT_LT(SecondsSince(start), 2.0) << "each attempt ends at the line that is no answer";
}

// A listener whose handshakes wait for their first line far beyond the
// test, so that mute connections hold their accept handlers.
class ListenerQueue : public ::testing::Test {
protected:
  static TNetworkTimings LongHandshakes() {
    TNetworkTimings timings = ShortTimings();
    timings.AcceptFirstLineWait = 60s;
    return timings;
  }
  // Runs before each test, so port is a real number by the time a mute connection uses it.
  void SetUp() override {
    ASSERT_TRUE(node.Listener.StartListenLan("0"));
    port = node.Listener.getLanPort();
  }
  void TearDown() override { node.StopRun(); }

  TTestLinks links;
  TNetworkNode node{LoopbackSettings(), links.Links(), LongHandshakes()};
  uint16_t port = 0;
};

TEST_F(ListenerQueue, HoldsSixtyFourAndClosesTheRestAtOnce) {
  // Ten mute handshakes hold the ten accept handlers for the test's time.
  // From a few addresses each, within each address's bound.
  auto source = [](size_t i) {
    static std::vector<std::string> names;
    while (names.size() <= i)
      names.push_back("127.0.3." + std::to_string(names.size() / TMyListener::MaxOpeningPerAddress + 1));
    return names[i].c_str();
  };
  std::vector<std::unique_ptr<TMuteConnection>> held;
  for (size_t i = 0; i < TMyListener::MaxHandlers; ++i) {
    held.push_back(std::make_unique<TMuteConnection>(port, source(i)));
    // Having received the opening line proves that a handler has taken this connection and is not
    // free for the next. The 2 extra bytes are the line end.
    ASSERT_TRUE(held.back()->WaitReceived(ConnResultOK.size() + 2, 5s)) << i;
  }
  std::vector<std::unique_ptr<TMuteConnection>> waiting;
  for (size_t i = 0; i < TMyListener::MaxQueued + 6; ++i) {
    // Indexes go on after the held ones, so the addresses do not start over and no address reaches
    // its own bound before the queue is full.
    waiting.push_back(std::make_unique<TMuteConnection>(port, source(held.size() + i)));
    ASSERT_TRUE(waiting.back()->IsConnected);
  }
  // The last six find the queue full.
  for (size_t i = TMyListener::MaxQueued; i < waiting.size(); ++i)
    EXPECT_TRUE(waiting[i]->IsClosedWithin(5s)) << i;
  // The count is checked after the surplus was closed, so the queue is known to have seen all
  // connections by then.
  EXPECT_EQ(node.Listener.getQueuedCount(), TMyListener::MaxQueued);
  // A wait of 0 ms is a single look: those at the front are still open, and none of them was
  // dropped to make room.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_FALSE(waiting[i]->IsClosedWithin(0ms)) << i;
}

TEST_F(ListenerQueue, OneAddressHasAtMostFiveWaitingOrInTheirHandshake) {
  std::vector<std::unique_ptr<TMuteConnection>> mute;
  for (size_t i = 0; i < TMyListener::MaxOpeningPerAddress; ++i) {
    mute.push_back(std::make_unique<TMuteConnection>(port, "127.0.0.9"));
    // The opening line shows that each of these is in its handshake, so the address is at its
    // bound before one more comes.
    ASSERT_TRUE(mute.back()->WaitReceived(ConnResultOK.size() + 2, 5s)) << i;
  }
  TMuteConnection oneMore(port, "127.0.0.9");
  EXPECT_TRUE(oneMore.IsClosedWithin(5s));
  // Nothing was received, so the connection was turned away before a handler spoke to it. A close
  // after the opening line would mean that it had taken a handler first.
  EXPECT_TRUE(oneMore.Received.empty());
  // Another address still gets its handshake.
  TMuteConnection other(port, "127.0.0.10");
  EXPECT_TRUE(other.WaitReceived(ConnResultOK.size() + 2, 5s));
}

TEST_F(Handshake, TwoHundredMuteConnectionsAreClosedAndAProperOneIsStillServed) {
  std::vector<std::unique_ptr<TMuteConnection>> mute;
  // All 200 come from the same address and are opened before any is looked at, so the listener has
  // to deal with them as one burst.
  for (int i = 0; i < 200; ++i) {
    mute.push_back(std::make_unique<TMuteConnection>(Node.Listener.getLanPort()));
    ASSERT_TRUE(mute.back()->IsConnected);
  }
  size_t mostQueued = 0;
  for (auto &connection : mute) {
    // A sample taken at each turn, and so a lower estimate of the peak. It must still stay within
    // the queue's bound.
    mostQueued = std::max(mostQueued, Node.Listener.getQueuedCount());
    EXPECT_TRUE(connection->IsClosedWithin(30s));
    // A connection that was turned away got nothing, and one that reached a handler got the
    // opening line. Neither may have more.
    EXPECT_LE(connection->Received.size(), ConnResultOK.size() + 2);
  }
  EXPECT_LE(mostQueued, TMyListener::MaxQueued);
  // One proper handshake after the burst shows that the places were given back.
  EXPECT_TRUE(MyTcpUtil::TestConnect(Node.SocketSetup, "127.0.0.1", Port()));
  EXPECT_LE(Node.Listener.getHandlerCount(), TMyListener::MaxHandlers);
}

TEST_F(Handshake, StopRunEndsAHandshakeUnderWay) {
  // Real waits: only the stop may end them.
  TTestLinks links;
  // A second node beside the fixture's, as that one runs with short waits which could end the
  // handshake by themselves.
  TNetworkNode node(LoopbackSettings(), links.Links(), TNetworkTimings{});
  ASSERT_TRUE(node.Listener.StartListenLan("0"));
  TMuteConnection mute(node.Listener.getLanPort());
  ASSERT_TRUE(mute.IsConnected);
  // The handler has answered "ConnResult" and waits for the first line.
  ASSERT_TRUE(mute.WaitReceived(ConnResultOK.size() + 2, 5s));
  auto start = std::chrono::steady_clock::now();
  node.StopRun();
  EXPECT_LT(SecondsSince(start), 2.0);
  // The stop has to end the peer's connection too and not just the listener's thread.
  EXPECT_TRUE(mute.IsClosedWithin(1s));
}

TEST(OutgoingConnection, ComesFromTheBindAddressWhenThatIsOneAddress) {
  struct TCase {
    std::string BindAddress;
    std::string SeenFrom;
  };
  const TCase cases[] = {{"127.0.0.2", "127.0.0.2"}, {"0.0.0.0", "127.0.0.1"}};
  for (const auto &c : cases) {
    TTestLinks links;
    TNetworkNode node{LoopbackSettings(c.BindAddress), links.Links(), ShortTimings()};
    TListenSocket listening;
    // The target differs from both expected sources, so the address seen cannot be the target's
    // own by mistake.
    ASSERT_TRUE(listening.Open("127.0.0.3", "0"));
    TTcpSocket outgoing(node.SocketSetup);
    ASSERT_TRUE(outgoing.Connect("127.0.0.3", std::to_string(listening.getPort()))) << c.BindAddress;
    // Accepting after the connect on one thread works because the connection already waits in the
    // backlog.
    TTcpSocket accepted(node.SocketSetup, listening.Accept());
    EXPECT_EQ(accepted.getRemoteIp(), c.SeenFrom) << c.BindAddress;
    node.StopRun();
  }
}

} // namespace
} // namespace vm
