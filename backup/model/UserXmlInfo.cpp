/*
 * Keeps file-type amounts per backup path in the XML tree and condenses them into one short text.
 * The writers share a chain of lookups: the section and its path list are found or made first,
 * then the path's entry is searched, and each Update works on the nodes that these steps leave in
 * the members. The reader creates nothing; it folds the amounts of every path into two lists by
 * type name and ranks them afterwards. Both sides take the tree from the installed store and do
 * nothing without one.
 */
#include "backup/model/UserXmlInfo.h"

#include <algorithm>
#include <limits>

namespace vm {

namespace X = UserXml;

namespace {

// The comparison is exact, so "jpg" and "JPG" are two types with separate amounts.
TXmlNode FindByTypeName(TXmlNode List, const std::string &TypeName) {
  return MyXmlUtil::FindListItem(
      List, [&](TXmlNode item) { return MyXmlUtil::GetChildValue(item, X::TypeName) == TypeName; });
}

// New types go to the end, so the list stays in first-seen order, which TopNames needs to settle
// ties.
template <class TInfo, class TAmount>
void AddToTotal(std::vector<TInfo> &List, const std::string &TypeName, int64_t Amount,
                TAmount Add) {
  auto found = std::find_if(List.begin(), List.end(),
                            [&](const TInfo &info) { return info.TypeName == TypeName; });
  if (found == List.end()) {
    List.push_back({TypeName, 0});
    // push_back may have moved the elements, so the iterator is taken anew.
    found = std::prev(List.end());
  }
  Add(*found, Amount);
}

// List is a copy, so sorting it leaves the caller's totals alone. With Count 3 and the totals a=5,
// b=9, c=5, d=1 the result is "b_a_c"; an empty list gives an empty text.
template <class TInfo, class TAmount>
std::string TopNames(std::vector<TInfo> List, TAmount Amount, size_t Count) {
  // Stable: equal totals keep the order in which they were first seen.
  std::stable_sort(List.begin(), List.end(),
                   [&](const TInfo &a, const TInfo &b) { return Amount(a) > Amount(b); });
  std::string names;
  for (size_t i = 0; i < List.size() && i < Count; ++i) {
    if (i > 0)
      names += "_";
    names += List[i].TypeName;
  }
  return names;
}

} // namespace

bool TMaxBackupPathChangeXml::FindPathList() {
  TXmlStore *store = TXmlStore::Installed();
  TXmlNode root = store ? store->getRoot() : TXmlNode();
  if (!root)
    return false;
  MyUserNode = MyXmlUtil::AddChild(root, X::Section);
  MaxBackupPathNodeList = MyXmlUtil::AddChild(MyUserNode, X::PathList);
  return true;
}

// False means either that there is no store or that the path has no entry. MaxBackupPathNodeList
// stays null in the first case, which is how a caller tells them apart.
bool TMaxBackupPathWriteXml::FindPath() {
  if (!FindPathList())
    return false;
  MaxBackupPathNode = MyXmlUtil::FindListItem(MaxBackupPathNodeList, [this](TXmlNode item) {
    return MyXmlUtil::GetChildValue(item, X::FilePath) == FilePath;
  });
  return bool(MaxBackupPathNode);
}

void TMaxBackupPathAddXml::Update() {
  // FindPath must run first, because it also fills MaxBackupPathNodeList, the node tested next.
  if (FindPath() || !MaxBackupPathNodeList)
    return;
  MaxBackupPathNode = MyXmlUtil::AddListChild(MaxBackupPathNodeList);
  MyXmlUtil::AddChild(MaxBackupPathNode, X::FilePath, FilePath);
}

void TMaxBackupPathRemoveXml::Update() {
  if (FindPath())
    MaxBackupPathNodeList.remove_child(MaxBackupPathNode);
}

void TMaxBackupTypeAddXml::Update() {
  if (!FindPath())
    return;
  // A new path entry holds only its path, so the list is made with the first amount.
  TXmlNode list = MyXmlUtil::AddChild(MaxBackupPathNode, ListName);
  TXmlNode item = FindByTypeName(list, TypeName);
  if (!item) {
    item = MyXmlUtil::AddListChild(list);
    MyXmlUtil::AddChild(item, X::TypeName, TypeName);
  }
  const int64_t old = MyXmlUtil::GetChildInt64Value(item, ValueName);
  int64_t value = 0;
  // A sum past 64 bits wraps and could look small, so the overflow flag is tested before the
  // limit. For a count, 2147483000 plus 1000 is stored as 2147483647.
  if (__builtin_add_overflow(old, Amount, &value) || value > MaxValue)
    value = MaxValue;
  MyXmlUtil::AddChild(item, ValueName, value);
}

// The 32-bit limit suits the reader, which takes the count back as an int.
TMaxBackupCountAddXml::TMaxBackupCountAddXml(std::string FilePath, std::string TypeName,
                                             int32_t FileCount)
    : TMaxBackupTypeAddXml(std::move(FilePath), std::move(TypeName), X::CountList, X::FileCount,
                           FileCount, std::numeric_limits<int32_t>::max()) {}

TMaxBackupSizeAddXml::TMaxBackupSizeAddXml(std::string FilePath, std::string TypeName,
                                           int64_t FileSize)
    : TMaxBackupTypeAddXml(std::move(FilePath), std::move(TypeName), X::SizeList, X::FileSize,
                           FileSize, std::numeric_limits<int64_t>::max()) {}

std::string TBackupMaxAnalyzeReadXml::get() {
  // A failure partway gives the empty text, not a summary of the paths read so far.
  try {
    TXmlStore *store = TXmlStore::Installed();
    TXmlNode root = store ? store->getRoot() : TXmlNode();
    if (!root)
      return {};
    // Without this, a second call on the same object would add to the totals of the first.
    MaxBackupCountList.clear();
    MaxBackupSizeList.clear();
    TXmlNode list = root.child(X::Section).child(X::PathList);
    for (TXmlNode path : list.children(MyXmlUtil::ListChildName))
      ReadPath(path);
    return getSummary();
  } catch (...) {
    return {};
  }
}

void TBackupMaxAnalyzeReadXml::ReadPath(TXmlNode PathNode) {
  for (TXmlNode item : PathNode.child(X::CountList).children(MyXmlUtil::ListChildName))
    AddToTotal(MaxBackupCountList, MyXmlUtil::GetChildValue(item, X::TypeName),
               MyXmlUtil::GetChildIntValue(item, X::FileCount),
               [](TMaxBackupCountInfo &info, int64_t count) { info.AddFileCount(count); });
  for (TXmlNode item : PathNode.child(X::SizeList).children(MyXmlUtil::ListChildName))
    AddToTotal(MaxBackupSizeList, MyXmlUtil::GetChildValue(item, X::TypeName),
               MyXmlUtil::GetChildInt64Value(item, X::FileSize),
               [](TMaxBackupSizeInfo &info, int64_t size) { info.AddFileSize(size); });
}

// If txt has 4 files and 10 bytes and jpg has 2 files and 900 bytes, the text is
// "txt_jpg|jpg_txt".
std::string TBackupMaxAnalyzeReadXml::getSummary() {
  return TopNames(MaxBackupCountList, [](const auto &info) { return info.FileCount; }, TopCount) +
         "|" +
         TopNames(MaxBackupSizeList, [](const auto &info) { return info.FileSize; }, TopCount);
}

} // namespace vm
