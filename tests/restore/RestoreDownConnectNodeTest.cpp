// The restore connection handler wired into a node: the request to
// connect back ("nb_rbc") travels over the group link to the holding
// computer with this computer's ID, the busy answer ("nb_rbcb") comes back
// to the restore job's row, and the holding computer's connection of type
// "Restore" reaches the handler. Two nodes on 127.0.0.2 (the holding
// computer, which also serves the group) and 127.0.0.3.

#include "restore/RestoreDownConnectLink.h"

#include "foundation/MyFilePath.h"
#include "network/MySocketUtil.h"
#include "network/NetworkBackupMsg.h"
#include "network/NetworkNode.h"
#include "network/NetworkPcApi.h"
#include "network/TcpConn.h"

#include "tests/backup/engine/NodeMemberTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/restore/RestoreConnTestSupport.h"
#include "tests/restore/RestoreStoreTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

const std::string HoldID = "HOLDING1";
const std::string OwnID = "RESTORE1";
const std::string RestorePath = "/home/ann/docs";
const TRestoreKeyItemInfo Key{RestorePath, OwnID,
                              NetworkDesItemUtil::getDesItemID(HoldID, "/srv/store"),
                              "/home/ann/restored"};

// Where the holding computer's requests to connect back for a restore
// arrive; the rest of its storage folders is not asked for here.
class TRestoreBackConnRequests final : public TCloudMsgReceiver {
public:
  void AddPcBackup(const std::string &, const std::string &, const TStoredItemInfo &) override {}
  void RemovePcBackup(const std::string &, const std::string &, const std::string &) override {}
  void AddBackConnBackup(const std::string &) override {}
  void AddBackConnRestore(const std::string &PcID) override {
    {
      std::lock_guard guard(Lock);
      Asked.push_back(PcID);
    }
    OnBackConn(PcID);
  }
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

class RestoreDownConnectNode : public TRestoreStoreTest {
protected:
  RestoreDownConnectNode() {
    Holding.Node.MsgReceivers.Cloud = &Requests;
    Holding.Node.Server.BeServer();
    EXPECT_TRUE(Holding.Join(Holding));
    EXPECT_TRUE(Restoring.Join(Holding));
    EXPECT_TRUE(
        Eventually([&] { return Restoring.IsOnline(HoldID) && Holding.IsOnline(OwnID); }));
    // Reached only by a connection back, at its own address.
    NetworkPcApi::SetSocketInfo(Restoring.Node.Ops, HoldID, "127.0.0.2", true, Holding.Port());
    NetworkPcApi::SetCanConnectTo(Restoring.Node.Ops, HoldID, false);
    EXPECT_TRUE(Jobs.AddJob(Key));
  }
  ~RestoreDownConnectNode() override {
    if (Connect)
      Connect->StopRun();
    Restoring.Node.StopRun();
    Holding.Node.StopRun();
    for (auto &back : Backs)
      back.wait();
  }

  std::unique_ptr<TTcpSocket> Request() {
    return Connect->Handler().getRestoreConn(Key, TRestoreConnKind::Down);
  }

  TRestoreBackConnRequests Requests;
  TMember Holding{"127.0.0.2", HoldID};
  TMember Restoring{"127.0.0.3", OwnID};
  TRestoreJobs Jobs{OwnID};
  std::unique_ptr<TNodeRestoreDownConnect> Connect =
      std::make_unique<TNodeRestoreDownConnect>(Restoring.Node, Jobs.DownOps);
  // What the holding computer read on the connection it made back.
  std::promise<std::vector<std::string>> BackHeader;
  std::vector<std::future<void>> Backs;
};

TEST_F(RestoreDownConnectNode, TheRequestCarriesThisComputersIDAndABusyAnswerMarksTheJobBusy) {
  Requests.OnBackConn = [this](const std::string &pcID) {
    TRestoreItemBackConnBusyMsg busy;
    busy.SetPcID(HoldID);
    Holding.Node.Client.SendMsgToPc(pcID, busy);
  };
  EXPECT_EQ(Request(), nullptr);
  EXPECT_EQ(Requests.getAsked(), std::vector<std::string>{OwnID});
  EXPECT_TRUE(Jobs.IsDesBusy(Key));
  EXPECT_TRUE(Jobs.IsRowConnected(Key));
}

TEST_F(RestoreDownConnectNode, TheHoldingComputerConnectsBackAsRestoreAndReadsTheHeader) {
  Requests.OnBackConn = [&](const std::string &) {
    Backs.push_back(std::async(std::launch::async, [this] {
      BackHeader.set_value(Holding.ConnectBackAndReadHeader(Restoring, ConnType::Restore));
    }));
  };
  auto socket = Request();
  ASSERT_NE(socket, nullptr);
  auto future = BackHeader.get_future();
  ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(future.get(), (std::vector<std::string>{"/srv/store", OwnID, RestorePath}));
  EXPECT_FALSE(Jobs.IsDesBusy(Key));
}

TEST_F(RestoreDownConnectNode, TheNodeGetsItsStandInBackWhenTheHandlerGoes) {
  EXPECT_EQ(Restoring.Node.MsgReceivers.RestoreConn, &Connect->Handler());
  Connect.reset();
  EXPECT_EQ(Restoring.Node.MsgReceivers.RestoreConn,
            &Restoring.Node.MsgReceivers.RestoreConnStandIn);
  // A connection back now ends after its handshake.
  auto socket = Holding.ConnectTo(Restoring, ConnType::Restore);
  ASSERT_NE(socket, nullptr);
  EXPECT_EQ(MySocketUtil::RevData(*socket, 5s), "");
  EXPECT_FALSE(socket->IsConnected());
}

} // namespace
} // namespace vm
