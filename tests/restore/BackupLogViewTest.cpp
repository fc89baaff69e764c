// The backup-log window without widgets: its rows, pages, buttons, search,
// previews and restores of logged versions.

#include "restore/BackupLogView.h"

#include "foundation/MyFileUtil.h"
#include "restore/RestorePreviewWindow.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vm {
namespace {

using TKind = TBackupLogRequestQueue::TKind;

// Holds its own copy of the parameters, so a test can check a request after the view has moved on
// to another row.
struct TRequest {
  TKind Kind;
  TBackupLogReadParams Params;
};

// Takes the place of the installed request queue for the life of a test. Requests are kept in call
// order and nothing is carried out, so a test sees exactly what the view asked for.
class TRecordingQueue final : public TBackupLogRequestQueue {
public:
  TRecordingQueue() { TBackupLogRequestQueue::Install(this); }
  // Uninstalls itself, or the next user of the queue would reach a destroyed object.
  ~TRecordingQueue() override { TBackupLogRequestQueue::Install(nullptr); }
  void AddLogPathInfo(TKind Kind, const TBackupLogReadParams &Params) override {
    Requests.push_back({Kind, Params});
  }
  std::vector<TRequest> Requests;
};

// Opens and closes at once and keeps what it was given: files, position and owner. The view finds
// out through isOpen() whether a Show() had any effect.
class TFakePreviewWindow final : public TRestorePreviewWindow {
public:
  bool IsAvailable() const override { return Available; }
  bool isOpen() const override { return Open; }
  // The number is raised before it is returned: starting from 40, the first file gets 41 and the
  // second 42. The preview test expects the same numbers in the queued requests.
  uint64_t SetPreviewFile(const std::string &FilePath) override {
    Files.push_back(FilePath);
    return ++Generation;
  }
  void SetIniPosition(const TWindowRect &Rect, TWindowHandle Owner) override {
    Position = Rect;
    OwnerSeen = Owner;
    Show();
  }
  // A window system that does not show the window leaves it closed.
  void Show() override { Open = !IsShowRefused; }
  // Open is cleared before the notice runs, so a handler that asks isOpen() already sees a closed
  // window. The notice runs even when the window was not open.
  void Close() override {
    Open = false;
    if (Notice)
      Notice();
  }
  void SetClosedNotice(std::function<void()> notice) override { Notice = std::move(notice); }

  bool Available = true;
  bool Open = false;
  bool IsShowRefused = false;
  TWindowHandle OwnerSeen = 0;
  uint64_t Generation = 40;
  std::vector<std::string> Files;
  TWindowRect Position;
  std::function<void()> Notice;
};

constexpr TWindowHandle LogWindow = 77;
// Day1 is the later of the two days. Tests that use both add Day1 first, which puts the newest
// date on top.
const TDateTime Day1 = TDateTime::Encode(2026, 3, 9);
const TDateTime Day2 = TDateTime::Encode(2026, 3, 8);
const TDateTime FileTime = TDateTime::Encode(2026, 3, 1, 10, 0, 0);

class BackupLogView : public ::testing::Test {
protected:
  BackupLogView() {
    // IsLocal is read at each call, not captured as a value, so a test can switch from local to
    // network requests halfway through.
    View.IsLocalDes = [this](const std::string &) { return IsLocal; };
    View.SetItemInfo("/mnt/backup", "/home/ann/docs");
  }

  // Indexes follow the order in which rows were added, and rows hidden by a search still count.
  TViewNode *Date(int i) const { return View.VstBackupLog.Root()->Child(i); }
  TViewNode *File(int date, int i) const { return Date(date)->Child(i); }
  const TVstBackupLogData &Row(const TViewNode *node) const {
    return *View.VstBackupLog.Data(node);
  }
  std::string Cell(const TViewNode *node, int column) const {
    return View.VstBackupLog.Cell(node, column).Text;
  }
  // A count of -1 stands for the number of names. A larger one makes a date that claims more files
  // than it lists, such as 130 files with two names.
  void AddDate(TDateTime day, const std::vector<std::string> &names, int count = -1) {
    View.AddCompletedDate(day, count < 0 ? static_cast<int32_t>(names.size()) : count);
    // Files go below the date added last, so the date row has to exist first. AddHours(9.5) makes
    // the backup time 09:30, which the row test reads as "03-09 09:30".
    for (const auto &name : names)
      View.AddCompleted("/home/ann/docs/" + name, FileTime, day.AddHours(9.5));
  }

  bool IsLocal = true;
  TFakePreviewWindow Window;
  TRecordingQueue Queue;
  // Declared last: Window and the installed Queue exist before the view is built, and they are
  // destroyed after it.
  vm::TBackupLogView View{Window};
};

TEST_F(BackupLogView, RowsOfDatesFilesAndFailedFiles) {
  EXPECT_EQ(View.State.Caption, "docs Logs");
  View.SetItemInfo("/mnt/backup", "/");
  EXPECT_EQ(View.State.Caption, "/ Logs") << "a root is named by its whole path";

  View.AddCompleted("/before/any/date", FileTime, FileTime);
  EXPECT_EQ(View.VstBackupLog.Root()->ChildCount(), 0) << "a file needs a date above it";
  AddDate(Day1, {"a.txt", "b.txt"}, 130);
  // Adds the "..." row behind the two files, so it is child 2 of the date.
  View.AddMoreCompleted();
  View.AddIncompleted("/home/ann/docs/locked.db");

  const TVstBackupLogData &date = Row(Date(0));
  EXPECT_EQ(date.NodeType, "Date");
  EXPECT_FALSE(date.ShowName.empty());
  // The text shows the count passed in, 130, not the two rows that were added.
  EXPECT_EQ(date.Directory, "130 files");
  EXPECT_TRUE(date.IsBold);
  EXPECT_EQ(Cell(Date(0), 2), "");
  const TVstBackupLogData &file = Row(File(0, 0));
  EXPECT_EQ(file.NodeType, "File");
  EXPECT_EQ(file.ShowName, "a.txt");
  EXPECT_EQ(file.Directory, "/home/ann/docs");
  EXPECT_EQ(file.FilePath, "/home/ann/docs/a.txt");
  EXPECT_EQ(file.FileTime, FileTime);
  EXPECT_EQ(Cell(File(0, 0), 2), "03-09 09:30");
  const TVstBackupLogData &more = Row(File(0, 2));
  EXPECT_EQ(more.NodeType, "Total");
  EXPECT_EQ(more.ShowName, "...");
  EXPECT_EQ(more.Directory, "");
  EXPECT_EQ(more.MainIcon, -1);
  ASSERT_EQ(View.VstIncompleted.Root()->ChildCount(), 1);
  EXPECT_EQ(View.VstIncompleted.Cell(View.VstIncompleted.Root()->Child(0), 0).Text, "locked.db");
  EXPECT_EQ(View.VstIncompleted.Cell(View.VstIncompleted.Root()->Child(0), 1).Text,
            "/home/ann/docs");

  View.ClearItems();
  EXPECT_EQ(View.VstBackupLog.Root()->ChildCount(), 0);
  EXPECT_EQ(View.VstIncompleted.Root()->ChildCount(), 0);
  EXPECT_EQ(View.getIncompletedCount(), 0);
}

TEST_F(BackupLogView, TabsShowOnlyWithFailedFilesAndTheirPageOpensFirst) {
  AddDate(Day1, {"a.txt"});
  View.ShowLog();
  EXPECT_FALSE(View.State.IsTabsVisible);
  EXPECT_FALSE(View.State.IsIncompletedPage);

  for (const char *path : {"/x/1", "/x/2", "/x/3"})
    View.AddIncompleted(path);
  // The tabs and the opening page are worked out anew at each ShowLog(), so rows added since the
  // last call count from here on.
  View.ShowLog();
  EXPECT_TRUE(View.State.IsTabsVisible);
  EXPECT_TRUE(View.State.IsIncompletedPage);
  EXPECT_EQ(View.State.IncompletedCaption, "Incompleted (3)");

  View.ClearItems();
  View.ShowLog();
  EXPECT_FALSE(View.State.IsTabsVisible) << "the next log starts from none";
}

TEST_F(BackupLogView, ADateOfFiveFilesStartsExpandedOneOfSixCollapsed) {
  AddDate(Day1, {"1", "2", "3", "4", "5"});
  AddDate(Day2, {"1", "2", "3", "4", "5", "6"});
  EXPECT_TRUE(Row(Date(0)).IsExpanded);
  EXPECT_FALSE(Row(Date(1)).IsExpanded);

  // Expanding or collapsing everything overrides the five-file rule in both directions: the date
  // of six opens, then the date of five closes.
  View.ExpandAll(true);
  EXPECT_TRUE(Row(Date(1)).IsExpanded);
  View.ExpandAll(false);
  EXPECT_FALSE(Row(Date(0)).IsExpanded);
  EXPECT_FALSE(Row(Date(1)).IsExpanded);
}

// Both directions of a time difference are tried, because an older file on disk is as much a
// change as a newer one. The cases at 4 and 6 seconds enclose the tolerance.
TEST_F(BackupLogView, RestoreIsOfferedWhenTheFileChangedOrWentExplorerWhenItIsTheLoggedOne) {
  test::TTempFolder folder;
  struct TCase {
    const char *Name;
    double SecondsLater; // the file's time against the logged one
    bool IsDeleted;
    bool Restore;
    bool Explorer;
  };
  const TCase cases[] = {
      {"the logged version", 0, false, false, true},
      {"4 seconds later still counts as the same", 4, false, false, true},
      {"6 seconds newer", 6, false, true, false},
      {"6 seconds older", -6, false, true, false},
      {"deleted", 0, true, true, false},
  };
  // All five cases go below one date, so child i of that date belongs to cases[i].
  View.AddCompletedDate(Day1, 5);
  for (const auto &c : cases) {
    const std::string path = folder / c.Name;
    // A deleted case never gets a file on disk, but its row is still logged below.
    if (!c.IsDeleted) {
      std::ofstream(path) << "text";
      // The offset is passed in minutes: 6 seconds become 0.1, and -6 seconds become -0.1.
      MyFileSetTime::SetTime(path, FileTime.AddMinutes(c.SecondsLater / 60.0));
    }
    View.AddCompleted(path, FileTime, Day1);
  }
  for (int i = 0; i < 5; ++i) {
    const TCase &c = cases[i];
    const TViewNode *node = File(0, i);
    // Preview is offered in all five cases, even for the deleted file. Restore and Explorer depend
    // on what is on disk now.
    EXPECT_TRUE(LogFileUtil::getIsPreview(View.VstBackupLog, node)) << c.Name;
    EXPECT_EQ(LogFileUtil::getIsRestore(View.VstBackupLog, node), c.Restore) << c.Name;
    EXPECT_EQ(LogFileUtil::getIsExplorer(View.VstBackupLog, node), c.Explorer) << c.Name;
    // Focusing the row updates the button states, which must agree with what LogFileUtil answers
    // for the same row.
    View.SetFocusedRow(node);
    EXPECT_EQ(View.State.IsRestoreEnabled, c.Restore) << c.Name;
    EXPECT_EQ(View.State.IsExplorerEnabled, c.Explorer) << c.Name;
    EXPECT_EQ(View.getExplorerPath(), c.Explorer ? std::string(folder / c.Name) : std::string())
        << c.Name;
  }
}

TEST_F(BackupLogView, NeitherTheMoreRowNorADateOffersPreviewOrRestore) {
  // A missing file would normally enable Restore, so each refusal below comes from the kind of row
  // and not from the state of the disk.
  View.ReadTime = [](const std::string &) { return std::nullopt; }; // every file gone
  AddDate(Day1, {"a.txt"}, 200);
  View.AddMoreCompleted();
  // The cast gives all three elements one type, without which the list would not compile. The null
  // entry covers having no focused row.
  for (const TViewNode *node : {Date(0), File(0, 1), static_cast<TViewNode *>(nullptr)}) {
    EXPECT_FALSE(LogFileUtil::getIsPreview(View.VstBackupLog, node));
    EXPECT_FALSE(LogFileUtil::getIsRestore(View.VstBackupLog, node, View.ReadTime));
    View.SetFocusedRow(node);
    EXPECT_FALSE(View.State.IsPreviewEnabled);
    EXPECT_FALSE(View.State.IsRestoreEnabled);
    EXPECT_FALSE(View.State.IsExplorerEnabled);
  }
  // Restore() has to skip these rows itself, as a selection can contain them whatever the buttons
  // say.
  View.Restore({Date(0), File(0, 1)});
  EXPECT_TRUE(Queue.Requests.empty());
}

TEST_F(BackupLogView, SearchShowsMatchingNamesInAnyCaseAndHidingItShowsAll) {
  AddDate(Day1, {"Report.docx", "photo.jpg", "my_REPORT.txt"});
  AddDate(Day2, {"photo.jpg", "song.mp3"});
  // This third date has seven files, six of them matching, one more than a date may have to start
  // expanded. With the "..." row added next it has eight children, and that row is index 7.
  AddDate(Day1.AddDays(-2),
          {"report1", "report2", "report3", "Report4", "report5", "report6", "x.jpg"});
  View.AddMoreCompleted();
  int shownNotices = 0;
  View.OnRowsShownChanged = [&shownNotices] { ++shownNotices; };

  View.SetSearchDown(true);
  EXPECT_TRUE(View.State.IsSearchPanelVisible);
  View.Search("report");
  // At least one notice is required; the exact number is left open.
  EXPECT_GE(shownNotices, 1);
  EXPECT_TRUE(Row(Date(0)).IsVisible);
  EXPECT_TRUE(Row(Date(0)).IsExpanded);
  // During a search the date shows how many of its rows match, here 2 of 3, instead of the count
  // it was given.
  EXPECT_EQ(Row(Date(0)).Directory, "2 Files");
  EXPECT_TRUE(Row(File(0, 0)).IsVisible);
  EXPECT_FALSE(Row(File(0, 1)).IsVisible);
  EXPECT_TRUE(Row(File(0, 2)).IsVisible);
  EXPECT_FALSE(Row(Date(1)).IsVisible) << "a date without a match goes";
  EXPECT_TRUE(Row(Date(2)).IsVisible);
  EXPECT_FALSE(Row(Date(2)).IsExpanded) << "6 matches stay collapsed";
  EXPECT_EQ(Row(Date(2)).Directory, "6 Files");
  EXPECT_FALSE(Row(File(2, 7)).IsVisible) << "\"...\" does not match \"report\"";
  EXPECT_EQ(View.getHistory().Texts(), std::vector<std::string>{"report"});

  // Hiding the panel also undoes the filter, or rows would stay hidden with no visible search to
  // explain it.
  View.SetSearchDown(false);
  EXPECT_FALSE(View.State.IsSearchPanelVisible);
  for (int d = 0; d < 3; ++d) {
    EXPECT_TRUE(Row(Date(d)).IsVisible);
    for (int f = 0; f < Date(d)->ChildCount(); ++f)
      EXPECT_TRUE(Row(File(d, f)).IsVisible) << d << "/" << f;
  }
  EXPECT_EQ(Row(Date(2)).Directory, "8 Files") << "the \"...\" row matches \"*\"";
}

TEST_F(BackupLogView, RestoreSendsOneRequestPerPathFromItsNewestSelectedRow) {
  // With every file gone, all four rows can be restored and the result depends on the selection
  // alone.
  View.ReadTime = [](const std::string &) { return std::nullopt; };
  View.AddCompletedDate(Day1, 2);
  // Three versions of a.txt are logged, two days, one day and zero days after FileTime; just the
  // first of them may be sent.
  View.AddCompleted("/home/ann/docs/a.txt", FileTime.AddDays(2), Day1);
  View.AddCompleted("/home/ann/docs/a.txt", FileTime.AddDays(1), Day1);
  View.AddCompletedDate(Day2, 2);
  View.AddCompleted("/home/ann/docs/a.txt", FileTime, Day2);
  View.AddCompleted("/home/ann/docs/b.txt", FileTime, Day2);

  // Picked oldest first, as a user may click them.
  View.Restore({File(1, 1), File(1, 0), File(0, 1), File(0, 0)});
  // Four selected rows name two paths, so two requests remain. The one for a.txt comes first
  // although b.txt was picked first, so the order does not follow the clicks.
  ASSERT_EQ(Queue.Requests.size(), 2u);
  EXPECT_EQ(Queue.Requests[0].Kind, TKind::LocalRestore);
  EXPECT_EQ(Queue.Requests[0].Params.FilePath, "/home/ann/docs/a.txt");
  EXPECT_EQ(Queue.Requests[0].Params.FileTime, FileTime.AddDays(2)) << "the newest version";
  // The destination and the source path are the two values the fixture passed to SetItemInfo().
  EXPECT_EQ(Queue.Requests[0].Params.DesItemID, "/mnt/backup");
  EXPECT_EQ(Queue.Requests[0].Params.SourcePath, "/home/ann/docs");
  EXPECT_EQ(Queue.Requests[1].Params.FilePath, "/home/ann/docs/b.txt");

  Queue.Requests.clear();
  IsLocal = false;
  View.Restore({File(1, 1)});
  ASSERT_EQ(Queue.Requests.size(), 1u);
  EXPECT_EQ(Queue.Requests[0].Kind, TKind::NetworkRestore);
}

TEST_F(BackupLogView, PreviewStandsBesideTheWindowAndCarriesTheRequestGeneration) {
  AddDate(Day1, {"a.txt", "b.txt"});
  std::optional<TPreviewPlacement> placed;
  View.OnPlaced = [&placed](const TPreviewPlacement &p) { placed = p; };
  int closedNotices = 0;
  View.OnPreviewClosed = [&closedNotices] { ++closedNotices; };

  View.SetFocusedRow(File(0, 0));
  EXPECT_TRUE(View.State.IsPreviewEnabled);
  // The arguments are the work area, the log window's present rectangle and its handle.
  View.Preview({0, 0, 1009, 700}, {10, 50, 500, 400}, LogWindow);
  ASSERT_TRUE(placed);
  // Two widths leave 9 pixels: half the work area less 20, 10 pixels in.
  EXPECT_EQ(placed->Dialog, (TWindowRect{494, 50, 484, 400}));
  // Half of 1009 is 504 in whole pixels, and less 20 that gives a width of 484. The preview starts
  // at 10 and the log window at 10 + 484 = 494, so they touch. Top and height stay as they were.
  EXPECT_EQ(Window.Position, (TWindowRect{10, 50, 484, 400}));
  EXPECT_EQ(Window.OwnerSeen, LogWindow) << "it stands by the log window";
  EXPECT_TRUE(Window.Open);
  EXPECT_TRUE(View.State.IsPreviewDown);
  ASSERT_EQ(Queue.Requests.size(), 1u);
  EXPECT_EQ(Queue.Requests[0].Kind, TKind::LocalPreview);
  EXPECT_EQ(Queue.Requests[0].Params.FilePath, "/home/ann/docs/a.txt");
  // The number SetPreviewFile() returned travels with the request, which ties a result to the file
  // the window was showing when it was asked for.
  EXPECT_EQ(Queue.Requests[0].Params.Generation, 41u);

  // While it is open, a newly focused file is previewed at once.
  IsLocal = false;
  View.SetFocusedRow(File(0, 1));
  ASSERT_EQ(Queue.Requests.size(), 2u);
  EXPECT_EQ(Queue.Requests[1].Kind, TKind::NetworkPreview);
  EXPECT_EQ(Queue.Requests[1].Params.Generation, 42u);
  View.SetFocusedRow(Date(0));
  EXPECT_EQ(Queue.Requests.size(), 2u) << "a date row has nothing to preview";

  // Pressed again, it only closes the preview window.
  View.SetFocusedRow(File(0, 0));
  // Cleared so that a placement made by the next call would show up.
  placed.reset();
  // Counted after the focus change, because focusing a file with the window open queues a request
  // of its own.
  const size_t before = Queue.Requests.size();
  View.Preview({0, 0, 1920, 1040}, {10, 50, 500, 400}, LogWindow);
  EXPECT_FALSE(Window.Open);
  EXPECT_FALSE(placed);
  EXPECT_EQ(Queue.Requests.size(), before);
  EXPECT_FALSE(View.State.IsPreviewDown);
  // The window's closed notice reaches OnPreviewClosed through the view, once for this close.
  EXPECT_EQ(closedNotices, 1);

  // Room to spare: the pair is centred.
  View.Preview({0, 0, 1920, 1040}, {700, 100, 500, 400}, LogWindow);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->Dialog, (TWindowRect{960, 100, 500, 400}));
  // The pair is 1000 wide and leaves 920 of 1920 pixels, half of which is 460. So the preview
  // starts at 460 and the log window at 960, both keeping their width of 500.
  EXPECT_EQ(Window.Position, (TWindowRect{460, 100, 500, 400}));
  View.FormClose();
  EXPECT_FALSE(Window.Open) << "closing the log window closes its preview";

  // The button is pressed only when the window did open.
  Window.IsShowRefused = true;
  View.Preview({0, 0, 1920, 1040}, {700, 100, 500, 400}, LogWindow);
  EXPECT_FALSE(Window.Open);
  // The state must follow isOpen() after the attempt, not the fact that showing was requested.
  EXPECT_FALSE(View.State.IsPreviewDown);
}

TEST_F(BackupLogView, WithoutAPreviewWindowPreviewStaysOff) {
  // The fixture has already built the view, so availability must be asked for later than in its
  // constructor.
  Window.Available = false;
  AddDate(Day1, {"a.txt"});
  View.SetFocusedRow(File(0, 0));
  EXPECT_FALSE(View.State.IsPreviewEnabled);
  // Called directly, past the disabled button: Preview() has to check availability itself, so no
  // window opens and no request is queued.
  View.Preview({0, 0, 1920, 1040}, {700, 100, 500, 400}, LogWindow);
  EXPECT_FALSE(Window.Open);
  EXPECT_TRUE(Queue.Requests.empty());
}

TEST_F(BackupLogView, ShowingTheWindowReleasesItsButtonsAndHidesTheSearch) {
  // A missing file enables Restore, which gives FormShow() a button state to reset.
  View.ReadTime = [](const std::string &) { return std::nullopt; };
  AddDate(Day1, {"a.txt"});
  View.SetFocusedRow(File(0, 0));
  View.SetSearchDown(true);
  // Checks the starting point, since the expectations after FormShow() would prove nothing if
  // Restore had been off all along.
  ASSERT_TRUE(View.State.IsRestoreEnabled);
  // The log rows are not cleared here; the buttons go off through FormShow() alone.
  View.FormShow();
  EXPECT_FALSE(View.State.IsPreviewEnabled);
  EXPECT_FALSE(View.State.IsRestoreEnabled);
  EXPECT_FALSE(View.State.IsSearchDown);
  EXPECT_FALSE(View.State.IsSearchPanelVisible);
}

} // namespace
} // namespace vm
