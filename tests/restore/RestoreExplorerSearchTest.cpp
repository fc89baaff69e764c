// Browsing and searching a backup copy, in a local destination folder and
// on a holding computer over loopback, as the browse and search workers
// run them: what reaches the restore explorer, batch by batch.

#include "restore/RestoreExplorerRunner.h"
#include "restore/RestoreHandler.h"
#include "tests/restore/RestoreWorkTraces.h"

#include "backup/engine/FolderTreeText.h"
#include "backup/engine/NetworkFolderFind.h"
#include "foundation/MyFilePath.h"
#include "network/MySocketUtil.h"

#include "tests/backup/engine/SearchTestSupport.h"
#include "tests/restore/NetworkRestoreSupport.h"
#include "tests/restore/RestoreWorkRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vm::test {
namespace {

namespace fs = std::filesystem;

// Every answer as a line: "E <path> d|f <size> <edition>" for a listing
// entry, "recycle check" after a kept-editions listing, "S <path> d|f
// <deleted> <edition>" for a search result, "too many" at the limit. Each
// batch is kept apart.
class TRecordingAnswers final : public TRestoreExplorerAnswers {
public:
  // The entries keep the order they came in, because the listing tests check that folders precede
  // files and that editions ascend. Each call makes one batch, even with an empty result list.
  void ShowExplorerResults(const TRestoreExplorerInfo &,
                           std::vector<TExplorerResultParams> Results) override {
    std::vector<std::string> batch;
    for (const auto &r : Results)
      batch.push_back("E " + r.FilePath + (r.IsFile ? " f " : " d ") + std::to_string(r.FileSize) +
                      " " + std::to_string(r.EditionNum));
    Add(std::move(batch));
  }
  // This counts as a batch of its own, so a listing of kept editions gives two batches where a
  // plain listing gives one.
  void RecycleEmptyCheck(const TRestoreExplorerInfo &) override { Add({"recycle check"}); }
  void ShowSearchResults(const TRestoreSearchInfo &,
                         std::vector<TSearchResultParams> Results) override {
    std::vector<std::string> batch;
    for (const auto &r : Results)
      batch.push_back("S " + r.FilePath + (r.IsFile ? " f " : " d ") +
                      (r.IsDeleted ? "1 " : "0 ") + std::to_string(r.EditionNum));
    // Sorting makes the lines of one batch independent of the order in which files were found. The
    // order of the batches is untouched, so a test can still tell which area was reported first.
    std::sort(batch.begin(), batch.end());
    Add(std::move(batch));
    // The callback runs after the batch is stored and the lock released, so it may itself read the
    // answers or stop the search. It is read without the lock and therefore has to be set before a
    // search starts.
    if (OnSearchBatch)
      OnSearchBatch();
  }
  void SearchTooMany(const TRestoreSearchInfo &) override { Add({"too many"}); }

  // Every line in posting order.
  std::vector<std::string> Lines() {
    std::lock_guard guard(Lock);
    std::vector<std::string> lines;
    for (const auto &batch : Batches)
      lines.insert(lines.end(), batch.begin(), batch.end());
    return lines;
  }
  size_t BatchCount() {
    std::lock_guard guard(Lock);
    return Batches.size();
  }
  // Waits (boundedly) until Count batches came from the workers.
  bool WaitForBatches(size_t Count) {
    // The count is tested before waiting as well as after each wake-up, so batches that arrived
    // earlier are not missed. After 30 seconds without enough of them the result is false and the
    // test fails instead of hanging.
    std::unique_lock guard(Lock);
    return Arrived.wait_for(guard, std::chrono::seconds(30),
                            [&] { return Batches.size() >= Count; });
  }
  std::function<void()> OnSearchBatch;

private:
  void Add(std::vector<std::string> Batch) {
    {
      std::lock_guard guard(Lock);
      Batches.push_back(std::move(Batch));
    }
    // The lock is released first, so a woken waiter can take it at once to look at the count.
    Arrived.notify_all();
  }
  std::mutex Lock;
  std::condition_variable Arrived;
  std::vector<std::vector<std::string>> Batches;
};

// The search lines of a run with the kept-edition results after all of
// the backup area's, as a set per area.
struct TSearchLines {
  std::set<std::string> Backup;
  std::set<std::string> Deleted;
  // This stays true for a run without kept editions; it turns false when a backup area line
  // follows a kept-edition line.
  bool IsBackupFirst = true;
  int TooMany = 0;
};
TSearchLines SplitSearch(const std::vector<std::string> &Lines) {
  TSearchLines split;
  for (const auto &line : Lines) {
    if (line == "too many") {
      ++split.TooMany;
      continue;
    }
    // A search line ends in the deleted flag and the edition, so "f 1 2" has " 1 2" as its last
    // four characters and " 1" marks it as a kept edition. This relies on edition numbers of one
    // digit, as the cases here use.
    const bool isDeleted = line.size() > 4 && line.compare(line.size() - 4, 2, " 1") == 0;
    (isDeleted ? split.Deleted : split.Backup).insert(line);
    if (!isDeleted && !split.Deleted.empty())
      split.IsBackupFirst = false;
  }
  return split;
}

// A browse or a search of one copy.
struct TAsk {
  // The cases fill these fields by position, so their order matters: {false, true, true} browses
  // the kept editions of one file, and {true, false, false, "*.txt", true} searches both areas.
  bool IsSearch = false;
  // Browse.
  bool IsFile = false;
  bool IsDeleted = false;
  // Search.
  std::string Mask;
  bool HasDeleted = false;
};

struct TCase {
  const char *Name;
  const char *RestorePath;
  // An empty text stands for a copy that is not encrypted; the job builders derive the encrypted
  // flag from it.
  const char *PasswordExt;
  // Files (and folders, with a trailing "/") in the copy's folder and its
  // kept-editions folder, relative to them; with their contents.
  std::vector<std::pair<std::string, std::string>> Copy;
  // A kept file's name carries its edition last, after the password extension. With ".e_abc" as
  // the extension, "a.txt.e_abc.d_2" holding "bb" is listed as a.txt with size 2 and edition 2,
  // while "b.txt.e_zzz.d_1" is left out.
  std::vector<std::pair<std::string, std::string>> Recycle;
  // Below the copy's path (browse a subfolder or a file of it).
  const char *AskBelow;
  TAsk Ask;
  // A browse: the lines in order; a search: the backup area's and the
  // kept editions' lines.
  std::vector<std::string> Lines;
  // This is compared for searches only; a browse of kept editions has its lines in Lines.
  std::set<std::string> DeletedLines;
};

// The local and the network test both run this one table, so a copy has to look the same whether
// it is read from a folder or from a holding computer. A changed expectation affects both.
const std::vector<TCase> &Cases() {
  static const std::vector<TCase> cases = {
      {"plain names, folders before files", "/home/ann/docs", "",
       {{"b.txt", "bb"}, {"a.txt", "a"}, {"sub/x.txt", "x"}}, {}, "", {},
       {"E /home/ann/docs/sub d 0 0", "E /home/ann/docs/a.txt f 1 0", "E /home/ann/docs/b.txt f 2 0"}},
      {"an encrypted copy shows plain names and not another password's", "/home/ann/docs",
       ".e_abc", {{"a.txt.e_abc", "a"}, {"b.txt.e_zzz", "bb"}, {"sub/", ""}}, {}, "", {},
       {"E /home/ann/docs/sub d 0 0", "E /home/ann/docs/a.txt f 1 0"}},
      {"a file of the copy", "/home/ann/docs", ".e_abc", {{"a.txt.e_abc", "a"}, {"a.txt.e_zzz", "zz"}},
       {}, "a.txt", {false, true}, {"E /home/ann/docs/a.txt f 1 0"}},
      {"editions 3, 1, 2 of a file, each with its number, then the empty check", "/home/ann/docs",
       "", {}, {{"a.txt.d_3", "ccc"}, {"a.txt.d_1", "a"}, {"a.txt.d_2", "bb"}, {"ab.txt.d_1", "x"}},
       "a.txt", {false, true, true},
       {"E /home/ann/docs/a.txt f 1 1", "E /home/ann/docs/a.txt f 2 2",
        "E /home/ann/docs/a.txt f 3 3", "recycle check"}},
      {"the kept editions of an encrypted folder", "/home/ann/docs", ".e_abc", {},
       {{"a.txt.e_abc.d_1", "a"}, {"a.txt.e_abc.d_2", "bb"}, {"b.txt.e_zzz.d_1", "x"}, {"old/", ""}},
       "", {false, false, true},
       {"E /home/ann/docs/old d 0 0", "E /home/ann/docs/a.txt f 1 1", "E /home/ann/docs/a.txt f 2 2",
        "recycle check"}},
      {"another owner's path keeps its separator", "C:\\Data", "", {{"sub/a.txt", "a"}, {"b.txt", "b"}},
       {}, "", {}, {"E C:\\Data\\sub d 0 0", "E C:\\Data\\b.txt f 1 0"}},
      {"a search: backup area first, then the kept editions *.txt finds", "/home/ann/docs", "",
       {{"a.txt", "a"}, {"sub/c.txt", "c"}, {"sub/d.doc", "d"}},
       {{"a.txt.d_1", "a"}, {"a.txt.d_2", "bb"}, {"d.doc.d_1", "d"}}, "", {true, false, false, "*.txt", true},
       {"S /home/ann/docs/a.txt f 0 0", "S /home/ann/docs/sub/c.txt f 0 0"},
       {"S /home/ann/docs/a.txt f 1 1", "S /home/ann/docs/a.txt f 1 2"}},
      {"a matching folder is reported and searched inside", "/home/ann/docs", "",
       {{"reports/report1.doc", "r"}, {"reports/old/x.doc", "x"}}, {}, "",
       {true, false, false, "*rep*", false},
       {"S /home/ann/docs/reports d 0 0", "S /home/ann/docs/reports/report1.doc f 0 0"}, {}},
      {"an encrypted search finds plain names of its password only", "C:\\Data", ".e_abc",
       {{"sub/a.txt.e_abc", "a"}, {"a.txt.e_zzz", "z"}}, {{"sub/a.txt.e_abc.d_1", "a"}}, "",
       {true, false, false, "*a*", true}, {"S C:\\Data\\sub\\a.txt f 0 0"},
       {"S C:\\Data\\sub\\a.txt f 1 1"}},
  };
  return cases;
}

void PutFiles(const std::string &Folder,
              const std::vector<std::pair<std::string, std::string>> &Files) {
  for (const auto &[name, data] : Files) {
    // The trailing slash is what makes an empty folder possible in a case. The check for an empty
    // name comes first because back() may not be called on an empty string.
    if (!name.empty() && name.back() == '/')
      fs::create_directories(Folder + "/" + name);
    else
      PutSearchFile(Folder + "/" + name, data);
  }
}

// The job's class decides between local and network, but it is returned through the common base,
// so the caller hands it to the same RunRestoreExplorerStart either way.
std::unique_ptr<TRestoreExplorerInfo> ExplorerJob(bool IsLocal, const TCase &c,
                                                  const std::string &Owner,
                                                  const std::string &RestoreFrom) {
  std::unique_ptr<TRestoreExplorerInfo> job;
  if (IsLocal)
    job = std::make_unique<TLocalRestoreExplorerInfo>();
  else
    job = std::make_unique<TNetworkRestoreExplorerInfo>();
  // With nothing in AskBelow the copy's own folder is browsed; with "a.txt" the job asks for
  // /home/ann/docs/a.txt.
  const std::string path = *c.AskBelow ? MyFilePath::getChildPath(c.RestorePath, c.AskBelow)
                                       : std::string(c.RestorePath);
  job->SetItemInfo(path, Owner, RestoreFrom);
  job->SetEncryptedInfo(*c.PasswordExt != 0, c.PasswordExt);
  job->SetExplorerInfo(c.Ask.IsFile, c.Ask.IsDeleted);
  return job;
}

// The job type is a template argument because the runner has a separate method for local and for
// network searches. A search starts at the copy's own path, so AskBelow has no effect on it.
template <class TJob>
TJob SearchJob(const TCase &c, const std::string &Owner, const std::string &RestoreFrom) {
  TJob job;
  job.SetItemInfo(c.RestorePath, Owner, RestoreFrom);
  job.SetEncryptedInfo(*c.PasswordExt != 0, c.PasswordExt);
  job.SetSearchInfo(false, c.Ask.HasDeleted);
  job.SetSearchName(c.Ask.Mask);
  return job;
}

// A browse is compared line by line, in order. A search is compared as one set for each area,
// since the order of finds within an area is not fixed, and its kept editions have to come after
// the backup area.
void ExpectCase(const TCase &c, TRecordingAnswers &Answers) {
  if (!c.Ask.IsSearch) {
    EXPECT_EQ(Answers.Lines(), c.Lines);
    EXPECT_EQ(Answers.BatchCount(), c.Ask.IsDeleted ? 2u : 1u);
    return;
  }
  const TSearchLines split = SplitSearch(Answers.Lines());
  EXPECT_EQ(split.Backup, std::set<std::string>(c.Lines.begin(), c.Lines.end()));
  EXPECT_EQ(split.Deleted, c.DeletedLines);
  EXPECT_TRUE(split.IsBackupFirst);
  EXPECT_EQ(split.TooMany, 0);
}

// The browse and search workers' parts of the restoring computer.
struct TWorkers {
  explicit TWorkers(const TClock &Clock) : Runner(Answers, Clock) {}
  // Both handlers are stopped before the members are destroyed. Answers and Runner are declared
  // ahead of the handlers that use them, so they are also the last to go.
  ~TWorkers() {
    Explorer.StopRun();
    Search.StopRun();
  }
  TRecordingAnswers Answers;
  TRestoreExplorerSearchRunner Runner;
  TRestoreExplorerAppTrace ExplorerApp;
  TRestoreSearchAppTrace SearchApp;
  TMyRestoreExplorerHandler Explorer{Runner, ExplorerApp};
  TMyRestoreSearchHandler Search{Runner, SearchApp};
};

// ---- local ------------------------------------------------------------------------

TEST(LocalRestoreExplorer, ListsAndSearchesCopiesAsTheyAreShown) {
  for (const TCase &c : Cases()) {
    SCOPED_TRACE(c.Name);
    // A new folder for each case keeps the files of one from showing up in the next.
    TTempFolder temp;
    const std::string des = temp / "des";
    PutFiles(MyFilePath::getLocalBackupPath(des, c.RestorePath), c.Copy);
    PutFiles(MyFilePath::getLocalRecyclePath(des, c.RestorePath), c.Recycle);
    TManualClock clock;
    TWorkers workers(clock);
    // The runner is called directly on the test's thread, without the handlers' queues, so the
    // answers are complete when the call returns.
    if (c.Ask.IsSearch) {
      const auto job = SearchJob<TLocalRestoreSearchInfo>(c, "My Computer", des);
      workers.Runner.RunLocalRestoreSearch(job, workers.Search);
    } else {
      const auto job = ExplorerJob(true, c, "My Computer", des);
      workers.Runner.RunRestoreExplorerStart(*job, workers.Explorer);
    }
    ExpectCase(c, workers.Answers);
  }
}

TEST(LocalRestoreExplorer, NamesThatCannotBeNamesHereAreNotShown) {
  TTempFolder temp;
  const std::string des = temp / "des";
  const std::string copy = MyFilePath::getLocalBackupPath(des, "/home/ann/docs");
  // These backslashes and the newline are real characters within single names, which a Linux file
  // system accepts. The folder "x\y" is there to show that the rule covers folders as well as
  // files.
  PutFiles(copy, {{"a\\b", "x"}, {"c\nd", "x"}, {"ok.txt", "x"}, {"x\\y/", ""}});
  TManualClock clock;
  TWorkers workers(clock);
  TLocalRestoreExplorerInfo job;
  job.SetItemInfo("/home/ann/docs", "My Computer", des);
  workers.Runner.RunRestoreExplorerStart(job, workers.Explorer);
  EXPECT_EQ(workers.Answers.Lines(), std::vector<std::string>{"E /home/ann/docs/ok.txt f 1 0"});
  TLocalRestoreSearchInfo search;
  search.SetItemInfo("/home/ann/docs", "My Computer", des);
  search.SetSearchName("*");
  workers.Runner.RunLocalRestoreSearch(search, workers.Search);
  // The answers still hold the earlier browse's line, which ends in " 1 0" for size 1 and edition
  // 0. SplitSearch therefore counts it under Deleted, and Backup holds the search's result alone.
  EXPECT_EQ(SplitSearch(workers.Answers.Lines()).Backup,
            (std::set<std::string>{"S /home/ann/docs/ok.txt f 0 0"}));
}

TEST(LocalRestoreExplorer, ASearchStopsAtItsLimitAndSaysSo) {
  TTempFolder temp;
  const std::string des = temp / "des";
  const std::string copy = MyFilePath::getLocalBackupPath(des, "/home/ann/docs");
  // The 400 files are spread evenly over d0 to d3, 100 in each, so a limit of 150 is reached only
  // after the search has gone through more than one folder.
  for (int i = 0; i < 400; ++i)
    PutSearchFile(copy + "/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".txt");
  TManualClock clock;
  TWorkers workers(clock);
  workers.Runner.SetResultLimit(150);
  TLocalRestoreSearchInfo job;
  job.SetItemInfo("/home/ann/docs", "My Computer", des);
  job.SetSearchInfo(false, true);
  job.SetSearchName("*.txt");
  workers.Runner.RunLocalRestoreSearch(job, workers.Search);
  const auto lines = workers.Answers.Lines();
  const TSearchLines split = SplitSearch(lines);
  // The lines are counted as a set, so this also shows that the 150 results differ from each
  // other.
  EXPECT_EQ(split.Backup.size(), 150u);
  EXPECT_EQ(split.TooMany, 1);
  EXPECT_EQ(lines.back(), "too many");

  // Exactly the limit is not too many.
  TWorkers exact(clock);
  // All 400 files match and the limit is 400 too, which shows that the message needs a result
  // beyond the limit and not merely a full list.
  exact.Runner.SetResultLimit(400);
  exact.Runner.RunLocalRestoreSearch(job, exact.Search);
  EXPECT_EQ(SplitSearch(exact.Answers.Lines()).Backup.size(), 400u);
  EXPECT_EQ(SplitSearch(exact.Answers.Lines()).TooMany, 0);
}

TEST(RestoreExplorerWorkers, QueuedBrowsesAndSearchesReachTheExplorer) {
  TTempFolder temp;
  const std::string des = temp / "des";
  PutFiles(MyFilePath::getLocalBackupPath(des, "/home/ann/docs"), {{"a.txt", "a"}, {"b.doc", "b"}});
  TManualClock clock;
  TRecordingAnswers answers;
  TRestoreExplorerSearchRunner runner(answers, clock);
  TMyRestoreDownInfo model;
  TRestoreStandIns standIns;
  TWorkRecord record;
  TRecordingDownApp downApp(record);
  TRestoreJobHandlers handlers(model, {standIns.Jobs, downApp, runner, standIns.ExplorerApp, runner,
                                      standIns.SearchApp, standIns.Jobs, standIns.PreviewApp});
  auto browse = std::make_unique<TLocalRestoreExplorerInfo>();
  browse->SetItemInfo("/home/ann/docs", "My Computer", des);
  ASSERT_TRUE(handlers.Explorer().AddRestoreJob(std::move(browse)));
  // The search is queued only after the browse has answered. The two have handlers of their own,
  // so without this wait their batches could arrive in either order and the final comparison would
  // be unstable.
  ASSERT_TRUE(answers.WaitForBatches(1));
  auto search = std::make_unique<TLocalRestoreSearchInfo>();
  search->SetItemInfo("/home/ann/docs", "My Computer", des);
  search->SetSearchName("*.doc");
  ASSERT_TRUE(handlers.Search().AddRestoreJob(std::move(search)));
  ASSERT_TRUE(answers.WaitForBatches(2));
  handlers.StopRun();
  EXPECT_EQ(answers.Lines(),
            (std::vector<std::string>{"E /home/ann/docs/a.txt f 1 0", "E /home/ann/docs/b.doc f 1 0",
                                      "S /home/ann/docs/b.doc f 0 0"}));
}

// ---- from a holding computer ------------------------------------------------------------

// The connections the jobs give back are kept in sight instead of pooled,
// so a test can use one again.
class TKeepingWorkSource final : public TRestoreWorkConnSource {
public:
  explicit TKeepingWorkSource(TRestoreWorkConnSource &Inner) : Inner(Inner) {}
  std::unique_ptr<TTcpSocket> getRestoreConn(const TRestoreKeyItemInfo &Key,
                                             TRestoreConnKind Kind) override {
    // The kind is noted before the connection is made, so a test can check what was asked for even
    // if connecting fails.
    Kinds.push_back(Kind);
    return Inner.getRestoreConn(Key, Kind);
  }
  void AddLastConn(const std::string &, std::unique_ptr<TTcpSocket> Socket) override {
    // A connection kept earlier is closed by this assignment, so the last one given back is the
    // one at hand.
    Kept = std::move(Socket);
  }
  TRestoreWorkConnSource &Inner;
  std::vector<TRestoreConnKind> Kinds;
  std::unique_ptr<TTcpSocket> Kept;
};

// Every look at the service's clock is one second on, so a remote search
// sends a portion at each of its checks.
const TClock &ServiceSteps() {
  // The clock is shared by the tests of the fixture in one process, and its time runs on from one
  // test to the next.
  static TSteppingClock clock;
  return clock;
}

class NetworkRestoreExplorer : public TNetworkRestoreTest {
protected:
  NetworkRestoreExplorer() : TNetworkRestoreTest(JobTimings(), ServiceSteps()) {}
  void SetUp() override {
    TNetworkRestoreTest::SetUp();
    Workers.Runner.SetConnSource(&Keeping);
  }
  // The runner holds a plain pointer to Keeping, which is declared after Workers and so destroyed
  // before it. The pointer is cleared and the kept connection closed before the base class takes
  // down the rest.
  void TearDown() override {
    Workers.Runner.SetConnSource(nullptr);
    Keeping.Kept.reset();
    TNetworkRestoreTest::TearDown();
  }
  std::string CopyOf(const std::string &Path) { return CopyPathIn(Service.Store, Path); }
  std::string RecycleOf(const std::string &Path) { return RecyclePathIn(Service.Store, Path); }

  void RunSearch(const TNetworkRestoreSearchInfo &Job) {
    Workers.Runner.RunNetworkRestoreSearch(Job, Workers.Search);
  }
  // The kept connection still answers a file request in step.
  void ExpectInStep(const std::string &FilePath, int64_t Size) {
    // A job that did not give its connection back fails here. Anything left unread from that job
    // would be taken for the answer to the file request below, and the existence or size check
    // would then fail.
    ASSERT_TRUE(Keeping.Kept);
    ASSERT_TRUE(Keeping.Kept->IsConnected());
    TNetworkFileFindHandle file;
    file.SetTcpSocket(Keeping.Kept.get());
    file.SetFilePath(FilePath);
    EXPECT_TRUE(file.Update());
    EXPECT_TRUE(file.getIsExist());
    EXPECT_EQ(file.getFileSize(), Size);
  }

  TManualClock WorkClock;
  TWorkers Workers{WorkClock};
  TRestoreWorkConnectSource HandlerWorkSource{RestoreConnect};
  TKeepingWorkSource Keeping{HandlerWorkSource};
};

TEST_F(NetworkRestoreExplorer, ListsAndSearchesCopiesAsTheyAreShown) {
  for (const TCase &c : Cases()) {
    SCOPED_TRACE(c.Name);
    // The cases share one service and its store, so the owner's folder is emptied before each of
    // them.
    fs::remove_all(Service.OwnerFolder());
    PutFiles(CopyOf(c.RestorePath), c.Copy);
    PutFiles(RecycleOf(c.RestorePath), c.Recycle);
    // Fresh workers are used instead of the fixture's own, so the answers hold the lines of this
    // case alone.
    TWorkers workers(WorkClock);
    workers.Runner.SetConnSource(&Keeping);
    if (c.Ask.IsSearch) {
      const auto job = SearchJob<TNetworkRestoreSearchInfo>(c, OwnerID, DesItemID);
      workers.Runner.RunNetworkRestoreSearch(job, workers.Search);
      EXPECT_EQ(Keeping.Kinds.back(), TRestoreConnKind::Search);
    } else {
      const auto job = ExplorerJob(false, c, OwnerID, DesItemID);
      workers.Runner.RunRestoreExplorerStart(*job, workers.Explorer);
      EXPECT_EQ(Keeping.Kinds.back(), TRestoreConnKind::Explorer);
    }
    ExpectCase(c, workers.Answers);
    workers.Runner.SetConnSource(nullptr);
    // The connection is in step after the job.
    ASSERT_TRUE(Keeping.Kept);
    EXPECT_TRUE(Keeping.Kept->IsConnected());
    // Without this the next case could pass its check on the connection this one left behind.
    Keeping.Kept.reset();
  }
}

TEST_F(NetworkRestoreExplorer, AStoppedSearchLeavesItsConnectionInStep) {
  for (int i = 0; i < 1000; ++i)
    PutSearchFile(CopyOf("/home/ann/docs/f" + std::to_string(i) + ".txt"), "data");
  // The user stops the search as its first results come in.
  Workers.Answers.OnSearchBatch = [this] { Workers.Search.SetIsRestoreRun(false); };
  TNetworkRestoreSearchInfo job;
  job.SetItemInfo("/home/ann/docs", OwnerID, DesItemID);
  job.SetSearchInfo(false, true);
  job.SetSearchName("*.txt");
  RunSearch(job);
  const TSearchLines split = SplitSearch(Workers.Answers.Lines());
  EXPECT_EQ(Workers.Answers.BatchCount(), 1u);
  // Fewer than 1000 results show that the stop came while files were still to be found, so the
  // connection check below follows a search that was really cut short.
  EXPECT_LT(split.Backup.size(), 1000u);
  EXPECT_TRUE(split.Deleted.empty());
  // A "0" on that connection is answered as a "0".
  ExpectInStep("/home/ann/docs/f7.txt", 4);
}

TEST_F(NetworkRestoreExplorer, ASearchStopsAtItsLimitAndSaysSo) {
  for (int i = 0; i < 1000; ++i)
    PutSearchFile(CopyOf("/home/ann/docs/f" + std::to_string(i) + ".txt"), "data");
  Workers.Runner.SetResultLimit(150);
  TNetworkRestoreSearchInfo job;
  job.SetItemInfo("/home/ann/docs", OwnerID, DesItemID);
  job.SetSearchInfo(false, true);
  job.SetSearchName("*.txt");
  RunSearch(job);
  const auto lines = Workers.Answers.Lines();
  const TSearchLines split = SplitSearch(lines);
  EXPECT_EQ(split.Backup.size(), 150u);
  EXPECT_EQ(split.TooMany, 1);
  EXPECT_EQ(lines.back(), "too many");
  // Most of the 1000 files were not taken when the limit was reached. The file request gets its
  // size of 4, the length of "data", only if no portion of the cut search is still waiting on the
  // connection.
  ExpectInStep("/home/ann/docs/f7.txt", 4);
}

// ---- a hostile holding computer ------------------------------------------------------------

// Hands the job one end of a loopback connection whose other end the
// test's peer plays.
class TPeerSource final : public TRestoreWorkConnSource {
public:
  std::unique_ptr<TTcpSocket> getRestoreConn(const TRestoreKeyItemInfo &,
                                             TRestoreConnKind) override {
    // The connection is handed out once; a second request would get null.
    return std::move(Mine);
  }
  void AddLastConn(const std::string &, std::unique_ptr<TTcpSocket> Socket) override {
    Kept = std::move(Socket);
  }
  std::unique_ptr<TTcpSocket> Mine;
  std::unique_ptr<TTcpSocket> Kept;
};

// Each entry is a name followed by two fixed fields, the first being the size of 1 seen in the
// expected lines. The separator goes between entries, so the text neither starts nor ends with
// one.
std::string FileEntries(const std::vector<std::string> &Names) {
  std::string text;
  for (const auto &name : Names)
    text += (text.empty() ? "" : FolderTreeText::FileSplit) + name + "<fi>1<fi>45000";
  return text;
}
std::string FolderEntries(const std::vector<std::string> &Names) {
  std::string text;
  for (const auto &name : Names)
    text += (text.empty() ? "" : "<fo1>") + name + "<foi1>0<foi1><Empty><foi1><Empty>";
  return text;
}

// The list mixes steps to a parent, absolute paths, separators of both kinds, the empty name and
// the two dot names. A listing expects bare names, while a search also takes paths below the
// folder, so "a\b\" is wrong there for its empty last part.
const std::vector<std::string> HostileNames = {
    "..\\..\\x", "a/b", "", ".", "..", "/etc/passwd", "\\\\srv\\x", "sub\\..\\..\\y", "a\\b\\"};

TEST(HostileHoldingComputer, NamesOutsideOrNotNamesAreDropped) {
  for (const bool isSearch : {false, true}) {
    SCOPED_TRACE(isSearch ? "a search" : "a listing");
    TLoopbackSockets sockets;
    auto pair = sockets.ConnectPair();
    TPeerSource source;
    source.Mine = std::move(pair.first);
    TTcpSocket &peerSocket = *pair.second;
    std::vector<std::string> files = HostileNames, folders = HostileNames;
    // One good entry of each kind goes in after the bad ones, to show that a bad name is dropped
    // by itself and does not end the reading. For a search it is a path with a backslash, for a
    // listing a bare name.
    files.push_back(isSearch ? "sub\\ok.txt" : "ok.txt");
    folders.push_back("sub");
    const std::string tree = FolderEntries(folders) + "<t>" + FileEntries(files);
    // The peer needs its own thread because the job on the test's thread waits for its replies. It
    // does not look at what it receives, so the number and kind of its reads have to match what
    // the job sends, or both sides would wait for each other.
    std::thread peer([&] {
      MySocketUtil::SendJsonStr(peerSocket, "CloudAccessResult", "OK");
      if (isSearch) {
        for (int i = 0; i < 6; ++i)
          MySocketUtil::RevData(peerSocket);
        MySocketUtil::SendData(peerSocket, tree);
        // After the tree the peer reads one more message and answers "-1", the last thing it
        // sends, so the search has to finish on that.
        MySocketUtil::RevData(peerSocket);
        MySocketUtil::SendData(peerSocket, "-1");
      } else {
        for (int i = 0; i < 3; ++i)
          MySocketUtil::RevData(peerSocket);
        MySocketUtil::RevJsonStr(peerSocket);
        MySocketUtil::RevJsonStr(peerSocket);
        for (int i = 0; i < 3; ++i)
          MySocketUtil::RevData(peerSocket);
        MySocketUtil::SendJsonStr(peerSocket, NetworkFindKey::FolderResponse, tree);
      }
    });
    TManualClock clock;
    TWorkers workers(clock);
    workers.Runner.SetConnSource(&source);
    if (isSearch) {
      TNetworkRestoreSearchInfo job;
      job.SetItemInfo("/home/ann/docs", OwnerID, "STORE:/x");
      job.SetSearchName("*");
      workers.Runner.RunNetworkRestoreSearch(job, workers.Search);
    } else {
      TNetworkRestoreExplorerInfo job;
      job.SetItemInfo("/home/ann/docs", OwnerID, "STORE:/x");
      workers.Runner.RunRestoreExplorerStart(job, workers.Explorer);
    }
    // The thread uses the socket and the tree text by reference, so it has to end before they go
    // out of scope.
    peer.join();
    const auto lines = workers.Answers.Lines();
    // The search is compared as a set, the listing in order with the folder first. The peer's
    // "sub\ok.txt" comes out as sub/ok.txt, with the separator of the path that was searched.
    if (isSearch)
      EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
                (std::set<std::string>{"S /home/ann/docs/sub d 0 0",
                                       "S /home/ann/docs/sub/ok.txt f 0 0"}));
    else
      EXPECT_EQ(lines, (std::vector<std::string>{"E /home/ann/docs/sub d 0 0",
                                                 "E /home/ann/docs/ok.txt f 1 0"}));
    workers.Runner.SetConnSource(nullptr);
  }
}

} // namespace
} // namespace vm::test
