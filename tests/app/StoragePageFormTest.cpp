// The Storage page and the speed panes bound into the real main window, as
// start-up binds them: the storage view in place of the page's plain tree,
// its "Explorer" button, and the two status-bar speed labels.

#include "app/MainForm.h"
#include "app/RefreshSpeedPanes.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/ui/VstStorageView.h"
#include "foundation/MySize.h"
#include "tests/support/QtApplication.h"

#include <QAction>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace std::chrono_literals;

class StoragePageForm : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }
  StoragePageForm() {
    TMyFaceChange::Install(&Queue);
    TMyBackupFaceInfo::Install(&Views);
  }
  ~StoragePageForm() override {
    TMyBackupFaceInfo::Install(nullptr);
    TMyFaceChange::Install(nullptr);
  }

  TManualClock Clock;
  TManualUiDispatcher Dispatcher;
  TMyFaceChange Queue{Dispatcher};
  TMyBackupFaceInfo Views{Clock};
  TStatusBarSpeeds Panes;
  TMyRefreshSpeedHandler Speeds{Panes, Clock};
};

TEST_F(StoragePageForm, TheMainWindowShowsTheStoredCopiesAndTheSpeedsOfATransfer) {
  TfrmMainForm form;
  std::vector<std::string> opened;
  form.vstStorage = AttachStorageView(Views, form.vstStorage, form.tbtnStorageExplorer,
                                      [&opened](const std::string &path) {
                                        opened.push_back(path);
                                      });
  Views.ShowStorageBtn = [&form] { form.tbtnStorage->setVisible(true); };
  BindSpeedPanes(Panes, form.sbUpSpeed, form.sbDownSpeed);
  form.resize(1000, 650);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_FALSE(form.tbtnStorage->isVisible());

  StorageApi::AddRoots();
  StorageApi::AddMyComputer({"/data/Vaultmoor.Storage/PC01", "/data/Vaultmoor.Storage/PC01",
                             "Bob's Computer", {"PCANN001:/data/Vaultmoor.Storage", "/a"},
                             12 * MySize::MB});
  StorageApi::AddNetworkComputer({"/home/ann/Pictures", "/home/ann/Pictures", "on Bob's Computer",
                                  {"PCBOB002:/srv", "/home/ann/Pictures"}, 3 * MySize::GB});
  // One second of a transfer: the storage service receives, a restore
  // receives, a backup sends.
  TTransferSpeedMeter service;
  service.SetSink(&Speeds);
  service.AddDownload(1 * MySize::MB);
  Speeds.AddDownload(3 * MySize::MB);
  Speeds.AddUpload(640 * MySize::KB);
  Clock.Advance(1s);
  Speeds.RefreshSpeed();
  Dispatcher.RunAll();

  EXPECT_TRUE(form.tbtnStorage->isVisible());
  EXPECT_TRUE(form.tbtnStorageExplorer->isEnabled());
  EXPECT_EQ(form.sbDownSpeed->text(), QString::fromStdString(MySize::getSpeedStr(4 * MySize::MB)));
  EXPECT_EQ(form.sbUpSpeed->text(), QString::fromStdString(MySize::getSpeedStr(640 * MySize::KB)));
  form.tbtnStorageExplorer->trigger();
  EXPECT_EQ(opened, std::vector<std::string>{"/data/Vaultmoor.Storage/PC01"});

  form.EnterMainPage(TfrmMainForm::StoragePage);
  QApplication::processEvents();
  const QString file = QString(VAULTMOOR_ARTEFACT_DIR) + "/main-window-storage-speeds.png";
  EXPECT_TRUE(form.grab().save(file)) << file.toStdString();
}

} // namespace
} // namespace vm
