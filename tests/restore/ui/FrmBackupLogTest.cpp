// The backup-log window driven as a user drives it, offscreen: its pages,
// the search panel with Enter and the history, Escape, and the close that
// starting a restore asks for.

#include "restore/ui/FrmBackupLog.h"

#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/ui/BackupIndicators.h"
#include "foundation/MyFileUtil.h"
#include "foundation/ui/ElidedCellTip.h"
#include "foundation/ui/FormUtil.h"
#include "restore/RestorePreviewWindow.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vm {
namespace {

// Fill adds Day1, the later day, first, so date row 0 stands for Day1 and row 1 for Day2 wherever
// the tests below give a row number.
const TDateTime Day1 = TDateTime::Encode(2026, 3, 9);
const TDateTime Day2 = TDateTime::Encode(2026, 3, 8);

// Each test gets its own temporary folder, view state and window. Fill loads a log into that
// window, DateIndex and IsHidden read its tree, and the notices some tests send carry no window
// with them: they rely on the Views that the constructor installs.
class FrmBackupLog : public ::testing::Test {
protected:
  // The order matters: a QApplication has to exist before any widget is built, and Views is
  // installed before the window that works on it. That is why Form is a pointer set here and not a
  // plain member.
  FrmBackupLog() {
    test::EnsureQApplication();
    TMyBackupFaceInfo::Install(&Views);
    Form = std::make_unique<TfrmBackupLog>(Views, Preview, nullptr, Folder / "MyConfig.dat");
  }
  // The window is destroyed while Views is still installed. The global pointer is then cleared,
  // because Views dies with the fixture and must not stay reachable for the next test.
  ~FrmBackupLog() override {
    Form.reset();
    TMyBackupFaceInfo::Install(nullptr);
  }

  // As the log refresh fills the window.
  void Fill(int failed = 0) {
    // The view is emptied before it is filled, so Fill can be called several times on one window
    // and each call leaves just its own rows.
    TBackupLogView &view = Form->View();
    Form->SetItemInfo("/mnt/backup", "/home/ann/docs");
    view.ClearItems();
    view.AddCompletedDate(Day1, 3);
    // The names mix upper and lower case on purpose: a search for "report" has to find rows 0 and
    // 2 and skip row 1.
    for (const char *name : {"Report.docx", "photo.jpg", "my_REPORT.txt"})
      view.AddCompleted(std::string("/home/ann/docs/") + name, Day1, Day1.AddHours(9.25));
    // The file count is passed separately from the rows. This date claims 40 files though two are
    // added, and the claimed number is what the test of the collapsed date relies on.
    view.AddCompletedDate(Day2, 40);
    for (const char *name : {"photo.jpg", "song.mp3"})
      view.AddCompleted(std::string("/home/ann/docs/") + name, Day2, Day2.AddHours(18));
    view.AddMoreCompleted();
    for (int i = 0; i < failed; ++i)
      view.AddIncompleted("/home/ann/docs/locked" + std::to_string(i) + ".db");
    Form->ShowLog();
    // Visibility checks on child widgets need a window that is really shown. A failed assertion
    // here returns from Fill only; the calling test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }

  // Dates are the top-level rows and their files are the children, so this index serves both as a
  // date row and as the parent of its files.
  QModelIndex DateIndex(int d) const { return Form->vstBackupLog->model()->index(d, 0); }
  // Without f the question is about the date row itself, whose parent is the invisible root. With
  // f it is about that file under date d: IsHidden(0, 1) asks for photo.jpg of the first date.
  bool IsHidden(int d, int f = -1) const {
    return f < 0 ? Form->vstBackupLog->isRowHidden(d, {})
                 : Form->vstBackupLog->isRowHidden(f, DateIndex(d));
  }

  // Holds MyConfig.dat, so settings written by one test never reach another, while two windows
  // built within one test share them.
  test::TTempFolder Folder;
  TMyBackupFaceInfo Views;
  TRestorePreviewWindowNotYet Preview;
  std::unique_ptr<TfrmBackupLog> Form;
};

// Both layouts are checked on one window: without failed files the tabs are hidden and the
// completed page shows; after a second Fill with failures the tabs appear and the failed page
// comes up first.
TEST_F(FrmBackupLog, ShowsTheLogOnOnePageOrWithTheFailedFilesFirst) {
  Fill();
  EXPECT_EQ(Form->objectName(), "frmBackupLog");
  EXPECT_EQ(Form->windowTitle(), "docs Logs");
  EXPECT_FALSE(Form->isModal());
  EXPECT_FALSE(Form->PcMain->tabBar()->isVisible());
  EXPECT_EQ(Form->PcMain->currentWidget(), Form->tsCompleted);
  QAbstractItemModel *model = Form->vstBackupLog->model();
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "The Backup Files");
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Directory");
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Backup Completed");
  EXPECT_EQ(Form->vstBackupLog->header()->sectionSize(0), 360);
  // Column 1 has two uses: on a date row it holds the file count, on a file row the directory.
  EXPECT_EQ(model->index(0, 1).data().toString(), "3 files");
  // Fill logs the backup at Day1 plus 9.25 hours, and a quarter of an hour is 15 minutes, hence
  // 09:15.
  EXPECT_EQ(model->index(0, 2, DateIndex(0)).data().toString(), "03-09 09:15");
  EXPECT_TRUE(Form->vstBackupLog->isExpanded(DateIndex(0)));
  EXPECT_FALSE(Form->vstBackupLog->isExpanded(DateIndex(1))) << "40 files start collapsed";
  EXPECT_EQ(Form->vstIncompleted->model()->headerData(0, Qt::Horizontal).toString(), "File Name");
  // No action button until a row is focused.
  for (QAction *action : {Form->tbtnPreview, Form->tbtnRestore, Form->tbtnExplorer})
    EXPECT_FALSE(action->isVisible()) << action->objectName().toStdString();
  EXPECT_EQ(Form->tbtnExplorer->toolTip(), "Explorer");
  // The tool bar's menu gives the hints the case of menu items.
  EXPECT_EQ(Form->tbtnExpand->toolTip(), FormUtil::getHintText("Expand All"));
  EXPECT_EQ(Form->tbtnCollapse->toolTip(), FormUtil::getHintText("Collapse All"));
  Form->tbtnExpand->trigger();
  EXPECT_TRUE(Form->vstBackupLog->isExpanded(DateIndex(1)));
  Form->tbtnCollapse->trigger();
  EXPECT_FALSE(Form->vstBackupLog->isExpanded(DateIndex(0)));

  Fill(3);
  EXPECT_TRUE(Form->PcMain->tabBar()->isVisible());
  EXPECT_EQ(Form->PcMain->currentWidget(), Form->tsInCompleted);
  EXPECT_EQ(Form->PcMain->tabText(1), "Incompleted (3)");
  EXPECT_EQ(Form->vstIncompleted->model()->rowCount(), 3);
  // Failed files bring their page to the front when the log opens, but a later action such as
  // opening the search must not pull the user back there.
  Form->PcMain->setCurrentWidget(Form->tsCompleted);
  Form->tbtnSearch->trigger();
  EXPECT_EQ(Form->PcMain->currentWidget(), Form->tsCompleted) << "the page the user chose stays";
}

// The folder names are long enough to need shortening, and both begin with the same job folder, so
// only their ends tell them apart.
TEST_F(FrmBackupLog, ColumnsShowTheirCaptionsAndLongFoldersKeepBothEndsAndTellThemselvesWhole) {
  const std::string job = "/home/ann/Family photographs and scanned letters of 2026";
  const std::string near = job + "/Letters and postcards/From aunt Margaret";
  const std::string far = job + "/Holidays by the sea/Second week at the lighthouse";
  TBackupLogView &view = Form->View();
  Form->SetItemInfo("/mnt/backup", job);
  view.ClearItems();
  view.AddCompletedDate(Day1, 2);
  view.AddCompleted(near + "/Postcard 1.txt", Day1, Day1.AddHours(9.25));
  view.AddCompleted(far + "/Sunset 1.jpg", Day1, Day1.AddHours(9.25));
  Form->ShowLog();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));

  QTreeView *tree = Form->vstBackupLog;
  QHeaderView *header = tree->header();
  QAbstractItemModel *model = tree->model();
  // Keeps the rightmost edge of the columns seen so far. Comparing it with the viewport width
  // afterwards shows that no column has to be scrolled to.
  int right = 0;
  for (int column = 0; column < header->count(); ++column) {
    // The size hint is the width the caption needs, so a smaller section would cut the caption
    // off.
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
        << model->headerData(column, Qt::Horizontal).toString().toStdString();
    right = std::max(right, header->sectionViewportPosition(column) + header->sectionSize(column));
  }
  EXPECT_LE(right, tree->viewport()->width()) << "every column lies inside the window";
  const QModelIndex date = DateIndex(0);
  const QString time = model->index(0, 2, date).data().toString();
  EXPECT_GE(header->sectionSize(2), tree->fontMetrics().horizontalAdvance(time));

  // Cutting the middle leaves the start and the last folder readable; cutting the end would make
  // these two rows look alike.
  EXPECT_EQ(tree->textElideMode(), Qt::ElideMiddle);
  QStringList told;
  for (int row = 0; row < 2; ++row) {
    // The tip is asked for at the centre of the directory cell, as if the mouse rested there.
    const QPoint at = tree->visualRect(model->index(row, 1, date)).center();
    told << TElidedCellTip::WholeTextAt(tree, at);
  }
  // The order of the rows is not what is tested here. After sorting, the Holidays folder precedes
  // the Letters folder, which gives far, then near.
  told.sort();
  EXPECT_EQ(told, QStringList({QString::fromStdString(far), QString::fromStdString(near)}));
}

TEST_F(FrmBackupLog, TheSearchPanelFiltersOnEnterAndShowsAllWhenHidden) {
  Fill();
  EXPECT_FALSE(Form->plSearch->isVisible());
  Form->tbtnSearch->trigger();
  EXPECT_TRUE(Form->tbtnSearch->isChecked());
  ASSERT_TRUE(Form->plSearch->isVisible());
  Form->cbbFileName->lineEdit()->setFocus();
  QTest::keyClicks(Form->cbbFileName->lineEdit(), "report");
  QTest::keyClick(Form->cbbFileName->lineEdit(), Qt::Key_Return);
  EXPECT_FALSE(IsHidden(0));
  EXPECT_FALSE(IsHidden(0, 0));
  EXPECT_TRUE(IsHidden(0, 1));
  EXPECT_FALSE(IsHidden(0, 2));
  EXPECT_TRUE(IsHidden(1)) << "a date without a match";
  // The count follows the filter: three files were logged, two match, and the filtered text is
  // written "Files" with a capital.
  EXPECT_EQ(Form->vstBackupLog->model()->index(0, 1).data().toString(), "2 Files");
  ASSERT_EQ(Form->cbbFileName->count(), 1);
  EXPECT_EQ(Form->cbbFileName->itemText(0), "report");
  EXPECT_TRUE(Form->isVisible()) << "Enter searches; it does not close the window";

  // The second trigger unchecks the action. Hiding the panel has to lift the filter as well, or
  // rows would stay hidden with nothing on screen to explain it.
  Form->tbtnSearch->trigger();
  EXPECT_FALSE(Form->plSearch->isVisible());
  for (int d = 0; d < 2; ++d) {
    EXPECT_FALSE(IsHidden(d));
    for (int f = 0; f < Form->vstBackupLog->model()->rowCount(DateIndex(d)); ++f)
      EXPECT_FALSE(IsHidden(d, f)) << d << "/" << f;
  }

  // Opened again for a job while it stands, it starts without the search.
  Form->tbtnSearch->trigger();
  ASSERT_TRUE(Form->plSearch->isVisible());
  Fill();
  EXPECT_FALSE(Form->plSearch->isVisible());
  EXPECT_FALSE(Form->tbtnSearch->isChecked());

  // The texts come back in the next program run.
  Form.reset();
  // The new window gets the same MyConfig.dat path as the one just destroyed.
  Form = std::make_unique<TfrmBackupLog>(Views, Preview, nullptr, Folder / "MyConfig.dat");
  ASSERT_EQ(Form->cbbFileName->count(), 1);
  EXPECT_EQ(Form->cbbFileName->itemText(0), "report");
}

TEST_F(FrmBackupLog, FocusingALoggedFileOffersItsCommands) {
  Fill();
  // This is Report.docx under a folder the test never creates, which is what makes it count as
  // missing.
  const QModelIndex file = Form->vstBackupLog->model()->index(0, 0, DateIndex(0));
  Form->vstBackupLog->setCurrentIndex(file);
  // The logged file is gone from this computer: its version can come back.
  EXPECT_TRUE(Form->tbtnRestore->isVisible());
  EXPECT_TRUE(Form->tbtnRestore->isEnabled());
  EXPECT_FALSE(Form->tbtnExplorer->isVisible());
  EXPECT_FALSE(Form->tbtnPreview->isVisible()) << "the program has no preview window yet";
  // A date row names no file, so moving to it takes the file commands away again.
  Form->vstBackupLog->setCurrentIndex(DateIndex(0));
  EXPECT_FALSE(Form->tbtnRestore->isVisible());
}

TEST_F(FrmBackupLog, ExplorerShowsTheCurrentFileInItsFolderAndTheMenuFollowsTheButtons) {
  const std::string path = Folder / "report.txt";
  test::WriteFileText(path, "current");
  const TDateTime time = TDateTime::Encode(2026, 3, 1, 8, 0, 0);
  // The file on disk gets the same time that is logged for it below. With equal times there is no
  // older version to bring back, so Restore stays hidden.
  MyFileSetTime::SetTime(path, time);
  Form->SetItemInfo("/mnt/backup", Folder.Path());
  Form->View().ClearItems();
  Form->View().AddCompletedDate(Day1, 1);
  Form->View().AddCompleted(path, time, Day1);
  Form->ShowLog();
  QStringList shown;
  // Both openers are replaced, so no desktop program starts; the second one records the path it is
  // given.
  MyExplore::SetOpeners([](const QUrl &) { return true; },
                        [&shown](const QString &file) {
                          shown << file;
                          return true;
                        });
  Form->vstBackupLog->setCurrentIndex(Form->vstBackupLog->model()->index(0, 0, DateIndex(0)));
  ASSERT_TRUE(Form->tbtnExplorer->isVisible());
  EXPECT_FALSE(Form->tbtnRestore->isVisible()) << "the logged version is the file on disk";
  FormUtil::PmPopup(Form->PmCompleted);
  QStringList items;
  for (QAction *item : Form->PmCompleted->actions())
    if (!item->isSeparator() && item->isVisible())
      items << item->text();
  // The menu offers what the tool bar offers at this moment: Restore and Preview are hidden there
  // and are missing here too.
  EXPECT_EQ(items, (QStringList{"Search", "Explorer", "Expand all", "Collapse all"}));
  Form->tbtnExplorer->trigger();
  // The recording opener refers to the local list shown, so it is taken out once the click has
  // been recorded.
  MyExplore::SetOpeners({}, {});
  EXPECT_EQ(shown, QStringList{QString::fromStdString(path)});
}

TEST_F(FrmBackupLog, EscapeAndAStartedRestoreCloseIt) {
  Fill();
  QTest::keyClick(Form.get(), Qt::Key_Escape);
  EXPECT_FALSE(Form->isVisible());

  Fill();
  ASSERT_TRUE(Form->isVisible());
  // The notice hides the window without destroying it, so the Fill that follows can show the same
  // object again.
  TLogFileStartRestore().Update();
  EXPECT_FALSE(Form->isVisible());
  Fill();
  EXPECT_TRUE(Form->isVisible()) << "the next opening shows it again";
}

TEST_F(FrmBackupLog, ALongLookForALoggedFileShowsTheBusyBarOnce) {
  Fill();
  TLogFileStartFace().Update();
  // The bar waits 1.5 seconds, so a quick look never makes it flash.
  QTimer *timer = Form->plStatus->tmrProgress;
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1500);
  EXPECT_TRUE(timer->isSingleShot());
  // The delay is over.
  timer->stop();
  // The signal is raised by name so the test need not wait. The direct connection runs the
  // window's handler before the call returns, and stopping the timer first leaves it as a
  // single-shot timer is after firing.
  ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
  EXPECT_TRUE(Form->plStatus->pbProgress->isVisible());
  EXPECT_FALSE(Views.BackupLog.IsProgressTimerOn);
  TLogFileNotExistFace().Update();
  EXPECT_FALSE(timer->isActive()) << "it does not start again by itself";
  EXPECT_EQ(Form->plStatus->lbStatus->text(), "Backup file not exist");
  // The not-found message alone does not end the wait; the stop notice takes the bar away.
  TLogFileStopFace().Update();
  EXPECT_FALSE(Form->plStatus->pbProgress->isVisible());
}

TEST_F(FrmBackupLog, Screenshots) {
  Fill(3);
  const std::string dir = VAULTMOOR_ARTEFACT_DIR;
  EXPECT_TRUE(Form->grab().save(QString::fromStdString(dir + "/backup-log-incompleted.png")));
  Form->PcMain->setCurrentWidget(Form->tsCompleted);
  Form->tbtnSearch->trigger();
  // The text is set without Enter, so the picture shows the open search panel over an unfiltered
  // list.
  Form->cbbFileName->setEditText("report");
  Form->vstBackupLog->setCurrentIndex(DateIndex(0));
  EXPECT_TRUE(Form->grab().save(QString::fromStdString(dir + "/backup-log-completed.png")));
}

} // namespace
} // namespace vm
