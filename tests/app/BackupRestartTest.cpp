// The whole back end in one process: destinations and items made through
// the backup operations are in the model and the views again after a shut
// down and a new start on the same program data folder; a new store gets
// its first destination.

#include "app/Vaultmoor.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "tests/backup/model/BackupTestSupport.h"
#include "tests/support/FakeVolumes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// What the views show, without the free space, which the disk decides.
struct TShown {
  TList Tree, DialogList, Filter, Storage;
  // One tuple shape serves two kinds of row: a destination fills it with names, node type and
  // online state, an item with its password hint, schedule type, node type, filter and encryption
  // mark. The last value is thus IsOnline for a destination and IsEncrypted for an item.
  std::vector<std::tuple<std::string, std::string, int, std::string, std::string, bool>> Rows;
  bool operator==(const TShown &) const = default;
};

// Walks the backup tree depth first, adding one entry to Tree and one to Rows for each node, so an
// index means the same node in both. With no views installed the result is empty.
TShown Shown() {
  TShown shown;
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return shown;
  auto &tree = views->VstBackup;
  for (int d = 0; d < tree.Root()->ChildCount(); ++d) {
    TViewNode *des = tree.Root()->Child(d);
    shown.Tree.push_back(des->Key());
    const TVstBackupData &desData = *tree.Data(des);
    shown.Rows.emplace_back(desData.MainName, desData.DesName, 0, desData.NodeType, "",
                            desData.IsOnline);
    for (int i = 0; i < des->ChildCount(); ++i) {
      const TVstBackupData &item = *tree.Data(des->Child(i));
      // The two spaces tell an item from a destination, as both are otherwise plain paths.
      shown.Tree.push_back("  " + des->Child(i)->Key());
      shown.Rows.emplace_back(item.MainName, item.PasswordHint, item.ScheduleType, item.NodeType,
                              item.IncludeFilterStr, item.IsEncrypted);
    }
  }
  shown.DialogList = test::TopKeys(views->VstNetworkDes);
  shown.Filter = test::TopKeys(views->VstBackupPcFilter);
  shown.Storage = test::ChildKeys(views->VstStorage, StorageRoot::NetworkComputer);
  return shown;
}

TEST(BackupRestart, DestinationsAndItemsComeBackAfterARestartInOneProcess) {
  test::TTempFolder home;
  test::TScopedEnvironment environment("VAULTMOOR_HOME", home.Path());
  TManualUiDispatcher dispatcher;
  TManualClock clock;
  const std::string local = home / "dest", source = home / "src", net = "PC000001:/srv/storage";
  std::filesystem::create_directories(local);
  std::filesystem::create_directories(source);
  // A store that exists: not a first run.
  test::WriteFileText(home / "MyInfo.dat", "<vm/>");

  std::string model;
  TShown shown;
  {
    // Lives in its own block, so the first back end is destroyed before the second is built on the
    // same dispatcher and clock.
    TVaultmoor vaultmoor(dispatcher, clock, TVaultmoorStores::Program());
    ASSERT_TRUE(vaultmoor.Create());
    dispatcher.RunAll();
    // The store exists but is empty, so no first destination is made; what the test adds below is
    // all there is.
    EXPECT_TRUE(DesItemInfoReadUtil::ReadLocaDesList().empty());

    DesItemUserApi::AddLocalItem(local);
    DesItemAppApi::AddNetworkItem(net, 1000);
    TBackupConfigInfo config;
    config.SetScheduleInfo(2, 3, 0);
    // The password holds a letter outside ASCII, so the comparison after the restart also covers
    // its encoding in the store.
    config.SetEncryptInfo(true, "sécret", "usual");
    config.SetIncludeFilterList({{"Mask", "*.txt"}});
    BackupItemUserApi::AddItem(local, source, config);
    BackupItemUserApi::AddItem(net, source, {});
    dispatcher.RunAll();
    // Model and views are read while the run is still up, since Exit empties the one and
    // uninstalls the other.
    model = test::ModelSnapshot();
    shown = Shown();
    // Fixes the order that the rest relies on: local, its item, net, its item. Rows[2] below is
    // therefore the network destination, and a wrong tree stops the test before that index is
    // used.
    ASSERT_EQ(shown.Tree, (TList{local, "  " + source, net, "  " + source}));
    vaultmoor.Exit();
  }
  EXPECT_TRUE(std::filesystem::exists(home / "MyInfo.dat"));
  EXPECT_EQ(TMyBackupFaceInfo::Installed(), nullptr);
  EXPECT_TRUE(DesItemInfoReadUtil::ReadLocaDesList().empty()) << "the model went with the run";

  TVaultmoor again(dispatcher, clock, TVaultmoorStores::Program());
  ASSERT_TRUE(again.Create());
  dispatcher.RunAll();
  EXPECT_EQ(test::ModelSnapshot(), model);
  // Checked on its own because the view rows carry only the password's hint.
  EXPECT_EQ(BackupItemInfoReadUtil::ReadPassword(local, source), "sécret");
  TShown after = Shown();
  // A network destination read at start-up is offline until its computer
  // is seen.
  std::get<5>(shown.Rows[2]) = false;
  EXPECT_EQ(after, shown);
  again.Exit();
}

// Three starts on one data folder: the first finds no store and makes the destination, the second
// reads it back and removes it, the third must not take the emptied list for a first run.
TEST(BackupRestart, ANewStoreGetsItsLocalDestinationWhichDoesNotComeBackOnceRemoved) {
  test::TTempFolder root;
  test::TScopedEnvironment environment("VAULTMOOR_HOME", root / "data");
  std::filesystem::create_directories(root / "home/ann");
  test::TScopedHomeVolumes volumes(root / "home/ann");
  TManualUiDispatcher dispatcher;
  TManualClock clock;
  const std::string storage = root / "home/ann/Vaultmoor.Storage";
  // Each call builds a new back end on the shared dispatcher and clock. The earlier ones stay
  // allocated until the test ends, so Exit, not the destructor, is what ends a run before the next
  // start.
  auto start = [&] {
    auto vaultmoor = std::make_unique<TVaultmoor>(dispatcher, clock, TVaultmoorStores::Program());
    EXPECT_TRUE(vaultmoor->Create());
    dispatcher.RunAll();
    return vaultmoor;
  };

  auto first = start();
  EXPECT_EQ(DesItemInfoReadUtil::ReadLocaDesList(), TList{storage});
  EXPECT_TRUE(std::filesystem::is_directory(storage)) << "the folder is made";
  TShown shown = Shown();
  EXPECT_EQ(shown.Tree, TList{storage}) << "in the backup tree";
  EXPECT_EQ(shown.DialogList, TList{storage}) << "in the dialog's destination list";
  first->Exit();

  auto second = start();
  EXPECT_EQ(DesItemInfoReadUtil::ReadLocaDesList(), TList{storage}) << "read from the store";
  DesItemUserApi::RemoveLocalItem(storage);
  // Lets the queued view changes run before the shut down; the removal itself has to be in the
  // store by the end of Exit for the third start to see it.
  dispatcher.RunAll();
  second->Exit();

  auto third = start();
  EXPECT_TRUE(DesItemInfoReadUtil::ReadLocaDesList().empty()) << "removed by the user: gone";
  EXPECT_TRUE(Shown().Tree.empty());
  third->Exit();
}

} // namespace
} // namespace vm
