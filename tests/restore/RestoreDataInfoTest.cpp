// The restore model: adds, marks, editions and flags through the writers,
// what the readers answer for present and missing jobs, the retry and
// start lists, and writers on several threads against readers.

#include "restore/MyRestoreDataInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vm {
namespace {

using W = RestoreDownInfoWriteUtil;
using R = RestoreDownInfoReadUtil;

// A local job: its owner is the ID for this computer and RestoreFrom is a plain folder. All four
// fields make up the key, the target included.
const TRestoreKeyItemInfo Docs{"/home/ann/Documents", RestoreMyComputerID, "/media/usb/Store",
                               "/tmp/x"};
// A network job: RestoreFrom starts with the ID of the computer that holds the copy, then a colon
// and the folder there.
const TRestoreKeyItemInfo Music{"/home/ann/Music", "PC000001", "PC000002:/srv/storage",
                                "/tmp/music"};
const TRestoreKeyItemInfo Report{"/home/ann/report.odt", RestoreMyComputerID, "/media/usb/Store",
                                 "/tmp/x/report.odt"};

// Sets the file count to 3 and leaves the rest at its defaults, so a job made from this has no
// password and counts as unencrypted until a test says otherwise.
TRestoreDownValues Values(int64_t FileSize, int64_t CompletedSize) {
  TRestoreDownValues values;
  values.FileCount = 3;
  values.FileSize = FileSize;
  values.CompletedSize = CompletedSize;
  return values;
}

// The time is the same for each mark, so two marks with equal path and size compare equal and
// whole lists can be checked against literals.
TRestoreDownContinusInfo Mark(std::string FilePath, int64_t FileSize) {
  return {std::move(FilePath), FileSize, TDateTime(46000.25)};
}

// Each case changes a fresh model through the writers in Do and reads the outcome in Check. Return
// values are checked on the spot, mostly in Do, because they tell whether the job was there.
TEST(RestoreModel, EdgeCases) {
  struct TCase {
    const char *Name;
    std::function<void(TMyRestoreDownInfo &)> Do;
    std::function<void(TMyRestoreDownInfo &)> Check;
  };
  const std::vector<TCase> cases = {
      {"adding an existing key updates it in place and clears busy and lost",
       [](TMyRestoreDownInfo &m) {
         W::AddNetworkItem(m, Music, Values(10, 0));
         W::AddLocalItem(m, Docs, Values(10, 0));
         W::SetIsDesBusy(m, Music, true);
         W::SetIsLostConn(m, Music, true);
         W::SetIsRestoring(m, Music, true);
         W::AddContinus(m, Music, Mark("/a", 1));
         W::AddFileEdition(m, Music, {"/a", 2});
         // False means the key was already present, not that the call failed: the values are still
         // taken over. Although this is the local add, the job stays a network job.
         EXPECT_FALSE(W::AddLocalItem(m, Music, Values(20, 5)));
       },
       [](TMyRestoreDownInfo &m) {
         const TRestoreDownList jobs = R::ReadRestoreDownList(m);
         ASSERT_EQ(jobs.size(), 2u);
         EXPECT_EQ(jobs[0].getKey(), Music) << "the job keeps its place";
         EXPECT_FALSE(jobs[0].IsLocal()) << "and its kind";
         EXPECT_EQ(jobs[0].FileSize, 20);
         EXPECT_FALSE(jobs[0].IsDesBusy);
         EXPECT_FALSE(jobs[0].IsLostConn);
         EXPECT_FALSE(jobs[0].IsRestoring);
         EXPECT_EQ(jobs[0].RestoreDownContinusList.size(), 1u) << "marks stay";
         EXPECT_EQ(jobs[0].FileEditionList.size(), 1u) << "editions stay";
       }},
      {"the adds that keep a restoring job leave it untouched and refresh any other",
       [](TMyRestoreDownInfo &m) {
         W::AddLocalItem(m, Docs, Values(10, 4));
         W::AddNetworkItem(m, Music, Values(10, 4));
         EXPECT_TRUE(W::TryMarkRestoring(m, Docs));
         EXPECT_FALSE(W::AddLocalItemUnlessRestoring(m, Docs, Values(20, 0)));
         // The refusal depends on the restoring flag and not on the kind: the network add is
         // turned away from the restoring local job just as the local add was.
         EXPECT_FALSE(W::AddNetworkItemUnlessRestoring(m, Docs, Values(20, 0)));
         // True here means added or refreshed. Unlike the plain adds, which return false for an
         // existing key, these return false when the job is restoring and was left alone.
         EXPECT_TRUE(W::AddNetworkItemUnlessRestoring(m, Music, Values(30, 0)));
         EXPECT_TRUE(W::AddLocalItemUnlessRestoring(m, Report, Values(5, 0)));
       },
       [](TMyRestoreDownInfo &m) {
         const TRestoreDownList jobs = R::ReadRestoreDownList(m);
         ASSERT_EQ(jobs.size(), 3u);
         EXPECT_EQ(jobs[0].FileSize, 10);
         EXPECT_TRUE(jobs[0].IsRestoring);
         EXPECT_EQ(jobs[1].FileSize, 30);
         EXPECT_TRUE(jobs[2].IsLocal());
       }},
      {"the same copy to another target is a job of its own; again to a target is its job",
       [](TMyRestoreDownInfo &m) {
         // The target path alone differs, which is enough to make a second job with its own
         // restoring flag, marks and sizes.
         TRestoreKeyItemInfo elsewhere = Docs;
         elsewhere.SavePath = "/tmp/elsewhere";
         EXPECT_TRUE(W::AddLocalItem(m, Docs, Values(10, 4)));
         EXPECT_TRUE(W::AddLocalItem(m, elsewhere, Values(10, 0)));
         EXPECT_TRUE(W::TryMarkRestoring(m, Docs));
         EXPECT_TRUE(W::AddLocalItemUnlessRestoring(m, elsewhere, Values(20, 0)))
             << "the other target's job is not restoring";
         EXPECT_TRUE(W::AddContinus(m, Docs, Mark("/a", 1)));
         // The plain add has no guard, so it updates even a restoring job: completed goes from 4
         // to 6 while the mark added before it stays.
         EXPECT_FALSE(W::AddLocalItem(m, Docs, Values(10, 6)));
       },
       [](TMyRestoreDownInfo &m) {
         const TRestoreDownList jobs = R::ReadRestoreDownList(m);
         ASSERT_EQ(jobs.size(), 2u);
         EXPECT_EQ(jobs[0].SavePath, "/tmp/x");
         EXPECT_EQ(jobs[0].CompletedSize, 6);
         EXPECT_EQ(jobs[0].RestoreDownContinusList.size(), 1u);
         EXPECT_EQ(jobs[1].SavePath, "/tmp/elsewhere");
         EXPECT_EQ(jobs[1].FileSize, 20);
         EXPECT_TRUE(jobs[1].RestoreDownContinusList.empty()) << "marks are the job's own";
         EXPECT_EQ(R::ReadSavePath(m, jobs[1].getKey()), "/tmp/elsewhere");
       }},
      {"a second mark for one file leaves the first unchanged",
       [](TMyRestoreDownInfo &m) {
         W::AddNetworkItem(m, Music, Values(10, 0));
         EXPECT_TRUE(W::AddContinus(m, Music, Mark("/a", 1)));
         EXPECT_TRUE(W::AddContinus(m, Music, Mark("/b", 2)));
         // The size 99 would show if the first mark had been overwritten; the check still finds
         // size 1.
         EXPECT_FALSE(W::AddContinus(m, Music, Mark("/a", 99)));
       },
       [](TMyRestoreDownInfo &m) {
         EXPECT_EQ(R::ReadContinuesList(m, Music),
                   (TRestoreDownContinusList{Mark("/a", 1), Mark("/b", 2)}));
       }},
      {"a mark is removed by its path",
       [](TMyRestoreDownInfo &m) {
         W::AddNetworkItem(m, Music, Values(10, 0));
         W::AddContinus(m, Music, Mark("/a", 1));
         W::AddContinus(m, Music, Mark("/b", 2));
         EXPECT_TRUE(W::RemoveContinus(m, Music, "/a"));
         // The second removal finds no mark with that path and says so by returning false; the
         // mark for "/b" is not touched.
         EXPECT_FALSE(W::RemoveContinus(m, Music, "/a"));
       },
       [](TMyRestoreDownInfo &m) {
         EXPECT_EQ(R::ReadContinuesList(m, Music), (TRestoreDownContinusList{Mark("/b", 2)}));
       }},
      {"the later of two editions for one path wins in the hash",
       [](TMyRestoreDownInfo &m) {
         W::AddLocalItem(m, Docs, Values(10, 0));
         W::AddFileEdition(m, Docs, {"/a", 1});
         W::AddFileEdition(m, Docs, {"/b", 4});
         // Editions are appended without looking for an earlier one, so the list becomes a1, b4,
         // a3. The hash is keyed by path and the last entry wins: a gives 3, b gives 4.
         W::AddFileEdition(m, Docs, {"/a", 3});
       },
       [](TMyRestoreDownInfo &m) {
         const TFileEditionHash hash = R::ReadFileEditionHash(m, Docs);
         ASSERT_EQ(hash.size(), 2u);
         EXPECT_EQ(hash.at("/a").EditionNum, 3);
         EXPECT_EQ(hash.at("/b").EditionNum, 4);
         EXPECT_EQ(R::ReadRestoreDownList(m)[0].FileEditionList.size(), 3u)
             << "the list keeps repeats";
       }},
      {"clearing the editions empties the list",
       [](TMyRestoreDownInfo &m) {
         W::AddLocalItem(m, Docs, Values(10, 0));
         W::AddFileEdition(m, Docs, {"/a", 1});
         EXPECT_TRUE(W::ClearFileEdition(m, Docs));
       },
       [](TMyRestoreDownInfo &m) { EXPECT_TRUE(R::ReadFileEditionHash(m, Docs).empty()); }},
      {"keys differing in letter case are different jobs",
       [](TMyRestoreDownInfo &m) {
         W::AddLocalItem(m, Docs, Values(10, 0));
         // Each key alters one field of Docs and keeps the other three, so a comparison ignoring
         // case in any one field would find the existing job and return false. The model ends with
         // 1 + 4 = 5 jobs.
         const TRestoreKeyItemInfo others[] = {
             {"/home/ann/documents", Docs.OwnerPcID, Docs.RestoreFrom, Docs.SavePath},
             {Docs.RestorePath, "my computer", Docs.RestoreFrom, Docs.SavePath},
             {Docs.RestorePath, Docs.OwnerPcID, "/media/usb/store", Docs.SavePath},
             {Docs.RestorePath, Docs.OwnerPcID, Docs.RestoreFrom, "/tmp/X"}};
         for (const TRestoreKeyItemInfo &other : others)
           EXPECT_TRUE(W::AddLocalItem(m, other, Values(1, 0))) << other.RestorePath;
       },
       [](TMyRestoreDownInfo &m) {
         EXPECT_EQ(R::ReadRestoreDownList(m).size(), 5u);
         EXPECT_EQ(R::ReadRestoreDownList(m)[0].FileSize, 10);
       }},
      {"nothing of nothing is completed; less than the size is not; 64-bit sizes compare whole",
       [](TMyRestoreDownInfo &m) {
         W::AddLocalItem(m, Docs, Values(0, 0));
         // Both sizes have zeros in their low 32 bits. Cut to 32 bits they would be 0 and 0, and
         // the job would wrongly count as completed with 4/5 of its data done.
         W::AddNetworkItem(m, Music, Values(int64_t(5) << 32, int64_t(4) << 32));
       },
       [](TMyRestoreDownInfo &m) {
         EXPECT_TRUE(R::ReadIsCompleted(m, Docs));
         EXPECT_FALSE(R::ReadIsCompleted(m, Music));
         // Adds the missing fifth: 4 + 1 makes 5 times 2^32, equal to the size, and equal is
         // enough to be completed.
         W::AddCompletedSpace(m, Music, int64_t(1) << 32);
         EXPECT_TRUE(R::ReadIsCompleted(m, Music));
       }},
      {"completed space adds up and is held at the 64-bit limit",
       [](TMyRestoreDownInfo &m) {
         // Completed space is not held to the job's size: 5000 + 1000 gives 6000 although the job
         // has 100 bytes.
         W::AddLocalItem(m, Docs, Values(100, 5000));
         W::AddCompletedSpace(m, Docs, 1000);
         W::AddNetworkItem(m, Music, Values(100, 0));
         // One below the limit, so adding 10 would overflow a signed 64-bit number. The sum stops
         // at INT64_MAX instead of turning negative.
         W::SetCompletedSize(m, Music, INT64_MAX - 1);
         W::AddCompletedSpace(m, Music, 10);
       },
       [](TMyRestoreDownInfo &m) {
         const TRestoreDownList jobs = R::ReadRestoreDownList(m);
         EXPECT_EQ(jobs[0].CompletedSize, 6000);
         EXPECT_EQ(jobs[1].CompletedSize, INT64_MAX);
       }},
      {"the password is answered only for an encrypted job",
       [](TMyRestoreDownInfo &m) {
         TRestoreDownValues values = Values(1, 0);
         values.Password = "secret";
         W::AddLocalItem(m, Docs, values);
         // Both jobs store the same password; the encryption flag alone decides whether the reader
         // gives it out or answers an empty string.
         values.IsEncrypt = true;
         W::AddNetworkItem(m, Music, values);
       },
       [](TMyRestoreDownInfo &m) {
         EXPECT_EQ(R::ReadPassword(m, Docs), "");
         EXPECT_EQ(R::ReadPassword(m, Music), "secret");
         EXPECT_TRUE(R::ReadIsEncrypt(m, Music));
       }},
      {"removing a job takes its marks and editions along",
       [](TMyRestoreDownInfo &m) {
         W::AddNetworkItem(m, Music, Values(10, 0));
         W::AddContinus(m, Music, Mark("/a", 1));
         W::AddFileEdition(m, Music, {"/a", 1});
         EXPECT_TRUE(W::RemoveItem(m, Music));
         EXPECT_FALSE(W::RemoveItem(m, Music));
         // Added again under the same key so the readers find a job. Marks or editions that had
         // survived the removal would turn up in it.
         W::AddNetworkItem(m, Music, Values(10, 0));
       },
       [](TMyRestoreDownInfo &m) {
         EXPECT_TRUE(R::ReadContinuesList(m, Music).empty());
         EXPECT_TRUE(R::ReadFileEditionHash(m, Music).empty());
       }},
      {"a missing job: writers change nothing, readers give their defaults",
       [](TMyRestoreDownInfo &m) {
         // One other job is present, so the writers below have a list to search and the check can
         // tell that they neither created a job nor removed this one.
         W::AddLocalItem(m, Docs, Values(10, 0));
         EXPECT_FALSE(W::SetIsRestoring(m, Music, true));
         EXPECT_FALSE(W::SetIsCompleted(m, Music, true));
         EXPECT_FALSE(W::SetIsDesBusy(m, Music, true));
         EXPECT_FALSE(W::SetIsLostConn(m, Music, true));
         EXPECT_FALSE(W::SetSpaceInfo(m, Music, 1, 2, 3));
         EXPECT_FALSE(W::AddCompletedSpace(m, Music, 1));
         EXPECT_FALSE(W::SetCompletedSize(m, Music, 1));
         EXPECT_FALSE(W::AddContinus(m, Music, Mark("/a", 1)));
         EXPECT_FALSE(W::RemoveContinus(m, Music, "/a"));
         EXPECT_FALSE(W::AddFileEdition(m, Music, {"/a", 1}));
         EXPECT_FALSE(W::ClearFileEdition(m, Music));
       },
       [](TMyRestoreDownInfo &m) {
         EXPECT_EQ(R::ReadRestoreDownList(m).size(), 1u);
         // ReadIsEnable answers whether the job exists. The other readers cannot tell:
         // ReadIsLocal, for one, is false both for a network job and for a missing one.
         EXPECT_FALSE(R::ReadIsEnable(m, Music));
         EXPECT_FALSE(R::ReadIsCompleted(m, Music));
         EXPECT_FALSE(R::ReadIsRestoring(m, Music));
         EXPECT_FALSE(R::ReadIsFile(m, Music));
         EXPECT_FALSE(R::ReadIsDeleted(m, Music));
         EXPECT_FALSE(R::ReadIsEncrypt(m, Music));
         EXPECT_FALSE(R::ReadIsLocal(m, Music));
         EXPECT_EQ(R::ReadIsEditionNum(m, Music), 0);
         EXPECT_EQ(R::ReadSavePath(m, Music), "");
         EXPECT_EQ(R::ReadPassword(m, Music), "");
         EXPECT_TRUE(R::ReadContinuesList(m, Music).empty());
         EXPECT_TRUE(R::ReadFileEditionHash(m, Music).empty());
         EXPECT_TRUE(R::ReadIsEnable(m, Docs));
         EXPECT_TRUE(R::ReadIsLocal(m, Docs));
       }},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TMyRestoreDownInfo model;
    c.Do(model);
    c.Check(model);
  }
}

TEST(RestoreModel, RetryAndStartListsPickTheirJobsInListOrder) {
  TMyRestoreDownInfo m;
  auto key = [](const std::string &name, const std::string &from) {
    // The target is left at its default, since the lists below are told apart by path and source
    // alone.
    return TRestoreKeyItemInfo{"/" + name, "PC000001", from};
  };
  const auto plain = key("plain", "PC000002:/s");
  const auto busy = key("busy", "PC000002:/s");
  const auto lost = key("lost", "PC000003:/s");
  const auto running = key("running", "PC000002:/s");
  const auto done = key("done", "PC000002:/s");
  const TRestoreKeyItemInfo local{"/local", RestoreMyComputerID, "/media/usb"};
  const TRestoreKeyItemInfo localBusy{"/localBusy", RestoreMyComputerID, "/media/usb"};
  const TRestoreKeyItemInfo localDone{"/localDone", RestoreMyComputerID, "/media/usb"};
  // The order of these adds is the order the expected lists rely on: the five network jobs first,
  // then the three local ones. With 0 of 10 done, each starts incomplete until the marks below.
  for (const auto &k : {plain, busy, lost, running, done})
    W::AddNetworkItem(m, k, Values(10, 0));
  for (const auto &k : {local, localBusy, localDone})
    W::AddLocalItem(m, k, Values(10, 0));
  W::SetIsDesBusy(m, busy, true);
  W::SetIsLostConn(m, lost, true);
  W::SetIsRestoring(m, running, true);
  W::SetIsCompleted(m, done, true);
  W::SetIsDesBusy(m, localBusy, true);
  W::SetIsCompleted(m, localDone, true);

  EXPECT_EQ(R::ReadDesBusyList(m), TRestoreKeyItemList{busy}) << "network jobs only";
  EXPECT_EQ(R::ReadLostConnList(m), TRestoreKeyItemList{lost});
  // The retry list leaves out jobs that are busy, lost, restoring or completed, whether local or
  // network, so one job of each kind remains.
  EXPECT_EQ(R::ReadIncompletedList(m), (TRestoreKeyItemList{plain, local}));
  // Being busy or restoring does not keep a job out here; of the jobs held by PC000002, the
  // completed one alone is missing.
  EXPECT_EQ(R::ReadOnlineRestore(m, "PC000002"), (TRestoreKeyItemList{plain, busy, running}));
  EXPECT_EQ(R::ReadOnlineRestore(m, "PC000003"), TRestoreKeyItemList{lost});
  // "PC00000" is a prefix of both IDs in use, so the empty answer shows that the computer is
  // matched by its whole ID.
  EXPECT_EQ(R::ReadOnlineRestore(m, "PC00000"), TRestoreKeyItemList{});
  // The start lists drop completed jobs but keep busy, lost and restoring ones, which makes them
  // wider than the retry list.
  EXPECT_EQ(R::ReadLocalStartRestore(m), (TRestoreKeyItemList{local, localBusy}));
  EXPECT_EQ(R::ReadNetworkStartRestore(m), (TRestoreKeyItemList{plain, busy, lost, running}));
}

TEST(RestoreModel, TheSpeedLimitStartsOffAndIsSetWhole) {
  TMyRestoreDownInfo m;
  EXPECT_EQ(R::ReadSpeedInfo(m), TRestoreSpeedInfo{});
  W::SetSpeedLimit(m, {true, 300, 1});
  EXPECT_EQ(R::ReadSpeedInfo(m), (TRestoreSpeedInfo{true, 300, 1}));
}

// Four writers, each with its own jobs and all on one shared job, against
// two readers walking every list: the totals come out exact and nothing is
// lost or doubled.
TEST(RestoreModel, FourWritersAgainstReaders) {
  constexpr int Writers = 4;
  constexpr int Rounds = 300;
  TMyRestoreDownInfo m;
  const TRestoreKeyItemInfo shared{"/shared", "PC000001", "PC000002:/s"};
  // Added before the threads start, so it is jobs[0] in the final list whatever order the writers
  // run in.
  W::AddNetworkItem(m, shared, Values(1, 0));

  std::atomic<int> writersLeft{Writers};
  std::vector<std::thread> threads;
  // The writer's number is captured by value because the loop variable changes while the thread
  // runs. The rest is captured by reference, which holds because the threads are joined before
  // these locals go.
  for (int w = 0; w < Writers; ++w)
    threads.emplace_back([&, w] {
      for (int round = 0; round < Rounds; ++round) {
        const TRestoreKeyItemInfo own{"/w" + std::to_string(w) + "/" + std::to_string(round),
                                      "PC000001", "PC000002:/s"};
        W::AddNetworkItem(m, own, Values(10, 0));
        W::AddContinus(m, own, Mark("/f", 1));
        W::SetIsRestoring(m, own, round % 2 == 0);
        // Fills the writer's own job, 10 of 10, so each one that is kept must read as completed at
        // the end, even those still marked restoring.
        W::AddCompletedSpace(m, own, 10);
        W::AddCompletedSpace(m, shared, 1);
        // All four writers use the same 300 paths on the shared job. Whoever comes first adds the
        // mark and the others are refused, so 300 marks remain and not 1200.
        W::AddContinus(m, shared, Mark("/f" + std::to_string(round), round));
        // One path per writer, repeated each round: the list grows to 4 * 300 = 1200 entries while
        // the hash ends with 4.
        W::AddFileEdition(m, shared, {"/e" + std::to_string(w), round});
        if (round % 3 == 0)
          W::RemoveItem(m, own);
      }
      writersLeft.fetch_sub(1);
    });
  std::atomic<int64_t> reads{0};
  for (int r = 0; r < 2; ++r)
    threads.emplace_back([&] {
      // A do-while gives each reader at least one full pass even when the writers have finished
      // before it starts, so the final check on reads cannot fail by timing.
      do {
        // A writer may remove a job between the two calls. The reader then gets the default for a
        // missing job, which is why the answer is not checked here.
        for (const TRestoreKeyItemInfo &key : R::ReadIncompletedList(m))
          R::ReadIsCompleted(m, key);
        R::ReadNetworkStartRestore(m);
        R::ReadContinuesList(m, shared);
        R::ReadFileEditionHash(m, shared);
        R::ReadRestoreDownList(m);
        reads.fetch_add(1);
      } while (writersLeft.load() > 0);
    });
  for (std::thread &thread : threads)
    thread.join();

  const TRestoreDownList jobs = R::ReadRestoreDownList(m);
  // Rounds 0, 3, ... 297 remove their job, which is (300 + 2) / 3 = 100 per writer. Each keeps
  // 200, so with the shared job the list holds 1 + 4 * 200 = 801.
  ASSERT_EQ(jobs.size(), 1u + Writers * (Rounds - (Rounds + 2) / 3));
  // Each of the 1200 rounds added 1. A read and write back that were not one step under the lock
  // would lose some of them and leave a smaller sum.
  EXPECT_EQ(jobs[0].CompletedSize, Writers * Rounds);
  EXPECT_EQ(jobs[0].RestoreDownContinusList.size(), size_t(Rounds)) << "one mark per path";
  EXPECT_EQ(jobs[0].FileEditionList.size(), size_t(Writers * Rounds));
  EXPECT_EQ(R::ReadFileEditionHash(m, shared).size(), size_t(Writers));
  for (const TRestoreDownInfo &job : jobs)
    if (job.getKey() != shared) {
      EXPECT_TRUE(R::ReadIsCompleted(m, job.getKey()));
      EXPECT_EQ(job.RestoreDownContinusList.size(), 1u);
    }
  EXPECT_GT(reads.load(), 0);
}

// Testing and marking happen in one call, and its result tells the caller whether it was the one
// to set the mark. A separate read and write would let two starts both take the same job.
TEST(RestoreModel, TryMarkRestoringMarksOnlyAJobThatIsNotRestoring) {
  TMyRestoreDownInfo m;
  EXPECT_FALSE(W::TryMarkRestoring(m, Docs)) << "a missing job";
  W::AddLocalItem(m, Docs, Values(10, 0));
  EXPECT_TRUE(W::TryMarkRestoring(m, Docs));
  EXPECT_TRUE(R::ReadIsRestoring(m, Docs));
  EXPECT_FALSE(W::TryMarkRestoring(m, Docs)) << "already queued or running";
  // Clearing the flag makes the job available again, so it can be started a second time after it
  // has ended.
  W::SetIsRestoring(m, Docs, false);
  EXPECT_TRUE(W::TryMarkRestoring(m, Docs));
}

} // namespace
} // namespace vm
