/*
 * Keeps an ordered tree of keyed nodes and tells listeners before and after each change to its
 * rows. Each parent holds its children in a vector, which gives their order, and may also hold an
 * index by key, built on first need and then updated with every change. Row numbers are kept
 * loosely: a change only lowers the parent's FirstMovedRow, and Row counts again when asked. Nodes
 * belong to the store of the derived class, so removal unlinks them and hands them back through
 * ReleaseNode for reuse.
 */
#include "foundation/ViewModel.h"

#include <algorithm>

namespace vm {

int TViewNode::Row() const {
  const TViewNode *parent = ParentNode;
  if (!parent)
    return 0;
  // The stored row is believed only if this node really sits there, so an outdated number cannot
  // give a wrong answer.
  if (RowIndex < parent->ChildCount() && parent->Children[RowIndex] == this)
    return RowIndex;
  // Rows moved since they were last counted: count those from the first
  // that moved, once for all of them.
  for (int row = parent->FirstMovedRow; row < parent->ChildCount(); ++row)
    parent->Children[row]->RowIndex = row;
  // With 5 counted children, an insertion at row 2 lowers this to 3; asking the node that was at
  // row 4 then counts rows 3 to 5 and sets it to 6.
  parent->FirstMovedRow = parent->ChildCount();
  return RowIndex;
}

// Once made, the index must follow each change to Children, which is why the methods below update
// it whenever it exists.
const TViewNode::TChildIndex &TViewNode::KeyIndex() const {
  if (!ChildIndex) {
    ChildIndex = std::make_unique<TChildIndex>();
    ChildIndex->reserve(Children.size());
    for (TViewNode *child : Children)
      ChildIndex->emplace(child->NodeKey, child);
  }
  return *ChildIndex;
}

TViewNode *TViewNode::FindChild(std::string_view key) const {
  const TChildIndex &index = KeyIndex();
  auto found = index.find(key);
  return found == index.end() ? nullptr : found->second;
}

TViewTreeBase::TViewTreeBase(std::vector<std::string> captions)
    : Captions(std::move(captions)), ColumnHints(Captions.size()) {}

TViewTreeBase::~TViewTreeBase() = default;

TViewNode *TViewTreeBase::FindChild(const TViewNode *parent, std::string_view key) const {
  return parent ? parent->FindChild(key) : nullptr;
}

TViewNode *TViewTreeBase::FindPath(const std::vector<std::string> &keys) const {
  // An empty list of keys gives the root itself.
  TViewNode *node = RootNode;
  for (const auto &key : keys) {
    node = FindChild(node, key);
    if (!node)
      return nullptr;
  }
  return node;
}

// The parent must not be null and the key must be new among its children; neither is checked here,
// and TViewTree::Insert sees to both.
TViewNode *TViewTreeBase::InsertChild(TViewNode *parent, int row, std::string key,
                                      TViewNode *node) {
  // Clamped before the notice, so listeners hear the row that is really used.
  row = std::clamp(row, 0, parent->ChildCount());
  for (auto *listener : Listeners)
    listener->RowsAboutToBeInserted(parent, row, row);
  node->NodeKey = std::move(key);
  node->ParentNode = parent;
  node->RowIndex = row;
  if (parent->ChildIndex)
    parent->ChildIndex->emplace(node->NodeKey, node);
  parent->Children.insert(parent->Children.begin() + row, node);
  // The new node already has its right row, so only those after it need counting.
  parent->MovedFrom(row + 1);
  for (auto *listener : Listeners)
    listener->RowsInserted();
  return node;
}

TViewTreeBase::TNodeList TViewTreeBase::InsertChildren(TViewNode *parent, TChildInserts inserts,
                                                       TKeys keys) {
  TNodeList added(inserts.size(), nullptr);
  // The nodes were handed over with the list, so they go back to the store even when there is no
  // place for them.
  if (!parent) {
    for (auto &insert : inserts)
      if (insert.Node)
        ReleaseTree(insert.Node);
    return added;
  }
  const int count = parent->ChildCount();
  // With New keys no index is built, but one that exists is still filled and still turns
  // duplicates away.
  if (keys == TKeys::Checked)
    parent->KeyIndex();
  // The ones that go in, with their clamped rows. They are indexed at once
  // (only FindChild reads the index, never a listener).
  for (size_t i = 0; i < inserts.size(); ++i) {
    auto &insert = inserts[i];
    if (!insert.Node)
      continue;
    insert.Node->ParentNode = parent;
    if (parent->ChildIndex &&
        !parent->ChildIndex->emplace(insert.Node->NodeKey, insert.Node).second) {
      // A key the parent has, or one twice in the list: the first one counts.
      ReleaseTree(insert.Node);
      insert.Node = nullptr;
      continue;
    }
    insert.Row = std::clamp(insert.Row, 0, count);
    added[i] = insert.Node;
  }
  // From here on the list holds only those, by row (several at one row in
  // list order).
  inserts.erase(std::remove_if(inserts.begin(), inserts.end(),
                               [](const TChildInsert &insert) { return !insert.Node; }),
                inserts.end());
  if (inserts.empty())
    return added;
  const auto byRow = [](const TChildInsert &a, const TChildInsert &b) { return a.Row < b.Row; };
  if (!std::is_sorted(inserts.begin(), inserts.end(), byRow))
    std::stable_sort(inserts.begin(), inserts.end(), byRow);
  // Nodes that all go to one row end up side by side: three at row 4 become rows 4 to 6. Scattered
  // rows cannot be told as one range, so they are announced as a layout change.
  const int first = inserts.front().Row;
  const bool oneRun = first == inserts.back().Row;
  for (auto *listener : Listeners) {
    if (oneRun)
      listener->RowsAboutToBeInserted(parent, first, first + static_cast<int>(inserts.size()) - 1);
    else
      listener->LayoutAboutToBeChanged();
  }
  // One pass from the back: each old child moves once, past the new ones
  // that go before it.
  auto &children = parent->Children;
  children.resize(children.size() + inserts.size());
  size_t to = children.size();
  int from = count;
  // For children A B C with X and Y at row 1 and Z at row 3, this places Z, moves C and B, then
  // places Y and X: A X Y B C Z. Writing from the back never overwrites a child not yet moved.
  for (size_t next = inserts.size(); next-- > 0;) {
    const int row = inserts[next].Row;
    while (from > row)
      children[--to] = children[--from];
    children[--to] = inserts[next].Node;
  }
  // The new nodes have no row numbers yet, so counting starts with the first of them.
  parent->MovedFrom(first);
  for (auto *listener : Listeners) {
    if (oneRun)
      listener->RowsInserted();
    else
      listener->LayoutChanged();
  }
  return added;
}

TViewNode *TViewTreeBase::AppendDetached(TViewNode *parent, TViewNode *node) {
  if (!parent || !node)
    return nullptr;
  // A node being made has few children: they are looked through unless
  // indexed already.
  const bool isThere =
      parent->ChildIndex ? parent->ChildIndex->count(node->NodeKey) > 0
                         : std::any_of(parent->Children.begin(), parent->Children.end(),
                                       [&](const TViewNode *c) { return c->NodeKey == node->NodeKey; });
  // The child stays the caller's; AppendNewChild then gives it back to the store.
  if (isThere)
    return nullptr;
  node->ParentNode = parent;
  node->RowIndex = parent->ChildCount();
  if (parent->ChildIndex)
    parent->ChildIndex->emplace(node->NodeKey, node);
  parent->Children.push_back(node);
  return node;
}

// The store hands a released node out again as it is, so each link, key and row number must be
// reset here.
void TViewTreeBase::Unlink(TViewNode *node) {
  node->NodeKey.clear();
  node->ParentNode = nullptr;
  node->RowIndex = 0;
  node->FirstMovedRow = 0;
  node->Children.clear();
  node->ChildIndex.reset();
}

// Uses its own stack, so a deep tree cannot exhaust the call stack. The parent's list and index
// are not touched: the caller takes the node out of them.
void TViewTreeBase::ReleaseTree(TViewNode *node) {
  std::vector<TViewNode *> stack{node};
  while (!stack.empty()) {
    TViewNode *next = stack.back();
    stack.pop_back();
    // The children must be noted before Unlink empties the list.
    stack.insert(stack.end(), next->Children.begin(), next->Children.end());
    Unlink(next);
    ReleaseNode(next);
  }
}

bool TViewTreeBase::RemoveChild(TViewNode *parent, std::string_view key) {
  return RemoveNode(FindChild(parent, key));
}

bool TViewTreeBase::RemoveNode(TViewNode *node) {
  if (!node || node == RootNode || !node->ParentNode)
    return false;
  TViewNode *parent = node->ParentNode;
  const int row = node->Row();
  for (auto *listener : Listeners)
    listener->RowsAboutToBeRemoved(parent, row, row);
  // This needs the node's key, so it must come before ReleaseTree clears it.
  if (parent->ChildIndex)
    parent->ChildIndex->erase(parent->ChildIndex->find(node->NodeKey));
  parent->Children.erase(parent->Children.begin() + row);
  parent->MovedFrom(row);
  // The node is back in the store before RowsRemoved is sent, so listeners must have let go of it
  // at the earlier notice.
  ReleaseTree(node);
  for (auto *listener : Listeners)
    listener->RowsRemoved();
  return true;
}

void TViewTreeBase::ClearChildren(TViewNode *parent) {
  if (!parent || parent->Children.empty())
    return;
  for (auto *listener : Listeners)
    listener->RowsAboutToBeRemoved(parent, 0, parent->ChildCount() - 1);
  TViewNode::TChildList children;
  // The parent is already empty while its former children are released.
  children.swap(parent->Children);
  if (parent->ChildIndex)
    parent->ChildIndex->clear();
  parent->FirstMovedRow = 0;
  for (TViewNode *child : children)
    ReleaseTree(child);
  for (auto *listener : Listeners)
    listener->RowsRemoved();
}

void TViewTreeBase::SortChildren(
    TViewNode *parent, const std::function<bool(const TViewNode *, const TViewNode *)> &less) {
  if (!parent || parent->ChildCount() < 2)
    return;
  for (auto *listener : Listeners)
    listener->LayoutAboutToBeChanged();
  // Rows that compare equal keep their order. The key index leads to nodes, not rows, so sorting
  // leaves it valid.
  std::stable_sort(parent->Children.begin(), parent->Children.end(), less);
  parent->MovedFrom(0);
  for (auto *listener : Listeners)
    listener->LayoutChanged();
}

void TViewTreeBase::NotifyChanged(TViewNode *node) {
  if (!node || node == RootNode)
    return;
  for (auto *listener : Listeners)
    listener->RowChanged(node);
}

// Listeners are not owned and must be removed before they are destroyed. The list must not change
// during a notice, because the notices loop over it directly.
void TViewTreeBase::AddListener(TViewTreeListener *listener) { Listeners.push_back(listener); }

void TViewTreeBase::RemoveListener(TViewTreeListener *listener) {
  Listeners.erase(std::remove(Listeners.begin(), Listeners.end(), listener), Listeners.end());
}

} // namespace vm
