// The program's storage folders: read from the store at start-up into the
// computer's own model, which the node's heartbeat lists and the node's
// storage service serves.

#include "app/Vaultmoor.h"
#include "app/XmlReadHandle.h"
#include "backup/engine/CloudFileHandlerLink.h"
#include "backup/engine/CloudNodeLink.h"
#include "backup/engine/NetworkBackupEventLink.h"
#include "backup/model/MyCloudInfo.h"
#include "network/MySocketUtil.h"
#include "network/NetworkNode.h"
#include "network/NetworkPcApi.h"
#include "network/TcpConn.h"
#include "tests/backup/model/BackupTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/FakeVolumes.h"
#include "tests/support/TempFolder.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// The settings dialog's storage-folder rows, which this test leaves aside.
class TUnshownCloudRows final : public TCloudPathRows {
public:
  // Adding and removing rows does nothing here: TCloudStartRead has to be given a row target, but
  // the first-run test looks at the model, the order of steps and the destination list.
  void AddRow(const std::string &) override {}
  void RemoveRow(const std::string &) override {}
};

TEST(CloudStart, TheStoredFoldersAndItemsAreReadIntoTheComputersModel) {
  test::TTempFolder home;
  // The variable is set before TVaultmoorStores::Program() is called below, so the program works
  // on this temporary folder and not on the data of whoever runs the test.
  test::TScopedEnvironment environment("VAULTMOOR_HOME", home.Path());
  TManualUiDispatcher dispatcher;
  TManualClock clock;
  // The store has to be on disk before Create reads it. The first folder holds one item of owner
  // AB12 with a file count of 3, the second an item without a count.
  test::WriteFileText(home / "MyInfo.dat",
                      "<vm><mcif><cpl>"
                      "<lc><cp>/srv/store</cp><cbl><lc><bp>/home/ann</bp><oi>AB12</oi>"
                      "<fc>3</fc></lc></cbl></lc>"
                      "<lc><cp>/srv/Vaultmoor.Mobile Box</cp><cbl><lc><bp>/DCIM</bp><oi>P1</oi>"
                      "</lc></cbl></lc>"
                      "</cpl></mcif></vm>");

  TVaultmoor vaultmoor(dispatcher, clock, TVaultmoorStores::Program());
  ASSERT_TRUE(vaultmoor.Create());
  // Work that Create left in the manual dispatcher runs here, before the model is inspected.
  dispatcher.RunAll();
  auto *cloud = vaultmoor.Objects().Get<TMyCloudInfo>(VaultmoorSlot::MyCloudInfo);
  ASSERT_NE(cloud, nullptr);
  const TList folders{"/srv/store", "/srv/Vaultmoor.Mobile Box"};
  EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudPathList(*cloud), folders);
  const TCloudBackupPathList items =
      MyCloudInfoReadUtil::ReadCloudOwnerBackupPathList(*cloud, "/srv/store", "AB12");
  // A wrong size ends the test at this point, since items[0] would be out of range on an empty
  // list.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].FileCount, 3);
  EXPECT_TRUE(cloud->getHasMobile());
  auto *node = vaultmoor.Objects().Get<TNetworkNode>(VaultmoorSlot::NetworkNode);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Links.CloudPaths.ReadCloudPathList(), folders) << "what the heartbeat lists";
  EXPECT_NE(node->MsgReceivers.Cloud, &node->MsgReceivers.CloudStandIn);
  // The cast gives null when the installed event object is of another type, so a non-null result
  // shows that start-up put the node's link in place.
  EXPECT_NE(dynamic_cast<TNetworkBackupEventLink *>(&TNetworkBackupEvent::Current()), nullptr)
      << "backups are announced over the node";
  vaultmoor.Exit();
  // The program object is still alive here, so it is Exit, not the destructor, that has to take
  // the link out of the global slot.
  EXPECT_EQ(dynamic_cast<TNetworkBackupEventLink *>(&TNetworkBackupEvent::Current()), nullptr);
}

TEST(CloudStart, ANewStoreGetsTheFirstStorageFolderWhichIsKeptOnceAcrossARestart) {
  test::TTempFolder root;
  // The "data" folder is not created by the test, so the first run begins without a store.
  test::TScopedEnvironment environment("VAULTMOOR_HOME", root / "data");
  std::filesystem::create_directories(root / "home/ann");
  test::TScopedHomeVolumes volumes(root / "home/ann");
  TManualUiDispatcher dispatcher;
  TManualClock clock;
  const TList storage{root / "home/ann/Vaultmoor.Storage"};
  // The second pass starts from what the first one left under "data". Adding the folder again
  // would give two entries and no longer match the one-entry list.
  for (int run = 0; run < 2; ++run) {
    // A new program object is built in each pass, while the dispatcher and clock outlive both,
    // because the program is handed them from outside.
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

// A new user's defaults: the storage folder for other computers first,
// then the local destination at the same folder.
TEST(CloudStart, AFirstRunAddsTheStorageFolderBeforeTheLocalDestination) {
  test::TTempFolder root;
  test::TScopedEnvironment environment("VAULTMOOR_HOME", root / "data");
  std::filesystem::create_directories(root / "home/ann");
  test::TScopedHomeVolumes volumes(root / "home/ann");
  test::TBackupWorld world(root / "MyInfo.dat");
  TMyCloudInfo info;
  TUnshownCloudRows rows;
  TList order;
  // The callback notes how many local destinations exist at the moment the storage folder is
  // added. Had the destination come first, the text would end in 1 instead of 0.
  TCloudStartRead cloud{info, rows, [&order] {
                          const size_t destinations = DesItemInfoReadUtil::ReadLocaDesList().size();
                          order.push_back("storage folder, destinations " +
                                          std::to_string(destinations));
                        }};
  // The reader is a temporary that gets a pointer to cloud, which therefore has to be declared
  // before it and outlive the call.
  TMyXmlReadHandle(true, {}, &cloud).Update();
  world.RunAll();
  // One entry in the list also shows that the callback ran once, not once per destination or per
  // read.
  EXPECT_EQ(order, TList{"storage folder, destinations 0"});
  EXPECT_EQ(DesItemInfoReadUtil::ReadLocaDesList(), TList{TMyXmlReadHandle::getFirstDesPath()});
  EXPECT_EQ(TMyXmlReadHandle::getFirstDesPath(), root / "home/ann/Vaultmoor.Storage");
}

// The program with its storage folder; the network cycles are left out,
// so the computer model keeps the owner the test puts online, and the
// node listens on a port of its own.
class CloudStartService : public ::testing::Test {
protected:
  // The members below are already built when this body runs, but the program has not been created
  // yet. That leaves room to write the store first, as Create reads it.
  CloudStartService() {
    std::filesystem::create_directories(Store);
    test::WriteFileText(Home / "MyInfo.dat", "<vm><mcif><cpl><lc><cp>" + Store +
                                                 "</cp></lc></cpl></mcif></vm>");
    EXPECT_TRUE(Vaultmoor.Create());
    Node = Vaultmoor.Objects().Get<TNetworkNode>(VaultmoorSlot::NetworkNode);
    // A constructor cannot use ASSERT, so a missing node merely ends the set-up early, and the
    // tests check Node themselves before using it.
    if (Node == nullptr)
      return;
    // Port "0" lets the system pick a free port, so parallel runs do not collide. Header asks the
    // listener for the number it got.
    EXPECT_TRUE(Node->Listener.StartListenLan("0"));
    NetworkPcApi::AddItem(Node->Ops, Owner, "Owner");
    NetworkPcApi::SetSocketInfo(Node->Ops, Owner, "127.0.0.1", true, "1");
    NetworkPcApi::PcOnline(Node->Ops, Owner);
  }
  // Exit runs before the members are destroyed, so the program shuts down while its folder,
  // environment, dispatcher and clock still exist.
  ~CloudStartService() override { Vaultmoor.Exit(); }

  // Static, because the initialiser of the Vaultmoor member calls it while the fixture is still
  // being built. The step keeps its place in the list and loses just its action, so the other
  // steps run in their usual order.
  static std::vector<TVaultmoorStep> WithoutNetworkCycles() {
    std::vector<TVaultmoorStep> steps = TVaultmoorCreate::Steps();
    for (TVaultmoorStep &step : steps)
      if (step.Name == "StartNetwork")
        step.Run = {};
    return steps;
  }

  // The access answer of the program's node to a storage header.
  std::string Header(const std::string &CloudPath) {
    // Plays the remote computer's side of the exchange over a real loopback connection. A failure
    // before the access answer comes back as text that equals neither expected result, so the
    // failed comparison shows where the exchange stopped.
    TTcpSocket socket(Sockets.Setup);
    TMyTcpConn conn(socket);
    conn.SetConnSocket("127.0.0.1", std::to_string(Node->Listener.getLanPort()));
    conn.SetConnType(ConnType::CloudFileRequest);
    if (!conn.Conn())
      return "no connection";
    // The node speaks first: "0" means it can take the request, and with another answer no header
    // is sent.
    if (const std::string busy = MySocketUtil::RevJsonStr(socket); busy != "0")
      return "busy answer \"" + busy + "\"";
    // The folder, the owner's ID and the source path go out before the single access answer is
    // read.
    MySocketUtil::SendJsonStr(socket, CloudFileKey::CloudPath, CloudPath);
    MySocketUtil::SendJsonStr(socket, CloudFileKey::PcID_Cloud, Owner);
    MySocketUtil::SendJsonStr(socket, CloudFileKey::SourcePath, std::string("/home/ann"));
    return MySocketUtil::RevJsonStr(socket);
  }

  const std::string Owner = "OWNER001";
  // Declaration order matters from here on: the folder exists before the environment points at it,
  // and both before the program is built. Destruction runs the other way round, so the folder
  // outlives the program.
  test::TTempFolder Home;
  test::TScopedEnvironment Environment{"VAULTMOOR_HOME", Home.Path()};
  const std::string Store = Home / "store";
  TManualUiDispatcher Dispatcher;
  TManualClock Clock;
  TVaultmoor Vaultmoor{Dispatcher, Clock, TVaultmoorStores::Program(), WithoutNetworkCycles()};
  TNetworkNode *Node = nullptr;
  test::TLoopbackSockets Sockets;
};

TEST_F(CloudStartService, TheNodeAnswersAHeaderForItsStorageFolderOkAndAnyOtherNotExit) {
  ASSERT_NE(Node, nullptr);
  EXPECT_EQ(Header(Store), CloudAccessResult::OK);
  // An accepted header has a side effect: the owner's own folder is made inside the storage
  // folder.
  EXPECT_TRUE(std::filesystem::is_directory(Store + "/" + Owner)) << "the owner's folder";
  const std::string other = Home / "other";
  // The other folder exists on disk, so the refusal below comes from its absence in the stored
  // list and not from a missing directory.
  std::filesystem::create_directories(other);
  EXPECT_EQ(Header(other), CloudAccessResult::NotExit);
  // A refused request must leave no owner folder behind.
  EXPECT_FALSE(std::filesystem::exists(other + "/" + Owner));
}

TEST_F(CloudStartService, TheFoldersHandRemovalsAndConnectionsBackToTheNodesService) {
  ASSERT_NE(Node, nullptr);
  auto *service = Vaultmoor.Objects().Get<TNodeCloudFileHandler>(VaultmoorSlot::MyCloudFileHandler);
  auto *folders = Vaultmoor.Objects().Get<TNodeMyCloud>(VaultmoorSlot::MyCloudNodeLink);
  ASSERT_NE(service, nullptr);
  ASSERT_NE(folders, nullptr);
  // The cast brings both pointers to the same base type. Equal addresses mean that the folders and
  // the node share one service object.
  EXPECT_EQ(&folders->Parts().FileService, static_cast<TMyCloudFileService *>(&service->Handler()));

  // An owner's item removed over the group link: its copy and its kept
  // editions go, and nothing beside them.
  const std::string ownerFolder = Store + "/" + Owner;
  // The owner's path /home/ann/docs is kept under Mac_Driver in the owner's folder, and its older
  // editions under the same path below Recycled.
  const std::string copy = ownerFolder + "/Mac_Driver/home/ann/docs";
  const std::string kept = ownerFolder + "/Recycled/Mac_Driver/home/ann/docs";
  std::filesystem::create_directories(copy);
  std::filesystem::create_directories(kept);
  test::WriteFileText(copy + "/a.txt", "a");
  test::WriteFileText(kept + "/a.txt.1", "old a");
  // A neighbour of docs in the same parent folder, which a removal reaching one level too high
  // would delete.
  test::WriteFileText(ownerFolder + "/Mac_Driver/home/ann/other.txt", "stays");
  TStoredItemInfo item;
  item.BackupPath = "/home/ann/docs";
  Node->MsgReceivers.Cloud->AddPcBackup(Store, Owner, item);
  Node->MsgReceivers.Cloud->RemovePcBackup(Store, Owner, item.BackupPath);
  // The removal may finish after RemovePcBackup has returned, so the test polls until both folders
  // are gone instead of checking once.
  EXPECT_TRUE(test::Eventually(
      [&] { return !std::filesystem::exists(copy) && !std::filesystem::exists(kept); }));
  EXPECT_EQ(test::ReadFileText(ownerFolder + "/Mac_Driver/home/ann/other.txt"), "stays");
}

} // namespace
} // namespace vm
