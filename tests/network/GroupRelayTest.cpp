// Computers joined to one group server send each other messages through
// its relay: three nodes on 127.0.0.2-4 (the first serves), scripted and
// raw peers, and a child process that is stopped.

#include "foundation/MyHardDisk.h"
#include "foundation/WakeSignal.h"
#include "network/ClientHeartBeat.h"
#include "network/MySocketUtil.h"
#include "network/NetworkNode.h"
#include "network/PcStatusMsg.h"
#include "network/ServerMsg.h"
#include "network/TcpConn.h"
#include "network/WireJson.h"

#include "tests/network/NetworkTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakePeer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vm {
namespace {

using namespace test;

// Scripted lines are built by the same writer that serves the messages, so a script that sends or
// expects a line has the wire's quoting without spelling it out by hand.
std::string J(const std::string &key, const std::string &value) {
  return MyWireJson::getMsg(key, value);
}

// What each computer is told, in the order it was told.
class TNoteBook {
public:
  // Takes the lock because notes are added while a test waits in WaitCount or WaitFor; each
  // addition wakes the waiters, which then test their own condition again.
  void Add(std::string note) {
    std::lock_guard guard(Lock);
    Notes.push_back(std::move(note));
    Changed.notify_all();
  }
  // True as soon as at least `count` notes are there, false when the wait runs out. A surplus
  // passes too, so a test that must rule out extra notes has to look at All() afterwards.
  bool WaitCount(size_t count, std::chrono::milliseconds wait) {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, wait, [&] { return Notes.size() >= count; });
  }
  // Looks for the whole note, sender included, among all notes kept so far. A note that came
  // before the call satisfies it at once, so a text used twice in one test can't be told apart
  // here.
  bool WaitFor(const std::string &note, std::chrono::milliseconds wait) {
    std::unique_lock lock(Lock);
    return Changed.wait_for(
        lock, wait, [&] { return std::find(Notes.begin(), Notes.end(), note) != Notes.end(); });
  }
  // Returns a copy made under the lock, so the caller can walk it while more notes arrive.
  std::vector<std::string> All() {
    std::lock_guard guard(Lock);
    return Notes;
  }

private:
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<std::string> Notes;
};

// A message family of the tests: a note from one computer, kept by each
// computer it reaches as "<sender>:<text>".
class TNoteMsg final : public TPcNodeMsgBase {
public:
  // A message built only to be sent needs no book. One that is to be received does, because
  // Update() writes to the book without testing the pointer; the factory in TGroupNode therefore
  // passes one.
  TNoteMsg(TNetworkNode &node, TNoteBook *book = nullptr) : TPcNodeMsgBase(node), Book(book) {}
  void SetText(std::string value) { Text = std::move(value); }
  std::string getMsgType() const override { return "tst_note"; }
  // Without the base call the message would go out without the fields published there, and Text
  // would stand alone.
  void PublishFields(TPublishedFields &fields) override {
    TPcMsgBase::PublishFields(fields);
    fields.Add("Text", Text);
  }
  // The sender written down is the PcID carried in the message, not the link it came by: PcID "A1"
  // with Text "1" becomes "A1:1". A forged sender would therefore show up in the book under the
  // forged name.
  void Update() override { Book->Add(PcID + ":" + Text); }

private:
  TNoteBook *Book;
  std::string Text;
};

// The sender's PcID is a parameter of its own and need not be that of `node`, which lets a test
// make an envelope that names somebody else.
std::string NoteEnvelope(TNetworkNode &node, const std::string &pcID, const std::string &text) {
  TNoteMsg note(node);
  note.SetPcID(pcID);
  note.SetText(text);
  return note.getMsg();
}

// The values hang together: a heartbeat every 100 ms gives about ten in each read wait of 1 s, so
// a living link is not dropped for silence, while a silent one is given up quickly. Tests that
// slow the heartbeat down must raise ReadWait if their links are to stay quiet for long.
TNetworkTimings GroupTimings() {
  TNetworkTimings timings = ShortTimings();
  timings.ReadWait = 1s;
  timings.WriteWait = 1s;
  timings.HeartBeatInterval = 100ms;
  timings.LinkStopPoll = 10ms;
  return timings;
}

// One computer of the group.
class TGroupNode {
public:
  // Sets up the identity, the message family and the log, but opens no connection; listening and
  // joining are left to TGroup or to the test.
  TGroupNode(const std::string &ip, const std::string &pcID, TNetworkTimings timings)
      : Node(LoopbackSettings(ip), Links.Links(), timings) {
    TPcInfo &pcInfo = Node.Model.PcInfo;
    pcInfo.PcID.Set(pcID);
    pcInfo.PcName.Set("Name of " + pcID);
    pcInfo.LanIp.Set(ip);
    // The prefix "tst_" leads to this table, and the full type "tst_note" to the message. The
    // lambdas keep `this`, so a TGroupNode must stay where it was built.
    Node.Client.AddMsgFactory([this] {
      auto factory = std::make_unique<TMsgTableFactory>("tst_");
      factory->AddType("tst_note", [this] { return std::make_unique<TNoteMsg>(Node, &Notes); });
      return factory;
    });
    // Received() recognises a line by its "received {" beginning, so the marks must be on before
    // the first line is exchanged.
    Node.LineLog.SetSink(&Log);
    Node.LineLog.IsMarkReceive = true;
    Node.LineLog.IsMarkSend = true;
  }
  // The node is stopped before the members go, while the book, the log and the links it reports to
  // still exist.
  ~TGroupNode() { Node.StopRun(); }

  // Fills in this computer's own PcID as the sender. The server relays a message only when the
  // sender it names matches the link, so a note without it would reach nobody.
  void Note(const std::string &text) {
    TNoteMsg note(Node);
    note.SetPcID(Node.Model.PcInfo.PcID.get());
    note.SetText(text);
    Node.Client.SendMsgToAll(note);
  }
  // Goes through the server as well, even when `pcID` is this computer's own.
  void NoteTo(const std::string &pcID, const std::string &text) {
    TNoteMsg note(Node);
    note.SetPcID(Node.Model.PcInfo.PcID.get());
    note.SetText(text);
    Node.Client.SendMsgToPc(pcID, note);
  }
  // Lines this computer's link received that hold `text`.
  size_t Received(const std::string &text) {
    // Counts lines, not occurrences: a line holding the text twice adds one. The search for
    // "received {" at position 0 leaves out sent lines that hold the same text.
    size_t count = 0;
    for (const auto &line : Log.Lines())
      count += line.rfind("received {", 0) == 0 && line.find(text) != std::string::npos;
    return count;
  }
  // Asks this computer's own list, so each node answers with what it has been told itself; two
  // nodes may differ for a moment.
  bool IsOnline(const std::string &pcID) {
    return MyNetPcInfoReadUtil::ReadIsOnline(Node.Model.NetPcInfo, pcID);
  }

  // The order of these members matters. Node is built from Links and is given pointers to Notes
  // and Log, so it is declared last: it is built after them and destroyed before them.
  TTestLinks Links;
  TNoteBook Notes;
  TRecordingLineSink Log;
  TNetworkNode Node;
};

// A socket through the opening handshake to a listener, as `type`.
std::unique_ptr<TTcpSocket> OpenTo(const TSocketSetup &setup, TNetworkNode &server,
                                   const char *type) {
  auto socket = std::make_unique<TTcpSocket>(setup);
  TMyTcpConn conn(*socket);
  // The port is asked of the running listener, as the server listens on "0" and has no fixed
  // number. The listener must be started first.
  conn.SetConnSocket(server.Settings.ListenAddress, std::to_string(server.Listener.getLanPort()));
  conn.SetConnType(type);
  // A refused or failed handshake gives null, and the socket closes as the local pointer goes out
  // of scope.
  return conn.Conn() ? std::move(socket) : nullptr;
}

// Two steps: the general opening as a server connection, then the group join on the same socket.
// If the opening fails, ConnectServer is not called with a null socket.
bool JoinServer(TGroupNode &joiner, TGroupNode &server) {
  auto socket = OpenTo(joiner.Node.SocketSetup, server.Node, ConnType::Server);
  return socket && joiner.Node.Client.ConnectServer(socket);
}

// A, the server, with B and C, every one joined and seen online by all.
class TGroup {
public:
  explicit TGroup(TNetworkTimings timings = GroupTimings())
      : A("127.0.0.2", "A1", timings), B("127.0.0.3", "B2", timings),
        C("127.0.0.4", "C3", timings) {
    // Port "0" lets the system pick a free one, so that test runs side by side don't collide. The
    // number exists only from here on and is then copied into A's model.
    EXPECT_TRUE(A.Node.Listener.StartListenLan("0"));
    A.Node.Model.PcInfo.LanPort.Set(std::to_string(A.Node.Listener.getLanPort()));
    // A must hold the server role before the first join, because a joiner asks whether it has
    // reached a server and gives up if not.
    A.Node.Server.BeServer();
    // A joins its own server over loopback like the others. That is why getClientCount() is 3 for
    // this group and why A gets relayed messages too.
    for (TGroupNode *node : Nodes())
      EXPECT_TRUE(JoinServer(*node, A)) << node->Node.Model.PcInfo.PcID.get();
    // Waits for all nine pairs, each node seeing A1, B2 and C3, so that no test begins with
    // announcements still under way that would blur its counts.
    for (TGroupNode *node : Nodes())
      for (const char *pcID : {"A1", "B2", "C3"})
        EXPECT_TRUE(Eventually([&] { return node->IsOnline(pcID); }))
            << pcID << " seen online by " << node->Node.Model.PcInfo.PcID.get();
  }
  // The pointers lead into this group and are good only while it lives. A comes first, so the
  // server joins before its clients.
  std::vector<TGroupNode *> Nodes() { return {&A, &B, &C}; }

  // Members are destroyed in reverse order, so C and B stop before A, and the server is the last
  // to go.
  TGroupNode A, B, C;
};

// A computer that joins by hand on a plain socket and then does only what
// the test tells it.
class TRawMember {
public:
  // RcvBuf > 0: the socket's receive buffer, set before it connects.
  TRawMember(TGroupNode &server, const std::string &pcID, int rcvBuf = 0) : PcID(pcID) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A small buffer makes the peer's side fill soon once the test stops reading, so the server's
    // writes get stuck after little data.
    if (rcvBuf > 0)
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvBuf, sizeof rcvBuf);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Node.Listener.getLanPort());
    ::inet_pton(AF_INET, server.Node.Settings.ListenAddress.c_str(), &address.sin_addr);
    // On failure Socket stays null and IsJoined false. SendAll and SendTo use Socket without a
    // test, so a test must assert IsJoined first.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
      ::close(fd);
      return;
    }
    Socket = std::make_unique<TTcpSocket>(Setup, fd);
    TTcpConnInfo info;
    info.ConnType = ConnType::Server;
    // The server speaks first and the two sides take turns: an OK, our connection type, a second
    // OK, then whether it is a server. The || chain keeps that order and stops at the first wrong
    // answer, leaving IsJoined false.
    if (MySocketUtil::RevJsonStr(*Socket) != "OK" || !MySocketUtil::SendData(*Socket, info.getMsg()) ||
        MySocketUtil::RevJsonStr(*Socket) != "OK" || !MySocketUtil::RevJsonBool(*Socket))
      return;
    MySocketUtil::SendJsonStr(*Socket, "IsConnectToServer", false);
    // The check asks whether the PcID is already in the group; a true answer ends the join, since
    // the ID is taken. Only after a false one is the ID entered, and the server information that
    // comes back confirms the membership.
    MySocketUtil::SendJsonStr(*Socket, "PcID_Check", pcID);
    if (MySocketUtil::RevJsonBool(*Socket))
      return;
    MySocketUtil::SendJsonStr(*Socket, "PcID_Enter", pcID);
    IsJoined = MySocketUtil::RevData(*Socket).find("ServerInfo") != std::string::npos;
  }

  // A relay to all of an envelope as it stands.
  bool SendAll(const std::string &envelope) {
    // The envelope is not looked at, so a malformed or forged one goes out unchanged. True means
    // that bytes were written, not that the server passed the message on.
    return MySocketUtil::SendString(
               *Socket, MyWireJson::getMsg(ServerMsgType::SendAll,
                                           MyWireJson::getObject({{"SendMsgStr", envelope}}))) > 0;
  }
  // The same relay with a target: the server reads TargetPcID, while the envelope inside still
  // names its sender separately.
  bool SendTo(const std::string &pcID, const std::string &envelope) {
    return MySocketUtil::SendString(
               *Socket, MyWireJson::getMsg(ServerMsgType::SendPc,
                                           MyWireJson::getObject({{"SendMsgStr", envelope},
                                                                  {"TargetPcID", pcID}}))) > 0;
  }

  std::string PcID;
  bool IsJoined = false;
  std::unique_ptr<TTcpSocket> Socket;

private:
  TNetworkSettings Settings;
  TNetworkTimings Timings = GroupTimings();
  TLineLog LineLog;
  TTestEditionNotices Notices;
  TSocketSetup Setup{Settings, Timings, LineLog, Notices.Notices};
};

// ---- relays -----------------------------------------------------------------------

TEST(GroupRelay, AMessageToAllReachesEveryComputerOnceAndInOrder) {
  TGroup group;
  for (const char *text : {"1", "2", "3"})
    group.A.Note(text);
  group.B.Note("from B");
  for (TGroupNode *node : group.Nodes()) {
    // Three notes of A and one of B make four. The wait must come before "end" is sent, because
    // B's note travels on another link and could otherwise arrive after it.
    EXPECT_TRUE(node->Notes.WaitCount(4, 5s));
    // Nothing more comes after a message that went out behind them.
    group.A.NoteTo(node->Node.Model.PcInfo.PcID.get(), "end");
    EXPECT_TRUE(node->Notes.WaitFor("A1:end", 5s));
    std::vector<std::string> fromA, fromB;
    // Split by sender because order is kept within one link only; where B's note falls among A's
    // is left to chance.
    for (const std::string &note : node->Notes.All())
      (note.rfind("A1:", 0) == 0 ? fromA : fromB).push_back(note);
    EXPECT_EQ(fromA, (std::vector<std::string>{"A1:1", "A1:2", "A1:3", "A1:end"}));
    EXPECT_EQ(fromB, (std::vector<std::string>{"B2:from B"}));
  }
}

TEST(GroupRelay, AMessageToOneComputerReachesItAloneAndOneToAnUnknownIDNobody) {
  TGroup group;
  group.A.NoteTo("B2", "for B");
  group.A.NoteTo("ZZ", "for nobody");
  group.C.NoteTo("C3", "for C itself");
  // Sent last on A's link, so once it has arrived, the earlier notes of A have been dealt with and
  // a stray copy would already be in the book.
  group.A.Note("end");
  for (TGroupNode *node : group.Nodes())
    EXPECT_TRUE(node->Notes.WaitFor("A1:end", 5s));
  // C's own message comes on its own link, in no order with A's.
  EXPECT_TRUE(group.C.Notes.WaitFor("C3:for C itself", 5s));
  EXPECT_EQ(group.A.Notes.All(), (std::vector<std::string>{"A1:end"}));
  EXPECT_EQ(group.B.Notes.All(), (std::vector<std::string>{"A1:for B", "A1:end"}));
  // C's two notes come from different links and may arrive either way round, so each is counted,
  // and the total of 2 rules out a third.
  auto c = group.C.Notes.All();
  EXPECT_EQ(std::count(c.begin(), c.end(), "C3:for C itself"), 1);
  EXPECT_EQ(std::count(c.begin(), c.end(), "A1:end"), 1);
  EXPECT_EQ(c.size(), 2u);
}

TEST(GroupRelay, AMessageNamingAnotherSenderThanItsLinkReachesNobody) {
  TGroup group;
  TRawMember x(group.A, "X");
  ASSERT_TRUE(x.IsJoined);
  // Three envelopes that must not pass: a sender "Y" on the link of X, the target's own name as
  // sender, and a body that names no sender.
  ASSERT_TRUE(x.SendAll(NoteEnvelope(group.A.Node, "Y", "forged to all")));
  ASSERT_TRUE(x.SendTo("B2", NoteEnvelope(group.A.Node, "B2", "forged to B")));
  ASSERT_TRUE(x.SendAll(MyWireJson::getMsg("tst_note", "no body")));
  // The honest note follows on the same link. Its arrival shows that the three before it were
  // handled, and also that they did not cost X its link.
  ASSERT_TRUE(x.SendAll(NoteEnvelope(group.A.Node, "X", "honest")));
  for (TGroupNode *node : group.Nodes()) {
    EXPECT_TRUE(node->Notes.WaitFor("X:honest", 5s));
    EXPECT_EQ(node->Notes.All(), (std::vector<std::string>{"X:honest"}));
  }
}

TEST(GroupRelay, TheEndOfALinkThatIsNotItsPcIDsEntryRemovesNothing) {
  TGroup group;
  // A link of B2 that never was the entry, as one left from an earlier
  // join would be.
  TServerLink stale(group.A.Node, "B2", std::make_unique<TTcpSocket>(group.A.Node.SocketSetup));
  // The end is reported with the link object, not just the PcID. The entry for B2 belongs to a
  // different link, so it must stay, along with the count of 3.
  group.A.Node.Server.ClientLostConn(stale);
  EXPECT_TRUE(group.A.Node.Server.IsLinked("B2"));
  EXPECT_EQ(group.A.Node.Server.getClientCount(), 3);
  // Goes out after an offline message would have, so the check that C heard none is made when one
  // would have had time to arrive.
  group.A.Note("after");
  for (TGroupNode *node : group.Nodes())
    EXPECT_TRUE(node->Notes.WaitFor("A1:after", 5s));
  EXPECT_TRUE(group.C.IsOnline("B2")) << "nobody was told B2 went offline";
  EXPECT_EQ(group.C.Received("pst_Ofl"), 0u);
  group.A.NoteTo("B2", "still linked");
  EXPECT_TRUE(group.B.Notes.WaitFor("A1:still linked", 5s));
}

TEST(GroupRelay, TenThousandMessagesFromEightThreadsArriveInEachThreadsOrder) {
  // No heartbeat in between: exactly as many lines as the send list holds.
  TNetworkTimings timings = GroupTimings();
  // Without heartbeats the idle links of A and C carry nothing, so the read wait is raised as
  // well; at 1 s they could be dropped in the middle of the run.
  timings.HeartBeatInterval = std::chrono::hours(1);
  timings.ReadWait = 30s;
  TGroup group(timings);
  // 8 threads with 1250 notes each make the 10000 messages, all sent through B's single link.
  constexpr int Threads = 8;
  constexpr int PerThread = 1250;
  std::vector<std::thread> senders;
  for (int t = 0; t < Threads; ++t)
    senders.emplace_back([&group, t] {
      for (int i = 0; i < PerThread; ++i)
        group.B.Note(std::to_string(t) + "." + std::to_string(i));
    });
  for (auto &sender : senders)
    sender.join();
  for (TGroupNode *node : group.Nodes()) {
    ASSERT_TRUE(node->Notes.WaitCount(Threads * PerThread, 60s))
        << node->Notes.All().size() << " arrived";
    std::vector<int> next(Threads, 0);
    size_t outOfOrder = 0;
    for (const std::string &note : node->Notes.All()) {
      const auto dot = note.find('.');
      // A note reads "B2:3.17": the first three characters are the sender, the dot is at index 4,
      // so the thread is "3" and the running number 17.
      const int t = std::stoi(note.substr(3, dot - 3));
      // Compares with the number expected next from that thread, then moves on by one. For
      // "B2:3.17" next[3] must be 17 and becomes 18; a lost or swapped note shows up as a
      // mismatch.
      outOfOrder += std::stoi(note.substr(dot + 1)) != next[static_cast<size_t>(t)]++;
    }
    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(next, std::vector<int>(Threads, PerThread));
  }
  // A send list that overflowed would have ended its link and asked for a restart, so zero
  // restarts shows that the load stayed within the bound.
  for (TGroupNode *node : group.Nodes())
    EXPECT_EQ(node->Links.RestartCount(), 0u);
}

// ---- presence and heartbeat -------------------------------------------------------

TEST(GroupPresence, EachComputerIsAnsweredAndToldWhereTheOthersAreAndAMobileDeviceGetsTheBox) {
  TGroup group;
  // C announced itself to all and was answered by each: its own answer
  // too.
  EXPECT_TRUE(Eventually([&] { return group.C.Received(R"("MsgType":"pst_bol")") == 3; }));
  // None of them was reached at an address yet.
  auto notes = group.B.Links.Notes();
  // The note ends in an address and a bare ":" because C has set its LAN address but no LAN port
  // and no Internet address; the missing parts stay empty.
  EXPECT_NE(std::find(notes.begin(), notes.end(), "confirm C3 127.0.0.4: :"), notes.end())
      << ::testing::PrintToString(notes);

  TRawMember phone(group.A, "P7");
  ASSERT_TRUE(phone.IsJoined);
  TPcOnlineMsg online(group.A.Node);
  online.SetPcID("P7");
  online.SetPcName("Phone");
  online.SetLanSocket("127.0.0.9", "9595");
  online.SetDeviceType("ios");
  // Announced through the relay, as a real device would do it. The PcID matches the link of P7,
  // without which the server would drop it.
  ASSERT_TRUE(phone.SendAll(online.getMsg()));
  for (TGroupNode *node : group.Nodes()) {
    EXPECT_TRUE(Eventually([&] { return node->IsOnline("P7"); }));
    EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsIos(node->Node.Model.NetPcInfo, "P7"));
    auto seen = node->Links.Notes();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "mobile P7"), seen.end());
  }
}

TEST(GroupPresence, TheHeartBeatTellsEveryoneThisComputerAndTheRoomOfItsStorageFolders) {
  TNetworkTimings timings = GroupTimings();
  // With an hour between beats the timer stays quiet during the test, so RunNow below gives
  // exactly one heartbeat to count.
  timings.HeartBeatInterval = std::chrono::hours(1);
  TGroup group(timings);
  TTempFolder folder;
  group.B.Links.SetCloudPaths({folder.Path()});
  ASSERT_TRUE(group.B.Links.Timer.RunNow(NetworkTimerJob::ClientHeartBeat));
  // The body is JSON inside a JSON string, so the path is escaped twice, once for each level. The
  // text stops before the number, since free space changes from moment to moment.
  const std::string space =
      R"({"MsgType":"nb_sas","MsgStr":"{\"PcID\":\"B2\",\"CloudPath\":\")" +
      MyWireJson::EscapeStr(MyWireJson::EscapeStr(folder.Path())) + R"(\",\"AvailableSpace\":\")";
  // The whole envelope is matched, not just the type. In the wrapped form that the server takes in
  // for relaying, these quotes are escaped once more, so it would not count as a delivery.
  const std::string heartBeat = R"({"MsgType":"pst_hb","MsgStr":"{\"PcID\":\"B2\"}"})";
  for (TGroupNode *node : group.Nodes()) {
    EXPECT_TRUE(Eventually([&] { return node->Received(space) == 1; }));
    EXPECT_EQ(node->Received(heartBeat), 1u);
  }
  EXPECT_GT(MyHardDisk::getHardDiskFreeSize(folder.Path()), 0);

  group.B.Node.Client.StopRun();
  EXPECT_FALSE(group.B.Links.Timer.HasTimer(NetworkTimerJob::ClientHeartBeat));
  // The timer is gone after StopRun, so the beat is triggered by hand to show that the stopped
  // client sends nothing even then.
  MyClientOnTimerApi::SendHeartBeat(group.B.Node);
  group.A.Note("after");
  EXPECT_TRUE(group.C.Notes.WaitFor("A1:after", 5s));
  EXPECT_EQ(group.C.Received(heartBeat), 1u) << "no heartbeat after the stop";
}

// ---- slow, stuck and lost links ---------------------------------------------------

TEST(GroupLinks, AJoinerSilentForTheWholeReadWaitHoldsUpNobody) {
  TGroup group;
  const std::string port = std::to_string(group.A.Node.Listener.getLanPort());
  TTcpConnInfo info;
  info.ConnType = ConnType::Server;
  auto silent = TFakePeer::Connect("127.0.0.2", group.A.Node.Listener.getLanPort(),
                                   TPeerScript()
                                       .Within(10s)
                                       .Expect(J("ConnResult", "OK"))
                                       .Send(info.getMsg())
                                       .Expect(J("ConnEdition", "OK"))
                                       .Expect(J("IsServer", "-1"))
                                       .Read());
  // The server's half now waits for an answer that never comes.
  ASSERT_TRUE(silent->WaitLines(4, 5s));
  // Counts the beats of all three computers as B receives them, roughly 30 a second; the 10 asked
  // for below leaves room for a slow machine.
  const size_t before = group.B.Received("pst_hb");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(silent->WaitDone(10s));
  // The clock starts a little after the server began to wait, so 0.9 s is asked for instead of the
  // full 1 s.
  EXPECT_GE(SecondsSince(start), 0.9) << "the join waited its whole read wait";
  EXPECT_EQ(silent->Transcript().back(), "< closed");
  // Meanwhile heartbeats went round every 100 ms and no link was lost.
  EXPECT_GE(group.B.Received("pst_hb") - before, 10u);
  EXPECT_EQ(group.A.Node.Server.getClientCount(), 3);
  for (TGroupNode *node : group.Nodes())
    EXPECT_EQ(node->Links.RestartCount(), 0u);
}

TEST(GroupLinks, APeerThatStopsReadingIsDroppedWhileTheOthersGoOnReceiving) {
  TGroup group;
  TRawMember x(group.A, "X", 4096);
  ASSERT_TRUE(x.IsJoined);
  const std::string padding(1000, 'p');
  size_t sent = 0;
  const auto start = std::chrono::steady_clock::now();
  // Bursts of notes until the server gives up on the one that does not
  // read; X keeps talking, so it is not dropped for silence.
  for (int burst = 0; burst < 2000 && group.A.Node.Server.IsLinked("X"); ++burst) {
    // One line per burst is enough, as long as a burst takes less than the read wait.
    ASSERT_TRUE(x.SendAll(NoteEnvelope(group.A.Node, "X", "still here")));
    for (int i = 0; i < 100; ++i)
      group.A.Note(std::to_string(sent++) + padding);
    // Holds the next burst back until C has the last note of this one: after the first burst
    // `sent` is 100 and the awaited note begins "A1:99". So C never falls far behind, and only X
    // builds up a backlog.
    ASSERT_TRUE(group.C.Notes.WaitFor("A1:" + std::to_string(sent - 1) + padding, 5s))
        << "C stalled after " << sent;
  }
  EXPECT_FALSE(group.A.Node.Server.IsLinked("X")) << "after " << SecondsSince(start) << " s";
  const std::string offline = R"({"MsgType":"pst_Ofl","MsgStr":"{\"PcID\":\"X\"}"})";
  for (TGroupNode *node : group.Nodes())
    EXPECT_TRUE(Eventually([&] { return node->Received(offline) == 1; }));
  group.A.Note("after");
  for (TGroupNode *node : group.Nodes())
    EXPECT_TRUE(node->Notes.WaitFor("A1:after", 5s));
  EXPECT_EQ(group.A.Node.Server.getClientCount(), 3);
}

TEST(GroupLinks, WhenTheServerStopsEveryClientAsksForARestartAtOnceAndNobodyIsAnnouncedOffline) {
  TGroup group;
  const auto start = std::chrono::steady_clock::now();
  group.A.Node.Server.ServerLostConn();
  EXPECT_EQ(group.A.Node.Server.getClientCount(), 0);
  EXPECT_FALSE(group.A.Node.Server.getIsBeServer());
  for (TGroupNode *node : group.Nodes()) {
    auto restarts = node->Links.WaitRestarts(1, 5s);
    ASSERT_EQ(restarts.size(), 1u) << node->Node.Model.PcInfo.PcID.get();
    // 0.1 s is far below the read wait of 1 s, so the clients must have noticed the closed links
    // and not a silence that ran out.
    EXPECT_LT(std::chrono::duration<double>(restarts[0] - start).count(), 0.1);
    EXPECT_EQ(node->Received("pst_Ofl"), 0u);
  }
  // Searches A's whole log, sent lines included, so an announcement that was written but never
  // arrived would be found too.
  for (const auto &line : group.A.Log.Lines())
    EXPECT_EQ(line.find("pst_Ofl"), std::string::npos) << line;
}

TEST(GroupLinks, AClientWhoseSendListOverflowsDropsItsLinkAndTheNetworkRestarts) {
  TNetworkTimings timings = GroupTimings();
  // Both waits are far longer than the test should take, so a timeout can't be what ends the link.
  timings.ReadWait = 30s;
  timings.WriteWait = 30s;
  TGroupNode client("127.0.0.3", "B2", timings);
  // A server that takes the join and then reads nothing.
  TServerInfoMsg info;
  info.ServerPcID = "S0";
  // Plays the server's half of the join only: the client connects its socket directly, so there is
  // no opening handshake. It answers that it is a server, reads the request and the PcID, says the
  // ID is free, reads the entry and sends its information.
  auto server = TFakePeer::Listen(TPeerScript()
                                      .Send(J("IsServer", "-1"))
                                      .Read()
                                      .Read()
                                      .Send(J("IsExistClient", "0"))
                                      .Read()
                                      .Send(info.getMsg())
                                      .Stall(),
                                  "127.0.0.2");
  auto socket = std::make_unique<TTcpSocket>(client.Node.SocketSetup);
  ASSERT_TRUE(socket->Connect("127.0.0.2", std::to_string(server->Port())));
  ASSERT_TRUE(client.Node.Client.ConnectServer(socket));
  // Fewer bytes than the writer's byte bound: the line count drops it.
  const std::string padding(2000, 'p');
  // Stops as soon as a restart is asked for; the 20000 only keeps the loop finite if none ever is.
  for (int i = 0; i < 20000 && client.Links.RestartCount() == 0; ++i)
    client.Note(padding);
  // Long before the read wait would have ended the link.
  EXPECT_EQ(client.Links.WaitRestarts(1, 5s).size(), 1u);
}

// A node in a child process that joins the server named by the
// environment and then lives on until it is ended.
TEST(GroupChild, DISABLED_JoinsTheServerNamedByTheEnvironment) {
  // The DISABLED_ prefix keeps this test out of normal runs. The stopped-client test below starts
  // it in a second process and passes the port this way.
  const char *port = std::getenv("VAULTMOOR_TEST_SERVER_PORT");
  ASSERT_NE(port, nullptr);
  TTestLinks links;
  TNetworkNode node(LoopbackSettings("127.0.0.5"), links.Links(), GroupTimings());
  node.Model.PcInfo.PcID.Set("K9");
  node.Model.PcInfo.PcName.Set("Kay");
  auto socket = std::make_unique<TTcpSocket>(node.SocketSetup);
  TMyTcpConn conn(*socket);
  conn.SetConnSocket("127.0.0.2", port);
  conn.SetConnType(ConnType::Server);
  ASSERT_TRUE(conn.Conn());
  ASSERT_TRUE(node.Client.ConnectServer(socket));
  // The parent waits for exactly this text, so it is printed only after the join succeeded and is
  // flushed at once.
  std::fprintf(stderr, "child joined\n");
  std::fflush(stderr);
  TWakeSignal never;
  // Nothing sets this signal, so it is a plain wait, with 120 s as the limit after which a child
  // left behind ends by itself.
  never.WaitFor(120s);
  node.StopRun();
}

TEST(GroupLinks, AStoppedClientProcessIsDroppedAfterTheReadWaitAndTheOthersAreTold) {
  TGroup group;
  // Runs this same test program again, with the filter narrowed to the one disabled test.
  TChildProcess child(SelfPath(),
                      {"--gtest_also_run_disabled_tests",
                       "--gtest_filter=GroupChild.DISABLED_JoinsTheServerNamedByTheEnvironment"},
                      {{"VAULTMOOR_TEST_SERVER_PORT",
                        std::to_string(group.A.Node.Listener.getLanPort())}});
  ASSERT_TRUE(child.WaitForLine("child joined", 30s));
  for (TGroupNode *node : group.Nodes())
    ASSERT_TRUE(Eventually([&] { return node->IsOnline("K9"); }));
  // Its heartbeats kept it linked; stopped, it falls silent.
  child.Signal(SIGSTOP);
  // A stopped process keeps its sockets open, so the server sees no closed connection and can only
  // notice the silence.
  const auto start = std::chrono::steady_clock::now();
  for (TGroupNode *node : group.Nodes())
    EXPECT_TRUE(Eventually([&] { return !node->IsOnline("K9"); }, 10s));
  // The read wait runs from the last line received, which may be a heartbeat sent up to 100 ms
  // before the stop: 1 s less 0.1 s is 0.9 s, and the rest is slack.
  EXPECT_GE(SecondsSince(start), 0.8);
  const std::string offline = R"({"MsgType":"pst_Ofl","MsgStr":"{\"PcID\":\"K9\"}"})";
  for (TGroupNode *node : group.Nodes())
    EXPECT_EQ(node->Received(offline), 1u);
  EXPECT_FALSE(group.A.Node.Server.IsLinked("K9"));
  // SIGKILL ends even a stopped process, where a milder signal would stay pending until it was
  // continued.
  child.Signal(SIGKILL);
  EXPECT_TRUE(child.WaitExit(30s).has_value());
  for (TGroupNode *node : group.Nodes())
    EXPECT_EQ(node->Links.RestartCount(), 0u);
}

} // namespace
} // namespace vm
