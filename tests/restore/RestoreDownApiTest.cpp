// The restore-job operations of one computer against its real model, job
// list and a store in a temporary folder: a job's run as the worker reports
// it, starts that queue a job once, adds while a job restores, resume marks,
// error rows, removal, the start-up read through the read handles, the
// speed limit and the parts the worker and the backup-log worker talk to.

#include "restore/RestoreDownApi.h"

#include "restore/RestoreHandler.h"

#include "foundation/MyEncrypt.h"
#include "foundation/MyXmlUtil.h"
#include "tests/restore/RestoreChangeRecord.h"
#include "tests/restore/RestoreDownOpsRecord.h"
#include "tests/restore/RestorePageRecord.h"
#include "tests/restore/RestoreStoreTest.h"
#include "tests/restore/RestoreWorkRecord.h"

#include <gtest/gtest.h>

#include <iterator>
#include <latch>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace vm {
namespace {

using App = RestoreDownAppApi;
using User = RestoreDownUserApi;
using R = RestoreDownInfoReadUtil;
using W = RestoreDownInfoWriteUtil;
using U = MyXmlUtil;

using test::AddParams;
using test::TRecordingRestoreJobs;

// The four values are restore path, owner PC, source and save path, the same four that StoredJob
// compares. A local job has RestoreMyComputerID as owner and a plain folder as source.
const TRestoreKeyItemInfo Docs{"/home/ann/Documents", RestoreMyComputerID, "/media/usb/Store",
                               "/home/ann/Restored"};
const TRestoreKeyItemInfo Report{"/home/ann/report.odt", RestoreMyComputerID, "/media/usb/Store",
                                 "/home/ann/Restored"};
// A network job's source joins the holder's PC ID and its storage folder with a colon, so
// "PCBOB002:/srv/storage" shows in a row as "Bob ( /srv/storage )". The tests below rely on Bob
// being online and Cat offline at the start.
const TRestoreKeyItemInfo Photos{"/home/ann/Photos", "PCANN001", "PCBOB002:/srv/storage",
                                 "/home/ann/Restored"};
const TRestoreKeyItemInfo Music{"/home/ann/Music", "PCANN001", "PCCAT003:/srv/storage",
                                "/home/ann/Restored"};

// A job as the start-up read finds it in the store.
TRestoreDownStoreInfo Stored(const TRestoreKeyItemInfo &Key, TRestoreDownKind Kind,
                             bool IsCompleted = false) {
  // The cast assigns just the key part of the item and leaves its other fields alone; they are
  // filled in afterwards. An unfinished job has 100 of 500 bytes done, which the status text shows
  // as 20 %, and a finished one has 500 of 500.
  TRestoreDownStoreInfo stored;
  static_cast<TRestoreKeyItemInfo &>(stored.Item) = Key;
  stored.Item.Kind = Kind;
  stored.Item.IsCompleted = IsCompleted;
  stored.Item.FileCount = 2;
  stored.Item.FileSize = 500;
  stored.Item.CompletedSize = IsCompleted ? 500 : 100;
  stored.OwnerName = "Ann";
  return stored;
}

// A job lives in three places: the model, its row in the view and its element in the store. The
// helpers read each place separately, so a test can tell which of them an operation failed to
// update.
class RestoreDownApi : public test::TRestoreDownOpsTest {
protected:
  // Returns null when the job has no row. Tests that dereference the result directly must have
  // added the job first; the removal test uses the null as its proof.
  const TVstRestoreDownData *Row(const TRestoreKeyItemInfo &Key) const {
    TViewNode *node = Views.FindJob(Key);
    return node ? Views.VstRestoreDown.Data(node) : nullptr;
  }
  std::string StatusText(const TRestoreKeyItemInfo &Key) const {
    const TVstRestoreDownData *row = Row(Key);
    return row ? RestoreDownFaceReadUtil::ReadStatusText(*row) : "(no row)";
  }
  // The job's stored element; empty when it is not stored.
  TXmlNode StoredJob(const TRestoreKeyItemInfo &Key) {
    // Walks the job list and compares the whole key. The save path has to be part of the
    // comparison, because two jobs may differ in nothing else, and without it the first of them
    // would answer for both.
    TXmlNode list = Store->getRoot().child("mrdi").child("rdl");
    for (TXmlNode job : list.children(U::ListChildName))
      if (U::GetChildValue(job, "rp") == Key.RestorePath &&
          U::GetChildValue(job, "ro") == Key.OwnerPcID &&
          U::GetChildValue(job, "rf") == Key.RestoreFrom &&
          U::GetChildValue(job, "sp") == Key.SavePath)
        return job;
    return {};
  }
  std::string StoredValue(const TRestoreKeyItemInfo &Key, const char *Name) {
    return U::GetChildValue(StoredJob(Key), Name);
  }
  // Gives -1 for a job the model does not hold, so a missing job cannot pass for one with 0 bytes
  // done.
  int64_t ModelCompletedSize(const TRestoreKeyItemInfo &Key) {
    for (const TRestoreDownInfo &job : R::ReadRestoreDownList(Model))
      if (job.getKey() == Key)
        return job.CompletedSize;
    return -1;
  }
  // A missing job is recorded as a failure but does not end the test: the caller goes on with a
  // default job, so later expectations may fail as a consequence of this one.
  TRestoreDownInfo ModelJob(const TRestoreKeyItemInfo &Key) {
    for (const TRestoreDownInfo &job : R::ReadRestoreDownList(Model))
      if (job.getKey() == Key)
        return job;
    ADD_FAILURE() << "no job " << Key.RestorePath;
    return {};
  }
  std::vector<TRecordingRestoreJobs::TQueued> Queued() { return Jobs.getQueued(); }
};

// Follows one local job from the add to its end and checks model, row and store after the steps
// that change them, then reads the store again after a restart.
TEST_F(RestoreDownApi, ARunKeepsModelRowAndStoreInStepAndTheStoredSizeIsTheSum) {
  ASSERT_TRUE(User::AddLocalItem(Ops, AddParams(Docs)));
  EXPECT_EQ(Queued(), (std::vector<TRecordingRestoreJobs::TQueued>{{false, Docs}}));
  // Adding already marks the job as restoring and queues it, before any report from a worker;
  // hence the row says "Waiting" at this point.
  EXPECT_TRUE(R::ReadIsRestoring(Model, Docs));
  EXPECT_TRUE(Row(Docs)->IsRestoring);
  EXPECT_EQ(StatusText(Docs), "Waiting");
  EXPECT_EQ(Row(Docs)->RestoreFromName, "/media/usb/Store");
  EXPECT_EQ(StoredValue(Docs, "rdt"), "l");
  EXPECT_EQ(R::ReadPassword(Model, Docs), "pass word");

  // The worker's reports, in the order a run gives them.
  App::WaitingRestore(Ops, Docs);
  App::SetAnalyzeRestore(Ops, Docs);
  EXPECT_EQ(StatusText(Docs), "Analyzing");
  App::SetScaningCount(Ops, Docs, 1234);
  EXPECT_EQ(StatusText(Docs), "Analyzing 1,234 Files");
  // The values after the key are file count, total size and bytes already done: 3 files, 3000
  // bytes, none done.
  App::SetSpaceInfo(Ops, {Docs, 3, 3000, 0});
  // The speed is set before the start on purpose, so the zero expected after SetStartRestore shows
  // that the start resets it.
  App::SetSpeed(Ops, Docs, 5000);
  App::SetStartRestore(Ops, Docs);
  EXPECT_EQ(Row(Docs)->Speed, 0);
  EXPECT_EQ(StatusText(Docs), "Restoreing   0 %");
  // AddCompletedSpace takes an increment, while model, row and store hold the sum. Three reports
  // of 1000 must read 1000, 2000 and 3000; a store that wrote the increment would stay at 1000.
  for (int64_t done = 1000; done <= 3000; done += 1000) {
    App::AddCompletedSpace(Ops, Docs, 1000);
    EXPECT_EQ(ModelCompletedSize(Docs), done);
    EXPECT_EQ(Row(Docs)->CompletedSize, done);
    EXPECT_EQ(StoredValue(Docs, "cs"), std::to_string(done));
  }
  // With 3000 of 3000 bytes done the percentage disappears from the text, though the job still
  // counts as running until the next two reports.
  EXPECT_EQ(StatusText(Docs), "Restoreing");
  // Two separate reports end a good run: the first marks the job completed, the second takes away
  // its restoring state. A run that fails or is stopped gets the second without the first.
  App::RestoreCompleted(Ops, Docs);
  App::RestoreStop(Ops, Docs);

  EXPECT_EQ(StatusText(Docs), "Restore Completed");
  EXPECT_FALSE(R::ReadIsRestoring(Model, Docs));
  EXPECT_FALSE(Row(Docs)->IsRestoring);
  EXPECT_EQ(Row(Docs)->NodeStatus, "");
  EXPECT_EQ(Hints.Hints, (std::vector<std::string>{
                             "restoring /home/ann/Documents from /media/usb/Store",
                             "completed /home/ann/Documents from /media/usb/Store"}));
  EXPECT_GT(Post.SaveCount.load(), 0);

  // From here on the values come from the store, not from the model, so they prove what was saved.
  // The password reads back in plain text although its element holds an enciphered one.
  Restart();
  TRestoreDownStoreRead read = MyRestoreXmlReadUtil::ReadRestoreDown();
  ASSERT_EQ(read.RestoreDownList.size(), 1u);
  EXPECT_EQ(read.RestoreDownList[0].Item.CompletedSize, 3000);
  EXPECT_TRUE(read.RestoreDownList[0].Item.IsCompleted);
  EXPECT_EQ(read.RestoreDownList[0].Item.Password, "pass word");
}

// The holder's name is looked up from the PC ID in the source. The row shows it with the storage
// folder, the hints show the name alone.
TEST_F(RestoreDownApi, ANetworkJobShowsItsHolderAndTheHintsNameIt) {
  ASSERT_TRUE(User::AddNetworkItem(Ops, AddParams(Photos)));
  EXPECT_EQ(Queued(), (std::vector<TRecordingRestoreJobs::TQueued>{{true, Photos}}));
  EXPECT_EQ(Row(Photos)->RestoreFromName, "Bob ( /srv/storage )");
  EXPECT_EQ(Row(Photos)->OwnerPcName, "Ann");
  EXPECT_TRUE(Row(Photos)->IsOnline);
  EXPECT_EQ(StoredValue(Photos, "rdt"), "n");

  App::SetAnalyzeRestore(Ops, Photos);
  // This report names a PC, not a job, and reaches the row through the job's source. The offline
  // text takes precedence over "Analyzing", which the job was showing just before.
  App::SetPcOnline(Ops, "PCBOB002", false);
  EXPECT_EQ(StatusText(Photos), "Restore From PC Offline");
  App::RestoreCompleted(Ops, Photos);
  EXPECT_EQ(Hints.Hints, (std::vector<std::string>{"restoring /home/ann/Photos from Bob",
                                                   "completed /home/ann/Photos from Bob"}));
}

// The current file and a kept edition of it, ticked in one dialog: the
// second pick has the key of the job the first started.
TEST_F(RestoreDownApi, APickOfAJobThatIsRestoringRunsOnceThatRunHasEnded) {
  ASSERT_TRUE(User::AddLocalItem(Ops, AddParams(Docs)));
  // Gives the running job 1200 of 3000 bytes done, so that a pick which refreshed it too early
  // would show up as a changed size or a count back at 0.
  App::SetSpaceInfo(Ops, {Docs, 3, 3000, 1200});
  const TRestoreDownInfo before = ModelJob(Docs);
  const int faces = Post.FaceCount, xmls = Post.XmlCount;

  // The second argument is the file size. The two picks differ in size and edition number, which
  // lets the checks below tell which of them is running.
  TRestoreDownAddParams again = AddParams(Docs, 9000);
  again.IsDeleted = true;
  again.EditionNum = 1;
  TRestoreDownAddParams later = AddParams(Docs, 500);
  later.IsDeleted = true;
  later.EditionNum = 2;
  // Both calls return true although neither queues a run: the pick is accepted and kept with the
  // job until its run ends.
  EXPECT_TRUE(User::AddLocalItem(Ops, again));
  EXPECT_TRUE(User::AddLocalItem(Ops, later));

  // The running job goes on as it was.
  TRestoreDownInfo running = ModelJob(Docs);
  // The waiting picks are the one permitted difference from the earlier copy. They are counted,
  // then cleared, so that the comparison covers the job's other fields.
  EXPECT_EQ(running.PendingPicks.size(), 2u);
  running.PendingPicks.clear();
  EXPECT_EQ(running, before);
  EXPECT_TRUE(R::ReadIsRestoring(Model, Docs));
  EXPECT_FALSE(Row(Docs)->IsDeleted);
  EXPECT_EQ(Row(Docs)->CompletedSize, 1200);
  EXPECT_EQ(StoredValue(Docs, "cs"), "1200");
  // Unchanged counts mean that a waiting pick posts no work for the rows or for the store.
  EXPECT_EQ(Post.FaceCount, faces);
  EXPECT_EQ(Post.XmlCount, xmls);
  EXPECT_EQ(Queued().size(), 1u);

  // Its run ends: the first pick refreshes the job and starts it.
  App::RestoreStop(Ops, Docs);
  // RestoreStop takes the first waiting pick and starts it within the same call, so the job is
  // restoring again right afterwards. Size 9000, edition 1 and 0 bytes done come from that pick;
  // the list still holds one job.
  EXPECT_TRUE(R::ReadIsRestoring(Model, Docs));
  EXPECT_EQ(ModelJob(Docs).FileSize, 9000);
  EXPECT_EQ(ModelJob(Docs).CompletedSize, 0);
  EXPECT_TRUE(Row(Docs)->IsDeleted);
  EXPECT_EQ(StoredValue(Docs, "cs"), "0");
  EXPECT_EQ(StoredValue(Docs, "en"), "1");
  EXPECT_EQ(Queued().size(), 2u);
  EXPECT_EQ(R::ReadRestoreDownList(Model).size(), 1u);

  // Then the next one, and after it nothing more.
  App::RestoreStop(Ops, Docs);
  // Picks run in the order they were made, one for each ended run: edition 1 first, now edition 2.
  EXPECT_EQ(ModelJob(Docs).EditionNum, 2);
  EXPECT_EQ(Queued().size(), 3u);
  App::RestoreStop(Ops, Docs);
  // The third stop finds no pick and therefore really ends the job. The queue stays at 3 entries:
  // one from the add and two from the picks.
  EXPECT_FALSE(R::ReadIsRestoring(Model, Docs));
  EXPECT_TRUE(ModelJob(Docs).PendingPicks.empty());
  EXPECT_EQ(Queued().size(), 3u);
}

// The same copy restored to two targets is two jobs: each has its row and
// its stored element, the worker's reports of one reach only its row, and
// a restart reads both back. Restoring again to a target is that target's
// job again.
TEST_F(RestoreDownApi, ACopyRestoredToTwoTargetsIsTwoJobsEachWithItsOwnRow) {
  // The two adds are alike except for the save path, so two jobs can come out of them only if the
  // target belongs to the key.
  TRestoreDownAddParams toOne = AddParams(Docs);
  toOne.SavePath = "/restored/one";
  TRestoreDownAddParams toTwo = AddParams(Docs);
  toTwo.SavePath = "/restored/two";
  ASSERT_TRUE(User::AddLocalItem(Ops, toOne));
  ASSERT_TRUE(User::AddLocalItem(Ops, toTwo));
  const TRestoreDownList jobs = R::ReadRestoreDownList(Model);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].SavePath, "/restored/one");
  EXPECT_EQ(jobs[1].SavePath, "/restored/two");
  ASSERT_EQ(Queued().size(), 2u);
  EXPECT_EQ(Queued()[0].Key, jobs[0].getKey());
  EXPECT_EQ(Queued()[1].Key, jobs[1].getKey());

  const TRestoreKeyItemInfo one = jobs[0].getKey();
  const TRestoreKeyItemInfo two = jobs[1].getKey();
  // The reports from here to the stop name the first job. The second gets none and must keep 0
  // bytes and its restoring state.
  App::SetSpaceInfo(Ops, {one, 3, 3000, 0});
  App::SetStartRestore(Ops, one);
  App::AddCompletedSpace(Ops, one, 1000);
  App::RestoreStop(Ops, one);
  // Target and done bytes of each row, newest on top.
  auto rows = [&] {
    // Collects what the rows show from top to bottom. The view lists the newest job first while
    // the model lists the oldest first, which is why the expected orders for rows and for store
    // are reversed.
    std::vector<std::pair<std::string, int64_t>> shown;
    const TViewNode *root = Views.VstRestoreDown.Root();
    for (int i = 0; i < root->ChildCount(); ++i) {
      const TVstRestoreDownData *row = Views.VstRestoreDown.Data(root->Child(i));
      shown.emplace_back(row->SavePath, row->CompletedSize);
    }
    return shown;
  };
  using TRows = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(rows(), (TRows{{"/restored/two", 0}, {"/restored/one", 1000}}));
  EXPECT_EQ(ModelJob(one).CompletedSize, 1000);
  EXPECT_EQ(ModelJob(two).CompletedSize, 0);
  EXPECT_TRUE(R::ReadIsRestoring(Model, two)) << "the other job still waits for its run";

  // Again to the first target: the first job, started anew.
  ASSERT_TRUE(User::AddLocalItem(Ops, toOne));
  // The first job has ended its run, so this add starts it at once instead of waiting as a pick.
  // The job keeps its place in the list and its done bytes go from 1000 back to 0.
  EXPECT_EQ(R::ReadRestoreDownList(Model).size(), 2u);
  EXPECT_EQ(rows(), (TRows{{"/restored/two", 0}, {"/restored/one", 0}}));
  // Added after the reset, so the store must hold 500 for this job; 1500 would mean that the old
  // count had survived in it.
  App::AddCompletedSpace(Ops, one, 500);

  Restart();
  // Reads into a fresh model rather than the fixture's, so nothing left over from the steps above
  // can satisfy the check.
  TMyRestoreDownInfo read;
  TMyRestoreDownReadXml(read).Update();
  std::vector<std::pair<std::string, int64_t>> stored;
  for (const TRestoreDownInfo &job : R::ReadRestoreDownList(read))
    stored.emplace_back(job.SavePath, job.CompletedSize);
  EXPECT_EQ(stored, (TRows{{"/restored/one", 500}, {"/restored/two", 0}}));
}

// A waiting pick is kept with its job and has no life of its own. The stop that arrives after the
// removal names a job that is gone; it must neither bring it back nor queue the pick, so the one
// queue entry is from the first add.
TEST_F(RestoreDownApi, AJobRemovedWhileAPickWaitsTakesThePickAlong) {
  ASSERT_TRUE(User::AddLocalItem(Ops, AddParams(Docs)));
  TRestoreDownAddParams again = AddParams(Docs);
  again.IsDeleted = true;
  ASSERT_TRUE(User::AddLocalItem(Ops, again));
  User::RemoveItem(Ops, Docs);
  App::RestoreStop(Ops, Docs);
  EXPECT_TRUE(R::ReadRestoreDownList(Model).empty());
  EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(RestoreDownApi, APasswordGivenAgainIsKeptInModelAndStoreEnciphered) {
  ASSERT_TRUE(User::AddLocalItem(Ops, AddParams(Docs)));
  App::RestoreStop(Ops, Docs);
  // Sets the mark first, so that finding it cleared below is an effect of SetPassword and not
  // merely the initial state.
  ASSERT_TRUE(W::SetIsPasswordWrong(Model, Docs, true));
  User::SetPassword(Ops, Docs, "given again");
  EXPECT_EQ(R::ReadPassword(Model, Docs), "given again");
  EXPECT_FALSE(R::ReadIsPasswordWrong(Model, Docs));
  // The stored text must differ from the password and decode back to it. Checking one without the
  // other would accept a plain password or a damaged one.
  const std::string stored = StoredValue(Docs, "pd");
  EXPECT_NE(stored, "given again");
  EXPECT_EQ(MyEncrypt::DecodeStr(stored), "given again");
}

TEST_F(RestoreDownApi, StartsFromTwoThreadsQueueOnce) {
  // Puts the job in place through the read handles, which do not start it. The first round thus
  // begins with an idle job and an empty queue.
  TRestoreDownReadHandles(Ops).ReadRestoreDown(Stored(Docs, TRestoreDownKind::Local));
  constexpr int Rounds = 50;
  for (int round = 0; round < Rounds; ++round) {
    // The latch lets both threads go once both have arrived, which makes their starts overlap. It
    // can be used once, so each round makes its own.
    std::latch go(2);
    std::atomic<int> started{0};
    auto start = [&] {
      go.arrive_and_wait();
      if (User::RestoreSelectLocalItem(Ops, Docs))
        ++started;
    };
    std::thread a(start), b(start);
    a.join();
    b.join();
    // Exactly one of the two calls may win. Checking and setting the restoring state must be one
    // step in the model; if they were apart, both threads could see an idle job and queue it
    // twice.
    ASSERT_EQ(started.load(), 1) << "round " << round;
    // Makes the job idle again for the next round. Fifty rounds with one winner each give the 50
    // queue entries expected below.
    App::RestoreStop(Ops, Docs);
  }
  EXPECT_EQ(Queued().size(), size_t(Rounds));
  // A start of a job that is restoring changes nothing.
  ASSERT_TRUE(User::RestoreSelectLocalItem(Ops, Docs));
  // The row work counted after a successful start must not grow when a second start is refused.
  const int faces = Post.FaceCount;
  EXPECT_FALSE(User::RestoreSelectLocalItem(Ops, Docs));
  EXPECT_EQ(Post.FaceCount, faces);
}

TEST_F(RestoreDownApi, StartingClearsTheLastRunsFailures) {
  ASSERT_TRUE(User::AddNetworkItem(Ops, AddParams(Photos)));
  // Leaves the job with every kind of trace that the checks look for: busy, lost connection,
  // completed, and an error row below its own row.
  App::SetIsDesBusy(Ops, Photos, true);
  App::SetIsLostConn(Ops, Photos, true);
  App::SetIsCompleted(Ops, Photos, true);
  RestoreDownErrorApi::ReadFileError(Ops, {Photos, "/home/ann/Photos/a.jpg", 10, 0, ""});
  App::RestoreStop(Ops, Photos);
  // The stop keeps the failure marks, so they can still be seen after the run. It is the next
  // start that clears them, in model, row and store alike.
  EXPECT_EQ(R::ReadDesBusyList(Model), TRestoreKeyItemList{Photos});
  EXPECT_EQ(R::ReadLostConnList(Model), TRestoreKeyItemList{Photos});

  ASSERT_TRUE(User::RestoreSelectNetworkItem(Ops, Photos));
  EXPECT_TRUE(R::ReadDesBusyList(Model).empty());
  EXPECT_TRUE(R::ReadLostConnList(Model).empty());
  EXPECT_FALSE(Row(Photos)->IsDesBusy);
  EXPECT_FALSE(Row(Photos)->IsCompleted);
  EXPECT_EQ(StoredValue(Photos, "ic"), "0");
  EXPECT_EQ(Views.FindJob(Photos)->ChildCount(), 0);
  EXPECT_EQ(StatusText(Photos), "Waiting");
}

TEST_F(RestoreDownApi, ContinueStartsLocalJobsAndNetworkJobsWhoseHolderIsOnline) {
  // Five stored jobs cover the choices: unfinished local, finished local, unfinished with the
  // holder online, unfinished with the holder offline, and finished with the holder online. The
  // first and the third are to start.
  TRestoreDownReadHandles read(Ops);
  read.ReadRestoreDown(Stored(Docs, TRestoreDownKind::Local));
  read.ReadRestoreDown(Stored(Report, TRestoreDownKind::Local, true));
  read.ReadRestoreDown(Stored(Photos, TRestoreDownKind::Network));
  read.ReadRestoreDown(Stored(Music, TRestoreDownKind::Network));
  // This key leaves out the save path, which is then empty.
  const TRestoreKeyItemInfo doneOnBob{"/home/ann/Done", "PCANN001", "PCBOB002:/srv/storage"};
  read.ReadRestoreDown(Stored(doneOnBob, TRestoreDownKind::Network, true));

  App::ContinusRestore(Ops);
  using Q = TRecordingRestoreJobs::TQueued;
  EXPECT_EQ(Queued(), (std::vector<Q>{{false, Docs}, {true, Photos}}));
  EXPECT_EQ(StatusText(Music), "Restore From PC Offline");

  // Cat comes online.
  Pcs.Pcs["PCCAT003"].IsOnline = true;
  App::SetPcOnline(Ops, "PCCAT003", true);
  App::CheckPcOnlineRestore(Ops, "PCCAT003");
  EXPECT_EQ(Queued(), (std::vector<Q>{{false, Docs}, {true, Photos}, {true, Music}}));
  EXPECT_EQ(StatusText(Music), "Waiting");
}

TEST_F(RestoreDownApi, ASecondResumeMarkForAFileIsIgnored) {
  ASSERT_TRUE(User::AddLocalItem(Ops, AddParams(Docs)));
  const std::string file = "/home/ann/Documents/big.iso";
  // The first mark for a file wins. The second differs in all its numbers and its time, so any
  // part of it that got through would show in the model or in the store.
  RestoreDownContinusApi::AddItem(Ops, {Docs, file, 100, 50, TDateTime(46000.5)});
  RestoreDownContinusApi::AddItem(Ops, {Docs, file, 999, 70, TDateTime(1)});

  EXPECT_EQ(R::ReadContinuesList(Model, Docs),
            (TRestoreDownContinusList{{file, 100, TDateTime(46000.5)}}));
  TXmlNode marks = StoredJob(Docs).child("sdcl");
  ASSERT_EQ(std::distance(marks.children().begin(), marks.children().end()), 1);
  EXPECT_EQ(U::GetChildValue(marks.first_child(), "fs"), "100");

  RestoreDownContinusApi::RemoveItem(Ops, Docs, file);
  EXPECT_TRUE(R::ReadContinuesList(Model, Docs).empty());
  // After the removal the list element may remain in the store, but it has no mark left in it.
  EXPECT_FALSE(StoredJob(Docs).child("sdcl").first_child());
}

TEST_F(RestoreDownApi, ChosenEditionsAreKeptInModelAndStore) {
  ASSERT_TRUE(User::AddLocalItem(Ops, AddParams(Docs)));
  // This edition is added and then cleared, so it may appear in neither count below.
  RestoreFileEditionApi::AddItem(Ops, {Docs, "/home/ann/Documents/old.txt", 1});
  RestoreFileEditionApi::ClearItems(Ops, Docs);
  RestoreFileEditionApi::AddItem(Ops, {Docs, "/home/ann/Documents/a.txt", 2});
  RestoreFileEditionApi::AddItem(Ops, {Docs, "/home/ann/Documents/a.txt", 3});

  TFileEditionHash editions = R::ReadFileEditionHash(Model, Docs);
  // The model keeps one edition per file, so 3 replaces 2 for a.txt. The store gets an element for
  // each add, which makes two there.
  ASSERT_EQ(editions.size(), 1u);
  EXPECT_EQ(editions.begin()->second.EditionNum, 3);
  TXmlNode stored = StoredJob(Docs).child("fei");
  EXPECT_EQ(std::distance(stored.children().begin(), stored.children().end()), 2);
}

TEST_F(RestoreDownApi, ErrorRowsCarryTheirTexts) {
  ASSERT_TRUE(User::AddLocalItem(Ops, AddParams(Docs)));
  // Pairs each operation with the text its row must show, so one loop can run them all with the
  // same sizes.
  struct TCase {
    void (*Add)(const TRestoreDownOps &, const TRestoreDownErrorAddParams &);
    std::string File, Text;
  };
  const std::vector<TCase> cases = {
      {RestoreDownErrorApi::ReadFileError, "/home/ann/Documents/a.txt", "Read File Error"},
      {RestoreDownErrorApi::WriteFileError, "/home/ann/Documents/b.txt", "Write File Error"},
      {RestoreDownErrorApi::ReceiveFileError, "/home/ann/Documents/c.txt", "Receive File Error"},
      {RestoreDownErrorApi::LostConnectFileError, "/home/ann/Documents/d.txt",
       "Lost Connect File Error"},
  };
  for (const TCase &c : cases)
    c.Add(Ops, {Docs, c.File, 400, 100, ""});

  // The expected rows follow the order of the adds. With 100 of 400 bytes done, each shows 25 %.
  TViewNode *job = Views.FindJob(Docs);
  ASSERT_EQ(job->ChildCount(), int(cases.size()));
  for (int i = 0; i < job->ChildCount(); ++i) {
    const TVstRestoreDownData &row = *Views.VstRestoreDown.Data(job->Child(i));
    EXPECT_EQ(row.RestorePath, cases[i].File);
    EXPECT_EQ(RestoreDownFaceReadUtil::ReadStatusText(row), cases[i].Text);
    EXPECT_EQ(row.Percentage, 25);
  }
  // The errors are not stored.
  EXPECT_EQ(U::GetChildValue(StoredJob(Docs), "fp"), "");
  // Clearing removes the rows below the job but not the job's own row, so the node pointer taken
  // earlier is still good to use.
  RestoreDownErrorApi::ClearItem(Ops, Docs);
  EXPECT_EQ(job->ChildCount(), 0);
}

// The second job is there to show that a removal takes nothing but the job it names.
TEST_F(RestoreDownApi, RemovingAJobTakesItFromModelRowAndStore) {
  ASSERT_TRUE(User::AddLocalItem(Ops, AddParams(Docs)));
  ASSERT_TRUE(User::AddNetworkItem(Ops, AddParams(Photos)));
  User::RemoveItem(Ops, Docs);

  EXPECT_FALSE(R::ReadIsEnable(Model, Docs));
  EXPECT_EQ(Row(Docs), nullptr);
  EXPECT_FALSE(StoredJob(Docs));
  EXPECT_TRUE(R::ReadIsEnable(Model, Photos));
  EXPECT_NE(Row(Photos), nullptr);
  EXPECT_TRUE(StoredJob(Photos));
}

TEST_F(RestoreDownApi, TheStartUpReadGivesModelAndRowsButWritesNoStore) {
  {
    // Writes the elements straight to the store under its lock, without the operations. Nothing
    // has been posted by then, so a count above zero later on could come from the start-up read
    // alone. The block releases the lock before that read begins.
    std::lock_guard guard(Store->getXmlLock());
    TRestoreDownValues values;
    values.FileSize = 500;
    values.CompletedSize = 100;
    values.IsEncrypt = true;
    values.Password = "pass word";
    TRestoreDownAddLocalXml(Docs, "Ann", values).Update();
    TRestoreDownAddNetworkXml(Photos, "Ann", values).Update();
    TRestoreDownContinusAddXml(Photos, {"/home/ann/Photos/a.jpg", 7, TDateTime(46000)}).Update();
    TRestoreFileEditionAddXml(Photos, {"/home/ann/Photos/b.jpg", 2}).Update();
    // The order here is on, value, type, unlike SetLimit, which takes the type first: value 2 of
    // type 1 is 2 * 1048576 bytes.
    TRestoreSpeedLimitXml({true, 2, 1}).Update();
  }
  TRestoreDownReadHandles handles(Ops);
  TMyRestoreDownReadXml(handles).Update();

  // What is read came from the store, so it must not be written back. The read also queues no job;
  // starting is a later, separate step.
  EXPECT_EQ(Post.XmlCount, 0);
  EXPECT_EQ(Post.SaveCount, 0);
  EXPECT_EQ(R::ReadRestoreDownList(Model).size(), 2u);
  EXPECT_EQ(R::ReadPassword(Model, Photos), "pass word");
  EXPECT_EQ(R::ReadContinuesList(Model, Photos).size(), 1u);
  EXPECT_EQ(R::ReadFileEditionHash(Model, Photos).size(), 1u);
  EXPECT_EQ(Queued().size(), 0u);
  // 100 of 500 bytes done gives the 20 %. The network row already has its holder's name but still
  // reads as offline after this read.
  EXPECT_EQ(StatusText(Docs), "Incompleted ( 20 % )");
  EXPECT_EQ(Row(Photos)->RestoreFromName, "Bob ( /srv/storage )");
  EXPECT_EQ(StatusText(Photos), "Restore From PC Offline");
  EXPECT_EQ(RestoreSpeedInfoReadUtil::getLimitSpeed(Model), 2 * 1048576);
  EXPECT_EQ(Controls.SpeedHint, TRestoreSpeedLimitFace::getSpeedHint(true, 2 * 1048576));

  // The program's start then starts the local job.
  App::CheckLocalRestoreOnline(Ops);
  EXPECT_EQ(Queued(), (std::vector<TRecordingRestoreJobs::TQueued>{{false, Docs}}));
}

// A job stored by the version before targets told jobs apart: the same
// elements, its target among its values. It reads back with its target and
// a resume mark, and a restore of its copy to another target is a second
// job beside it; its element stays as it was.
TEST_F(RestoreDownApi, AnOlderStoredJobKeepsItsTargetAndAnotherTargetIsAJobBesideIt) {
  {
    std::lock_guard guard(Store->getXmlLock());
    // Builds the element by hand instead of through the add classes, so the test does not depend
    // on what they write today.
    TXmlNode job = U::AddListChild(U::AddChild(U::AddChild(Store->getRoot(), "mrdi"), "rdl"));
    const std::pair<const char *, const char *> values[] = {
        {"rp", "/home/ann/Documents"}, {"ro", "My Computer"}, {"rf", "/media/usb/Store"},
        {"if", "0"}, {"ic", "0"}, {"OwnerName", "Ann"}, {"fc", "2"}, {"fs", "500"},
        {"cs", "100"}, {"id", "0"}, {"en", "0"}, {"ie", "0"}, {"pd", ""},
        {"sp", "/home/ann/Old place"}, {"rdt", "l"}};
    for (const auto &[name, value] : values)
      U::AddChild(job, name, std::string(value));
    // The mark holds a file path and nothing more, with no size or time, and must still be read as
    // a mark.
    TXmlNode mark = U::AddListChild(U::AddChild(job, "sdcl"));
    U::AddChild(mark, "fp", std::string("/home/ann/Documents/a.txt"));
  }
  Restart();
  // Keeps the element's text as it is before the read, for the comparison at the end of the test.
  const std::string older = [&] {
    std::ostringstream out;
    Store->getRoot().child("mrdi").child("rdl").first_child().print(out);
    return out.str();
  }();
  TRestoreDownReadHandles handles(Ops);
  TMyRestoreDownReadXml(handles).Update();
  TRestoreDownList jobs = R::ReadRestoreDownList(Model);
  ASSERT_EQ(jobs.size(), 1u);
  // The key is taken from the job that was read, so it carries the old target. Docs would not find
  // this job, as its save path is another one.
  const TRestoreKeyItemInfo old = jobs[0].getKey();
  EXPECT_EQ(jobs[0].SavePath, "/home/ann/Old place");
  EXPECT_EQ(R::ReadContinuesList(Model, old).size(), 1u);
  EXPECT_EQ(StatusText(old), "Incompleted ( 20 % )");

  TRestoreDownAddParams elsewhere = AddParams(Docs);
  elsewhere.SavePath = "/home/ann/New place";
  ASSERT_TRUE(User::AddLocalItem(Ops, elsewhere));
  jobs = R::ReadRestoreDownList(Model);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].SavePath, "/home/ann/Old place");
  EXPECT_EQ(jobs[0].CompletedSize, 100);
  EXPECT_EQ(jobs[1].SavePath, "/home/ann/New place");
  EXPECT_EQ(StatusText(old), "Incompleted ( 20 % )");
  EXPECT_EQ(R::ReadContinuesList(Model, old).size(), 1u);
  TXmlNode list = Store->getRoot().child("mrdi").child("rdl");
  std::vector<std::string> targets;
  for (TXmlNode job : list.children(U::ListChildName))
    targets.push_back(U::GetChildValue(job, "sp"));
  // The new job is appended behind the old one, which is why the first child is still the old
  // element when its text is compared. Equal text means that no value was changed, added or moved.
  EXPECT_EQ(targets, (std::vector<std::string>{"/home/ann/Old place", "/home/ann/New place"}));
  std::ostringstream now;
  list.first_child().print(now);
  EXPECT_EQ(now.str(), older);
}

TEST_F(RestoreDownApi, LimitSpeedCountsMegabytesForTypeOneAndKilobytesOtherwise) {
  struct TCase {
    int32_t Type, Value;
    int64_t Speed;
  };
  // Type 1 multiplies by 1048576, so 2 gives 2,097,152; the other types, even -1, multiply by
  // 1024, so 5 gives 5,120. The last case is 4,294,967,296, one more than 32 bits can hold, and
  // needs the product to be formed in 64 bits.
  for (const TCase &c : std::vector<TCase>{{1, 2, 2'097'152},
                                           {0, 100, 102'400},
                                           {2, 3, 3'072},
                                           {-1, 5, 5'120},
                                           {1, 4096, int64_t(4096) << 20}}) {
    RestoreSpeedApi::SetLimit(Ops, true, c.Type, c.Value);
    EXPECT_EQ(RestoreSpeedInfoReadUtil::getLimitSpeed(Model), c.Speed) << c.Type << " " << c.Value;
    EXPECT_EQ(RestoreSpeedInfoReadUtil::getLimitType(Model), c.Type);
    EXPECT_EQ(RestoreSpeedInfoReadUtil::getLimitValue(Model), c.Value);
  }
  // Switching the limit off keeps its type and value: the hint still gets 100 * 1024 = 102,400,
  // and the store holds the value 100 beside the off mark.
  RestoreSpeedApi::SetLimit(Ops, false, 0, 100);
  EXPECT_FALSE(RestoreSpeedInfoReadUtil::getIsLimit(Model));
  EXPECT_EQ(Controls.SpeedHint, TRestoreSpeedLimitFace::getSpeedHint(false, 102'400));
  TXmlNode speed = Store->getRoot().child("mrdi").child("rs");
  EXPECT_EQ(U::GetChildValue(speed, "il"), "0");
  EXPECT_EQ(U::GetChildValue(speed, "lt"), "0");
  EXPECT_EQ(U::GetChildValue(speed, "lv"), "100");
}

TEST_F(RestoreDownApi, TheWorkersReportsDriveTheRunButtonsAndEndTheJob) {
  TRestoreDownAppOps reporter(Ops);
  ASSERT_TRUE(User::AddLocalItem(Ops, AddParams(Docs)));
  // Drops the calls made before this point, so the list below holds those of the four reports
  // alone, in the order they were made.
  Controls.Calls.clear();
  reporter.StartRestore();
  reporter.RestoreStop(Docs);
  reporter.PauseRestore();
  reporter.StopRestore();
  EXPECT_EQ(Controls.Calls, (std::vector<std::string>{"again off", "start off", "stop on",
                                                      "split on", "stop off", "start on",
                                                      "split off", "stop off", "start off"}));
  EXPECT_FALSE(R::ReadIsRestoring(Model, Docs));
  // The job was stopped without a completed report and without any bytes done, so it ends as
  // incomplete at 0 %.
  EXPECT_EQ(StatusText(Docs), "Incompleted ( 0 % )");
}

TEST_F(RestoreDownApi, ALogRequestAddsAndStartsAJobAndOneForARestoringJobWaitsForIt) {
  TRestoreDownLogRequests requests(Ops);
  requests.AddLocalItem(AddParams(Report, 10));
  requests.AddNetworkItem(AddParams(Photos, 20));
  requests.AddNetworkItem(AddParams(Photos, 30));
  using Q = TRecordingRestoreJobs::TQueued;
  EXPECT_EQ(Queued(), (std::vector<Q>{{false, Report}, {true, Photos}}));
  // The third request met a running job and waits as a pick. The job keeps size 20 until its run
  // ends, and then takes 30 and is queued again.
  EXPECT_EQ(ModelJob(Photos).FileSize, 20);
  App::RestoreStop(Ops, Photos);
  EXPECT_EQ(Queued(), (std::vector<Q>{{false, Report}, {true, Photos}, {true, Photos}}));
  EXPECT_EQ(ModelJob(Photos).FileSize, 30);
}

TEST_F(RestoreDownApi, AJobThatCannotBeQueuedEndsAsARunThatNeverBegan) {
  Jobs.IsAccepting = false;
  // The add succeeds even though the run cannot be queued: the job stays in the list, but its
  // restoring state and row status are taken back, as no worker will ever report its end.
  EXPECT_TRUE(User::AddLocalItem(Ops, AddParams(Docs)));
  EXPECT_FALSE(R::ReadIsRestoring(Model, Docs));
  EXPECT_FALSE(Row(Docs)->IsRestoring);
  EXPECT_EQ(Row(Docs)->NodeStatus, "");
  // The handler's queue refuses while there is no handler.
  TRestoreDownHandlerQueue noHandler([]() -> TMyRestoreDownHandler * { return nullptr; });
  // With a null handler the queue returns false, and the caller can treat this like any other
  // refused job.
  EXPECT_FALSE(noHandler.AddRestoreJob(std::make_unique<TLocalRestorePathInfo>()));
}

TEST_F(RestoreDownApi, AJobRunsOnTheRestoreJobHandlerAndEndsThroughTheOperations) {
  test::TWorkRecord record;
  test::TRecordingJobs runner(record);
  std::unique_ptr<TMyRestoreDownHandler> handler;
  // Looks the handler up when a job is queued, not when the queue is made. This breaks a circle:
  // the handler needs the reporter, which needs the operations, which need this queue.
  TRestoreDownHandlerQueue queue([&handler] { return handler.get(); });
  // Shares model, views and posting with the fixture but queues on the real handler. Calls in this
  // test must use these operations; the fixture's own would only record the job.
  const TRestoreDownOps ops{Model, Views, Post, Pcs, queue, Hints};
  TRestoreDownAppOps reporter(ops);
  // The handler is made after the operations, as the program makes it.
  handler = std::make_unique<TMyRestoreDownHandler>(Model, runner, reporter);

  ASSERT_TRUE(User::AddLocalItem(ops, AddParams(Docs)));
  // Waits until the worker has taken up the job. Stopping earlier could end the handler before the
  // job ran, and the test would not show a run ending through the operations.
  ASSERT_TRUE(record.WaitFor("restore /home/ann/Documents"));
  handler->StopRun();

  EXPECT_FALSE(R::ReadIsRestoring(Model, Docs));
  EXPECT_FALSE(Row(Docs)->IsRestoring);
  EXPECT_EQ(StatusText(Docs), "Incompleted ( 0 % )");
  EXPECT_EQ(Controls.Calls.back(), "start off") << "the worker ended with StopRestore";
  // A stopped handler queues nothing: the start ends at once.
  EXPECT_FALSE(User::RestoreSelectLocalItem(ops, Docs));
  // A refused start must leave no restoring mark behind, or the job could never be started again.
  EXPECT_FALSE(R::ReadIsRestoring(Model, Docs));
  // The handler is declared before the reporter it was given, so at the end of the test it would
  // be destroyed after it. Resetting it here ends it while the reporter still exists.
  handler.reset();
}

} // namespace
} // namespace vm
