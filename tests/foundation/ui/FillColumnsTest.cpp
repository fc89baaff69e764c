/*
 * Checks how chosen columns of a tree share the width that the other columns leave. Each test
 * installs the filling with pairs of column and own width, resizes the window or a column, and
 * compares the section sizes with the width of the viewport.
 */
#include "foundation/ui/FillColumns.h"

#include "tests/support/QtApplication.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vm {
namespace {

class FillColumns : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  FillColumns() {
    Model.setHorizontalHeaderLabels({"Name", "Target", "Size", "Status"});
    Model.appendRow({new QStandardItem("/media/ann/disk one/Vaultmoor.Storage"),
                     new QStandardItem("/home/ann"), new QStandardItem("1.54 MB"),
                     new QStandardItem("Backup Completed")});
    View.setModel(&Model);
    for (int column = 0; column < 4; ++column)
      View.header()->resizeSection(column, 100);
    View.resize(800, 300);
    View.show();
    // A constructor cannot use the ASSERT macros, since they return a value-less result from the
    // function.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&View));
  }

  int Size(int column) const { return View.header()->sectionSize(column); }
  // The viewport's width leaves out the frame of the view, so the sums below use it and not the
  // window's width.
  int Room() const { return View.viewport()->width(); }

  QStandardItemModel Model;
  QTreeView View;
};

TEST_F(FillColumns, TheNameColumnTakesTheWidthTheOthersLeaveButKeepsItsOwn) {
  TFillColumns::Install(&View, {{0, 200}});
  EXPECT_FALSE(View.header()->stretchLastSection());
  struct TCase {
    int WindowWidth;
    bool IsRoomy;
  } cases[] = {{800, true}, {1200, true}, {350, false}, {900, true}};
  // Columns 1 to 3 take 300. A window of 350 leaves about 50, less than the 200 of column 0, which
  // then keeps its 200.
  for (const TCase &c : cases) {
    View.resize(c.WindowWidth, 300);
    // The resize reaches the layout through events, so they must run before the sizes are read.
    QCoreApplication::processEvents();
    if (c.IsRoomy)
      EXPECT_EQ(Size(0), Room() - 300) << c.WindowWidth;
    else
      EXPECT_EQ(Size(0), 200) << c.WindowWidth;
    for (int column = 1; column < 4; ++column)
      EXPECT_EQ(Size(column), 100) << c.WindowWidth;
  }
  // A wider status leaves the name less.
  View.header()->resizeSection(3, 180);
  // The others now take 100 + 100 + 180 = 380. No events are processed here, so the name column
  // has to follow at once.
  EXPECT_EQ(Size(0), Room() - 380);
}

TEST_F(FillColumns, TwoNameColumnsShareTheSpareWidthByTheirOwnWidths) {
  TFillColumns::Install(&View, {{0, 240}, {1, 120}});
  View.resize(1000, 300);
  QCoreApplication::processEvents();
  // 200 belongs to the Size and Status columns, and 360 is the sum of the own widths 240 and 120.
  const int spare = Room() - 200 - 360;
  ASSERT_GT(spare, 0);
  EXPECT_EQ(Size(0) + Size(1), Room() - 200);
  // The spare width is split 2 to 1: a spare of 300 would give 440 and 220. The tolerance of 2
  // covers rounding to whole pixels.
  EXPECT_NEAR(Size(0) - 240, 2 * (Size(1) - 120), 2);
}

} // namespace
} // namespace vm
