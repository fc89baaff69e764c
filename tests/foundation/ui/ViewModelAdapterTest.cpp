/*
 * Checks the Qt model that presents a view tree of rows. The adapter is built on the tree, and the
 * tests then change the tree, not the model; the adapter has to announce each change with the
 * signals that views rely on. Rows are found by their key below a parent, and columns are
 * functions that turn a row into a cell with text, icon and hint.
 */
#include "foundation/ui/ViewModelAdapter.h"

#include <QAbstractItemModelTester>
#include "tests/support/QtApplication.h"

#include <QPersistentModelIndex>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vm {
namespace {

struct TRow {
  std::string Name;
  std::string Size;
  // -1 means no icon.
  int Icon = -1;
  std::string Hint;
};

class ViewModelAdapter : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  // The Size column fills in only the text, so its cells carry no icon and no hint of their own.
  TViewTree<TRow> Tree{{
      {"Name", [](const TRow &r) { return TViewCell{r.Name, r.Icon, r.Hint}; }},
      {"Size", [](const TRow &r) { return TViewCell{r.Size}; }},
  }};
};

TEST_F(ViewModelAdapter, PassesTheModelTesterThroughInsertsUpdatesSortsAndRemovals) {
  TViewModelAdapter model(Tree);
  // The tester follows the model's signals and, in fatal mode, aborts the run at the first broken
  // rule. It is attached while the tree is empty, so it sees every change below.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QTreeView view;
  view.setModel(&model);

  TViewNode *des = Tree.Add(Tree.Root(), "D:\\", {"D:\\", ""});
  for (int i = 0; i < 20; ++i) {
    TViewNode *item = Tree.Add(des, "/src/" + std::to_string(i), {"item" + std::to_string(i), "1 KB"});
    // The key "failed" is repeated under each item; it only has to be unique among the children of
    // one parent.
    Tree.Add(item, "failed", {"failed.txt", ""});
  }
  view.expandAll();
  Tree.Add(Tree.Root(), "E:\\", {"E:\\", ""});
  Tree.Change(des, "/src/3", [](TRow &r) { r.Size = "3 KB"; });
  // This key is already present under the same parent, so the call meets an existing row.
  Tree.Add(des, "/src/4", {"item4", "4 KB"});

  // Sorting is descending and by text, so item9 down to item2 come before item19, which moves from
  // row 19 to row 8. The persistent index must move with it.
  QPersistentModelIndex kept = model.IndexOf(Tree.FindPath({"D:\\", "/src/19"}));
  Tree.SortChildren(des, [&](const TViewNode *a, const TViewNode *b) {
    return Tree.Data(a)->Name > Tree.Data(b)->Name;
  });
  ASSERT_TRUE(kept.isValid());
  EXPECT_EQ(model.data(kept).toString(), "item19") << "a persistent index follows its row";

  Tree.RemoveChild(des, "/src/7");
  // The row is found by the keys from the root downwards, not by the texts shown.
  Tree.ClearChildren(Tree.FindPath({"D:\\", "/src/5"}));
  Tree.RemoveChild(Tree.Root(), "E:\\");
  Tree.ClearChildren(des);
  Tree.ClearChildren(Tree.Root());
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ViewModelAdapter, ShowsTextsHintsIconsAndKeys) {
  TViewModelAdapter model(Tree);
  model.SetIconSource([](int index) {
    QPixmap pixmap(16, 16);
    pixmap.fill(index == 2 ? Qt::red : Qt::blue);
    return QIcon(pixmap);
  });
  // Key, text and hint differ, so a mix-up between the roles would show. The markup must come
  // through unchanged, neither escaped nor stripped.
  TViewNode *row = Tree.Add(Tree.Root(), "/a<b>", {"a<b>", "12 KB", 2, "<b>a</b>"});
  Tree.Add(Tree.Root(), "/plain", {"plain", "", -1, ""});

  QModelIndex name = model.IndexOf(row, 0);
  EXPECT_EQ(model.data(name).toString(), "a<b>");
  EXPECT_EQ(model.data(model.IndexOf(row, 1)).toString(), "12 KB");
  EXPECT_EQ(model.data(name, Qt::ToolTipRole).toString(), "<b>a</b>");
  // KeyRole gives the key passed to Add, with its slash, and not the text of the cell.
  EXPECT_EQ(model.data(name, TViewModelAdapter::KeyRole).toString(), "/a<b>");
  EXPECT_FALSE(model.data(name, Qt::DecorationRole).value<QIcon>().isNull());
  QModelIndex plain = model.index(1, 0);
  // An empty hint and the icon -1 give an invalid value and not an empty string or icon, so the
  // view has nothing to show.
  EXPECT_FALSE(model.data(plain, Qt::ToolTipRole).isValid());
  EXPECT_FALSE(model.data(plain, Qt::DecorationRole).isValid());
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Size");
  EXPECT_EQ(model.columnCount(), 2);
}

TEST_F(ViewModelAdapter, AColumnHintIsTheHeadersToolTip) {
  TViewModelAdapter model(Tree);
  // Set after the adapter was built, so the header has to read the hint from the tree when asked.
  Tree.SetColumnHint(1, "Bytes on disk");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), "Bytes on disk");
  // A column without a hint gives no value for the tool tip.
  EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Size");
}

TEST_F(ViewModelAdapter, FollowsDataChanges) {
  TViewModelAdapter model(Tree);
  Tree.Add(Tree.Root(), "a", {"a", "1"});
  int changes = 0;
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex &from, const QModelIndex &to) {
                     ++changes;
                     // Only the size changes, yet the signal covers the whole row, from column 0
                     // to the last one.
                     EXPECT_EQ(from.column(), 0);
                     EXPECT_EQ(to.column(), 1);
                   });
  Tree.Change(Tree.Root(), "a", [](TRow &r) { r.Size = "2"; });
  // One change of a row gives one signal, not one for each column.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "2");
}

} // namespace
} // namespace vm
