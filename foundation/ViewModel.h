#pragma once
// Headless view models: keyed trees (a list is a tree of one level) with
// typed row data. Only UI changes edit them, on the UI thread; the widgets
// show them through one generic adapter that listens to their notices.
//
// Rules every view follows: a row is found by its key among its parent's
// children (keys are unique there); a change on a missing row does
// nothing; an add on an existing row refreshes it.

#include "foundation/LargeMemory.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vm {

// What one column of one row shows.
struct TViewCell {
  std::string Text;
  int ImageIndex = -1; // index in the shared icon list, -1 for none
  std::string Hint;
};

class TViewNode {
public:
  // A node's children in their order (a parent can have a million).
  using TChildList = std::vector<TViewNode *, TLargeAllocator<TViewNode *>>;

  const std::string &Key() const { return NodeKey; }
  TViewNode *Parent() const { return ParentNode; }
  // Position among the parent's children.
  int Row() const;
  int ChildCount() const { return static_cast<int>(Children.size()); }
  TViewNode *Child(int row) const {
    return row < 0 || row >= ChildCount() ? nullptr : Children[row];
  }
  TViewNode *FindChild(std::string_view key) const;

private:
  friend class TViewTreeBase;
  struct TKeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  using TChildIndex = std::unordered_map<std::string, TViewNode *, TKeyHash, std::equal_to<>>;

  // The index of the children by key, made on the first look-up by key
  // (trees whose callers hold their nodes never need it).
  const TChildIndex &KeyIndex() const;
  // The children from this row on may have moved: their rows are counted
  // again when next asked for.
  void MovedFrom(int row) const { FirstMovedRow = std::min(FirstMovedRow, row); }

  std::string NodeKey;
  TViewNode *ParentNode = nullptr;
  mutable int RowIndex = 0;
  // The children before this row sit where their RowIndex says.
  mutable int FirstMovedRow = 0;
  // Owned by the tree's node store.
  TChildList Children;
  mutable std::unique_ptr<TChildIndex> ChildIndex;
};

// Told about every structural and data change, in the order Qt's item
// models expect: the "about to" notice before the change, the other after.
class TViewTreeListener {
public:
  virtual ~TViewTreeListener() = default;
  virtual void RowsAboutToBeInserted(TViewNode *parent, int first, int last) = 0;
  virtual void RowsInserted() = 0;
  virtual void RowsAboutToBeRemoved(TViewNode *parent, int first, int last) = 0;
  virtual void RowsRemoved() = 0;
  virtual void RowChanged(TViewNode *node) = 0;
  virtual void LayoutAboutToBeChanged() = 0;
  virtual void LayoutChanged() = 0;
};

// The tree without its row type: what the adapter needs. The nodes live
// in the tree's own store (TViewTree): a removed node's place is taken by
// a later one.
class TViewTreeBase {
public:
  virtual ~TViewTreeBase();
  TViewTreeBase(const TViewTreeBase &) = delete;
  TViewTreeBase &operator=(const TViewTreeBase &) = delete;

  TViewNode *Root() const { return RootNode; }
  int ColumnCount() const { return static_cast<int>(Captions.size()); }
  const std::string &ColumnCaption(int column) const { return Captions.at(column); }
  // The header's tool tip of a column; empty for none.
  const std::string &ColumnHint(int column) const { return ColumnHints.at(column); }
  void SetColumnHint(int column, std::string hint) { ColumnHints.at(column) = std::move(hint); }
  virtual TViewCell Cell(const TViewNode *node, int column) const = 0;

  // Null when the parent is null or has no child with that key.
  TViewNode *FindChild(const TViewNode *parent, std::string_view key) const;
  // Follows keys from the root; null when any is missing.
  TViewNode *FindPath(const std::vector<std::string> &keys) const;
  bool RemoveChild(TViewNode *parent, std::string_view key);
  // Removes a node of this tree (not the root) and everything below it;
  // false for null or the root.
  bool RemoveNode(TViewNode *node);
  void ClearChildren(TViewNode *parent);
  // Reorders the children of a parent by a less-than on nodes.
  void SortChildren(TViewNode *parent,
                    const std::function<bool(const TViewNode *, const TViewNode *)> &less);
  // Tell the listeners that a row's data changed.
  void NotifyChanged(TViewNode *node);

  void AddListener(TViewTreeListener *listener);
  void RemoveListener(TViewTreeListener *listener);

  // Whether the keys of a batch may already be among the parent's children
  // (or twice in the batch).
  enum class TKeys {
    // They may: such a row is left out.
    Checked,
    // The caller made them new (the parent's children need no key index).
    New,
  };
  // A node made with its key (TViewTree::NewNode) and the place it goes.
  struct TChildInsert {
    // The position among the parent's children as they were before.
    int Row = 0;
    TViewNode *Node = nullptr;
  };
  // A batch can hold a whole listing of a million rows.
  using TChildInserts = std::vector<TChildInsert, TLargeAllocator<TChildInsert>>;
  using TNodeList = std::vector<TViewNode *, TLargeAllocator<TViewNode *>>;

protected:
  explicit TViewTreeBase(std::vector<std::string> captions);
  void SetRoot(TViewNode *root) { RootNode = root; }
  // Puts the node at the given position among the parent's children (clamped
  // to the ends).
  TViewNode *InsertChild(TViewNode *parent, int row, std::string key, TViewNode *node);

  // Puts many nodes among the parent's children at once, each at its Row
  // (clamped); several at one Row keep their order. With checked keys, a
  // key the parent already has, or one earlier in the list, is not added
  // (null in the result, which follows the list's order; the node goes
  // back to the store). The listeners hear one notice: an insertion when
  // all go to one place, else a layout change.
  TNodeList InsertChildren(TViewNode *parent, TChildInserts inserts, TKeys keys);
  // Gives a node that is in no tree yet a last child (made with its key);
  // null, and the child not taken, when the key is there already. No
  // notice.
  static TViewNode *AppendDetached(TViewNode *parent, TViewNode *node);
  static void SetKey(TViewNode *node, std::string key) { node->NodeKey = std::move(key); }
  // Gives a node that left the tree (and everything below it) back to the
  // store.
  void ReleaseTree(TViewNode *node);

private:
  // Gives one node, already unlinked, back to the store.
  virtual void ReleaseNode(TViewNode *node) = 0;
  static void Unlink(TViewNode *node);

  std::vector<std::string> Captions;
  std::vector<std::string> ColumnHints;
  TViewNode *RootNode = nullptr;
  std::vector<TViewTreeListener *> Listeners;
};

// A tree whose rows carry data of type TRow; each column turns a row into
// what it shows. Its nodes sit in blocks that grow with the tree.
template <class TRow> class TViewTree : public TViewTreeBase {
public:
  struct TColumn {
    std::string Caption;
    std::function<TViewCell(const TRow &)> Show;
  };

  explicit TViewTree(std::vector<TColumn> columns)
      : TViewTreeBase(CaptionsOf(columns)), Columns(std::move(columns)) {
    SetRoot(MakeNode());
  }

  TViewCell Cell(const TViewNode *node, int column) const override {
    if (!node || column < 0 || column >= ColumnCount())
      return {};
    return Columns[column].Show(static_cast<const TNode *>(node)->Data);
  }

  // Adds the row under the parent, or refreshes the row with that key.
  TViewNode *Add(TViewNode *parent, std::string key, TRow row) {
    if (!parent)
      return nullptr;
    return Insert(parent, parent->ChildCount(), std::move(key), std::move(row));
  }

  // Adds the row at the given position under the parent, or refreshes the
  // row with that key where it stands.
  TViewNode *Insert(TViewNode *parent, int row, std::string key, TRow data) {
    if (!parent)
      return nullptr;
    if (TViewNode *found = FindChild(parent, key)) {
      static_cast<TNode *>(found)->Data = std::move(data);
      NotifyChanged(found);
      return found;
    }
    TNode *node = MakeNode();
    node->Data = std::move(data);
    return InsertChild(parent, row, std::move(key), node);
  }

  struct TBatchRow {
    // The position among the parent's children as they were before.
    int Row = 0;
    std::string Key;
    TRow Data;
    // Rows made below the new row before it enters the tree.
    std::vector<std::pair<std::string, TRow>> Children;
  };
  // Adds many rows under the parent with one notice (InsertChildren); with
  // checked keys a row whose key the parent has already is left out (null
  // in the result).
  TNodeList InsertBatch(TViewNode *parent, std::vector<TBatchRow> rows,
                        TKeys keys = TKeys::Checked) {
    if (!parent)
      return TNodeList(rows.size(), nullptr);
    TChildInserts inserts;
    inserts.reserve(rows.size());
    for (auto &row : rows) {
      TViewNode *node = NewNode(std::move(row.Key), std::move(row.Data));
      for (auto &[key, data] : row.Children)
        AppendNewChild(node, NewNode(std::move(key), std::move(data)));
      inserts.push_back({row.Row, node});
    }
    rows.clear();
    return InsertNodes(parent, std::move(inserts), keys);
  }

  // A node of this tree holding the row, in no place yet: InsertNodes
  // puts it in, or AppendNewChild below another new one.
  TViewNode *NewNode(std::string key, TRow data) {
    TNode *node = MakeNode();
    SetKey(node, std::move(key));
    node->Data = std::move(data);
    return node;
  }
  // Gives a new node (in no place yet) a last child made by NewNode; a
  // child whose key the node has already is dropped (false).
  bool AppendNewChild(TViewNode *node, TViewNode *child) {
    if (AppendDetached(node, child))
      return true;
    ReleaseTree(child);
    return false;
  }
  // Puts new nodes in with one notice (InsertChildren).
  TNodeList InsertNodes(TViewNode *parent, TChildInserts inserts, TKeys keys) {
    return InsertChildren(parent, std::move(inserts), keys);
  }

  // Edits a node's row and repaints it; false for null.
  bool Edit(TViewNode *node, const std::function<void(TRow &)> &edit) {
    if (!node || node == Root())
      return false;
    edit(static_cast<TNode *>(node)->Data);
    NotifyChanged(node);
    return true;
  }

  // Edits the row with that key; false (and nothing done) when missing.
  bool Change(TViewNode *parent, std::string_view key, const std::function<void(TRow &)> &edit) {
    TViewNode *found = FindChild(parent, key);
    if (!found)
      return false;
    edit(static_cast<TNode *>(found)->Data);
    NotifyChanged(found);
    return true;
  }

  // The row data of a node of this tree; null for null.
  const TRow *Data(const TViewNode *node) const {
    return node ? &static_cast<const TNode *>(node)->Data : nullptr;
  }

private:
  struct TNode : TViewNode {
    TRow Data{};
  };

  TNode *MakeNode() {
    if (!Spare.empty()) {
      TNode *node = Spare.back();
      Spare.pop_back();
      return node;
    }
    if (Blocks.empty() || Blocks.back().size() == Blocks.back().capacity()) {
      // Small trees stay small: their blocks grow to 512 nodes, small
      // enough that the heap gives them memory it reuses. Once a tree has
      // a large page's worth of nodes, each block is one large page. Nodes
      // are made as they are asked for and never move (a block is never
      // filled beyond what it reserved).
      const size_t size = Blocks.empty()              ? 8
                          : Reserved >= MostInBlock ? MostInBlock
                                                    : std::min<size_t>(2 * Blocks.back().capacity(), 512);
      Blocks.emplace_back().reserve(size);
      Reserved += size;
    }
    return &Blocks.back().emplace_back();
  }

  void ReleaseNode(TViewNode *node) override {
    auto *own = static_cast<TNode *>(node);
    own->Data = TRow{};
    Spare.push_back(own);
  }

  static std::vector<std::string> CaptionsOf(const std::vector<TColumn> &columns) {
    std::vector<std::string> captions;
    for (const auto &column : columns)
      captions.push_back(column.Caption);
    return captions;
  }

  static constexpr size_t MostInBlock = LargeMemory::PageSize / sizeof(TNode);
  std::vector<TColumn> Columns;
  std::vector<std::vector<TNode, TLargeAllocator<TNode>>> Blocks;
  // The nodes the blocks have room for.
  size_t Reserved = 0;
  // Nodes that left the tree, ready for new rows.
  std::vector<TNode *> Spare;
};

} // namespace vm
