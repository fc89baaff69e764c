// The automatic restore checks against the real restore model, job list
// and a store in a temporary folder, called as the timer calls them: which
// unfinished jobs each check starts, and the job whose confirmation the
// user cancelled, which waits for the user.

#include "restore/AutoRestoreCheck.h"

#include "tests/restore/RestoreDownOpsRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vm {
namespace {

using App = RestoreDownAppApi;
using User = RestoreDownUserApi;
using W = RestoreDownInfoWriteUtil;
using R = RestoreDownInfoReadUtil;
using test::AddParams;
using Q = test::TRecordingRestoreJobs::TQueued;
using TQueuedList = std::vector<Q>;

const TRestoreKeyItemInfo Docs{"/home/ann/Documents", RestoreMyComputerID, "/media/usb/Store",
                               "/home/ann/Restored"};
const TRestoreKeyItemInfo Photos{"/home/ann/Photos", "PCANN001", "PCBOB002:/srv/storage",
                                 "/home/ann/Restored"};
const TRestoreKeyItemInfo Music{"/home/ann/Music", "PCANN001", "PCCAT003:/srv/storage",
                                "/home/ann/Restored"};

class AutoRestoreCheck : public test::TRestoreDownOpsTest {
protected:
  // A job the user added whose run ended unfinished, as a stop leaves it.
  void AddStopped(const TRestoreKeyItemInfo &Key) {
    if (Key.OwnerPcID == RestoreMyComputerID)
      ASSERT_TRUE(User::AddLocalItem(Ops, AddParams(Key)));
    else
      ASSERT_TRUE(User::AddNetworkItem(Ops, AddParams(Key)));
    App::RestoreStop(Ops, Key);
  }
  // What the checks queue from now on.
  TQueuedList QueuedSince(size_t From) {
    TQueuedList all = Jobs.getQueued();
    return TQueuedList(all.begin() + std::min(From, all.size()), all.end());
  }
  // Runs one check and answers what it queued.
  TQueuedList Run(void (*Check)(const TRestoreDownOps &)) {
    const size_t before = Jobs.getQueued().size();
    Check(Ops);
    return QueuedSince(before);
  }
  // The user cancelled the job's overwrite question in its last run.
  void CancelConfirm(const TRestoreKeyItemInfo &Key) {
    ASSERT_TRUE(W::SetIsUserCancelled(Model, Key, true));
  }
};

TEST_F(AutoRestoreCheck, EachStalledJobHasOneCheckThatStartsIt) {
  AddStopped(Docs);
  AddStopped(Photos);
  AddStopped(Music);
  const TRestoreKeyItemInfo busyOnCat{"/home/ann/Busy", "PCANN001", "PCCAT003:/srv/storage"};
  const TRestoreKeyItemInfo lostOnCat{"/home/ann/Lost", "PCANN001", "PCCAT003:/srv/storage"};
  AddStopped(busyOnCat);
  App::SetIsDesBusy(Ops, busyOnCat, true);
  AddStopped(lostOnCat);
  App::SetIsLostConn(Ops, lostOnCat, true);

  // A stopped local job and a network job whose holder is online; Cat's
  // offline job waits, and the busy and lost ones have their own checks.
  EXPECT_EQ(Run(AutoRestoreApi::CheckIncompleted), (TQueuedList{{false, Docs}, {true, Photos}}));
  // Busy and lost jobs start whatever the state of their holder.
  EXPECT_EQ(Run(AutoRestoreApi::CheckBusy), (TQueuedList{{true, busyOnCat}}));
  EXPECT_EQ(Run(AutoRestoreApi::CheckLostConn), (TQueuedList{{true, lostOnCat}}));
  EXPECT_FALSE(R::ReadIsRestoring(Model, Music));

  // Queued jobs are not queued again by any check.
  EXPECT_TRUE(Run(AutoRestoreApi::CheckIncompleted).empty());
  EXPECT_TRUE(Run(AutoRestoreApi::CheckBusy).empty());
  EXPECT_TRUE(Run(AutoRestoreApi::CheckLostConn).empty());
}

TEST_F(AutoRestoreCheck,
       ABusyOrLostJobThatFindsNoConnectionIsLeftToIncompletedUntilItsHolderIsBack) {
  const TRestoreKeyItemInfo busyOnCat{"/home/ann/Busy", "PCANN001", "PCCAT003:/srv/storage"};
  AddStopped(busyOnCat);
  App::SetIsDesBusy(Ops, busyOnCat, true);
  AddStopped(Music);
  App::SetIsLostConn(Ops, Music, true);

  EXPECT_EQ(Run(AutoRestoreApi::CheckBusy), (TQueuedList{{true, busyOnCat}}));
  EXPECT_EQ(Run(AutoRestoreApi::CheckLostConn), (TQueuedList{{true, Music}}));
  // Both attempts end without a connection; nothing marks them again.
  App::RestoreStop(Ops, busyOnCat);
  App::RestoreStop(Ops, Music);
  EXPECT_TRUE(Run(AutoRestoreApi::CheckBusy).empty());
  EXPECT_TRUE(Run(AutoRestoreApi::CheckLostConn).empty());
  EXPECT_TRUE(Run(AutoRestoreApi::CheckIncompleted).empty()) << "Cat is offline";

  Pcs.Pcs["PCCAT003"].IsOnline = true;
  EXPECT_EQ(Run(AutoRestoreApi::CheckIncompleted), (TQueuedList{{true, busyOnCat}, {true, Music}}));
}

TEST_F(AutoRestoreCheck, ACompletedJobIsNeverStartedAndWithoutJobsTheChecksDoNothing) {
  const std::vector<void (*)(const TRestoreDownOps &)> checks = {
      AutoRestoreApi::CheckBusy, AutoRestoreApi::CheckLostConn, AutoRestoreApi::CheckIncompleted};
  for (auto check : checks)
    EXPECT_TRUE(Run(check).empty());
  EXPECT_EQ(Post.FaceCount, 0);

  for (const TRestoreKeyItemInfo &key : {Docs, Photos}) {
    AddStopped(key);
    App::RestoreCompleted(Ops, key);
  }
  for (auto check : checks)
    EXPECT_TRUE(Run(check).empty());
}

TEST_F(AutoRestoreCheck, AJobWhoseConfirmationTheUserCancelledWaitsForTheUser) {
  const TRestoreKeyItemInfo busy{"/home/ann/Busy", "PCANN001", "PCBOB002:/srv/storage"};
  const TRestoreKeyItemInfo lost{"/home/ann/Lost", "PCANN001", "PCBOB002:/srv/storage"};
  for (const TRestoreKeyItemInfo &key : {Docs, Photos, busy, lost}) {
    AddStopped(key);
    CancelConfirm(key);
  }
  App::SetIsDesBusy(Ops, busy, true);
  App::SetIsLostConn(Ops, lost, true);

  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(Run(AutoRestoreApi::CheckIncompleted).empty()) << round;
    EXPECT_TRUE(Run(AutoRestoreApi::CheckBusy).empty()) << round;
    EXPECT_TRUE(Run(AutoRestoreApi::CheckLostConn).empty()) << round;
  }

  // Neither the holding computer coming online nor the program's start
  // asks again.
  const size_t before = Jobs.getQueued().size();
  App::CheckPcOnlineRestore(Ops, "PCBOB002");
  App::CheckLocalRestoreOnline(Ops);
  EXPECT_TRUE(QueuedSince(before).empty());
  for (const TRestoreKeyItemInfo &key : {Docs, Photos, busy, lost})
    EXPECT_TRUE(R::ReadIsUserCancelled(Model, key));

  // Each of the user's starts takes the mark away; the checks then start
  // the job again when its run ends unfinished.
  struct TCase {
    const char *Name;
    TRestoreKeyItemInfo Key;
    std::function<void()> Start;
  };
  const std::vector<TCase> cases = {
      {"Restore Selected, local", Docs, [&] { User::RestoreSelectLocalItem(Ops, Docs); }},
      {"Restore Selected, network", Photos, [&] { User::RestoreSelectNetworkItem(Ops, Photos); }},
      {"added again", busy, [&] { User::AddNetworkItem(Ops, AddParams(busy)); }},
      {"Start Restore", lost, [&] { App::ContinusRestore(Ops); }},
  };
  for (const TCase &test : cases) {
    test.Start();
    EXPECT_FALSE(R::ReadIsUserCancelled(Model, test.Key)) << test.Name;
    App::RestoreStop(Ops, test.Key);
  }
  // "Start Restore" started the others again too.
  for (const TRestoreKeyItemInfo &key : {Docs, Photos, busy})
    App::RestoreStop(Ops, key);
  EXPECT_EQ(Run(AutoRestoreApi::CheckIncompleted),
            (TQueuedList{{false, Docs}, {true, Photos}, {true, busy}, {true, lost}}));
}

// Retrying a job whose password is not its copy's would only fail again:
// the job waits until the user starts it, giving the password.
TEST_F(AutoRestoreCheck, AJobWhosePasswordIsWrongWaitsForTheUser) {
  const TRestoreKeyItemInfo lost{"/home/ann/Lost", "PCANN001", "PCBOB002:/srv/storage"};
  for (const TRestoreKeyItemInfo &key : {Docs, Photos, lost}) {
    AddStopped(key);
    ASSERT_TRUE(W::SetIsPasswordWrong(Model, key, true));
  }
  App::SetIsLostConn(Ops, lost, true);
  EXPECT_TRUE(Run(AutoRestoreApi::CheckIncompleted).empty());
  EXPECT_TRUE(Run(AutoRestoreApi::CheckLostConn).empty());

  User::SetPassword(Ops, Docs, "given again");
  EXPECT_FALSE(R::ReadIsPasswordWrong(Model, Docs));
  EXPECT_EQ(R::ReadPassword(Model, Docs), "given again");
  User::RestoreSelectNetworkItem(Ops, Photos);
  EXPECT_FALSE(R::ReadIsPasswordWrong(Model, Photos));
  App::RestoreStop(Ops, Photos);
  EXPECT_EQ(Run(AutoRestoreApi::CheckIncompleted), (TQueuedList{{false, Docs}, {true, Photos}}));
}

// The cancel is kept in the store: after a restart neither the program's
// start nor any check asks the question again, until the user starts the
// job, which clears the stored mark as well.
TEST_F(AutoRestoreCheck, ACancelledJobStaysCancelledAfterARestart) {
  AddStopped(Docs);
  AddStopped(Photos);
  for (const TRestoreKeyItemInfo &key : {Docs, Photos})
    App::SetIsUserCancelled(Ops, key, true);

  struct TRestarted {
    explicit TRestarted(const TRestoreDownOps &Base)
        : Ops{Model, Base.Views, Base.Post, Base.NetPcInfo, Jobs, Base.Hints} {
      TRestoreDownReadHandles handles(Ops);
      TMyRestoreDownReadXml(handles).Update();
      RestoreDownAppApi::CheckLocalRestoreOnline(Ops);
      RestoreDownAppApi::CheckPcOnlineRestore(Ops, "PCBOB002");
      for (auto check : {AutoRestoreApi::CheckBusy, AutoRestoreApi::CheckLostConn,
                         AutoRestoreApi::CheckIncompleted})
        check(Ops);
    }
    TMyRestoreDownInfo Model;
    test::TRecordingRestoreJobs Jobs;
    TRestoreDownOps Ops;
  };
  Restart();
  {
    TRestarted restarted(Ops);
    EXPECT_TRUE(restarted.Jobs.getQueued().empty());
    EXPECT_TRUE(R::ReadIsUserCancelled(restarted.Model, Docs));
    EXPECT_TRUE(R::ReadIsUserCancelled(restarted.Model, Photos));
  }

  ASSERT_TRUE(User::RestoreSelectLocalItem(Ops, Docs));
  App::RestoreStop(Ops, Docs);
  Restart();
  TRestarted restarted(Ops);
  EXPECT_EQ(restarted.Jobs.getQueued(), (TQueuedList{{false, Docs}}));
  EXPECT_TRUE(R::ReadIsUserCancelled(restarted.Model, Photos));
}

TEST_F(AutoRestoreCheck, TheLocalAddTakesTheMarkAwayToo) {
  AddStopped(Docs);
  CancelConfirm(Docs);
  ASSERT_TRUE(User::AddLocalItem(Ops, AddParams(Docs)));
  EXPECT_FALSE(R::ReadIsUserCancelled(Model, Docs));
}

} // namespace
} // namespace vm
