#pragma once
// The three trees of the restore explorer without their widgets: the
// current files and folders of a copy (Explorer), its kept editions of
// deleted and replaced files (Recycled) and search results (Search). Only
// the UI changes of RestoreExplorerFaces.h add entries, on the UI thread;
// the dialog reads and sets the checks, marks folders it asked for and
// tells which nodes the user expanded.
//
// Every node has a stable id, kept for its whole life (ReadNode finds it
// again; a removed node is gone, so its check reads as unchecked). Below
// each parent, folders come before files, each group ordered by shown
// name compared case-insensitively (CompareText); an entry whose path a
// parent already lists refreshes that node instead of adding another.
// Answers go in by batch: one listing or one search portion at a time,
// placed by binary search, with one notice per parent.
//
// Each tree keeps its current generation: the dialog sets it when it opens
// a copy or starts a search, and answers of an older request are dropped.

#include "foundation/LargeMemory.h"
#include "foundation/MyDatetime.h"
#include "foundation/ViewModel.h"
#include "restore/RestoreExplorerApi.h"
#include "restore/RestoreHashSlots.h"
#include "restore/RestoreSelectDialogs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vm {

// The check of one node: a tri-state box, or a radio button for an
// edition below a file.
enum class TExplorerCheck : uint8_t { Unchecked, Mixed, Checked };

// What the rows of the three trees share. FileTime is local time. The
// texts are held by the tree (TRestoreTextStore): a row's views stay
// valid while the tree keeps its nodes.
struct TVstRestoreNodeData {
  uint64_t NodeId = 0;
  std::string_view FilePath;
  // The last part of FilePath (an entry without its parent: its whole
  // path).
  std::string_view ShowName;
  int64_t FileSize = 0;
  TDateTime FileTime;
  int32_t MainIcon = -1;
  TExplorerCheck CheckState = TExplorerCheck::Unchecked;
  bool IsFile = false;
  // An edition below a file: a radio button among its siblings.
  bool IsRadio = false;
  // A folder: shown expandable before its content is loaded.
  bool HasChildren = false;
  // The content of this folder was asked for (each folder once).
  bool IsRequested = false;
  // The user (or an answer) opened this node.
  bool IsExpanded = false;
};

struct TVstRestoreExplorerData : TVstRestoreNodeData {};

struct TVstRestoreRecycleData : TVstRestoreNodeData {
  // The kept edition, 1 the newest.
  int32_t EditionNum = 0;
};

// A row's place among its siblings in two numbers: its group, then the
// first bytes of its shown name in upper case. Rows with different keys
// are ordered by them alone; equal keys leave it to the whole names.
struct TRestoreSortKey {
  uint64_t High = 0;
  uint64_t Low = 0;
  auto operator<=>(const TRestoreSortKey &) const = default;
  int Group() const { return static_cast<int>(High >> 56); }
  // Group 0 to 255; the name's first 15 bytes count.
  static TRestoreSortKey Of(int Group, std::string_view Name);
};

struct TVstRestoreSearchData : TVstRestoreNodeData {
  // Set as the row goes in (its group and name stay the same after).
  // Aligned so that a node's key never spans two cache lines: a search for
  // a place reads only the keys.
  alignas(16) TRestoreSortKey SortKey;
  int32_t EditionNum = 0;
  // The recycle icon for a deleted result at the top level, else -1.
  int32_t StatusIcon = -1;
  bool IsDeleted = false;
  // Listed below a result that is gone: at the top level under its whole
  // path.
  bool IsWholePath = false;
};

// Column captions and texts of the three trees.
namespace RestoreExplorerColumn {
inline constexpr const char *FileName = "File Name";
inline constexpr const char *FileSize = "File Size";
inline constexpr const char *DateModified = "Date Modified";
// The Search tree's folder of each result, so that equal names found in
// different folders can be told apart.
inline constexpr const char *Folder = "Folder";
inline constexpr int SearchFolder = 3;
// The Search tree's mark column.
inline constexpr int SearchMark = 4;
// Pixels of the Search tree's mark column (no caption).
inline constexpr int MarkWidth = 20;
} // namespace RestoreExplorerColumn

class RestoreExplorerTextUtil {
public:
  // How a local wall-clock time is written; the dialog gives the user's
  // locale form.
  using TLocalTimeText = std::function<std::string(TDateTime Local)>;
  // CompareText: ASCII letters without regard to case, then byte order.
  static int CompareText(std::string_view A, std::string_view B);
  // The search mask of a typed text: CR and LF removed, "*" in front
  // unless it starts with one and behind unless it ends with one ("" gives
  // "*", "a" gives "*a*").
  static std::string getSearchMask(std::string_view Text);
};

// The texts of one tree's rows, copied into blocks that never move (a row
// keeps a view); they go all at once, with Clear or the tree.
class TRestoreTextStore {
public:
  std::string_view Keep(std::string_view Text);
  void Clear();

private:
  using TBlock = std::vector<char, TLargeAllocator<char>>;
  static constexpr size_t BlockSize = 64 * 1024;
  std::vector<TBlock> Blocks;
  // The bytes the blocks have room for.
  size_t Reserved = 0;
  // Texts longer than a block, each on its own.
  std::vector<TBlock> Large;
};

// What each of the three trees has: ids, checks, generation, the index of
// every parent's children by path and the batch placement.
template <class TRow> class TRestoreExplorerTreeBase {
public:
  using TLocalTimeText = RestoreExplorerTextUtil::TLocalTimeText;

  TViewTree<TRow> Vst;

  // Told when an answer opens a node (the view then expands it).
  std::function<void(const TViewNode *)> OnExpand;

  uint64_t getGeneration() const { return Generation; }
  void SetGeneration(uint64_t Value) { Generation = Value; }
  // An answer of this generation may go in.
  bool IsCurrent(uint64_t AnswerGeneration) const { return AnswerGeneration >= Generation; }

  // Removes every node.
  void Clear();
  int TopCount() const { return Vst.Root()->ChildCount(); }
  TViewNode *TopNode(int Row) const { return Vst.Root()->Child(Row); }
  const TRow *Data(const TViewNode *Node) const { return Vst.Data(Node); }
  // The node of an id; null when it was removed (or never was).
  TViewNode *ReadNode(uint64_t NodeId) const;
  // The node's id; 0 for null.
  uint64_t ReadNodeId(const TViewNode *Node) const;

  // ---- checks -----------------------------------------------------------------
  // Unchecked for a removed node.
  TExplorerCheck getCheckState(uint64_t NodeId) const;
  TExplorerCheck getCheckState(const TViewNode *Node) const;
  // A box: the node and its boxes below take the state, the parents above
  // become checked, mixed or unchecked by their children. A radio: checked
  // selects it among its siblings (unchecked does nothing). False when the
  // node is not in the tree.
  bool SetChecked(const TViewNode *Node, bool IsChecked);
  // Some node of the tree is checked or mixed.
  bool HasChecked() const;
  // The picks: a checked node, without going below it; a mixed node is
  // walked into; an unchecked one skipped. In tree order.
  std::vector<const TViewNode *> ReadCheckedNodes() const;

  // ---- folders ----------------------------------------------------------------
  // Marks the node's content as asked for; false when it already was (or
  // the node is missing): each folder is requested once.
  bool MarkRequested(const TViewNode *Node);
  bool IsRequested(const TViewNode *Node) const;
  void SetExpanded(const TViewNode *Node, bool IsExpanded);

protected:
  TRestoreExplorerTreeBase(std::vector<typename TViewTree<TRow>::TColumn> Columns,
                           TLocalTimeText TimeText);
  virtual ~TRestoreExplorerTreeBase() = default;

  // A new row below Parent, placed at Row among its children as they are
  // now; several with one Row keep their order.
  struct TNewRow {
    int Row = 0;
    TRow Data;
    // Children made with the row (the editions of a new file node).
    std::vector<TRow> Children;
  };
  // Gives each row its id, puts them in with one notice and indexes them.
  void InsertRows(TViewNode *Parent, std::vector<TNewRow> Rows);
  // A node for a new row, its children below it, each with its id; it
  // goes in by InsertMade.
  TViewTreeBase::TChildInsert MakeRow(int Row, TRow Data, std::vector<TRow> Children = {});
  // Puts nodes MakeRow made below Parent with one notice and indexes them.
  void InsertMade(TViewNode *Parent, TViewTreeBase::TChildInserts Inserts);
  // Removes one node and everything below it from the tree and the indexes.
  void RemoveNode(TViewNode *Node);
  // Edits a node's row and repaints it.
  void EditRow(TViewNode *Node, const std::function<void(TRow &)> &Edit);
  // The children of Parent listed under a path and kind, in no order.
  std::vector<TViewNode *> FindByKey(const TViewNode *Parent, std::string_view Path,
                                     int Kind = 0) const;
  // With the path's hash (std::hash) computed already.
  std::vector<TViewNode *> FindByKey(const TViewNode *Parent, std::string_view Path, int Kind,
                                     size_t PathHash) const;
  // Asks ahead of time for what FindByKey reads first for this key.
  void PrefetchKey(const TViewNode *Parent, size_t PathHash, int Kind) const;
  // What the index tells apart beside the path (0: nothing).
  virtual int IndexKind(const TRow &) const { return 0; }
  // The group of a row below a parent (folders 0 before files 1); the
  // children of every node but the top are sorted by group and name.
  virtual int SortRank(const TRow &Row) const { return Row.IsFile ? 1 : 0; }
  // The groups that rows of an index kind fall in.
  virtual std::pair<int, int> RanksOfKind(int) const { return {0, 1}; }
  // The local wall-clock time of a UTC file time (the offsets are kept
  // by quarter hour).
  TDateTime ToLocal(TDateTime Utc) const;

  // A child by its parent, path and kind. Path points into a row.
  struct TIndexKey {
    const TViewNode *Parent = nullptr;
    std::string_view Path;
    int Kind = 0;
    bool operator==(const TIndexKey &) const = default;
  };
  struct TIndexHash {
    size_t operator()(const TIndexKey &Key) const {
      return Of(std::hash<std::string_view>{}(Key.Path), Key.Parent, Key.Kind);
    }
    // With the path's own hash computed already.
    static size_t Of(size_t PathHash, const TViewNode *Parent, int Kind) {
      return PathHash ^ (std::hash<const void *>{}(Parent) * 31 + static_cast<size_t>(Kind));
    }
  };
  // The first node of a folder path by the parent walk: from the first
  // top-level node, a node of that path is the parent; a node whose path
  // the folder lies below is descended into; any other is passed for its
  // next sibling. Only nodes Walks allows count, and only those Descends
  // allows are descended into (null: all). Null when none.
  TViewNode *FindParent(const std::string &FolderPath,
                        const std::function<bool(const TRow &)> &Walks,
                        const std::function<bool(const TRow &)> &Descends) const;
  // A new row's common part: shown name, icon, local time, expandable,
  // checked below a checked parent.
  TRow NewRow(const TViewNode *Parent, std::string_view FilePath, bool IsFile, int64_t FileSize,
              TDateTime UtcTime);
  // The first row among the parent's children that does not go before:
  // Before is true for a leading run of children and false after it, and
  // the caller knows that run reaches From.
  template <class TBefore>
  int FindRow(const TViewNode *Parent, const TBefore &Before, int From = 0) const;
  // The places of a batch's rows, in their sorted order, among the
  // parent's children: for each i below Count, the first row for which
  // Before(i, child) is false. Before is true for a leading run of
  // children and false after it, and that run never shrinks as i grows.
  // Many searches take their steps side by side, each step's reads asked
  // for together, so that a large parent costs few waits on memory.
  // Ahead(child) asks for what Before will read of a child.
  template <class TBefore, class TAhead>
  std::vector<int> FindRows(const TViewNode *Parent, size_t Count, const TBefore &Before,
                            const TAhead &Ahead) const;
  // Opens the parent (the view follows through OnExpand).
  void ExpandNode(TViewNode *Node);
  // An edition child of a file node: a radio, not checked.
  static TRow EditionRow(const TRow &Row);

  TLocalTimeText TimeText;
  TRestoreTextStore Texts;

private:
  void Forget(TViewNode *Node);
  void SetState(TViewNode *Node, TExplorerCheck State);
  void ApplyDown(TViewNode *Node, TExplorerCheck State);
  void ApplyUp(TViewNode *Node);

  uint64_t Generation = 0;
  uint64_t NextId = 1;
  size_t CheckedCount = 0;
  // By id - FirstId; null for a removed node.
  std::vector<TViewNode *, TLargeAllocator<TViewNode *>> NodesById;
  uint64_t FirstId = 1;
  // The top-level nodes by path and kind (their order is not by name).
  THashSlots<TViewNode *> Index;
  mutable std::unordered_map<int64_t, double> LocalOffsets;
  // The quarter hour asked for last and its offset (rows come in runs of
  // near times).
  mutable int64_t LastQuarter = 0;
  mutable double LastOffset = 0;
  mutable bool HasLastQuarter = false;
  // The icon of the last file name with an extension, for that extension
  // and icon source.
  std::string LastIconExtension;
  const void *LastIconSource = nullptr;
  int LastIcon = -1;
  int FileIcon(std::string_view Name);
};

// What the Recycled and Search trees add: the editions below a file node.
template <class TRow> class TRestoreEditionTreeBase : public TRestoreExplorerTreeBase<TRow> {
public:
  // Checking an edition's radio: the file node takes its size, time and
  // number and is checked. Returns the file node; null when the node is
  // no edition of this tree.
  const TViewNode *SelectEdition(const TViewNode *Edition);

protected:
  using TRestoreExplorerTreeBase<TRow>::TRestoreExplorerTreeBase;
  // New editions of a file node of the tree: when it has no children, the
  // first child copies it; the children in ascending edition (a listed
  // edition is refreshed); the node shows the smallest, and that edition's
  // radio is the selected one.
  void AddEditions(TViewNode *File, std::vector<TRow> Editions);

private:
  // Selects the edition's radio; its file node shows it.
  TViewNode *ShowEdition(TViewNode *Edition);
};

// The Explorer tree (vstExplorer).
class TRestoreExplorerTree final : public TRestoreExplorerTreeBase<TVstRestoreExplorerData> {
public:
  explicit TRestoreExplorerTree(TLocalTimeText TimeText = StandardTimeText);
  static std::string StandardTimeText(TDateTime Local);

  // The copy's own node at the top: path and shown name the copy path, a
  // folder with the given size.
  TViewNode *AddCopyRoot(const std::string &RestorePath, int64_t FileSize);
  // One listing: each entry below the node of its folder, or appended at
  // the top level when that node is missing.
  void AddResults(const std::vector<TExplorerResultParams> &Results);
  // The picks as the dialog returns them: not deleted, files with count 1
  // and their size.
  void ReadSelectList(TRestoreSelectList &List) const;
};

// The Recycled tree (vstDeleteFile).
class TRestoreRecycleTree final : public TRestoreEditionTreeBase<TVstRestoreRecycleData> {
public:
  explicit TRestoreRecycleTree(TLocalTimeText TimeText = TRestoreExplorerTree::StandardTimeText);

  TViewNode *AddCopyRoot(const std::string &RestorePath);
  // One kept-editions listing: folders and files sorted below their
  // folder; a second edition of a file goes below that file's node (the
  // first child a copy of the file node, the children in ascending
  // edition, the file node showing the smallest). Without a parent (a
  // single-file copy) at the top level in edition order.
  void AddResults(const std::vector<TExplorerResultParams> &Results);
  // The first node at the top is a file or has children.
  bool HasSomethingToShow() const;
  // The first node at the top is a file (a single-file copy).
  bool IsFirstTopFile() const;
  // Deleted entries with their edition numbers.
  void ReadSelectList(TRestoreSelectList &List) const;
};

// The Search tree (vstSearchFile).
class TRestoreSearchTree final : public TRestoreEditionTreeBase<TVstRestoreSearchData> {
public:
  explicit TRestoreSearchTree(TLocalTimeText TimeText = TRestoreExplorerTree::StandardTimeText);

  // One portion of search results at the top level: current folders,
  // current files, deleted folders, deleted files, each sorted; a second
  // edition of a deleted file goes below its node.
  void AddResults(const std::vector<TSearchResultParams> &Results);
  // One listing below an expanded result (IsDeleted: a kept-editions
  // listing). Without a parent the entries go to the top level under
  // their whole path; then every listed folder's separate top-level node
  // is removed.
  void AddExplorerResults(const std::vector<TExplorerResultParams> &Results, bool IsDeleted);
  // Entries with the node's deleted flag and edition.
  void ReadSelectList(TRestoreSelectList &List) const;

protected:
  // A current and a deleted result of one path are two nodes.
  int IndexKind(const TVstRestoreSearchData &Row) const override { return Row.IsDeleted ? 1 : 0; }
  int SortRank(const TVstRestoreSearchData &Row) const override;
  std::pair<int, int> RanksOfKind(int Kind) const override {
    return Kind == 1 ? std::make_pair(2, 3) : std::make_pair(0, 1);
  }

private:
  // Places new rows below Parent by the search rules (editions of a
  // deleted file listed already go below its node).
  void PlaceResults(TViewNode *Parent, std::vector<TVstRestoreSearchData> Rows);
};

} // namespace vm
