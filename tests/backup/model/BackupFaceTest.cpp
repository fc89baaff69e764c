// The backup tree's run-state faces, texts, icons and hints, and the state
// of the tool bar and the log window, driven by the faces themselves where
// no operation queues them yet.

#include "tests/backup/model/BackupTestSupport.h"

#include "foundation/MySize.h"
#include "foundation/MyString.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// Counts the repaints of rows.
class TChangeCounter final : public TViewTreeListener {
public:
  // The structural callbacks stay empty, so inserting or removing rows never touches Changed. It
  // counts RowChanged calls alone.
  void RowsAboutToBeInserted(TViewNode *, int, int) override {}
  void RowsInserted() override {}
  void RowsAboutToBeRemoved(TViewNode *, int, int) override {}
  void RowsRemoved() override {}
  void RowChanged(TViewNode *) override { ++Changed; }
  void LayoutAboutToBeChanged() override {}
  void LayoutChanged() override {}
  int Changed = 0;
};

// Each test starts with one local destination holding one backup item. Both are made through the
// user API, and World.RunAll() follows so that their rows are in the tree before a test looks them
// up.
class BackupFace : public ::testing::Test {
public:
  // World takes a path inside Folder, so Folder has to be declared before it. The reverse order of
  // destruction then ends World while its folder still exists.
  BackupFace() : World(Folder / "MyInfo.dat") {
    Local = Folder / "dest";
    Source = Folder / "src";
    std::filesystem::create_directories(Local);
    std::filesystem::create_directories(Source);
    DesItemUserApi::AddLocalItem(Local);
    TBackupConfigInfo config;
    config.SetScheduleInfo(0, 0, 0);
    BackupItemUserApi::AddItem(Local, Source, config);
    World.RunAll();
  }

  // Builds the face from the arguments and runs it at once on the calling thread, without any
  // queue. TFace can't be deduced here, so callers name it: Run<TStopBackupFace>().
  template <class TFace, class... TArgs> void Run(TArgs &&...args) {
    TFace face(std::forward<TArgs>(args)...);
    face.Update();
  }
  // Takes a face that the test has already filled through its setters. It can't be picked for
  // Run<TFrmBackupCompletedHintFace>(params), because a non-const reference to the face doesn't
  // bind to a THintParams, so that call goes to the overload above.
  template <class TFace> void Run(TFace &face) { face.Update(); }

  TViewTree<TVstBackupData> &Tree() { return World.Roots.Views.VstBackup; }
  // Row keys run from the destination down to the source path. The row is looked up afresh on each
  // call, and FindPath gives nullptr when it is gone, so Item() and EditItem() may only be used
  // while the item's row exists.
  TViewNode *ItemNode() { return Tree().FindPath({Local, Source}); }
  const TVstBackupData &Item() { return *Tree().Data(ItemNode()); }
  // The tree hands out const data, and the cast lets a test set up a state directly. Such a write
  // passes by the faces, so no listener hears of it.
  TVstBackupData &EditItem() { return const_cast<TVstBackupData &>(Item()); }
  TBackupToolbarState &Bar() { return World.Roots.Views.Toolbar; }

  test::TTempFolder Folder;
  test::TBackupWorld World;
  std::string Local, Source;
};

// Several flags can be set at once, and the table fixes which one wins. Completed comes before a
// busy destination, and a busy destination comes before a missing source. Text and icon must pick
// the same rule.
TEST_F(BackupFace, ItemStatusTextsAndIconsFollowTheFirstMatchingRule) {
  struct TCase {
    std::string Name;
    std::function<void(TVstBackupData &)> Set;
    std::string Text;
    int32_t Icon;
  };
  const int64_t fiveGiB = 5 * MySize::GB;
  const std::vector<TCase> cases = {
      {"empty item, never run", [](TVstBackupData &) {}, "Incompleted",
       BackupImage::FileIncompleted},
      {"part done", [](TVstBackupData &d) { d.Percentage = 30; }, "Incompleted ( 30 % )",
       BackupImage::FileIncompleted},
      {"waiting", [](TVstBackupData &d) { d.NodeStatus = "Waiting"; }, "Waiting",
       BackupImage::Waiting},
      {"analysing", [](TVstBackupData &d) { d.NodeStatus = "Analyzing"; }, "Analyzing",
       BackupImage::Analyze},
      {"analysed count",
       [](TVstBackupData &d) {
         d.NodeStatus = "Analyzing";
         // With a count, the text changes from the bare status to a number with thousands
         // separators, so 12345 becomes "12,345".
         d.AnalyizeCount = 12345;
       },
       "Analyzing 12,345 Files", BackupImage::Analyze},
      {"backing up without speed",
       [](TVstBackupData &d) {
         d.NodeStatus = "Backuping";
         d.Percentage = 40;
       },
       "Backuping   40 %", BackupImage::UpLoading},
      {"a speed beyond 32 bits",
       [fiveGiB](TVstBackupData &d) {
         // 5 GB is 5368709120, above the 32-bit limit of 4294967296. Cut to 32 bits it would be
         // 1073741824 and read as 1 GB/s. At 100 % the text is the speed alone, with no percentage
         // behind it.
         d.NodeStatus = "Backuping";
         d.Speed = fiveGiB;
         d.Percentage = 100;
       },
       MySize::getSpeedStr(fiveGiB), BackupImage::UpLoading},
      {"source missing", [](TVstBackupData &d) { d.IsExist = false; }, "Not Exist",
       BackupImage::LoadedError},
      {"destination busy", [](TVstBackupData &d) { d.IsDesBusy = true; d.IsExist = false; },
       "Destination Busy", BackupImage::Waiting},
      {"completed",
       [](TVstBackupData &d) {
         // The busy flag is set as well, to show that a completed item keeps its text while its
         // destination is busy.
         d.IsCompleted = true;
         d.IsDesBusy = true;
       },
       "Backup Completed", BackupImage::FileCompleted},
  };
  for (const auto &c : cases) {
    // Each case changes its own copy of the fixture item, so no flag carries over into the next
    // case or into the tree.
    TVstBackupData d = Item();
    c.Set(d);
    EXPECT_EQ(VstBackupUtil::getBackupStatus(d), c.Text) << c.Name;
    EXPECT_EQ(VstBackupUtil::getBackupStatusIcon(d), c.Icon) << c.Name;
  }
  EXPECT_EQ(MySize::getSpeedStr(fiveGiB), "5 GB/s");
}

TEST_F(BackupFace, RunStateFacesChangeTheItemRowAndSkipMissingRows) {
  auto &tree = Tree();
  TViewCell status = tree.Cell(ItemNode(), 6);
  EXPECT_EQ(status.Text, "Incompleted") << "an empty item counts as 100 %";

  TBackupItemSetSpaceInfoFace space(Local, Source);
  // The item gets 1000 bytes to back up with none done, which makes the percentages below easy to
  // follow: 5 bytes are 0.5 %, and 500 bytes are 50 %.
  space.SetSpaceInfo(3, 1000, 0);
  Run(space);
  TBackupItemSetStatusFace backing(Local, Source);
  backing.SetBackupItemStatus("Backuping");
  Run(backing);
  Run<TBackupItemSetIsBackupingFace>(Local, Source, true);
  TBackupItemSetSpeedFace speed(Local, Source);
  speed.SetSpeed(2048);
  Run(speed);

  TChangeCounter counter;
  // The counter is attached only now, so the repaints caused by the setup faces above aren't
  // counted.
  tree.AddListener(&counter);
  TBackupItemSetAddCompletedSpaceFace tiny(Local, Source);
  // 5 of 1000 bytes is 0.5 %, which shows as 0 % just as before, so the row needs no repaint. The
  // bytes must still be added, as the total of 500 further down proves.
  tiny.SetAddCompletedSpace(5);
  Run(tiny);
  EXPECT_EQ(counter.Changed, 0) << "0 % stays 0 %: no repaint";
  TBackupItemSetAddCompletedSpaceFace more(Local, Source);
  // 5 + 495 = 500 of 1000 bytes. The shown figure goes from 0 % to 50 %, which is worth exactly
  // one repaint.
  more.SetAddCompletedSpace(495);
  Run(more);
  EXPECT_EQ(counter.Changed, 1);
  // The counter is a local while the tree belongs to the fixture, so it is taken off the tree
  // before it goes out of scope.
  tree.RemoveListener(&counter);
  EXPECT_EQ(Item().CompletedSize, 500);
  EXPECT_EQ(tree.Cell(ItemNode(), 6).Text, "2 KB/s   50 %");
  EXPECT_EQ(tree.Cell(ItemNode(), 5).Text, "50 %");

  // A failed file appears below the item, with its own percentage.
  TBackupItemErrorAddFace error(Local, Source);
  // 50 of the file's 200 bytes were done, hence the 25 % in column 5, while column 2 shows the
  // full 200 B. The row's key is the full file path, one level below the source.
  error.SetErrorInfo(Source + "/bad.txt", "Cannot read", 200, 50);
  Run(error);
  TViewNode *errorNode = tree.FindPath({Local, Source, Source + "/bad.txt"});
  ASSERT_NE(errorNode, nullptr);
  EXPECT_EQ(tree.Data(errorNode)->NodeType, BackupNodeType::ErrorItem);
  EXPECT_EQ(tree.Cell(errorNode, 5).Text, "25 %");
  EXPECT_EQ(tree.Cell(errorNode, 6).Text, "Cannot read");
  EXPECT_EQ(tree.Cell(errorNode, 6).ImageIndex, BackupImage::LoadedError);
  EXPECT_EQ(tree.Cell(errorNode, 2).Text, "200 B");

  // Completion.
  Run<TBackupItemSetIsBackupingFace>(Local, Source, false);
  Run<TBackupItemSetIsCompletedFace>(Local, Source, true);
  TBackupItemSetLastSyncTimeFace last(Local, Source);
  // The cell shows month, day, hour and minute, without the year: "03-05  14:07".
  last.SetLastSyncTime(TDateTime::Encode(2024, 3, 5, 14, 7));
  Run(last);
  EXPECT_EQ(tree.Cell(ItemNode(), 6).Text, "Backup Completed");
  EXPECT_EQ(tree.Cell(ItemNode(), 3).Text, "03-05  14:07");
  EXPECT_EQ(tree.Cell(ItemNode(), 4).Text, "") << "no automatic re-sync";
  TBackupItemSetAutoSyncFace autoSync(Local, Source);
  // Column 4 stays blank until automatic sync is switched on. With it on and the values 0 and 1,
  // the cell reads "Manual" and not a time.
  autoSync.SetAutoSyncInfo(true, 0, 1);
  Run(autoSync);
  EXPECT_EQ(tree.Cell(ItemNode(), 4).Text, "Manual");

  // The failed file is the item's only child, so a child count of zero shows that its row was
  // removed.
  Run<TBackupItemErrorClearFace>(Local, Source);
  EXPECT_EQ(ItemNode()->ChildCount(), 0);

  // Faces for rows that are not there change nothing.
  TBackupItemErrorAddFace lost(Local, "/nowhere");
  // The destination exists and only the source is unknown, so this also shows that the face
  // doesn't create the item row it would need as a parent.
  lost.SetErrorInfo("/nowhere/x", "e", 1, 0);
  Run(lost);
  // False is passed on purpose. The real item is completed by now, so a change that landed on the
  // wrong row would turn its flag off and fail the last check.
  Run<TBackupItemSetIsCompletedFace>("/no/des", Source, false);
  EXPECT_EQ(tree.FindPath({Local, "/nowhere"}), nullptr);
  EXPECT_TRUE(Item().IsCompleted);
}

TEST_F(BackupFace, TheHintEscapesEveryValueAndKeepsItsBlocks) {
  TVstBackupData &d = EditItem();
  // The markup sits in three user-supplied values: the path, the password hint and a filter mask.
  // Each of them must come out escaped, or it would be read as part of the hint's own HTML.
  d.MainName = Source + "/<b>a&b</b>";
  d.PasswordHint = "x < y";
  d.IsEncrypted = true;
  d.IsSaveDeleted = true;
  d.SaveDeletedCount = 3;
  // Type 4 is the weekly schedule. Its first value is the day and its second the hour, so 2 and 9
  // become "Tuesday" and "9:00".
  d.ScheduleType = 4;
  d.ScheduleValue1 = 2;
  d.ScheduleValue2 = 9;
  d.FileCount = 1500;
  d.IncludeFilterStr = FileFilterUtil::getFilterStr({{"Mask", "*<i>.doc"}});
  d.ExcludeFilterStr = FileFilterUtil::getFilterStr({{"Mask", "*.tmp"}});
  std::string hint = VstBackupUtil::getBackupHintStr(Tree(), ItemNode(), World.Clock);
  EXPECT_EQ(hint.find("<b>a&b</b>"), std::string::npos);
  EXPECT_NE(hint.find("&lt;b&gt;a&amp;b&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(hint.find("x &lt; y"), std::string::npos);
  EXPECT_NE(hint.find("*&lt;i&gt;.doc"), std::string::npos);
  using H = MyHtmlHintShowStr;
  // The blocks in their order, each ended by a blank line.
  std::vector<std::string> parts = {
      H::getHintRowNext("Backup To", "My Computer( " + Local + " )"),
      H::getHintRowNext("File Quantity", "1,500"),
      "<br />" + H::getHintRowNext("Backup Schedule", "Once a week"),
      H::getHintRowNext("What day", "Tuesday") + H::getHintRowNext("What hour", "9:00"),
      H::getHintRowNext("Next Scheduled Backup", ""),
      "<br />" + H::getHintRowNext("Keep Deleted/Replaced Files", "Yes") +
          H::getHintRowNext("Keep Versions", "3") + "<br />" +
          H::getHintRowNext("Encrypted", "Yes") + H::getHintRowNext("Password Hints", "x < y"),
      "<br />" + H::getHintRowNext("Include Filter", "") + "*&lt;i&gt;.doc" + "<br /><br />" +
          H::getHintRowNext("Exclude Filter", "") + "*.tmp",
  };
  // Each search starts where the last match ended, so the parts must come in this order. A part
  // that occurs only earlier in the hint isn't found.
  size_t at = 0;
  for (const auto &part : parts) {
    // The next-run row is compared by its label only.
    std::string probe = part.substr(0, part.find("</font>: ") + 9);
    // The value of the next-run row depends on the clock, so for that row the probe stops after
    // "</font>: ", which is 9 characters long. The other parts are compared in full.
    if (part.find("Next Scheduled") == std::string::npos)
      probe = part;
    size_t found = hint.find(probe, at);
    ASSERT_NE(found, std::string::npos) << probe << "\nin\n" << hint;
    at = found + probe.size();
  }
  EXPECT_EQ(at, hint.size()) << "the exclude filter text ends the hint";
  // The hint describes items, so a destination row yields an empty text.
  EXPECT_EQ(VstBackupUtil::getBackupHintStr(Tree(), Tree().FindChild(Tree().Root(), Local)), "");
}

// The missing rows come at the head of the hint, the source before the destination, and one break
// closes them however many there are.
TEST_F(BackupFace, ANotExistHintSaysWhatIsMissing) {
  using H = MyHtmlHintShowStr;
  const std::string source = H::getHintRowNext("Not Exist", TBackupNodeGetHintStr::MissingSourceText);
  const std::string des = H::getHintRowNext("Not Exist", TBackupNodeGetHintStr::MissingDesText);
  struct TCase {
    const char *Name;
    bool SourceExists, DesExists;
    std::string Head;
  };
  const TCase cases[] = {
      {"both there", true, true, ""},
      {"source missing", false, true, source + "<br />"},
      {"destination missing", true, false, des + "<br />"},
      {"both missing", false, false, source + des + "<br />"},
  };
  // The flag is written straight into the destination's row, since the item's hint reads the state
  // of its parent too.
  auto &desRow = const_cast<TVstBackupData &>(*Tree().Data(Tree().FindChild(Tree().Root(), Local)));
  for (const auto &c : cases) {
    EditItem().IsExist = c.SourceExists;
    desRow.IsExist = c.DesExists;
    std::string hint = VstBackupUtil::getBackupHintStr(Tree(), ItemNode(), World.Clock);
    // The head is whatever stands before the "My Files" row. With nothing missing that row is at
    // position 0 and the head is empty. If the row weren't found, the whole hint would be compared
    // and the case would fail.
    EXPECT_EQ(hint.substr(0, hint.find(H::getHintRowNext("My Files", Item().MainName))), c.Head)
        << c.Name;
  }
}

TEST_F(BackupFace, RunAllJobsFollowsTheItemsAlsoWhenTheirDestinationGoes) {
  EXPECT_TRUE(Bar().IsBackupAllVisible);
  // Only the destination is removed by name. Its items go with it, so the button must vanish
  // without a separate removal of the item.
  DesItemUserApi::RemoveLocalItem(Local);
  World.RunAll();
  EXPECT_FALSE(Bar().IsBackupAllVisible);
  EXPECT_FALSE(Bar().IsBackupItemShow);
  // The next first item shows it again.
  DesItemUserApi::AddLocalItem(Local);
  BackupItemUserApi::AddItem(Local, Source, TBackupConfigInfo());
  World.RunAll();
  EXPECT_TRUE(Bar().IsBackupAllVisible);
}

TEST_F(BackupFace, TheSelectionButtonsFollowTheFocusedRow) {
  auto &views = World.Roots.Views;
  const std::string network = "PC000001:/srv/store";
  // The network destination has a row of its own, but its path lies on another PC. That is why the
  // table expects the explorer button to be off for it and on for the local one.
  DesItemAppApi::AddNetworkItem(network, 1000);
  auto error = std::make_unique<TBackupItemErrorAddFace>(Local, Source);
  // This puts a failed-file row below the job, which the table needs as a focus target.
  error->SetErrorInfo(Source + "/a.txt", "Cannot Read", 4, 0);
  error->Update();
  World.RunAll();
  // Job stands for both the options and the log button, which go together. Remove has no column,
  // because it follows HasSelection alone and stays on even when the focused row is gone.
  struct TCase {
    std::string Name;
    bool HasSelection;
    TList Focused;
    bool Running;
    bool Run, Job, Explorer;
  };
  const std::vector<TCase> cases = {
      {"job focused", true, {Local, Source}, false, true, true, true},
      {"running job focused", true, {Local, Source}, true, false, true, true},
      {"destination focused", true, {Local}, false, false, false, true},
      {"network destination focused", true, {network}, false, false, false, false},
      {"failed file focused", true, {Local, Source, Source + "/a.txt"}, false, false, false, true},
      {"nothing selected", false, {Local, Source}, false, false, false, false},
      {"focused row gone", true, {Local, "/gone"}, false, false, false, false},
  };
  for (const auto &c : cases) {
    // The running flag is written before the selection is set, so it is in place when the buttons
    // are worked out.
    EditItem().IsBackuping = c.Running;
    views.SetBackupSelection(c.HasSelection, c.Focused);
    EXPECT_EQ(Bar().IsBackupSelectedEnabled, c.Run) << c.Name;
    EXPECT_EQ(Bar().IsOptionsEnabled, c.Job) << c.Name;
    EXPECT_EQ(Bar().IsShowLogEnabled, c.Job) << c.Name;
    EXPECT_EQ(Bar().IsExplorerEnabled, c.Explorer) << c.Name;
    EXPECT_EQ(Bar().IsRemoveEnabled, c.HasSelection) << c.Name;
  }
  EditItem().IsBackuping = false;

  // The run buttons through a run, with the job focused.
  views.SetBackupSelection(true, {Local, Source});
  // Starting a run swaps "run all" for an enabled stop button and blocks the run of a single job,
  // although the focused job isn't marked as running yet.
  Run<TStartBackupFace>();
  EXPECT_FALSE(Bar().IsBackupSelectedEnabled);
  EXPECT_FALSE(Bar().IsBackupAllVisible);
  EXPECT_TRUE(Bar().IsBackupStopVisible && Bar().IsBackupStopEnabled);
  Run<TBackupItemSetIsBackupingFace>(Local, Source, true);
  EXPECT_FALSE(Bar().IsBackupSelectedEnabled);
  Run<TPauseBackupFace>();
  EXPECT_FALSE(Bar().IsBackupStopVisible);
  EXPECT_TRUE(Bar().IsBackupStartVisible);
  // The job has to stop running before the stop face is run. A focused job that still runs keeps
  // its run button off, as the table above shows.
  Run<TBackupItemSetIsBackupingFace>(Local, Source, false);
  Run<TStopBackupFace>();
  EXPECT_TRUE(Bar().IsBackupAllVisible);
  EXPECT_TRUE(Bar().IsBackupSelectedEnabled);
  // A selected destination row is no reason to offer "Run This Job".
  views.SetBackupSelection(true, {Local});
  Run<TStopBackupFace>();
  EXPECT_FALSE(Bar().IsBackupSelectedEnabled);
}

TEST_F(BackupFace, LogWindowNoticeAndSpeedFaces) {
  auto &views = World.Roots.Views;
  Run<TLogFileStartFace>();
  EXPECT_TRUE(views.BackupLog.IsProgressTimerOn);
  EXPECT_FALSE(views.BackupLog.IsStatusVisible);
  struct TCase {
    std::function<void()> Run;
    std::string Text;
  };
  for (const auto &c : std::vector<TCase>{
           {[] { TLogFileBusyFace().Update(); }, "Backup Destination PC Busy"},
           {[] { TLogFileNotConnFace().Update(); }, "Cannot Connect to Backup Destination PC"},
           {[] { TLogFileNotExistFace().Update(); }, "Backup file not exist"}}) {
    // The flag is cleared before each face, so a face that failed to show the status can't pass on
    // what the one before it left behind.
    views.BackupLog.IsStatusVisible = false;
    c.Run();
    EXPECT_EQ(views.BackupLog.StatusText, c.Text);
    EXPECT_TRUE(views.BackupLog.IsStatusVisible);
  }
  Run<TLogFileStopFace>();
  EXPECT_FALSE(views.BackupLog.IsProgressTimerOn);
  EXPECT_FALSE(views.BackupLog.IsProgressVisible);
  // Page -1 is never passed by the face, so reading 1 afterwards proves that the callback was
  // called.
  int page = -1;
  views.EnterMainPage = [&page](int p) { page = p; };
  Run<TLogFileStartRestore>();
  EXPECT_FALSE(views.BackupLog.IsWindowVisible);
  EXPECT_EQ(page, 1);

  std::vector<THintParams> shown;
  bool hintsOn = false;
  // The switch is captured by reference, so flipping hintsOn later changes the answer without
  // installing the callback again.
  views.IsShowHint = [&hintsOn] { return hintsOn; };
  views.ShowBackupCompleted = [&shown](const THintParams &p) { shown.push_back(p); };
  THintParams params{Local, Source, "My Computer", 2, {"a", "b"}};
  Run<TFrmBackupCompletedHintFace>(params);
  EXPECT_TRUE(shown.empty()) << "hints off";
  hintsOn = true;
  Run<TFrmBackupCompletedHintFace>(params);
  // Exactly one entry means that the hint refused earlier was dropped and not kept for later.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].BackupFileList, (TList{"a", "b"}));

  // The limit is handed over in bytes, 3 * 1048576, and shown as "3 MB/s". Both faces run before
  // the checks, which cover the hint and the caption together.
  Run<TBackupSpeedLimitFace>(true, 3 * MySize::MB);
  Run<TMainBackupSpeedLimitFace>(true);
  EXPECT_EQ(Bar().SpeedHint,
            MyHtmlHintShowStr::getHintRow("Network Backup Speed", "Limit to 3 MB/s"));
  EXPECT_EQ(Bar().SpeedCaption, "Speed ( Limited )");
  Run<TBackupSpeedLimitFace>(false, 0);
  Run<TMainBackupSpeedLimitFace>(false);
  EXPECT_EQ(Bar().SpeedHint, MyHtmlHintShowStr::getHintRow("Network Backup Speed", "Unlimited"));
  EXPECT_EQ(Bar().SpeedCaption, "Speed");
}

TEST_F(BackupFace, DestinationStatusAndIcon) {
  TVstBackupData d = *Tree().Data(Tree().FindChild(Tree().Root(), Local));
  // A negative figure means that the space isn't known: no text and icon 0, and not "0 available".
  d.AvailableSpace = -1;
  EXPECT_EQ(VstBackupUtil::getDesStatus(d), "");
  EXPECT_EQ(VstBackupUtil::getDesStatusIcon(d), 0) << "no space figure";
  d.AvailableSpace = 2 * MySize::GB;
  EXPECT_EQ(VstBackupUtil::getDesStatus(d), "2 GB Available");
  EXPECT_EQ(VstBackupUtil::getDesStatusIcon(d), BackupImage::NetworkSpace);
  // The 2 GB figure is still set, so this shows that the lack of space takes precedence over it in
  // both text and icon.
  d.IsLackSpace = true;
  EXPECT_EQ(VstBackupUtil::getDesStatus(d), "Space Insufficient");
  EXPECT_EQ(VstBackupUtil::getDesStatusIcon(d), BackupImage::LoadedError);
}

} // namespace
} // namespace vm
