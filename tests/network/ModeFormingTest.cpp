// Computers on 127.0.0.2-4 that hear no LAN discovery form groups through
// a group directory on loopback or by a direct connection to one of them.

#include "network/NetworkModeApi.h"
#include "network/NetworkStatusViews.h"
#include "tests/network/FormingSupport.h"
#include "tests/support/FakeGroupDirectory.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

#include <memory>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TComputer;


// A computer that hears no discovery datagrams, with the web service of
// `BaseUrl`.
std::unique_ptr<TComputer> Quiet(const std::string &ip, const std::string &pcID, int startMinute,
                                 const std::string &baseUrl = {}) {
  // Without a baseUrl the web address is empty, as in the direct-connection tests, which select no
  // group.
  TNetworkSettings settings = TComputer::Settings(ip, "0");
  settings.WebBaseAddress = baseUrl;
  return std::make_unique<TComputer>(std::move(settings), pcID, startMinute);
}

// The group is added first because it is then selected by name. The password is not judged here: a
// wrong one passes and shows only once the computer runs.
void SelectGroup(TComputer &computer, const std::string &group, const std::string &password) {
  NetworkModeApi::AddGroup(computer.Node.Ops, group, password);
  NetworkModeApi::SelectGroup(computer.Node.Ops, group);
}

// Asks the listener for its port instead of the settings. The tests call this only after the
// computer has joined, when it is already listening.
std::string LanPort(TComputer &computer) {
  return std::to_string(computer.Node.Listener.getLanPort());
}

// A starts alone and must be the server before the others exist, which fixes whom B and C have to
// join.
TEST(ModeForming, ComputersTheGroupDirectoryListsFormOneGroup) {
  test::TFakeGroupDirectory directory;
  directory.AddGroup("g1", "pw");
  auto a = Quiet("127.0.0.2", "AAAAAAAA", 0, directory.BaseUrl());
  SelectGroup(*a, "g1", "pw");
  a->Node.StartRun();
  ASSERT_TRUE(test::EventuallyFormed([&] { return a->IsJoinedTo("AAAAAAAA"); }));
  EXPECT_EQ(directory.CountOf("beserver"), 1u) << "the lone server registered";

  auto b = Quiet("127.0.0.3", "BBBBBBBB", 1, directory.BaseUrl());
  auto c = Quiet("127.0.0.4", "CCCCCCCC", 2, directory.BaseUrl());
  // Both are started before either is waited for, so the two joins may overlap.
  for (TComputer *computer : {b.get(), c.get()}) {
    SelectGroup(*computer, "g1", "pw");
    computer->Node.StartRun();
  }
  for (TComputer *computer : {b.get(), c.get()})
    ASSERT_TRUE(test::EventuallyFormed([&] { return computer->IsJoinedTo("AAAAAAAA"); })) << computer->PcID();
  // The server is a client of itself, so A, B and C make three.
  EXPECT_EQ(a->Node.Server.getClientCount(), 3);
  EXPECT_TRUE(test::EventuallyFormed([&] { return c->SeesOnline({"AAAAAAAA", "BBBBBBBB"}); }));
}

// The refusal has to reach the user as an error box and two faces, and the run has to come to rest
// without a connection.
TEST(ModeForming, AWrongGroupPasswordSettlesWithItsNoticesAndNoPartner) {
  test::TFakeGroupDirectory directory;
  directory.AddGroup("g1", "right");
  auto a = Quiet("127.0.0.2", "AAAAAAAA", 0, directory.BaseUrl());
  SelectGroup(*a, "g1", "wrong");
  a->Node.StartRun();
  ASSERT_TRUE(test::EventuallyFormed([&] { return a->Node.SearchMaster.getStage() == "Settled"; }));
  EXPECT_FALSE(a->Node.Client.getIsConnServer());
  EXPECT_FALSE(a->Links.Outlets.Lines("error box Password is incorrect").empty());
  EXPECT_FALSE(a->Links.Outlets.Lines("face TPlNetworkGroupPasswordError").empty());
  EXPECT_FALSE(a->Links.Outlets.Lines("face TStandardPasswordError").empty());
  // One login after settling shows that the wrong password was not tried again and again.
  EXPECT_EQ(directory.CountOf("login"), 1u) << "it waits for the user";
  EXPECT_TRUE(test::EventuallyFormed([&] { return !a->Settled().empty(); }));
  EXPECT_EQ(a->Settled(), "AAAAAAAA failed: GroupPassowrdError");
}

TEST(ModeForming, ADirectConnectionToAnAddressWhereNobodyListensSettlesAsFailed) {
  // Port "0" lets the system pick a free port. Closing the listener at once leaves a number on
  // which a connection is refused, without relying on a fixed port being free.
  TListenSocket closed;
  ASSERT_TRUE(closed.Open("127.0.0.1", "0"));
  const std::string port = std::to_string(closed.getPort());
  closed.Close();
  auto b = Quiet("127.0.0.3", "BBBBBBBB", 1);
  NetworkModeApi::ConnToAPc(b->Node.Ops, "127.0.0.1", port);
  b->Node.StartRun();
  // Settled is empty until the run has an outcome, so the text is compared only after this wait.
  ASSERT_TRUE(test::EventuallyFormed([&] { return !b->Settled().empty(); }));
  EXPECT_EQ(b->Settled(), "BBBBBBBB failed: NotConn");
  EXPECT_FALSE(b->Node.Client.getIsConnServer());
}

TEST(ModeForming, ADirectConnectionToTheServerJoinsIt) {
  auto a = Quiet("127.0.0.2", "AAAAAAAA", 0);
  a->Node.StartRun();
  ASSERT_TRUE(test::EventuallyFormed([&] { return a->IsJoinedTo("AAAAAAAA"); }));

  auto b = Quiet("127.0.0.3", "BBBBBBBB", 1);
  NetworkModeApi::ConnToAPc(b->Node.Ops, "127.0.0.2", LanPort(*a));
  b->Node.StartRun();
  ASSERT_TRUE(test::EventuallyFormed([&] { return b->IsJoinedTo("AAAAAAAA"); }));
  EXPECT_EQ(a->Node.Server.getClientCount(), 2);
  // Met only through the join, the server is the one named and its row
  // shows it as the server.
  ASSERT_TRUE(test::EventuallyFormed([&] { return !b->Settled().empty(); }));
  // rfind from position 0 compares only the beginning; what follows the comma is left open.
  EXPECT_EQ(b->Settled().rfind("BBBBBBBB joined AAAAAAAA, ", 0), 0u) << b->Settled();
  TNetworkStatusViews views;
  // The recorded status faces are replayed in order into fresh views, which gives the window state
  // a user would see.
  for (const TNetworkFace &face : b->Links.Outlets.Faces())
    if (TNetworkStatusViews::IsStatusFace(face.Name))
      views.Apply(face);
  const TNetworkStatusData *row = views.Window.VstNetworkStatus.Data(views.Window.FindPc("AAAAAAAA"));
  // ASSERT, because the next line dereferences the row.
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->IsServer);
}

// B is given only C's address, and C is a client of A. B must still end up joined to A, so the
// address named and the server joined differ.
TEST(ModeForming, ADirectConnectionToAClientHasItsServerPingUsAndWeJoinIt) {
  auto a = Quiet("127.0.0.2", "AAAAAAAA", 0);
  a->Node.StartRun();
  ASSERT_TRUE(test::EventuallyFormed([&] { return a->IsJoinedTo("AAAAAAAA"); }));
  auto c = Quiet("127.0.0.4", "CCCCCCCC", 2);
  NetworkModeApi::ConnToAPc(c->Node.Ops, "127.0.0.2", LanPort(*a));
  c->Node.StartRun();
  ASSERT_TRUE(test::EventuallyFormed([&] { return c->IsJoinedTo("AAAAAAAA"); }));

  auto b = Quiet("127.0.0.3", "BBBBBBBB", 1);
  NetworkModeApi::ConnToAPc(b->Node.Ops, "127.0.0.4", LanPort(*c));
  b->Node.StartRun();
  ASSERT_TRUE(test::EventuallyFormed([&] { return b->IsJoinedTo("AAAAAAAA"); }));
  // A itself, C and B.
  EXPECT_EQ(a->Node.Server.getClientCount(), 3);
}

TEST(ModeForming, AStopEndsADirectConnectionToAPartnerThatFellSilent) {
  // The partner gives the first two answers and then says nothing more while keeping the
  // connection, so B is left waiting for a reply that never comes.
  auto partner = test::TFakePeer::Listen(
      test::TPeerScript()
          .Send(R"({"MsgType":"ConnResult","MsgStr":"OK"})")
          .Read()
          .Send(R"({"MsgType":"ConnEdition","MsgStr":"OK"})")
          .Silent());
  auto b = Quiet("127.0.0.3", "BBBBBBBB", 1);
  NetworkModeApi::ConnToAPc(b->Node.Ops, "127.0.0.1", std::to_string(partner->Port()));
  b->Node.StartRun();
  // Without this wait the stop could come before B had connected, and the test would pass without
  // a silent partner to leave.
  ASSERT_TRUE(partner->WaitLines(3, 10s));
  const auto start = std::chrono::steady_clock::now();
  b->Node.StopRun();
  // Five seconds leaves room for a slow machine but stays well below the 20 s that a stop waiting
  // for the read to run out would take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "not the read wait of 20 s";
}

} // namespace
} // namespace vm
