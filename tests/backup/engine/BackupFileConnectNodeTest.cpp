// The connection handler wired into a node: the request to connect back
// travels over the group link to the storage computer with this
// computer's ID, and the storage computer's answer (busy, or a connection
// of type "Backup") comes back to the handler. Two nodes on 127.0.0.2
// (the storage computer, which also serves the group) and 127.0.0.3.

#include "backup/engine/BackupFileConnectLink.h"

#include "foundation/MyFilePath.h"
#include "network/MySocketUtil.h"
#include "network/NetworkBackupMsg.h"
#include "network/NetworkNode.h"
#include "network/NetworkPcApi.h"
#include "network/TcpConn.h"

#include "tests/backup/engine/BackupConnTestSupport.h"
#include "tests/backup/engine/NodeMemberTestSupport.h"
#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

const std::string StorageID = "STORAGE1";
const std::string BackupID = "BACKUP01";
const std::string Source = "/home/ann/docs";
const std::string DesItemID = NetworkDesItemUtil::getDesItemID(StorageID, "/srv/store");

// Where the storage computer's requests to connect back arrive; the rest
// of its storage folders is not asked for here.
class TBackConnRequests final : public TCloudMsgReceiver {
public:
  void AddPcBackup(const std::string &, const std::string &, const TStoredItemInfo &) override {}
  void RemovePcBackup(const std::string &, const std::string &, const std::string &) override {}
  void AddBackConnBackup(const std::string &PcID) override {
    {
      std::lock_guard guard(Lock);
      Asked.push_back(PcID);
    }
    OnBackConn(PcID);
  }
  void AddBackConnRestore(const std::string &) override {}
  std::string ReadCloudPcPath(const std::string &, const std::string &) override { return {}; }
  std::string ReadCloudFilePath(const std::string &, const std::string &,
                                const std::string &) override {
    return {};
  }
  std::vector<std::string> getAsked() {
    std::lock_guard guard(Lock);
    return Asked;
  }

  std::function<void(const std::string &PcID)> OnBackConn;

private:
  std::mutex Lock;
  std::vector<std::string> Asked;
};

class BackupFileConnectNode : public ::testing::Test {
protected:
  BackupFileConnectNode() {
    Storage.Node.MsgReceivers.Cloud = &Requests;
    Storage.Node.Server.BeServer();
    EXPECT_TRUE(Storage.Join(Storage));
    EXPECT_TRUE(Backup.Join(Storage));
    EXPECT_TRUE(
        Eventually([&] { return Backup.IsOnline(StorageID) && Storage.IsOnline(BackupID); }));
    // Reached only by a connection back, at its own address.
    NetworkPcApi::SetSocketInfo(Backup.Node.Ops, StorageID, "127.0.0.2", true, Storage.Port());
    NetworkPcApi::SetCanConnectTo(Backup.Node.Ops, StorageID, false);
  }
  ~BackupFileConnectNode() override {
    if (Connect)
      Connect->StopRun();
    Backup.Node.StopRun();
    Storage.Node.StopRun();
    for (auto &back : Backs)
      back.wait();
  }

  std::unique_ptr<TTcpSocket> Request() {
    return Connect->Handler().getBackupPcConn(DesItemID, Source, TBackupConnKind::Backup);
  }

  TBackConnRequests Requests;
  TMember Storage{"127.0.0.2", StorageID};
  TMember Backup{"127.0.0.3", BackupID};
  TRecordingSeams Reports;
  std::unique_ptr<TNodeBackupFileConnect> Connect = std::make_unique<TNodeBackupFileConnect>(
      Backup.Node, TNodeBackupFileConnectParts{[] { return true; }, TClock::System(), &Reports,
                                               &Reports});
  // What the storage computer read on the connection it made back.
  std::promise<std::vector<std::string>> BackHeader;
  std::vector<std::future<void>> Backs;
};

TEST_F(BackupFileConnectNode, TheRequestCarriesThisComputersIDAndABusyAnswerComesBack) {
  Requests.OnBackConn = [this](const std::string &pcID) {
    TBackupItemBackConnBusyMsg busy;
    busy.SetPcID(StorageID);
    Storage.Node.Client.SendMsgToPc(pcID, busy);
  };
  EXPECT_EQ(Request(), nullptr);
  EXPECT_EQ(Requests.getAsked(), std::vector<std::string>{BackupID});
  EXPECT_EQ(Reports.Lines(), std::vector<std::string>{"busy " + DesItemID + " " + Source});
}

TEST_F(BackupFileConnectNode, TheStorageComputerConnectsBackAsBackupAndReadsTheHeader) {
  Requests.OnBackConn = [&](const std::string &) {
    Backs.push_back(std::async(std::launch::async, [this] {
      BackHeader.set_value(Storage.ConnectBackAndReadHeader(Backup, ConnType::Backup));
    }));
  };
  auto socket = Request();
  ASSERT_NE(socket, nullptr);
  auto future = BackHeader.get_future();
  ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(future.get(), (std::vector<std::string>{"/srv/store", BackupID, Source}));
  EXPECT_TRUE(Reports.Lines().empty());
}

TEST_F(BackupFileConnectNode, TheNodeGetsItsStandInBackWhenTheHandlerGoes) {
  EXPECT_EQ(Backup.Node.MsgReceivers.BackupConn, &Connect->Handler());
  Connect.reset();
  EXPECT_EQ(Backup.Node.MsgReceivers.BackupConn, &Backup.Node.MsgReceivers.BackupConnStandIn);
  // A connection back now ends after its handshake.
  auto socket = Storage.ConnectTo(Backup, ConnType::Backup);
  ASSERT_NE(socket, nullptr);
  EXPECT_EQ(MySocketUtil::RevData(*socket, 5s), "");
  EXPECT_FALSE(socket->IsConnected());
}

} // namespace
} // namespace vm
