// Backup runs through the whole back end in one process, on the real
// backup worker: an item started by hand or by the timer's schedule check
// ends completed in model, views and store with its log, and all of it is
// back after a restart; a stopped run leaves a resume mark that the next
// start resumes from.

#include "app/ProgramRestore.h"
#include "app/Vaultmoor.h"
#include "app/XmlReadHandle.h"
#include "backup/engine/BackupApiReporter.h"
#include "backup/engine/BackupJob.h"
#include "backup/engine/BackupLogLink.h"
#include "backup/model/AutoBackupCheck.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "restore/MyRestoreDataInfo.h"
#include "restore/RestoreDownApi.h"
#include "restore/RestoreHandler.h"
#include "tests/network/NetworkTestSupport.h"
#include "foundation/MyFilePath.h"
#include "foundation/ScheduleUtil.h"
#include "backup/engine/RecycleHandle.h"
#include "tests/support/AccessRights.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XmlChanges.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// Reports as the program does, and stops backing up after the first copied
// batch when asked to.
class TStoppingReporter final : public TBackupApiReporter {
public:
  void Trace(const std::string &step, const std::string &path) override {
    TBackupApiReporter::Trace(step, path);
    if (step == "Copy Piece")
      ++CopiedBatches;
    if (step == "Copy Piece" && Handler && IsStopAfterBatch.exchange(false))
      Handler->SetBackupRun(false);
  }
  TMyBackupHandler *Handler = nullptr;
  std::atomic<bool> IsStopAfterBatch{false};
  std::atomic<int> CopiedBatches{0};
};

// Queues the operations' jobs on a handler of the test.
class TQueueOn final : public TBackupJobQueue {
public:
  explicit TQueueOn(TMyBackupHandler &handler) : Handler(handler) {
    TBackupJobQueue::Install(this);
  }
  ~TQueueOn() override { TBackupJobQueue::Install(nullptr); }
  void AddLocalBackupJob(const std::string &des, const std::string &path) override {
    auto job = std::make_unique<TLocalBackupPathInfo>();
    job->SetItemInfo(des, path);
    Handler.AddBackupJob(std::move(job));
  }
  void AddNetworkBackupJob(const std::string &, const std::string &) override {}

private:
  TMyBackupHandler &Handler;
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
  void AddLinkNotFollowed(const std::string &path, const std::string &target) override {
    Lines.push_back("link " + path + " -> " + target);
  }
  TList Lines;
};

// The create table without the timer thread: the test ticks the timer.
std::vector<TVaultmoorStep> StepsWithoutTimerThread() {
  auto steps = TVaultmoorCreate::Steps();
  std::erase_if(steps, [](const TVaultmoorStep &step) { return step.Name == "StartTimer"; });
  return steps;
}

// A source's copy on a destination as the Restore page lists it, or null.
const TVstRestoreData *ListedCopy(TVaultmoor &vaultmoor, const std::string &des,
                                  const std::string &source) {
  auto *restore = vaultmoor.Objects().Get<TProgramRestore>(VaultmoorSlot::RestoreOperations);
  if (!restore)
    return nullptr;
  const TViewNode *desRow = restore->ShowViews.FindDes(des);
  const TViewNode *copy = desRow ? restore->ShowViews.FindCopy(desRow, source, "My Computer") : nullptr;
  return copy ? restore->ShowViews.VstRestoreShow.Data(copy) : nullptr;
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
    // A store that exists: not a first run.
    test::WriteFileText(Home / "MyInfo.dat", "<vm/>");
  }

  std::unique_ptr<TVaultmoor> Start() {
    auto vaultmoor = std::make_unique<TVaultmoor>(Dispatcher, Clock, TVaultmoorStores::Program(),
                                                  StepsWithoutTimerThread());
    EXPECT_TRUE(vaultmoor->Create());
    Settle(*vaultmoor);
    return vaultmoor;
  }

  static TMyTimerHandler &Timer(TVaultmoor &vaultmoor) {
    return *vaultmoor.Objects().Get<TMyTimerHandler>(VaultmoorSlot::MyTimerHandler);
  }

  // The worker has run every queued job, the store holds what it posted,
  // and the views show its reports.
  void Settle(TVaultmoor &vaultmoor) {
    if (auto *handler = vaultmoor.Objects().Get<TMyBackupHandler>("MyBackupHandler"))
      handler->WaitIdle();
    ASSERT_TRUE(test::WaitForXmlChanges());
    Dispatcher.RunAll();
  }

  void AddScheduledItem() {
    DesItemUserApi::AddLocalItem(Local);
    TBackupConfigInfo config;
    config.SetSyncInfo(true, 0, 0);
    config.SetScheduleInfo(ScheduleUtil::ScheduleHours, 0, 0);
    BackupItemUserApi::AddItem(Local, Source, config);
    Dispatcher.RunAll();
  }

  std::string CopyOf(const std::string &file) {
    return MyFilePath::getLocalBackupPath(Local, file);
  }

  test::TTempFolder Home;
  test::TScopedEnvironment Environment;
  TManualUiDispatcher Dispatcher;
  TManualClock Clock;
  TLogLines Log;
  std::string Local, Source;
};

TEST_F(BackupRunBackEnd, AnItemStartedByHandAndByScheduleIsCompletedAfterARestart) {
  const std::string file = Source + "/a.txt";
  test::WriteFileText(file, "hello");
  {
    auto vaultmoor = Start();
    AddScheduledItem();
    BackupItemUserApi::BackupSelectItem(Local, Source);
    BackupItemUserApi::BackupSelectItem(Local, Source);
    Settle(*vaultmoor);
    EXPECT_EQ(test::ReadFileText(CopyOf(file)), "hello");
    EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(Local, Source));
    EXPECT_FALSE(BackupItemInfoReadUtil::ReadIsBackuping(Local, Source));
    ASSERT_NE(Row(Local, Source), nullptr);
    EXPECT_TRUE(Row(Local, Source)->IsCompleted);
    EXPECT_FALSE(Row(Local, Source)->IsBackuping);
    EXPECT_EQ(Row(Local, Source)->NodeStatus, "");
    EXPECT_EQ(Row(Local, Source)->CompletedSize, 5);

    // Nothing is due within the hour; after it the schedule check runs
    // the item and the changed file is copied again.
    test::WriteFileText(file, "hello again");
    Timer(*vaultmoor).CheckTimers();
    Clock.Advance(std::chrono::seconds(60));
    Timer(*vaultmoor).CheckTimers();
    Settle(*vaultmoor);
    EXPECT_EQ(test::ReadFileText(CopyOf(file)), "hello");
    Clock.Advance(std::chrono::minutes(60));
    Timer(*vaultmoor).CheckTimers();
    Settle(*vaultmoor);
    EXPECT_EQ(test::ReadFileText(CopyOf(file)), "hello again");
    EXPECT_TRUE(Row(Local, Source)->IsCompleted);
    vaultmoor->Exit();
  }
  EXPECT_EQ(Row(Local, Source), nullptr);

  auto again = Start();
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(Local, Source));
  ASSERT_NE(Row(Local, Source), nullptr);
  EXPECT_TRUE(Row(Local, Source)->IsCompleted);
  EXPECT_FALSE(Row(Local, Source)->IsBackuping);
  BackupLogApi::RefreshLogFace(Local, Source);
  EXPECT_THAT(Log.Lines, ::testing::ElementsAre("date 2", file, file));
  again->Exit();
}

// A completed backup of a local item lists its copy under "My Computer"
// in the restorable-copies tree; the copy is stored with the destination
// and listed again after a restart, and an item removed with its copy
// takes it off the list.
TEST_F(BackupRunBackEnd, ACompletedLocalBackupIsListedAsARestorableCopyOfMyComputer) {
  test::WriteFileText(Source + "/a.txt", "hello");
  {
    auto vaultmoor = Start();
    AddScheduledItem();
    EXPECT_EQ(ListedCopy(*vaultmoor, Local, Source), nullptr) << "listed before any backup";
    BackupItemUserApi::BackupSelectItem(Local, Source);
    Settle(*vaultmoor);
    const TVstRestoreData *copy = ListedCopy(*vaultmoor, Local, Source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->OwnerName, "My Computer");
    EXPECT_EQ(copy->FileCount, 1);
    EXPECT_EQ(copy->FileSize, 5);
    EXPECT_FALSE(copy->IsFile);
    EXPECT_TRUE(copy->IsVisible);
    auto *restore = vaultmoor->Objects().Get<TProgramRestore>(VaultmoorSlot::RestoreOperations);
    const TViewNode *des = restore->ShowViews.FindDes(Local);
    EXPECT_EQ(restore->ShowViews.VstRestoreShow.Data(des)->MainName, "My Computer");
    EXPECT_TRUE(restore->ShowViews.VstRestoreShow.Data(des)->IsVisible);
    vaultmoor->Exit();
  }
  auto again = Start();
  ASSERT_NE(ListedCopy(*again, Local, Source), nullptr) << "the stored copy is listed after a restart";
  EXPECT_EQ(ListedCopy(*again, Local, Source)->FileSize, 5);

  BackupItemUserApi::RemoveLocalItem(Local, Source, true);
  Settle(*again);
  EXPECT_EQ(ListedCopy(*again, Local, Source), nullptr);
  again->Exit();
  auto third = Start();
  EXPECT_EQ(ListedCopy(*third, Local, Source), nullptr) << "the removed copy stays removed";
  third->Exit();
}

// The copy of a completed backup is restored by a restore job of the
// program into a folder of its own: the files come back whole, and the
// job is completed.
TEST_F(BackupRunBackEnd, ARestoreJobOfTheProgramBringsBackAFolderFromItsLocalCopy) {
  test::WriteFileText(Source + "/a.txt", "hello");
  std::filesystem::create_directories(Source + "/sub");
  test::WriteFileText(Source + "/sub/b.txt", std::string(200000, 'b'));
  auto vaultmoor = Start();
  AddScheduledItem();
  BackupItemUserApi::BackupSelectItem(Local, Source);
  Settle(*vaultmoor);
  auto *restore = vaultmoor->Objects().Get<TProgramRestore>(VaultmoorSlot::RestoreOperations);
  ASSERT_NE(restore, nullptr);

  const std::string target = Home / "restored";
  TRestoreDownAddParams params;
  params.RestorePath = Source;
  params.OwnerPcID = RestoreMyComputerID;
  params.RestoreFrom = Local;
  params.OwnerName = "My Computer";
  params.FileCount = 2;
  params.FileSize = 200005;
  params.SavePath = target;
  ASSERT_TRUE(RestoreDownUserApi::AddLocalItem(restore->DownOps, params));
  const TRestoreKeyItemInfo key{Source, RestoreMyComputerID, Local, target};
  // The run is over (the sizes reach the total while the last file is
  // still being put in place).
  EXPECT_TRUE(test::Eventually(
      [&] { return !RestoreDownInfoReadUtil::ReadIsRestoring(restore->DownOps.Model, key); },
      std::chrono::seconds(30)));
  EXPECT_TRUE(RestoreDownInfoReadUtil::ReadIsCompleted(restore->DownOps.Model, key));
  EXPECT_EQ(test::ReadFileText(target + "/a.txt"), "hello");
  EXPECT_TRUE(test::ReadFileText(target + "/sub/b.txt") == std::string(200000, 'b'));
  vaultmoor->Exit();
}

TEST_F(BackupRunBackEnd, AStoppedRunLeavesAResumeMarkThatTheNextStartResumesFrom) {
  const std::string file = Source + "/big.bin";
  const int64_t size = 3 * TCopyFileHandle::ReadPieceSize * TCopyFileHandle::BatchPieces;
  std::string text(static_cast<size_t>(size), '\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char>(i * 7 % 251);
  test::WriteFileText(file, text);
  auto vaultmoor = Start();
  DesItemUserApi::AddLocalItem(Local);
  BackupItemUserApi::AddItem(Local, Source, {});
  Dispatcher.RunAll();

  TStoppingReporter reporter;
  TMyBackupHandler handler(reporter, Clock);
  reporter.Handler = &handler;
  TQueueOn queue(handler);
  reporter.IsStopAfterBatch = true;
  BackupItemUserApi::BackupSelectItem(Local, Source);
  handler.WaitIdle();
  Dispatcher.RunAll();
  EXPECT_TRUE(BackupItemAppApi::getIsBackupPaused());
  EXPECT_FALSE(Row(Local, Source)->IsCompleted);
  EXPECT_FALSE(Row(Local, Source)->IsBackuping);
  auto marks = BackupItemInfoReadUtil::ReadContinuesList(Local, Source);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].FilePath, file);
  EXPECT_EQ(marks[0].FileSize, size);

  // The automatic restart waits while backing up is paused; the user's
  // start resumes the marked file and completes the item.
  Timer(*vaultmoor).CheckTimers();
  BackupItemAppApi::BackupPause();
  AutoBackupApi::CheckIncompleted();
  handler.WaitIdle();
  EXPECT_EQ(reporter.CopiedBatches.exchange(0), 1);
  BackupItemUserApi::BackupSelectItem(Local, Source);
  handler.WaitIdle();
  // The two batches after the one copied before the stop.
  EXPECT_EQ(reporter.CopiedBatches.load(), 2);
  Dispatcher.RunAll();
  EXPECT_FALSE(BackupItemAppApi::getIsBackupPaused());
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(Local, Source));
  EXPECT_THAT(BackupItemInfoReadUtil::ReadContinuesList(Local, Source), ::testing::IsEmpty());
  EXPECT_EQ(test::ReadFileText(CopyOf(file)), text);
  vaultmoor->Exit();
}

TEST_F(BackupRunBackEnd, AnUnfinishedLocalItemIsStartedAgainAtStartUp) {
  const std::string file = Source + "/a.txt";
  test::WriteFileText(file, "x");
  {
    auto vaultmoor = Start();
    DesItemUserApi::AddLocalItem(Local);
    BackupItemUserApi::AddItem(Local, Source, {});
    Dispatcher.RunAll();
    vaultmoor->Exit();
  }
  EXPECT_FALSE(std::filesystem::exists(CopyOf(file)));
  auto again = Start();
  EXPECT_EQ(test::ReadFileText(CopyOf(file)), "x");
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(Local, Source));
  again->Exit();
}

// What the scan leaves out reaches the user: an error row under the item
// and a failed-file record each, and the item stays incomplete.
TEST_F(BackupRunBackEnd, EveryFileLeftOutIsAFailedRowAndTheItemStaysIncomplete) {
  const std::string longName = Source + "/" + std::string(255, 'L');
  test::WriteFileText(longName, "long");
  test::WriteFileText(Source + "/back\\slash.txt", "x");
  ASSERT_EQ(::mkfifo((Source + "/fifo").c_str(), 0600), 0);
  std::string deep = Source + "/deep";
  for (int depth = 0; depth < 600; ++depth)
    deep += "/d";
  std::filesystem::create_directories(deep);
  test::WriteFileText(deep + "/bottom.txt", "too deep");
  std::filesystem::create_directories(Source + "/locked");
  test::WriteFileText(Source + "/locked/inside.txt", "x");
  ::chmod((Source + "/locked").c_str(), 0);

  auto vaultmoor = Start();
  DesItemUserApi::AddLocalItem(Local);
  BackupItemUserApi::AddItem(Local, Source, {});
  Dispatcher.RunAll();
  {
    test::TWithoutAccessOverride heldToPermissions;
    BackupItemUserApi::BackupSelectItem(Local, Source);
    Settle(*vaultmoor);
  }
  ::chmod((Source + "/locked").c_str(), 0700);

  ASSERT_NE(Row(Local, Source), nullptr);
  EXPECT_FALSE(Row(Local, Source)->IsCompleted);
  auto &tree = TMyBackupFaceInfo::Installed()->VstBackup;
  TList rows;
  if (TViewNode *item = tree.FindChild(tree.FindChild(tree.Root(), Local), Source))
    for (int row = 0; row < item->ChildCount(); ++row)
      rows.push_back(item->Child(row)->Key());
  for (const std::string &missing :
       {Source + "/back\\slash.txt", Source + "/fifo", Source + "/locked"})
    EXPECT_THAT(rows, ::testing::Contains(missing));
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [&](const std::string &row) { return row.rfind(Source + "/deep/", 0) == 0; }),
            1);
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_EQ(test::ReadFileText(CopyOf(longName)), "long");

  BackupLogApi::RefreshLogFace(Local, Source);
  for (const std::string &missing : {Source + "/back\\slash.txt", Source + "/fifo"})
    EXPECT_THAT(Log.Lines, ::testing::Contains("failed " + missing));
  vaultmoor->Exit();
}

// Links are told and never hold a job back; a copy is restorable while
// its job is not completed, and shown so. A source with a dangling link, a
// folder link and an unreadable file: after the first run the copy is
// listed as incomplete, the log lists both links as not followed with
// their targets, the row counts them, and only the unreadable file keeps
// the item incomplete; once it is readable the item completes and so
// does its listed copy.
TEST_F(BackupRunBackEnd, LinksAreToldNeverHoldAJobBackAndAnIncompleteCopyIsRestorable) {
  test::WriteFileText(Source + "/a.txt", "hello");
  std::filesystem::create_directories(Home / "elsewhere");
  test::WriteFileText(Home / "elsewhere/inside.txt", "not entered");
  std::filesystem::create_symlink(Home / "nowhere", Source + "/dangling");
  std::filesystem::create_directory_symlink(Home / "elsewhere", Source + "/folderlink");
  const std::string locked = Source + "/locked.txt";
  test::WriteFileText(locked, "secret");
  ::chmod(locked.c_str(), 0);
  {
    auto vaultmoor = Start();
    DesItemUserApi::AddLocalItem(Local);
    BackupItemUserApi::AddItem(Local, Source, {});
    Dispatcher.RunAll();
    {
      test::TWithoutAccessOverride heldToPermissions;
      ASSERT_TRUE(heldToPermissions.IsHeld());
      BackupItemUserApi::BackupSelectItem(Local, Source);
      Settle(*vaultmoor);
    }
    EXPECT_EQ(test::ReadFileText(CopyOf(Source + "/a.txt")), "hello");
    EXPECT_FALSE(BackupItemInfoReadUtil::ReadIsCompleted(Local, Source));
    ASSERT_NE(Row(Local, Source), nullptr);
    EXPECT_EQ(Row(Local, Source)->LinksNotFollowed, 2);
    EXPECT_THAT(VstBackupUtil::getBackupStatus(*Row(Local, Source)),
                ::testing::EndsWith(", 2 links not followed"));
    // The one error row is the unreadable file's.
    auto &tree = TMyBackupFaceInfo::Installed()->VstBackup;
    TViewNode *item = tree.FindChild(tree.FindChild(tree.Root(), Local), Source);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->ChildCount(), 1);
    EXPECT_EQ(item->Child(0)->Key(), locked);

    const TVstRestoreData *copy = ListedCopy(*vaultmoor, Local, Source);
    ASSERT_NE(copy, nullptr) << "the copy is restorable after the first run";
    EXPECT_TRUE(copy->IsIncomplete);
    EXPECT_TRUE(copy->IsVisible);

    BackupLogApi::RefreshLogFace(Local, Source);
    EXPECT_THAT(Log.Lines, ::testing::Contains("failed " + locked));
    EXPECT_THAT(Log.Lines, ::testing::Contains("link " + Source + "/dangling -> " +
                                               (Home / "nowhere")));
    EXPECT_THAT(Log.Lines, ::testing::Contains("link " + Source + "/folderlink -> " +
                                               (Home / "elsewhere")));

    ::chmod(locked.c_str(), 0600);
    BackupItemUserApi::BackupSelectItem(Local, Source);
    Settle(*vaultmoor);
    EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(Local, Source))
        << "the links do not keep the item incomplete";
    EXPECT_EQ(test::ReadFileText(CopyOf(locked)), "secret");
    ASSERT_NE(ListedCopy(*vaultmoor, Local, Source), nullptr);
    EXPECT_FALSE(ListedCopy(*vaultmoor, Local, Source)->IsIncomplete);
    EXPECT_EQ(Row(Local, Source)->LinksNotFollowed, 2);
    vaultmoor->Exit();
  }
  auto again = Start();
  ASSERT_NE(Row(Local, Source), nullptr);
  EXPECT_EQ(Row(Local, Source)->LinksNotFollowed, 2) << "the count is read back";
  ASSERT_NE(ListedCopy(*again, Local, Source), nullptr);
  EXPECT_FALSE(ListedCopy(*again, Local, Source)->IsIncomplete);
  again->Exit();
}

// A copy that an earlier job, never completed, left on the destination is
// listed as incomplete at the next start, though no job listed it.
TEST_F(BackupRunBackEnd, ACopyLeftByAnUnfinishedJobIsListedAsIncompleteAtTheNextStart) {
  {
    auto vaultmoor = Start();
    DesItemUserApi::AddLocalItem(Local);
    BackupItemUserApi::AddItem(Local, Source, {});
    Dispatcher.RunAll();
    vaultmoor->Exit();
  }
  // What an older program's job left behind.
  std::filesystem::create_directories(std::filesystem::path(CopyOf(Source + "/a.txt")).parent_path());
  test::WriteFileText(CopyOf(Source + "/a.txt"), "old");
  auto again = Start();
  ASSERT_NE(ListedCopy(*again, Local, Source), nullptr);
  EXPECT_TRUE(ListedCopy(*again, Local, Source)->IsIncomplete);
  again->Exit();
}

// A keep count the store holds in a damaged form never deletes editions.
TEST_F(BackupRunBackEnd, ADamagedKeepCountInTheStoreLosesNoEdition) {
  for (const char *damaged : {"letters", "-5", "99999999999"}) {
    SCOPED_TRACE(damaged);
    std::filesystem::remove_all(Local);
    std::filesystem::create_directories(Local);
    std::filesystem::remove(Home / "MyInfo.dat");
    const std::string file = Source + "/a.txt";
    {
      auto vaultmoor = Start();
      DesItemUserApi::AddLocalItem(Local);
      TBackupConfigInfo config;
      config.SetDeleteInfo(true, 3);
      BackupItemUserApi::AddItem(Local, Source, config);
      Dispatcher.RunAll();
      for (int version = 1; version <= 4; ++version) {
        test::WriteFileText(file, "version " + std::to_string(version));
        const timespec times[2] = {{0, UTIME_OMIT}, {1600000000 + version * 100, 0}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        BackupItemUserApi::BackupSelectItem(Local, Source);
        Settle(*vaultmoor);
      }
      vaultmoor->Exit();
    }
    std::string store = test::ReadFileText(Home / "MyInfo.dat");
    const auto at = store.find("<kec>3</kec>");
    ASSERT_NE(at, std::string::npos);
    store.replace(at, 12, std::string("<kec>") + damaged + "</kec>");
    test::WriteFileText(Home / "MyInfo.dat", store);

    auto again = Start();
    test::WriteFileText(file, "version 5");
    const timespec times[2] = {{0, UTIME_OMIT}, {1600000500, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    BackupItemUserApi::BackupSelectItem(Local, Source);
    Settle(*again);
    const std::string recycled = MyFilePath::getLocalRecyclePath(Local, file);
    for (int edition = 1; edition <= 4; ++edition)
      EXPECT_EQ(test::ReadFileText(TFileRecycleHandle::getEditionPath(recycled, edition)),
                "version " + std::to_string(5 - edition))
          << "edition " << edition;
    EXPECT_EQ(test::ReadFileText(CopyOf(file)), "version 5");
    again->Exit();
  }
}

TEST_F(BackupRunBackEnd, ACompletedRunsFileTypesAreSummedForTheUsageReportAtTheNextStart) {
  for (const char *name : {"a.jpg", "b.jpg", "c.png", "notes.txt"})
    test::WriteFileText(Source + "/" + name, name);
  std::filesystem::create_directories(Source + "/raw");
  test::WriteFileText(Source + "/raw/d.png", std::string(5000, 'd'));
  {
    auto vaultmoor = Start();
    auto *summary =
        vaultmoor->Objects().Get<TBackupAnalyzeSummary>(VaultmoorSlot::BackupAnalyzeSummary);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->Text, "|");
    DesItemUserApi::AddLocalItem(Local);
    BackupItemUserApi::AddItem(Local, Source, {});
    BackupItemUserApi::BackupSelectItem(Local, Source);
    Settle(*vaultmoor);
    ASSERT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(Local, Source));
    vaultmoor->Exit();
  }
  auto again = Start();
  auto *summary = again->Objects().Get<TBackupAnalyzeSummary>(VaultmoorSlot::BackupAnalyzeSummary);
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->Text, ".jpg_.png_.txt|.png_.jpg_.txt");
  again->Exit();
}

// The backup-log window's requests reach the program's backup-log worker,
// which finds the logged copy and has the preview worker show it in the
// preview window, and the window's states show what happened.
TEST_F(BackupRunBackEnd, ALoggedFileAskedForFromTheLogWindowIsFoundByTheProgramsWorker) {
  const std::string file = Source + "/a.txt";
  test::WriteFileText(file, "hello");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  const TDateTime fileTime = TDateTime::FromUnixSeconds(info.st_mtime);
  auto vaultmoor = Start();
  AddScheduledItem();
  BackupItemUserApi::BackupSelectItem(Local, Source);
  Settle(*vaultmoor);
  auto *log = vaultmoor->Objects().Get<TNodeBackupLog>(VaultmoorSlot::MyBackupLogHandler);
  ASSERT_NE(log, nullptr);
  auto &window = TMyBackupFaceInfo::Installed()->BackupLog;

  auto *restore = vaultmoor->Objects().Get<TProgramRestore>(VaultmoorSlot::RestoreOperations);
  auto *handlers =
      vaultmoor->Objects().Get<TRestoreJobHandlers>(VaultmoorSlot::MyRestoreJobHandlers);
  ASSERT_NE(restore, nullptr);
  ASSERT_NE(handlers, nullptr);
  const uint64_t generation = restore->PreviewViews.SetPreviewFile(file);
  BackupLogReadApi::LocalPreview({Local, Source, file, fileTime, generation});
  log->LogHandler().WaitIdle();
  handlers->Preview().WaitIdle();
  Dispatcher.RunAll();
  EXPECT_EQ(restore->PreviewViews.getPage(), TPreviewPage::Text);
  EXPECT_EQ(restore->PreviewViews.getText(), "hello");
  EXPECT_FALSE(window.IsProgressTimerOn);
  EXPECT_FALSE(window.IsStatusVisible);

  BackupLogReadApi::LocalRestore({Local, Source, file, fileTime.AddDays(1)});
  log->LogHandler().WaitIdle();
  Dispatcher.RunAll();
  auto *restoreJobs = vaultmoor->Objects().Get<TMyRestoreDownInfo>(VaultmoorSlot::MyRestoreDownInfo);
  ASSERT_NE(restoreJobs, nullptr);
  EXPECT_TRUE(RestoreDownInfoReadUtil::ReadRestoreDownList(*restoreJobs).empty());
  EXPECT_TRUE(window.IsStatusVisible);
  EXPECT_EQ(window.StatusText, "Backup file not exist");

  // The logged version is there: it becomes a restore job of this
  // computer that puts the file back in its own place.
  BackupLogReadApi::LocalRestore({Local, Source, file, fileTime});
  log->LogHandler().WaitIdle();
  const TRestoreDownList jobs = RestoreDownInfoReadUtil::ReadRestoreDownList(*restoreJobs);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].RestorePath, file);
  EXPECT_EQ(jobs[0].RestoreFrom, Local);
  EXPECT_EQ(jobs[0].SavePath, file);
  EXPECT_TRUE(jobs[0].IsFile);
  vaultmoor->Exit();
  EXPECT_EQ(TBackupLogRequestQueue::Current(), nullptr) << "the queue left with the program";
}

} // namespace
} // namespace vm
