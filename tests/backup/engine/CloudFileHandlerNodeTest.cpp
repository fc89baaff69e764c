// The storage service wired into a node over its storage-folder model,
// served to another node's connections to its storage computers: directly,
// and by a connection back asked for over the group link. Two nodes on
// 127.0.0.2 (the storage computer, which also serves the group) and
// 127.0.0.3.

#include "backup/engine/BackupFileConnectLink.h"
#include "backup/engine/CloudFileHandlerLink.h"

#include "network/MySocketUtil.h"
#include "network/NetworkNode.h"
#include "network/NetworkPcApi.h"
#include "network/TcpConn.h"

#include "tests/backup/engine/BackupConnTestSupport.h"
#include "tests/backup/engine/CloudServiceTestSupport.h"
#include "tests/backup/engine/NodeMemberTestSupport.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

const std::string StorageID = "STORAGE1";
const std::string BackupID = "BACKUP01";

// The storage computer's requests to connect back go to its service.
class TBackConnToService final : public TCloudMsgReceiver {
public:
  // The two requests to connect back are passed on; the other overrides do nothing or answer with
  // empty text, because the test here asks for none of what they deliver.
  void AddPcBackup(const std::string &, const std::string &, const TStoredItemInfo &) override {}
  void RemovePcBackup(const std::string &, const std::string &, const std::string &) override {}
  void AddBackConnBackup(const std::string &PcID) override { Service->ReceiveBackConnBackup(PcID); }
  void AddBackConnRestore(const std::string &PcID) override {
    Service->ReceiveBackConnRestore(PcID);
  }
  std::string ReadCloudPcPath(const std::string &, const std::string &) override { return {}; }
  std::string ReadCloudFilePath(const std::string &, const std::string &,
                                const std::string &) override {
    return {};
  }
  // Not owned, and null until the fixture sets it. Both AddBackConn methods use it without a
  // check, so it has to be set before the receiver is given to the node.
  TMyCloudFileHandler *Service = nullptr;
};

class CloudFileHandlerNode : public ::testing::TestWithParam<bool> {
protected:
  CloudFileHandlerNode() {
    std::filesystem::create_directories(Store);
    MyCloudInfoWriteUtil::AddCloudPath(Folders, Store);
    Requests.Service = &Cloud->Handler();
    Storage.Node.MsgReceivers.Cloud = &Requests;
    Storage.Node.Server.BeServer();
    EXPECT_TRUE(Storage.Join(Storage));
    EXPECT_TRUE(Backup.Join(Storage));
    // Both directions are waited for: the backup node must see the storage computer, and the
    // storage computer must see the node it may have to connect back to.
    EXPECT_TRUE(
        Eventually([&] { return Backup.IsOnline(StorageID) && Storage.IsOnline(BackupID); }));
    // Each node gets the other's address and port: the first call serves the direct connection,
    // the second the connection back.
    NetworkPcApi::SetSocketInfo(Backup.Node.Ops, StorageID, "127.0.0.2", true, Storage.Port());
    NetworkPcApi::SetSocketInfo(Storage.Node.Ops, BackupID, "127.0.0.3", true, Backup.Port());
  }
  ~CloudFileHandlerNode() override {
    // The connection side and the service run on the two nodes, so they are stopped while both
    // nodes still work.
    Connect->StopRun();
    Cloud->StopRun();
    Backup.Node.StopRun();
    Storage.Node.StopRun();
  }

  // The order of these members matters: Store is built from Temp, and Cloud and Connect take
  // references to the nodes, Folders and Reports, so they come last and are destroyed first.
  TTempFolder Temp;
  std::string Store = Temp / "storage";
  TMyCloudInfo Folders;
  TBackConnToService Requests;
  TMember Storage{"127.0.0.2", StorageID};
  TMember Backup{"127.0.0.3", BackupID};
  TRecordingSeams Reports;
  std::unique_ptr<TNodeCloudFileHandler> Cloud =
      std::make_unique<TNodeCloudFileHandler>(Storage.Node, Folders);
  std::unique_ptr<TNodeBackupFileConnect> Connect = std::make_unique<TNodeBackupFileConnect>(
      Backup.Node, TNodeBackupFileConnectParts{[] { return true; }, TClock::System(), &Reports,
                                               &Reports});
};

TEST_P(CloudFileHandlerNode, ABackupConnectionIsServedAndItsRequestsActInTheOwnersFolder) {
  const bool isBackConn = GetParam();
  // In the "Back" case the direct way is marked as closed, so the socket below can only come from
  // a connection back that the storage computer makes.
  NetworkPcApi::SetCanConnectTo(Backup.Node.Ops, StorageID, !isBackConn);
  const std::string desItemID = NetworkDesItemUtil::getDesItemID(StorageID, Store);
  auto socket =
      Connect->Handler().getBackupPcConn(desItemID, "/home/ann", TBackupConnKind::Backup);
  ASSERT_NE(socket, nullptr) << ::testing::PrintToString(Reports.Lines());
  EXPECT_EQ(MySocketUtil::RevJsonStr(*socket), CloudAccessResult::OK);
  // Two requests of three lines, code, path and recycle flag. Code 3 answers nothing; code 4
  // answers "1" even for a missing file, so reading that "1" shows that the folder of the first
  // request has been handled before the disk is checked.
  for (const char *line : {"3", "/home/ann/docs", "0", "4", "/home/ann/none", "0"})
    MySocketUtil::SendData(*socket, line);
  EXPECT_EQ(MySocketUtil::RevData(*socket), "1");
  EXPECT_TRUE(std::filesystem::is_directory(Store + "/" + BackupID + "/Mac_Driver/home/ann/docs"));
  Connect->Handler().AddLastConn(desItemID, std::move(socket));
  EXPECT_TRUE(Reports.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(DirectAndBack, CloudFileHandlerNode, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Back" : "Direct"; });

} // namespace
} // namespace vm
