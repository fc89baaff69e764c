#include "foundation/ViewModel.h"

#include <algorithm>

namespace vm {

TViewNode *TViewNode::Child(int row) const {
  if (row < 0 || row >= ChildCount())
    return nullptr;
  return Children[row].get();
}

TViewNode *TViewNode::FindChild(std::string_view key) const {
  auto found = ChildIndex.find(key);
  return found == ChildIndex.end() ? nullptr : found->second;
}

TViewTreeBase::TViewTreeBase(std::vector<std::string> captions, std::unique_ptr<TViewNode> root)
    : Captions(std::move(captions)), ColumnHints(Captions.size()), RootNode(std::move(root)) {}

TViewTreeBase::~TViewTreeBase() = default;

TViewNode *TViewTreeBase::FindChild(const TViewNode *parent, std::string_view key) const {
  return parent ? parent->FindChild(key) : nullptr;
}

TViewNode *TViewTreeBase::FindPath(const std::vector<std::string> &keys) const {
  TViewNode *node = RootNode.get();
  for (const auto &key : keys) {
    node = FindChild(node, key);
    if (!node)
      return nullptr;
  }
  return node;
}

TViewNode *TViewTreeBase::InsertChild(TViewNode *parent, int row, std::string key,
                                      std::unique_ptr<TViewNode> node) {
  row = std::clamp(row, 0, parent->ChildCount());
  for (auto *listener : Listeners)
    listener->RowsAboutToBeInserted(parent, row, row);
  node->NodeKey = std::move(key);
  node->ParentNode = parent;
  TViewNode *added = node.get();
  parent->ChildIndex.emplace(added->NodeKey, added);
  parent->Children.insert(parent->Children.begin() + row, std::move(node));
  Renumber(parent, row);
  for (auto *listener : Listeners)
    listener->RowsInserted();
  return added;
}

std::vector<TViewNode *> TViewTreeBase::InsertChildren(TViewNode *parent,
                                                       std::vector<TChildInsert> inserts) {
  std::vector<TViewNode *> added(inserts.size(), nullptr);
  if (!parent)
    return added;
  const int count = parent->ChildCount();
  // The ones that go in, in list order, with their clamped rows. They are
  // indexed at once (only FindChild reads the index, never a listener).
  std::vector<size_t> order;
  order.reserve(inserts.size());
  for (size_t i = 0; i < inserts.size(); ++i) {
    auto &insert = inserts[i];
    if (!insert.Node)
      continue;
    insert.Node->NodeKey = std::move(insert.Key);
    insert.Node->ParentNode = parent;
    if (!parent->ChildIndex.emplace(insert.Node->NodeKey, insert.Node.get()).second)
      continue; // a key the parent has, or one twice in the list: the first one counts
    insert.Row = std::clamp(insert.Row, 0, count);
    added[i] = insert.Node.get();
    order.push_back(i);
  }
  if (order.empty())
    return added;
  const auto byRow = [&](size_t a, size_t b) { return inserts[a].Row < inserts[b].Row; };
  if (!std::is_sorted(order.begin(), order.end(), byRow))
    std::stable_sort(order.begin(), order.end(), byRow);
  const int first = inserts[order.front()].Row;
  const bool oneRun = first == inserts[order.back()].Row;
  for (auto *listener : Listeners) {
    if (oneRun)
      listener->RowsAboutToBeInserted(parent, first, first + static_cast<int>(order.size()) - 1);
    else
      listener->LayoutAboutToBeChanged();
  }
  if (oneRun) {
    std::vector<std::unique_ptr<TViewNode>> run;
    run.reserve(order.size());
    for (size_t i : order)
      run.push_back(std::move(inserts[i].Node));
    parent->Children.insert(parent->Children.begin() + first, std::make_move_iterator(run.begin()),
                            std::make_move_iterator(run.end()));
    Renumber(parent, first);
  } else {
    std::vector<std::unique_ptr<TViewNode>> merged;
    merged.reserve(parent->Children.size() + order.size());
    size_t next = 0;
    for (int row = 0; row <= count; ++row) {
      while (next < order.size() && inserts[order[next]].Row == row)
        merged.push_back(std::move(inserts[order[next++]].Node));
      if (row < count)
        merged.push_back(std::move(parent->Children[row]));
    }
    parent->Children.swap(merged);
    Renumber(parent, 0);
  }
  for (auto *listener : Listeners) {
    if (oneRun)
      listener->RowsInserted();
    else
      listener->LayoutChanged();
  }
  return added;
}

TViewNode *TViewTreeBase::AppendDetached(TViewNode *parent, std::string key,
                                         std::unique_ptr<TViewNode> node) {
  if (!parent || !node || parent->ChildIndex.count(key))
    return nullptr;
  node->NodeKey = std::move(key);
  node->ParentNode = parent;
  node->RowIndex = parent->ChildCount();
  TViewNode *added = node.get();
  parent->ChildIndex.emplace(added->NodeKey, added);
  parent->Children.push_back(std::move(node));
  return added;
}

bool TViewTreeBase::RemoveChild(TViewNode *parent, std::string_view key) {
  TViewNode *found = FindChild(parent, key);
  if (!found)
    return false;
  int row = found->RowIndex;
  for (auto *listener : Listeners)
    listener->RowsAboutToBeRemoved(parent, row, row);
  parent->ChildIndex.erase(parent->ChildIndex.find(key));
  parent->Children.erase(parent->Children.begin() + row);
  Renumber(parent, row);
  for (auto *listener : Listeners)
    listener->RowsRemoved();
  return true;
}

void TViewTreeBase::ClearChildren(TViewNode *parent) {
  if (!parent || parent->Children.empty())
    return;
  for (auto *listener : Listeners)
    listener->RowsAboutToBeRemoved(parent, 0, parent->ChildCount() - 1);
  parent->ChildIndex.clear();
  parent->Children.clear();
  for (auto *listener : Listeners)
    listener->RowsRemoved();
}

void TViewTreeBase::SortChildren(
    TViewNode *parent, const std::function<bool(const TViewNode *, const TViewNode *)> &less) {
  if (!parent || parent->ChildCount() < 2)
    return;
  for (auto *listener : Listeners)
    listener->LayoutAboutToBeChanged();
  std::stable_sort(parent->Children.begin(), parent->Children.end(),
                   [&](const auto &a, const auto &b) { return less(a.get(), b.get()); });
  Renumber(parent, 0);
  for (auto *listener : Listeners)
    listener->LayoutChanged();
}

void TViewTreeBase::NotifyChanged(TViewNode *node) {
  if (!node || node == RootNode.get())
    return;
  for (auto *listener : Listeners)
    listener->RowChanged(node);
}

void TViewTreeBase::AddListener(TViewTreeListener *listener) { Listeners.push_back(listener); }

void TViewTreeBase::RemoveListener(TViewTreeListener *listener) {
  Listeners.erase(std::remove(Listeners.begin(), Listeners.end(), listener), Listeners.end());
}

void TViewTreeBase::Renumber(TViewNode *parent, int from) {
  for (int row = from; row < parent->ChildCount(); ++row)
    parent->Children[row]->RowIndex = row;
}

} // namespace vm
