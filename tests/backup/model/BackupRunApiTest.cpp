// Backup runs as the operations see them: starting items (once only, never
// without a usable password), the run states in model, views and store,
// completion, resume marks, error rows, the log, the notices, the speed
// limit, and the automatic checks on a manual clock.

#include "tests/backup/model/BackupTestSupport.h"

#include "backup/model/AutoBackupCheck.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "foundation/MyIniFile.h"
#include "foundation/MySize.h"
#include "foundation/ScheduleUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vm {
namespace {

using TList = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using test::TRecordingQueue;

// Stands in for the log window and the hint window at once and turns each call into one line of
// text. Both windows write to the same list, so a test can check the order of calls across the two
// with a single match. It is installed from construction to destruction, and since the destructor
// installs null rather than the previous window, two of these must not overlap.
class TRecordingWindows final : public TBackupLogWindow, public TBackupHintWindow {
public:
  TRecordingWindows() {
    TBackupLogWindow::Install(this);
    TBackupHintWindow::Install(this);
  }
  // Takes the pointers back before the object goes, so nothing can call a destroyed window through
  // them.
  ~TRecordingWindows() override {
    TBackupLogWindow::Install(nullptr);
    TBackupHintWindow::Install(nullptr);
  }
  void ClearItems() override { Lines.push_back("clear"); }
  // Keeps just the number of entries and drops the date: a day with 130 entries becomes "date
  // 130", which is how the log test tells its two days apart.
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
  // Records how many files the hint carries, not their names: a list of "a" and "b" ends the line
  // with 2.
  void ShowBackupCompleted(const TCompletedHintParams &p) override {
    Lines.push_back("hint " + p.BackupPath + " " + std::to_string(p.BackupFileList.size()));
  }
  void ShowTrayBalloon(const std::string &title, const std::string &text, int32_t ms) override {
    Lines.push_back("balloon " + title + " " + text + " " + std::to_string(ms));
  }
  TList Lines;
};

// Records the timer names it is asked to check now. A test creates it locally before the call
// under test, because requests reach it only while it is installed.
class TRecordingTimer final : public TBackupTimerCheck {
public:
  TRecordingTimer() { TBackupTimerCheck::Install(this); }
  ~TRecordingTimer() override { TBackupTimerCheck::Install(nullptr); }
  void NowCheck(const std::string &name) override { Names.push_back(name); }
  TList Names;
};

// Gives each test a temporary home, a backup world, one local destination and a source folder
// holding a.txt. A test calls the operations, lets the world run what they posted, then compares
// three places: the model through the read utilities, the view through Row and the store through
// Stored. Started jobs appear as text in Queue.Jobs, and the test itself plays the worker through
// RunToCompletion or single calls.
class BackupRun : public ::testing::Test {
public:
  // Only Local is registered as a destination. Local2 exists as a folder, but a test that wants it
  // as a destination has to add it. The final RunAll works off what that registration posted, so
  // tests begin with nothing pending from the setup.
  BackupRun() : Home("VAULTMOOR_HOME", Folder.Path()), World(Folder / "MyInfo.dat") {
    Local = Folder / "dest";
    Local2 = Folder / "dest2";
    Source = Folder / "src";
    std::filesystem::create_directories(Local);
    std::filesystem::create_directories(Local2);
    std::filesystem::create_directories(Source);
    test::WriteFileText(Source + "/a.txt", "a");
    DesItemUserApi::AddLocalItem(Local);
    World.RunAll();
  }
  // Lifts a pause that a test left on, as the busy item test does. The body runs before the
  // members are destroyed, so the world still exists during this call.
  ~BackupRun() override { BackupItemAppApi::BackupStart(); }

  // Adds an item without starting it. The now flag decides whether the item takes part in
  // BackupAllItem; with false it can still be started by itself or by its schedule. A schedule
  // type of 0 also switches syncing off. RunAll at the end makes the row and the stored entry
  // available to the caller.
  void AddItem(const std::string &des, const std::string &path, bool now = true,
               int scheduleType = 0, bool encrypt = false, const std::string &password = "") {
    TBackupConfigInfo config;
    config.SetIsBackupNow(now);
    config.SetSyncInfo(scheduleType != 0, 0, 0);
    config.SetScheduleInfo(scheduleType, 0, 0);
    config.SetEncryptInfo(encrypt, password, "");
    BackupItemUserApi::AddItem(des, path, config);
    World.RunAll();
  }

  // Finds a row by destination first and then by path, since one path may sit under several
  // destinations. An unknown destination gives null. The view lags behind the model until RunAll
  // or RunFaces has run, so call this afterwards.
  const TVstBackupData *Row(const std::string &des, const std::string &path) {
    auto &tree = World.Roots.Views.VstBackup;
    TViewNode *desNode = tree.FindChild(tree.Root(), des);
    return desNode ? tree.Data(tree.FindChild(desNode, path)) : nullptr;
  }

  std::string Stored(const std::string &path, const char *key) {
    std::lock_guard guard(World.Store.getXmlLock());
    for (TXmlNode des : World.Store.getRoot().child("mbif").child("dil").children("lc"))
      for (TXmlNode item : des.child("bil").children("lc"))
        if (path == item.child_value("bp"))
          return item.child_value(key);
    return "<none>";
  }

  // The worker's side of one whole successful run.
  void RunToCompletion(const std::string &des, const std::string &path) {
    // The calls follow the order of a real run: analysis, sizes, start, progress, completion,
    // stop. Callers first start the item with BackupSelectItem, and the closing RunAll brings
    // views and store up to date.
    BackupItemAppApi::SetAnalyzeBackup(des, path);
    // One file with a total size of 10 and nothing done yet; the 10 added below brings it to 10 of
    // 10, which the tests read as 100 percent.
    BackupItemAppApi::SetSpaceInfo({des, path, 1, 10, 0});
    BackupItemAppApi::SetStartBackup(des, path);
    BackupItemAppApi::AddBackupCompletedSpace(des, path, 10);
    // Local and network completion are separate calls, chosen by comparing with Net. A test with a
    // different network destination would be completed as a local one here.
    if (des == Net)
      BackupItemAppApi::SetNetworkBackupCompleted(des, path);
    else
      BackupItemAppApi::SetLocalBackupCompleted(des, path);
    // Stopping is a step of its own after completion: it frees the item for another start, even
    // when no completion came before it.
    BackupItemAppApi::SetStopBackup(des, path);
    World.RunAll();
  }

  // Declaration order matters here. The folder must exist before Home points the environment
  // variable at it, and both must be in place before World is built on them. Destruction runs the
  // other way, so the recorders go before the world and the folder goes last.
  test::TTempFolder Folder;
  test::TScopedEnvironment Home;
  test::TBackupWorld World;
  TRecordingQueue Queue;
  TRecordingWindows Windows;
  std::string Local, Local2, Source;
  // The part before the colon is the computer's ID, the same text that tests put into
  // World.OnlinePcIDs to bring it online.
  const std::string Net = "PC000001:/srv/storage";
};

// Both starts come before RunAll, so the second one must be turned away by the model's own state
// and not by anything the view learns later. A queued item already counts as running, though no
// worker has touched it.
TEST_F(BackupRun, StartingTwiceQueuesOneJobAndShowsWaiting) {
  std::string item = Source + "/a.txt";
  AddItem(Local, item);
  BackupItemUserApi::BackupSelectItem(Local, item);
  BackupItemUserApi::BackupSelectItem(Local, item);
  World.RunAll();
  EXPECT_THAT(Queue.Jobs, ElementsAre("L " + Local + " " + item));
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsBackuping(Local, item));
  const TVstBackupData *row = Row(Local, item);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->NodeStatus, "Waiting");
  EXPECT_TRUE(row->IsBackuping);
  EXPECT_FALSE(row->IsCompleted);
  // The store holds 0 for an item that is not completed and -1 for a completed one, as the
  // completion test shows.
  EXPECT_EQ(Stored(item, "ic"), "0");
}

// Refusing the start must not leave the item marked as running, or later starts would pass it
// over. The row gives the reason instead.
TEST_F(BackupRun, AnEncryptedItemWithoutPasswordNeverStarts) {
  AddItem(Local, Source, true, 0, true, "");
  BackupItemUserApi::BackupSelectItem(Local, Source);
  World.RunAll();
  EXPECT_THAT(Queue.Jobs, IsEmpty());
  EXPECT_FALSE(BackupItemInfoReadUtil::ReadIsBackuping(Local, Source));
  EXPECT_EQ(Row(Local, Source)->NodeStatus, BackupStatusPasswordMissing);
}

TEST_F(BackupRun, DestinationAndAllStartsTakeTheirItemsInOrder) {
  std::filesystem::create_directories(Source + "/b");
  DesItemAppApi::AddNetworkItem(Net, 100);
  DesItemUserApi::AddLocalItem(Local2);
  AddItem(Net, Source + "/a.txt");
  AddItem(Local, Source + "/a.txt");
  // With the now flag off, this item is missing from the BackupAllItem result below, although it
  // has been stopped by then and is free to start.
  AddItem(Local, Source + "/b", false);
  AddItem(Local2, Source);
  // A running item is not started again by its destination's start.
  BackupItemUserApi::BackupSelectItem(Local, Source + "/b");
  DesItemUserApi::BackupSelectItem(Local);
  // An unknown destination adds no job and does not disturb the ones already queued.
  DesItemUserApi::BackupSelectItem(Folder / "no-such-destination");
  EXPECT_THAT(Queue.Jobs, ElementsAre("L " + Local + " " + Source + "/b",
                                      "L " + Local + " " + Source + "/a.txt"));
  Queue.Jobs.clear();
  // Frees both items again so that the second half starts with nothing running; an item still
  // running would be skipped.
  for (const auto &path : {Source + "/a.txt", Source + "/b"})
    BackupItemAppApi::SetStopBackup(Local, path);
  BackupItemUserApi::BackupAllItem();
  // The network destination was added before Local2 and received the first item, yet its job comes
  // last: local destinations are taken first.
  EXPECT_THAT(Queue.Jobs, ElementsAre("L " + Local + " " + Source + "/a.txt",
                                      "L " + Local2 + " " + Source,
                                      "N " + Net + " " + Source + "/a.txt"));
}

TEST_F(BackupRun, CompletionReachesModelViewsStoreLogAndAnnouncement) {
  std::string item = Source + "/a.txt";
  AddItem(Local, item);
  // Puts a failed entry in the log beforehand. The later check that a refresh yields nothing but
  // "clear" then proves that the completion removed it.
  BackupLogApi::AddIncompleted(Local, item, item);
  BackupItemUserApi::BackupSelectItem(Local, item);
  // Moves the clock away from the time the item was added, so the last sync time checked below has
  // to come from the completion.
  World.Clock.Advance(std::chrono::hours(1));
  World.RunAll();
  // Saves what is pending first, so that the save request seen after the run belongs to the run.
  ASSERT_TRUE(World.Store.SaveNow());
  RunToCompletion(Local, item);

  EXPECT_TRUE(World.Store.getIsSaveRequested()) << "a finished job is saved soon";
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(Local, item));
  EXPECT_FALSE(BackupItemInfoReadUtil::ReadIsBackuping(Local, item));
  const TVstBackupData *row = Row(Local, item);
  EXPECT_TRUE(row->IsCompleted);
  EXPECT_FALSE(row->IsBackuping);
  EXPECT_EQ(row->NodeStatus, "");
  EXPECT_EQ(row->CompletedSize, 10);
  EXPECT_EQ(row->Percentage, 100);
  EXPECT_NEAR(row->LastSyncTime.getValue(), TDateTime::Now(World.Clock).getValue(), 1e-6);
  EXPECT_EQ(Stored(item, "ic"), "-1");
  EXPECT_EQ(Stored(item, "cs"), "10");
  EXPECT_NE(Stored(item, "lst"), "");
  BackupLogApi::RefreshLogFace(Local, item);
  EXPECT_THAT(Windows.Lines, ElementsAre("clear"));
  // The announcement must be followed directly by the save request. Checking that a next entry
  // exists comes first, because completed[1] would otherwise read past the end of the list.
  TList whats = World.Whats();
  auto completed = std::find(whats.begin(), whats.end(),
                             "event BackupCompleted " + Local + " " + item +
                                 " file1 count1 size10 enc0 pw");
  ASSERT_NE(completed, whats.end());
  ASSERT_NE(completed + 1, whats.end());
  EXPECT_EQ(completed[1], "save soon") << "after everything the completion posted";
  // A file item whose source is gone by the end is announced as no file.
  std::filesystem::remove(item);
  BackupItemUserApi::BackupSelectItem(Local, item);
  RunToCompletion(Local, item);
  // Searching the whole list is enough: the first run announced the same item with file1, so only
  // the second run can match file0.
  EXPECT_THAT(World.Whats(), ::testing::Contains(::testing::StartsWith(
                                "event BackupCompleted " + Local + " " + item + " file0")));
}

// The copy of a completed item is deleted on the Restore page: at once the
// item is no longer completed, nothing of it is done and no resume mark
// is left, in model, row and store; the item's sizes stay, and the next run
// starts from nothing. Another item keeps its state.
TEST_F(BackupRun, ADeletedCopyMakesTheItemNotCompletedAtOnce) {
  const std::string item = Source + "/a.txt";
  // The other item is the folder that contains the first one, so its path is a prefix of that
  // item's path. Resetting the copy must compare whole paths to leave it alone.
  const std::string other = Source;
  AddItem(Local, item);
  AddItem(Local, other);
  for (const std::string &path : {item, other}) {
    BackupItemUserApi::BackupSelectItem(Local, path);
    RunToCompletion(Local, path);
  }
  // Plants a resume mark after the completed run, so there is one to be removed when the copy is
  // deleted.
  BackupContinusAppApi::AddItem({Local, item, item, 100, TDateTime(40000)});
  World.RunAll();
  ASSERT_EQ(VstBackupUtil::getBackupStatus(*Row(Local, item)), "Backup Completed");
  ASSERT_TRUE(World.Store.SaveNow());

  BackupItemAppApi::SetCopyDeleted(Local, item);
  World.RunAll();

  EXPECT_FALSE(BackupItemInfoReadUtil::ReadIsCompleted(Local, item));
  const TVstBackupData *row = Row(Local, item);
  EXPECT_FALSE(row->IsCompleted);
  EXPECT_EQ(row->CompletedSize, 0);
  // The total of 10 stays while the done part falls to 0, which gives 0 percent and the text
  // "Incompleted ( 0 % )".
  EXPECT_EQ(row->ItemSize, 10);
  EXPECT_EQ(row->Percentage, 0);
  EXPECT_EQ(VstBackupUtil::getBackupStatus(*row), "Incompleted ( 0 % )");
  EXPECT_EQ(Stored(item, "ic"), "0");
  EXPECT_EQ(Stored(item, "cs"), "0");
  EXPECT_EQ(Stored(item, "is"), "10");
  EXPECT_THAT(BackupItemInfoReadUtil::ReadContinuesList(Local, item), IsEmpty());
  EXPECT_TRUE(World.Store.getIsSaveRequested()) << "the store follows soon";
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(Local, other));
  EXPECT_EQ(Row(Local, other)->Percentage, 100);

  // Its next run copies it all again.
  BackupItemUserApi::BackupSelectItem(Local, item);
  RunToCompletion(Local, item);
  EXPECT_EQ(Row(Local, item)->CompletedSize, 10);
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(Local, item));

  // A destination without that item: nothing changes.
  BackupItemAppApi::SetCopyDeleted(Local2, item);
  World.RunAll();
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(Local, item));
}

TEST_F(BackupRun, PauseFlagStaysUntilTheWorkerStartsAgain) {
  BackupItemAppApi::BackupStart();
  World.RunFaces();
  EXPECT_TRUE(World.Roots.Views.Toolbar.IsBackupStopVisible);
  EXPECT_FALSE(World.Roots.Views.Toolbar.IsBackupSelectedEnabled);
  BackupItemAppApi::BackupPause();
  World.RunFaces();
  EXPECT_TRUE(BackupItemAppApi::getIsBackupPaused());
  EXPECT_TRUE(World.Roots.Views.Toolbar.IsBackupStartVisible);
  EXPECT_FALSE(World.Roots.Views.Toolbar.IsBackupStopVisible);
  // Stopping after a pause must keep the flag, since CheckIncompleted relies on it to hold back
  // unfinished items. BackupStart is the call that clears it.
  BackupItemAppApi::BackupStop();
  EXPECT_TRUE(BackupItemAppApi::getIsBackupPaused());
  BackupItemAppApi::BackupStart();
  EXPECT_FALSE(BackupItemAppApi::getIsBackupPaused());
}

TEST_F(BackupRun, SizesMarksAndErrorRows) {
  std::string item = Source + "/a.txt";
  AddItem(Local, item);
  // Three files, total 300, 200 done. The negative amount added next takes 50 back, leaving 150 of
  // 300, so 50 percent.
  BackupItemAppApi::SetSpaceInfo({Local, item, 3, 300, 200});
  BackupItemAppApi::AddBackupCompletedSpace(Local, item, -50);
  BackupContinusAppApi::AddItem({Local, item, item, 100, TDateTime(40000)});
  // A second mark for the same file changes nothing: one mark remains and it keeps the first size,
  // 100 and not 7.
  BackupContinusAppApi::AddItem({Local, item, item, 7, TDateTime(1)});
  // The error row computes its own percentage from its file, 25 of 100, independent of the item's
  // 50 percent. Error rows hang below the item's row in the order they were reported.
  BackupErrorAppApi::ReadFileError({Local, item, Source + "/x", 100, 25, ""});
  BackupErrorAppApi::LostConnectError({Local, item, Source + "/y", 0, 0, ""});
  World.RunAll();
  EXPECT_EQ(Row(Local, item)->CompletedSize, 150);
  EXPECT_EQ(Row(Local, item)->Percentage, 50);
  EXPECT_EQ(Stored(item, "cs"), "150");
  auto marks = BackupItemInfoReadUtil::ReadContinuesList(Local, item);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].FileSize, 100);
  auto &tree = World.Roots.Views.VstBackup;
  TViewNode *itemNode = tree.FindChild(tree.FindChild(tree.Root(), Local), item);
  ASSERT_EQ(itemNode->ChildCount(), 2);
  const TVstBackupData *error = tree.Data(itemNode->Child(0));
  EXPECT_EQ(error->NodeStatus, "Read File Error");
  EXPECT_EQ(error->Percentage, 25);
  EXPECT_EQ(tree.Data(itemNode->Child(1))->NodeStatus, "Lost Connect Error");
  BackupContinusAppApi::RemoveItem(Local, item, item);
  // A new start clears the error rows of the last run. The item's own node survives this, so
  // itemNode may still be used afterwards.
  BackupItemUserApi::BackupSelectItem(Local, item);
  World.RunAll();
  EXPECT_EQ(itemNode->ChildCount(), 0);
  EXPECT_THAT(BackupItemInfoReadUtil::ReadContinuesList(Local, item), IsEmpty());
}

TEST_F(BackupRun, TheLogShowsNewestFirstWithTheMoreRow) {
  std::string item = Source;
  AddItem(Local, item);
  TDateTime day1 = TDateTime::Encode(2026, 3, 1, 10);
  TDateTime day2 = TDateTime::Encode(2026, 3, 2, 10);
  // Adds more entries for one day than the log lists. The entry for the earlier day is added last,
  // so its group comes first in the log despite its older date.
  for (int i = 0; i < 130; ++i)
    BackupLogApi::AddCompleted({Local, item, "f" + std::to_string(i), day2, day2, day2, ""});
  BackupLogApi::AddCompleted({Local, item, "old", day1, day1, day1, ""});
  BackupLogApi::AddIncompleted(Local, item, "bad1");
  BackupLogApi::AddIncompleted(Local, item, "bad2");
  World.RunAll();
  BackupLogApi::RefreshLogFace(Local, item);
  TList &lines = Windows.Lines;
  // The terms are the clear, the first day's header and its entry, the second day's header, 90 of
  // its 130 entries, the "more" row and two failures: 97 lines. The 90 entries fill indexes 4 to
  // 93 and run from f129 down to f40, while the header still counts all 130.
  ASSERT_EQ(lines.size(), 1u + 1 + 1 + 1 + 90 + 1 + 2);
  EXPECT_EQ(lines[0], "clear");
  EXPECT_EQ(lines[1], "date 1");
  EXPECT_EQ(lines[2], "old");
  EXPECT_EQ(lines[3], "date 130");
  EXPECT_EQ(lines[4], "f129");
  EXPECT_EQ(lines[93], "f40");
  EXPECT_EQ(lines[94], "more");
  EXPECT_EQ(lines[95], "failed bad2");
  EXPECT_EQ(lines[96], "failed bad1");
}

TEST_F(BackupRun, NoticesFollowTheFileListAndSettingIni) {
  // With an empty file list no hint appears, so the first recorded line comes from the next call
  // with its two files.
  BackupHintAppApi::ShowBackupCompleted({Local, Source, Local, 0, {}});
  BackupHintAppApi::ShowBackupCompleted({Local, Source, Local, 2, {"a", "b"}});
  BackupHintAppApi::ShowJobFinishHint(Source); // no setting.ini: shown
  World.RunFaces();
  EXPECT_THAT(Windows.Lines, ElementsAre("hint " + Source + " 2",
                                         "balloon Backup job is completed. " + Source + " 2000"));
  Windows.Lines.clear();
  {
    std::ofstream ini(MyBackupSettingIni::getFilePath());
    // Creates the settings file with a foreign section. The job finish key is still absent, so
    // reading it gives true, and the writes below must leave the foreign section intact.
    ini << "[Cipher]\nKeyText=SomeKey123\n";
  }
  EXPECT_TRUE(MyBackupSettingIni::ReadIsShowJobFinish());
  ASSERT_TRUE(MyBackupSettingIni::WriteIsShowJobFinish(false));
  ASSERT_TRUE(MyBackupSettingIni::WriteSendEmail(true, "ann@example.org"));
  BackupHintAppApi::ShowJobFinishHint(Source);
  World.RunFaces();
  EXPECT_THAT(Windows.Lines, IsEmpty());
  TMyIniFile ini(MyBackupSettingIni::getFilePath());
  EXPECT_EQ(ini.ReadString("Cipher", "KeyText", ""), "SomeKey123");
  EXPECT_TRUE(MyBackupSettingIni::ReadIsSendEmail());
  EXPECT_EQ(MyBackupSettingIni::ReadEmailAddress(), "ann@example.org");
}

TEST_F(BackupRun, SpeedTextsAndLimitsAre64Bit) {
  struct TCase {
    bool IsLimit;
    int32_t Type, Value;
    int32_t StoredValue;
    int64_t Speed;
    std::string Hint;
  };
  // Type 1 counts in MB and type 0 in KB. The first case, 2048 MB, is 2147483648 bytes, one more
  // than a signed 32-bit number can hold, so the product must be formed in 64 bits. Values of 0
  // and -5 are raised to 1 while the limit is on; with the limit off, 0 stays 0 and the speed is 0
  // too.
  for (const TCase &c : {TCase{true, 1, 2048, 2048, 2048LL * MySize::MB, "Limit to 2 GB/s"},
                         TCase{true, 0, 0, 1, 1024, "Limit to 1 KB/s"},
                         TCase{true, 1, -5, 1, MySize::MB, "Limit to 1 MB/s"},
                         TCase{false, 1, 0, 0, 0, "Unlimited"}}) {
    BackupSpeedApi::SetLimit(c.IsLimit, c.Type, c.Value);
    World.RunAll();
    EXPECT_EQ(BackupSpeedInfoReadUtil::getLimitValue(), c.StoredValue) << c.Value;
    EXPECT_EQ(BackupSpeedInfoReadUtil::getLimitSpeed(), c.Speed) << c.Value;
    EXPECT_THAT(World.Roots.Views.Toolbar.SpeedHint, ::testing::HasSubstr(c.Hint));
  }
  std::string item = Source;
  AddItem(Local, item);
  BackupItemAppApi::SetStartBackup(Local, item);
  // Slightly above 2 GB, so the current speed also has to pass through to the row's text without
  // being cut to 32 bits.
  BackupItemAppApi::SetSpeed(Local, item, 2 * MySize::GB + 5);
  World.RunFaces();
  EXPECT_THAT(VstBackupUtil::getBackupStatus(*Row(Local, item)), ::testing::StartsWith("2 GB/s"));
}

// ---- automatic checks ---------------------------------------------------------------

TEST_F(BackupRun, AScheduledItemRunsOnceWhenDueAndManualOnesNever) {
  std::string hourly = Source + "/a.txt", manual = Source;
  AddItem(Local, hourly, false, ScheduleUtil::ScheduleHours);
  AddItem(Local, manual, false, ScheduleUtil::ScheduleManually);
  // Both items are completed first, because CheckAuto leaves unfinished ones alone. The jobs from
  // these manual starts are then cleared so that they do not mix with the automatic ones.
  for (const auto &path : {hourly, manual}) {
    BackupItemUserApi::BackupSelectItem(Local, path);
    RunToCompletion(Local, path);
  }
  Queue.Jobs.clear();
  AutoBackupApi::CheckAuto();
  EXPECT_THAT(Queue.Jobs, IsEmpty());
  // The hourly item was just completed, so the first check finds nothing due; 61 minutes later it
  // is. The second of the two following checks adds no job because the item is already waiting.
  World.Clock.Advance(std::chrono::minutes(61));
  AutoBackupApi::CheckAuto();
  AutoBackupApi::CheckAuto();
  EXPECT_THAT(Queue.Jobs, ElementsAre("L " + Local + " " + hourly));
  World.RunFaces();
  EXPECT_EQ(Row(Local, hourly)->NodeStatus, "Waiting");
}

TEST_F(BackupRun, UnfinishedItemsWaitForTheIncompletedCheckUnlessPaused) {
  std::string item = Source + "/a.txt";
  AddItem(Local, item, false, ScheduleUtil::ScheduleHours);
  // Two hours exceed the hourly schedule, yet CheckAuto starts nothing: an item that has not been
  // completed belongs to CheckIncompleted.
  World.Clock.Advance(std::chrono::hours(2));
  AutoBackupApi::CheckAuto();
  EXPECT_THAT(Queue.Jobs, IsEmpty());
  BackupItemAppApi::BackupPause();
  AutoBackupApi::CheckIncompleted();
  EXPECT_THAT(Queue.Jobs, IsEmpty());
  BackupItemAppApi::BackupStart();
  AutoBackupApi::CheckIncompleted();
  AutoBackupApi::CheckIncompleted();
  EXPECT_THAT(Queue.Jobs, ElementsAre("L " + Local + " " + item));
}

TEST_F(BackupRun, BusyItemsAreRetriedWhateverTheComputerAndOfflineOnesWait) {
  DesItemAppApi::AddNetworkItem(Net, 100);
  std::string busy = Source + "/a.txt", lost = Source;
  AddItem(Net, busy);
  AddItem(Net, lost);
  BackupItemAppApi::SetIsDesBusy(Net, busy, true);
  BackupItemAppApi::SetIsLostConn(Net, lost, true);
  // The pause is on and the computer is not online. CheckBusy starts the busy item regardless,
  // while the lost item waits for the computer.
  BackupItemAppApi::BackupPause();
  AutoBackupApi::CheckAuto();
  AutoBackupApi::CheckIncompleted();
  EXPECT_THAT(Queue.Jobs, IsEmpty());
  AutoBackupApi::CheckBusy();
  EXPECT_THAT(Queue.Jobs, ElementsAre("N " + Net + " " + busy));
  Queue.Jobs.clear();
  // Once the computer is online, CheckAuto starts the lost item even though the pause is still on.
  // The busy item is not queued again, as CheckBusy has already started it.
  World.OnlinePcIDs.insert("PC000001");
  AutoBackupApi::CheckAuto();
  EXPECT_THAT(Queue.Jobs, ElementsAre("N " + Net + " " + lost));
}

// Pausing holds back only the restart of unfinished runs; a computer that
// is offline holds back every start of its items (but that of busy ones).
TEST_F(BackupRun, DueItemsStartWhilePausedButNoneOfAnOfflineComputer) {
  DesItemAppApi::AddNetworkItem(Net, 100);
  struct TCase {
    const char *Name;
    std::string Des;
    bool IsPaused, IsOnline;
    TList Started;
  };
  // Started lists the expected jobs in order: due and lost come from CheckAuto, unfinished from
  // CheckIncompleted. In the local case no connection is marked lost, so that item is simply a
  // second unfinished one, and the pause holds back both.
  const TCase cases[] = {
      {"local, paused", Local, true, false, {"due"}},
      {"online, paused", Net, true, true, {"due", "lost"}},
      {"online", Net, false, true, {"due", "lost", "unfinished"}},
      {"offline", Net, false, false, {}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const bool isNet = c.Des == Net;
    // The position in the array, 0 to 3, names the folder, so the cases never share paths. This
    // needs c to be a reference into cases; a copy would make the subtraction meaningless.
    const std::string folder = Source + "/" + std::to_string(&c - cases) + "/";
    std::filesystem::create_directories(folder);
    for (const char *name : {"due", "lost", "unfinished"})
      test::WriteFileText(folder + name, name);
    // Completing this item before the clock moves on makes it due through its schedule 61 minutes
    // later. Its own start is cleared from the queue before the checks.
    AddItem(c.Des, folder + "due", false, ScheduleUtil::ScheduleHours);
    BackupItemUserApi::BackupSelectItem(c.Des, folder + "due");
    RunToCompletion(c.Des, folder + "due");
    AddItem(c.Des, folder + "lost", false);
    if (isNet)
      BackupItemAppApi::SetIsLostConn(c.Des, folder + "lost", true);
    AddItem(c.Des, folder + "unfinished", false);
    World.Clock.Advance(std::chrono::minutes(61));
    if (c.IsPaused)
      BackupItemAppApi::BackupPause();
    if (c.IsOnline)
      World.OnlinePcIDs.insert("PC000001");
    Queue.Jobs.clear();

    AutoBackupApi::CheckAuto();
    AutoBackupApi::CheckIncompleted();

    TList expected;
    for (const std::string &name : c.Started)
      expected.push_back((isNet ? "N " : "L ") + c.Des + " " + folder + name);
    EXPECT_EQ(Queue.Jobs, expected);
    // Items, pause and online computers are all reset before the next case, since the checks look
    // at every item and leftovers would add jobs to its list.
    for (const char *name : {"due", "lost", "unfinished"})
      if (isNet)
        BackupItemUserApi::RemoveNetworkItem(c.Des, folder + name, false);
      else
        BackupItemUserApi::RemoveLocalItem(c.Des, folder + name, false);
    World.RunAll();
    BackupItemAppApi::BackupStart();
    World.OnlinePcIDs.clear();
  }
}

TEST_F(BackupRun, TheAutoCheckRefreshesFreeSpaceAndAsksTheTimer) {
  TRecordingTimer timer;
  // There are no items here, yet the check still refreshes the free space, and the sync refresh is
  // the last thing it posts.
  AutoBackupApi::CheckAuto();
  TList whats = World.Whats();
  EXPECT_THAT(whats, ::testing::Contains("face TDesItemSetAvailableSpaceFace"));
  EXPECT_EQ(whats.back(), "face TDesItemRefreshSyncFace");
  BackupItemAppApi::AutoBackupNowCheck();
  // The name must match letter for letter, in the spelling the operation passes to the timer.
  EXPECT_THAT(timer.Names, ElementsAre("AotuBackup"));
}

} // namespace
} // namespace vm
