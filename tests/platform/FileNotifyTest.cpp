/*
 * Runs TFileNotify on real folders and compares the events it hands to its sink with exact lists.
 * The fixture owns a watched tree, a second folder outside it and a recorder that the watcher
 * fills while the test waits on a condition variable. A typical test prepares files, starts the
 * watcher, waits until it is watching, changes the tree and then writes a sentinel file whose
 * events mark the end of what is compared. Other tests cover lost events, refused watches, the
 * bounds on held-back moves, and stopping.
 */
#include "platform/FileNotify.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>

namespace vm {

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the event type and outside the unnamed one below.
void PrintTo(const TFileNotifyEvent &Event, std::ostream *Out) {
  *Out << FileNotifyKindName(Event.Kind) << " " << Event.Path;
  if (!Event.NewPath.empty())
    *Out << " -> " << Event.NewPath;
}

namespace {

using namespace std::chrono_literals;
using TKind = TFileNotifyKind;
namespace fs = std::filesystem;

// An upper bound, not a delay: the waits return as soon as their condition holds, so a passing run
// does not spend it.
constexpr auto Patience = 10s;

// What the sink and the log were given, waited for without sleeping.
class TRecorder {
public:
  void Add(const TFileNotifyEvent &Event) {
    {
      // The lock is released before the notification, so that a woken waiter does not run straight
      // into it.
      std::lock_guard guard(Lock);
      Events.push_back(Event);
    }
    Changed.notify_all();
  }
  void AddLog(const std::string &Text) {
    {
      std::lock_guard guard(Lock);
      Logs.push_back(Text);
    }
    Changed.notify_all();
  }
  // Waits until `Event` has come; false when the time ran out.
  bool WaitFor(const TFileNotifyEvent &Event) {
    std::unique_lock lock(Lock);
    // Kept across wake-ups so that each event is compared once, which works because Events only
    // grows. Starting at 0 means an event recorded before the call counts too.
    size_t looked = 0;
    return Changed.wait_for(lock, Patience, [&] {
      for (; looked < Events.size(); ++looked)
        if (Events[looked] == Event)
          return true;
      return false;
    });
  }
  // Waits for at least Count events. More may have come, and their content is not looked at, so
  // callers compare the list themselves.
  bool WaitForCount(size_t Count) {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, Patience, [&] { return Events.size() >= Count; });
  }
  // Returns a copy made under the lock, so the caller can go through it while the watcher keeps
  // adding.
  std::vector<TFileNotifyEvent> Seen() {
    std::lock_guard guard(Lock);
    return Events;
  }
  std::vector<std::string> SeenLogs() {
    std::lock_guard guard(Lock);
    return Logs;
  }

private:
  // Guards both Events and Logs.
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<TFileNotifyEvent> Events;
  std::vector<std::string> Logs;
};

class FileNotifyTest : public ::testing::Test {
protected:
  // The resolved path is used because expected paths are built from Tree and compared as text with
  // the reported ones.
  void SetUp() override { Tree = fs::canonical(Temp.Path()).string(); }

  // The callbacks capture the fixture. The watcher is a local of the test body, so it is gone
  // before Record is.
  std::unique_ptr<TFileNotify> MakeWatcher(TFileNotifyTimings Timings = {}) {
    return std::make_unique<TFileNotify>(
        Tree, [this](const TFileNotifyEvent &Event) { Record.Add(Event); },
        [this](const std::string &Text) { Record.AddLog(Text); }, Timings);
  }
  // Changes made before the watches are set would raise no events, so tests go on only after
  // WaitWatching has returned.
  void Start(TFileNotify &Watcher) {
    Watcher.Start();
    ASSERT_TRUE(Watcher.WaitWatching(Patience));
  }
  std::string In(const std::string &Name) const { return Tree + "/" + Name; }
  std::string Out(const std::string &Name) const { return Outside.Path() + "/" + Name; }

  // A last file whose events mark that everything before has come.
  void WriteSentinel() {
    // Writing a new file gives Create and then Update. Once the Update is recorded, the Create
    // that SeenBeforeSentinel looks for is in the list as well.
    test::WriteFileText(In("sentinel"), "x");
    ASSERT_TRUE(Record.WaitFor({TKind::Update, In("sentinel")}));
  }
  // Cuts the list at the sentinel's Create, which leaves out both sentinel events. Without a
  // sentinel the whole list is returned.
  std::vector<TFileNotifyEvent> SeenBeforeSentinel() {
    std::vector<TFileNotifyEvent> seen = Record.Seen();
    for (size_t i = 0; i < seen.size(); ++i)
      if (seen[i] == TFileNotifyEvent{TKind::Create, In("sentinel")})
        return {seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(i)};
    return seen;
  }

  // Moves between Temp and Outside are plain renames, which work only while both lie on one file
  // system.
  test::TTempFolder Temp;
  test::TTempFolder Outside;
  std::string Tree;
  TRecorder Record;
};

TEST_F(FileNotifyTest, AScriptOfChangesGivesItsEventsInOrder) {
  fs::create_directory(In("keep"));
  test::WriteFileText(Out("c.txt"), "from outside");
  auto watcher = MakeWatcher();
  Start(*watcher);

  struct TStep {
    const char *What;
    std::function<void()> Act;
    std::vector<TFileNotifyEvent> Expected;
  };
  // Each step works on what earlier ones left: a.txt becomes b.txt and then leaves the tree, d
  // becomes e. The write to e/in.txt shows that a renamed folder is still watched and that its
  // events carry the new path.
  const std::vector<TStep> steps = {
      {"create",
       [&] { test::WriteFileText(In("a.txt"), "one"); },
       {{TKind::Create, In("a.txt")}, {TKind::Update, In("a.txt")}}},
      {"write", [&] { test::WriteFileText(In("a.txt"), "two"); }, {{TKind::Update, In("a.txt")}}},
      {"rename file",
       [&] { fs::rename(In("a.txt"), In("b.txt")); },
       {{TKind::RenameItem, In("a.txt"), In("b.txt")}}},
      {"mkdir", [&] { fs::create_directory(In("d")); }, {{TKind::MkDir, In("d")}}},
      {"rename folder",
       [&] { fs::rename(In("d"), In("e")); },
       {{TKind::RenameFolder, In("d"), In("e")}}},
      {"write in the renamed folder",
       [&] { test::WriteFileText(In("e/in.txt"), "in"); },
       {{TKind::Create, In("e/in.txt")}, {TKind::Update, In("e/in.txt")}}},
      {"move out", [&] { fs::rename(In("b.txt"), Out("b.txt")); }, {{TKind::Delete, In("b.txt")}}},
      {"move in", [&] { fs::rename(Out("c.txt"), In("c.txt")); }, {{TKind::Create, In("c.txt")}}},
      {"delete", [&] { fs::remove(In("c.txt")); }, {{TKind::Delete, In("c.txt")}}},
      {"mkdir again", [&] { fs::create_directory(In("f")); }, {{TKind::MkDir, In("f")}}},
      {"rmdir", [&] { fs::remove(In("f")); }, {{TKind::RmDir, In("f")}}},
      {"chmod",
       [&] { ASSERT_EQ(::chmod(In("e/in.txt").c_str(), 0600), 0); },
       {{TKind::Attributes, In("e/in.txt")}}},
      {"chmod a folder",
       [&] { ASSERT_EQ(::chmod(In("keep").c_str(), 0700), 0); },
       {{TKind::Attributes, In("keep")}}},
  };
  std::vector<TFileNotifyEvent> expected;
  for (const auto &step : steps) {
    step.Act();
    expected.insert(expected.end(), step.Expected.begin(), step.Expected.end());
    // Waits for the running total before the next step: 2 events after "create", 3 after "write",
    // 4 after "rename file". This keeps changes of different steps from being merged or paired,
    // and a timeout names the step that caused it.
    ASSERT_TRUE(Record.WaitForCount(expected.size()))
        << step.What << ": " << ::testing::PrintToString(Record.Seen());
  }
  // The waits above ask only for a minimum count. The sentinel brings in any surplus events, which
  // the exact comparison then finds.
  WriteSentinel();
  EXPECT_EQ(SeenBeforeSentinel(), expected);
}

TEST_F(FileNotifyTest, AMoveOutKeepsItsPlaceBeforeWhatFollows) {
  test::WriteFileText(In("gone.txt"), "x");
  auto watcher = MakeWatcher();
  Start(*watcher);

  // Leaving the tree raises only the first half of a move, and the missing second half shows only
  // with time. The MkDir that follows at once must not overtake the Delete.
  fs::rename(In("gone.txt"), Out("gone.txt"));
  fs::create_directory(In("next"));
  WriteSentinel();
  EXPECT_EQ(SeenBeforeSentinel(),
            (std::vector<TFileNotifyEvent>{{TKind::Delete, In("gone.txt")}, {TKind::MkDir, In("next")}}));
}

TEST_F(FileNotifyTest, AFolderMovedInReportsWhatItHoldsAndIsWatched) {
  fs::create_directories(Out("m/sub"));
  test::WriteFileText(Out("m/x.txt"), "x");
  test::WriteFileText(Out("m/sub/y.txt"), "y");
  auto watcher = MakeWatcher();
  Start(*watcher);

  // The kernel reports just the arrival of m, so what it holds has to be found by reading the
  // folder. Files found that way give a Create without an Update.
  fs::rename(Out("m"), In("m"));
  ASSERT_TRUE(Record.WaitFor({TKind::Create, In("m/sub/y.txt")}));
  // Written only after y.txt was reported, so that it comes through the new watch on m/sub and
  // gives both Create and Update instead of being found by the scan.
  test::WriteFileText(In("m/sub/z.txt"), "z");
  ASSERT_TRUE(Record.WaitFor({TKind::Update, In("m/sub/z.txt")}));
  EXPECT_EQ(Record.Seen(), (std::vector<TFileNotifyEvent>{
                               {TKind::MkDir, In("m")},
                               {TKind::Create, In("m/x.txt")},
                               {TKind::MkDir, In("m/sub")},
                               {TKind::Create, In("m/sub/y.txt")},
                               {TKind::Create, In("m/sub/z.txt")},
                               {TKind::Update, In("m/sub/z.txt")},
                           }));
}

TEST_F(FileNotifyTest, AFolderSymlinkIsNeverEntered) {
  fs::create_directory(Out("target"));
  fs::create_directory_symlink(Out("target"), In("before"));
  auto watcher = MakeWatcher();
  Start(*watcher);

  // A link to a folder is reported as Create, not MkDir. The link "before" tests the scan at
  // start, this one a link made while watching.
  fs::create_directory_symlink(Out("target"), In("after"));
  // A folder moved in that holds a link to the outside is not followed
  // through it either.
  fs::create_directory(Out("holder"));
  fs::create_directory_symlink(Out("target"), Out("holder/link"));
  fs::rename(Out("holder"), In("holder"));
  ASSERT_TRUE(Record.WaitFor({TKind::Create, In("holder/link")}));
  // Had a link been followed, this write would show up as out.txt below before, after or
  // holder/link.
  test::WriteFileText(Out("target/out.txt"), "outside");
  WriteSentinel();
  EXPECT_EQ(SeenBeforeSentinel(), (std::vector<TFileNotifyEvent>{
                                      {TKind::Create, In("after")},
                                      {TKind::MkDir, In("holder")},
                                      {TKind::Create, In("holder/link")},
                                  }));
}

TEST_F(FileNotifyTest, AFolderMovedOutIsNoLongerWatched) {
  fs::create_directories(In("away/deep"));
  auto watcher = MakeWatcher();
  Start(*watcher);

  fs::rename(In("away"), Out("away"));
  ASSERT_TRUE(Record.WaitFor({TKind::RmDir, In("away")}));
  // An inotify watch follows the folder itself, not its path. A watch left on away or away/deep
  // would report these writes under the old place in the tree.
  test::WriteFileText(Out("away/later.txt"), "later");
  test::WriteFileText(Out("away/deep/later.txt"), "later");
  WriteSentinel();
  EXPECT_EQ(SeenBeforeSentinel(), (std::vector<TFileNotifyEvent>{{TKind::RmDir, In("away")}}));
}

TEST_F(FileNotifyTest, AnOverflowRebuildsTheWatchesAndSaysTheFolderChanged) {
  fs::create_directories(In("sub/deeper"));
  auto watcher = MakeWatcher();
  Start(*watcher);

  watcher->InjectOverflow();
  // An overflow means events were lost, so a single UpdateDir for the root stands for whatever may
  // have changed below it.
  ASSERT_TRUE(Record.WaitFor({TKind::UpdateDir, Tree}));
  // Two levels down, to show that the whole tree is watched again. The exact list also shows that
  // no event comes twice.
  test::WriteFileText(In("sub/deeper/after.txt"), "after");
  ASSERT_TRUE(Record.WaitFor({TKind::Update, In("sub/deeper/after.txt")}));
  EXPECT_EQ(Record.Seen(), (std::vector<TFileNotifyEvent>{
                               {TKind::UpdateDir, Tree},
                               {TKind::Create, In("sub/deeper/after.txt")},
                               {TKind::Update, In("sub/deeper/after.txt")},
                           }));
}

// The kernel's own queue overflows while the sink holds the watcher up.
TEST_F(FileNotifyTest, AQueueOverflowOfTheKernelIsHandledTheSameWay) {
  // Stays 0 when the file cannot be read or holds no number, since stol throws then, and the test
  // is skipped.
  long queueLimit = 0;
  try {
    queueLimit = std::stol(test::ReadFileText("/proc/sys/fs/inotify/max_queued_events"));
  } catch (const std::exception &) {
  }
  if (queueLimit <= 0 || queueLimit > 1'000'000)
    GTEST_SKIP() << "the inotify queue limit is unknown or too large to fill";
  fs::create_directory(In("sub"));
  test::WriteFileText(In("one"), "");
  test::WriteFileText(In("two"), "");
  std::mutex lock;
  std::condition_variable changed;
  bool isHeld = false;
  bool isReleased = false;
  // The sink blocks on its first event until released, so the watcher stops emptying the kernel's
  // queue. Once isReleased is set, later calls pass straight through. The watcher is declared
  // after the lock and flags its sink uses, so it is destroyed before them.
  TFileNotify watcher(
      Tree,
      [&](const TFileNotifyEvent &Event) {
        {
          std::unique_lock guard(lock);
          isHeld = true;
          changed.notify_all();
          changed.wait(guard, [&] { return isReleased; });
        }
        Record.Add(Event);
      },
      [this](const std::string &Text) { Record.AddLog(Text); });
  watcher.Start();
  ASSERT_TRUE(watcher.WaitWatching(Patience));
  test::WriteFileText(In("first"), "");
  {
    // The flood may start only when the sink is known to be stuck, or the watcher would drain the
    // queue meanwhile. With a limit of 16384, 17384 mode changes follow.
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, Patience, [&] { return isHeld; }));
  }
  // Alternating names, so the kernel merges none of them.
  for (long i = 0; i < queueLimit + 1000; ++i)
    ASSERT_EQ(::chmod(In(i % 2 == 0 ? "one" : "two").c_str(), i % 4 < 2 ? 0600 : 0644), 0);
  {
    std::lock_guard guard(lock);
    isReleased = true;
  }
  changed.notify_all();
  ASSERT_TRUE(Record.WaitFor({TKind::UpdateDir, Tree})) << Record.Seen().size() << " events";
  // Only this file's Update is waited for; the full list is not compared, because how many mode
  // changes got through before the overflow is not fixed.
  test::WriteFileText(In("sub/after.txt"), "after");
  ASSERT_TRUE(Record.WaitFor({TKind::Update, In("sub/after.txt")}));
  watcher.StopNotify();
}

TEST_F(FileNotifyTest, RunningOutOfWatchesWarnsOnceAndWatchesTheRest) {
  for (const char *name : {"a", "b", "c"})
    fs::create_directory(In(name));
  // a and c are refused during the scan at start, later when it is created, so a single warning
  // has to cover both phases.
  const std::set<std::string> refused = {In("a"), In("c"), In("later")};
  auto watcher = MakeWatcher();
  // Set before Start so that the first scan already goes through it. The lambda refers to refused,
  // which is declared earlier and so outlives the watcher.
  watcher->SetAddWatch([&](int Fd, const std::string &Path, uint32_t Mask) {
    if (refused.count(Path) != 0) {
      // inotify_add_watch gives this error when the user's limit of watches is reached.
      errno = ENOSPC;
      return -1;
    }
    return ::inotify_add_watch(Fd, Path.c_str(), Mask);
  });
  Start(*watcher);

  // The folder itself is still reported, because its parent is watched; only what happens inside
  // it goes unseen.
  fs::create_directory(In("later"));
  test::WriteFileText(In("a/unseen.txt"), "a");
  test::WriteFileText(In("later/unseen.txt"), "later");
  test::WriteFileText(In("b/seen.txt"), "b");
  ASSERT_TRUE(Record.WaitFor({TKind::Update, In("b/seen.txt")}));
  WriteSentinel();
  EXPECT_EQ(SeenBeforeSentinel(), (std::vector<TFileNotifyEvent>{
                                      {TKind::MkDir, In("later")},
                                      {TKind::Create, In("b/seen.txt")},
                                      {TKind::Update, In("b/seen.txt")},
                                  }));
  std::vector<std::string> logs = Record.SeenLogs();
  ASSERT_EQ(logs.size(), 1u);
  // The space after the path keeps a longer path with the same beginning from matching.
  EXPECT_NE(logs[0].find(In("a") + " "), std::string::npos) << logs[0];
}

// A move out waits for a partner that never comes; what follows it does
// not pile up behind it without end.
TEST_F(FileNotifyTest, TheBacklogBehindAnUnknownMoveIsBounded) {
  test::WriteFileText(In("gone.txt"), "x");
  fs::create_directory(Out("big"));
  const size_t count = TFileNotify::MaxBacklog + 10;
  for (size_t i = 0; i < count; ++i)
    test::WriteFileText(Out("big/f" + std::to_string(i)), "");
  // With a wait of one hour, time cannot settle the move within the test's patience. Only the
  // bound on the backlog can let the events out.
  auto watcher = MakeWatcher({.MoveWait = 1h});
  Start(*watcher);

  fs::rename(In("gone.txt"), Out("gone.txt"));
  fs::rename(Out("big"), In("big"));
  // The Delete, the MkDir and one Create for each file in big.
  ASSERT_TRUE(Record.WaitForCount(2 + count));
  std::vector<TFileNotifyEvent> seen = Record.Seen();
  EXPECT_EQ(seen[0], (TFileNotifyEvent{TKind::Delete, In("gone.txt")}));
  EXPECT_EQ(seen[1], (TFileNotifyEvent{TKind::MkDir, In("big")}));
}

TEST_F(FileNotifyTest, TheMovesWaitingForAPartnerAreBounded) {
  const size_t count = TFileNotify::MaxPendingMoves + 1;
  for (size_t i = 0; i < count; ++i)
    test::WriteFileText(In("f" + std::to_string(i)), "");
  // One move more than may be pending, and a wait too long to end here: the oldest, f0, has to be
  // given up as a Delete to make room.
  auto watcher = MakeWatcher({.MoveWait = 1h});
  Start(*watcher);

  for (size_t i = 0; i < count; ++i)
    fs::rename(In("f" + std::to_string(i)), Out("f" + std::to_string(i)));
  // Only the first event is waited for, since the other moves may stay pending for the hour.
  ASSERT_TRUE(Record.WaitForCount(1));
  EXPECT_EQ(Record.Seen()[0], (TFileNotifyEvent{TKind::Delete, In("f0")}));
}

TEST_F(FileNotifyTest, StopWhileBusyJoinsPromptly) {
  auto watcher = MakeWatcher();
  Start(*watcher);

  std::atomic<bool> isWriting{true};
  std::thread writer([&] {
    for (int i = 0; i < 200000 && isWriting.load(); ++i) {
      std::string path = In("busy" + std::to_string(i % 50));
      test::WriteFileText(path, "x");
      fs::remove(path);
    }
  });
  // A full round of the writer gives Create, Update and Delete, so 300 events are about 100 rounds
  // and the watcher is well under way.
  ASSERT_TRUE(Record.WaitForCount(300));
  auto before = std::chrono::steady_clock::now();
  watcher->StopNotify();
  auto took = std::chrono::steady_clock::now() - before;
  // Counted while the writer is still running. The same count after the join shows that nothing
  // was handed over once StopNotify had returned.
  size_t seenAtStop = Record.Seen().size();
  isWriting.store(false);
  writer.join();
  EXPECT_LT(took, 2s);
  EXPECT_EQ(Record.Seen().size(), seenAtStop);
}

TEST_F(FileNotifyTest, StopWhileIdleJoinsPromptly) {
  auto watcher = MakeWatcher();
  Start(*watcher);
  // No event is coming here, so the stop itself has to wake the waiting watcher.
  auto before = std::chrono::steady_clock::now();
  watcher->StopNotify();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
}

// A sink that is slow to take an event: what is still to come (here a
// full backlog behind a move out) is not handed over once the owner stops
// the watcher.
TEST_F(FileNotifyTest, StopWhileTheSinkIsBusyDropsTheRest) {
  const size_t count = TFileNotify::MaxBacklog + 10;
  test::WriteFileText(In("gone.txt"), "x");
  fs::create_directory(Out("big"));
  for (size_t i = 0; i < count; ++i)
    test::WriteFileText(Out("big/f" + std::to_string(i)), "");
  std::mutex lock;
  std::condition_variable changed;
  bool isInSink = false;
  bool isReleased = false;
  size_t calls = 0;
  // The one-hour wait means the Delete comes out only when the backlog is full, so the first call
  // to the sink already has everything else queued behind it.
  TFileNotify watcher(
      Tree,
      [&](const TFileNotifyEvent &) {
        std::unique_lock guard(lock);
        ++calls;
        isInSink = true;
        changed.notify_all();
        changed.wait(guard, [&] { return isReleased; });
      },
      [](const std::string &) {}, {.MoveWait = 1h});
  watcher.Start();
  ASSERT_TRUE(watcher.WaitWatching(Patience));
  fs::rename(In("gone.txt"), Out("gone.txt"));
  fs::rename(Out("big"), In("big"));
  {
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, Patience, [&] { return isInSink; }));
  }
  // Asked for while the sink still holds its first event. If the sink were released first, a
  // second event could be handed over before the stop is seen.
  watcher.Terminate();
  {
    std::lock_guard guard(lock);
    isReleased = true;
  }
  changed.notify_all();
  auto before = std::chrono::steady_clock::now();
  watcher.StopNotify();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
  std::lock_guard guard(lock);
  // Just the Delete got through; the MkDir and the Creates behind it were dropped.
  EXPECT_EQ(calls, 1u);
}

TEST_F(FileNotifyTest, TheWatchedFolderMayBeASymlink) {
  fs::create_directory(In("real"));
  fs::create_directory_symlink(In("real"), Out("link"));
  TFileNotify watcher(
      Out("link"), [this](const TFileNotifyEvent &Event) { Record.Add(Event); },
      [this](const std::string &Text) { Record.AddLog(Text); });
  Start(watcher);
  test::WriteFileText(In("real/a.txt"), "a");
  // Events carry the path the watcher was given, so the file appears below link although it was
  // written through real.
  ASSERT_TRUE(Record.WaitFor({TKind::Update, Out("link/a.txt")}));
  EXPECT_EQ(Record.Seen().front(), (TFileNotifyEvent{TKind::Create, Out("link/a.txt")}));
  watcher.StopNotify();
}

TEST_F(FileNotifyTest, AMissingFolderIsNamedInTheLog) {
  TFileNotify watcher(
      In("missing"), [this](const TFileNotifyEvent &Event) { Record.Add(Event); },
      [this](const std::string &Text) { Record.AddLog(Text); });
  // WaitWatching has to return true for a missing folder as well, or a caller would wait out its
  // whole patience.
  Start(watcher);
  // Stopped before the log is read, so that no later message can be missed.
  watcher.StopNotify();
  std::vector<std::string> logs = Record.SeenLogs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find(In("missing")), std::string::npos) << logs[0];
  EXPECT_TRUE(Record.Seen().empty());
}

TEST_F(FileNotifyTest, AWatcherThatNeverStartedStopsAtOnce) {
  auto watcher = MakeWatcher();
  // No thread was started, so the stop must not wait for one.
  watcher->StopNotify();
  EXPECT_TRUE(Record.Seen().empty());
}

} // namespace
} // namespace vm
