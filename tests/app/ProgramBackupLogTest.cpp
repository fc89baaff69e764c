// "Show Logs" on the Backup page with the whole back end in this process:
// the log window opens for the focused job with the rows of its log in
// the store, and lets go of the page and the log refresh when it goes.

#include "app/MainForm.h"
#include "app/MainFormBackup.h"
#include "app/ProgramBackupLog.h"
#include "app/Vaultmoor.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "foundation/ChangeInfo.h"
#include "foundation/UiDispatcher.h"
#include "foundation/ui/MyMessageBox.h"
#include "foundation/ui/ViewModelAdapter.h"
#include "restore/RestorePreviewWindow.h"
#include "tests/app/BackEndTestSupport.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// Done once the XML thread ran every change posted before it.
class TXmlMark final : public TXmlChangeInfo {
public:
  explicit TXmlMark(std::promise<void> &done) : Done(done) {}
  void Update() override { Done.set_value(); }

private:
  std::promise<void> &Done;
};

class ProgramBackupLog : public test::TMainWindowBackEnd {
public:
  ProgramBackupLog() {
    Page = std::make_unique<TMainFormBackup>(Form, TMainFormBackup::ProgramCommands(Vaultmoor));
    Page->AttachViews();
  }
  ~ProgramBackupLog() override {
    Log.reset();
    Page->ReleaseViews();
    Page.reset();
  }

  void WaitForStore() {
    std::promise<void> done;
    std::future<void> marked = done.get_future();
    TXmlChangeInfo::AddChange(std::make_unique<TXmlMark>(done));
    ASSERT_EQ(marked.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  }

  void FocusJob() {
    QAbstractItemModel *model = Form.VstBackup->model();
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex des = model->index(0, 0);
    ASSERT_EQ(model->rowCount(des), 1);
    const QModelIndex job = model->index(0, 0, des);
    Form.VstBackup->selectionModel()->setCurrentIndex(
        job, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  std::unique_ptr<TMainFormBackup> Page;
  TRestorePreviewWindowNotYet Preview;
  std::unique_ptr<TProgramBackupLog> Log;
};

TEST_F(ProgramBackupLog, ShowLogsOpensTheWindowWithTheFocusedJobsLog) {
  DesItemUserApi::AddLocalItem(Dest);
  BackupItemUserApi::AddItem(Dest, Src, {});
  const TDateTime day = TDateTime::Encode(2026, 3, 9);
  for (const char *name : {"a.txt", "b.txt"}) {
    TBackupLogAddParams params;
    params.DesItemID = Dest;
    params.SourcePath = Src;
    params.FilePath = Src + "/" + name;
    params.BackupDate = day;
    params.FileTime = day;
    params.BackupTime = day.AddHours(10);
    BackupLogApi::AddCompleted(params);
  }
  BackupLogApi::AddIncompleted(Dest, Src, Src + "/locked.db");
  WaitForStore();
  Dispatcher.RunAll();
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  FocusJob();
  EXPECT_FALSE(Form.tbtnBackupShowLog->isEnabled()) << "no log window yet";

  Log = std::make_unique<TProgramBackupLog>(*Page, *TMyBackupFaceInfo::Installed(), Preview, &Form,
                                            Home / "MyConfig.dat");
  FocusJob();
  ASSERT_TRUE(Form.tbtnBackupShowLog->isEnabled());
  Form.tbtnBackupShowLog->trigger();
  TfrmBackupLog &window = Log->getForm();
  ASSERT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), "work Logs");
  QAbstractItemModel *rows = window.vstBackupLog->model();
  ASSERT_EQ(rows->rowCount(), 1);
  EXPECT_EQ(rows->index(0, 1).data().toString(), "2 files");
  ASSERT_EQ(rows->rowCount(rows->index(0, 0)), 2);
  EXPECT_EQ(rows->index(0, 0, rows->index(0, 0)).data().toString(), "b.txt") << "newest first";
  EXPECT_EQ(window.PcMain->currentWidget(), window.tsInCompleted);
  EXPECT_EQ(window.vstIncompleted->model()->rowCount(), 1);
  // The screen as the user sees it (empty on a platform without one).
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  if (!screen.isNull())
    screen.save(QString(VAULTMOOR_ARTEFACT_DIR) + "/program-backup-log.png");

  // A started restore closes it and shows the Restore page.
  BackupLogAppApi::StartRestore();
  Dispatcher.RunAll();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(Form.Pages()->currentIndex(), static_cast<int>(TfrmMainForm::RestorePage));

  Log.reset();
  EXPECT_FALSE(Form.tbtnBackupShowLog->isEnabled()) << "the command went with the window";
  EXPECT_EQ(Page->getCommands().ShowLog, nullptr);
  BackupLogApi::RefreshLogFace(Dest, Src); // fills the blank window: nothing to crash on
  EXPECT_TRUE(Warnings.empty());
}

} // namespace
} // namespace vm
