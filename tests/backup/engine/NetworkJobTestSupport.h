#pragma once
// The backing-up computer of the network job tests: its backup model with
// a recording reporter, its computer model with one storage computer on
// 127.0.0.1, its connection handler and its backup handler. The storage
// computer runs apart (in this process or in a child process); the test
// names its storage folder and its port, and a new port when it comes back.

#include "backup/engine/BackupFileConnect.h"
#include "backup/engine/NetworkBackupJob.h"
#include "backup/model/MyBackupEventInfo.h"
#include "foundation/MyEncrypt.h"
#include "network/NetworkPcApi.h"

#include "tests/backup/engine/BackupConnTestSupport.h"
#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/backup/engine/CloudServiceTestSupport.h"
#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace vm::test {

inline const std::string StoreID = "STORE001";

// Short waits, except for the reads and writes of large transfers.
inline TNetworkTimings JobTimings() {
  using namespace std::chrono_literals;
  TNetworkTimings timings = ShortTimings();
  timings.ReadWait = 30s;
  timings.WriteWait = 30s;
  timings.ExtraSenderPoll = 10ms;
  return timings;
}

class TNetworkJobTest : public ::testing::Test, public TNetPcInfoReader {
protected:
  TNetworkJobTest() { Mine.Timings = JobTimings(); }

  void SetUp() override {
    TMyBackupInfo::Install(&Model);
    TNetPcInfoReader::Install(this);
    Client.Model.PcInfo.PcID.Set(OwnerID);
    NetworkPcApi::AddItem(Client.Ops, StoreID, "Store");
    Handler->SetConnectLookup([this] { return Connect.get(); });
    Source = Temp / "src";
    std::filesystem::create_directories(Source);
  }
  void TearDown() override {
    Handler.reset();
    Connect->StopRun();
    TNetPcInfoReader::Install(nullptr);
    TMyBackupInfo::Install(nullptr);
  }

  // The storage computer keeps the item in this storage folder.
  void SetStore(const std::string &store) {
    Store = store;
    DesItemID = NetworkDesItemUtil::getDesItemID(StoreID, store);
  }
  // The storage computer is online at 127.0.0.1 on this port.
  void StorageOnline(uint16_t port) {
    NetworkPcApi::SetSocketInfo(Client.Ops, StoreID, "127.0.0.1", true, std::to_string(port));
    NetworkPcApi::PcOnline(Client.Ops, StoreID);
  }
  void StorageOffline() { NetworkPcApi::PcOffline(Client.Ops, StoreID); }

  // The computer model of this computer as the backup side reads it.
  std::string ReadName(const std::string &) override { return "Store"; }
  bool ReadIsLanPc(const std::string &) override { return IsLan; }
  bool ReadIsIos(const std::string &) override { return false; }
  bool ReadIsMac(const std::string &) override { return IsMac; }
  std::string ReadMyPcID() override { return OwnerID; }
  bool ReadIsOnline(const std::string &) override { return true; }

  TBackupItemSetup Item(const std::string &password = {}) const {
    TBackupItemSetup setup;
    setup.Des = DesItemID;
    setup.Source = Source;
    setup.Password = password;
    setup.IsNetworkDes = true;
    return setup;
  }

  void Run(const std::string &source = {}) {
    auto job = std::make_unique<TNetworkBackupPathInfo>();
    job->SetItemInfo(DesItemID, source.empty() ? Source : source);
    ASSERT_TRUE(Handler->AddBackupJob(std::move(job)));
    Handler->WaitIdle();
  }

  // The stored copy of a source file.
  std::string StoredPath(const std::string &file, const std::string &password = {}) const {
    return CopyPathIn(Store, file) + (password.empty() ? "" : MyEncrypt::getPasswordExt(password));
  }
  std::string Stored(const std::string &file, const std::string &password = {}) const {
    return ReadCopy(StoredPath(file, password), password);
  }
  std::string EditionPath(const std::string &file, const std::string &password, int edition) {
    return TFileRecycleHandle::getEditionPath(
        RecyclePathIn(Store, file) + (password.empty() ? "" : MyEncrypt::getPasswordExt(password)),
        edition);
  }

  TTempFolder Temp;
  std::string Source;
  std::string Store;
  std::string DesItemID;
  bool IsLan = true;
  bool IsMac = false;

  TMyBackupInfo Model;
  TTestOps Client;
  TLoopbackSockets Mine;
  TRecordingSeams Seams;
  std::unique_ptr<TMyBackupFileConnectHandler> Connect =
      std::make_unique<TMyBackupFileConnectHandler>(TBackupFileConnectParts{
          Client.Ops, Mine.Setup, Client.Model.PcInfo.PcID, Seams, [] { return true; }, Seams,
          Seams});
  TRecordingReporter Reporter;
  std::unique_ptr<TMyBackupHandler> Handler = std::make_unique<TMyBackupHandler>(Reporter);
};

// The same with the storage computer in this process.
class TLocalStorageJobTest : public TNetworkJobTest {
protected:
  TLocalStorageJobTest() { SetStore(Service.Store); }
  void SetUp() override {
    TNetworkJobTest::SetUp();
    StorageOnline(Service.Listener.getLanPort());
  }
  void TearDown() override {
    TNetworkJobTest::TearDown();
    // The storage side's threads end before the test's hooks and folders go.
    Service.Handler.StopRun();
  }

  TCloudService Service{JobTimings()};
};

} // namespace vm::test
