// The program's storage folders: read from the store at start-up into the
// computer's own model, which the node's heartbeat lists.

#include "app/Vaultmoor.h"
#include "backup/engine/NetworkBackupEventLink.h"
#include "backup/model/MyCloudInfo.h"
#include "network/NetworkNode.h"
#include "tests/support/FakeVolumes.h"
#include "tests/support/TempFolder.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace vm {
namespace {

using TList = std::vector<std::string>;

TEST(CloudStart, TheStoredFoldersAndItemsAreReadIntoTheComputersModel) {
  test::TTempFolder home;
  test::TScopedEnvironment environment("VAULTMOOR_HOME", home.Path());
  TManualUiDispatcher dispatcher;
  TManualClock clock;
  test::WriteFileText(home / "MyInfo.dat",
                      "<vm><mcif><cpl>"
                      "<lc><cp>/srv/store</cp><cbl><lc><bp>/home/ann</bp><oi>AB12</oi>"
                      "<fc>3</fc></lc></cbl></lc>"
                      "<lc><cp>/srv/Vaultmoor.Mobile Box</cp><cbl><lc><bp>/DCIM</bp><oi>P1</oi>"
                      "</lc></cbl></lc>"
                      "</cpl></mcif></vm>");

  TVaultmoor vaultmoor(dispatcher, clock, TVaultmoorStores::Program());
  ASSERT_TRUE(vaultmoor.Create());
  dispatcher.RunAll();
  auto *cloud = vaultmoor.Objects().Get<TMyCloudInfo>(VaultmoorSlot::MyCloudInfo);
  ASSERT_NE(cloud, nullptr);
  const TList folders{"/srv/store", "/srv/Vaultmoor.Mobile Box"};
  EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudPathList(*cloud), folders);
  const TCloudBackupPathList items =
      MyCloudInfoReadUtil::ReadCloudOwnerBackupPathList(*cloud, "/srv/store", "AB12");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].FileCount, 3);
  EXPECT_TRUE(cloud->getHasMobile());
  auto *node = vaultmoor.Objects().Get<TNetworkNode>(VaultmoorSlot::NetworkNode);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Links.CloudPaths.ReadCloudPathList(), folders) << "what the heartbeat lists";
  EXPECT_NE(node->MsgReceivers.Cloud, &node->MsgReceivers.CloudStandIn);
  EXPECT_NE(dynamic_cast<TNetworkBackupEventLink *>(&TNetworkBackupEvent::Current()), nullptr)
      << "backups are announced over the node";
  vaultmoor.Exit();
  EXPECT_EQ(dynamic_cast<TNetworkBackupEventLink *>(&TNetworkBackupEvent::Current()), nullptr);
}

TEST(CloudStart, ANewStoreGetsTheFirstStorageFolderWhichIsKeptOnceAcrossARestart) {
  test::TTempFolder root;
  test::TScopedEnvironment environment("VAULTMOOR_HOME", root / "data");
  std::filesystem::create_directories(root / "home/ann");
  test::TScopedHomeVolumes volumes(root / "home/ann");
  TManualUiDispatcher dispatcher;
  TManualClock clock;
  const TList storage{root / "home/ann/Vaultmoor.Storage"};
  for (int run = 0; run < 2; ++run) {
    TVaultmoor vaultmoor(dispatcher, clock, TVaultmoorStores::Program());
    ASSERT_TRUE(vaultmoor.Create());
    dispatcher.RunAll();
    auto *cloud = vaultmoor.Objects().Get<TMyCloudInfo>(VaultmoorSlot::MyCloudInfo);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudPathList(*cloud), storage) << "run " << run;
    EXPECT_TRUE(std::filesystem::is_directory(storage[0]));
    vaultmoor.Exit();
  }
}

} // namespace
} // namespace vm
