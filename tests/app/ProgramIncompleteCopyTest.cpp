// The main window and the log window over the whole back end in this
// process, as the user sees a backup whose source holds a dangling link, a
// link to a folder and a file it may not read: after the first run the
// Restore page lists the copy as incomplete, the log's Links page lists
// both links as not followed, the Backup page's row counts them, and only
// the unreadable file keeps the item incomplete; once it is readable the
// next run completes the item and the mark goes from the Restore page.

#include "app/MainForm.h"
#include "app/MainFormBackup.h"
#include "app/MainFormRestore.h"
#include "app/ProgramBackupLog.h"
#include "app/Vaultmoor.h"
#include "backup/engine/BackupJob.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "foundation/MyFilePath.h"
#include "foundation/UiDispatcher.h"
#include "foundation/ui/MyMessageBox.h"
#include "restore/RestorePreviewWindow.h"
#include "restore/ui/FrmBackupLog.h"
#include "tests/app/BackEndTestSupport.h"
#include "tests/support/AccessRights.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XmlChanges.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// The column of a view's model whose header is Caption; -1 when none is.
int ColumnOf(const QAbstractItemModel &Model, const QString &Caption) {
  for (int column = 0; column < Model.columnCount(); ++column)
    if (Model.headerData(column, Qt::Horizontal).toString() == Caption)
      return column;
  return -1;
}

std::string Cell(const QModelIndex &Row, int Column) {
  return Row.siblingAtColumn(Column).data().toString().toStdString();
}

// Every row of a flat view, its cells joined by " | ".
TList Rows(const QAbstractItemModel &Model) {
  TList rows;
  for (int row = 0; row < Model.rowCount(); ++row) {
    std::string text;
    for (int column = 0; column < Model.columnCount(); ++column)
      text += (column ? " | " : "") + Cell(Model.index(row, 0), column);
    rows.push_back(text);
  }
  return rows;
}

class ProgramIncompleteCopy : public test::TMainWindowBackEnd {
public:
  ProgramIncompleteCopy() {
    BackupPage = std::make_unique<TMainFormBackup>(Form, TMainFormBackup::ProgramCommands(Vaultmoor));
    BackupPage->AttachViews();
    RestorePage = std::make_unique<TMainFormRestore>(Form);
    RestorePage->Attach(TMainFormRestore::ProgramLinks(Vaultmoor));
    Log = std::make_unique<TProgramBackupLog>(*BackupPage, *TMyBackupFaceInfo::Installed(), Preview,
                                              &Form, Home / "MyConfig.dat");
  }
  ~ProgramIncompleteCopy() override {
    Log.reset();
    RestorePage->Release();
    RestorePage.reset();
    BackupPage->ReleaseViews();
    BackupPage.reset();
  }

  // Runs the item by the user's start and waits until its run is over, the
  // store holds what it posted and the windows show what it reported.
  void RunItem() {
    BackupItemUserApi::BackupSelectItem(Dest, Src);
    if (auto *handler = Vaultmoor.Objects().Get<TMyBackupHandler>("MyBackupHandler"))
      handler->WaitIdle();
    ASSERT_TRUE(test::WaitForXmlChanges());
    test::RunUntilFacesShown(Dispatcher);
  }

  // The item's row on the Backup page.
  QModelIndex ItemRow() {
    QAbstractItemModel *model = Form.VstBackup->model();
    if (model->rowCount() != 1 || model->rowCount(model->index(0, 0)) < 1)
      return {};
    return model->index(0, 0, model->index(0, 0));
  }

  std::string ItemStatus() {
    return Cell(ItemRow(), ColumnOf(*Form.VstBackup->model(), "Status"));
  }

  // The first column of the copies listed under the one destination of
  // the Restore page.
  TList ListedCopies() {
    QAbstractItemModel *model = Form.vstRestoreShow->model();
    TList copies;
    if (model->rowCount() != 1)
      return copies;
    const QModelIndex des = model->index(0, 0);
    for (int row = 0; row < model->rowCount(des); ++row)
      copies.push_back(Cell(model->index(row, 0, des), 0));
    return copies;
  }

  std::unique_ptr<TMainFormBackup> BackupPage;
  std::unique_ptr<TMainFormRestore> RestorePage;
  TRestorePreviewWindowNotYet Preview;
  std::unique_ptr<TProgramBackupLog> Log;
};

TEST_F(ProgramIncompleteCopy, LinksAreToldAndTheCopyIsListedIncompleteUntilTheUnreadableFileIsCopied) {
  const std::string elsewhere = Home / "elsewhere", nowhere = Home / "nowhere";
  std::filesystem::create_directories(elsewhere);
  test::WriteFileText(elsewhere + "/inside.txt", "not entered");
  test::WriteFileText(Src + "/a.txt", "hello");
  std::filesystem::create_symlink(nowhere, Src + "/dangling");
  std::filesystem::create_directory_symlink(elsewhere, Src + "/folderlink");
  const std::string locked = Src + "/locked.txt";
  test::WriteFileText(locked, "secret");
  ::chmod(locked.c_str(), 0);

  DesItemUserApi::AddLocalItem(Dest);
  BackupItemUserApi::AddItem(Dest, Src, {});
  test::RunUntilFacesShown(Dispatcher);
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  EXPECT_THAT(ListedCopies(), ::testing::IsEmpty()) << "listed before any run";
  {
    test::TWithoutAccessOverride heldToPermissions;
    ASSERT_TRUE(heldToPermissions.IsHeld());
    RunItem();
  }
  ASSERT_EQ(test::ReadFileText(MyFilePath::getLocalBackupPath(Dest, Src + "/a.txt")), "hello");

  // The Restore page lists the copy, marked, after the first run.
  EXPECT_THAT(ListedCopies(), ::testing::ElementsAre(Src + " (incomplete)"));

  // The Backup page's row is not completed and counts the links.
  ASSERT_TRUE(ItemRow().isValid());
  EXPECT_THAT(ItemStatus(), ::testing::StartsWith("Incompleted"));
  EXPECT_THAT(ItemStatus(), ::testing::EndsWith(", 2 links not followed"));
  // Its one error row is the unreadable file's.
  QAbstractItemModel *backupRows = Form.VstBackup->model();
  ASSERT_EQ(backupRows->rowCount(ItemRow()), 1);
  EXPECT_EQ(Cell(backupRows->index(0, 0, ItemRow()), 0), locked);

  // The log window of the job: the unreadable file on its page, both links
  // on theirs, not followed, with their targets.
  Form.VstBackup->selectionModel()->setCurrentIndex(
      ItemRow(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ASSERT_TRUE(Form.tbtnBackupShowLog->isEnabled());
  Form.tbtnBackupShowLog->trigger();
  TfrmBackupLog &window = Log->getForm();
  ASSERT_TRUE(window.isVisible());
  const int linksPage = window.PcMain->indexOf(window.tsLinks);
  ASSERT_GE(linksPage, 0);
  EXPECT_TRUE(window.PcMain->isTabVisible(linksPage));
  EXPECT_EQ(window.PcMain->tabText(linksPage).toStdString(), "Links (2)");
  QAbstractItemModel &links = *window.vstLinks->model();
  const int status = ColumnOf(links, "Status"), target = ColumnOf(links, "Target");
  ASSERT_GE(status, 0);
  ASSERT_GE(target, 0);
  ASSERT_EQ(links.rowCount(), 2) << ::testing::PrintToString(Rows(links));
  std::map<std::string, std::string> linkTargets;
  for (int row = 0; row < links.rowCount(); ++row) {
    EXPECT_EQ(Cell(links.index(row, 0), status), "not followed");
    linkTargets[Cell(links.index(row, 0), 0)] = Cell(links.index(row, 0), target);
  }
  EXPECT_THAT(linkTargets, ::testing::UnorderedElementsAre(::testing::Pair("dangling", nowhere),
                                                           ::testing::Pair("folderlink", elsewhere)));
  QAbstractItemModel &leftOut = *window.vstIncompleted->model();
  ASSERT_EQ(leftOut.rowCount(), 1) << ::testing::PrintToString(Rows(leftOut));
  EXPECT_EQ(Cell(leftOut.index(0, 0), 0), "locked.txt");
  window.close();

  // Readable now: the next run completes the item, the links still told,
  // and the Restore page lists the copy without the mark.
  ::chmod(locked.c_str(), 0600);
  RunItem();
  EXPECT_EQ(test::ReadFileText(MyFilePath::getLocalBackupPath(Dest, locked)), "secret");
  EXPECT_EQ(ItemStatus(), "Backup Completed, 2 links not followed");
  EXPECT_EQ(backupRows->rowCount(ItemRow()), 0) << "no error row is left";
  EXPECT_THAT(ListedCopies(), ::testing::ElementsAre(Src));
  EXPECT_TRUE(Warnings.empty()) << ::testing::PrintToString(Warnings);
}

} // namespace
} // namespace vm
