// The backup widgets, offscreen, fed only through the UI change queue: a
// script of real operations (and the run-state faces that the run
// operations will queue) and what the tree, the lists, the tool bar's state
// and the log status show after each step. (The main window's tool bar
// follows that state through TBackupToolbarBinder, tested with the window.)

#include "backup/model/ui/BackupListViews.h"
#include "backup/model/ui/BackupIndicators.h"
#include "backup/model/ui/VstBackupView.h"
#include "tests/backup/model/BackupTestSupport.h"
#include "tests/support/QtApplication.h"

#include "foundation/MySize.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

// Each test runs in the same rhythm: operations or hand-built faces post changes to Queue, nothing
// reaches the widgets until Drain runs the dispatcher, and then the tree, the tool bar state and
// the side lists are read. All of them draw on the one World.Roots.Views, so a single drained
// change can show in several places. The fixture installs its queue globally and takes it out
// again, so two fixtures must not be alive at once.
class BackupTreeWidget : public ::testing::Test {
public:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  // Members initialise in declaration order: World needs Folder, Queue needs Dispatcher and View
  // needs World's views, so moving a declaration below would hand out an unbuilt object.
  BackupTreeWidget() : World(Folder / "MyInfo.dat"), Queue(Dispatcher), View(World.Roots.Views) {
    // The operations post to the real queue, drained here as the UI thread.
    TBackupChangeSink::Install(nullptr);
    TMyFaceChange::Install(&Queue);
    Local = Folder / "dest";
    Source = Folder / "src";
    std::filesystem::create_directories(Local);
    std::filesystem::create_directories(Source);
    // A shown view of known size gives rows real rectangles, which visualRect, HintAt and the
    // painted cells depend on.
    View.resize(1000, 400);
    View.show();
  }
  // The body runs before the members are destroyed, so the global pointer is cleared while Queue
  // still exists.
  ~BackupTreeWidget() override { TMyFaceChange::Install(nullptr); }

  // Takes ownership of the face: the caller's pointer is empty afterwards, so every value must be
  // set before posting.
  template <class TFace> void Post(std::unique_ptr<TFace> face) {
    TFaceChangeInfo::AddChange(std::move(face));
  }
  // Runs the dispatcher until no work is left, including follow-up slices. RunPosted, used in the
  // last test, stops earlier.
  void Drain() { Dispatcher.RunAll(); }

  TVstBackupView &Tree() { return View; }
  const TBackupToolbarState &Bar() { return World.Roots.Views.Toolbar; }
  // Looked up afresh on each call, because a plain QModelIndex must not be kept across the row
  // changes a drain makes.
  QModelIndex DesIndex() { return Tree().model()->index(0, 0); }
  QModelIndex ItemIndex(int column = 0) { return Tree().model()->index(0, column, DesIndex()); }
  QString Text(const QModelIndex &index) { return Tree().DisplayText(index); }

  test::TTempFolder Folder;
  test::TBackupWorld World;
  TManualUiDispatcher Dispatcher;
  TMyFaceChange Queue;
  TVstBackupView View;
  std::string Local, Source;
};

TEST_F(BackupTreeWidget, AScriptOfOperationsShowsEveryStateOfALocalBackup) {
  EXPECT_FALSE(Bar().IsBackupAllVisible);
  EXPECT_FALSE(Bar().IsExpandAllEnabled);

  // Add a destination.
  DesItemUserApi::AddLocalItem(Local);
  Drain();
  ASSERT_EQ(Tree().model()->rowCount(), 1);
  EXPECT_EQ(Text(DesIndex()), QString::fromStdString("My Computer ( " + Local + " )"));
  EXPECT_TRUE(Tree().IsBoldRow(DesIndex()));
  EXPECT_EQ(Text(DesIndex().siblingAtColumn(2)), "0 Item");
  EXPECT_FALSE(Tree().model()->data(DesIndex(), Qt::DecorationRole).value<QIcon>().isNull());

  // Add an item (a folder of two files).
  const std::string folder = Source + "/<b>docs</b>";
  // The slash in the closing tag is a path separator, so this makes two nested folders, "<b>docs<"
  // and "b>" below it. The name looks like markup on purpose, for the hint check further down.
  std::filesystem::create_directories(folder);
  test::WriteFileText(folder + "/a.txt", "aaaa");
  TBackupConfigInfo config;
  config.SetScheduleInfo(0, 0, 0);
  BackupItemUserApi::AddItem(Local, folder, config);
  Drain();
  ASSERT_EQ(Tree().model()->rowCount(DesIndex()), 1);
  EXPECT_TRUE(Tree().isExpanded(DesIndex())) << "a new item opens its destination";
  EXPECT_EQ(Text(DesIndex().siblingAtColumn(2)), "") << "no count while open";
  Tree().collapse(DesIndex());
  // The count belongs to the closed row alone: collapsing brings it back with no new change
  // posted.
  EXPECT_EQ(Text(DesIndex().siblingAtColumn(2)), "1 Item");
  Tree().expand(DesIndex());
  EXPECT_EQ(Text(ItemIndex()), QString::fromStdString(folder));
  EXPECT_EQ(Text(ItemIndex(6)), "Incompleted");
  EXPECT_TRUE(Bar().IsBackupAllVisible);
  EXPECT_TRUE(Bar().IsExpandAllEnabled);

  // The hint of the item shows the file name as text.
  Tree().doItemsLayout();
  QString hint = Tree().HintAt(Tree().visualRect(ItemIndex()).center());
  ASSERT_FALSE(hint.isEmpty());
  QTextDocument document;
  // The hint is rich text. Read back as plain text, the literal "<b>" survives only if it was
  // escaped; unescaped it would turn into bold formatting and the path would not be found.
  document.setHtml(hint);
  EXPECT_TRUE(document.toPlainText().contains(QString::fromStdString(folder)))
      << hint.toStdString();
  EXPECT_EQ(Tree().HintAt(Tree().visualRect(DesIndex()).center()),
            QString::fromStdString("My Computer ( " + Local + " )"))
      << "a destination row hints its whole name";
  // Five pixels above the bottom edge lies below the two short rows, so no index is hit and the
  // general hint answers.
  EXPECT_EQ(Tree().HintAt(QPoint(5, Tree().viewport()->height() - 5)),
            TVstBackupView::EmptyHint);

  // Focus the job: "Run This Job" is offered.
  Tree().setCurrentIndex(ItemIndex());
  // The tool bar state follows the current row directly; no drain is needed between setting the
  // index and reading it.
  EXPECT_TRUE(Bar().IsBackupSelectedEnabled);
  EXPECT_TRUE(Bar().IsOptionsEnabled);

  // Start: waiting, analysing, backing up with progress.
  auto status = [&](const char *text) {
    // A face is addressed by destination and item path and carries one value, so every status step
    // builds a new one for the same row.
    auto face = std::make_unique<TBackupItemSetStatusFace>(Local, folder);
    face->SetBackupItemStatus(text);
    Post(std::move(face));
  };
  Post(std::make_unique<TStartBackupFace>());
  Post(std::make_unique<TBackupItemSetIsBackupingFace>(Local, folder, true));
  status("Waiting");
  Drain();
  EXPECT_EQ(Text(ItemIndex(6)), "Waiting");
  EXPECT_FALSE(Bar().IsBackupAllVisible);
  EXPECT_TRUE(Bar().IsBackupStopVisible);
  EXPECT_FALSE(Bar().IsBackupSelectedEnabled) << "the focused job runs";

  status("Analyzing");
  auto analysed = std::make_unique<TBackupItemSetAnalyizeCountFace>(Local, folder);
  analysed->SetAnalyizeCount(1200);
  Post(std::move(analysed));
  Drain();
  // The status text is joined from two separate changes, the word and the count, and the count
  // gets a thousands separator.
  EXPECT_EQ(Text(ItemIndex(6)), "Analyzing 1,200 Files");

  auto space = std::make_unique<TBackupItemSetSpaceInfoFace>(Local, folder);
  // Two files, 4000 bytes in total, 0 done so far. The 1000 added below makes 1000 / 4000, the 25
  // % expected in both columns.
  space->SetSpaceInfo(2, 4000, 0);
  Post(std::move(space));
  status("Backuping");
  auto speed = std::make_unique<TBackupItemSetSpeedFace>(Local, folder);
  speed->SetSpeed(6 * MySize::GB);
  Post(std::move(speed));
  auto progress = std::make_unique<TBackupItemSetAddCompletedSpaceFace>(Local, folder);
  progress->SetAddCompletedSpace(1000);
  Post(std::move(progress));
  Drain();
  // While the job is copying, the status column shows speed and percentage in place of the posted
  // word.
  EXPECT_EQ(Text(ItemIndex(6)), QString::fromStdString(MySize::getSpeedStr(6 * MySize::GB) +
                                                       "   25 %"));
  EXPECT_EQ(Text(ItemIndex(5)), "25 %");
  EXPECT_EQ(Text(ItemIndex(1)), "2");

  // A file fails.
  auto error = std::make_unique<TBackupItemErrorAddFace>(Local, folder);
  // The failed file has 4 bytes with 0 copied, which gives the 0 % in its own row.
  error->SetErrorInfo(folder + "/a.txt", "Cannot Read", 4, 0);
  Post(std::move(error));
  Drain();
  // A failure becomes a child row of its item, one level below, and the item opens to show it.
  QModelIndex errorRow = Tree().model()->index(0, 0, ItemIndex());
  ASSERT_TRUE(errorRow.isValid());
  EXPECT_TRUE(Tree().isExpanded(ItemIndex()));
  EXPECT_EQ(Text(errorRow.siblingAtColumn(6)), "Cannot Read");
  EXPECT_EQ(Text(errorRow.siblingAtColumn(5)), "0 %");
  EXPECT_FALSE(
      Tree().model()->data(errorRow.siblingAtColumn(6), Qt::DecorationRole).value<QIcon>().isNull());

  // Complete.
  Post(std::make_unique<TBackupItemSetIsBackupingFace>(Local, folder, false));
  Post(std::make_unique<TBackupItemSetIsCompletedFace>(Local, folder, true));
  status("");
  auto last = std::make_unique<TBackupItemSetLastSyncTimeFace>(Local, folder);
  // The column shows month, day, hour and minute: 2 January, 3:04 reads "01-02  03:04", without
  // the year.
  last->SetLastSyncTime(TDateTime::Encode(2025, 1, 2, 3, 4));
  Post(std::move(last));
  // The item's own flags are posted first and the end of the whole run last; one drain applies
  // them all before anything is checked.
  Post(std::make_unique<TStopBackupFace>());
  Drain();
  EXPECT_EQ(Text(ItemIndex(6)), "Backup Completed");
  EXPECT_EQ(Text(ItemIndex(3)), "01-02  03:04");
  EXPECT_TRUE(Bar().IsBackupAllVisible);
  EXPECT_FALSE(Bar().IsBackupStopVisible);
  EXPECT_TRUE(Bar().IsBackupSelectedEnabled);

  // Remove the item, then the destination.
  BackupItemUserApi::RemoveLocalItem(Local, folder, false);
  Drain();
  EXPECT_EQ(Tree().model()->rowCount(DesIndex()), 0);
  EXPECT_FALSE(Bar().IsBackupAllVisible);
  // The focused job is gone, so the button must not stay enabled for a row that no longer exists.
  EXPECT_FALSE(Bar().IsBackupSelectedEnabled) << "the focused row went";
  DesItemUserApi::RemoveLocalItem(Local);
  Drain();
  EXPECT_EQ(Tree().model()->rowCount(), 0);
}

// The pixels of a cell as the tree paints it.
QImage CellImage(QTreeView &Tree, const QModelIndex &Index) {
  // visualRect is in viewport coordinates, so the viewport is grabbed; grabbing the tree itself
  // would be shifted by the header.
  return Tree.viewport()->grab(Tree.visualRect(Index)).toImage();
}

TEST_F(BackupTreeWidget, DestinationsThatDifferAtTheirEndReadApartAndHintTheirWholeName) {
  const std::string common = Local + "/a-folder-name-long-enough-to-fill-any-column/below-it";
  // The two paths differ only in their last three letters, so any cut at the end would leave the
  // same visible text.
  const std::string one = common + "/Ann", two = common + "/Bob";
  std::filesystem::create_directories(one);
  std::filesystem::create_directories(two);
  DesItemUserApi::AddLocalItem(one);
  DesItemUserApi::AddLocalItem(two);
  Drain();
  ASSERT_EQ(Tree().model()->rowCount(), 2);
  Tree().header()->resizeSection(0, 260);
  // A highlight or focus frame on one row would make the two images differ whatever the names look
  // like, so both are removed first.
  Tree().clearSelection();
  Tree().setCurrentIndex({});
  QCoreApplication::processEvents();
  std::vector<QString> names;
  for (int row = 0; row < 2; ++row) {
    const QModelIndex des = Tree().model()->index(row, 0);
    names.push_back(Text(des));
    // Guards the test itself: if a name fitted into 260 pixels, nothing would be cut and the image
    // comparison would prove nothing.
    EXPECT_GT(Tree().fontMetrics().horizontalAdvance(names.back()), 260) << "the name is cut";
    EXPECT_EQ(Tree().HintAt(Tree().visualRect(des).center()), names.back());
  }
  EXPECT_EQ(names, (std::vector<QString>{QString::fromStdString("My Computer ( " + one + " )"),
                                         QString::fromStdString("My Computer ( " + two + " )")}));
  // With the end cut off, both cells would paint the same beginning and the images could match.
  EXPECT_NE(CellImage(Tree(), Tree().model()->index(0, 0)),
            CellImage(Tree(), Tree().model()->index(1, 0)))
      << "both names must keep their ends";

  // The destination list of "Add Backup Items" too.
  TNetworkDesListView desList(World.Roots.Views);
  EXPECT_EQ(desList.textElideMode(), Qt::ElideMiddle);
}

TEST_F(BackupTreeWidget, ListsSpeedButtonAndLogStatusFollowTheirFaces) {
  TNetworkDesListView desList(World.Roots.Views);
  TBackupPcFilterListView filterList(World.Roots.Views);
  TBackupLogStatus log(World.Roots.Views);
  desList.show();
  filterList.show();
  log.show();

  // The name has to be known before the destination is added, since the rows show it in place of
  // the ID. Its apostrophe and angle brackets must come through unchanged.
  World.PcNames["PC000001"] = "Ann's <Laptop>";
  DesItemAppApi::AddNetworkItem("PC000001:/srv/store", 1000);
  DesItemUserApi::AddLocalItem(Local);
  Drain();
  QAbstractItemModel &list = desList.Model();
  ASSERT_EQ(list.rowCount(), 2);
  // The local destination was added second yet stands in row 0, so row order is not order of
  // arrival.
  EXPECT_EQ(list.index(0, 0).data().toString(),
            QString::fromStdString("My Computer ( " + Local + " )"));
  EXPECT_EQ(list.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked)
      << "a destination the user just added is chosen";
  EXPECT_EQ(list.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(desList.sizeHintForRow(0), FrmNetworkDesUtil::ReadHeight(true));
  ASSERT_TRUE(list.setData(list.index(1, 0), Qt::Checked, Qt::CheckStateRole));
  // The IDs come back in row order, local first, and include the row ticked by hand.
  EXPECT_EQ(desList.CheckedDesItemIDs(), (std::vector<std::string>{Local, "PC000001:/srv/store"}));

  QAbstractItemModel &filter = filterList.Model();
  // Only the network destination appears here; the local one has no row in the filter.
  ASSERT_EQ(filter.rowCount(), 1);
  EXPECT_EQ(filter.index(0, 0).data().toString(), "Ann's <Laptop>");
  EXPECT_EQ(filter.index(0, 1).data().toString(), "/srv/store");

  // The change names the computer, not the destination, and reaches the row whose ID starts with
  // it. The offline row also changes its height.
  DesItemAppApi::SetNetworkPcIsOnline("PC000001", false);
  Drain();
  EXPECT_EQ(desList.sizeHintForRow(1), FrmNetworkDesUtil::ReadHeight(false));
  EXPECT_EQ(list.index(1, 1).data().toString(), "Offline");

  // The speed button.
  EXPECT_EQ(Bar().SpeedCaption, "Speed");
  BackupSpeedApi::SetLimit(true, 0, 512);
  Drain();
  EXPECT_EQ(Bar().SpeedCaption, "Speed ( Limited )");
  QTextDocument speedHint;
  // The hint is rich text too, so it is parsed before its words are searched.
  speedHint.setHtml(QString::fromStdString(Bar().SpeedHint));
  EXPECT_TRUE(speedHint.toPlainText().contains("Limit to ")) << speedHint.toPlainText().toStdString();

  // The log window's status line.
  Post(std::make_unique<TLogFileStartFace>());
  Drain();
  // Starting only arms the timer; the status panel stays hidden until there is something to
  // report.
  EXPECT_TRUE(log.tmrProgress->isActive());
  EXPECT_FALSE(log.plStatus->isVisible());
  Post(std::make_unique<TLogFileNotConnFace>());
  Drain();
  EXPECT_TRUE(log.plStatus->isVisible());
  EXPECT_EQ(log.lbStatus->text(), "Cannot Connect to Backup Destination PC");
  Post(std::make_unique<TLogFileStopFace>());
  Drain();
  EXPECT_FALSE(log.tmrProgress->isActive());
  EXPECT_FALSE(log.pbProgress->isVisible());
  bool closed = false;
  // The widget does not close itself: it emits a signal when a restore starts, and its owner
  // decides.
  QObject::connect(&log, &TBackupLogStatus::CloseRequested, [&closed] { closed = true; });
  Post(std::make_unique<TLogFileStartRestore>());
  Drain();
  EXPECT_TRUE(closed);
}

TEST_F(BackupTreeWidget, TenThousandItemsAndAThousandFailedFilesArriveInBoundedSlices) {
  DesItemUserApi::AddLocalItem(Local);
  Drain();
  constexpr int Items = 10000, Errors = 1000;
  for (int i = 0; i < Items; ++i) {
    auto add = std::make_unique<TBackupItemAddFace>(Local, Source + "/f" + std::to_string(i));
    TVstBackupData values;
    values.IsFile = true;
    values.ItemSize = 100;
    add->SetValues(values);
    Post(std::move(add));
  }
  for (int i = 0; i < Errors; ++i) {
    // The errors go round the first ten items, 100 to each, while the file name uses the full i.
    // That keeps all 1000 paths distinct, so none can merge with another.
    auto error =
        std::make_unique<TBackupItemErrorAddFace>(Local, Source + "/f" + std::to_string(i % 10));
    error->SetErrorInfo(Source + "/f" + std::to_string(i % 10) + "/e" + std::to_string(i),
                        "Cannot Read", 10, 0);
    Post(std::move(error));
  }
  // One drain runs one slice and leaves the rest for the next turn.
  Dispatcher.RunPosted();
  int afterOne = Tree().model()->rowCount(DesIndex());
  EXPECT_GT(afterOne, 0);
  // Each queued change adds at most one item row, so the row count after one turn cannot exceed
  // the slice size.
  EXPECT_LE(afterOne, static_cast<int>(TMyFaceChange::SliceCount));
  Drain();
  ASSERT_EQ(Tree().model()->rowCount(DesIndex()), Items);
  int errorRows = 0;
  // Only f0 to f9 received errors, and they hold the first ten rows; 10 times 100 gives the 1000
  // expected.
  for (int i = 0; i < 10; ++i)
    errorRows += Tree().model()->rowCount(Tree().model()->index(i, 0, DesIndex()));
  EXPECT_EQ(errorRows, Errors);
  // The last item is found by its key, as every change finds its row.
  EXPECT_NE(World.Roots.Views.VstBackup.FindPath({Local, Source + "/f9999"}), nullptr);
}

} // namespace
} // namespace vm
