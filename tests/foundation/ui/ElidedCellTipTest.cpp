/*
 * Checks when a tree cell counts as cut off and how its whole text gets into the tool tip. The
 * fixture shows a two-column tree with a narrow first column. The tests append rows, find a cell
 * by its point in the viewport, and either ask for the whole text at that point or install the tip
 * on the view and send the viewport a help event.
 */
#include "foundation/ui/ElidedCellTip.h"

#include "tests/support/QtApplication.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStandardItemModel>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vm {
namespace {

const QString LongName = "/media/ann/Backup disk bought in March/Photographs of the summer/Vaultmoor.Storage";

class ElidedCellTip : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  ElidedCellTip() {
    Model.setHorizontalHeaderLabels({"Name", "Size"});
    View.setModel(&Model);
    View.resize(600, 200);
    // At 160 pixels the column is far too narrow for LongName but has room for "notes.txt".
    View.header()->resizeSection(0, 160);
    View.show();
  }

  // The point is in viewport coordinates, which the lookup and the help event both expect.
  QPoint CellAt(int row, int column) {
    return View.visualRect(Model.index(row, column)).center();
  }

  QStandardItemModel Model;
  QTreeView View;
};

TEST_F(ElidedCellTip, TellsTheWholeTextOfACellOnlyWhenItsColumnCutsItAndTheModelHasNoTip) {
  struct TCase {
    const char *Why;
    QString Name;
    QString ModelTip;
    bool IsWholeTold;
  } cases[] = {
      {"cut, no tip of its own", LongName, {}, true},
      {"fits", "notes.txt", {}, false},
      {"cut, but the model tells", LongName, "Stored on the March disk", false},
  };
  int row = 0;
  for (const TCase &c : cases) {
    auto *name = new QStandardItem(c.Name);
    if (!c.ModelTip.isEmpty())
      name->setToolTip(c.ModelTip);
    Model.appendRow({name, new QStandardItem("1.54 MB")});
    EXPECT_EQ(TElidedCellTip::WholeTextAt(&View, CellAt(row, 0)),
              c.IsWholeTold ? c.Name : QString())
        << c.Why;
    // The short size fits in any case.
    EXPECT_TRUE(TElidedCellTip::WholeTextAt(&View, CellAt(row, 1)).isEmpty()) << c.Why;
    ++row;
  }
  // Wide enough, the column no longer cuts the long name.
  View.header()->resizeSection(0, View.fontMetrics().horizontalAdvance(LongName) + 40);
  // Row 0 holds the long name without a model tip, so the new width alone turns its answer empty.
  EXPECT_TRUE(TElidedCellTip::WholeTextAt(&View, CellAt(0, 0)).isEmpty());
}

TEST_F(ElidedCellTip, ShowsTheWholeTextAsTheToolTipOfTheView) {
  Model.appendRow({new QStandardItem(LongName), new QStandardItem("1.54 MB")});
  TElidedCellTip::Install(&View);
  const QPoint at = CellAt(0, 0);
  // Item views receive tool tip events at their viewport, so the event goes there and not to the
  // tree itself.
  QHelpEvent help(QEvent::ToolTip, at, View.viewport()->mapToGlobal(at));
  QApplication::sendEvent(View.viewport(), &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), LongName);
  // The tool tip is shared by the whole application and would otherwise stay visible after this
  // test.
  QToolTip::hideText();
}

} // namespace
} // namespace vm
