// A folder restore from a computer of the local network fetches its files
// over extra connections beside the main one: the real storage service on
// loopback counts the connections it accepts and sees on which of its
// threads (one per connection) each file is asked for.

#include "backup/engine/CloudFileHandler.h"
#include "foundation/DebugLock.h"
#include "network/TcpConn.h"

#include "tests/restore/NetworkRestoreSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

namespace vm {
namespace {

using namespace test;

class NetworkRestoreExtras : public TNetworkRestoreTest {
protected:
  void SetUp() override {
    TNetworkRestoreTest::SetUp();
    // The storage service's own handling, each accepted connection counted.
    Service.Dispatch.Register(ConnType::CloudFileRequest,
                              [this](std::unique_ptr<TTcpSocket> Socket, const std::string &Ip) {
                                ++Accepted;
                                Service.Handler.ReceiveConn(std::move(Socket), Ip);
                              });
    Service.Folders.OnFilePath = [this](const std::string &Path) {
      std::lock_guard guard(Lock);
      if (Path.size() > 4 && Path.compare(Path.size() - 4, 4, ".bin") == 0)
        BigFileThreads.insert(std::this_thread::get_id());
      if (OnBigFile)
        OnBigFile(Path);
    };
  }
  void TearDown() override {
    Service.Folders.OnFilePath = {};
    TNetworkRestoreTest::TearDown();
  }

  // Large files that go one by one, and small ones that go in a package.
  void BackUpMixed() {
    for (int i = 0; i < 8; ++i)
      PutFile(Source + "/big" + std::to_string(i) + ".bin",
              Pattern(600 * 1024 + static_cast<size_t>(i), 'm' + i), SourceTime);
    for (int i = 0; i < 40; ++i)
      PutFile(Source + "/small/s" + std::to_string(i) + ".txt",
              Pattern(100 + static_cast<size_t>(i), 'a' + i % 26), SourceTime + 2 * i);
    AddItem(Item());
    Run();
    Accepted = 0;
    std::lock_guard guard(Lock);
    BigFileThreads.clear();
  }
  size_t BigFileConnections() {
    std::lock_guard guard(Lock);
    return BigFileThreads.size();
  }

  std::atomic<int> Accepted{0};
  std::mutex Lock;
  std::set<std::thread::id> BigFileThreads;
  // Sees each request of a large file, on the service's thread.
  std::function<void(const std::string &Path)> OnBigFile;
};

TEST_F(NetworkRestoreExtras, AFolderRestoreFromALanComputerUsesItsExtraConnections) {
  BackUpMixed();
  const auto key = AddJob({});
  RunJob(key);
  EXPECT_EQ(CompareWithSource(), "");
  EXPECT_TRUE(Job(key).IsCompleted);
  EXPECT_TRUE(ErrorRows(key).empty());
  EXPECT_EQ(Accepted.load(), 1 + static_cast<int>(TMyRestoreDownConnectHandler::ExtraConnCount));
  EXPECT_GT(BigFileConnections(), 1u);
  EXPECT_EQ(Service.Handler.getRestorePackageCount(), 1);
  // Every connection went back to the pool.
  EXPECT_EQ(RestoreConnect.getIdleConnCount(), 4u);
}

size_t DownThreadCount() {
  const auto rows = TDebugLock::Global().getItems();
  return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [](const TDebugLockItem &row) {
    return row.ThreadName == "TRestoreDownThread";
  }));
}

// The debug window lists every worker: the extra connections' threads too,
// while they run and no longer once the job is done.
TEST_F(NetworkRestoreExtras, TheExtraConnectionsThreadsAreInTheActivityTableWhileTheyRun) {
  BackUpMixed();
  std::mutex seenLock;
  std::vector<size_t> seen;
  OnBigFile = [&](const std::string &) {
    const size_t count = DownThreadCount();
    std::lock_guard guard(seenLock);
    seen.push_back(count);
  };
  const auto key = AddJob({});
  RunJob(key);
  OnBigFile = {};
  EXPECT_TRUE(Job(key).IsCompleted);
  std::lock_guard guard(seenLock);
  ASSERT_FALSE(seen.empty());
  // The files are asked for while the extra connections fetch them (the
  // listing before them asks too).
  EXPECT_EQ(*std::max_element(seen.begin(), seen.end()),
            TMyRestoreDownConnectHandler::ExtraConnCount);
  EXPECT_EQ(DownThreadCount(), 0u);
}

TEST_F(NetworkRestoreExtras, ExtraConnectionsCutMidTransferLeaveAJobThatCompletesByItsNextRun) {
  BackUpMixed();
  std::atomic<bool> isCut{false};
  OnBigFile = [&](const std::string &) {
    if (!isCut.exchange(true))
      ConnSource.CutExtras();
  };
  const auto key = AddJob({});
  RunJob(key);
  EXPECT_TRUE(isCut.load());
  OnBigFile = {};
  if (!Job(key).IsCompleted)
    RunJob(key);
  EXPECT_EQ(CompareWithSource(), "");
  EXPECT_TRUE(Job(key).IsCompleted);
}

TEST_F(NetworkRestoreExtras, AHoldingComputerOutsideTheLocalNetworkGetsOnlyTheMainConnection) {
  BackUpMixed();
  IsLan = false;
  const auto key = AddJob({});
  RunJob(key);
  EXPECT_EQ(CompareWithSource(), "");
  EXPECT_TRUE(Job(key).IsCompleted);
  EXPECT_EQ(Accepted.load(), 1);
  EXPECT_EQ(BigFileConnections(), 1u);
}

} // namespace
} // namespace vm
