/*
 * Turns batches of restore results into the sorted, checkable nodes of three trees, and reads the
 * picked nodes back out of them. A batch is first matched against the nodes already listed and
 * against its own earlier entries; what is left is sorted by group and name, given places among
 * the present children and inserted together. Inserts end in InsertMade, which brings the id
 * table, the top-level index and the checked count in step with the nodes, and Forget takes a node
 * out of them again. Rows hold views into the text store, so they last only until Clear. Below the
 * top level there is no index: lookups there search the sorted children, so their order must hold.
 */
#include "restore/RestoreExplorerTrees.h"

#include "foundation/MyFilePath.h"
#include "foundation/MyIconUtil.h"
#include "foundation/MySize.h"
#include "foundation/MyString.h"
#include "restore/RestoreConfirmInfo.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>

namespace vm {

namespace {

// A picked node as the caller reads it: a file counts one, with its size.
TRestoreSelectInfo SelectInfoOf(const TVstRestoreNodeData &Row) {
  TRestoreSelectInfo info;
  info.FilePath = Row.FilePath;
  info.IsFile = Row.IsFile;
  if (Row.IsFile) {
    info.FileCount = 1;
    info.FileSize = Row.FileSize;
  }
  return info;
}

// Only the 26 ASCII letters change. Bytes from 0x80 up, such as those of accented letters in
// UTF-8, pass as they are, whatever the locale.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }


template <class TRow> std::vector<typename TViewTree<TRow>::TColumn> ShowColumns(
    RestoreExplorerTextUtil::TLocalTimeText TimeText) {
  using TCell = TViewCell;
  // The lambdas hold no reference to anything local: TimeText goes into its column as a copy, so
  // the caller's own need not outlive this call.
  return {
      {RestoreExplorerColumn::FileName,
       [](const TRow &d) { return TCell{std::string(d.ShowName), d.MainIcon, {}}; }},
      {RestoreExplorerColumn::FileSize,
       [](const TRow &d) {
         return TCell{d.IsFile ? MySize::getFileSizeStr(d.FileSize) : std::string(), -1, {}};
       }},
      {RestoreExplorerColumn::DateModified,
       [TimeText](const TRow &d) {
         return TCell{d.IsFile ? TimeText(d.FileTime) : std::string(), -1, {}};
       }},
  };
}

// The order of new rows below one parent: by group, then name; equal names
// in arrival order when a new one goes after its equals, else reversed.
// Rank 4 (entries under their whole path) keeps arrival order only.
struct TOrderKey {
  int Rank = 0;
  bool TieAfter = false;
  // The place in the batch. With TieAfter false, of two equal names at 3 and 7 the one at 7 comes
  // first, just as if each had been inserted before its equals in turn.
  size_t Seq = 0;
};


} // namespace

// ---- texts --------------------------------------------------------------------------

int RestoreExplorerTextUtil::CompareText(std::string_view A, std::string_view B) {
  // The table is filled at the first call. Folding goes to upper case and bytes compare unsigned,
  // so '_' (0x5F) sorts after every letter: "a_" comes after "ab". TRestoreSortKey folds the same
  // way and must go on doing so, or keys and whole names would disagree about the order.
  static const auto upper = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
      table[c] = static_cast<unsigned char>(UpperAscii(static_cast<char>(c)));
    return table;
  }();
  const size_t count = std::min(A.size(), B.size());
  size_t i = 0;
  while (i < count) {
    // Names of one folder often share their first bytes exactly: pass
    // those a word at a time, and fold case only where bytes differ.
    uint64_t a8 = 0, b8 = 0;
    // A word is read only while both texts have eight bytes left. It is copied with memcpy because
    // a text may start at any alignment. When the words differ, the code below compares one byte,
    // and a word is tried again from the next one.
    if (count - i >= sizeof(uint64_t)) {
      std::memcpy(&a8, A.data() + i, sizeof a8);
      std::memcpy(&b8, B.data() + i, sizeof b8);
      if (a8 == b8) {
        i += sizeof(uint64_t);
        continue;
      }
    }
    const unsigned char a = upper[static_cast<unsigned char>(A[i])];
    const unsigned char b = upper[static_cast<unsigned char>(B[i])];
    if (a != b)
      return a < b ? -1 : 1;
    ++i;
  }
  // The shared part is equal, so length decides: "abc" goes before "ABCD", while "abc" and "ABC"
  // count as equal.
  if (A.size() == B.size())
    return 0;
  return A.size() < B.size() ? -1 : 1;
}

namespace {

// Eight bytes with the ASCII letters a to z in upper case, all at once:
// a byte's high bit marks it as a lower-case letter, and that bit moved
// down to 0x20 is what the letter loses.
uint64_t UpperAsciiWord(uint64_t Bytes) {
  // For 'a' (0x61), fromA is 0x61 + 0x1F = 0x80, with the high bit set, and pastZ is 0x61 + 0x05 =
  // 0x66, without it; so 0x20 is taken off and 0x41 is left. For '{' (0x7B), pastZ reaches 0x80
  // and the byte stays. With the high bits masked off first, the largest sum is 0x9E, so no byte
  // carries into its neighbour.
  constexpr uint64_t Ones = 0x0101010101010101ull, High = 0x8080808080808080ull;
  const uint64_t low7 = Bytes & ~High;
  const uint64_t fromA = low7 + Ones * (0x80 - 'a');
  const uint64_t pastZ = low7 + Ones * (0x80 - 'z' - 1);
  const uint64_t lower = fromA & ~pastZ & ~Bytes & High;
  return Bytes - (lower >> 2);
}

// Bytes must have eight readable bytes. The swap turns a word loaded on a little-endian machine so
// that the first byte weighs most: "abcdefgh" gives 0x4142434445464748.
uint64_t BigEndianUpperWord(const char *Bytes) {
  uint64_t word;
  std::memcpy(&word, Bytes, sizeof word);
  return __builtin_bswap64(UpperAsciiWord(word));
}

} // namespace

TRestoreSortKey TRestoreSortKey::Of(int Group, std::string_view Name) {
  // Big-endian: the numbers order as the bytes do, and a missing byte (0)
  // goes before any byte of a name, as a shorter name goes first.
  TRestoreSortKey key;
  // The group takes the top byte of High, name bytes 0 to 6 the rest of it, and bytes 7 to 14 fill
  // Low. Group 1 with "ab" gives High 0x0141420000000000 and Low 0. Two longer names can share a
  // key, so equal keys still need the whole names compared.
  key.High = uint64_t(static_cast<uint8_t>(Group)) << 56;
  // Fifteen bytes are enough to read both words whole. The first covers bytes 0 to 7 and loses
  // byte 7 in the shift that makes room for the group; the second starts at byte 7 and so takes it
  // up.
  if (Name.size() >= 15) {
    key.High |= BigEndianUpperWord(Name.data()) >> 8;
    key.Low = BigEndianUpperWord(Name.data() + 7);
    return key;
  }
  // A shorter name is placed byte by byte, so nothing past its end is read. Byte 6 lands in the
  // lowest byte of High, byte 7 in the highest of Low.
  for (size_t i = 0; i < Name.size(); ++i) {
    const uint64_t byte = static_cast<unsigned char>(UpperAscii(Name[i]));
    if (i < 7)
      key.High |= byte << (8 * (6 - i));
    else
      key.Low |= byte << (8 * (14 - i));
  }
  return key;
}

// Makes a mask that finds the text anywhere in a name: "abc" gives "*abc*" and "*.txt" gives
// "*.txt*". Line breaks are dropped first, and a text with nothing else in it gives "*", which
// stands for everything.
std::string RestoreExplorerTextUtil::getSearchMask(std::string_view Text) {
  std::string text;
  for (char c : Text)
    if (c != '\r' && c != '\n')
      text += c;
  if (text.empty())
    return std::string(1, '*');
  std::string mask;
  if (text.front() != '*')
    mask += '*';
  mask += text;
  if (text.back() != '*')
    mask += '*';
  return mask;
}

// ---- the shared part ------------------------------------------------------------------

std::string_view TRestoreTextStore::Keep(std::string_view Text) {
  if (Text.empty())
    return {};
  // Only the last block is ever filled. With 10 bytes left in it, a text of 12 opens a new block,
  // and a later one of 5 goes there too; the 10 bytes stay unused.
  if (Blocks.empty() || Text.size() > Blocks.back().capacity() - Blocks.back().size()) {
    // Blocks of the heap's size, until the store has a large page's
    // worth of text: then a large page each.
    const size_t size = Reserved >= LargeMemory::PageSize ? LargeMemory::PageSize : BlockSize;
    if (Text.size() > size) {
      // A text longer than a block has one of its own.
      Large.emplace_back(Text.begin(), Text.end());
      // The block that was last stays last, so shorter texts go on filling it.
      return {Large.back().data(), Text.size()};
    }
    Blocks.emplace_back().reserve(size);
    Reserved += size;
  }
  // Within what the block reserved: its bytes never move.
  TBlock &block = Blocks.back();
  const size_t at = block.size();
  block.insert(block.end(), Text.begin(), Text.end());
  return {block.data() + at, Text.size()};
}

// Ends every view that Keep has given out, so the rows holding them must be gone before this runs.
void TRestoreTextStore::Clear() {
  Blocks.clear();
  Large.clear();
  Reserved = 0;
}

template <class TRow>
TRestoreExplorerTreeBase<TRow>::TRestoreExplorerTreeBase(
    std::vector<typename TViewTree<TRow>::TColumn> Columns, TLocalTimeText TimeText)
    : Vst(std::move(Columns)), TimeText(std::move(TimeText)) {}

template <class TRow> void TRestoreExplorerTreeBase<TRow>::Clear() {
  // The nodes go before the texts, because their rows are views into Texts. FirstId moves up to
  // NextId rather than both going back to a start: when NextId stands at 6, ids up to 5 fall below
  // FirstId and ReadNode gives null for them, so an id kept from before the Clear cannot name a
  // new node.
  Vst.ClearChildren(Vst.Root());
  NodesById.clear();
  FirstId = NextId;
  Index.Clear();
  CheckedCount = 0;
  Texts.Clear();
}

template <class TRow> TViewNode *TRestoreExplorerTreeBase<TRow>::ReadNode(uint64_t NodeId) const {
  // A node's place in NodesById is its id less FirstId. The lower bound has to be tested first,
  // since the subtraction is unsigned and would wrap. An id whose node was removed is within the
  // range, but its place holds null.
  if (NodeId < FirstId || NodeId - FirstId >= NodesById.size())
    return nullptr;
  return NodesById[NodeId - FirstId];
}

template <class TRow>
uint64_t TRestoreExplorerTreeBase<TRow>::ReadNodeId(const TViewNode *Node) const {
  // Null, the root and a node without data give 0. The node's row is read here, so any other
  // pointer must be to a node that still exists.
  const TRow *row = Node && Node != Vst.Root() ? Vst.Data(Node) : nullptr;
  return row ? row->NodeId : 0;
}

template <class TRow>
TExplorerCheck TRestoreExplorerTreeBase<TRow>::getCheckState(uint64_t NodeId) const {
  return getCheckState(ReadNode(NodeId));
}

template <class TRow>
TExplorerCheck TRestoreExplorerTreeBase<TRow>::getCheckState(const TViewNode *Node) const {
  // Going from the node to its id and back confirms that this tree remembers exactly this node.
  // The methods below that take a const node use the same round trip, and get a writable pointer
  // from it.
  if (!Node || Node == Vst.Root() || ReadNode(ReadNodeId(Node)) != Node)
    return TExplorerCheck::Unchecked;
  return Vst.Data(Node)->CheckState;
}

template <class TRow>
void TRestoreExplorerTreeBase<TRow>::SetState(TViewNode *Node, TExplorerCheck State) {
  // Changes the state of a listed node and keeps CheckedCount in step. Radios are not counted, so
  // a selected edition does not by itself make HasChecked true. An unchanged state returns before
  // any edit is made.
  const TRow *row = Vst.Data(Node);
  if (row->CheckState == State)
    return;
  if (!row->IsRadio) {
    if (row->CheckState == TExplorerCheck::Checked)
      --CheckedCount;
    if (State == TExplorerCheck::Checked)
      ++CheckedCount;
  }
  Vst.Edit(Node, [State](TRow &r) { r.CheckState = State; });
}

template <class TRow>
void TRestoreExplorerTreeBase<TRow>::ApplyDown(TViewNode *Node, TExplorerCheck State) {
  // Keeps its own stack, so a deep tree costs no call depth. Radios below are passed over:
  // checking or clearing a file's box leaves its chosen edition alone.
  std::vector<TViewNode *> stack{Node};
  while (!stack.empty()) {
    TViewNode *node = stack.back();
    stack.pop_back();
    SetState(node, State);
    for (int row = 0; row < node->ChildCount(); ++row) {
      TViewNode *child = node->Child(row);
      if (!Vst.Data(child)->IsRadio)
        stack.push_back(child);
    }
  }
}

// Sets each box from its direct children, starting with Node itself, so callers pass the parent of
// what changed. Of three children, two checked and one not make the parent Mixed. A Mixed child
// counts as neither checked nor unchecked, and so makes its parent Mixed too.
template <class TRow> void TRestoreExplorerTreeBase<TRow>::ApplyUp(TViewNode *Node) {
  for (TViewNode *node = Node; node && node != Vst.Root(); node = node->Parent()) {
    int checked = 0, unchecked = 0, boxes = 0;
    for (int row = 0; row < node->ChildCount(); ++row) {
      const TRow *child = Vst.Data(node->Child(row));
      if (child->IsRadio)
        continue;
      ++boxes;
      if (child->CheckState == TExplorerCheck::Checked)
        ++checked;
      else if (child->CheckState == TExplorerCheck::Unchecked)
        ++unchecked;
    }
    // A folder whose last child was removed also ends here, with the state it had.
    if (boxes == 0)
      return; // a file with its editions keeps its own box
    const TExplorerCheck state = checked == boxes     ? TExplorerCheck::Checked
                                 : unchecked == boxes ? TExplorerCheck::Unchecked
                                                      : TExplorerCheck::Mixed;
    // An unchanged state cannot change anything higher up, so the walk can stop.
    if (Vst.Data(node)->CheckState == state)
      return;
    SetState(node, state);
  }
}

template <class TRow>
bool TRestoreExplorerTreeBase<TRow>::SetChecked(const TViewNode *ConstNode, bool IsChecked) {
  // The result tells whether the node belongs to this tree, not whether a state changed.
  TViewNode *node = ReadNode(ReadNodeId(ConstNode));
  if (!node || node != ConstNode)
    return false;
  // Selecting a radio clears the others below the same file. Clearing one is accepted but does
  // nothing, since the selection moves only by choosing another. Neither the file's own box nor
  // the folders above are touched.
  if (Vst.Data(node)->IsRadio) {
    if (!IsChecked)
      return true;
    TViewNode *parent = node->Parent();
    for (int row = 0; row < parent->ChildCount(); ++row) {
      TViewNode *sibling = parent->Child(row);
      if (Vst.Data(sibling)->IsRadio)
        SetState(sibling, sibling == node ? TExplorerCheck::Checked : TExplorerCheck::Unchecked);
    }
    return true;
  }
  // Down before up: ApplyUp computes the parent from its children, so the node must have its new
  // state by then.
  ApplyDown(node, IsChecked ? TExplorerCheck::Checked : TExplorerCheck::Unchecked);
  ApplyUp(node->Parent());
  return true;
}

template <class TRow> bool TRestoreExplorerTreeBase<TRow>::HasChecked() const {
  return CheckedCount > 0;
}

// Gives the topmost checked nodes in the order shown. A checked folder stands for all that is
// below it, and only a Mixed one is opened: a folder F with a checked and b unchecked gives just
// a, with both checked just F. Children are pushed last to first so that the first is popped
// first.
template <class TRow>
std::vector<const TViewNode *> TRestoreExplorerTreeBase<TRow>::ReadCheckedNodes() const {
  std::vector<const TViewNode *> picks;
  std::vector<const TViewNode *> stack;
  const TViewNode *root = Vst.Root();
  for (int row = root->ChildCount() - 1; row >= 0; --row)
    stack.push_back(root->Child(row));
  while (!stack.empty()) {
    const TViewNode *node = stack.back();
    stack.pop_back();
    const TRow *data = Vst.Data(node);
    if (data->IsRadio)
      continue;
    if (data->CheckState == TExplorerCheck::Checked)
      picks.push_back(node);
    else if (data->CheckState == TExplorerCheck::Mixed)
      for (int row = node->ChildCount() - 1; row >= 0; --row)
        stack.push_back(node->Child(row));
  }
  return picks;
}

// True only the first time for a node, which lets a caller start one request per node. A node that
// this tree does not know gives false as well.
template <class TRow> bool TRestoreExplorerTreeBase<TRow>::MarkRequested(const TViewNode *Node) {
  TViewNode *node = ReadNode(ReadNodeId(Node));
  if (!node || node != Node || Vst.Data(node)->IsRequested)
    return false;
  Vst.Edit(node, [](TRow &r) { r.IsRequested = true; });
  return true;
}

template <class TRow>
bool TRestoreExplorerTreeBase<TRow>::IsRequested(const TViewNode *Node) const {
  const TViewNode *node = ReadNode(ReadNodeId(Node));
  return node && node == Node && Vst.Data(node)->IsRequested;
}

template <class TRow>
void TRestoreExplorerTreeBase<TRow>::SetExpanded(const TViewNode *Node, bool IsExpanded) {
  TViewNode *node = ReadNode(ReadNodeId(Node));
  if (!node || node != Node || Vst.Data(node)->IsExpanded == IsExpanded)
    return;
  // Not shown: no repaint needed.
  const_cast<TRow *>(Vst.Data(node))->IsExpanded = IsExpanded;
}

template <class TRow> void TRestoreExplorerTreeBase<TRow>::ExpandNode(TViewNode *Node) {
  if (!Node || Node == Vst.Root())
    return;
  // The flag is set before OnExpand runs, so the callback already finds the node marked. The
  // batches insert a folder's rows before they call this, so its children are there too.
  SetExpanded(Node, true);
  if (OnExpand)
    OnExpand(Node);
}

template <class TRow>
TViewTreeBase::TChildInsert TRestoreExplorerTreeBase<TRow>::MakeRow(int Row, TRow Data,
                                                                    std::vector<TRow> Children) {
  // The key is made from ShowName as it is now, so a caller that shows a row under another name
  // must set it before this. Row types without a SortKey skip the step at compile time.
  if constexpr (requires { Data.SortKey; }) {
    Data.SortKey = TRestoreSortKey::Of(SortRank(Data), Data.ShowName);
    for (auto &child : Children)
      child.SortKey = TRestoreSortKey::Of(SortRank(child), child.ShowName);
  }
  // Ids rise in the order of the calls, a node before its children. Until InsertMade runs, the
  // node is in no parent and its id has no place in NodesById. Children are appended as given, so
  // editions must come already in ascending number.
  Data.NodeId = NextId++;
  TViewNode *node = Vst.NewNode(std::to_string(Data.NodeId), std::move(Data));
  for (auto &child : Children) {
    child.NodeId = NextId++;
    Vst.AppendNewChild(node, Vst.NewNode(std::to_string(child.NodeId), std::move(child)));
  }
  return {Row, node};
}

template <class TRow>
void TRestoreExplorerTreeBase<TRow>::InsertRows(TViewNode *Parent, std::vector<TNewRow> Rows) {
  if (!Parent || Rows.empty())
    return;
  // Each Row is a place among the children as they are now, without the other rows of the batch:
  // two new rows that go between child 3 and child 4 both carry 4, and their order here is the
  // order they get.
  TViewTreeBase::TChildInserts inserts;
  inserts.reserve(Rows.size());
  for (auto &row : Rows)
    inserts.push_back(MakeRow(row.Row, std::move(row.Data), std::move(row.Children)));
  // The rows are in their nodes now.
  std::vector<TNewRow>().swap(Rows);
  InsertMade(Parent, std::move(inserts));
}

template <class TRow>
void TRestoreExplorerTreeBase<TRow>::InsertMade(TViewNode *Parent,
                                                TViewTreeBase::TChildInserts Inserts) {
  if (Inserts.empty())
    return;
  const TViewTreeBase::TNodeList added =
      Vst.InsertNodes(Parent, std::move(Inserts), TViewTreeBase::TKeys::New);
  if (Parent == Vst.Root())
    Index.Reserve(added.size());
  // Every node made so far has its place by id.
  NodesById.resize(NextId - FirstId, nullptr);
  // The top level's index is large and hashed: its slots are asked for a
  // few nodes ahead.
  std::vector<size_t> hashes;
  // Hashes stay parallel to added, so a null node still gets an entry, a 0 that is not used. Below
  // the top level the list stays empty, and that is what later tells the loop to leave Index
  // alone.
  if (Parent == Vst.Root()) {
    hashes.reserve(added.size());
    for (TViewNode *node : added) {
      const TRow *data = node ? Vst.Data(node) : nullptr;
      hashes.push_back(data ? TIndexHash{}({Parent, data->FilePath, IndexKind(*data)}) : 0);
    }
  }
  // Rows can arrive already checked, from a checked folder for instance. They never went through
  // SetState, so they are counted here.
  auto remember = [this](TViewNode *node) {
    const TRow *data = Vst.Data(node);
    NodesById[data->NodeId - FirstId] = node;
    if (!data->IsRadio && data->CheckState == TExplorerCheck::Checked)
      ++CheckedCount;
  };
  constexpr size_t Ahead = 8;
  for (size_t i = 0; i < added.size(); ++i) {
    if (!hashes.empty() && i + Ahead < added.size())
      Index.Prefetch(hashes[i + Ahead]);
    TViewNode *node = added[i];
    if (!node)
      continue;
    remember(node);
    if (!hashes.empty())
      Index.Add(hashes[i], node);
    // One level is enough, since MakeRow gives a new node no grandchildren. These children are
    // remembered by id but do not go into Index.
    for (int row = 0; row < node->ChildCount(); ++row)
      remember(node->Child(row));
  }
}

// Undoes InsertMade for the node and everything below it. It must run while the nodes still exist,
// as it reads their rows.
template <class TRow> void TRestoreExplorerTreeBase<TRow>::Forget(TViewNode *Node) {
  std::vector<TViewNode *> stack{Node};
  while (!stack.empty()) {
    TViewNode *node = stack.back();
    stack.pop_back();
    const TRow *data = Vst.Data(node);
    if (ReadNode(data->NodeId) == node)
      NodesById[data->NodeId - FirstId] = nullptr;
    if (!data->IsRadio && data->CheckState == TExplorerCheck::Checked)
      --CheckedCount;
    for (int row = 0; row < node->ChildCount(); ++row)
      stack.push_back(node->Child(row));
    // Only direct children of the root are in Index. The hash is worked out again from the row's
    // path and kind, so neither may have changed since the node went in.
    if (node->Parent() != Vst.Root())
      continue;
    Index.Remove(TIndexHash{}({node->Parent(), data->FilePath, IndexKind(*data)}), node);
  }
}

template <class TRow> void TRestoreExplorerTreeBase<TRow>::RemoveNode(TViewNode *Node) {
  if (!Node || Node == Vst.Root())
    return;
  // The parent is read before the node goes. Its state can change by the removal: when the one
  // unchecked child of three goes, the folder becomes Checked.
  TViewNode *parent = Node->Parent();
  Forget(Node);
  Vst.RemoveNode(Node);
  ApplyUp(parent);
}

template <class TRow>
void TRestoreExplorerTreeBase<TRow>::EditRow(TViewNode *Node,
                                             const std::function<void(TRow &)> &Edit) {
  // Updates neither CheckedCount nor Index nor the sort order, so Edit must leave the check state,
  // path, kind and name as they are. The callers here change size, time and edition number.
  Vst.Edit(Node, Edit);
}

template <class TRow>
std::vector<TViewNode *> TRestoreExplorerTreeBase<TRow>::FindByKey(const TViewNode *Parent,
                                                                   std::string_view Path,
                                                                   int Kind) const {
  return FindByKey(Parent, Path, Kind, std::hash<std::string_view>{}(Path));
}

template <class TRow>
std::vector<TViewNode *> TRestoreExplorerTreeBase<TRow>::FindByKey(const TViewNode *Parent,
                                                                   std::string_view Path, int Kind,
                                                                   size_t PathHash) const {
  std::vector<TViewNode *> found;
  if (!Parent)
    return found;
  if (Parent == Vst.Root()) {
    // The visitor answers false so that the search goes on: several top-level nodes can share one
    // path, as the editions of a single-file copy do. The hash only narrows the choice; path and
    // kind are compared in full.
    Index.Find(TIndexHash::Of(PathHash, Parent, Kind), [&](TViewNode *node) {
      const TRow &row = *Vst.Data(node);
      if (row.FilePath == Path && IndexKind(row) == Kind)
        found.push_back(node);
      return false;
    });
    return found;
  }
  // Below the top the children are sorted: look in each group the kind
  // falls in, among the names equal without case.
  std::string_view name = Path;
  const char separator = MyFilePath::getSeparator(Path);
  // Takes the last part of the path, so that "/a/b/" gives "b". It has to equal the ShowName the
  // children are sorted by, or the search below would look in the wrong place.
  if (name.size() > 1 && name.back() == separator)
    name.remove_suffix(1);
  if (const size_t last = name.rfind(separator); last != std::string_view::npos)
    name.remove_prefix(last + 1);
  const auto [firstRank, lastRank] = RanksOfKind(Kind);
  for (int rank = firstRank; rank <= lastRank; ++rank) {
    // The first child of this group whose name is not before the wanted one, which is the start of
    // the run of equal names.
    int row = FindRow(Parent, [&](const TRow &child) {
      const int childRank = SortRank(child);
      if (childRank != rank)
        return childRank < rank;
      return RestoreExplorerTextUtil::CompareText(child.ShowName, name) < 0;
    });
    // "A.txt" and "a.txt" lie side by side in this run; the exact path tells them apart.
    for (; row < Parent->ChildCount(); ++row) {
      const TRow &child = *Vst.Data(Parent->Child(row));
      if (SortRank(child) != rank || RestoreExplorerTextUtil::CompareText(child.ShowName, name) != 0)
        break;
      if (child.FilePath == Path && IndexKind(child) == Kind)
        found.push_back(Parent->Child(row));
    }
  }
  return found;
}

template <class TRow>
void TRestoreExplorerTreeBase<TRow>::PrefetchKey(const TViewNode *Parent, size_t PathHash,
                                                 int Kind) const {
  if (Parent == Vst.Root())
    Index.Prefetch(TIndexHash::Of(PathHash, Parent, Kind));
}

template <class TRow> TDateTime TRestoreExplorerTreeBase<TRow>::ToLocal(TDateTime Utc) const {
  // Clocks change at quarter hours at most: one offset per quarter hour.
  constexpr double QuartersPerDay = 96;
  // The floor puts each time into the quarter hour it falls in: 10:07 is 40.47 quarters into its
  // day, so it shares bucket 40 of that day with 10:00 and 10:14. Times before the zero day round
  // down as well, not towards zero.
  const double quarter = std::floor(Utc.getValue() * QuartersPerDay);
  const auto bucket = static_cast<int64_t>(quarter);
  // Neighbours in a listing often share a quarter hour, so the last one is tried before the table.
  if (HasLastQuarter && bucket == LastQuarter)
    return TDateTime(Utc.getValue() + LastOffset);
  auto known = LocalOffsets.find(bucket);
  if (known == LocalOffsets.end()) {
    // The table only saves conversions, so emptying it loses nothing but the time to fill it
    // again.
    if (LocalOffsets.size() > 4096)
      LocalOffsets.clear();
    // The offset is measured at the start of the quarter hour and then added to the exact time, so
    // the minutes and seconds are kept.
    const TDateTime start(quarter / QuartersPerDay);
    const TDateTime local = start.UtcToLocal();
    known = LocalOffsets.emplace(bucket, local.getValue() - start.getValue()).first;
  }
  HasLastQuarter = true;
  LastQuarter = bucket;
  LastOffset = known->second;
  return TDateTime(Utc.getValue() + known->second);
}

template <class TRow> int TRestoreExplorerTreeBase<TRow>::FileIcon(std::string_view Name) {
  // Files of one extension share their icon.
  const size_t dot = Name.rfind('.');
  // A name without a dot, or whose last dot is its first character, as in ".profile", counts as
  // having no extension. Such names are looked up each time and leave the remembered icon alone.
  const std::string_view extension =
      dot == std::string_view::npos || dot == 0 ? std::string_view() : Name.substr(dot);
  // The icon number holds for one icon source only: when the source has changed, the remembered
  // number is not used even for the same extension.
  const void *source = MyIconUtil::getSource();
  if (!extension.empty() && LastIcon >= 0 && source == LastIconSource &&
      extension == LastIconExtension)
    return LastIcon;
  const int icon = MyIconUtil::getIconByFileExt(std::string(Name));
  if (!extension.empty()) {
    LastIconExtension.assign(extension);
    LastIconSource = source;
    LastIcon = icon;
  }
  return icon;
}

template <class TRow>
TViewNode *
TRestoreExplorerTreeBase<TRow>::FindParent(const std::string &FolderPath,
                                           const std::function<bool(const TRow &)> &Walks,
                                           const std::function<bool(const TRow &)> &Descends) const {
  // An empty path names no folder. An empty Walks or Descends sets no limit: then every row may
  // match, and every one with children may be entered.
  if (FolderPath.empty())
    return nullptr;
  TViewNode *node = Vst.Root()->Child(0);
  while (node) {
    const TRow *data = Vst.Data(node);
    const bool walks = !Walks || Walks(*data);
    if (walks && data->FilePath == FolderPath)
      return node;
    // Goes down only where CheckChild accepts the wanted path for this node, and passes to the
    // next sibling otherwise. The search does not come back up from a node it entered: when the
    // siblings there run out, the answer is null.
    if (walks && (!Descends || Descends(*data)) && node->ChildCount() > 0 &&
        MyMatchMask::CheckChild(FolderPath, data->FilePath)) {
      node = node->Child(0);
      continue;
    }
    node = node->Parent()->Child(node->Row() + 1);
  }
  return nullptr;
}

template <class TRow>
TRow TRestoreExplorerTreeBase<TRow>::NewRow(const TViewNode *Parent, std::string_view FilePath,
                                            bool IsFile, int64_t FileSize, TDateTime UtcTime) {
  TRow row{};
  // The path is kept first, so that the name is taken from the stored text and not from the
  // caller's, which may be gone before the row is.
  row.FilePath = Texts.Keep(FilePath);
  row.IsFile = IsFile;
  row.FileSize = FileSize;
  row.FileTime = ToLocal(UtcTime);
  row.ShowName = MyFilePath::getLastName(row.FilePath);
  row.MainIcon = IsFile ? FileIcon(row.ShowName) : MyShellIconUtil::getFolderIcon();
  // A folder counts as having children before its listing is known, so that it can be opened at
  // all.
  row.HasChildren = !IsFile;
  // What arrives below a checked folder is checked from the start, so the folder can stay Checked
  // without a walk upwards. A Mixed parent does not pass its state on.
  if (Parent && Parent != Vst.Root() &&
      Vst.Data(Parent)->CheckState == TExplorerCheck::Checked)
    row.CheckState = TExplorerCheck::Checked;
  return row;
}

// Gives the first row from From on for which Before is false, or the number of children when there
// is none. Before must hold for a leading run of the children and for none after it, and From must
// not lie past the wanted row. From 0 the probes are rows 0, 2, 6, 14; if row 14 is the first to
// fail, the halving goes on between 7 and 14.
template <class TRow>
template <class TBefore>
int TRestoreExplorerTreeBase<TRow>::FindRow(const TViewNode *Parent, const TBefore &Before,
                                            int From) const {
  // Steps growing from From, then halving: a row near From is found in few
  // looks.
  int low = From, high = Parent->ChildCount();
  for (int step = 1; low < high; step *= 2) {
    const int probe = std::min(low + step - 1, high - 1);
    if (!Before(*Vst.Data(Parent->Child(probe)))) {
      high = probe;
      break;
    }
    low = probe + 1;
  }
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (Before(*Vst.Data(Parent->Child(mid))))
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

template <class TRow>
template <class TBefore, class TAhead>
std::vector<int> TRestoreExplorerTreeBase<TRow>::FindRows(const TViewNode *Parent, size_t Count,
                                                         const TBefore &Before,
                                                         const TAhead &Ahead) const {
  // The places are in order, so each one found bounds the others: the
  // middle row's place is found first, then those of the middles of both
  // halves between it and the ends, and so on. The searches of one such
  // level are independent and take their steps side by side: the reads
  // of every open search's probe are asked for first, and only then is
  // any compared.
  const int children = Parent->ChildCount();
  std::vector<int> place(Count, 0);
  // Without children, each new row goes to place 0.
  if (children == 0 || Count == 0)
    return place;
  struct TSearch {
    size_t Index;
    int Low, High;
    const TRow *Probe;
  };
  std::vector<TSearch> level;
  // With Count 5 the strides are 4, 2 and 1: first index 3, then index 1 between 0 and place[3],
  // then 0, 2 and 4, where 2 is bounded by place[1] and place[3]. This holds only if the wanted
  // rows are sorted in the same order as the children.
  for (size_t stride = std::bit_floor(Count); stride > 0; stride /= 2) {
    level.clear();
    for (size_t i = stride - 1; i < Count; i += 2 * stride)
      level.push_back({i, i >= stride ? place[i - stride] : 0,
                       i + stride < Count ? place[i + stride] : children, nullptr});
    for (bool open = true; open;) {
      for (TSearch &search : level) {
        // A null Probe marks a search that is finished, which the second pass then skips.
        search.Probe = nullptr;
        if (search.Low < search.High) {
          search.Probe = Vst.Data(Parent->Child(search.Low + (search.High - search.Low) / 2));
          Ahead(*search.Probe);
        }
      }
      open = false;
      for (TSearch &search : level) {
        if (!search.Probe)
          continue;
        // The same middle as in the first pass, since Low and High have not moved in between.
        const int mid = search.Low + (search.High - search.Low) / 2;
        if (Before(search.Index, *search.Probe))
          search.Low = mid + 1;
        else
          search.High = mid;
        open = open || search.Low < search.High;
      }
    }
    for (const TSearch &search : level)
      place[search.Index] = search.Low;
  }
  return place;
}

template <class TRow> TRow TRestoreExplorerTreeBase<TRow>::EditionRow(const TRow &Row) {
  // The copy keeps path, name, size, time and edition number. What belongs to a node of the tree
  // starts afresh, and MakeRow gives the edition its own id.
  TRow edition = Row;
  if constexpr (requires { edition.StatusIcon; })
    edition.StatusIcon = -1; // no mark below the top level
  edition.NodeId = 0;
  edition.IsRadio = true;
  edition.HasChildren = false;
  edition.IsRequested = false;
  edition.IsExpanded = false;
  edition.CheckState = TExplorerCheck::Unchecked;
  return edition;
}

// The bodies of the template are in this .cpp, so each row type in use has to be instantiated
// here; a new tree with another row type needs its own line, or it does not link.
template class TRestoreExplorerTreeBase<TVstRestoreExplorerData>;
template class TRestoreExplorerTreeBase<TVstRestoreRecycleData>;
template class TRestoreExplorerTreeBase<TVstRestoreSearchData>;

// ---- sorted placement ------------------------------------------------------------------

namespace {

// New rows of one parent waiting for their places.
template <class TRow> struct TPending {
  TOrderKey Key;
  TRow Data;
  // Edition rows that go in below Data together with it, in ascending number. Empty for a folder
  // and for a file that has come only once.
  std::vector<TRow> Children;
};

// Indexes of a batch's rows (a listing can have a million).
using TIndexes = std::vector<size_t, TLargeAllocator<size_t>>;

// Puts new rows of one parent in their order: by group, then name
// compared without case, then arrival (reversed where a new one goes
// before its equals). Each entry carries its row's sort key, so most
// comparisons end without reading the names.
class TNameSorter {
public:
  explicit TNameSorter(size_t Count) { Entries.reserve(Count); }
  size_t Count() const { return Entries.size(); }
  // The name is read until Sorted.
  void Add(size_t Index, const TOrderKey &Key, std::string_view Name) {
    // Size, index and arrival are held in 32 bits, so a batch must stay below 2^32 rows. Only a
    // pointer to the name is stored, not its text.
    Entries.push_back({TRestoreSortKey::Of(Key.Rank, Name), Name.data(),
                       static_cast<uint32_t>(Name.size()), static_cast<uint32_t>(Index),
                       static_cast<uint32_t>(Key.Seq), Key.TieAfter});
  }
  // The indexes given to Add, in order.
  TIndexes Sorted() {
    std::sort(Entries.begin(), Entries.end(), [](const TEntry &x, const TEntry &y) {
      const int rank = x.Key.Group();
      if (rank != y.Key.Group())
        return rank < y.Key.Group();
      if (rank != 4) {
        // Keys that differ settle the order. Equal ones may still hide a difference after the
        // fifteenth byte, so only then are the whole names read.
        if (x.Key != y.Key)
          return x.Key < y.Key;
        if (const int c = RestoreExplorerTextUtil::CompareText({x.Name, x.NameSize},
                                                               {y.Name, y.NameSize});
            c != 0)
          return c < 0;
      }
      // Callers set TieAfter by group, so both sides agree on it here, and no two entries of a
      // batch share a Seq. The order is therefore complete and does not need a stable sort.
      return x.TieAfter ? x.Seq < y.Seq : x.Seq > y.Seq;
    });
    TIndexes order;
    order.reserve(Entries.size());
    for (const auto &entry : Entries)
      order.push_back(entry.Index);
    return order;
  }
  // After Sorted: the sort key of the row at that place of the order.
  const TRestoreSortKey &SortedKey(size_t At) const { return Entries[At].Key; }

private:
  struct TEntry {
    TRestoreSortKey Key;
    const char *Name;
    uint32_t NameSize;
    uint32_t Index;
    uint32_t Seq;
    bool TieAfter;
  };
  std::vector<TEntry, TLargeAllocator<TEntry>> Entries;
};

template <class TRow> TIndexes SortedOrder(const std::vector<TPending<TRow>> &Rows) {
  TNameSorter sorter(Rows.size());
  for (size_t i = 0; i < Rows.size(); ++i)
    sorter.Add(i, Rows[i].Key, Rows[i].Data.ShowName);
  return sorter.Sorted();
}

// Adds an edition to a list of edition rows in ascending number (after
// equal ones); an edition already listed is refreshed. True when added.
template <class TRow> bool AddEditionRow(std::vector<TRow> &Editions, TRow Edition) {
  for (auto &row : Editions)
    if (row.EditionNum == Edition.EditionNum) {
      row.FileSize = Edition.FileSize;
      row.FileTime = Edition.FileTime;
      return false;
    }
  auto place = std::upper_bound(
      Editions.begin(), Editions.end(), Edition.EditionNum,
      [](int32_t number, const TRow &row) { return number < row.EditionNum; });
  Editions.insert(place, std::move(Edition));
  return true;
}

// The file row shows the smallest edition; the radio of that edition is
// the selected one.
template <class TRow> void ShowSmallestEdition(TRow &File, std::vector<TRow> &Editions) {
  if (Editions.empty())
    return;
  // The list must be in ascending number, as AddEditionRow leaves it, for its front to be the
  // smallest. When 0 joins a list of 1 and 3, the file changes to show 0 and the selection moves
  // to that radio.
  const TRow &smallest = Editions.front();
  File.FileSize = smallest.FileSize;
  File.FileTime = smallest.FileTime;
  File.EditionNum = smallest.EditionNum;
  bool selected = false;
  for (auto &row : Editions) {
    const bool take = !selected && row.EditionNum == File.EditionNum;
    row.CheckState = take ? TExplorerCheck::Checked : TExplorerCheck::Unchecked;
    selected = selected || take;
  }
}

} // namespace

// ---- editions ---------------------------------------------------------------------------

template <class TRow>
void TRestoreEditionTreeBase<TRow>::AddEditions(TViewNode *File, std::vector<TRow> Editions) {
  // Puts more editions below a file that is already in the tree. For example, a file without
  // children shows number 2, and 0 and 2 arrive: 2 becomes a radio made from the file's own row
  // and takes the arriving size and time, 0 becomes a second radio, and the file then shows 0.
  if (!File || Editions.empty())
    return;
  const TRow file = *this->Vst.Data(File);
  const bool hadChildren = File->ChildCount() > 0;
  struct TWaiting {
    TRow Data;
    size_t Seq;
  };
  std::vector<TWaiting> waiting;
  // The first time, the version the file has shown so far gets a radio of its own, selected.
  // Without it, that version could not be chosen again once another is shown.
  if (!hadChildren) {
    TRow first = this->EditionRow(file);
    first.CheckState = TExplorerCheck::Checked;
    waiting.push_back({std::move(first), 0});
  }
  for (size_t seq = 0; seq < Editions.size(); ++seq) {
    TRow &edition = Editions[seq];
    edition.IsRadio = true;
    edition.HasChildren = false;
    edition.CheckState = TExplorerCheck::Unchecked;
    TViewNode *listed = nullptr;
    // An edition already below the file is only refreshed, so its node, id and selection stay.
    for (int row = 0; row < File->ChildCount() && !listed; ++row)
      if (this->Vst.Data(File->Child(row))->EditionNum == edition.EditionNum)
        listed = File->Child(row);
    if (listed) {
      this->EditRow(listed, [&](TRow &r) {
        r.FileSize = edition.FileSize;
        r.FileTime = edition.FileTime;
      });
      continue;
    }
    auto same = std::find_if(waiting.begin(), waiting.end(), [&](const TWaiting &w) {
      return w.Data.EditionNum == edition.EditionNum;
    });
    if (same != waiting.end()) {
      same->Data.FileSize = edition.FileSize;
      same->Data.FileTime = edition.FileTime;
      continue;
    }
    waiting.push_back({std::move(edition), seq + 1});
  }
  std::stable_sort(waiting.begin(), waiting.end(), [](const TWaiting &a, const TWaiting &b) {
    return a.Data.EditionNum < b.Data.EditionNum;
  });
  int32_t smallest = file.EditionNum;
  std::vector<typename TRestoreEditionTreeBase::TNewRow> rows;
  for (auto &w : waiting) {
    const int32_t number = w.Data.EditionNum;
    smallest = std::min(smallest, number);
    // The radios below a file are in ascending number, so FindRow can search them. All places are
    // found before the first insert and count the present children only.
    const int at = this->FindRow(File, [number](const TRow &child) {
      return child.EditionNum <= number;
    });
    rows.push_back({at, std::move(w.Data), {}});
  }
  this->InsertRows(File, std::move(rows));
  // Only a number smaller than the one shown takes over: with 1 shown, an arriving 0 does and an
  // arriving 2 does not. It takes over from an edition that was picked earlier as well.
  if (smallest == file.EditionNum)
    return;
  // The file node shows the newest edition, and its radio is selected.
  for (int row = 0; row < File->ChildCount(); ++row) {
    TViewNode *child = File->Child(row);
    if (this->Vst.Data(child)->EditionNum == smallest) {
      ShowEdition(child);
      return;
    }
  }
}

// Edition must be a radio below a file. SetChecked then moves only the selection among the radios,
// and the file's row takes over size, time and number, so that reading the picked file gives the
// chosen edition.
template <class TRow> TViewNode *TRestoreEditionTreeBase<TRow>::ShowEdition(TViewNode *Edition) {
  TViewNode *file = Edition->Parent();
  this->SetChecked(Edition, true);
  const TRow chosen = *this->Vst.Data(Edition);
  this->EditRow(file, [&](TRow &r) {
    r.FileSize = chosen.FileSize;
    r.FileTime = chosen.FileTime;
    r.EditionNum = chosen.EditionNum;
  });
  return file;
}

template <class TRow>
const TViewNode *TRestoreEditionTreeBase<TRow>::SelectEdition(const TViewNode *Edition) {
  // Gives the file whose edition was chosen, or null when the node is unknown, is no radio or has
  // no file above it.
  TViewNode *edition = this->ReadNode(this->ReadNodeId(Edition));
  if (!edition || edition != Edition || !this->Vst.Data(edition)->IsRadio)
    return nullptr;
  TViewNode *file = edition->Parent();
  if (!file || file == this->Vst.Root() || !this->Vst.Data(file)->IsFile)
    return nullptr;
  ShowEdition(edition);
  // Choosing an edition of an unchecked file also checks the file. This goes through SetChecked,
  // so the folders above follow.
  if (this->Vst.Data(file)->CheckState == TExplorerCheck::Unchecked)
    this->SetChecked(file, true);
  return file;
}

template class TRestoreEditionTreeBase<TVstRestoreRecycleData>;
template class TRestoreEditionTreeBase<TVstRestoreSearchData>;

// ---- Explorer ---------------------------------------------------------------------------

std::string TRestoreExplorerTree::StandardTimeText(TDateTime Local) {
  return TRestoreConfirmList::StandardTimeText(Local);
}

TRestoreExplorerTree::TRestoreExplorerTree(TLocalTimeText TimeText)
    : TRestoreExplorerTreeBase(ShowColumns<TVstRestoreExplorerData>(TimeText), TimeText) {}

TViewNode *TRestoreExplorerTree::AddCopyRoot(const std::string &RestorePath, int64_t FileSize) {
  TVstRestoreExplorerData row = NewRow(nullptr, RestorePath, false, FileSize, TDateTime());
  row.ShowName = row.FilePath;
  // NewRow has moved the empty time by the local offset, so it is set back to empty here.
  row.FileTime = TDateTime();
  // Its listing is asked for when the copy is opened.
  row.IsRequested = true;
  const int top = TopCount();
  InsertRows(Vst.Root(), {{top, std::move(row), {}}});
  return TopNode(top);
}

namespace {

// Whether a listed row stays before a new one of that kind and name among
// its folder's rows: folders first, then files, each by name; a new folder
// goes after the rows of its name, a new file before them.
template <class TRow>
bool IsListedBefore(const TRow &Child, bool IsFile, std::string_view Name) {
  // A folder and a file never compare by name. This order must agree with the one TNameSorter
  // gives the new rows, because the search for each row starts at the place of the one before.
  if (Child.IsFile != IsFile)
    return !Child.IsFile;
  const int c = RestoreExplorerTextUtil::CompareText(Child.ShowName, Name);
  return IsFile ? c < 0 : c <= 0;
}

// The node of each listed folder, found once per batch (a listing has one
// folder).
class TParentCache {
public:
  template <class TFind> TViewNode *Find(std::string_view FilePath, const TFind &FindParent) {
    // A folder that was not found is remembered too, as null, so a batch walks the tree once per
    // folder. The answers hold only while the tree stays as it is: callers look up all parents
    // before they insert or remove anything.
    const std::string_view folder = FolderOf(FilePath);
    if (HasLast && folder == LastFolder)
      return LastParent;
    auto known = Parents.find(std::string(folder));
    if (known == Parents.end())
      known = Parents.emplace(std::string(folder), FindParent(std::string(folder))).first;
    HasLast = true;
    // A view of the map's own key, which keeps its address when the map grows.
    LastFolder = known->first;
    LastParent = known->second;
    return LastParent;
  }

private:
  // "/a/b" and "/a/b/" both give "/a", and "/a" gives "/", whose separator is kept so that the
  // root still has a name. A path without a separator gives an empty text.
  static std::string_view FolderOf(std::string_view FilePath) {
    const char separator = MyFilePath::getSeparator(FilePath);
    std::string_view path = FilePath;
    if (path.size() > 1 && path.back() == separator)
      path.remove_suffix(1);
    const size_t last = path.rfind(separator);
    if (last == std::string_view::npos)
      return {};
    return last == 0 ? path.substr(0, 1) : path.substr(0, last);
  }

  std::unordered_map<std::string, TViewNode *> Parents;
  bool HasLast = false;
  std::string_view LastFolder;
  TViewNode *LastParent = nullptr;
};

} // namespace

// Entries whose folder is in the tree are sorted in below it; the others go to the end of the top
// level in arrival order. Nothing is inserted while the batch is read, so FindByKey sees the tree
// as it was before, and repeats within the batch are left for seen to catch.
void TRestoreExplorerTree::AddResults(const std::vector<TExplorerResultParams> &Results) {
  using TRow = TVstRestoreExplorerData;
  TParentCache parents;
  const auto findParent = [this](const std::string &Folder) {
    return FindParent(Folder, nullptr, nullptr);
  };
  // The new entries of each parent, by their index in Results.
  std::vector<std::pair<TViewNode *, TIndexes>> groups;
  std::unordered_map<TViewNode *, size_t> groupOf;
  // The batch's new entries by path (index + 1): a later entry of a path
  // is left out.
  THashSlots<size_t> seen;
  seen.Reserve(Results.size());
  std::vector<TNewRow> top;
  // The table is large and hashed: its slots are asked for a few entries
  // ahead.
  constexpr size_t Ahead = 8;
  for (size_t seq = 0; seq < Results.size(); ++seq) {
    if (seq + Ahead < Results.size())
      seen.Prefetch(std::hash<std::string_view>{}(Results[seq + Ahead].FilePath));
    const auto &result = Results[seq];
    TViewNode *found = parents.Find(result.FilePath, findParent);
    TViewNode *parent = found ? found : Vst.Root();
    if (parent->ChildCount() > 0) {
      if (const auto listed = FindByKey(parent, result.FilePath); !listed.empty()) {
        const TDateTime local = ToLocal(result.FileTime);
        // Only size and time change, so the node keeps its place, its check state and its
        // children.
        EditRow(listed.front(), [&](TRow &r) {
          r.FileSize = result.FileSize;
          r.FileTime = local;
        });
        continue;
      }
    }
    const uint64_t hash = std::hash<std::string_view>{}(result.FilePath);
    if (seen.Find(hash, [&](size_t other) { return Results[other - 1].FilePath == result.FilePath; }))
      continue;
    // One more than the index, because Find answers 0 when nothing matches.
    seen.Add(hash, seq + 1);
    if (parent == Vst.Root()) {
      top.push_back({TopCount(),
                     NewRow(parent, result.FilePath, result.IsFile, result.FileSize,
                            result.FileTime),
                     {}});
      continue;
    }
    // The map holds a place in groups and not a pointer, which would dangle when the vector grows.
    // The vector also keeps the parents in the order they first came, which the map does not.
    auto [group, isNew] = groupOf.emplace(parent, groups.size());
    if (isNew) {
      groups.emplace_back(parent, TIndexes());
      groups.back().second.reserve(Results.size() - seq);
    }
    groups[group->second].second.push_back(seq);
  }
  // A large listing's tables go before its nodes are made, so that their
  // pages can serve again.
  seen.Release();
  for (auto &[parent, members] : groups) {
    // The sorter lives only inside this lambda, so its entries are freed before the nodes are
    // made. The unsorted indexes are given up as soon as the sorter has them.
    const TIndexes sorted = [&, &members = members] {
      TNameSorter sorter(members.size());
      for (size_t seq : members) {
        const bool isFile = Results[seq].IsFile;
        sorter.Add(seq, {isFile ? 1 : 0, !isFile, seq},
                   MyFilePath::getLastName(Results[seq].FilePath));
      }
      TIndexes().swap(members);
      return sorter.Sorted();
    }();
    // A folder without children needs no search: all its rows carry place 0 and their sorted order
    // decides. With b and d listed, new files a, c and e get the places 0, 1 and 2.
    const bool hadChildren = parent->ChildCount() > 0;
    TViewTreeBase::TChildInserts made;
    made.reserve(sorted.size());
    // In sorted order each row goes at or after the place of the one before.
    int at = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
      // The entries are read in name order, far apart in memory: ask for
      // an entry, and later its path, a few rows ahead.
      if (i + 8 < sorted.size())
        __builtin_prefetch(&Results[sorted[i + 8]]);
      if (i + 4 < sorted.size())
        __builtin_prefetch(Results[sorted[i + 4]].FilePath.data());
      const size_t seq = sorted[i];
      const auto &result = Results[seq];
      const bool isFile = result.IsFile;
      TRow row = NewRow(parent, result.FilePath, isFile, result.FileSize, result.FileTime);
      if (hadChildren) {
        const std::string_view name = row.ShowName;
        at = FindRow(parent, [&](const TRow &child) { return IsListedBefore(child, isFile, name); },
                     at);
      }
      made.push_back(MakeRow(at, std::move(row)));
    }
    InsertMade(parent, std::move(made));
    ExpandNode(parent);
  }
  // The place taken from TopCount still holds here, because the inserts above went below folders
  // and left the top level as it was.
  InsertRows(Vst.Root(), std::move(top));
}

void TRestoreExplorerTree::ReadSelectList(TRestoreSelectList &List) const {
  for (const TViewNode *node : ReadCheckedNodes()) {
    const auto *row = Data(node);
    TRestoreSelectInfo info = SelectInfoOf(*row);
    List.push_back(std::move(info));
  }
}

// ---- Recycled ---------------------------------------------------------------------------

TRestoreRecycleTree::TRestoreRecycleTree(TLocalTimeText TimeText)
    : TRestoreEditionTreeBase(ShowColumns<TVstRestoreRecycleData>(TimeText), TimeText) {}

TViewNode *TRestoreRecycleTree::AddCopyRoot(const std::string &RestorePath) {
  TVstRestoreRecycleData row = NewRow(nullptr, RestorePath, false, 0, TDateTime());
  row.ShowName = row.FilePath;
  row.FileTime = TDateTime();
  // MarkRequested gives false for this node from the start, so opening it does not ask for its
  // listing again.
  row.IsRequested = true;
  const int top = TopCount();
  InsertRows(Vst.Root(), {{top, std::move(row), {}}});
  return TopNode(top);
}

// A deleted file can come several times, once for each edition. The first entry of a path makes
// the file row; each later one joins it as an edition, whether the file is already in the tree or
// still waits in this batch. Entries without a parent are the editions of a single-file copy and
// are placed separately at the end.
void TRestoreRecycleTree::AddResults(const std::vector<TExplorerResultParams> &Results) {
  using TRow = TVstRestoreRecycleData;
  TParentCache parents;
  const auto findParent = [this](const std::string &Folder) {
    return FindParent(Folder, nullptr, nullptr);
  };
  std::vector<TViewNode *> order;
  std::unordered_map<TViewNode *, std::vector<TPending<TRow>>> pending;
  // Where a path of the batch waits: its parent's pending list (one
  // listing: one parent per path).
  std::unordered_map<std::string_view, std::pair<TViewNode *, size_t>> waiting;
  // The keys are views into Results, which outlives the map.
  waiting.reserve(Results.size());
  std::vector<TViewNode *> editionOrder;
  std::unordered_map<TViewNode *, std::vector<TRow>> editions;
  struct TTopRow {
    TRow Data;
    size_t Seq;
  };
  std::vector<TTopRow> top;
  for (size_t seq = 0; seq < Results.size(); ++seq) {
    const auto &result = Results[seq];
    TViewNode *parent = parents.Find(result.FilePath, findParent);
    TRow row = NewRow(parent, result.FilePath, result.IsFile, result.FileSize, result.FileTime);
    row.EditionNum = result.EditionNum;
    if (!parent) {
      // A single-file copy: its editions at the top level by number.
      top.push_back({std::move(row), seq});
      continue;
    }
    const auto listed = FindByKey(parent, result.FilePath);
    // A folder has no editions: one that is listed gets only its time refreshed, and a repeat
    // within the batch is left out.
    if (!result.IsFile) {
      if (!listed.empty()) {
        EditRow(listed.front(), [&](TRow &r) { r.FileTime = row.FileTime; });
        continue;
      }
      if (waiting.count(result.FilePath))
        continue;
    } else {
      TViewNode *fileNode = nullptr;
      // The same path may be listed as a folder too, and only a file node can take editions.
      for (TViewNode *node : listed)
        if (Data(node)->IsFile)
          fileNode = node;
      if (fileNode) {
        // Editions for listed files wait until the batch has been read. editionOrder keeps the
        // files in the order they came, as the map has none.
        auto &list = editions[fileNode];
        if (list.empty())
          editionOrder.push_back(fileNode);
        list.push_back(EditionRow(row));
        continue;
      }
      if (auto file = waiting.find(result.FilePath); file != waiting.end()) {
        auto &first = pending[file->second.first][file->second.second];
        if (!first.Data.IsFile)
          continue;
        // The second entry of a path turns the waiting row into an edition of its own before the
        // new one joins. Numbers 2 and then 1 give the radios 1 and 2, and the file shows 1 with
        // that radio selected.
        if (first.Children.empty())
          first.Children.push_back(EditionRow(first.Data));
        AddEditionRow(first.Children, EditionRow(row));
        ShowSmallestEdition(first.Data, first.Children);
        continue;
      }
    }
    auto &rows = pending[parent];
    if (rows.empty()) {
      order.push_back(parent);
      rows.reserve(Results.size() - seq);
    }
    // The row's place is taken before it is added. Rows are reached by parent and place, so a
    // growing list does no harm.
    waiting.emplace(result.FilePath, std::make_pair(parent, rows.size()));
    rows.push_back({{result.IsFile ? 1 : 0, !result.IsFile, seq}, std::move(row), {}});
  }
  for (TViewNode *parent : order) {
    auto &rows = pending[parent];
    std::vector<TNewRow> placed;
    placed.reserve(rows.size());
    int at = 0;
    for (size_t index : SortedOrder(rows)) {
      auto &row = rows[index];
      const bool isFile = row.Data.IsFile;
      const std::string_view name = row.Data.ShowName;
      at = FindRow(parent, [&](const TRow &child) { return IsListedBefore(child, isFile, name); },
                   at);
      placed.push_back({at, std::move(row.Data), std::move(row.Children)});
    }
    InsertRows(parent, std::move(placed));
    ExpandNode(parent);
  }
  for (TViewNode *file : editionOrder)
    AddEditions(file, std::move(editions[file]));
  // Before the first node with a larger edition number, else last.
  std::stable_sort(top.begin(), top.end(), [](const TTopRow &a, const TTopRow &b) {
    return a.Data.EditionNum < b.Data.EditionNum;
  });
  TViewNode *root = Vst.Root();
  std::vector<TNewRow> placed;
  std::set<std::pair<std::string_view, int32_t>> placedEditions;
  for (size_t i = 0; i < top.size(); ++i) {
    TRow &row = top[i].Data;
    const std::string_view path = Results[top[i].Seq].FilePath;
    // At the top level each edition is a node of its own, so path and number together name it: one
    // path with the numbers 0 and 1 gives two rows.
    auto same = [&](const TRow &other) {
      return other.FilePath == row.FilePath && other.EditionNum == row.EditionNum;
    };
    bool listed = false;
    for (TViewNode *node : FindByKey(root, row.FilePath))
      if (same(*Data(node))) {
        const TRow fresh = row;
        EditRow(node, [&](TRow &r) {
          r.FileSize = fresh.FileSize;
          r.FileTime = fresh.FileTime;
        });
        listed = true;
      }
    // The set catches an edition that comes twice in one batch, since the first of the two is not
    // in the tree yet.
    if (listed || !placedEditions.emplace(path, row.EditionNum).second)
      continue;
    const int32_t number = row.EditionNum;
    // The place is after equal numbers: with 0, 1, 1 and 3 listed, a new 1 goes to row 3.
    const int at = FindRow(root, [number](const TRow &child) { return child.EditionNum <= number; });
    placed.push_back({at, std::move(row), {}});
  }
  InsertRows(root, std::move(placed));
}

bool TRestoreRecycleTree::HasSomethingToShow() const {
  // The first top-level node decides: a file counts by itself, a folder only once it has children.
  // So a copy root whose listing is empty or still to come gives false, as an empty tree does.
  const TViewNode *first = TopNode(0);
  return first && (Data(first)->IsFile || first->ChildCount() > 0);
}

bool TRestoreRecycleTree::IsFirstTopFile() const {
  const TViewNode *first = TopNode(0);
  return first && Data(first)->IsFile;
}

void TRestoreRecycleTree::ReadSelectList(TRestoreSelectList &List) const {
  for (const TViewNode *node : ReadCheckedNodes()) {
    const auto *row = Data(node);
    TRestoreSelectInfo info = SelectInfoOf(*row);
    info.IsDeleted = true;
    info.EditionNum = row->EditionNum;
    List.push_back(std::move(info));
  }
}

// ---- Search -----------------------------------------------------------------------------

namespace {

// The groups of the Search tree, in their order below a parent.
int SearchRank(const TVstRestoreSearchData &Row) {
  // The whole-path flag is tested first and outweighs the others. Below it, existing entries go
  // before deleted ones, and folders before files within each: 0 and 1, then 2 and 3.
  if (Row.IsWholePath)
    return 4;
  if (Row.IsDeleted)
    return Row.IsFile ? 3 : 2;
  return Row.IsFile ? 1 : 0;
}

bool IsSameResult(const TVstRestoreSearchData &A, const TVstRestoreSearchData &B) {
  // Asked about nodes already found by path and kind, so only these two flags are left to tell
  // them apart.
  return A.IsFile == B.IsFile && A.IsWholePath == B.IsWholePath;
}

} // namespace

int TRestoreSearchTree::SortRank(const TVstRestoreSearchData &Row) const { return SearchRank(Row); }

TRestoreSearchTree::TRestoreSearchTree(TLocalTimeText TimeText)
    : TRestoreEditionTreeBase(
          [&] {
            // The base takes the finished list of columns, so the shared ones and the two extra
            // ones are put together in a lambda inside its initialiser.
            auto columns = ShowColumns<TVstRestoreSearchData>(TimeText);
            columns.push_back({RestoreExplorerColumn::Folder, [](const TVstRestoreSearchData &d) {
                                 return TViewCell{MyFilePath::getParentPath(d.FilePath), -1, {}};
                               }});
            columns.push_back({"", [](const TVstRestoreSearchData &d) {
                                 return TViewCell{{}, d.StatusIcon, {}};
                               }});
            return columns;
          }(),
          TimeText) {}

// Puts finished rows below Parent, which must not be null. Each row goes one of three ways: it
// refreshes a listed node, joins an earlier row of the batch, or becomes a new node. The rows stay
// in Rows until their nodes are made, and the tables refer to them by index.
void TRestoreSearchTree::PlaceResults(TViewNode *Parent, std::vector<TVstRestoreSearchData> Rows) {
  using TRow = TVstRestoreSearchData;
  // The batch's new rows (their index in Rows) by path and kind; entries
  // under their whole path by edition too.
  struct TNew {
    size_t Seq;
    int Kind;
  };
  std::vector<TNew> fresh;
  fresh.reserve(Rows.size());
  THashSlots<size_t> freshByKey;
  freshByKey.Reserve(Rows.size());
  // The editions that come with a new file row, by its place in fresh.
  std::unordered_map<size_t, std::vector<TRow>> freshEditions;
  std::vector<TViewNode *> editionOrder;
  std::unordered_map<TViewNode *, std::vector<TRow>> editions;
  const bool hadChildren = Parent->ChildCount() > 0;
  // Each path is hashed once, for every table it is looked up in.
  std::vector<size_t> pathHashes;
  pathHashes.reserve(Rows.size());
  for (const TRow &row : Rows)
    pathHashes.push_back(std::hash<std::string_view>{}(row.FilePath));
  constexpr size_t Ahead = 8;
  for (size_t seq = 0; seq < Rows.size(); ++seq) {
    TRow &row = Rows[seq];
    if (hadChildren && seq + Ahead < Rows.size())
      PrefetchKey(Parent, pathHashes[seq + Ahead], IndexKind(Rows[seq + Ahead]));
    // Only a deleted file under its own name gathers editions below it. Under its whole path, each
    // edition is a separate row.
    const bool isEdition = row.IsDeleted && row.IsFile && !row.IsWholePath;
    TViewNode *listed = nullptr;
    if (hadChildren)
      for (TViewNode *node : FindByKey(Parent, row.FilePath, IndexKind(row), pathHashes[seq]))
        if (IsSameResult(*Data(node), row) &&
            (!row.IsWholePath || Data(node)->EditionNum == row.EditionNum))
          listed = listed ? listed : node;
    if (listed) {
      if (isEdition) {
        auto &list = editions[listed];
        if (list.empty())
          editionOrder.push_back(listed);
        list.push_back(EditionRow(row));
      } else {
        const TRow update = row;
        EditRow(listed, [&](TRow &r) {
          r.FileSize = update.FileSize;
          r.FileTime = update.FileTime;
        });
      }
      continue;
    }
    // Gives whole-path entries kinds of their own for each edition. With an IndexKind of 1, a row
    // under its own name keeps 1, while whole-path rows of the editions 0 and 1 get 3 and 5, so
    // none of them is taken for a repeat of another.
    const int kind = IndexKind(row) + (row.IsWholePath ? 2 * (row.EditionNum + 1) : 0);
    // All rows here share one parent, so null stands in for it in the hash.
    const uint64_t hash = TIndexHash::Of(pathHashes[seq], nullptr, kind);
    if (const size_t waiting = freshByKey.Find(hash, [&](size_t other) {
          const TNew &earlier = fresh[other - 1];
          return earlier.Kind == kind && Rows[earlier.Seq].FilePath == row.FilePath;
        })) {
      TRow &file = Rows[fresh[waiting - 1].Seq];
      // A further edition of a waiting deleted file joins its children, starting with the file's
      // own version. Any other repeat is dropped, and the first row stands.
      if (isEdition && file.IsFile) {
        auto &children = freshEditions[waiting - 1];
        if (children.empty())
          children.push_back(EditionRow(file));
        AddEditionRow(children, EditionRow(row));
        ShowSmallestEdition(file, children);
      }
      continue;
    }
    fresh.push_back({seq, kind});
    freshByKey.Add(hash, fresh.size());
  }
  freshByKey.Clear();
  TNameSorter sorter(fresh.size());
  for (size_t i = 0; i < fresh.size(); ++i) {
    const TRow &row = Rows[fresh[i].Seq];
    const int rank = SearchRank(row);
    // Existing folders go after their equals and all other groups before them; the comparison in
    // FindRows below has to follow the same rule.
    sorter.Add(i, {rank, rank == 0, fresh[i].Seq}, row.ShowName);
  }
  const TIndexes sorted = sorter.Sorted();
  // What the search for each row's place compares, in sorted order.
  struct TSought {
    TRestoreSortKey Key;
    std::string_view Name;
  };
  std::vector<TSought> sought;
  sought.reserve(sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i)
    sought.push_back({sorter.SortedKey(i), Rows[fresh[sorted[i]].Seq].ShowName});
  // Entries under their whole path go last, in their order.
  const std::vector<int> places = FindRows(
      Parent, sorted.size(),
      [&](size_t i, const TRow &child) {
        const auto &[key, name] = sought[i];
        if (key.Group() == 4)
          return true;
        // MakeRow stored the key in the child's row, so most probes end here without reading a
        // name.
        if (child.SortKey != key)
          return child.SortKey < key;
        // The same group and first bytes: the whole names decide.
        const int c = RestoreExplorerTextUtil::CompareText(child.ShowName, name);
        return key.Group() == 0 ? c <= 0 : c < 0;
      },
      [](const TRow &child) { __builtin_prefetch(&child.SortKey); });
  TViewTreeBase::TChildInserts made;
  made.reserve(fresh.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    const size_t index = sorted[i];
    std::vector<TRow> children;
    if (auto with = freshEditions.find(index); with != freshEditions.end())
      children = std::move(with->second);
    // Three numberings meet here: i is the place in sorted order and leads to places, index is the
    // place in fresh and leads to freshEditions, and its Seq leads to Rows.
    made.push_back(MakeRow(places[i], std::move(Rows[fresh[index].Seq]), std::move(children)));
  }
  InsertMade(Parent, std::move(made));
  for (TViewNode *file : editionOrder)
    AddEditions(file, std::move(editions[file]));
}

// Search hits go straight to the top level without a lookup of their folder, so a file can be
// listed there while its folder is listed too.
void TRestoreSearchTree::AddResults(const std::vector<TSearchResultParams> &Results) {
  TViewNode *root = Vst.Root();
  std::vector<TVstRestoreSearchData> rows;
  rows.reserve(Results.size());
  for (const auto &result : Results) {
    TVstRestoreSearchData row =
        NewRow(root, result.FilePath, result.IsFile, result.FileSize, result.FileTime);
    row.IsDeleted = result.IsDeleted;
    row.EditionNum = result.EditionNum;
    row.StatusIcon = result.IsDeleted ? MyShellTransActionIconUtil::getRecycle() : -1;
    rows.push_back(std::move(row));
  }
  PlaceResults(root, std::move(rows));
}

// Puts the listing of a folder that was opened in the search tree below that folder's node. A
// listed folder can also be a search hit of its own at the top level; that node is then removed,
// so that the folder is shown once.
void TRestoreSearchTree::AddExplorerResults(const std::vector<TExplorerResultParams> &Results,
                                            bool IsDeleted) {
  TViewNode *root = Vst.Root();
  // Existing and deleted entries can have the same path. The walk sees only those of the asked
  // kind, and goes down only into expanded nodes.
  const auto walks = [IsDeleted](const TVstRestoreSearchData &row) {
    return row.IsDeleted == IsDeleted;
  };
  const auto descends = [](const TVstRestoreSearchData &row) { return row.IsExpanded; };
  TParentCache parents;
  const auto findParent = [&](const std::string &Folder) {
    return FindParent(Folder, walks, descends);
  };
  std::vector<TViewNode *> order;
  std::unordered_map<TViewNode *, std::vector<TVstRestoreSearchData>> rows;
  std::vector<TVstRestoreSearchData> top;
  // The listed folders whose separate top-level node goes (all of this
  // deleted flag).
  std::vector<std::string_view> duplicates;
  const int kind = IsDeleted ? 1 : 0;
  // The first top-level folder node of a path.
  const auto firstTopFolder = [&](std::string_view Path) -> TViewNode * {
    TViewNode *first = nullptr;
    // A path can have several nodes at the top level. Files are passed over, and of the folders
    // the one in the lowest row is taken.
    for (TViewNode *node : FindByKey(root, Path, kind))
      if (!Data(node)->IsFile && (!first || node->Row() < first->Row()))
        first = node;
    return first;
  };
  for (const auto &result : Results) {
    TViewNode *parent = parents.Find(result.FilePath, findParent);
    TVstRestoreSearchData row =
        NewRow(parent, result.FilePath, result.IsFile, result.FileSize, result.FileTime);
    row.IsDeleted = IsDeleted;
    row.EditionNum = result.EditionNum;
    row.StatusIcon = -1;
    if (parent) {
      if (!result.IsFile)
        duplicates.push_back(result.FilePath);
      auto &list = rows[parent];
      if (list.empty())
        order.push_back(parent);
      list.push_back(std::move(row));
      continue;
    }
    // Its node is gone: at the top level under its whole path. A folder
    // there would be its own duplicate, so it stays only in place of an
    // earlier node of its path.
    if (!result.IsFile) {
      TViewNode *earlier = firstTopFolder(result.FilePath);
      // There is no node for the folder to replace, so it is left out.
      if (!earlier)
        continue;
      // A node already under its whole path is refreshed by PlaceResults and must stay; only one
      // under its plain name is to be replaced.
      if (!Data(earlier)->IsWholePath)
        duplicates.push_back(result.FilePath);
    }
    row.ShowName = row.FilePath;
    row.IsWholePath = true;
    top.push_back(std::move(row));
  }
  for (TViewNode *parent : order) {
    PlaceResults(parent, std::move(rows[parent]));
    ExpandNode(parent);
  }
  PlaceResults(root, std::move(top));
  // Removal comes last, for two reasons: a node removed here may be a parent used above, and
  // whole-path rows have to be in already. They went in behind the others, so the first folder of
  // the path is the old node and not its replacement.
  for (std::string_view path : duplicates)
    if (TViewNode *node = firstTopFolder(path))
      RemoveNode(node);
}

void TRestoreSearchTree::ReadSelectList(TRestoreSelectList &List) const {
  for (const TViewNode *node : ReadCheckedNodes()) {
    const auto *row = Data(node);
    TRestoreSelectInfo info = SelectInfoOf(*row);
    // Existing and deleted entries can be picked together in this tree, so the flag comes from
    // each row and is not fixed as in the Recycled tree.
    info.IsDeleted = row->IsDeleted;
    info.EditionNum = row->EditionNum;
    List.push_back(std::move(info));
  }
}

} // namespace vm
