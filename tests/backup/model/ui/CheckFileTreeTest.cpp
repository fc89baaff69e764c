// The file and folder tree of the backup windows with long folder names:
// what a column cuts keeps both its ends and its tool tip tells it whole,
// and the names take the room the window has.

#include "backup/model/ui/CheckFileTree.h"

#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

TEST(CheckFileTree, LongFoldersKeepBothEndsTellThemselvesWholeAndTakeTheRoomTheWindowHas) {
  test::EnsureQApplication();
  test::TTempFolder folder;
  const std::string common = folder / "photographs and scanned letters of the long summer holidays";
  const std::string one = common + "/first week", two = common + "/second week";
  std::filesystem::create_directories(one);
  std::filesystem::create_directories(two);
  TCheckFileTree tree;
  tree.resize(700, 300);
  tree.AddTopNode(one, QString::fromStdString(one));
  tree.AddTopNode(two, QString::fromStdString(two));
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));

  EXPECT_EQ(tree.textElideMode(), Qt::ElideMiddle);
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(tree.topLevelItem(row)->toolTip(0).toStdString(), row == 0 ? one : two);
  QHeaderView *header = tree.header();
  const int name = header->sectionSize(0), date = header->sectionSize(2);
  EXPECT_GE(name, 280);
  tree.resize(900, 300);
  QApplication::processEvents();
  EXPECT_EQ(header->sectionSize(0), name + 200) << "a wider window widens the names";
  EXPECT_EQ(header->sectionSize(2), date);
  EXPECT_GE(date, tree.fontMetrics().horizontalAdvance("2026-12-17 20:33:10"));
}

} // namespace
} // namespace vm
