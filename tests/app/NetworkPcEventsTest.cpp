// A computer going online or offline, as the network operations announce
// it to the real backup model through the program's link: its network
// destinations follow it, its due items start, and this computer itself
// starts its unfinished local items.

#include "app/NetworkProgramLinks.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "network/NetworkPcApi.h"
#include "tests/backup/model/BackupTestSupport.h"
#include "tests/network/NetworkTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using test::TRecordingQueue;

// Runs network operations against a real backup world and checks which backup jobs are queued and
// which destination rows show as online. Ops passes computer events to the backup model through
// Backup, while the restore and cloud sides only record what they are told. The fixture leaves
// three unfinished items waiting, one local and two on offline computers. Each test then announces
// events, calls World.RunAll() so that the model and its view catch up, and only then looks at the
// results.
class NetworkPcEvents : public ::testing::Test {
protected:
  NetworkPcEvents() : Home("VAULTMOOR_HOME", Folder.Path()), World(Folder / "MyInfo.dat") {
    // The node and the backup world must agree on this computer's ID, or announcing World.MyPcID
    // would not count as this computer coming online.
    Ops.Model.PcInfo.PcID.Set(World.MyPcID);
    Local = Folder / "dest";
    Source = Folder / "src";
    std::filesystem::create_directories(Local);
    std::filesystem::create_directories(Source);
    test::WriteFileText(Source + "/a.txt", "a");
    DesItemUserApi::AddLocalItem(Local);
    DesItemAppApi::AddNetworkItem(OnB, 100);
    DesItemAppApi::AddNetworkItem(OnC, 100);
    World.RunAll();
    // Not started when added: each is unfinished and waits.
    for (const auto &des : {Local, OnB, OnC})
      AddItem(des, Source + "/a.txt");
    EXPECT_THAT(Queue.Jobs, IsEmpty());
    // Both storage computers have gone offline.
    for (const char *pc : {"PCB00001", "PCC00001"})
      DesItemAppApi::SetNetworkPcIsOnline(pc, false);
    World.RunAll();
  }

  void AddItem(const std::string &des, const std::string &path) {
    TBackupConfigInfo config;
    // A job queued while adding would stay in Queue.Jobs and spoil the exact lists that the tests
    // compare.
    config.SetIsBackupNow(false);
    BackupItemUserApi::AddItem(des, path, config);
    World.RunAll();
  }
  // Reads the view's row, not the model, so call World.RunAll() first; des must already have a row
  // directly below the root.
  bool IsOnlineRow(const std::string &des) {
    auto &tree = World.Roots.Views.VstBackup;
    return tree.Data(tree.FindChild(tree.Root(), des))->IsOnline;
  }

  // A network destination is named by computer ID, colon and folder. Both use the same folder, so
  // only the ID tells them apart.
  const std::string OnB = "PCB00001:/srv/storage";
  const std::string OnC = "PCC00001:/srv/storage";
  // Members are built in this order: Folder comes before Home and World, which take paths from it,
  // and Test and Backup before Ops, which is made from them.
  test::TTempFolder Folder;
  test::TScopedEnvironment Home;
  test::TBackupWorld World;
  TRecordingQueue Queue;
  std::string Local, Source;
  test::TTestOps Test;
  TBackupPcEventLink Backup;
  TNetworkOps Ops{Test.Model,   Test.Status, Test.Outlets,
                  Test.Outlets, {Backup, Test.Outlets, Test.Outlets},
                  Test.Links,   Test.Outlets, Test.Links};
};

TEST_F(NetworkPcEvents, ThisComputerOnlineStartsItsUnfinishedLocalItems) {
  NetworkPcApi::AddItem(Ops, World.MyPcID, "me");
  NetworkPcApi::PcOnline(Ops, World.MyPcID);
  World.RunAll();
  // A job reads as kind, destination and path, with L for local and N for network. The exact list
  // also shows that neither network item was started.
  EXPECT_THAT(Queue.Jobs, ElementsAre("L " + Local + " " + Source + "/a.txt"));
}

TEST_F(NetworkPcEvents, AComputerOnlineTakesItsDestinationsOnlineAndStartsItsDueItemsOnly) {
  NetworkPcApi::AddItem(Ops, "PCB00001", "Bob");
  NetworkPcApi::PcOnline(Ops, "PCB00001");
  World.RunAll();
  // The items on OnC and on the local destination stay waiting, as neither belongs to PCB00001.
  EXPECT_THAT(Queue.Jobs, ElementsAre("N " + OnB + " " + Source + "/a.txt"));
  EXPECT_TRUE(IsOnlineRow(OnB));
  EXPECT_FALSE(IsOnlineRow(OnC));
  // The restore and storage sides are told too, after the backup side.
  EXPECT_EQ(Test.Outlets.Lines("restore"),
            (std::vector<std::string>{"restore SetPcOnline PCB00001,true",
                                      "restore CheckPcOnlineRestore PCB00001"}));
  EXPECT_EQ(Test.Outlets.Lines("cloud"), std::vector<std::string>{"cloud PcOnline PCB00001"});
}

TEST_F(NetworkPcEvents, AComputerOfflineTakesItsDestinationsOffline) {
  for (const char *pc : {"PCB00001", "PCC00001"}) {
    NetworkPcApi::AddItem(Ops, pc, pc);
    NetworkPcApi::PcOnline(Ops, pc);
  }
  World.RunAll();
  ASSERT_TRUE(IsOnlineRow(OnB));
  // Going online has queued the due items of both computers; clearing them lets the later check
  // speak for the offline event alone.
  Queue.Jobs.clear();
  NetworkPcApi::PcOffline(Ops, "PCB00001");
  World.RunAll();
  EXPECT_FALSE(IsOnlineRow(OnB));
  EXPECT_TRUE(IsOnlineRow(OnC));
  EXPECT_THAT(Queue.Jobs, IsEmpty());
}

TEST_F(NetworkPcEvents, TheResetTakesEveryComputerSeenOfflineWithItsDestinations) {
  for (const char *pc : {"PCB00001", "PCC00001"}) {
    NetworkPcApi::AddItem(Ops, pc, pc);
    NetworkPcApi::PcOnline(Ops, pc);
  }
  World.RunAll();
  TNetworkPcResetHandle(Ops).Update();
  World.RunAll();
  EXPECT_FALSE(IsOnlineRow(OnB));
  EXPECT_FALSE(IsOnlineRow(OnC));
  // The prefix leaves out the lines recorded when the computers came online. The order of the two
  // computers does not matter here.
  EXPECT_THAT(Test.Outlets.Lines("restore SetPcOffline"),
              UnorderedElementsAre("restore SetPcOffline PCB00001",
                                   "restore SetPcOffline PCC00001"));
}

TEST(NetworkErrorStatusLink, TheBackupOperationsHideTheNodesErrorPanelWhileItLives) {
  test::TTestOps ops;
  {
    TNetworkErrorStatusLink link(ops.Status.ErrorStatus);
    EXPECT_EQ(&TNetworkErrorStatus::Current(), &link);
    TNetworkErrorStatus::Current().HideError();
    EXPECT_EQ(ops.Outlets.Lines(), std::vector<std::string>{"face TPlNetworkConnHideInfo"});
  }
  // The link is gone, so its address cannot be compared; the null cast shows that Current() now
  // gives an object of another type.
  EXPECT_EQ(dynamic_cast<TNetworkErrorStatusLink *>(&TNetworkErrorStatus::Current()), nullptr);
}

} // namespace
} // namespace vm
