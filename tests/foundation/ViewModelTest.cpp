/*
 * Exercises TViewTree, which holds rows by key under a parent and turns each row into cells
 * through one function per column. A structural change sends listeners one notice before and one
 * after it, while a refresh of a row sends a single one. TNoticeLog turns these into words, so a
 * test can compare the whole sequence. Most tests build the rows first and attach the log
 * afterwards, to record only the change in question. The later tests check that row numbers and
 * lookup by key still agree with the real order after batches, removals and sorts.
 */
#include "foundation/ViewModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace vm {
namespace {

struct TItemRow {
  std::string Name;
  std::string Status;
  // Fields left out of a braced row keep their defaults, so a row such as {"a"} has an empty
  // status and no icon.
  int Icon = -1;
};

// Column 0 shows the name with its icon and hint, column 1 the status. The tests address cells by
// these positions.
TViewTree<TItemRow> MakeTree() {
  return TViewTree<TItemRow>({
      {"Name", [](const TItemRow &r) { return TViewCell{r.Name, r.Icon, "<b>" + r.Name + "</b>"}; }},
      {"Status", [](const TItemRow &r) { return TViewCell{r.Status}; }},
  });
}

// Writes down every notice as a short word.
class TNoticeLog final : public TViewTreeListener {
public:
  std::vector<std::string> Notices;
  // Both row numbers are inclusive. The root's key is empty, so an insertion below it reads
  // "insert  0-0" with two spaces.
  void RowsAboutToBeInserted(TViewNode *parent, int first, int last) override {
    Notices.push_back("insert " + parent->Key() + " " + std::to_string(first) + "-" +
                      std::to_string(last));
  }
  void RowsInserted() override { Notices.push_back("inserted"); }
  void RowsAboutToBeRemoved(TViewNode *parent, int first, int last) override {
    Notices.push_back("remove " + parent->Key() + " " + std::to_string(first) + "-" +
                      std::to_string(last));
  }
  void RowsRemoved() override { Notices.push_back("removed"); }
  void RowChanged(TViewNode *node) override { Notices.push_back("changed " + node->Key()); }
  void LayoutAboutToBeChanged() override { Notices.push_back("layout"); }
  void LayoutChanged() override { Notices.push_back("laid out"); }
};

TEST(ViewTree, AddCreatesAMissingRowAndRefreshesAnExistingOne) {
  auto tree = MakeTree();
  TNoticeLog log;
  tree.AddListener(&log);
  TViewNode *des = tree.Add(tree.Root(), "D:\\Backup", {"Backup", ""});
  tree.Add(des, "/home/ann/a", {"a", "Waiting"});
  // The key exists already, so the same node comes back with new data and the log gets "changed"
  // instead of a second insertion.
  TViewNode *again = tree.Add(des, "/home/ann/a", {"a", "Backuping"});

  ASSERT_EQ(des->ChildCount(), 1);
  EXPECT_EQ(again, des->Child(0));
  EXPECT_EQ(tree.Cell(again, 1).Text, "Backuping");
  EXPECT_EQ(log.Notices, (std::vector<std::string>{"insert  0-0", "inserted", "insert D:\\Backup 0-0",
                                                   "inserted", "changed /home/ann/a"}));
}

TEST(ViewTree, AChangeOnAMissingRowDoesNothing) {
  auto tree = MakeTree();
  TNoticeLog log;
  TViewNode *des = tree.Add(tree.Root(), "d", {"d"});
  // Attached after the row was added, so an empty log at the end proves that none of the failed
  // calls sent a notice.
  tree.AddListener(&log);
  bool ran = false;
  EXPECT_FALSE(tree.Change(des, "missing", [&](TItemRow &) { ran = true; }));
  EXPECT_FALSE(tree.Change(nullptr, "d", [&](TItemRow &) { ran = true; }));
  EXPECT_FALSE(tree.RemoveChild(des, "missing"));
  EXPECT_EQ(tree.Add(nullptr, "x", {}), nullptr);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(log.Notices.empty());
}

// A key is one opaque text: "/a/b" is a sibling of "/a", not its child, and "/a/" finds nothing.
// An empty path leads to the root.
TEST(ViewTree, KeysMatchExactlyAndFindPathFollowsThem) {
  auto tree = MakeTree();
  TViewNode *des = tree.Add(tree.Root(), "d", {"d"});
  tree.Add(des, "/a", {"a"});
  tree.Add(des, "/A", {"A"});
  tree.Add(des, "/a/b", {"ab"});
  EXPECT_EQ(des->ChildCount(), 3);
  EXPECT_EQ(tree.Data(tree.FindPath({"d", "/A"}))->Name, "A");
  EXPECT_EQ(tree.FindPath({"d", "/a/"}), nullptr);
  EXPECT_EQ(tree.FindPath({"x", "/a"}), nullptr);
  EXPECT_EQ(tree.FindPath({}), tree.Root());
}

TEST(ViewTree, RemoveKeepsRowsNumberedAndIndexed) {
  auto tree = MakeTree();
  TNoticeLog log;
  for (const char *key : {"a", "b", "c", "d"})
    tree.Add(tree.Root(), key, {key});
  tree.AddListener(&log);
  EXPECT_TRUE(tree.RemoveChild(tree.Root(), "b"));
  // The removal is reported with the row the node had before it went.
  EXPECT_EQ(log.Notices, (std::vector<std::string>{"remove  1-1", "removed"}));
  ASSERT_EQ(tree.Root()->ChildCount(), 3);
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(tree.Root()->Child(row)->Row(), row);
  EXPECT_EQ(tree.FindChild(tree.Root(), "b"), nullptr);
  EXPECT_EQ(tree.FindChild(tree.Root(), "d")->Row(), 2);
  // A key that was removed is new again and goes to the end, not back to row 1.
  tree.Add(tree.Root(), "b", {"b again"});
  EXPECT_EQ(tree.FindChild(tree.Root(), "b")->Row(), 3);
}

TEST(ViewTree, InsertPutsANewRowInPlaceAndRefreshesAnExistingOneWhereItStands) {
  auto tree = MakeTree();
  for (const char *key : {"a", "b"})
    tree.Add(tree.Root(), key, {key});
  TNoticeLog log;
  tree.AddListener(&log);
  tree.Insert(tree.Root(), 0, "new", {"new"});
  // A row beyond the end is cut to the number of children, which is 3 by now: new, a and b.
  tree.Insert(tree.Root(), 99, "last", {"last"});
  // For an existing key the row number is ignored: b stays at row 2 and only its data changes.
  tree.Insert(tree.Root(), 0, "b", {"b again"});
  EXPECT_EQ(log.Notices, (std::vector<std::string>{"insert  0-0", "inserted", "insert  3-3",
                                                   "inserted", "changed b"}));
  std::vector<std::string> order;
  for (int row = 0; row < tree.Root()->ChildCount(); ++row) {
    EXPECT_EQ(tree.Root()->Child(row)->Row(), row);
    order.push_back(tree.Data(tree.Root()->Child(row))->Name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"new", "a", "b again", "last"}));
  EXPECT_EQ(tree.FindChild(tree.Root(), "a")->Row(), 1);
}

TEST(ViewTree, ChangeEditsTheRowAndNotifies) {
  auto tree = MakeTree();
  TNoticeLog log;
  tree.Add(tree.Root(), "a", {"a", ""});
  tree.AddListener(&log);
  EXPECT_TRUE(tree.Change(tree.Root(), "a", [](TItemRow &row) { row.Status = "Analyzing"; }));
  EXPECT_EQ(tree.Cell(tree.FindChild(tree.Root(), "a"), 1).Text, "Analyzing");
  EXPECT_EQ(log.Notices, (std::vector<std::string>{"changed a"}));
}

TEST(ViewTree, SortReordersSiblingsAndKeepsTheIndex) {
  auto tree = MakeTree();
  for (const char *key : {"c", "a", "b"})
    tree.Add(tree.Root(), key, {key});
  TNoticeLog log;
  tree.AddListener(&log);
  tree.SortChildren(tree.Root(), [&](const TViewNode *x, const TViewNode *y) {
    // The comparison uses the row's data, so siblings can be sorted by things other than their
    // key.
    return tree.Data(x)->Name < tree.Data(y)->Name;
  });
  // A sort is announced as a change of layout, since no row comes or goes.
  EXPECT_EQ(log.Notices, (std::vector<std::string>{"layout", "laid out"}));
  EXPECT_EQ(tree.Root()->Child(0)->Key(), "a");
  // Row c moved from 0 to 2, so the lookup by key has to give its new place.
  EXPECT_EQ(tree.FindChild(tree.Root(), "c")->Row(), 2);
}

TEST(ViewTree, ClearChildrenRemovesTheWholeSubtree) {
  auto tree = MakeTree();
  TViewNode *des = tree.Add(tree.Root(), "d", {"d"});
  tree.Add(des, "x", {"x"});
  tree.Add(des, "y", {"y"});
  TNoticeLog log;
  tree.AddListener(&log);
  tree.ClearChildren(des);
  EXPECT_EQ(des->ChildCount(), 0);
  EXPECT_EQ(tree.FindChild(des, "x"), nullptr);
  // Both children go under one pair of notices that covers rows 0 to 1.
  EXPECT_EQ(log.Notices, (std::vector<std::string>{"remove d 0-1", "removed"}));
  tree.ClearChildren(des); // nothing left: no notice
  EXPECT_EQ(log.Notices.size(), 2u);
}

TEST(ViewTree, CellsOutsideTheColumnsAreEmpty) {
  auto tree = MakeTree();
  TViewNode *row = tree.Add(tree.Root(), "a", {"a", "s", 4});
  EXPECT_EQ(tree.Cell(row, 0).ImageIndex, 4);
  EXPECT_EQ(tree.Cell(row, 0).Hint, "<b>a</b>");
  // The columns are 0 and 1, so 2 is the first position past them.
  EXPECT_EQ(tree.Cell(row, 2).Text, "");
  EXPECT_EQ(tree.Cell(nullptr, 0).Text, "");
}

std::vector<std::string> NamesOf(const TViewTree<TItemRow> &tree, const TViewNode *parent) {
  std::vector<std::string> names;
  for (int row = 0; row < parent->ChildCount(); ++row) {
    // Checks the row numbers on the way, so every comparison of names also covers them.
    EXPECT_EQ(parent->Child(row)->Row(), row);
    names.push_back(tree.Data(parent->Child(row))->Name);
  }
  return names;
}

TEST(ViewTree, ABatchGoesInWithOneNoticeAndKeepsItsOrderAtEachPlace) {
  struct TCase {
    const char *What;
    std::vector<std::pair<int, std::string>> Batch; // row, name (the key too)
    std::vector<std::string> Names;
    std::vector<std::string> Notices;
  };
  // Each case starts from a, b and c, and batch rows refer to that list as it was before the
  // batch. In the scattered case w and v go before a, x before c, and z to the end. New rows that
  // end up side by side are reported as one insertion, scattered ones as one change of layout. A
  // repeated or existing key is skipped without a "changed" notice, and entries for the same place
  // keep their order.
  const std::vector<TCase> cases = {
      {"one place", {{1, "x"}, {1, "y"}}, {"a", "x", "y", "b", "c"}, {"insert  1-2", "inserted"}},
      {"the end, clamped", {{9, "x"}}, {"a", "b", "c", "x"}, {"insert  3-3", "inserted"}},
      {"scattered",
       {{3, "z"}, {0, "w"}, {2, "x"}, {0, "v"}},
       {"w", "v", "a", "b", "x", "c", "z"},
       {"layout", "laid out"}},
      {"a key twice or already there",
       {{0, "x"}, {1, "b"}, {2, "x"}},
       {"x", "a", "b", "c"},
       {"insert  0-0", "inserted"}},
      {"nothing new", {{0, "a"}}, {"a", "b", "c"}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    auto tree = MakeTree();
    for (const char *name : {"a", "b", "c"})
      tree.Add(tree.Root(), name, {name});
    TNoticeLog log;
    tree.AddListener(&log);
    std::vector<TViewTree<TItemRow>::TBatchRow> batch;
    // The name serves as key and as data; the last braces are the row's children, none here.
    for (const auto &[row, name] : c.Batch)
      batch.push_back({row, name, {name}, {}});
    const auto added = tree.InsertBatch(tree.Root(), std::move(batch));
    EXPECT_EQ(NamesOf(tree, tree.Root()), c.Names);
    EXPECT_EQ(log.Notices, c.Notices);
    for (size_t i = 0; i < added.size(); ++i) {
      // The result runs parallel to the batch and can hold null, so only nodes that are present
      // are compared.
      if (added[i]) {
        EXPECT_EQ(tree.FindChild(tree.Root(), c.Batch[i].second), added[i]);
      }
    }
  }
}

TEST(ViewTree, ABatchRowBringsItsChildren) {
  auto tree = MakeTree();
  std::vector<TViewTree<TItemRow>::TBatchRow> batch;
  // Each child is given as a key and its data, in the order in which it will stand.
  batch.push_back({0, "f", {"f"}, {{"1", {"one"}}, {"2", {"two"}}}});
  const auto added = tree.InsertBatch(tree.Root(), std::move(batch));
  ASSERT_NE(added[0], nullptr);
  EXPECT_EQ(NamesOf(tree, added[0]), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(added[0]->Child(1)->Parent(), added[0]);
  EXPECT_EQ(tree.FindPath({"f", "2"}), added[0]->Child(1));
}

// Every child of the parent stands at the row it reports.
void ExpectRowsInStep(const TViewNode *Parent) {
  // A failed assertion leaves only this function, not the test that called it.
  for (int row = 0; row < Parent->ChildCount(); ++row)
    ASSERT_EQ(Parent->Child(row)->Row(), row) << "child " << Parent->Child(row)->Key();
}

TEST(ViewTree, RowsStayInStepThroughBatchesRemovalsAndSorts) {
  auto tree = MakeTree();
  TViewNode *root = tree.Root();
  std::vector<TViewTree<TItemRow>::TBatchRow> first;
  // Every row asks for place 0 and the batch keeps its order, so k0, k2 and so on up to k98 stand
  // at rows 0 to 49.
  for (int i = 0; i < 50; ++i)
    first.push_back({0, "k" + std::to_string(2 * i), {"n"}, {}});
  // The first batch uses even numbers and the later one odd numbers, so no key passed as new
  // exists already.
  tree.InsertBatch(root, std::move(first), TViewTreeBase::TKeys::New);
  // Rows asked for before the next change, then changes of every kind with
  // rows asked for only now and then.
  EXPECT_EQ(root->Child(49)->Row(), 49);
  const struct {
    const char *What;
    std::function<void()> Change;
  } changes[] = {
      {"a scattered batch",
       [&] {
         std::vector<TViewTree<TItemRow>::TBatchRow> batch;
         // Places 0, 7 and so on up to 49 bring in eight rows, k1, k15 and so on up to k99.
         for (int i = 0; i < 50; i += 7)
           batch.push_back({i, "k" + std::to_string(2 * i + 1), {"n"}, {}});
         tree.InsertBatch(root, std::move(batch), TViewTreeBase::TKeys::New);
       }},
      {"a removal near the front", [&] { tree.RemoveNode(root->Child(2)); }},
      {"an insertion by key", [&] { tree.Insert(root, 5, "x", {"x"}); }},
      {"a removal by key", [&] { tree.RemoveChild(root, "k40"); }},
      {"a sort", [&] {
         tree.SortChildren(root, [](const TViewNode *a, const TViewNode *b) {
           return a->Key() > b->Key();
         });
       }},
      {"a batch at the end", [&] {
         tree.InsertBatch(root, {{root->ChildCount(), "y", {"y"}, {}}});
       }},
  };
  for (const auto &change : changes) {
    SCOPED_TRACE(change.What);
    // The removals hit other rows, so this node outlives each change and its pointer can still be
    // used afterwards. Most changes move it, which would expose a row number left over from
    // before.
    const TViewNode *last = root->Child(root->ChildCount() - 1);
    change.Change();
    // A node asked for first, before the others are counted again.
    EXPECT_EQ(root->Child(last->Row()), last);
    ExpectRowsInStep(root);
  }
  // Lookups by key after all the changes: k40 was removed, x was inserted singly and k1 came with
  // the scattered batch.
  EXPECT_EQ(tree.FindChild(root, "k40"), nullptr);
  ASSERT_NE(tree.FindChild(root, "x"), nullptr);
  EXPECT_EQ(tree.FindChild(root, "k1")->Key(), "k1") << "a batch of new keys is found by key";
}

TEST(ViewTree, ARemovedNodesPlaceIsTakenByANewRowWithFreshData) {
  auto tree = MakeTree();
  TViewNode *root = tree.Root();
  // Given a status, an icon and a child, so that leftovers would be visible in a later row.
  TViewNode *gone = tree.Add(root, "a", {"a", "busy", 3});
  tree.Add(gone, "child", {"child"});
  tree.Add(root, "b", {"b"});
  // From here on neither this pointer nor its child may be used.
  ASSERT_TRUE(tree.RemoveNode(gone));
  EXPECT_FALSE(tree.RemoveNode(root)) << "the root stays";
  EXPECT_FALSE(tree.RemoveNode(nullptr));
  // If a new row takes over the memory of a removed node, its old status, icon and children must
  // not show through. Three rows are added, more than the two nodes that were removed.
  for (const char *key : {"c", "d", "e"}) {
    TViewNode *added = tree.Add(root, key, {key});
    EXPECT_EQ(added->ChildCount(), 0);
    EXPECT_EQ(tree.Data(added)->Status, "");
    EXPECT_EQ(tree.Data(added)->Icon, -1);
    EXPECT_EQ(added->Parent(), root);
  }
  EXPECT_EQ(tree.FindChild(root, "a"), nullptr);
  ExpectRowsInStep(root);
}

} // namespace
} // namespace vm
