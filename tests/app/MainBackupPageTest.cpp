// The backup views on the main window's Backup page: the page's tree shows
// them and the tool bar follows their state until they are detached.

#include "app/MainForm.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/ui/VstBackupView.h"
#include "tests/support/QtApplication.h"

#include <QAction>

#include <gtest/gtest.h>

#include <memory>

namespace vm {
namespace {

TEST(MainBackupPage, TheTreeAndToolBarFollowTheBackupViewsUntilDetached) {
  test::EnsureQApplication();
  TfrmMainForm form;
  auto views = std::make_unique<TMyBackupFaceInfo>();
  TMyBackupFaceInfo::Install(views.get());
  form.AttachBackupViews(*views);
  auto *tree = qobject_cast<TVstBackupView *>(form.VstBackup);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->objectName(), "VstBackup");
  EXPECT_FALSE(form.tbtnBackupAll->isVisible());

  TDesItemAddLocalFace("/media/usb").Update();
  TBackupItemAddFace item("/media/usb", "/home/ann/docs");
  item.Update();
  EXPECT_EQ(tree->model()->rowCount(), 1);
  EXPECT_TRUE(form.tbtnBackupAll->isVisible());
  EXPECT_TRUE(form.tbtnBackupExpandAll->isEnabled());
  tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
  EXPECT_TRUE(form.tbtnBackupSelected->isEnabled());
  TBackupSpeedLimitFace(true, 1024).Update();
  TMainBackupSpeedLimitFace(true).Update();
  EXPECT_EQ(form.tbtnBackupSpeed->text(), "Speed ( Limited )");
  TStartBackupFace().Update();
  EXPECT_TRUE(form.tbtnBackupStop->isVisible());
  EXPECT_FALSE(form.tbtnBackupAll->isVisible());

  // After detaching, the views can go while the window stays.
  form.DetachBackupViews();
  EXPECT_EQ(qobject_cast<TVstBackupView *>(form.VstBackup), nullptr);
  TMyBackupFaceInfo::Install(nullptr);
  views.reset();
  EXPECT_EQ(form.VstBackup->objectName(), "VstBackup");
}

} // namespace
} // namespace vm
