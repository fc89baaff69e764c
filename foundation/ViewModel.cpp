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
    : Captions(std::move(captions)), RootNode(std::move(root)) {}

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
