// Computers on 127.0.0.2-4 that share one discovery port find each other,
// elect the computer started first, join it and re-form when it goes.

#include "network/NetworkNode.h"
#include "network/UdpSocket.h"
#include "tests/network/FormingSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TComputer;


TEST(GroupForming, ALoneComputerBecomesServerAndItsOwnLinkJoins) {
  TComputer a("127.0.0.2", "AAAAAAAA", 0, test::FreeUdpPort());
  a.Node.StartRun();
  ASSERT_TRUE(test::EventuallyFormed([&] { return a.IsJoinedTo("AAAAAAAA"); }));
  EXPECT_TRUE(a.Node.Server.getIsBeServer());
  EXPECT_EQ(a.Node.Server.getClientCount(), 1);
}

// A lone server looks again for a group on the "RestartNetwork" timer;
// one that holds local backups keeps its network as it is.
TEST(GroupForming, ALoneServerWithoutLocalBackupsStartsItsNetworkAgainOnTheTimer) {
  TComputer a("127.0.0.2", "AAAAAAAA", 0, test::FreeUdpPort());
  a.Node.StartRun();
  ASSERT_TRUE(test::EventuallyFormed([&] { return a.IsJoinedTo("AAAAAAAA"); }));
  ASSERT_TRUE(test::Eventually([&] { return a.Links.Timer.HasTimer("RestartNetwork"); }));
  const int cycles = a.Node.SearchMaster.getCycleCount();
  // A restart closes the network menu's change at once.
  const char *restartFace = "TPmNetworkCloseChangeInfo";
  const size_t restarts = a.Links.Outlets.FaceCount(restartFace);

  a.Links.IsExistLocalBackup = true;
  ASSERT_TRUE(a.Links.Timer.RunNow("RestartNetwork"));
  EXPECT_EQ(a.Links.Outlets.FaceCount(restartFace), restarts)
      << "a computer with local backups stays";

  a.Links.IsExistLocalBackup = false;
  ASSERT_TRUE(a.Links.Timer.RunNow("RestartNetwork"));
  EXPECT_EQ(a.Links.Outlets.FaceCount(restartFace), restarts + 1);
  EXPECT_TRUE(test::EventuallyFormed(
      [&] { return a.Node.SearchMaster.getCycleCount() > cycles && a.IsJoinedTo("AAAAAAAA"); }));
}

TEST(GroupForming, ThreeComputersSettleInOneGroupAroundTheOneStartedFirst) {
  const std::string port = test::FreeUdpPort();
  auto b = std::make_unique<TComputer>("127.0.0.3", "BBBBBBBB", 1, port);
  auto a = std::make_unique<TComputer>("127.0.0.2", "AAAAAAAA", 0, port);
  auto c = std::make_unique<TComputer>("127.0.0.4", "CCCCCCCC", 2, port);
  for (TComputer *computer : {b.get(), c.get(), a.get()})
    computer->Node.StartRun();

  for (TComputer *computer : {a.get(), b.get(), c.get()})
    ASSERT_TRUE(test::EventuallyFormed([&] { return computer->IsJoinedTo("AAAAAAAA"); })) << computer->PcID();
  EXPECT_EQ(a->Node.Server.getClientCount(), 3);
  EXPECT_TRUE(test::EventuallyFormed([&] { return a->SeesOnline({"BBBBBBBB", "CCCCCCCC"}); }));
  EXPECT_TRUE(test::EventuallyFormed([&] { return b->SeesOnline({"AAAAAAAA", "CCCCCCCC"}); }));
  EXPECT_TRUE(test::EventuallyFormed([&] { return c->SeesOnline({"AAAAAAAA", "BBBBBBBB"}); }));

  // The server goes: the two others elect the one started next.
  a.reset();
  for (TComputer *computer : {b.get(), c.get()})
    ASSERT_TRUE(test::EventuallyFormed([&] { return computer->IsJoinedTo("BBBBBBBB"); })) << computer->PcID();
  EXPECT_EQ(b->Node.Server.getClientCount(), 2);
}

} // namespace
} // namespace vm
