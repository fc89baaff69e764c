// The backup views on the main window's Backup page: the page's tree shows
// them and the tool bar follows their state until they are detached.

#include "app/MainForm.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/ui/VstBackupView.h"
#include "tests/support/QtApplication.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vm {
namespace {

TEST(MainBackupPage, TheTreeAndToolBarFollowTheBackupViewsUntilDetached) {
  test::EnsureQApplication();
  TfrmMainForm form;
  auto views = std::make_unique<TMyBackupFaceInfo>();
  TMyBackupFaceInfo::Install(views.get());
  form.AttachBackupViews(*views, {true, false});
  auto *tree = qobject_cast<TVstBackupView *>(form.VstBackup);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->objectName(), "VstBackup");
  EXPECT_FALSE(form.tbtnBackupAll->isEnabled());

  TDesItemAddLocalFace("/media/usb").Update();
  TBackupItemAddFace item("/media/usb", "/home/ann/docs");
  item.Update();
  EXPECT_EQ(tree->model()->rowCount(), 1);
  EXPECT_TRUE(form.tbtnBackupAll->isEnabled());
  EXPECT_TRUE(form.tbtnBackupExpandAll->isEnabled());
  tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
  EXPECT_TRUE(form.tbtnBackupSelected->isEnabled());
  TBackupSpeedLimitFace(true, 1024).Update();
  TMainBackupSpeedLimitFace(true).Update();
  EXPECT_EQ(form.tbtnBackupSpeed->text(), "Speed ( Limited )");
  EXPECT_FALSE(form.tbtnBackupStop->isEnabled()) << "no job runs";
  TStartBackupFace().Update();
  EXPECT_TRUE(form.tbtnBackupStop->isEnabled());
  EXPECT_FALSE(form.tbtnBackupAll->isEnabled());

  TStopBackupFace().Update();
  EXPECT_FALSE(form.tbtnBackupStop->isEnabled());
  EXPECT_TRUE(form.tbtnBackupAll->isEnabled());

  // After detaching, the views can go while the window stays.
  form.DetachBackupViews();
  EXPECT_FALSE(form.tbtnBackupAll->isEnabled()) << "no views, no jobs to run";
  EXPECT_EQ(qobject_cast<TVstBackupView *>(form.VstBackup), nullptr);
  TMyBackupFaceInfo::Install(nullptr);
  views.reset();
  EXPECT_EQ(form.VstBackup->objectName(), "VstBackup");
}

// Every button of the Backup page's bar keeps its place whatever is
// selected and whether a job runs: one that does not apply is disabled
// where it stands, so a click lands on the button that was aimed at.
TEST(MainBackupPage, ButtonsKeepTheirPlacesWhateverIsSelectedOrRuns) {
  test::EnsureQApplication();
  TfrmMainForm form;
  auto views = std::make_unique<TMyBackupFaceInfo>();
  TMyBackupFaceInfo::Install(views.get());
  form.AttachBackupViews(*views, {true, true});
  // Room for the whole bar (the test screen is smaller).
  form.resize(form.tbBackup->sizeHint().width() + 8, 600);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TDesItemAddLocalFace("/media/usb").Update();
  TBackupItemAddFace("/media/usb", "/home/ann/docs").Update();
  QTreeView *tree = form.VstBackup;
  const QModelIndex des = tree->model()->index(0, 0);
  const QModelIndex job = tree->model()->index(0, 0, des);

  // Where each button of the bar is, and which are enabled.
  auto places = [&form] {
    std::vector<std::pair<std::string, QRect>> found;
    for (QAction *button : form.tbBackup->actions()) {
      QWidget *widget = form.tbBackup->widgetForAction(button);
      found.emplace_back(button->objectName().toStdString(),
                         widget && widget->isVisible() ? widget->geometry() : QRect());
    }
    return found;
  };
  QApplication::processEvents();
  const auto first = places();
  for (const auto &[name, place] : first)
    EXPECT_FALSE(place.isNull()) << name << " is shown";
  struct {
    const char *Name;
    std::function<void()> Change;
    bool IsSettings, IsRun, IsStop;
  } cases[] = {
      {"a job selected", [&] { tree->setCurrentIndex(job); }, true, true, false},
      {"a destination selected", [&] { tree->setCurrentIndex(des); }, false, false, false},
      {"the job runs",
       [&] {
         tree->setCurrentIndex(job);
         TStartBackupFace().Update();
       },
       true, false, true},
      {"it stopped", [&] { TStopBackupFace().Update(); }, true, true, false},
      {"nothing selected", [&] { tree->selectionModel()->clear(); }, false, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    c.Change();
    QApplication::processEvents();
    EXPECT_EQ(places(), first);
    EXPECT_EQ(form.tbtnBackupOptions->isEnabled(), c.IsSettings);
    EXPECT_EQ(form.tbtnBackupSelected->isEnabled(), c.IsRun);
    EXPECT_EQ(form.tbtnBackupStop->isEnabled(), c.IsStop);
  }
  form.grab().save(QString(VAULTMOOR_ARTEFACT_DIR) + "/main-backup-bar-fixed.png");
  form.DetachBackupViews();
  TMyBackupFaceInfo::Install(nullptr);
}

} // namespace
} // namespace vm
