// Contact exchanges on the wire: ping from both sides, confirm-connect
// from both sides and the receiving side of a direct connection, each
// against a scripted peer; the security-ID check; the challenge.

#include "foundation/MyEncrypt.h"
#include "network/ConnectToPcReceive.h"
#include "network/NetworkPcApi.h"

#include "tests/network/ContactTestSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace test;

// Plays one side of a contact from a script while the node under test plays the other, then checks
// the lines sent and what the node recorded. ContactConnector and ContactAcceptor give the opening
// exchange, and a test adds its own lines behind it. Contacts this node starts go through its
// Sender, incoming ones through its listener at 127.0.0.2. The fake link halves set what the node
// says of its group and note the sockets offered to them. Results are read only after the peer's
// script has ended or a wait has succeeded.
const std::string ConnResultOK = JLine("ConnResult", "OK");
const std::string ConnEditionOK = JLine("ConnEdition", "OK");
const std::string TcpConnectSearchServer =
    R"({"MsgType":"TcpConnect","MsgStr":"{\"ConnEdiiton\":\"26\",\"ConnType\":\"SearchServer\"}"})";
const std::string PeerID = "PEER0001";

// Written by hand with a fixed field order because tests compare the whole text. Numbers are
// quoted too, and the LAN flag is the word True or False, not the -1 or 0 of the single-value
// lines.
std::string PingBody(const std::string &pcID, const std::string &ip, const std::string &port,
                     bool isLanConn, int clientCount, const std::string &startTime, int ranNum) {
  return R"({"PcID":")" + pcID + R"(","PcName":"name-)" + pcID + R"(","Ip":")" + ip +
         R"(","Port":")" + port + R"(","IsLanConn":")" + (isLanConn ? "True" : "False") +
         R"(","ClientCount":")" + std::to_string(clientCount) + R"(","StartTime":")" + startTime +
         R"(","RanNum":")" + std::to_string(ranNum) + R"("})";
}

// The answer to a ping carries only link count, start time and RanNum; ID, name and address are
// not repeated.
std::string Ping2Body(int clientCount, const std::string &startTime, int ranNum) {
  return R"({"ClientCount":")" + std::to_string(clientCount) + R"(","StartTime":")" + startTime +
         R"(","RanNum":")" + std::to_string(ranNum) + R"("})";
}

// The connecting side up to the contact's own exchange.
TPeerScript ContactConnector(const std::string &receiverID) {
  // The receiver names itself first and the connector confirms it; the contact's own lines follow
  // only after the IsBusy answer.
  return TPeerScript()
      .Expect(ConnResultOK)
      .Send(TcpConnectSearchServer)
      .Expect(ConnEditionOK)
      .Expect(JLine("PcID_Connect", receiverID))
      .Send(JLine("PcIDConfirm", "-1"))
      .Expect(JLine("IsBusy", "0"));
}

// The accepting side up to the contact's own exchange.
TPeerScript ContactAcceptor(const std::string &answeringID, bool isMeant = true) {
  // With isMeant false the connecting side answers 0 to the announced ID, and the script ends
  // without IsBusy because the contact is over.
  TPeerScript script;
  script.Send(ConnResultOK)
      .Expect(TcpConnectSearchServer)
      .Send(ConnEditionOK)
      .Send(JLine("PcID_Connect", answeringID))
      .Expect(JLine("PcIDConfirm", isMeant ? "-1" : "0"));
  if (isMeant)
    script.Send(JLine("IsBusy", "0"));
  return script;
}

class ContactExchange : public ::testing::Test {
protected:
  ContactExchange() {
    // Fixed values, because they go out in the node's pings and are compared as text: 45382.5 as
    // StartTime and 17 as RanNum.
    Self.Node.Model.PcInfo.SetSortInfo(17, TDateTime(45382.5));
    Self.Node.Model.MasterInfo.ResetMasterPc();
  }

  TMyNetPcInfo &NetPcInfo() { return Self.Node.Model.NetPcInfo; }
  // Where a script ends with Read, that step takes the end of the connection, so a finished peer
  // also means that the node has closed its side. A failed ASSERT leaves this helper only; the
  // calling test goes on.
  void ExpectAllAsScripted(TFakePeer &peer) {
    ASSERT_TRUE(peer.WaitDone(10s));
    EXPECT_TRUE(peer.Failures().empty()) << ::testing::PrintToString(peer.Failures());
  }

  TContactNode Self{"127.0.0.2", "SSSS0001", ShortTimings()};
};

TEST_F(ContactExchange, ThePingingSideRecordsTheAnswerAndJoinsTheServerItPinged) {
  NetworkPcApi::AddItem(Self.Node.Ops, PeerID, "name-" + PeerID);
  // The two -1 answers near the end make this node try the client half.
  auto peer = TFakePeer::Listen(ContactAcceptor(PeerID)
                                    .Expect(JLine("SearchServerType", "Ping"))
                                    .Read()
                                    .Send(Ping2Body(2, "45000.25", 5))
                                    .Expect(JLine("SendPing_IsServer", "0"))
                                    .Expect(JLine("SendPing_IsClient", "0"))
                                    .Send(JLine("RevPing_IsServer", "-1"))
                                    .Send(JLine("RevPing_IsClient", "-1"))
                                    .Read());
  const std::string peerPort = std::to_string(peer->Port());
  Self.Sender.AddMasterSend(
      std::make_unique<TMasterSendLanPingInfo>(PeerID, "127.0.0.1", peerPort));
  ExpectAllAsScripted(*peer);
  // Its own LAN address, the election data, and the client half that the
  // fake link does not take: the socket is freed.
  EXPECT_EQ(peer->Transcript().at(7),
            "< " + PingBody("SSSS0001", "127.0.0.2", Self.Port(), true, 0, "45382.5", 17));
  EXPECT_EQ(peer->Transcript().back(), "< closed");
  EXPECT_EQ(Self.Halves.Halves(), std::vector<std::string>{"client failed"});
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(NetPcInfo(), PeerID), "127.0.0.1");
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPort(NetPcInfo(), PeerID), peerPort);
  // The peer reports 2 links against 0 here, so it leads the election.
  EXPECT_EQ(Self.Node.Model.MasterInfo.getMaxPcID(), PeerID);
}

TEST_F(ContactExchange, ThePingedSideRecordsAClaimedLanAddressOnlyWhenItIsTheRemoteAddress) {
  struct TCase {
    std::string ClaimedIp;
    bool IsLanConn;
    bool IsRecorded;
    std::string StatusRow;
  };
  const TCase cases[] = {
      {"127.0.0.1", true, true, "LAN socket reached"},
      {"127.0.0.9", true, false, "LAN socket reached"},
      {"203.0.113.5", false, true, "Internet socket reached"},
  };
  // A server with three links: it takes the pinging computer as client.
  Self.Halves.IsBeServer = true;
  Self.Halves.ClientCount = 3;
  Self.Halves.IsConnServer = true;
  int contact = 0;
  for (const auto &c : cases) {
    ++contact;
    // A new ID for each case, so that an address recorded before cannot hide a missing one.
    const std::string pcID = "PEER000" + std::to_string(contact);
    auto peer = TFakePeer::Connect(
        "127.0.0.2", Self.Node.Listener.getLanPort(),
        ContactConnector("SSSS0001")
            .Send(JLine("SearchServerType", "Ping"))
            .Send(PingBody(pcID, c.ClaimedIp, "9595", c.IsLanConn, 0, "45000.5", 3))
            .Expect(Ping2Body(3, "45382.5", 17))
            .Send(JLine("SendPing_IsServer", "0"))
            .Send(JLine("SendPing_IsClient", "0"))
            .Expect(JLine("RevPing_IsServer", "-1"))
            .Expect(JLine("RevPing_IsClient", "-1"))
            .Read());
    ExpectAllAsScripted(*peer);
    EXPECT_EQ(peer->Transcript().back(), "< closed") << c.ClaimedIp;
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadName(NetPcInfo(), pcID), "name-" + pcID);
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(NetPcInfo(), pcID), c.IsRecorded ? c.ClaimedIp : "")
        << c.ClaimedIp;
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadIsConnect(NetPcInfo(), pcID), c.IsRecorded) << c.ClaimedIp;
    EXPECT_EQ(Self.Status.Rows().back(), c.StatusRow) << c.ClaimedIp;
    // The node tries the server half, but the fake does not take the socket, which is why the peer
    // sees it closed.
    EXPECT_EQ(Self.Halves.Halves().back(), "server failed") << c.ClaimedIp;
  }
  // The earliest start among equal link counts.
  EXPECT_EQ(Self.Node.Model.MasterInfo.getMaxPcID(), "PEER0001");
}

TEST_F(ContactExchange, ConfirmConnectTellsWhoReachedWhichAddress) {
  NetworkPcApi::AddItem(Self.Node.Ops, PeerID, "name-" + PeerID);
  // Seven reads take what comes, so the whole exchange can be compared as one list below: the
  // type, five values and the close.
  auto peer =
      TFakePeer::Listen(ContactAcceptor(PeerID).Read().Read().Read().Read().Read().Read().Read());
  const std::string peerPort = std::to_string(peer->Port());
  Self.Sender.AddMasterSend(
      std::make_unique<TMasterSendConfirmConnectInfo>(PeerID, "127.0.0.1", peerPort, "", ""));
  ExpectAllAsScripted(*peer);
  const auto transcript = peer->Transcript();
  const std::vector<std::string> exchange(transcript.end() - 7, transcript.end());
  EXPECT_EQ(exchange, (std::vector<std::string>{"< " + JLine("SearchServerType", "ConfirmConnect"),
                                                "< SSSS0001", "< name-SSSS0001", "< 127.0.0.2",
                                                "< " + Self.Port(), "< -1", "< closed"}));
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPort(NetPcInfo(), PeerID), peerPort);
}

TEST_F(ContactExchange, ConfirmConnectIsRecordedWithTheSameAddressRule) {
  struct TCase {
    std::string ClaimedIp;
    std::string IsLanConn;
    bool IsRecorded;
  };
  const TCase cases[] = {
      {"127.0.0.1", "-1", true}, {"127.0.0.9", "-1", false}, {"203.0.113.5", "0", true}};
  int contact = 0;
  for (const auto &c : cases) {
    const std::string pcID = "PEER000" + std::to_string(++contact);
    auto peer = TFakePeer::Connect("127.0.0.2", Self.Node.Listener.getLanPort(),
                                   ContactConnector("SSSS0001")
                                       .Send(JLine("SearchServerType", "ConfirmConnect"))
                                       .Send(pcID)
                                       .Send("name-" + pcID)
                                       .Send(c.ClaimedIp)
                                       .Send("9595")
                                       .Send(c.IsLanConn)
                                       .Read());
    ExpectAllAsScripted(*peer);
    EXPECT_EQ(peer->Transcript().back(), "< closed");
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadName(NetPcInfo(), pcID), "name-" + pcID);
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(NetPcInfo(), pcID), c.IsRecorded ? c.ClaimedIp : "")
        << c.ClaimedIp;
  }
  // The computers are only heard of, so they have no rows yet; the
  // address this computer was reached at is its own.
  EXPECT_EQ(Self.Status.Rows(),
            (std::vector<std::string>{"LAN socket reached", "LAN socket reached",
                                      "Internet socket reached"}));
}

// A confirm-connect contact from `source` that names `pcID`.
std::unique_ptr<TFakePeer> ConfirmConnectFrom(uint16_t port, const std::string &source,
                                              const std::string &pcID) {
  // The claimed LAN address is the source the peer really connects from, so the address rule does
  // not drop it and the limits alone decide.
  return TFakePeer::Connect("127.0.0.2", port,
                            ContactConnector("SSSS0001")
                                .Send(JLine("SearchServerType", "ConfirmConnect"))
                                .Send(pcID)
                                .Send("name-" + pcID)
                                .Send(source)
                                .Send("9595")
                                .Send("-1")
                                .Read(),
                            source);
}

TEST_F(ContactExchange, ContactsBringNewComputersIntoMemoryOnlyAndWithinTheirBounds) {
  int next = 0;
  // Whether the computer a new contact from `source` names is kept.
  auto contact = [&](const std::string &source) {
    const std::string pcID = "NEW" + std::to_string(10000 + next++);
    auto peer = ConfirmConnectFrom(Self.Node.Listener.getLanPort(), source, pcID);
    ExpectAllAsScripted(*peer);
    return MyNetPcInfoReadUtil::ReadIsExist(NetPcInfo(), pcID);
  };
  const size_t perAddress = TMyNetPcInfo::MaxHeardPerAddress;
  for (size_t i = 0; i < perAddress; ++i)
    ASSERT_TRUE(contact("127.0.0.1")) << i;
  EXPECT_FALSE(contact("127.0.0.1")) << "one more from the same address";
  // A second address fills the rest of the minute's bound, which may therefore be at most twice
  // MaxHeardPerAddress. The contact refused above must not have used up a place, or the last one
  // here would fail.
  for (size_t i = perAddress; i < TContactContext::MaxNewPcsPerMinute; ++i)
    ASSERT_TRUE(contact("127.0.0.3")) << i;
  EXPECT_FALSE(contact("127.0.0.4")) << "one more new computer in the minute";
  Self.Clock.Advance(std::chrono::minutes(1));
  EXPECT_TRUE(contact("127.0.0.4"));
  EXPECT_EQ(Self.Links.Outlets.Lines("store"), std::vector<std::string>{});
  EXPECT_EQ(Self.Links.Outlets.Lines("face TNetworkStatus"), std::vector<std::string>{});
}

TEST_F(ContactExchange, AComputerThatContactedThisOneIsStoredAndShownOnceThisOneReachesIt) {
  // Being contacted makes the computer known in memory; the store lines appear only after the
  // outgoing contact below.
  auto heard = ConfirmConnectFrom(Self.Node.Listener.getLanPort(), "127.0.0.1", PeerID);
  ExpectAllAsScripted(*heard);
  ASSERT_TRUE(MyNetPcInfoReadUtil::ReadIsExist(NetPcInfo(), PeerID));
  EXPECT_EQ(Self.Links.Outlets.Lines("store"), std::vector<std::string>{});

  auto peer = TFakePeer::Listen(ContactAcceptor(PeerID)
                                    .Expect(JLine("SearchServerType", "ConfirmConnect"))
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Read());
  const std::string peerPort = std::to_string(peer->Port());
  Self.Sender.AddMasterSend(
      std::make_unique<TMasterSendConfirmConnectInfo>(PeerID, "127.0.0.1", peerPort, "", ""));
  ExpectAllAsScripted(*peer);
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsConfirmed(NetPcInfo(), PeerID));
  // The computer is stored before its socket. Its name comes from the incoming contact, since the
  // outgoing one brings just the ID.
  EXPECT_EQ(Self.Links.Outlets.Lines("store"),
            (std::vector<std::string>{"store AddNetPc " + PeerID + ",name-" + PeerID,
                                      "store SetNetPcSocket " + PeerID + ",127.0.0.1," + peerPort +
                                          ",true"}));
  EXPECT_EQ(Self.Status.Rows(),
            (std::vector<std::string>{"LAN socket reached",
                                      PeerID + " LAN 127.0.0.1:" + peerPort + " reached"}));
}

TEST_F(ContactExchange, AnotherComputerAtTheLanAddressFailsThereAndTheInternetAddressIsTried) {
  NetworkPcApi::AddItem(Self.Node.Ops, PeerID, "name-" + PeerID);
  // Announces OTHER001 where PEER0001 is sought and so must get the answer 0.
  auto stranger = TFakePeer::Listen(ContactAcceptor("OTHER001", false).Read());
  auto peer = TFakePeer::Listen(
      ContactAcceptor(PeerID)
          .Expect(JLine("SearchServerType", "Ping"))
          .Expect(PingBody("SSSS0001", "198.51.100.7", "7582", false, 0, "45382.5", 17))
          .Send(Ping2Body(0, "45382.5", 1))
          .Read()
          .Read()
          .Send(JLine("RevPing_IsServer", "0"))
          .Send(JLine("RevPing_IsClient", "0"))
          .Read());
  const std::string peerPort = std::to_string(peer->Port());
  Self.Sender.AddMasterSend(std::make_unique<TMasterSendInternetPingInfo>(
      PeerID, "127.0.0.1", std::to_string(stranger->Port()), "127.0.0.1", peerPort));
  ExpectAllAsScripted(*stranger);
  ExpectAllAsScripted(*peer);
  EXPECT_EQ(stranger->Transcript().back(), "< closed");
  EXPECT_EQ(peer->Transcript().back(), "< closed");
  // Reached at its Internet address; neither side is in a group.
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPort(NetPcInfo(), PeerID), peerPort);
  EXPECT_TRUE(Self.Halves.Halves().empty());
  // The LAN attempt that met another computer leaves no row; only the success is reported.
  EXPECT_EQ(Self.Status.Rows(),
            std::vector<std::string>{PeerID + " Internet 127.0.0.1:" + peerPort + " reached"});
}

TEST_F(ContactExchange, AComputerReachedAtNeitherAddressIsRecordedAsFailedAtBoth) {
  uint16_t lanPort, internetPort;
  {
    // Both are open at once, so the ports differ, and both are closed at the end of the block, so
    // connecting there is refused.
    TListenSocket a, b;
    ASSERT_TRUE(a.Open("127.0.0.1", "0"));
    ASSERT_TRUE(b.Open("127.0.0.1", "0"));
    lanPort = a.getPort();
    internetPort = b.getPort();
  }
  Self.Sender.AddMasterSend(std::make_unique<TMasterSendConfirmConnectInfo>(
      PeerID, "127.0.0.1", std::to_string(lanPort), "127.0.0.1", std::to_string(internetPort)));
  // There is no peer to wait for, so the two rows themselves mark the end, the LAN failure first.
  ASSERT_TRUE(Self.Status.WaitRows(2, 10s));
  EXPECT_EQ(Self.Status.Rows(),
            (std::vector<std::string>{
                PeerID + " LAN 127.0.0.1:" + std::to_string(lanPort) + " failed",
                PeerID + " Internet 127.0.0.1:" + std::to_string(internetPort) + " failed"}));
}

// ---- direct connection ----------------------------------------------------------

const std::string Challenge = "123456789";

std::string SecurityID(const std::string &text) {
  return JLine("SecurityID", MyEncrypt::EncodeStr(text));
}

// The node's challenge is fixed in these tests, so it can be expected by value. The digest is the
// middle piece, with a marker for none; the last piece does not affect the result.
TPeerScript DirectConnector(const std::string &digest) {
  return ContactConnector("SSSS0001")
      .Send(JLine("SearchServerType", "ConnectToPc"))
      .Expect(JLine("RandomNumStr", Challenge))
      .Send(SecurityID(Challenge + "<Split>" + digest + "<Split>45382.5"))
      .Expect(JLine("SecurityIDResult", "OK"));
}

TEST_F(ContactExchange, TheSecurityIDsOfBothSidesDecide) {
  const std::string mine = MyEncrypt::EncodeMD5String("lantern");
  const std::string other = MyEncrypt::EncodeMD5String("harbour");
  struct TCase {
    std::string Name;
    std::string OwnDigest;
    std::string Sent;
    std::string Result;
  };
  // A digest on one side only gives different answers: NotMatch when the node has one, NotSet when
  // the connector has. A right digest does not help with the wrong challenge or with two pieces
  // instead of three.
  const TCase cases[] = {
      {"same ID", mine, Challenge + "<Split>" + mine + "<Split>45382.5", "OK"},
      {"none on both", "", Challenge + "<Split><Empty><Split>45382.5", "OK"},
      {"only the receiver", mine, Challenge + "<Split><Empty><Split>45382.5", "NotMatch"},
      {"only the connector", "", Challenge + "<Split>" + other + "<Split>45382.5", "NotSet"},
      {"different IDs", mine, Challenge + "<Split>" + other + "<Split>45382.5", "NotMatch"},
      {"wrong challenge", mine, "987654321<Split>" + mine + "<Split>45382.5", "NotMatch"},
      {"two pieces", mine, Challenge + "<Split>" + mine, "NotMatch"},
  };
  for (const auto &c : cases) {
    // The node uses the digest of the moment at each contact, so one node can serve all the cases.
    Self.Digest = c.OwnDigest;
    auto peer = TFakePeer::Connect("127.0.0.2", Self.Node.Listener.getLanPort(),
                                   ContactConnector("SSSS0001")
                                       .Send(JLine("SearchServerType", "ConnectToPc"))
                                       .Expect(JLine("RandomNumStr", Challenge))
                                       .Send(SecurityID(c.Sent))
                                       .Read()
                                       .Read()
                                       .Read());
    ASSERT_TRUE(peer->WaitDone(10s)) << c.Name;
    EXPECT_TRUE(peer->Failures().empty()) << c.Name;
    const auto transcript = peer->Transcript();
    // A match leaves three lines: the result, IsConnectToServer_Confirm 0 and the close. A refusal
    // leaves only the result and the close, so the first place is then filled from the transcript
    // itself and compares equal.
    const std::vector<std::string> tail(transcript.end() - 3, transcript.end());
    // Not joined to a server: a match ends after saying so.
    const std::vector<std::string> expected =
        c.Result == "OK"
            ? std::vector<std::string>{"< " + JLine("SecurityIDResult", "OK"),
                                       "< " + JLine("IsConnectToServer_Confirm", "0"), "< closed"}
            : std::vector<std::string>{transcript.end()[-3],
                                       "< " + JLine("SecurityIDResult", c.Result), "< closed"};
    EXPECT_EQ(tail, expected) << c.Name;
  }
}

// Empty pieces are skipped: the second text has four by its separators but three that count. An
// empty text fails even when no digest is set, and so does a text with a fourth piece.
TEST(SecurityIDCheck, OnlyTheDigestPieceCountsAndTheClockDoesNot) {
  EXPECT_EQ(MySecurityIDCheck::getResult("1<Split>D<Split>anything", "1", "D"), "OK");
  EXPECT_EQ(MySecurityIDCheck::getResult("1<Split><Split>D<Split>45000", "1", "D"), "OK");
  EXPECT_EQ(MySecurityIDCheck::getResult("", "1", ""), "NotMatch");
  EXPECT_EQ(MySecurityIDCheck::getResult("1<Split>D<Split>t<Split>x", "1", "D"), "NotMatch");
}

// The node is linked to a server but is none itself, so it sends the server's data and then reads
// six lines about the connector, which it passes on for that server.
TEST_F(ContactExchange, AClientTellsADirectConnectorItsServerAndPassesItOn) {
  Self.Halves.IsConnServer = true;
  Self.Halves.Server = {"SRVR0001", "127.0.0.5", "9595", "203.0.113.9", "8080"};
  // The link data above holds no name for the server; the name is looked up among the known
  // computers.
  NetworkPcApi::AddItem(Self.Node.Ops, "SRVR0001", "Serverbox");
  const std::string serverInfo =
      R"({"MsgType":"TServerInfoMsg","MsgStr":"{\"ServerPcID\":\"SRVR0001\",\"ServerPcName\":\"Serverbox\",)"
      R"(\"ServerLanIp\":\"127.0.0.5\",\"ServerLanPort\":\"9595\",\"ServerInternetIp\":\"203.0.113.9\",)"
      R"(\"ServerInternetPort\":\"8080\"}"})";
  struct TCase {
    std::vector<std::string> SixLines;
    bool IsPassedOn;
  };
  // One field is wrong in each refused case: 300 is no octet, 0 and 65536 are no usable ports,
  // far.example is a name and not an address, and the ID may not be empty.
  const TCase cases[] = {
      {{"OUTS0001", "outside", "127.0.0.9", "9595", "203.0.113.20", "7600"}, true},
      {{"OUTS0001", "outside", "127.0.0.300", "9595", "203.0.113.20", "7600"}, false},
      {{"OUTS0001", "outside", "127.0.0.9", "0", "203.0.113.20", "7600"}, false},
      {{"OUTS0001", "outside", "127.0.0.9", "9595", "far.example", "7600"}, false},
      {{"OUTS0001", "outside", "127.0.0.9", "9595", "203.0.113.20", "65536"}, false},
      {{"", "outside", "127.0.0.9", "9595", "203.0.113.20", "7600"}, false},
  };
  size_t passedOn = 0;
  for (const auto &c : cases) {
    TPeerScript script = DirectConnector("<Empty>")
                             .Expect(JLine("IsConnectToServer_Confirm", "-1"))
                             .Expect(JLine("IsServer_Confirm", "0"))
                             .Expect(serverInfo);
    for (const auto &line : c.SixLines)
      script.Send(line);
    script.Read();
    auto peer = TFakePeer::Connect("127.0.0.2", Self.Node.Listener.getLanPort(), script);
    ExpectAllAsScripted(*peer);
    EXPECT_EQ(peer->Transcript().back(), "< closed");
    // The flag adds 1 or 0, so the list has to stay at one entry through the five refused cases.
    passedOn += c.IsPassedOn;
    EXPECT_EQ(Self.Halves.AdvancedPcs().size(), passedOn) << c.SixLines[2] << " " << c.SixLines[5];
  }
  EXPECT_EQ(Self.Halves.AdvancedPcs(),
            std::vector<std::string>{"SRVR0001 OUTS0001 outside 127.0.0.9:9595 203.0.113.20:7600"});
  EXPECT_TRUE(Self.Halves.Halves().empty());
}

TEST_F(ContactExchange, AServerTakesADirectConnectorAsItsClient) {
  Self.Halves.IsBeServer = true;
  Self.Halves.IsConnServer = true;
  // Here the fake half takes the socket, so the exchange goes on with join and joined and not with
  // a close.
  Self.Halves.IsTakeSocket = true;
  auto peer = TFakePeer::Connect("127.0.0.2", Self.Node.Listener.getLanPort(),
                                 DirectConnector("<Empty>")
                                     .Expect(JLine("IsConnectToServer_Confirm", "-1"))
                                     .Expect(JLine("IsServer_Confirm", "-1"))
                                     .Expect("join")
                                     .Send("joined"));
  ExpectAllAsScripted(*peer);
  // The script ends with a send, so its end does not show that the node has noted the half; that
  // needs a wait of its own.
  ASSERT_TRUE(Self.Halves.WaitHalves(1, 10s));
  EXPECT_EQ(Self.Halves.Halves(), std::vector<std::string>{"server taken"});
  EXPECT_TRUE(Self.Halves.AdvancedPcs().empty());
}

// A challenge made from a clock in milliseconds would repeat within a pair. Each value must also
// stay below ChallengeBound.
TEST(Challenge, TwoDrawnInTheSameMillisecondDiffer) {
  for (int pair = 0; pair < 100; ++pair) {
    const uint32_t first = TContactContext::DrawChallenge();
    const uint32_t second = TContactContext::DrawChallenge();
    EXPECT_NE(first, second);
    EXPECT_LT(first, TContactContext::ChallengeBound);
    EXPECT_LT(second, TContactContext::ChallengeBound);
  }
}

TEST(Challenge, AContextDrawsFromTheSystemsRandomSourceUnlessGivenAnother) {
  TTestOps ops;
  TNetworkSettings settings;
  TNetworkTimings timings;
  TLineLog lineLog;
  TTestEditionNotices notices;
  TSocketSetup setup{settings, timings, lineLog, notices.Notices};
  TFakeLinkHalves halves;
  TRateLimit newPcs{TClock::System(), 1, std::chrono::minutes(1)};
  // No challenge source is given, so the context uses its default. The objects it is built from
  // are declared before it and so outlive it.
  TContactContext context{ops.Ops, setup, halves, newPcs, [] { return std::string(); }};
  EXPECT_NE(context.NewChallenge(), context.NewChallenge());
}

} // namespace
} // namespace vm
