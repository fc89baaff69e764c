// The restore side of the store: the start-up read puts the restore jobs
// into this computer's restore model and job list and the copies of local
// destinations into its restorable-copies tree, and unfinished local jobs
// start; in one process and in a real program, which keeps them in its
// store across a clean exit and a new start.

#include "app/ProgramRestore.h"
#include "app/Vaultmoor.h"
#include "app/XmlReadHandle.h"
#include "foundation/MyEncrypt.h"
#include "restore/MyRestoreDataInfo.h"
#include "restore/RestoreHandler.h"
#include "tests/app/ProgramTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using test::TStoreFile;

// Their target is among their stored values ("sp"); the network job has
// none.
const TRestoreKeyItemInfo LocalJob{"/home/ann/Documents", RestoreMyComputerID,
                                   "/media/usb/Store", "/home/ann/Restored"};
const TRestoreKeyItemInfo NetworkJob{"/home/bob/Music", "PC000001", "PC000002:/srv/storage",
                                     ""};

// A local job part-way through (a resume mark, a chosen kept edition, its
// password in the stored form), a network job, a job without an owner, the
// speed limit and one copy of a local destination.
std::string StoreText() {
  return "<vm><mrdi><rdl>"
         "<lc><rp>/home/ann/Documents</rp><ro>My Computer</ro><rf>/media/usb/Store</rf>"
         "<if>0</if><ic>0</ic><OwnerName>Ann</OwnerName><fc>3</fc><fs>9000</fs><cs>5000</cs>"
         "<id>0</id><en>0</en><ie>-1</ie><pd>" +
         MyEncrypt::EncodeStr("s3cret") +
         "</pd><sp>/home/ann/Restored</sp><rdt>l</rdt>"
         "<sdcl><lc><fp>/home/ann/Documents/a.txt</fp><fs>100</fs><ft>46000.25</ft></lc></sdcl>"
         "<fei><lc><fp>/home/ann/Documents/b.txt</fp><en>2</en></lc></fei></lc>"
         "<lc><rp>/home/bob/Music</rp><ro>PC000001</ro><rf>PC000002:/srv/storage</rf>"
         "<fs>300</fs><rdt>n</rdt></lc>"
         "<lc><rp>/home/cat</rp><ro /><rf>/media/usb/Store</rf><rdt>l</rdt></lc>"
         "</rdl><rs><il>-1</il><lt>1</lt><lv>500</lv></rs>"
         "<rsl><lc><diid>/media/usb/Store</diid><rsil><lc><bp>/home/ann/Documents</bp>"
         "<oid>My Computer</oid><OwnerName>Ann</OwnerName><fc>3</fc></lc></rsil></lc></rsl>"
         "</mrdi></vm>";
}

TEST(RestoreStart, TheStoredJobsAreReadIntoTheComputersRestoreModel) {
  test::TTempFolder home;
  test::TScopedEnvironment environment("VAULTMOOR_HOME", home.Path());
  test::WriteFileText(home / "MyInfo.dat", StoreText());
  TManualUiDispatcher dispatcher;
  TManualClock clock;
  TVaultmoor vaultmoor(dispatcher, clock, TVaultmoorStores::Program());
  ASSERT_TRUE(vaultmoor.Create());
  auto *model = vaultmoor.Objects().Get<TMyRestoreDownInfo>(VaultmoorSlot::MyRestoreDownInfo);
  ASSERT_NE(model, nullptr);

  const TRestoreDownList jobs = RestoreDownInfoReadUtil::ReadRestoreDownList(*model);
  ASSERT_EQ(jobs.size(), 2u) << "a job without an owner is left out";
  const TRestoreDownInfo &local = jobs[0];
  EXPECT_EQ(local.getKey(), LocalJob);
  EXPECT_TRUE(local.IsLocal());
  EXPECT_EQ(local.FileCount, 3);
  EXPECT_EQ(local.FileSize, 9000);
  EXPECT_EQ(local.CompletedSize, 5000);
  EXPECT_EQ(local.SavePath, "/home/ann/Restored");
  EXPECT_TRUE(local.IsEncrypt);
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadPassword(*model, LocalJob), "s3cret");
  EXPECT_EQ(local.RestoreDownContinusList,
            (TRestoreDownContinusList{{"/home/ann/Documents/a.txt", 100, TDateTime(46000.25)}}));
  EXPECT_EQ(local.FileEditionList, (TFileEditionList{{"/home/ann/Documents/b.txt", 2}}));
  EXPECT_EQ(jobs[1].getKey(), NetworkJob);
  EXPECT_FALSE(jobs[1].IsLocal());
  EXPECT_EQ(jobs[1].FileSize, 300);
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadSpeedInfo(*model), (TRestoreSpeedInfo{true, 500, 1}));

  auto *handlers =
      vaultmoor.Objects().Get<TRestoreJobHandlers>(VaultmoorSlot::MyRestoreJobHandlers);
  ASSERT_NE(handlers, nullptr);
  EXPECT_EQ(&handlers->Down().ReadModel(), model);

  // The views got their rows through the UI queue.
  dispatcher.RunAll();
  auto *restore = vaultmoor.Objects().Get<TProgramRestore>(VaultmoorSlot::RestoreOperations);
  ASSERT_NE(restore, nullptr);
  const TViewNode *des = restore->ShowViews.FindDes("/media/usb/Store");
  ASSERT_NE(des, nullptr);
  const TViewNode *copy = restore->ShowViews.FindCopy(des, "/home/ann/Documents", "My Computer");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(restore->ShowViews.VstRestoreShow.Data(copy)->FileCount, 3);
  EXPECT_NE(restore->DownViews.FindJob(LocalJob), nullptr);
  EXPECT_NE(restore->DownViews.FindJob(NetworkJob), nullptr);
  EXPECT_EQ(restore->DownViews.VstRestoreDown.Data(restore->DownViews.FindJob(NetworkJob))->IsOnline,
            false)
      << "a network job shows offline until its holder is announced";

  // The unfinished local job started after the read: the stand-in of the
  // restore pipeline ends it at once, and its run is over.
  EXPECT_TRUE(test::Eventually([&] {
    return !RestoreDownInfoReadUtil::ReadIsRestoring(*model, LocalJob);
  }));
  dispatcher.RunAll();
  EXPECT_EQ(restore->DownViews.VstRestoreDown.Data(restore->DownViews.FindJob(LocalJob))->NodeStatus,
            "");
  vaultmoor.Exit();
}

// A real program: the read's trace line counts the jobs of the model; the
// clean exit saves the store with the jobs still in it, and the next start
// reads them again.
TEST(RestoreStart, ARealProgramReadsItsRestoreJobsAndKeepsThemAcrossACleanExit) {
  test::TTempFolder root;
  const std::string home = root / "data";
  std::filesystem::create_directories(home);
  test::WriteFileText(home + "/MyInfo.dat", StoreText());
  const std::string job = "/vm/mrdi/rdl/lc[rp=$rp and ro=$ro and rf=$rf]";
  for (int run = 0; run < 2; ++run) {
    auto program = test::StartProgram(root.Path(), home, {"h"});
    ASSERT_TRUE(program->WaitForLine("restore jobs read: 2", test::ProgramStartTime))
        << "run " << run << "\n"
        << test::LinesText(*program);
    ASSERT_TRUE(program->WaitForLine("back end started", test::ProgramStartTime))
        << test::LinesText(*program);
    test::StopAndExpectCleanExit(*program);

    TStoreFile store(home + "/MyInfo.dat");
    ASSERT_TRUE(store.getIsRead()) << "run " << run;
    EXPECT_TRUE(store.Has("/vm/mpi")) << "the exit saved the store";
    const TStoreFile::TVariables local{
        {"rp", LocalJob.RestorePath}, {"ro", LocalJob.OwnerPcID}, {"rf", LocalJob.RestoreFrom}};
    EXPECT_EQ(store.Text(job + "/cs", local), "5000") << "run " << run;
    EXPECT_EQ(store.Text(job + "/sdcl/lc/fp", local), "/home/ann/Documents/a.txt");
    EXPECT_TRUE(store.Has(job, {{"rp", NetworkJob.RestorePath},
                                {"ro", NetworkJob.OwnerPcID},
                                {"rf", NetworkJob.RestoreFrom}}));
    EXPECT_EQ(store.Text("/vm/mrdi/rsl/lc/rsil/lc/bp"), "/home/ann/Documents");
  }
}

} // namespace
} // namespace vm
