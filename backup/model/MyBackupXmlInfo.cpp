/*
 * Writes the backup jobs to the XML store and rebuilds them from it at start-up. Item writers go
 * down a chain of finds, from section to destination to item and on to its filters or resume
 * marks; each find sets a node member for the next, and Update does nothing where the chain
 * breaks. The start-up read holds the store's lock, merges double destinations, then passes
 * destinations, items, filters and marks to the read handles. Lookups take the first element with
 * a given ID or path, so the read removes later duplicates.
 */
#include "backup/model/MyBackupXmlInfo.h"

#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "foundation/MyEncrypt.h"
#include "foundation/ScheduleUtil.h"
#include "foundation/ValueText.h"

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

namespace vm {

namespace X = BackupXml;

namespace {

// The first "lc" child whose value child has that text.
TXmlNode FindByText(TXmlNode parent, const char *childName, const std::string &text) {
  // A null parent gives a null node, so the result of an earlier lookup can be passed in
  // unchecked.
  if (!parent)
    return {};
  for (TXmlNode child : parent.children())
    if (child.type() == pugi::node_element && MyXmlUtil::GetChildValue(child, childName) == text)
      return child;
  return {};
}

// The children are collected before they are used, so a caller may remove or move them while it
// loops; doing that while walking parent.children() would break the iteration.
std::vector<TXmlNode> ElementChildren(TXmlNode parent) {
  std::vector<TXmlNode> children;
  if (parent)
    for (TXmlNode child : parent.children())
      if (child.type() == pugi::node_element)
        children.push_back(child);
  return children;
}

// Unlike the element helpers this also removes comments and stray text, leaving the node quite
// empty.
void RemoveAllChildren(TXmlNode parent) {
  while (parent && parent.first_child())
    parent.remove_child(parent.first_child());
}

// Walks the whole list on each call, so a loop that adds many rows should keep its own count.
int ElementCount(TXmlNode parent) { return static_cast<int>(ElementChildren(parent).size()); }

void RemoveFirstElement(TXmlNode parent) {
  for (TXmlNode child : parent.children())
    if (child.type() == pugi::node_element) {
      // The function must return right after the removal, as the loop's iterator stands on the
      // node that is now gone.
      parent.remove_child(child);
      return;
    }
}

// Without an installed store the node is null; callers test for that and leave everything
// unchanged.
TXmlNode SectionRoot() {
  TXmlStore *store = TXmlStore::Installed();
  return store ? store->getRoot() : TXmlNode();
}

// The password's stored form; false when it cannot be stored (a text that
// ends in NUL): the old value is then left as it is.
bool WritePassword(TXmlNode itemNode, const std::string &password) {
  try {
    // EncodeStr runs before AddChild is entered, so when it throws the element has not been
    // touched.
    MyXmlUtil::AddChild(itemNode, X::Password, MyEncrypt::EncodeStr(password));
    return true;
  } catch (const EDesError &) {
    return false;
  }
}

TDateTime DateValue(TXmlNode parent, const char *name) {
  return MyXmlUtil::GetChildDateTimeValue(parent, name);
}

} // namespace

// The flag is created at the first call, so it can be used during static initialisation too, and
// it is false until it is set.
std::atomic<bool> &MyBackupRealInfo::Flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

// Turns the older interval settings into a schedule, returned as type, first value and second
// value. Automatic sync switched off and an unknown SyncTimeType both end in {0, 0, 0}.
TBackupScheduleInfo BackupOldScheduleUtil::Convert(bool IsAutoSync, int32_t SyncTimeType,
                                                   int32_t SyncTimeValue) {
  if (!IsAutoSync)
    return {0, 0, 0};
  switch (SyncTimeType) {
  case 0: {
    // Rounds the interval down to a choice of the newer list: up to 1 gives 0, 2 to 9 give 1, 10
    // to 29 give 2, and 30 or more give 5. A value of 15 therefore becomes {1, 2, 0}.
    int32_t value = SyncTimeValue <= 1 ? 0 : SyncTimeValue < 10 ? 1 : SyncTimeValue < 30 ? 2 : 5;
    return {1, value, 0};
  }
  case 1:
    // An interval of no hours at all means the shortest choice, one hour.
    if (SyncTimeValue <= 0)
      return {2, 0, 0};
    // The choice is one less than the hours up to 6, and longer intervals share choice 6: 3 hours
    // become {2, 2, 0} and 24 hours become {2, 6, 0}.
    return {2, SyncTimeValue < 7 ? SyncTimeValue - 1 : 6, 0};
  case 2:
    // From here on SyncTimeValue is ignored: the types 2 to 4 each map to one fixed schedule.
    return {3, 10, 0};
  case 3:
    return {4, 0, 10};
  case 4:
    return {5, 0, 10};
  default:
    return {0, 0, 0};
  }
}

// ---- destinations ----------------------------------------------------------

bool TDesItemChangeXml::FindDesList() {
  // On failure DilNode stays null, which is how the add operations recognise that there is nothing
  // to write to.
  TXmlNode root = SectionRoot();
  if (!root)
    return false;
  // A missing section or destination list is created on the way, so the first write into an empty
  // store needs no preparation.
  MbifNode = MyXmlUtil::AddChild(root, X::Section);
  DilNode = MyXmlUtil::AddChild(MbifNode, X::DesList);
  return true;
}

bool TDesItemWriteXml::FindDesItem() {
  if (!FindDesList())
    return false;
  // False now means that the list exists but the destination does not. Callers that add tell this
  // from a missing store by looking at DilNode.
  DesItemNode = FindByText(DilNode, X::DesID, DesItemID);
  return bool(DesItemNode);
}

// A destination that is stored already keeps its type and its items; only the file system ID is
// dropped.
void TDesItemAddXml::Update() {
  if (FindDesItem()) {
    // Added again: the folder's file system is learnt afresh.
    if (TXmlNode identity = DesItemNode.child(X::DesFileSystemID))
      DesItemNode.remove_child(identity);
    return;
  }
  if (!DilNode)
    return;
  DesItemNode = MyXmlUtil::AddListChild(DilNode);
  MyXmlUtil::AddChild(DesItemNode, X::DesID, DesItemID);
  AddDesType();
}

// The start-up read chooses between a local and a network destination by this text alone.
void TDesItemAddLocalXml::AddDesType() {
  MyXmlUtil::AddChild(DesItemNode, X::DesType, X::DesTypeLocal);
}

void TDesItemAddNetworkXml::AddDesType() {
  MyXmlUtil::AddChild(DesItemNode, X::DesType, X::DesTypeNetwork);
}

// The items are children of the destination's element, so their settings, logs and resume marks go
// with it.
void TDesItemRemoveXml::Update() {
  if (FindDesItem())
    DilNode.remove_child(DesItemNode);
}

namespace {
// An empty value takes the element out rather than storing an empty one, so an unknown ID leaves
// no trace in the store.
void SetOrRemoveChild(TXmlNode parent, const char *name, const std::string &value) {
  if (!value.empty())
    MyXmlUtil::AddChild(parent, name, value);
  else if (TXmlNode child = parent.child(name))
    parent.remove_child(child);
}
} // namespace

void TDesItemSetFileSystemIDXml::Update() {
  if (FindDesItem())
    SetOrRemoveChild(DesItemNode, X::DesFileSystemID, FileSystemID);
}

// ---- items -----------------------------------------------------------------

bool TBackupWriteXml::FindItemList() {
  if (!FindDesItem())
    return false;
  // Created even when the item turns out to be missing, because TBackupItemAddXml needs the list
  // to add to.
  BilNode = MyXmlUtil::AddChild(DesItemNode, X::ItemList);
  return true;
}

bool TBackupItemWriteXml::FindBackupItem() {
  if (!FindItemList())
    return false;
  // When this finds nothing, BilNode is set but BackupItemNode is null: the destination is known
  // and the item is new.
  BackupItemNode = FindByText(BilNode, X::BackupPath, BackupPath);
  return bool(BackupItemNode);
}

// Adds the item or overwrites the settings of a stored one. Elements not written here, such as
// filters, logs, resume marks and the source file system ID, stay as they were on an existing
// item.
void TBackupItemAddXml::Update() {
  if (!FindBackupItem()) {
    // No list means that the store or the destination is missing; an item is not stored without
    // its destination.
    if (!BilNode)
      return;
    BackupItemNode = MyXmlUtil::AddListChild(BilNode);
    MyXmlUtil::AddChild(BackupItemNode, X::BackupPath, BackupPath);
  }
  TXmlNode n = BackupItemNode;
  MyXmlUtil::AddChild(n, X::IsFile, IsFile);
  MyXmlUtil::AddChild(n, X::IsCompleted, IsCompleted);
  MyXmlUtil::AddChild(n, X::IsBackupNow, IsBackupNow);
  MyXmlUtil::AddChild(n, X::IsAutoSync, IsAutoSync);
  MyXmlUtil::AddChild(n, X::SyncTimeType, SyncTimeType);
  MyXmlUtil::AddChild(n, X::SyncTimeValue, SyncTimeValue);
  MyXmlUtil::AddChild(n, X::LastSyncTime, LastSyncTime);
  MyXmlUtil::AddChild(n, X::ScheduleType, ScheduleType);
  MyXmlUtil::AddChild(n, X::ScheduleValue1, ScheduleValue1);
  MyXmlUtil::AddChild(n, X::ScheduleValue2, ScheduleValue2);
  MyXmlUtil::AddChild(n, X::IsEncrypt, IsEncrypt);
  MyXmlUtil::AddChild(n, X::PasswordHint, PasswordHint);
  WritePassword(n, Password);
  MyXmlUtil::AddChild(n, X::IsKeepDeleted, IsKeepDeleted);
  MyXmlUtil::AddChild(n, X::KeepEditionCount, KeepEditionCount);
  MyXmlUtil::AddChild(n, X::FileCount, FileCount);
  MyXmlUtil::AddChild(n, X::ItemSize, ItemSize);
  MyXmlUtil::AddChild(n, X::CompletedSize, CompletedSize);
  MyXmlUtil::AddChild(n, X::IsSendEmail, false);
  MyXmlUtil::AddChild(n, X::EmailAddress, std::string());
}

void TBackupItemRemoveXml::Update() {
  if (FindBackupItem())
    BilNode.remove_child(BackupItemNode);
}

// Like the other setters of an item, this does not create a missing one, so a late report about a
// removed item does not bring it back.
void TBackupItemSetIsCompletedXml::Update() {
  if (FindBackupItem())
    MyXmlUtil::AddChild(BackupItemNode, X::IsCompleted, IsCompleted);
}

void TBackupItemSetIsBackupNowXml::Update() {
  if (FindBackupItem())
    MyXmlUtil::AddChild(BackupItemNode, X::IsBackupNow, IsBackupNow);
}

void TBackupItemSetLastSyncTimeXml::Update() {
  if (FindBackupItem())
    MyXmlUtil::AddChild(BackupItemNode, X::LastSyncTime, LastSyncTime);
}

void TBackupItemSetSourceFileSystemIDXml::Update() {
  if (FindBackupItem())
    SetOrRemoveChild(BackupItemNode, X::SourceFileSystemID, SourceFileSystemID);
}

void TBackupItemSetScheduleXml::Update() {
  if (!FindBackupItem())
    return;
  // The three values are written together because the ranges of both values depend on the type
  // when they are read back.
  MyXmlUtil::AddChild(BackupItemNode, X::ScheduleType, ScheduleType);
  MyXmlUtil::AddChild(BackupItemNode, X::ScheduleValue1, ScheduleValue1);
  MyXmlUtil::AddChild(BackupItemNode, X::ScheduleValue2, ScheduleValue2);
}

void TBackupItemSetEncryptInfoXml::Update() {
  if (!FindBackupItem())
    return;
  MyXmlUtil::AddChild(BackupItemNode, X::IsEncrypt, IsEncrypt);
  MyXmlUtil::AddChild(BackupItemNode, X::PasswordHint, PasswordHint);
  WritePassword(BackupItemNode, Password);
}

void TBackupItemSetDeletedInfoXml::Update() {
  if (!FindBackupItem())
    return;
  MyXmlUtil::AddChild(BackupItemNode, X::IsKeepDeleted, IsKeepDeleted);
  MyXmlUtil::AddChild(BackupItemNode, X::KeepEditionCount, KeepEditionCount);
}

void TBackupItemSetSpaceInfoXml::Update() {
  if (!FindBackupItem())
    return;
  // Replaces the totals, while TBackupItemSetAddCompletedSpaceXml only adds to the completed size.
  MyXmlUtil::AddChild(BackupItemNode, X::FileCount, FileCount);
  MyXmlUtil::AddChild(BackupItemNode, X::ItemSize, ItemSize);
  MyXmlUtil::AddChild(BackupItemNode, X::CompletedSize, CompletedSize);
}

void TBackupItemSetAddCompletedSpaceXml::Update() {
  if (!FindBackupItem())
    return;
  // The sum starts from the stored size, not from the model or the view: 4096 stored and 1024
  // added gives 5120.
  int64_t stored = MyXmlUtil::GetChildInt64Value(BackupItemNode, X::CompletedSize);
  MyXmlUtil::AddChild(BackupItemNode, X::CompletedSize, stored + AddCompletedSpace);
}

void TBackupSetSendEmailXml::Update() {
  TXmlNode root = SectionRoot();
  if (!root)
    return;
  // This section hangs directly under the root, beside the one that holds the destinations, so the
  // mail settings apply to no single item.
  TXmlNode section = MyXmlUtil::AddChild(root, X::SendEmailSection);
  MyXmlUtil::AddChild(section, X::IsSendEmail, IsSendEmail);
  MyXmlUtil::AddChild(section, X::EmailAddress, EmailAddress);
}

// ---- filters ---------------------------------------------------------------

bool TBackupItemFilterWriteXml::FindFilterLists() {
  if (!FindBackupItem())
    return false;
  // Both lists are made whichever one is wanted, so IsInclude can pick either node without a
  // further test.
  IncludeFilterNode = MyXmlUtil::AddChild(BackupItemNode, X::IncludeFilterList);
  ExcludeFilterNode = MyXmlUtil::AddChild(BackupItemNode, X::ExcludeFilterList);
  return true;
}

void TBackupItemFilterClearXml::Update() {
  if (FindFilterLists())
    RemoveAllChildren(IsInclude ? IncludeFilterNode : ExcludeFilterNode);
}

// Appends without looking for an equal rule, so replacing a list takes a TBackupItemFilterClearXml
// first and then one add for each rule.
void TBackupItemFilterAddXml::Update() {
  if (!FindFilterLists())
    return;
  TXmlNode rule = MyXmlUtil::AddListChild(IsInclude ? IncludeFilterNode : ExcludeFilterNode);
  MyXmlUtil::AddChild(rule, X::FilterType, FilterType);
  MyXmlUtil::AddChild(rule, X::FilterValue, FilterValue);
}

// ---- resume marks ------------------------------------------------------------

bool TBackupContinusWriteXml::FindContinus() {
  if (!FindBackupItem())
    return false;
  ContinusListNode = MyXmlUtil::AddChild(BackupItemNode, X::ContinusList);
  // True is returned even when the file has no mark: the result speaks for the item, and
  // ContinusNode tells whether a mark exists.
  ContinusNode = FindByText(ContinusListNode, X::FilePath, FilePath);
  return true;
}

void TBackupContinusAddXml::Update() {
  // FindContinus has to come first in the test, since it is what sets ContinusNode.
  if (!FindContinus() || ContinusNode)
    return;
  TXmlNode mark = MyXmlUtil::AddListChild(ContinusListNode);
  MyXmlUtil::AddChild(mark, X::FilePath, FilePath);
  MyXmlUtil::AddChild(mark, X::FileSize, FileSize);
  MyXmlUtil::AddChild(mark, X::FileTime, FileTime);
}

void TBackupContinusRemoveXml::Update() {
  if (FindContinus() && ContinusNode)
    ContinusListNode.remove_child(ContinusNode);
}

// ---- logs ----------------------------------------------------------------------

void TBackupLogAddCompletedXml::Update() {
  if (!FindBackupItem())
    return;
  TXmlNode dates = MyXmlUtil::AddChild(BackupItemNode, X::CompletedDateLogList);
  TXmlNode date;
  // Looks for the entry of this date. The numbers are compared exactly, so files meant for one
  // entry must come with the same BackupDate; a differing time of day would open a new entry.
  for (TXmlNode child : ElementChildren(dates)) {
    double value = 0;
    if (MyNumberStr::ReadFloat(MyXmlUtil::GetChildValue(child, X::BackupDate), value) &&
        value == BackupDate.getValue()) {
      date = child;
      break;
    }
  }
  if (!date) {
    // Room is made before the new date is added, so a list at MaxDateCount loses its first entry
    // and ends at the limit again.
    if (ElementCount(dates) >= X::MaxDateCount)
      RemoveFirstElement(dates);
    date = MyXmlUtil::AddListChild(dates);
    MyXmlUtil::AddChild(date, X::BackupDate, BackupDate);
  }
  TXmlNode files = MyXmlUtil::AddChild(date, X::CompletedFileLogList);
  // Counted once and then kept in step by hand, as ElementCount would walk the whole list again
  // for every logged file.
  int count = ElementCount(files);
  for (const auto &logged : Files) {
    // A full list loses its first DateFileRemoveCount rows in one go, so the next files fit
    // without further trimming. The count is lowered for each removal, which is right only while
    // DateFileRemoveCount does not exceed MaxDateFileCount.
    if (count >= X::MaxDateFileCount)
      for (int i = 0; i < X::DateFileRemoveCount; ++i, --count)
        RemoveFirstElement(files);
    TXmlNode file = MyXmlUtil::AddListChild(files);
    ++count;
    MyXmlUtil::AddChild(file, X::FilePath, logged.FilePath);
    MyXmlUtil::AddChild(file, X::FileTime, logged.FileTime);
    MyXmlUtil::AddChild(file, X::BackupTime, logged.BackupTime);
  }
  // Counts every file logged for the date, including those whose rows were trimmed above, so it
  // can exceed the number of rows: 500 before and 20 new files give 520.
  MyXmlUtil::AddChild(date, X::FileCount,
                      MyXmlUtil::GetChildIntValue(date, X::FileCount) +
                          static_cast<int32_t>(Files.size()));
}

void TBackupLogClearCompletedXml::Update() {
  if (FindBackupItem())
    RemoveAllChildren(MyXmlUtil::AddChild(BackupItemNode, X::CompletedDateLogList));
}

void TBackupLogAddIncompletedXml::Update() {
  if (!FindBackupItem())
    return;
  TXmlNode list = MyXmlUtil::AddChild(BackupItemNode, X::IncompletedLogList);
  // The test comes before the trimming, so a path that is listed already pushes no other entry
  // out.
  if (FindByText(list, X::FilePath, FilePath))
    return;
  // A loop rather than a single removal, so a stored list that is longer than the limit also
  // shrinks to fit.
  while (ElementCount(list) >= X::MaxIncompletedCount)
    RemoveFirstElement(list);
  MyXmlUtil::AddChild(MyXmlUtil::AddListChild(list), X::FilePath, FilePath);
}

void TBackupLogClearIncompletedXml::Update() {
  if (FindBackupItem())
    RemoveAllChildren(MyXmlUtil::AddChild(BackupItemNode, X::IncompletedLogList));
}

void TBackupLogSetLinksXml::Update() {
  if (!FindBackupItem())
    return;
  TXmlNode list = MyXmlUtil::AddChild(BackupItemNode, X::LinkLogList);
  // The list describes one scan only, so the previous links go first; an empty Links leaves an
  // empty list.
  RemoveAllChildren(list);
  // Links beyond the limit are not stored. The start-up read counts these rows, so after a restart
  // the item's row shows no more than were kept here.
  const size_t count = std::min<size_t>(Links.size(), X::MaxLinkLogCount);
  for (size_t i = 0; i < count; ++i) {
    TXmlNode link = MyXmlUtil::AddListChild(list);
    MyXmlUtil::AddChild(link, X::FilePath, Links[i].FilePath);
    MyXmlUtil::AddChild(link, X::LinkTarget, Links[i].LinkTarget);
  }
}

namespace {

// Gives the log readers the same lookup as the writers, so both work on the same element of an
// item.
class TBackupItemFindXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  TXmlNode Find() { return FindBackupItem() ? BackupItemNode : TXmlNode(); }
};

} // namespace

TXmlNode MyBackupLogXmlReadUtil::ReadCompletedDateLogList(const std::string &DesItemID,
                                                          const std::string &BackupPath) {
  // The result is a handle into the live document, not a copy, and it is null when the item is not
  // stored.
  TXmlNode item = TBackupItemFindXml(DesItemID, BackupPath).Find();
  return item ? MyXmlUtil::AddChild(item, X::CompletedDateLogList) : TXmlNode();
}

TXmlNode MyBackupLogXmlReadUtil::ReadIncompletedLogList(const std::string &DesItemID,
                                                        const std::string &BackupPath) {
  TXmlNode item = TBackupItemFindXml(DesItemID, BackupPath).Find();
  return item ? MyXmlUtil::AddChild(item, X::IncompletedLogList) : TXmlNode();
}

TXmlNode MyBackupLogXmlReadUtil::ReadLinkLogList(const std::string &DesItemID,
                                                 const std::string &BackupPath) {
  TXmlNode item = TBackupItemFindXml(DesItemID, BackupPath).Find();
  // Uses child() instead of AddChild, so asking for links does not create the list; an item
  // without one gives a null node.
  return item ? item.child(X::LinkLogList) : TXmlNode();
}

// ---- speed limit and real-backup flag ---------------------------------------

void TBackupSpeedLimitXml::Update() {
  TXmlNode root = SectionRoot();
  if (!root)
    return;
  // The speed limit sits in the same section as the destination list, which is why ReadSpeed is
  // given that section.
  TXmlNode speed = MyXmlUtil::AddChild(MyXmlUtil::AddChild(root, X::Section), X::Speed);
  MyXmlUtil::AddChild(speed, X::IsLimit, IsLimit);
  MyXmlUtil::AddChild(speed, X::LimitType, LimitType);
  MyXmlUtil::AddChild(speed, X::LimitValue, LimitValue);
}

void TBackupSetReallyXml::Update() {
  TXmlNode root = SectionRoot();
  if (!root)
    return;
  MyXmlUtil::AddChild(MyXmlUtil::AddChild(root, X::Section), X::IsBackupReal, IsBackupReal);
  // Running code sees the new value at once, without another read of the store. With no store
  // installed the function has returned already and the flag keeps its value.
  MyBackupRealInfo::SetIsBackupReal(IsBackupReal);
}

// ---- start-up read ---------------------------------------------------------------

void TBackupReadXmlHandle::Update() {
  TXmlStore *store = TXmlStore::Installed();
  if (!store)
    return;
  // Held until the end of the read, so the handles and the warning below run under it as well.
  std::lock_guard guard(store->getXmlLock());
  TXmlNode root = store->getRoot();
  TXmlNode mbif = MyXmlUtil::AddChild(root, X::Section);
  TXmlNode dil = MyXmlUtil::AddChild(mbif, X::DesList);
  // Has to precede the reading: ReadDesItem looks for double paths within one destination element
  // only and would miss those spread over two.
  MergeDuplicateDesItems(dil);
  for (TXmlNode desNode : ElementChildren(dil))
    ReadDesItem(desNode);
  ReadSpeed(mbif);
  MyBackupRealInfo::SetIsBackupReal(MyXmlUtil::GetChildBoolValue(mbif, X::IsBackupReal));
  // The dropped paths of all destinations are gathered first, so the user gets one message instead
  // of one for each path.
  if (!DroppedItems.empty()) {
    std::string text = "These backup jobs were stored twice; only the first of each is kept:";
    for (const auto &path : DroppedItems)
      text += "\n" + path;
    store->Warn(text);
  }
}

void TBackupReadXmlHandle::MergeDuplicateDesItems(TXmlNode dil) {
  // Writers find the first element of a destination only: the items of a
  // later one with the same ID move into the first. An item whose path the
  // first holds already is a duplicate and goes (ReadDesItem says so).
  for (TXmlNode desNode : ElementChildren(dil)) {
    std::string desItemID = MyXmlUtil::GetChildValue(desNode, X::DesID);
    // For the destinations A, B, A the third element finds the first one here, while the first two
    // find themselves and are skipped.
    TXmlNode first = FindByText(dil, X::DesID, desItemID);
    if (first == desNode)
      continue;
    TXmlNode firstItems = MyXmlUtil::AddChild(first, X::ItemList);
    // The items are appended behind those of the first element, so where both hold the same path
    // the first element's item comes earlier and is the one kept.
    for (TXmlNode item : ElementChildren(desNode.child(X::ItemList)))
      firstItems.append_move(item);
    // Only the items are carried over; the type and file system ID of the first element stand.
    dil.remove_child(desNode);
  }
}

void TBackupReadXmlHandle::ReadDesItem(TXmlNode desNode) {
  std::string desItemID = MyXmlUtil::GetChildValue(desNode, X::DesID);
  // Everything that is not marked as local, a missing type included, is read as a network
  // destination.
  if (MyXmlUtil::GetChildValue(desNode, X::DesType) == X::DesTypeLocal) {
    TDesItemReadLocalHandle(desItemID).Update();
    TDesItemSetFileSystemIDInfo identity(desItemID);
    identity.SetFileSystemID(MyXmlUtil::GetChildValue(desNode, X::DesFileSystemID));
    identity.Update();
  } else {
    TDesItemReadNetworkHandle handle(desItemID);
    // Neither the online state nor the free space is read from the store, so a network destination
    // starts as offline with -1 for its space.
    handle.SetIsOnline(false);
    handle.SetAvailableSpace(-1);
    handle.Update();
  }
  // Writers find the first element of a path only, and the settings of a
  // later one must never apply to the first: later ones go.
  std::set<std::string> paths;
  TXmlNode items = desNode.child(X::ItemList);
  for (TXmlNode itemNode : ElementChildren(items)) {
    std::string path = MyXmlUtil::GetChildValue(itemNode, X::BackupPath);
    // The insertion fails when the path has been seen already, so the first item of a path is kept
    // and later ones are dropped.
    if (!paths.insert(path).second) {
      DroppedItems.push_back(path);
      // Removed from the document too, so that store and model hold the same items. This is
      // possible inside the loop because ElementChildren returned a separate list.
      items.remove_child(itemNode);
      continue;
    }
    ReadBackupItem(desItemID, itemNode);
  }
}

namespace {

// A missing list element gives an empty filter list, so items stored without filters need no
// special case.
TFileFilterList ReadFilterList(TXmlNode listNode) {
  TFileFilterList list;
  for (TXmlNode rule : ElementChildren(listNode))
    list.emplace_back(MyXmlUtil::GetChildValue(rule, X::FilterType),
                      MyXmlUtil::GetChildValue(rule, X::FilterValue));
  return list;
}

// Every number of an item is read within what the job dialog can set, so
// a damaged value never deletes kept editions or runs more often.
int32_t Ranged32(TXmlNode node, const char *name, int32_t fallback, int32_t min, int32_t max) {
  // The narrowing cast loses nothing, as both limits are 32-bit values themselves.
  return static_cast<int32_t>(MyXmlUtil::GetChildRangedValue(node, name, fallback, min, max));
}

int64_t RangedSize(TXmlNode node, const char *name) {
  return MyXmlUtil::GetChildRangedValue(node, name, 0, 0, std::numeric_limits<int64_t>::max());
}

TBackupScheduleInfo ReadSchedule(TXmlNode n) {
  // The type is read first because it decides how large the two values may be; the limits below
  // use the checked type, not the raw text.
  const int32_t type = Ranged32(n, X::ScheduleType, ScheduleUtil::ScheduleManually,
                                ScheduleUtil::ScheduleManually, ScheduleUtil::ScheduleMonth);
  return {type, Ranged32(n, X::ScheduleValue1, 0, 0, ScheduleUtil::getValue1Max(type)),
          Ranged32(n, X::ScheduleValue2, 0, 0, ScheduleUtil::getValue2Max(type))};
}

} // namespace

void TBackupReadXmlHandle::ReadBackupItem(const std::string &desItemID, TXmlNode n) {
  using U = MyXmlUtil;
  constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();
  std::string backupPath = U::GetChildValue(n, X::BackupPath);
  bool isAutoSync = U::GetChildBoolValue(n, X::IsAutoSync);
  // The range 0 to 4 matches the cases that BackupOldScheduleUtil::Convert knows.
  int32_t syncTimeType = Ranged32(n, X::SyncTimeType, 1, 0, 4);
  int32_t syncTimeValue = Ranged32(n, X::SyncTimeValue, 1, 1, MaxKeepEditionCount);
  // The text is tested rather than the number, so any stored ScheduleType, even an unreadable one,
  // keeps the older settings out. An item without it that has automatic sync on, type 1 and value
  // 5 gets {2, 4, 0}.
  TBackupScheduleInfo schedule = !U::GetChildValue(n, X::ScheduleType).empty()
                                     ? ReadSchedule(n)
                                     : BackupOldScheduleUtil::Convert(isAutoSync, syncTimeType,
                                                                      syncTimeValue);

  TBackupItemReadHandle item(desItemID);
  item.SetBackupPath(backupPath);
  item.SetIsFile(U::GetChildBoolValue(n, X::IsFile));
  item.SetIsCompleted(U::GetChildBoolValue(n, X::IsCompleted));
  item.SetIsBackupNow(U::GetChildBoolValue(n, X::IsBackupNow));
  item.SetAutoSyncInfo(isAutoSync, DateValue(n, X::LastSyncTime));
  item.SetSyncTimeInfo(syncTimeType, syncTimeValue);
  item.SetScheduleInfo(schedule.ScheduleType, schedule.ScheduleValue1, schedule.ScheduleValue2);
  item.SetDeleteInfo(U::GetChildBoolValue(n, X::IsKeepDeleted),
                     Ranged32(n, X::KeepEditionCount, DefaultKeepEditionCount, 0,
                              MaxKeepEditionCount));
  item.SetEncryptInfo(U::GetChildBoolValue(n, X::IsEncrypt),
                      MyEncrypt::DecodeStr(U::GetChildValue(n, X::Password)),
                      U::GetChildValue(n, X::PasswordHint));
  // The file count may be as low as -1, so its own fallback lies within the range; the sizes start
  // at 0.
  item.SetSpaceInfo(Ranged32(n, X::FileCount, -1, -1, Int32Max), RangedSize(n, X::ItemSize),
                    RangedSize(n, X::CompletedSize));
  // The item must be in place before the steps below, which address it by destination and path; a
  // view change whose row is missing does nothing.
  item.Update();
  if (const int links = ElementCount(n.child(X::LinkLogList)); links > 0)
    BackupItemAppApi::ShowLinksNotFollowed(desItemID, backupPath, links);

  TBackupItemSetSourceFileSystemIDInfo identity(desItemID, backupPath);
  identity.SetSourceFileSystemID(U::GetChildValue(n, X::SourceFileSystemID));
  identity.Update();

  TBackupItemIncludeFilterReadHandle include(desItemID);
  include.SetBackupPath(backupPath);
  include.SetFilterList(ReadFilterList(n.child(X::IncludeFilterList)));
  include.Update();
  TBackupItemExcludeFilterReadHandle exclude(desItemID);
  exclude.SetBackupPath(backupPath);
  exclude.SetFilterList(ReadFilterList(n.child(X::ExcludeFilterList)));
  exclude.Update();

  // Each stored mark is passed on by itself, after the item it belongs to; an item without a mark
  // list skips the loop.
  for (TXmlNode mark : ElementChildren(n.child(X::ContinusList))) {
    TBackupContinusReadHandle handle(desItemID);
    handle.SetBackupPath(backupPath);
    handle.SetFileInfo(U::GetChildValue(mark, X::FilePath), RangedSize(mark, X::FileSize),
                       DateValue(mark, X::FileTime));
    handle.Update();
  }
}

void TBackupReadXmlHandle::ReadSpeed(TXmlNode mbif) {
  TXmlNode speed = MyXmlUtil::AddChild(mbif, X::Speed);
  // The limit is handed over even when nothing was stored; type and value then both fall back to
  // 0.
  TBackupSpeedLimitReadHandle handle;
  handle.SetLimitInfo(MyXmlUtil::GetChildBoolValue(speed, X::IsLimit),
                      Ranged32(speed, X::LimitType, 0, 0, 1),
                      Ranged32(speed, X::LimitValue, 0, 0, std::numeric_limits<int32_t>::max()));
  handle.Update();
}

} // namespace vm
