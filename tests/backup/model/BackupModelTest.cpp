/*
 * Exercises the in-memory model of backup destinations and their items. Changes are made by small
 * writer objects that take their keys in the constructor, get values through setters and act on
 * Update(), while static read functions return the results. Neither side is handed the model: both
 * reach it through TMyBackupInfo::Install(), so the fixture installs its own before the first
 * write and takes it out again at the end. Time comes from a manual clock, which lets the schedule
 * tests move it by hours without waiting.
 */
#include "backup/model/MyBackupDataInfo.h"
#include "foundation/MyEncrypt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// A network destination's key starts with the PC's ID, followed by a colon and the path. The two
// network keys differ only in that ID, so a lookup by PC can be told apart.
const std::string LocalA = "/media/backup", LocalB = "/mnt/share";
const std::string NetA = "PC000001:/srv/storage", NetB = "PC000002:/srv/storage";

// How a fixture item is made.
struct TItem {
  // The defaults describe a quiet item: completed, last run a day ago and without automatic sync.
  // It is neither due nor incomplete, so each test names only what it changes.
  bool IsBackupNow = true;
  bool IsAutoSync = false;
  int ScheduleType = 0;
  int ScheduleValue1 = 0;
  bool IsCompleted = true;
  double LastSyncDaysAgo = 1;
};

class BackupModel : public ::testing::Test {
protected:
  void SetUp() override {
    // The clock takes the real time once and then moves only through Advance(), so the time a test
    // itself takes can't make an item due.
    Clock.SetSystemNow(std::chrono::system_clock::now());
    TMyBackupInfo::Install(&Model);
    TDesItemAddLocalInfo(LocalA).Update();
    TDesItemAddLocalInfo(LocalB).Update();
    TDesItemAddNetworkInfo(NetA).Update();
    TDesItemAddNetworkInfo(NetB).Update();
  }
  // TearDown() runs before the fixture's members are destroyed, so the installed pointer is
  // cleared while Model still exists.
  void TearDown() override { TMyBackupInfo::Install(nullptr); }

  void Add(const std::string &des, const std::string &path, TItem item = {}) {
    TBackupItemAddInfo add(des, path);
    add.SetIsBackupNow(item.IsBackupNow);
    add.SetIsCompleted(item.IsCompleted);
    // A TDateTime value counts in days, so the age is simply subtracted: 1.0 / 24 means an hour
    // ago.
    add.SetAutoSyncInfo(item.IsAutoSync, TDateTime(Now().getValue() - item.LastSyncDaysAgo));
    add.SetScheduleInfo(item.ScheduleType, item.ScheduleValue1, 0);
    // Both sizes are zero here. An item is therefore complete by its sizes whatever its flag says,
    // which the test of completion relies on.
    add.SetSpaceInfo(-1, 0, 0);
    add.Update();
  }
  // Each writer names its setter differently, and if constexpr compiles only the branch that fits.
  // Any type not listed falls to SetIsCompleted(), so a writer with another setter needs a branch
  // of its own.
  template <class TSetter> void Flag(const std::string &des, const std::string &path, bool value) {
    TSetter setter(des, path);
    if constexpr (std::is_same_v<TSetter, TBackupItemSetIsBackupingInfo>)
      setter.SetIsBackuping(value);
    else if constexpr (std::is_same_v<TSetter, TBackupItemSetIsDesBusyInfo>)
      setter.SetIsDesBusy(value);
    else if constexpr (std::is_same_v<TSetter, TBackupItemSetIsLostConnInfo>)
      setter.SetIsLostConn(value);
    else
      setter.SetIsCompleted(value);
    setter.Update();
  }
  TDateTime Now() const { return TDateTime::Now(Clock); }

  // Model is built from Clock, so Clock has to be declared first.
  TManualClock Clock;
  TMyBackupInfo Model{Clock};
};

TEST_F(BackupModel, DestinationsAreUniqueExactKeysAndRemoveTakesTheirItems) {
  // Adding the same key again makes no second entry, while the same path in capitals is a
  // destination of its own. Keys are compared exactly.
  TDesItemAddLocalInfo(LocalA).Update();
  TDesItemAddLocalInfo("/MEDIA/BACKUP").Update();
  EXPECT_EQ(DesItemInfoReadUtil::ReadLocaDesList(), (TList{LocalA, LocalB, "/MEDIA/BACKUP"}));
  EXPECT_EQ(DesItemInfoReadUtil::ReadNetworkDesList(), (TList{NetA, NetB}));
  EXPECT_TRUE(DesItemInfoReadUtil::ReadIsLocalDes(LocalA));
  EXPECT_FALSE(DesItemInfoReadUtil::ReadIsLocalDes(NetA));
  EXPECT_FALSE(DesItemInfoReadUtil::ReadIsLocalDes("/nowhere"));

  Add(LocalA, "/home/ann/docs");
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadExistBackup(LocalA));
  // Only the destination is removed, and its item must go with it.
  TDesItemRemoveInfo(LocalA).Update();
  EXPECT_FALSE(BackupItemInfoReadUtil::ReadIsEnable(LocalA, "/home/ann/docs"));
  EXPECT_FALSE(DesItemInfoReadUtil::ReadIsExistLocalBackup());
}

TEST_F(BackupModel, AddingToAMissingDestinationChangesNothing) {
  Add("/nowhere", "/home/ann/docs");
  EXPECT_FALSE(BackupItemInfoReadUtil::ReadIsEnable("/nowhere", "/home/ann/docs"));
  EXPECT_EQ(DesItemInfoReadUtil::ReadLocaDesList().size(), 2u);
}

// Adding an existing item is how its options are changed. Filters and resume marks belong to the
// item and survive, while the busy and lost-connection flags are reset.
TEST_F(BackupModel, ReAddingReplacesOptionsKeepsFiltersAndMarksAndClearsFlags) {
  Add(NetA, "/home/ann/docs");
  TBackupItemIncludeFilterAddInfo include(NetA, "/home/ann/docs");
  include.SetFilterInfo(FilterType::Mask, "*.txt");
  include.Update();
  TBackupContinusAddInfo mark(NetA, "/home/ann/docs", "/home/ann/docs/big.iso");
  mark.SetFileInfo(1 << 20, Now());
  mark.Update();
  Flag<TBackupItemSetIsDesBusyInfo>(NetA, "/home/ann/docs", true);
  Flag<TBackupItemSetIsLostConnInfo>(NetA, "/home/ann/docs", true);

  // IsBackupNow is now false, so the empty "back up all" list shows that the new option has
  // replaced the old one.
  Add(NetA, "/home/ann/docs", {.IsBackupNow = false});
  EXPECT_EQ(DesItemInfoReadUtil::ReadBackupAllList(NetA), TList{});
  EXPECT_EQ(BackupItemInfoReadUtil::ReadIncludeFilter(NetA, "/home/ann/docs").size(), 1u);
  EXPECT_EQ(BackupItemInfoReadUtil::ReadContinuesList(NetA, "/home/ann/docs").size(), 1u);
  EXPECT_EQ(BackupItemInfoReadUtil::ReadDesBusyList(), TBackupKeyItemList{});
  EXPECT_EQ(DesItemInfoReadUtil::ReadLostConnBackupList(NetA), TList{});
}

TEST_F(BackupModel, ReAddingARunningItemKeepsItRunning) {
  Add(LocalA, "/home/ann/docs");
  Flag<TBackupItemSetIsBackupingInfo>(LocalA, "/home/ann/docs", true);
  // Unlike the busy and lost-connection flags, the running flag survives, so changing the options
  // in the middle of a run doesn't make the item look idle. The new item below shows that the flag
  // isn't set for neighbours.
  Add(LocalA, "/home/ann/docs");
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsBackuping(LocalA, "/home/ann/docs"));
  Add(LocalA, "/home/ann/new");
  EXPECT_FALSE(BackupItemInfoReadUtil::ReadIsBackuping(LocalA, "/home/ann/new"));
}

TEST_F(BackupModel, DueItemsFollowTheScheduleAndTheRunState) {
  // Every few minutes, 1 minute after a run two minutes ago: due.
  TItem due{.IsAutoSync = true, .ScheduleType = 1, .ScheduleValue1 = 0, .LastSyncDaysAgo = 2.0 / 1440};
  Add(LocalA, "/due", due);
  Add(LocalA, "/manual", {.IsAutoSync = true, .ScheduleType = 0});
  // No schedule has this type, and such an item is never due, just like a manual one.
  Add(LocalA, "/unknown type", {.IsAutoSync = true, .ScheduleType = 9});
  Add(LocalA, "/auto off", {.IsAutoSync = false, .ScheduleType = 1});
  // It last ran an hour ago. The two advances below make that 7 and then 13 hours, so only the
  // second one passes its 12-hour interval.
  Add(LocalA, "/not yet", {.IsAutoSync = true, .ScheduleType = 2, .ScheduleValue1 = 6,
                           .LastSyncDaysAgo = 1.0 / 24});
  // It last ran a day ago and would be overdue, but an item that isn't completed is kept off this
  // list. The running item is kept off it as well.
  Add(LocalA, "/unfinished", TItem{.IsAutoSync = true, .ScheduleType = 1, .IsCompleted = false});
  Add(LocalA, "/running", due);
  Flag<TBackupItemSetIsBackupingInfo>(LocalA, "/running", true);
  Add(LocalA, "/after", due);

  EXPECT_EQ(DesItemInfoReadUtil::ReadOnTimeBackupList(LocalA), (TList{"/due", "/after"}));
  // Six hours on, the 12-hourly item is still not due; twelve hours on it is.
  Clock.Advance(std::chrono::hours(6));
  EXPECT_EQ(DesItemInfoReadUtil::ReadOnTimeBackupList(LocalA), (TList{"/due", "/after"}));
  Clock.Advance(std::chrono::hours(6));
  // The result follows the order in which the items were added, not the order in which they fell
  // due.
  EXPECT_EQ(DesItemInfoReadUtil::ReadOnTimeBackupList(LocalA), (TList{"/due", "/not yet", "/after"}));
  // A new run moves the next run time on.
  TBackupItemSetLastSyncTimeInfo ran(LocalA, "/due");
  // The next run is counted from the last sync time. Setting that to the present takes the item
  // off the list, though the clock hasn't moved.
  ran.SetLastSyncTime(Now());
  ran.Update();
  EXPECT_EQ(DesItemInfoReadUtil::ReadOnTimeBackupList(LocalA), (TList{"/not yet", "/after"}));
}

// The list for one destination gives items that can be taken up at once, so it leaves out those
// that are running, busy or without connection. The lists over all local or all network
// destinations keep them.
TEST_F(BackupModel, IncompletedBusyAndLostConnectionLists) {
  Add(LocalA, "/done");
  Add(LocalA, "/open", {.IsCompleted = false});
  Add(LocalA, "/open running", {.IsCompleted = false});
  Flag<TBackupItemSetIsBackupingInfo>(LocalA, "/open running", true);
  Add(NetA, "/busy", {.IsCompleted = false});
  Flag<TBackupItemSetIsDesBusyInfo>(NetA, "/busy", true);
  Add(NetA, "/lost", {.IsCompleted = false});
  Flag<TBackupItemSetIsLostConnInfo>(NetA, "/lost", true);
  Add(NetB, "/other pc", {.IsCompleted = false});

  EXPECT_EQ(DesItemInfoReadUtil::ReadIncompletedList(LocalA), TList{"/open"});
  EXPECT_EQ(DesItemInfoReadUtil::ReadIncompletedList(NetA), TList{});
  EXPECT_EQ(BackupItemInfoReadUtil::ReadLocalIncompletedList(),
            (TBackupKeyItemList{{LocalA, "/open"}, {LocalA, "/open running"}}));
  EXPECT_EQ(BackupItemInfoReadUtil::ReadNetworkIncompletedList(),
            (TBackupKeyItemList{{NetA, "/busy"}, {NetA, "/lost"}, {NetB, "/other pc"}}));
  // The PC's ID alone selects the items, so those of the other network destination don't appear.
  EXPECT_EQ(BackupItemInfoReadUtil::ReadPcOnline("PC000002"), (TBackupKeyItemList{{NetB, "/other pc"}}));
  EXPECT_EQ(BackupItemInfoReadUtil::ReadDesBusyList(), (TBackupKeyItemList{{NetA, "/busy"}}));
  EXPECT_EQ(DesItemInfoReadUtil::ReadLostConnBackupList(NetA), TList{"/lost"});
  // The counts take in every item, completed or not: one done and two open here, and three open
  // ones on the network.
  EXPECT_EQ(DesItemInfoReadUtil::ReadLocalItemCount(), 3);
  EXPECT_EQ(DesItemInfoReadUtil::ReadNetworkItemCount(), 3);
}

TEST_F(BackupModel, CompletedBySizesNotByTheFlag) {
  Add(LocalA, "/new", {.IsCompleted = false});
  // The flag was set to false, yet 0 of 0 bytes counts as complete. The incomplete lists in the
  // test above go by the flag instead, so the two can differ.
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(LocalA, "/new"));
  TBackupItemSetSpaceInfoInfo space(LocalA, "/new");
  // The item is one byte short of 5000000000, a size beyond 32 bits. A check by rounded percentage
  // would already call it complete.
  space.SetSpaceInfo(3, 5000000000, 4999999999);
  space.Update();
  EXPECT_FALSE(BackupItemInfoReadUtil::ReadIsCompleted(LocalA, "/new"));
  TBackupItemSetAddCompletedSpaceInfo more(LocalA, "/new");
  more.SetAddCompletedSpace(1);
  more.Update();
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(LocalA, "/new"));
  EXPECT_FALSE(BackupItemInfoReadUtil::ReadIsCompleted(LocalA, "/missing"));
}

TEST_F(BackupModel, PasswordsLeaveOnlyWhenEncrypted) {
  Add(LocalA, "/plain");
  TBackupItemSetEncryptInfoInfo stale(LocalA, "/plain");
  // A password is given along with encryption switched off. Both readers must hold it back, since
  // it has no meaning for an unencrypted item.
  stale.SetEncryptInfo(false, "old secret", "hint");
  stale.Update();
  EXPECT_EQ(BackupItemInfoReadUtil::ReadPassword(LocalA, "/plain"), "");
  EXPECT_EQ(BackupItemInfoReadUtil::ReadRestoreSourceInfo(LocalA, "/plain").Password, "");

  Add(LocalA, "/secret");
  TBackupItemSetEncryptInfoInfo on(LocalA, "/secret");
  on.SetEncryptInfo(true, "pw", "the usual");
  on.Update();
  EXPECT_EQ(BackupItemInfoReadUtil::ReadPassword(LocalA, "/secret"), "pw");
  auto source = BackupItemInfoReadUtil::ReadRestoreSourceInfo(LocalA, "/secret");
  // The restore information carries the MD5 text of the password, while ReadPassword() returns the
  // password itself. The two can't be exchanged for each other.
  EXPECT_EQ(source.Password, MyEncrypt::EncodeMD5String("pw"));
  EXPECT_TRUE(source.IsEncrypted);
  EXPECT_EQ(source.PasswordHint, "the usual");

  // An unknown item still gives a result with its two keys filled in, so callers can't tell from
  // the keys whether it exists.
  auto missing = BackupItemInfoReadUtil::ReadRestoreSourceInfo(LocalA, "/missing");
  EXPECT_EQ(missing.DesItemID, LocalA);
  EXPECT_EQ(missing.SourcePath, "/missing");
  EXPECT_FALSE(missing.IsEncrypted);
}

TEST_F(BackupModel, ConfigInfoIsACopy) {
  Add(LocalA, "/docs", {.IsAutoSync = true, .ScheduleType = 3, .ScheduleValue1 = 9});
  TBackupItemExcludeFilterAddInfo exclude(LocalA, "/docs");
  exclude.SetFilterInfo(FilterType::HiddenFile, "");
  exclude.Update();
  auto config = BackupItemInfoReadUtil::ReadConfigInfo(LocalA, "/docs");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->ScheduleType, 3);
  EXPECT_EQ(config->ScheduleValue1, 9);
  EXPECT_EQ(config->ExcludeFilterList.size(), 1u);
  EXPECT_FALSE(config->IsSendEmail);
  // Emptying the returned list must leave the model's own filter in place, as the next line
  // checks.
  config->ExcludeFilterList.clear();
  EXPECT_EQ(BackupItemInfoReadUtil::ReadExcludeFilter(LocalA, "/docs").size(), 1u);
  TBackupItemExcludeFilterClearInfo(LocalA, "/docs").Update();
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadExcludeFilter(LocalA, "/docs").empty());
  // For an unknown item the result tests as false, so it must be checked before it is used.
  EXPECT_FALSE(BackupItemInfoReadUtil::ReadConfigInfo(LocalA, "/missing"));
}

TEST_F(BackupModel, ResumeMarksAreUniqueByPath) {
  Add(LocalA, "/docs");
  // The same path is marked twice with different sizes. The second mark is ignored, so the size
  // stays 10, and changing a mark means removing it first.
  for (int64_t size : {10, 20}) {
    TBackupContinusAddInfo mark(LocalA, "/docs", "/docs/a.bin");
    mark.SetFileInfo(size, Now());
    mark.Update();
  }
  auto marks = BackupItemInfoReadUtil::ReadContinuesList(LocalA, "/docs");
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].FileSize, 10) << "an existing mark is left as it is";
  TBackupContinusRemoveInfo(LocalA, "/docs", "/docs/a.bin").Update();
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadContinuesList(LocalA, "/docs").empty());
}

TEST_F(BackupModel, SpeedLimitIsSixtyFourBit) {
  struct TCase {
    int32_t Value, Type;
    int64_t Bytes;
  };
  // Type 1 counts in MB and the others in KB, including the unknown type 2: 5 * 1024 = 5120. 4096
  // MB is exactly 2^32 and would wrap to 0 in 32 bits, while 2048 MB is one more than a signed
  // 32-bit value can hold. A limit of 0 still counts as a limit.
  const TCase cases[] = {{100, 0, 102400}, {4096, 1, 4294967296}, {2048, 1, 2147483648},
                         {5, 2, 5120}, {0, 1, 0}};
  for (const auto &c : cases) {
    TBackupSpeedLimitInfo limit;
    limit.SetLimitInfo(true, c.Value, c.Type);
    limit.Update();
    EXPECT_EQ(BackupSpeedInfoReadUtil::getLimitSpeed(), c.Bytes) << c.Value << " " << c.Type;
    EXPECT_TRUE(BackupSpeedInfoReadUtil::getIsLimit());
  }
}

TEST_F(BackupModel, ReadersAndWritersOnManyThreads) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  // The writers begin once every reader reads, so they truly overlap.
  std::atomic<int> readersRunning{0};
  auto waitForReaders = [&] {
    // The deadline keeps the writers from waiting forever if a reader never starts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (readersRunning.load() < 3 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
  };
  for (int w = 0; w < 3; ++w)
    threads.emplace_back([&, w] {
      waitForReaders();
      for (int i = 0; i < 300; ++i) {
        // Each writer has 20 paths of its own, so writers never compete for an item. As 20 is
        // even, i and i % 20 are both odd or both even, and a path always goes to the same
        // destination.
        std::string path = "/w" + std::to_string(w) + "/" + std::to_string(i % 20);
        Add(i % 2 ? LocalA : NetA, path, {.IsCompleted = i % 3 == 0});
        Flag<TBackupItemSetIsBackupingInfo>(i % 2 ? LocalA : NetA, path, i % 5 == 0);
        if (i % 7 == 0)
          TBackupItemRemoveInfo(i % 2 ? LocalA : NetA, path).Update();
      }
    });
  std::atomic<size_t> reads{0};
  for (int r = 0; r < 3; ++r)
    threads.emplace_back([&] {
      ++readersRunning;
      while (!stop.load()) {
        reads += DesItemInfoReadUtil::ReadIncompletedList(LocalA).size();
        reads += BackupItemInfoReadUtil::ReadNetworkIncompletedList().size();
        reads += DesItemInfoReadUtil::ReadOnTimeBackupList(NetA).size();
      }
    });
  // The writers were started first and so hold places 0 to 2. They are joined before stop is set,
  // which keeps the readers reading until the last write.
  for (int w = 0; w < 3; ++w)
    threads[w].join();
  stop = true;
  for (size_t t = 3; t < threads.size(); ++t)
    threads[t].join();
  // Each writer's last word on each of its paths (i = 280 + k) decides the
  // end: removed when i is a multiple of 7, running when of 5. A lost or
  // torn write under the lock's absence shows here.
  EXPECT_EQ(DesItemInfoReadUtil::ReadLocalItemCount(), 3 * 9);
  // For i from 280 to 299 the multiples of 7 are 280, 287 and 294, which removes paths 0, 7 and
  // 14. Two of these are even and one is odd, so each writer leaves 8 of 10 network items and 9 of
  // 10 local ones.
  EXPECT_EQ(DesItemInfoReadUtil::ReadNetworkItemCount(), 3 * 8);
  for (int w = 0; w < 3; ++w)
    for (int k = 0; k < 20; ++k) {
      const std::string des = k % 2 ? LocalA : NetA;
      const std::string path = "/w" + std::to_string(w) + "/" + std::to_string(k);
      const int last = 280 + k;
      EXPECT_EQ(BackupItemInfoReadUtil::ReadIsEnable(des, path), last % 7 != 0) << path;
      // Multiples of 5 are 280, 285, 290 and 295, but 280 is also a multiple of 7 and its item is
      // gone. Paths 5, 10 and 15 remain as running.
      EXPECT_EQ(BackupItemInfoReadUtil::ReadIsBackuping(des, path), last % 7 != 0 && last % 5 == 0)
          << path;
    }
  // The sum grows only when a reader finds items, so a value above zero shows that the readers saw
  // the writers' data.
  EXPECT_GT(reads.load(), 0u);
}

} // namespace
} // namespace vm
