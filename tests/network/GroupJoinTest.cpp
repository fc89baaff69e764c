// The join that turns an opened connection into a group link, both halves
// against a scripted peer: the lines of a join that succeeds, and every
// way it fails. A half that fails leaves the connection to its caller.

#include "network/MySocketUtil.h"
#include "network/NetworkNode.h"
#include "network/WireJson.h"

#include "tests/network/NetworkTestSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

#include <thread>

namespace vm {
namespace {

using namespace test;

// One line of the protocol as both sides write it, with the value as a string. In these joins "-1"
// stands for yes and "0" for no.
std::string J(const std::string &key, const std::string &value) {
  return MyWireJson::getMsg(key, value);
}

// Takes the first list by value, so the shared beginning of a transcript can be extended in place.
std::vector<std::string> plus(std::vector<std::string> lines, std::vector<std::string> more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// One way a join goes: the peer's script and the transcript it leaves.
struct TJoinCase {
  std::string Name;
  TPeerScript Script;
  // As the peer sees it: "> " a line it sent, "< " a line it received, "< closed" the end of the
  // connection.
  std::vector<std::string> Transcript;
};

TNetworkTimings JoinTimings() {
  TNetworkTimings timings = ShortTimings();
  // Each silent step costs a test this wait, and the silence test measures against it.
  timings.ReadWait = 500ms;
  return timings;
}

// Written out by hand to fix the order of the keys and the nesting: MsgStr is JSON inside a
// string, so its quotes are escaped. The values are those that the GroupJoin and ServerJoin
// constructors set, and the client tests expect them back from getServerInfo.
const std::string ServerInfoLine =
    R"({"MsgType":"ServerInfo","MsgStr":"{\"ServerPcID\":\"S0\",\"ServerLanIp\":\"127.0.0.1\",)"
    R"(\"ServerLanPort\":\"9595\",\"ServerInternetIp\":\"198.51.100.7\",\"ServerInternetPort\":\"9596\"}"})";

// The first line the joined client sends: its "pst_ol" to all, wrapped for
// the relay.
const std::string OnlineToAllLine =
    R"({"MsgType":"SendClientMsg_SendAll","MsgStr":"{\"SendMsgStr\":\"{\\\"MsgType\\\":\\\"pst_ol\\\",)"
    R"(\\\"MsgStr\\\":\\\"{\\\\\\\"PcID\\\\\\\":\\\\\\\"C1\\\\\\\",\\\\\\\"PcName\\\\\\\":\\\\\\\"Carol\\\\\\\",)"
    R"(\\\\\\\"LanIp\\\\\\\":\\\\\\\"127.0.0.1\\\\\\\",\\\\\\\"LanPort\\\\\\\":\\\\\\\"9595\\\\\\\",)"
    R"(\\\\\\\"InternetIp\\\\\\\":\\\\\\\"\\\\\\\",\\\\\\\"InternetPort\\\\\\\":\\\\\\\"\\\\\\\",)"
    R"(\\\\\\\"DeviceType\\\\\\\":\\\\\\\"pc\\\\\\\"}\\\"}\"}"})";

// One real node joined over loopback TCP to a scripted peer. The node opens the connection in both
// halves; whether it then acts as server or client depends on the call that gets the socket,
// ConnectClient or ConnectServer.
class GroupJoin : public ::testing::Test {
protected:
  GroupJoin() {
    TPcInfo &pcInfo = Node.Model.PcInfo;
    pcInfo.PcID.Set("S0");
    pcInfo.PcName.Set("Sam");
    pcInfo.LanIp.Set("127.0.0.1");
    pcInfo.LanPort.Set("9595");
  }
  ~GroupJoin() override { Node.StopRun(); }

  // The peer listens even when it plays the client, as the join starts only once the connection
  // stands. EXPECT is used because an ASSERT cannot leave a function that returns a value.
  std::unique_ptr<TTcpSocket> ConnectTo(TFakePeer &peer) {
    auto socket = std::make_unique<TTcpSocket>(Node.SocketSetup);
    EXPECT_TRUE(socket->Connect("127.0.0.1", std::to_string(peer.Port())));
    return socket;
  }

  // A failed half: the connection is still the caller's and still open;
  // once the caller frees it, the peer's transcript is complete.
  std::vector<std::string> AfterFailure(TFakePeer &peer, std::unique_ptr<TTcpSocket> &socket) {
    // A join that succeeds empties the caller's pointer, so a null here means the failed half kept
    // or freed the connection. EXPECT does not stop the test, hence the check that follows.
    EXPECT_NE(socket, nullptr);
    if (socket) {
      EXPECT_TRUE(socket->IsConnected());
      // Closing our end is what gives the peer its "< closed"; the transcript is read only after
      // the peer is done.
      socket.reset();
    }
    EXPECT_TRUE(peer.WaitDone(5s));
    return peer.Transcript();
  }

  // Declared before Node, whose links are made from it, and so destroyed after Node.
  TTestLinks Links;
  TNetworkNode Node{LoopbackSettings(), Links.Links(), JoinTimings()};
};

// ---- the server half --------------------------------------------------------------

class ServerJoin : public GroupJoin {
protected:
  ServerJoin() {
    Node.Model.PcInfo.InternetIp.Set("198.51.100.7");
    Node.Model.PcInfo.InternetPort.Set("9596");
    // Without this the node answers "IsServer" with "0" and the join ends there, as the test of a
    // computer that is not server shows.
    Node.Server.BeServer();
  }

  // The client's lines up to its "PcID_Check".
  static TPeerScript ClientUpToCheck(const std::string &pcID) {
    // The server speaks first, so the script begins by expecting its line. The ID is a parameter
    // because the tests also send ones that must be refused.
    return TPeerScript()
        .Within(5s)
        .Expect(J("IsServer", "-1"))
        .Send(J("IsConnectToServer", "0"))
        .Send(J("PcID_Check", pcID));
  }
  // Ends with Silent, not Close, so the connection stays up and the link can be looked at.
  static TPeerScript WholeClient(const std::string &pcID) {
    return ClientUpToCheck(pcID)
        .Expect(J("IsExistClient", "0"))
        .Send(J("PcID_Enter", pcID))
        .Expect(ServerInfoLine)
        .Silent();
  }
  // The transcript of ClientUpToCheck; the two must change together.
  static std::vector<std::string> ClientLinesUpToCheck(const std::string &pcID) {
    return {"< " + J("IsServer", "-1"), "> " + J("IsConnectToServer", "0"),
            "> " + J("PcID_Check", pcID)};
  }
};

TEST_F(ServerJoin, AJoinThatSucceedsMakesALinkThatOwnsTheConnection) {
  // Holds the peers until the end, so that all three links still stand when the clients are
  // counted.
  std::vector<std::unique_ptr<TFakePeer>> peers;
  // A short ID, one of 64 characters, the longest allowed since 65 are refused below, and one with
  // a letter outside ASCII.
  for (const std::string &pcID :
       std::vector<std::string>{"K9", std::string(64, 'B'), "Zo\xC3\xAB"}) {
    auto peer = TFakePeer::Listen(WholeClient(pcID));
    auto socket = ConnectTo(*peer);
    // The socket goes in by reference and is taken over only on success.
    ASSERT_TRUE(Node.Server.ConnectClient(socket)) << pcID;
    EXPECT_EQ(socket, nullptr) << "the link holds the connection";
    EXPECT_TRUE(Node.Server.IsLinked(pcID));
    // The server info is the link's first line.
    EXPECT_TRUE(peer->WaitLines(6, 5s));
    // Six lines in all: three up to the check and three after it. They are waited for above, as
    // the peer may read the server info only after ConnectClient has returned.
    std::vector<std::string> expected = ClientLinesUpToCheck(pcID);
    expected.insert(expected.end(), {"< " + J("IsExistClient", "0"), "> " + J("PcID_Enter", pcID),
                                     "< " + ServerInfoLine});
    EXPECT_EQ(peer->Transcript(), expected) << pcID;
    EXPECT_TRUE(peer->Failures().empty());
    peers.push_back(std::move(peer));
  }
  EXPECT_EQ(Node.Server.getClientCount(), 3);
}

// The link of "X1" serves twice: it makes the case of the duplicate ID, and it must outlive the
// failures of the others.
TEST_F(ServerJoin, EachFailureLeavesTheConnectionToTheCallerAndMakesNoLink) {
  // A link of "X1" stands already.
  auto first = TFakePeer::Listen(WholeClient("X1"));
  auto firstSocket = ConnectTo(*first);
  ASSERT_TRUE(Node.Server.ConnectClient(firstSocket));

  // In the last case the ID passes the check as "X2" but enters as "X3". The server sends nothing
  // more, and neither ID gets a link. Each "< closed" comes from AfterFailure freeing the socket,
  // not from the join.
  const std::vector<TJoinCase> cases = {
      {"already joined elsewhere",
       TPeerScript().Within(5s).Expect(J("IsServer", "-1")).Send(J("IsConnectToServer", "-1")).Read(),
       {"< " + J("IsServer", "-1"), "> " + J("IsConnectToServer", "-1"), "< closed"}},
      {"a PC ID with a link", ClientUpToCheck("X1").Expect(J("IsExistClient", "-1")).Read(),
       plus(ClientLinesUpToCheck("X1"), {"< " + J("IsExistClient", "-1"), "< closed"})},
      {"entered with another PC ID",
       ClientUpToCheck("X2").Expect(J("IsExistClient", "0")).Send(J("PcID_Enter", "X3")).Read(),
       plus(ClientLinesUpToCheck("X2"),
            {"< " + J("IsExistClient", "0"), "> " + J("PcID_Enter", "X3"), "< closed"})},
  };
  for (const TJoinCase &c : cases) {
    auto peer = TFakePeer::Listen(c.Script);
    auto socket = ConnectTo(*peer);
    EXPECT_FALSE(Node.Server.ConnectClient(socket)) << c.Name;
    EXPECT_EQ(AfterFailure(*peer, socket), c.Transcript) << c.Name;
  }
  EXPECT_EQ(Node.Server.getClientCount(), 1) << "the standing link is untouched";
  for (const char *pcID : {"X2", "X3"})
    EXPECT_FALSE(Node.Server.IsLinked(pcID));
  EXPECT_TRUE(Node.Server.IsLinked("X1"));
}

// Each case stops one step later than the one before, and each time the server must wait and then
// give up.
TEST_F(ServerJoin, AClientSilentAtAnyStepRunsOutTheReadWaitAndMakesNoLink) {
  // The second transcript has no "< closed": its single Read is used up by the refusal, and the
  // script ends there.
  const std::vector<TJoinCase> cases = {
      {"silent after the server's first line",
       TPeerScript().Within(5s).Expect(J("IsServer", "-1")).Read(),
       {"< " + J("IsServer", "-1"), "< closed"}},
      {"silent after IsConnectToServer",
       TPeerScript().Within(5s).Expect(J("IsServer", "-1")).Send(J("IsConnectToServer", "0")).Read(),
       // The missing PC ID is refused.
       {"< " + J("IsServer", "-1"), "> " + J("IsConnectToServer", "0"),
        "< " + J("IsExistClient", "-1")}},
      {"silent after IsExistClient", ClientUpToCheck("X4").Expect(J("IsExistClient", "0")).Read(),
       plus(ClientLinesUpToCheck("X4"), {"< " + J("IsExistClient", "0"), "< closed"})},
  };
  for (const TJoinCase &c : cases) {
    auto peer = TFakePeer::Listen(c.Script);
    auto socket = ConnectTo(*peer);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Node.Server.ConnectClient(socket)) << c.Name;
    // A little under the ReadWait of 500 ms, to leave room for the clock; a join that failed at
    // once would fall below it.
    EXPECT_GE(SecondsSince(start), 0.45) << c.Name;
    EXPECT_EQ(AfterFailure(*peer, socket), c.Transcript) << c.Name;
  }
  EXPECT_EQ(Node.Server.getClientCount(), 0);
}

TEST_F(ServerJoin, APcIDCanJoinAgainOnceItsLinkHasEnded) {
  auto first = TFakePeer::Listen(ClientUpToCheck("R1")
                                     .Expect(J("IsExistClient", "0"))
                                     .Send(J("PcID_Enter", "R1"))
                                     .Expect(ServerInfoLine)
                                     .Close());
  auto socket = ConnectTo(*first);
  ASSERT_TRUE(Node.Server.ConnectClient(socket));
  ASSERT_TRUE(first->WaitDone(5s));
  // The peer being done does not mean that the server has noticed the end yet, so this polls, 1000
  // times 2 ms or about two seconds at least.
  for (int i = 0; i < 1000 && Node.Server.IsLinked("R1"); ++i)
    std::this_thread::sleep_for(2ms);
  EXPECT_FALSE(Node.Server.IsLinked("R1")) << "the ended link is gone";
  // The same ID would get "IsExistClient" "-1" if the old link still counted.
  auto again = TFakePeer::Listen(WholeClient("R1"));
  auto secondSocket = ConnectTo(*again);
  EXPECT_TRUE(Node.Server.ConnectClient(secondSocket));
  EXPECT_TRUE(Node.Server.IsLinked("R1"));
  EXPECT_EQ(Node.Server.getClientCount(), 1);
}

TEST_F(ServerJoin, AJoinIDMustBeWellFormed) {
  // Empty, one character too long, path separators, a colon and control characters. "a\x01" "b" is
  // in two pieces because a hex escape would take the "b" as a further digit.
  const std::vector<std::string> refused = {
      "", std::string(65, 'A'), "a/b", "a\\b", "a:b", std::string("a\x01" "b"), "a\tb", "a\x7f"};
  for (const std::string &pcID : refused) {
    // A malformed ID gets the same "-1" as one that already has a link, so the client cannot tell
    // the two apart.
    auto peer = TFakePeer::Listen(ClientUpToCheck(pcID).Expect(J("IsExistClient", "-1")).Read());
    auto socket = ConnectTo(*peer);
    EXPECT_FALSE(Node.Server.ConnectClient(socket)) << pcID;
    // Called for its effect, the returned transcript is not used: it frees the socket and waits
    // for the peer, so that Failures is complete. Those show whether the refusal came as expected.
    AfterFailure(*peer, socket);
    EXPECT_TRUE(peer->Failures().empty()) << pcID << ": " << ::testing::PrintToString(peer->Failures());
  }
  EXPECT_EQ(Node.Server.getClientCount(), 0);
}

TEST_F(ServerJoin, AComputerThatIsNotServerSaysSoAndStops) {
  TTestLinks links;
  // A second node, as the fixture's own is already server. BeServer is never called on it.
  TNetworkNode notServer(LoopbackSettings(), links.Links(), JoinTimings());
  auto peer = TFakePeer::Listen(TPeerScript().Within(5s).Expect(J("IsServer", "0")).Read());
  // Made by hand because ConnectTo uses the socket setup of the fixture's node.
  auto socket = std::make_unique<TTcpSocket>(notServer.SocketSetup);
  ASSERT_TRUE(socket->Connect("127.0.0.1", std::to_string(peer->Port())));
  EXPECT_FALSE(notServer.Server.ConnectClient(socket));
  EXPECT_EQ(AfterFailure(*peer, socket),
            (std::vector<std::string>{"< " + J("IsServer", "0"), "< closed"}));
  // The fixture's destructor stops only its own node.
  notServer.StopRun();
}

// ---- the client half --------------------------------------------------------------

class ClientJoin : public GroupJoin {
protected:
  // Runs after the GroupJoin constructor and replaces its ID and name; address and port stay.
  // OnlineToAllLine holds these values, with the internet address empty because it is not set
  // here. "S0" is now the peer's ID.
  ClientJoin() {
    Node.Model.PcInfo.PcID.Set("C1");
    Node.Model.PcInfo.PcName.Set("Carol");
  }

  // Now the peer is the server, so it sends first and the node answers with two lines in a row.
  static TPeerScript ServerUpToCheck() {
    return TPeerScript()
        .Within(5s)
        .Send(J("IsServer", "-1"))
        .Expect(J("IsConnectToServer", "0"))
        .Expect(J("PcID_Check", "C1"));
  }
  // The client may announce itself only after the server info, which is the last line of the join.
  static TPeerScript WholeServer() {
    return ServerUpToCheck()
        .Send(J("IsExistClient", "0"))
        .Expect(J("PcID_Enter", "C1"))
        .Send(ServerInfoLine)
        .Expect(OnlineToAllLine)
        .Silent();
  }
  // The transcript of ServerUpToCheck, with the arrows the other way round from the server half.
  static std::vector<std::string> ServerLinesUpToCheck() {
    return {"> " + J("IsServer", "-1"), "< " + J("IsConnectToServer", "0"),
            "< " + J("PcID_Check", "C1")};
  }
};

TEST_F(ClientJoin, AJoinThatSucceedsStandsAsTheLinkAndAnnouncesThisComputer) {
  auto peer = TFakePeer::Listen(WholeServer());
  auto socket = ConnectTo(*peer);
  ASSERT_TRUE(Node.Client.ConnectServer(socket));
  EXPECT_EQ(socket, nullptr);
  EXPECT_TRUE(Node.Client.getIsConnServer());
  // These five values are read out of ServerInfoLine, so they check how the nested JSON is taken
  // apart.
  TServerSocketInfo server = Node.Client.getServerInfo();
  EXPECT_EQ(server.ServerPcID, "S0");
  EXPECT_EQ(server.ServerLanIp, "127.0.0.1");
  EXPECT_EQ(server.ServerLanPort, "9595");
  EXPECT_EQ(server.ServerInternetIp, "198.51.100.7");
  EXPECT_EQ(server.ServerInternetPort, "9596");
  EXPECT_TRUE(Links.Timer.HasTimer(NetworkTimerJob::ClientHeartBeat));

  // The announcement is the link's first line.
  EXPECT_TRUE(peer->WaitLines(7, 5s));
  EXPECT_TRUE(peer->Failures().empty()) << ::testing::PrintToString(peer->Failures());
  // Seven lines: three up to the check, then the answer, the entry, the server info and the
  // announcement.
  std::vector<std::string> expected = ServerLinesUpToCheck();
  expected.insert(expected.end(), {"> " + J("IsExistClient", "0"), "< " + J("PcID_Enter", "C1"),
                                   "> " + ServerInfoLine, "< " + OnlineToAllLine});
  EXPECT_EQ(peer->Transcript(), expected);

  // The network stops: the link ends, and its end asks for no restart.
  Node.Client.ClientLostConn();
  EXPECT_FALSE(Node.Client.getIsConnServer());
  EXPECT_FALSE(Links.Timer.HasTimer(NetworkTimerJob::ClientHeartBeat));
  EXPECT_TRUE(peer->WaitDone(5s));
  // Looked at last, once the peer has seen the connection end.
  EXPECT_EQ(Links.RestartCount(), 0u);
}

TEST_F(ClientJoin, EachFailureLeavesTheConnectionToTheCallerAndJoinsNothing) {
  // In "silent from the start" the client writes nothing either, as it waits for the server's
  // line. In the last case a line of another type counts as a failure; the client does not skip it
  // to wait for the right one.
  const std::vector<TJoinCase> cases = {
      {"the other side is not server",
       TPeerScript().Within(5s).Send(J("IsServer", "0")).Read(),
       {"> " + J("IsServer", "0"), "< closed"}},
      {"silent from the start", TPeerScript().Within(5s).Read(), {"< closed"}},
      {"this PC ID has a link there", ServerUpToCheck().Send(J("IsExistClient", "-1")).Read(),
       plus(ServerLinesUpToCheck(), {"> " + J("IsExistClient", "-1"), "< closed"})},
      {"silent instead of IsExistClient", ServerUpToCheck().Read(),
       plus(ServerLinesUpToCheck(), {"< closed"})},
      {"silent instead of the server info",
       ServerUpToCheck().Send(J("IsExistClient", "0")).Expect(J("PcID_Enter", "C1")).Read(),
       plus(ServerLinesUpToCheck(),
            {"> " + J("IsExistClient", "0"), "< " + J("PcID_Enter", "C1"), "< closed"})},
      {"another line instead of the server info",
       ServerUpToCheck()
           .Send(J("IsExistClient", "0"))
           .Expect(J("PcID_Enter", "C1"))
           .Send(J("Other", "x"))
           .Read(),
       plus(ServerLinesUpToCheck(), {"> " + J("IsExistClient", "0"), "< " + J("PcID_Enter", "C1"),
                                     "> " + J("Other", "x"), "< closed"})},
  };
  for (const TJoinCase &c : cases) {
    auto peer = TFakePeer::Listen(c.Script);
    auto socket = ConnectTo(*peer);
    EXPECT_FALSE(Node.Client.ConnectServer(socket)) << c.Name;
    EXPECT_FALSE(Node.Client.getIsConnServer()) << c.Name;
    EXPECT_EQ(AfterFailure(*peer, socket), c.Transcript) << c.Name;
  }
  // The heartbeat timer belongs to a link that stands, so no failed join may leave one behind.
  EXPECT_FALSE(Links.Timer.HasTimer(NetworkTimerJob::ClientHeartBeat));
}

TEST_F(ClientJoin, AJoinedClientRefusesASecondServerAndKeepsItsLink) {
  auto first = TFakePeer::Listen(WholeServer());
  auto firstSocket = ConnectTo(*first);
  ASSERT_TRUE(Node.Client.ConnectServer(firstSocket));

  // The client says "-1", it has a server already, and leaves it there without sending its ID.
  // This is the other side of the server's case "already joined elsewhere".
  auto second = TFakePeer::Listen(
      TPeerScript().Within(5s).Send(J("IsServer", "-1")).Expect(J("IsConnectToServer", "-1")).Read());
  auto socket = ConnectTo(*second);
  EXPECT_FALSE(Node.Client.ConnectServer(socket));
  EXPECT_EQ(AfterFailure(*second, socket),
            (std::vector<std::string>{"> " + J("IsServer", "-1"),
                                      "< " + J("IsConnectToServer", "-1"), "< closed"}));
  // The refusal must not touch the first link: it still stands and its server is still "S0".
  EXPECT_TRUE(Node.Client.getIsConnServer());
  EXPECT_EQ(Node.Client.getServerInfo().ServerPcID, "S0");
}

// After StopRun the client does not even answer the server's greeting: the transcript has the
// peer's own line and the close, nothing from the client.
TEST_F(ClientJoin, AStoppedClientJoinsNothing) {
  Node.Client.StopRun();
  auto peer = TFakePeer::Listen(TPeerScript().Within(5s).Send(J("IsServer", "-1")).Read());
  auto socket = ConnectTo(*peer);
  EXPECT_FALSE(Node.Client.ConnectServer(socket));
  EXPECT_EQ(AfterFailure(*peer, socket),
            (std::vector<std::string>{"> " + J("IsServer", "-1"), "< closed"}));
}

} // namespace
} // namespace vm
