// The restore-job list: status texts and icons by their precedence, rows
// built by UI changes run through the UI queue in posting order, the row
// hint, the Restore page's run buttons and the speed button's hint.

#include "restore/MyRestoreDownFaceInfo.h"
#include "tests/restore/RestorePageRecord.h"

#include "foundation/MyIconUtil.h"
#include "foundation/MyString.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vm {
namespace {

using Texts = std::vector<std::string>;
using test::TRecordingPageControls;

const TRestoreKeyItemInfo LocalJob{"/home/ann/report.odt", RestoreMyComputerID, "/media/usb/Store"};
// This job and the next have the same owner and differ in the computer in front of the colon in
// RestoreFrom. The online test relies on that to change one row and not the other.
const TRestoreKeyItemInfo NetworkJob{"/home/ann/Photos", "PCANN001", "PCBOB002:/srv/Storage"};
const TRestoreKeyItemInfo OtherPcJob{"/home/ann/Music", "PCANN001", "PCCAT003:/srv/Storage"};

// The views with the real UI queue on a dispatcher the test drains.
class RestoreDownFaceTest : public ::testing::Test {
protected:
  // The order matters: Views is built on Controls and Queue on Dispatcher, so each has to be
  // declared after what it uses.
  TRecordingPageControls Controls;
  TMyRestoreDownFaceInfo Views{Controls};
  TManualUiDispatcher Dispatcher;
  TMyFaceChange Queue{Dispatcher};

  ~RestoreDownFaceTest() override { Queue.StopThread(); }

  void Post(std::unique_ptr<TFaceChangeInfo> Change) { Queue.AddChange(std::move(Change)); }
  // Posted changes touch the views only when this drains the dispatcher. They run on the test's
  // own thread, so the rows can be read afterwards without locking.
  void RunPosted() { Dispatcher.RunAll(); }

  // For changes that are complete once constructed. Those that need setters, such as adding a job
  // or an error, have their own helpers.
  template <class TFace, class... TArgs> void PostFace(TArgs &&...Args) {
    Post(std::make_unique<TFace>(Views, std::forward<TArgs>(Args)...));
  }

  void PostAddLocal(const TRestoreKeyItemInfo &Key, bool IsFile, int32_t Count, int64_t Size,
                    bool IsCompleted = false) {
    auto add = std::make_unique<TRestoreDownAddLocalFace>(Views, Key);
    add->SetIsFile(IsFile);
    add->SetIsCompleted(IsCompleted);
    add->SetOwnerPcName("My Computer");
    add->SetFromPcName(Key.RestoreFrom);
    add->SetSpaceInfo(Count, Size, 0);
    add->SetSavePath("/home/ann/Restored");
    Post(std::move(add));
  }

  void PostAddNetwork(const TRestoreKeyItemInfo &Key, bool IsOnline) {
    auto add = std::make_unique<TRestoreDownAddNtworkFace>(Views, Key);
    add->SetOwnerPcName("Ann");
    add->SetFromPcName("Bob ( /srv/Storage )");
    // A count of -1 stands for a size not known yet, and the count, size and percentage cells then
    // stay blank instead of showing zeros.
    add->SetSpaceInfo(-1, 0, 0);
    add->SetSavePath("/home/ann/Restored");
    add->SetIsOnline(IsOnline);
    Post(std::move(add));
  }

  void PostError(const TRestoreKeyItemInfo &Key, const std::string &FilePath,
                 const std::string &Error) {
    auto error = std::make_unique<TRestoreDownErrorAddFace>(Views, Key);
    error->SetFilePath(FilePath);
    // 100 of 400 bytes are done, which the error row shows as "400 B" and "25 %".
    error->SetSpaceInfo(400, 100);
    error->SetErrorStatus(Error);
    Post(std::move(error));
  }

  // Every row as the list shows it: its cells, error rows indented.
  Texts Dump() const {
    // Flattens the tree to one line per row, parents before their children, with the cells joined
    // by " | ". An error row starts with two spaces because walk calls itself with a longer
    // indent; walk is a std::function so that the lambda can refer to itself.
    Texts rows;
    const auto &tree = Views.VstRestoreDown;
    std::function<void(const TViewNode *, const std::string &)> walk =
        [&](const TViewNode *parent, const std::string &indent) {
          for (int row = 0; row < parent->ChildCount(); ++row) {
            const TViewNode *node = parent->Child(row);
            std::string line = indent;
            for (int column = 0; column < tree.ColumnCount(); ++column)
              line += (column ? " | " : "") + tree.Cell(node, column).Text;
            rows.push_back(line);
            walk(node, indent + "  ");
          }
        };
    walk(tree.Root(), "");
    return rows;
  }

  const TVstRestoreDownData &Row(const TRestoreKeyItemInfo &Key) const {
    const TVstRestoreDownData *data = Views.VstRestoreDown.Data(Views.FindJob(Key));
    // A missing row fails the test here, and the empty data below lets the caller go on without a
    // null dereference.
    EXPECT_NE(data, nullptr);
    static const TVstRestoreDownData none;
    return data ? *data : none;
  }
};

// ---- status text and icon ----------------------------------------------------------

struct TStatusCase {
  const char *Name;
  std::function<void(TVstRestoreDownData &)> Set;
  std::string Text;
  int Icon;
};

TEST(RestoreDownStatus, TheFirstRuleThatAppliesGivesTextAndIcon) {
  // The failure rules are numbered by precedence: 0 offline, 1 missing copy, 2 not writable, 3
  // disk full, 4 busy, 5 unreachable. Every rule from the given number on fails and those before
  // it pass. With 3, the row is online, its copy exists and it is writable, but space, busy and
  // connection all fail, so "Space Insufficient" must win.
  const auto setFailures = [](int from) {
    return [from](TVstRestoreDownData &d) {
      d.NodeStatus = RestoreDownStatus::Waiting;
      d.IsOnline = from > 0;
      d.IsRestoreExist = from > 1;
      d.IsWrite = from > 2;
      d.IsLackSpace = from <= 3;
      d.IsDesBusy = from <= 4;
      d.IsConnected = from > 5;
    };
  };
  const int failed = MyShellTransActionIconUtil::getLoadedError();
  const int incompleted = MyShellBackupStatusIconUtil::getFileIncompleted();
  const std::vector<TStatusCase> cases = {
      {"completed whatever else holds",
       [&](TVstRestoreDownData &d) {
         // Sets all six failures as well, so the case shows that completion is checked before
         // them.
         setFailures(0)(d);
         d.IsCompleted = true;
       },
       "Restore Completed", MyShellBackupStatusIconUtil::getFilecompleted()},
      {"offline while waiting", setFailures(0), "Restore From PC Offline", failed},
      {"missing copy", setFailures(1), "Restore Path Not Exist", failed},
      {"target not writable", setFailures(2), "Can not Write", failed},
      {"target disk full", setFailures(3), "Space Insufficient", failed},
      {"holder busy", setFailures(4), "Restore From PC Busy", failed},
      {"holder unreachable", setFailures(5), "Can not Connect to Restore From PC", failed},
      {"waiting", [](TVstRestoreDownData &d) { d.NodeStatus = "Waiting"; }, "Waiting",
       MyShellTransActionIconUtil::getWaiting()},
      {"analyzing, nothing counted yet", [](TVstRestoreDownData &d) { d.NodeStatus = "Analyzing"; },
       "Analyzing", MyShellTransActionIconUtil::getAnalyze()},
      {"analyzing with a count",
       [](TVstRestoreDownData &d) {
         d.NodeStatus = "Analyzing";
         d.AnalyzeCount = 1234567;
       },
       "Analyzing 1,234,567 Files", MyShellTransActionIconUtil::getAnalyze()},
      {"restoring before the first speed",
       [](TVstRestoreDownData &d) {
         // Speed is still 0, so the status word stands where the speed would be, followed by the
         // percentage.
         d.NodeStatus = "Restoreing";
         d.Percentage = 40;
       },
       "Restoreing   40 %", MyShellTransActionIconUtil::getDownLoading()},
      {"restoring, all bytes there",
       [](TVstRestoreDownData &d) {
         // At 100 the percentage is left out, and with no speed the bare status word remains.
         d.NodeStatus = "Restoreing";
         d.Percentage = 100;
       },
       "Restoreing", MyShellTransActionIconUtil::getDownLoading()},
      {"restoring with a speed",
       [](TVstRestoreDownData &d) {
         d.NodeStatus = "Restoreing";
         d.Speed = 2048;
         d.Percentage = 40;
       },
       "2 KB/s   40 %", MyShellTransActionIconUtil::getDownLoading()},
      {"run ended short", [](TVstRestoreDownData &d) { d.Percentage = 37; }, "Incompleted ( 37 % )",
       incompleted},
      {"run ended with every byte", [](TVstRestoreDownData &d) { d.Percentage = 100; },
       "Incompleted", incompleted},
      {"an unknown status word",
       [](TVstRestoreDownData &d) {
         // A word without a rule of its own is treated like an ended run, so it never reaches the
         // screen itself.
         d.NodeStatus = "Paused";
         d.Percentage = 37;
       },
       "Incompleted ( 37 % )", incompleted},
      {"an error row shows its error",
       [](TVstRestoreDownData &d) {
         // Error rows skip the job rules and show NodeStatus as it is, always with the failure
         // icon.
         d.NodeType = RestoreDownNodeType::Error;
         d.NodeStatus = "Write File Error";
       },
       "Write File Error", failed},
  };
  for (const auto &c : cases) {
    TVstRestoreDownData data;
    // Set before the case runs, so that the error case can replace it.
    data.NodeType = RestoreDownNodeType::Network;
    c.Set(data);
    EXPECT_EQ(RestoreDownFaceReadUtil::ReadStatusText(data), c.Text) << c.Name;
    EXPECT_EQ(RestoreDownFaceReadUtil::ReadStatusImg(data), c.Icon) << c.Name;
  }
}

// ---- rows built by changes ---------------------------------------------------------------

TEST_F(RestoreDownFaceTest, ARunShowsItsStepsAndTheFirstJobOpensTheList) {
  // Follows one network job through a whole run while a local job waits beside it. New jobs go to
  // the top, so the network job, added second, is row 0 throughout.
  PostAddLocal(LocalJob, true, 1, 1000);
  PostAddNetwork(NetworkJob, true);
  RunPosted();
  EXPECT_EQ(Dump(),
            (Texts{
                "/home/ann/Photos | /home/ann/Restored | Ann |  |  |  | Incompleted",
                "/home/ann/report.odt | /home/ann/Restored | My Computer | 1 | 1000 B | 0 % | Incompleted ( 0 % )",
            }));
  EXPECT_EQ(Controls.Calls, (Texts{"history shown"}));

  PostFace<TRestoreDownSetIsRestoringFace>(NetworkJob, true);
  PostFace<TRestoreDownSetStautsFace>(NetworkJob, "Waiting");
  RunPosted();
  EXPECT_EQ(Dump()[0], "/home/ann/Photos | /home/ann/Restored | Ann |  |  |  | Waiting");

  // The count is reset before the status word changes, so a row from an earlier run would not show
  // its old number of files.
  PostFace<TRestoreDownSetAnalyzeCountFace>(NetworkJob, 0);
  PostFace<TRestoreDownSetStautsFace>(NetworkJob, "Analyzing");
  PostFace<TRestoreDownSetAnalyzeCountFace>(NetworkJob, 1500);
  RunPosted();
  EXPECT_EQ(Dump()[0], "/home/ann/Photos | /home/ann/Restored | Ann |  |  |  | Analyzing 1,500 Files");

  auto space = std::make_unique<TRestoreDownSetSpaceInfoFace>(Views, NetworkJob);
  space->SetSpaceInfo(3, 2048, 0);
  Post(std::move(space));
  PostFace<TRestoreDownSetSpeedFace>(NetworkJob, 0);
  PostFace<TRestoreDownSetStautsFace>(NetworkJob, "Restoreing");
  // Completed bytes add up: 500 + 320 = 820 of 2048, shown as 40 %. The 204 posted later make
  // 1024, exactly 50 %.
  PostFace<TRestoreDownSetAddCompletedSpaceFace>(NetworkJob, 500);
  PostFace<TRestoreDownSetAddCompletedSpaceFace>(NetworkJob, 320);
  RunPosted();
  EXPECT_EQ(Dump()[0], "/home/ann/Photos | /home/ann/Restored | Ann | 3 | 2 KB | 40 % | Restoreing   40 %");

  PostFace<TRestoreDownSetSpeedFace>(NetworkJob, 4096);
  PostError(NetworkJob, "/home/ann/Photos/cat.jpg", "Receive File Error");
  PostFace<TRestoreDownSetAddCompletedSpaceFace>(NetworkJob, 204);
  RunPosted();
  EXPECT_EQ(Dump(),
            (Texts{
                "/home/ann/Photos | /home/ann/Restored | Ann | 3 | 2 KB | 50 % | 4 KB/s   50 %",
                "  /home/ann/Photos/cat.jpg |  |  |  | 400 B | 25 % | Receive File Error",
                "/home/ann/report.odt | /home/ann/Restored | My Computer | 1 | 1000 B | 0 % | Incompleted ( 0 % )",
            }));
  EXPECT_EQ(Controls.Calls.back(), "expand " + TMyRestoreDownFaceInfo::getJobRowKey(NetworkJob));

  // The run ends short: not restoring, empty status word.
  PostFace<TRestoreDownSetIsRestoringFace>(NetworkJob, false);
  // The speed of 4096 is still stored, but without the "Restoreing" word it is no longer shown,
  // and the row falls back to "Incompleted ( 50 % )". Its error row stays.
  PostFace<TRestoreDownSetStautsFace>(NetworkJob, "");
  // The local job is completed in full.
  PostFace<TRestoreDownSetCompletedSizeFace>(LocalJob, 1000);
  PostFace<TRestoreDownSetIsCompletedFace>(LocalJob, true);
  RunPosted();
  EXPECT_EQ(Dump(),
            (Texts{
                "/home/ann/Photos | /home/ann/Restored | Ann | 3 | 2 KB | 50 % | Incompleted ( 50 % )",
                "  /home/ann/Photos/cat.jpg |  |  |  | 400 B | 25 % | Receive File Error",
                "/home/ann/report.odt | /home/ann/Restored | My Computer | 1 | 1000 B | 100 % | Restore Completed",
            }));
  EXPECT_EQ(Controls.Calls.back(), "clear on");
  EXPECT_FALSE(Row(NetworkJob).IsRestoring);

  // Started again: its error rows go; removed: its row goes.
  PostFace<TRestoreDownErrorClearFace>(NetworkJob);
  PostFace<TRestoreDownRemoveFace>(LocalJob);
  RunPosted();
  EXPECT_EQ(Dump(), (Texts{"/home/ann/Photos | /home/ann/Restored | Ann | 3 | 2 KB | 50 % | Incompleted ( 50 % )"}));
}

// Changes run later than they are posted, so a row may be gone or may never have existed. Such a
// change must leave the controls alone too: no row is expanded and the clear button stays off.
TEST_F(RestoreDownFaceTest, ChangesForAMissingRowDoNothing) {
  PostAddLocal(LocalJob, true, 1, 1000);
  RunPosted();
  const Texts before = Dump();
  const Texts callsBefore = Controls.Calls;
  // Keys match exactly, letter case included.
  const TRestoreKeyItemInfo otherCase{"/home/ann/Report.odt", RestoreMyComputerID,
                                      "/media/usb/Store"};
  PostFace<TRestoreDownSetStautsFace>(otherCase, "Waiting");
  PostFace<TRestoreDownSetIsCompletedFace>(otherCase, true);
  PostFace<TRestoreDownSetAddCompletedSpaceFace>(NetworkJob, 500);
  PostError(NetworkJob, "/home/ann/Photos/cat.jpg", "Read File Error");
  PostFace<TRestoreDownErrorClearFace>(NetworkJob);
  PostFace<TRestoreDownRemoveFace>(otherCase);
  RunPosted();
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(Controls.Calls, callsBefore);
}

// Joined without a separator, both keys read "/aPC1PC2:/b". The views must keep the parts apart,
// or the second job would overwrite the first and the status would land on the wrong row.
TEST_F(RestoreDownFaceTest, KeysWhosePartsRunTogetherStayApart) {
  const TRestoreKeyItemInfo a{"/a", "PC1", "PC2:/b"};
  const TRestoreKeyItemInfo b{"/a", "PC1PC2", ":/b"};
  PostAddNetwork(a, true);
  PostAddNetwork(b, true);
  PostFace<TRestoreDownSetStautsFace>(a, "Waiting");
  RunPosted();
  EXPECT_EQ(Views.VstRestoreDown.Root()->ChildCount(), 2);
  EXPECT_EQ(Row(a).NodeStatus, "Waiting");
  EXPECT_EQ(Row(b).NodeStatus, "");
}

// Adding again resets the state of the row, namely writable, busy, restoring and the status word,
// and takes over the new online flag. The position and the error rows are kept.
TEST_F(RestoreDownFaceTest, AddingAJobAgainRefreshesItsRowInPlace) {
  PostAddNetwork(NetworkJob, true);
  PostAddLocal(LocalJob, true, 1, 1000);
  PostFace<TRestoreDownSetIsWriteFace>(NetworkJob, false);
  PostFace<TRestoreDownSetIsDesBusyFace>(NetworkJob, true);
  PostFace<TRestoreDownSetIsRestoringFace>(NetworkJob, true);
  PostFace<TRestoreDownSetStautsFace>(NetworkJob, "Waiting");
  PostError(NetworkJob, "/home/ann/Photos/cat.jpg", "Write File Error");
  RunPosted();
  // The row is also busy and waiting at this point; "Can not Write" comes before both.
  EXPECT_EQ(RestoreDownFaceReadUtil::ReadStatusText(Row(NetworkJob)), "Can not Write");

  PostAddNetwork(NetworkJob, false);
  RunPosted();
  const TVstRestoreDownData &row = Row(NetworkJob);
  EXPECT_EQ(Views.FindJob(NetworkJob)->Row(), 1) << "stays below the newer job";
  EXPECT_TRUE(row.IsWrite);
  EXPECT_FALSE(row.IsDesBusy);
  EXPECT_FALSE(row.IsRestoring);
  EXPECT_EQ(row.NodeStatus, "");
  EXPECT_FALSE(row.IsOnline);
  EXPECT_EQ(RestoreDownFaceReadUtil::ReadStatusText(row), "Restore From PC Offline");
  EXPECT_EQ(Views.FindJob(NetworkJob)->ChildCount(), 1) << "error rows go when it starts";
}

// The change names a computer and not a job, so it has to find the network rows whose RestoreFrom
// belongs to that computer. The local job has the very same RestoreFrom text and must stay online.
TEST_F(RestoreDownFaceTest, AJobOfAComputerThatWentOfflineShowsItUntilItIsBack) {
  PostAddNetwork(NetworkJob, true);
  PostAddNetwork(OtherPcJob, true);
  // A local job whose folder happens to start like the computer's ID.
  PostAddLocal({"/x", RestoreMyComputerID, "PCBOB002:/srv/Storage"}, false, 0, 0);
  PostFace<TRestoreDownSetStautsFace>(NetworkJob, "Waiting");
  PostFace<TRestoreDownSetPcIsOnlineFace>("PCBOB002", false);
  RunPosted();
  EXPECT_EQ(RestoreDownFaceReadUtil::ReadStatusText(Row(NetworkJob)), "Restore From PC Offline");
  // Offline only covers the status word and does not erase it, which is why "Waiting" is back as
  // soon as the computer is, with no new status posted.
  EXPECT_EQ(Row(NetworkJob).NodeStatus, "Waiting");
  EXPECT_TRUE(Row(OtherPcJob).IsOnline);
  EXPECT_TRUE(Row({"/x", RestoreMyComputerID, "PCBOB002:/srv/Storage"}).IsOnline);

  PostFace<TRestoreDownSetPcIsOnlineFace>("PCBOB002", true);
  RunPosted();
  EXPECT_EQ(RestoreDownFaceReadUtil::ReadStatusText(Row(NetworkJob)), "Waiting");
}

// Dividing by a size of zero is avoided by counting the job as 100 %. The percentage cell stays
// blank, and the status drops the number as it does for any full job. IsCompleted is still false,
// so the text is not "Restore Completed".
TEST_F(RestoreDownFaceTest, AJobOfSizeZeroCountsAsDone) {
  PostAddLocal(LocalJob, false, 0, 0);
  PostFace<TRestoreDownSetStautsFace>(LocalJob, "Restoreing");
  RunPosted();
  EXPECT_EQ(Row(LocalJob).Percentage, 100);
  EXPECT_EQ(Dump(), (Texts{"/home/ann/report.odt | /home/ann/Restored | My Computer | 0 | 0 B |  | Restoreing"}));
}

TEST_F(RestoreDownFaceTest, OnlyTheFirstJobOpensTheListAndAShrunkListGrowsBack) {
  PostAddLocal(LocalJob, true, 1, 1000, true);
  RunPosted();
  EXPECT_EQ(Controls.Calls, (Texts{"history shown", "clear on"}));

  Controls.Calls.clear();
  // The list already has a row, so a new job no longer shows it but only unfolds it if it was
  // shrunk. Two jobs are added, yet one "history unshrunk" is expected.
  Controls.IsHistoryShrunk = true;
  PostAddNetwork(NetworkJob, true);
  PostAddNetwork(OtherPcJob, true);
  RunPosted();
  EXPECT_EQ(Controls.Calls, (Texts{"history unshrunk"}));
}

// Tells apart the icons asked for by path, by name and of the program.
class TDistinctIcons final : public TIconIndexSource {
public:
  // The icon source is global, so the destructor takes this object out again; later tests would
  // otherwise use a pointer to a destroyed one. The object must exist before the changes run.
  TDistinctIcons() { MyIconUtil::SetSource(this); }
  ~TDistinctIcons() override { MyIconUtil::SetSource(nullptr); }
  int IconByFilePath(const std::string &) override { return ByPath; }
  int IconByFileExt(const std::string &FileName) override {
    return FileName.ends_with(".jpg") ? ByJpgName : ByOtherName;
  }
  int OwnIcon(TOwnIcon Icon) override { return OwnBase + static_cast<int>(Icon); }

  // The values are far enough apart that a number alone tells which lookup was used. ByPath is not
  // expected anywhere below, so a lookup on the disk would show up as 901.
  static constexpr int ByPath = 901, ByJpgName = 701, ByOtherName = 702, OwnBase = 800;
};

TEST_F(RestoreDownFaceTest, RowIconsGoByTheNameWithoutLookingAtTheDisk) {
  TDistinctIcons icons;
  PostAddLocal(LocalJob, true, 1, 1000);
  PostAddNetwork(NetworkJob, true);
  PostError(NetworkJob, "/home/ann/Photos/cat.jpg", "Read File Error");
  RunPosted();
  EXPECT_EQ(Row(LocalJob).MainIcon, TDistinctIcons::ByOtherName);
  EXPECT_EQ(Row(NetworkJob).MainIcon, TDistinctIcons::OwnBase + static_cast<int>(TOwnIcon::Folder));
  const TViewNode *error = Views.FindJob(NetworkJob)->Child(0);
  EXPECT_EQ(Views.VstRestoreDown.Data(error)->MainIcon, TDistinctIcons::ByJpgName);
  // Column 0 carries the file's icon and column 6, the last one, the status icon.
  EXPECT_EQ(Views.VstRestoreDown.Cell(error, 0).ImageIndex, TDistinctIcons::ByJpgName);
  EXPECT_EQ(Views.VstRestoreDown.Cell(error, 6).ImageIndex,
            TDistinctIcons::OwnBase + static_cast<int>(TOwnIcon::LoadedError));
}

// ---- hint ------------------------------------------------------------------------------

TEST(RestoreDownHint, NamesTheCopyTheTargetAndTheOptions) {
  using Hint = MyHtmlHintShowStr;
  TVstRestoreDownData data;
  data.NodeType = RestoreDownNodeType::Network;
  data.OwnerPcName = "Ann";
  data.RestorePath = "/home/ann/<Photos>";
  data.SavePath = "/home/ann/Restored";
  data.FileCount = 12345;
  EXPECT_EQ(RestoreDownFaceReadUtil::ReadHintStr(data),
            Hint::getHintRow("Backup Copy", "Ann ( /home/ann/<Photos> )") + "<br />" +
                Hint::getHintRow("Retore to", "My Computer ( /home/ann/Restored )") + "<br />" +
                Hint::getHintRow("File Quantity", "12,345"));
  // The expected text above is built with the same getHintRow, so it would match even without
  // escaping. This line checks separately that the angle brackets of a path do not end up as
  // markup.
  EXPECT_NE(RestoreDownFaceReadUtil::ReadHintStr(data).find("&lt;Photos&gt;"), std::string::npos);

  data.IsEncrypt = true;
  data.IsDeleted = true;
  // An unknown count drops the "File Quantity" row altogether; the two options that are set now
  // follow the target.
  data.FileCount = -1;
  EXPECT_EQ(RestoreDownFaceReadUtil::ReadHintStr(data),
            Hint::getHintRow("Backup Copy", "Ann ( /home/ann/<Photos> )") + "<br />" +
                Hint::getHintRow("Retore to", "My Computer ( /home/ann/Restored )") + "<br />" +
                Hint::getHintRow("Encrypted", "Yes") + "<br />" +
                Hint::getHintRow("Deleted Files", "Yes"));

  data.NodeType = RestoreDownNodeType::Error;
  EXPECT_EQ(RestoreDownFaceReadUtil::ReadHintStr(data), "");
}

TEST_F(RestoreDownFaceTest, EveryCellOfAJobRowCarriesItsHint) {
  PostAddLocal(LocalJob, true, 1, 1000);
  RunPosted();
  const TViewNode *job = Views.FindJob(LocalJob);
  const std::string hint = RestoreDownFaceReadUtil::ReadHintStr(Row(LocalJob));
  // The expected hint comes from the same function the cells use, so an empty one on both sides
  // would pass unnoticed.
  ASSERT_FALSE(hint.empty());
  for (int column = 0; column < Views.VstRestoreDown.ColumnCount(); ++column)
    EXPECT_EQ(Views.VstRestoreDown.Cell(job, column).Hint, hint) << column;
}

// ---- run buttons and speed hint ---------------------------------------------------------

TEST_F(RestoreDownFaceTest, TheRunButtonsFollowTheWorker) {
  // The calls are compared in order. Ending a run turns "again" on only with a selection, while a
  // stop by the user turns "start" on and leaves "again" alone even though a job is selected.
  struct TCase {
    const char *Name;
    std::function<void()> Post;
    bool HasSelection;
    Texts Calls;
  };
  const std::vector<TCase> cases = {
      {"started",
       [&] { PostFace<TRestoreDownStartFace>(); },
       false,
       {"again off", "start off", "stop on", "split on"}},
      {"ended, nothing selected",
       [&] { PostFace<TRestoreDownStopFace>(); },
       false,
       {"split off", "stop off", "start off"}},
      {"ended with a selection",
       [&] { PostFace<TRestoreDownStopFace>(); },
       true,
       {"split off", "stop off", "start off", "again on"}},
      {"stopped by the user",
       [&] { PostFace<TRestoreDownPauseFace>(); },
       true,
       {"stop off", "start on"}},
  };
  for (const auto &c : cases) {
    Controls.Calls.clear();
    Controls.HasJobSelection = c.HasSelection;
    c.Post();
    RunPosted();
    EXPECT_EQ(Controls.Calls, c.Calls) << c.Name;
  }
}

// Units step by 1024: 2097152 is 2 * 1024 * 1024 and gives "2 MB/s", 102400 gives "100 KB/s", and
// 512 stays in bytes. With IsLimit false the number is ignored.
TEST_F(RestoreDownFaceTest, TheSpeedHintSaysTheLimitOrUnlimited) {
  struct TCase {
    bool IsLimit;
    int64_t LimitSpeed;
    std::string Hint;
  };
  const std::string label = "<font color=\"#3568BB\"><b> Network Restore Speed </b></font>: ";
  const std::vector<TCase> cases = {
      {false, 2097152, label + "Unlimited"},
      {true, 2097152, label + "Limit to 2 MB/s"},
      {true, 102400, label + "Limit to 100 KB/s"},
      {true, 512, label + "Limit to 512 B/s"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(TRestoreSpeedLimitFace::getSpeedHint(c.IsLimit, c.LimitSpeed), c.Hint);
    // The same text has to reach the button through the queue, not just come out of the static
    // function.
    PostFace<TRestoreSpeedLimitFace>(c.IsLimit, c.LimitSpeed);
    RunPosted();
    EXPECT_EQ(Controls.SpeedHint, c.Hint);
  }
}

} // namespace
} // namespace vm
