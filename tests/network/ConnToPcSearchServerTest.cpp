// Discovery by direct connection against a scripted partner on loopback:
// the security-ID answers as the connecting side sees them, a busy or
// unlinked partner tried again in one loop, the partner that belongs to
// another server, and the countdown of an address that cannot be reached.

#include "network/ConnToPcSearchServer.h"

#include "foundation/MyEncrypt.h"
#include "foundation/MyString.h"
#include "network/ConnectToPcReceive.h"
#include "tests/network/ContactTestSupport.h"
#include "tests/network/ModeDiscoveryTestSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

#include <dirent.h>

namespace vm {
namespace {

using namespace test;

// Runs a discovery search against a scripted partner on loopback and checks its final status, the
// lines it sent and the events and faces it raised. The target is set with SetConnPcInfo before
// Update. While a partner is busy or has no group link, Update keeps trying, so a second thread
// waits for enough contacts and then clears the run flag. The restart after a countdown comes
// later than the return of Update, so tests wait for it.
const std::string PeerID = "PEER0001";

// The partner up to its security-ID answer.
TPeerScript PartnerUpToSecurity(const std::string &Result, bool IsBusy = false) {
  // Send and Expect follow the order of the lines on the wire. The security-ID line is just read
  // here; a test that cares for its content looks in the transcript.
  TPeerScript script;
  script.Send(JLine("ConnResult", "OK"))
      .Expect(R"({"MsgType":"TcpConnect","MsgStr":"{\"ConnEdiiton\":\"26\",\"ConnType\":\"SearchServer\"}"})")
      .Send(JLine("ConnEdition", "OK"))
      .Send(JLine("PcID_Connect", PeerID))
      .Expect(JLine("PcIDConfirm", "-1"))
      .Send(JLine("IsBusy", IsBusy ? "-1" : "0"));
  // A busy partner says no more: the connecting side has to give up here and come again.
  if (IsBusy)
    return script;
  return script.Expect(JLine("SearchServerType", "ConnectToPc"))
      .Send(JLine("RandomNumStr", "424242"))
      .Read()
      .Send(JLine("SecurityIDResult", Result));
}

// Counts the two dot entries too and, for /proc/self/fd, the descriptor that opendir itself holds,
// so only the difference between two counts means anything. A folder that cannot be opened counts
// 0.
size_t CountEntries(const char *Folder) {
  size_t count = 0;
  if (DIR *dir = opendir(Folder)) {
    while (readdir(dir))
      ++count;
    closedir(dir);
  }
  return count;
}

class ConnToPcSearchServer : public ::testing::Test {
protected:
  std::unique_ptr<TConnToPcSearchServer> NewSearch(const std::string &Host, uint16_t Port) {
    auto search = std::make_unique<TConnToPcSearchServer>(Bench.Setup(), Bench.SocketSetup);
    search->SetConnPcInfo(Host, std::to_string(Port));
    return search;
  }

  TModeDiscoveryBench Bench;
};

// A TCP port of 127.0.0.1 where nobody listens now.
uint16_t ClosedPort() {
  // The socket is bound with port 0, so the system picks a free port, which getsockname reads
  // back. It never listens and is closed before the return, so a connection there is refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST_F(ConnToPcSearchServer, TheSecurityIDTravelsAsStoredSecretWithTheChallengeAndTheDigest) {
  Bench.Run.CloudIDNumMD5 = "MYDIGEST";
  auto peer = TFakePeer::Listen(PartnerUpToSecurity("NotMatch"));
  auto search = NewSearch("127.0.0.1", peer->Port());
  search->Update();
  ASSERT_TRUE(peer->WaitDone(10s));
  const auto transcript = peer->Transcript();
  // Both directions are in the transcript: six lines up to IsBusy, then SearchServerType and
  // RandomNumStr at 6 and 7, which puts the security ID at 8. Lines the partner received begin
  // with a less-than sign.
  const std::string line = transcript.at(8);
  ASSERT_EQ(line.rfind("< ", 0), 0u);
  TMsgInfo envelope;
  envelope.SetMsg(line.substr(2));
  EXPECT_EQ(envelope.getMsgType(), "SecurityID");
  const auto pieces = MySplitStr::getList(MyEncrypt::DecodeStr(envelope.getMsgStr()), "<Split>");
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], "424242");
  EXPECT_EQ(pieces[1], "MYDIGEST");
  EXPECT_EQ(MySecurityIDCheck::getResult(MyEncrypt::DecodeStr(envelope.getMsgStr()), "424242",
                                         "MYDIGEST"),
            "OK");
}

TEST_F(ConnToPcSearchServer, SecurityAnswersGiveTheirCodesAndWarnings) {
  struct TCase {
    std::string Result;
    std::string OwnDigest;
    std::string Code;
    std::string Warning;
  };
  // The answer NotMatch has two meanings, told apart by the own digest: with one the IDs differ,
  // without one only the partner has set an ID.
  const TCase cases[] = {
      {"NotSet", "MYDIGEST", "MySet", "You set up Security ID Number but %s did not"},
      {"NotMatch", "MYDIGEST", "NotMatch",
       "Your Security ID Number and %s Security ID Number are not matched"},
      {"NotMatch", "", "OtherSet", "%s set up Security ID Number but You did not"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Result + "/" + c.OwnDigest);
    // A new bench for each case, or events of the case before would be compared too. NewSearch is
    // tied to the fixture's bench and so is not used here.
    TModeDiscoveryBench bench;
    bench.Run.CloudIDNumMD5 = c.OwnDigest;
    auto peer = TFakePeer::Listen(PartnerUpToSecurity(c.Result));
    const std::string socket = "127.0.0.1:" + std::to_string(peer->Port());
    TConnToPcSearchServer search(bench.Setup(), bench.SocketSetup);
    search.SetConnPcInfo("127.0.0.1", std::to_string(peer->Port()));
    search.Update();
    EXPECT_EQ(search.getRunNetworkStatus(), "SecurityError");
    std::string warning = c.Warning;
    warning.replace(warning.find("%s"), 2, socket);
    EXPECT_EQ(bench.Events.Seen(), (std::vector<std::string>{"warning box " + warning,
                                                             "cloud ID error"}));
    EXPECT_EQ(bench.Faces.ValuesOf("TPlNetworkConnPcSecurityNumberError"),
              (std::vector<std::vector<std::string>>{
                  {"127.0.0.1", std::to_string(peer->Port()), c.Code}}));
    EXPECT_TRUE(bench.Faces.ValuesOf("TPlNetworkConnRemainInfo").empty()) << "no countdown";
  }
}

TEST_F(ConnToPcSearchServer, ABusyPartnerIsTriedAgainUntilTheCycleEnds) {
  auto peer = TFakePeer::Listen(PartnerUpToSecurity("", true));
  // Update does not return while the partner is busy, so another thread ends the cycle after three
  // contacts, or after the timeout at the latest.
  std::thread stopper([&] {
    peer->WaitDone(10s, 3);
    Bench.IsRun = false;
  });
  auto search = NewSearch("127.0.0.1", peer->Port());
  search->Update();
  stopper.join();
  EXPECT_GE(peer->ConnectionCount(), 3);
  // Stopping the cycle is not an error: the status is OK though the partner was never joined.
  EXPECT_EQ(search->getRunNetworkStatus(), "OK");
  EXPECT_TRUE(Bench.Faces.ValuesOf("TPlNetworkConnPcError").empty());
}

TEST_F(ConnToPcSearchServer, APartnerWithoutAGroupLinkIsTriedAgainWithoutGrowth) {
  auto peer = TFakePeer::Listen(
      PartnerUpToSecurity("OK").Send(JLine("IsConnectToServer_Confirm", "0")).Read());
  const size_t threadsBefore = CountEntries("/proc/self/task");
  std::atomic<size_t> threadsDuring{0}, fdsDuring{0};
  // Counted once the partner exists, so what it already holds is part of the baseline.
  const size_t fdsBefore = CountEntries("/proc/self/fd");
  std::thread stopper([&] {
    // A sample after five contacts is enough: five leaked threads or sockets would exceed the
    // allowances of 2 and 4. The search then goes on to 25 contacts.
    peer->WaitDone(20s, 5);
    threadsDuring = CountEntries("/proc/self/task");
    fdsDuring = CountEntries("/proc/self/fd");
    peer->WaitDone(20s, 25);
    Bench.IsRun = false;
  });
  auto search = NewSearch("127.0.0.1", peer->Port());
  search->Update();
  stopper.join();
  EXPECT_GE(search->getAttemptCount(), 25);
  EXPECT_EQ(search->getRunNetworkStatus(), "OK");
  // The stopper thread and the countdown thread at most; no thread or
  // socket per attempt.
  EXPECT_LE(threadsDuring.load(), threadsBefore + 2);
  EXPECT_LE(fdsDuring.load(), fdsBefore + 4);
}

TEST_F(ConnToPcSearchServer, APartnerThatIsServerTakesTheJoinOnTheSameSocket) {
  Bench.Run.TakesJoin = true;
  auto peer = TFakePeer::Listen(PartnerUpToSecurity("OK")
                                    .Send(JLine("IsConnectToServer_Confirm", "-1"))
                                    .Send(JLine("IsServer_Confirm", "-1"))
                                    .Silent());
  auto search = NewSearch("127.0.0.1", peer->Port());
  search->Update();
  EXPECT_EQ(search->getRunNetworkStatus(), "OK");
  EXPECT_EQ(Bench.Run.Seen(), (std::vector<std::string>{"lan ping SELF0001 127.0.0.2:9595", "join"}));
  // The join took the socket over, so the connection outlasts the search's work and the test ends
  // it here.
  ASSERT_NE(Bench.Run.Joined, nullptr);
  Bench.Run.Joined->Disconnect();
}

TEST_F(ConnToPcSearchServer, APartnerOfAnotherServerHearsOfThisComputerAndItsServerIsPinged) {
  const std::string serverInfo =
      R"({"MsgType":"TServerInfoMsg","MsgStr":"{\"ServerPcID\":\"SRV00001\",\"ServerPcName\":\"srv\",)"
      R"(\"ServerLanIp\":\"127.0.0.8\",\"ServerLanPort\":\"9595\",\"ServerInternetIp\":\"127.0.0.8\",)"
      R"(\"ServerInternetPort\":\"7583\"}"})";
  // The six expected lines carry no names, so their order is their meaning: ID, name, LAN address
  // and port, Internet address and port.
  auto peer = TFakePeer::Listen(PartnerUpToSecurity("OK")
                                    .Send(JLine("IsConnectToServer_Confirm", "-1"))
                                    .Send(JLine("IsServer_Confirm", "0"))
                                    .Send(serverInfo)
                                    .Expect("SELF0001")
                                    .Expect("self")
                                    .Expect("127.0.0.2")
                                    .Expect("9595")
                                    .Expect("127.0.0.2")
                                    .Expect("7577"));
  auto search = NewSearch("127.0.0.1", peer->Port());
  search->Update();
  ASSERT_TRUE(peer->WaitDone(10s));
  EXPECT_TRUE(peer->Failures().empty()) << ::testing::PrintToString(peer->Failures());
  EXPECT_EQ(Bench.Events.Seen(), std::vector<std::string>{"add SRV00001 srv"});
  EXPECT_EQ(Bench.Run.Seen().back(), "internet ping SRV00001 127.0.0.8:9595 127.0.0.8:7583");
  EXPECT_FALSE(Bench.Faces.ValuesOf("TSbMyStatusConningInfo").empty());
}

TEST_F(ConnToPcSearchServer, AnUnresolvableHostCountsDownAndRestartsTheNetworkAtZero) {
  // The .invalid domain is reserved and never resolves.
  auto search = NewSearch("no-such-host.invalid", 9595);
  search->Update();
  EXPECT_EQ(search->getRunNetworkStatus(), "IpError");
  EXPECT_EQ(Bench.Faces.ValuesOf("TPlNetworkConnPcIpError"),
            (std::vector<std::vector<std::string>>{{"no-such-host.invalid", "9595"}}));
  ASSERT_TRUE(Eventually([&] { return Bench.Events.RestartCount > 0; }, 10s));
  // Destroyed before the rows are read, so that the countdown adds none meanwhile.
  search.reset();
  const auto remains = Bench.Faces.ValuesOf("TPlNetworkConnRemainInfo");
  ASSERT_GE(remains.size(), 2u);
  // From the whole restart time in steps (50 ms / 10 ms) down to 0.
  EXPECT_EQ(remains.front(), std::vector<std::string>{"5"});
  // One above the expected first value 5. Equal neighbours are allowed; a rise is not.
  int last = 6;
  for (const auto &remain : remains) {
    const int value = std::stoi(remain.at(0));
    EXPECT_LE(value, last);
    last = value;
  }
  EXPECT_LE(last, 0);
}

TEST_F(ConnToPcSearchServer, AnAddressWhereNobodyListensIsNotConnectedAndCountsDown) {
  auto search = NewSearch("127.0.0.1", ClosedPort());
  search->Update();
  // The address is valid and the connection is refused, so this is NotConn and not IpError; the
  // network restart follows just the same.
  EXPECT_EQ(search->getRunNetworkStatus(), "NotConn");
  EXPECT_EQ(Bench.Faces.ValuesOf("TPlNetworkConnPcError").size(), 1u);
  EXPECT_TRUE(Eventually([&] { return Bench.Events.RestartCount > 0; }, 10s));
}

} // namespace
} // namespace vm
