// Backup runs through the whole back end in one process: an item started
// by hand or by the timer's schedule check ends completed in model, views
// and store with its log, and all of it is back after a restart.

#include "app/Vaultmoor.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "foundation/ScheduleUtil.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// Collects the jobs the operations queue.
class TJobRecorder final : public TBackupJobQueue {
public:
  TJobRecorder() { TBackupJobQueue::Install(this); }
  ~TJobRecorder() override { TBackupJobQueue::Install(nullptr); }
  void AddLocalBackupJob(const std::string &des, const std::string &path) override {
    std::lock_guard guard(Lock);
    Jobs.push_back(des + " " + path);
  }
  void AddNetworkBackupJob(const std::string &des, const std::string &path) override {
    AddLocalBackupJob(des, path);
  }
  TList Take() {
    std::lock_guard guard(Lock);
    return std::exchange(Jobs, {});
  }

private:
  std::mutex Lock;
  TList Jobs;
};

class TLogLines final : public TBackupLogWindow {
public:
  TLogLines() { TBackupLogWindow::Install(this); }
  ~TLogLines() override { TBackupLogWindow::Install(nullptr); }
  void ClearItems() override { Lines.clear(); }
  void AddCompletedDate(TDateTime, int32_t count) override {
    Lines.push_back("date " + std::to_string(count));
  }
  void AddCompleted(const std::string &path, TDateTime, TDateTime) override {
    Lines.push_back(path);
  }
  void AddMoreCompleted() override { Lines.push_back("more"); }
  void AddIncompleted(const std::string &path) override { Lines.push_back("failed " + path); }
  TList Lines;
};

// The create table without the timer thread: the test ticks the timer.
std::vector<TVaultmoorStep> StepsWithoutTimerThread() {
  auto steps = TVaultmoorCreate::Steps();
  std::erase_if(steps, [](const TVaultmoorStep &step) { return step.Name == "StartTimer"; });
  return steps;
}

const TVstBackupData *Row(const std::string &des, const std::string &path) {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return nullptr;
  auto &tree = views->VstBackup;
  TViewNode *desNode = tree.FindChild(tree.Root(), des);
  return desNode ? tree.Data(tree.FindChild(desNode, path)) : nullptr;
}

class BackupRunBackEnd : public ::testing::Test {
public:
  BackupRunBackEnd() : Environment("VAULTMOOR_HOME", Home.Path()) {
    // Local noon, so that the runs of a test fall on one calendar day.
    std::tm noon{};
    noon.tm_year = 2026 - 1900;
    noon.tm_mon = 2;
    noon.tm_mday = 10;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    Clock.SetSystemNow(std::chrono::system_clock::from_time_t(std::mktime(&noon)));
    Local = Home / "dest";
    Source = Home / "src";
    std::filesystem::create_directories(Local);
    std::filesystem::create_directories(Source);
  }

  std::unique_ptr<TVaultmoor> Start() {
    auto vaultmoor = std::make_unique<TVaultmoor>(Dispatcher, Clock, TVaultmoorStores::Program(),
                                                  StepsWithoutTimerThread());
    EXPECT_TRUE(vaultmoor->Create());
    Dispatcher.RunAll();
    return vaultmoor;
  }

  TMyTimerHandler &Timer(TVaultmoor &vaultmoor) {
    return *vaultmoor.Objects().Get<TMyTimerHandler>(VaultmoorSlot::MyTimerHandler);
  }

  // What the worker reports for one whole run that copied one file.
  void Work(const std::string &des, const std::string &path, const std::string &file) {
    BackupItemAppApi::BackupStart();
    BackupItemAppApi::SetAnalyzeBackup(des, path);
    BackupItemAppApi::SetSpaceInfo({des, path, 1, 5, 0});
    BackupItemAppApi::SetStartBackup(des, path);
    BackupItemAppApi::AddBackupCompletedSpace(des, path, 5);
    TDateTime now = TDateTime::Now(Clock);
    BackupLogApi::AddCompleted({des, path, file, now.getDate(), now, now, ""});
    BackupItemAppApi::SetLocalBackupCompleted(des, path);
    BackupItemAppApi::SetStopBackup(des, path);
    BackupItemAppApi::BackupStop();
    Dispatcher.RunAll();
  }

  test::TTempFolder Home;
  test::TScopedEnvironment Environment;
  TManualUiDispatcher Dispatcher;
  TManualClock Clock;
  TJobRecorder Jobs;
  TLogLines Log;
  std::string Local, Source;
};

TEST_F(BackupRunBackEnd, AnItemStartedByHandAndByScheduleIsCompletedAfterARestart) {
  const std::string file = Source + "/a.txt";
  test::WriteFileText(file, "hello");
  {
    auto vaultmoor = Start();
    DesItemUserApi::AddLocalItem(Local);
    TBackupConfigInfo config;
    config.SetSyncInfo(true, 0, 0);
    config.SetScheduleInfo(ScheduleUtil::ScheduleHours, 0, 0);
    BackupItemUserApi::AddItem(Local, Source, config);
    Dispatcher.RunAll();

    BackupItemUserApi::BackupSelectItem(Local, Source);
    BackupItemUserApi::BackupSelectItem(Local, Source);
    ASSERT_THAT(Jobs.Take(), ::testing::ElementsAre(Local + " " + Source));
    Dispatcher.RunAll();
    EXPECT_EQ(Row(Local, Source)->NodeStatus, "Waiting");
    Work(Local, Source, file);
    EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(Local, Source));
    EXPECT_TRUE(Row(Local, Source)->IsCompleted);
    EXPECT_FALSE(Row(Local, Source)->IsBackuping);

    // Nothing is due yet; an hour later the schedule check starts the
    // item, and only once.
    Timer(*vaultmoor).CheckTimers();
    Clock.Advance(std::chrono::seconds(60));
    Timer(*vaultmoor).CheckTimers();
    EXPECT_THAT(Jobs.Take(), ::testing::IsEmpty());
    Clock.Advance(std::chrono::minutes(60));
    Timer(*vaultmoor).CheckTimers();
    Clock.Advance(std::chrono::seconds(60));
    Timer(*vaultmoor).CheckTimers();
    ASSERT_THAT(Jobs.Take(), ::testing::ElementsAre(Local + " " + Source));
    Work(Local, Source, file);
    vaultmoor->Exit();
  }
  EXPECT_EQ(Row(Local, Source), nullptr);

  auto again = Start();
  // A completed item is not restarted by the start-up's restart of
  // unfinished items.
  Timer(*again).CheckTimers();
  EXPECT_THAT(Jobs.Take(), ::testing::IsEmpty());
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(Local, Source));
  ASSERT_NE(Row(Local, Source), nullptr);
  EXPECT_TRUE(Row(Local, Source)->IsCompleted);
  EXPECT_EQ(Row(Local, Source)->CompletedSize, 5);
  BackupLogApi::RefreshLogFace(Local, Source);
  EXPECT_THAT(Log.Lines, ::testing::ElementsAre("date 2", file, file));
  again->Exit();
}

TEST_F(BackupRunBackEnd, AnUnfinishedLocalItemIsStartedAgainAtStartUp) {
  {
    auto vaultmoor = Start();
    DesItemUserApi::AddLocalItem(Local);
    BackupItemUserApi::AddItem(Local, Source, {});
    Dispatcher.RunAll();
    vaultmoor->Exit();
  }
  Jobs.Take();
  auto again = Start();
  EXPECT_THAT(Jobs.Take(), ::testing::ElementsAre(Local + " " + Source));
  again->Exit();
}

} // namespace
} // namespace vm
