/*
 * Keeps restore jobs, the restore speed limit and the copies known in local destinations in the
 * XML document, and reads them back at start-up. A change's Find methods walk down from the root
 * one level at a time, leave the nodes they reach in members and tell whether the item exists;
 * Update then writes to those nodes. Add changes create a missing item, while changes to an
 * existing one do nothing without it. The readers hold the XML lock while they turn nodes into
 * plain structs, and for jobs and speed a sink passes these on to the restore model.
 */
#include "restore/MyRestoreXmlInfo.h"

#include "backup/model/UserXmlInfo.h"
#include "foundation/DayLog.h"
#include "foundation/MyEncrypt.h"

#include <mutex>

namespace vm {

namespace X = RestoreXml;
using U = MyXmlUtil;

namespace {

TXmlNode SectionRoot() {
  // Without an installed store the result is an empty node, which tests false; the Find methods
  // stop on it and nothing is written.
  TXmlStore *store = TXmlStore::Installed();
  return store ? store->getRoot() : TXmlNode();
}

void RemoveAllChildren(TXmlNode Parent) {
  // Asks for the first child afresh each round, since a node that was just removed can no longer
  // lead to its neighbour.
  while (Parent.first_child())
    Parent.remove_child(Parent.first_child());
}

// The password's stored form; a text that cannot be stored (one ending in
// NUL) leaves the old value as it is.
void WritePassword(TXmlNode JobNode, const std::string &Password) {
  // EncodeStr runs before AddChild is entered, so when it throws the stored value has not been
  // touched. Catching the error here lets the caller go on to write the job's other fields.
  try {
    U::AddChild(JobNode, X::Password, MyEncrypt::EncodeStr(Password));
  } catch (const EDesError &) {
    MyDayLog::WriteErrorLine("a restore password that cannot be stored was not written");
  }
}

// The XML lock for a reader outside the XML thread.
std::unique_lock<std::recursive_mutex> ReaderLock() {
  // The lock is held for as long as the caller keeps the returned object, so it must be stored in
  // a variable. With no store there is no mutex, and the returned lock owns nothing.
  TXmlStore *store = TXmlStore::Installed();
  return store ? std::unique_lock(store->getXmlLock()) : std::unique_lock<std::recursive_mutex>();
}

} // namespace

// ---- restore jobs ----------------------------------------------------------

bool TRestoreDownChangeXml::FindRestoreDownList() {
  TXmlNode root = SectionRoot();
  if (!root)
    return false;
  // Section and list are reached through AddChild, so the first change on an empty document finds
  // a place to write. If there is no root, both members stay empty, which TRestoreDownAddXml
  // relies on.
  MyRestoreDownNode = U::AddChild(root, X::Section);
  RestoreDownNodeList = U::AddChild(MyRestoreDownNode, X::RestoreDownList);
  return true;
}

bool TRestoreDownWriteXml::FindRestoreDown() {
  if (!FindRestoreDownList())
    return false;
  // A job is the same only if path, owner and source all match; the same path restored from
  // another source is a separate job.
  RestoreDownNode = U::FindListItem(RestoreDownNodeList, [this](TXmlNode job) {
    return U::GetChildValue(job, X::RestorePath) == Key.RestorePath &&
           U::GetChildValue(job, X::RestoreOwner) == Key.OwnerPcID &&
           U::GetChildValue(job, X::RestoreFrom) == Key.RestoreFrom;
  });
  return bool(RestoreDownNode);
}

void TRestoreDownAddXml::Update() {
  if (!FindRestoreDown()) {
    // FindRestoreDown returns false both for a missing document and for an unknown job. An empty
    // list node means the former, and there is nowhere to write; otherwise a new job is appended
    // with its three key fields.
    if (!RestoreDownNodeList)
      return;
    RestoreDownNode = U::AddListChild(RestoreDownNodeList);
    U::AddChild(RestoreDownNode, X::RestorePath, Key.RestorePath);
    U::AddChild(RestoreDownNode, X::RestoreOwner, Key.OwnerPcID);
    U::AddChild(RestoreDownNode, X::RestoreFrom, Key.RestoreFrom);
  }
  // From here on the values are written for new and known jobs alike. The cancelled flag, the
  // continue marks and the file editions are not among them, so adding a known job again keeps
  // what is stored there.
  U::AddChild(RestoreDownNode, X::IsFile, Values.IsFile);
  U::AddChild(RestoreDownNode, X::IsCompleted, Values.IsCompleted);
  U::AddChild(RestoreDownNode, X::OwnerName, OwnerName);
  U::AddChild(RestoreDownNode, X::FileCount, Values.FileCount);
  U::AddChild(RestoreDownNode, X::FileSize, Values.FileSize);
  U::AddChild(RestoreDownNode, X::CompletedSize, Values.CompletedSize);
  U::AddChild(RestoreDownNode, X::IsDeleted, Values.IsDeleted);
  U::AddChild(RestoreDownNode, X::EditionNum, Values.EditionNum);
  U::AddChild(RestoreDownNode, X::IsEncrypt, Values.IsEncrypt);
  WritePassword(RestoreDownNode, Values.Password);
  U::AddChild(RestoreDownNode, X::SavePath, Values.SavePath);
  // The local or network subclass writes the type, which ReadJob later turns back into the job's
  // kind.
  SetRestoreType();
}

void TRestoreDownAddLocalXml::SetRestoreType() {
  U::AddChild(RestoreDownNode, X::RestoreType, X::RestoreTypeLocal);
}

void TRestoreDownAddNetworkXml::SetRestoreType() {
  U::AddChild(RestoreDownNode, X::RestoreType, X::RestoreTypeNetwork);
}

void TRestoreDownRemoveXml::Update() {
  if (FindRestoreDown())
    RestoreDownNodeList.remove_child(RestoreDownNode);
}

void TRestoreDownSetIsCompletedXml::Update() {
  if (FindRestoreDown())
    U::AddChild(RestoreDownNode, X::IsCompleted, IsCompleted);
}

void TRestoreDownSetSpaceInfoXml::Update() {
  if (!FindRestoreDown())
    return;
  U::AddChild(RestoreDownNode, X::FileCount, FileCount);
  U::AddChild(RestoreDownNode, X::FileSize, FileSize);
  U::AddChild(RestoreDownNode, X::CompletedSize, CompletedSize);
}

void TRestoreDownSetAddCompletedSpaceXml::Update() {
  if (!FindRestoreDown())
    return;
  // Works on the stored total, not on one held in memory: 1000 stored and 250 to add writes 1250.
  // Posting the same change twice therefore counts its amount twice, unlike the changes that set a
  // value.
  int64_t completed = U::GetChildInt64Value(RestoreDownNode, X::CompletedSize);
  SaturatedAdd(completed, AddCompletedSpace);
  U::AddChild(RestoreDownNode, X::CompletedSize, completed);
}

// Replaces the running total; amounts added afterwards count on from this value.
void TRestoreDownSetCompletedSizeXml::Update() {
  if (FindRestoreDown())
    U::AddChild(RestoreDownNode, X::CompletedSize, CompletedSize);
}

void TRestoreDownSetIsUserCancelledXml::Update() {
  if (FindRestoreDown())
    U::AddChild(RestoreDownNode, X::IsUserCancelled, IsUserCancelled);
}

void TRestoreDownSetPasswordXml::Update() {
  // Uses the same stored form as the add change, which is the one ReadJob decodes.
  if (FindRestoreDown())
    WritePassword(RestoreDownNode, Password);
}

bool TRestoreDownContinusChangeXml::FindContinusList() {
  // Only an existing job gets a list of marks, so a mark posted after its job was removed does not
  // bring the job back.
  if (!FindRestoreDown())
    return false;
  ShareDownContinusNodeList = U::AddChild(RestoreDownNode, X::ContinusList);
  return true;
}

bool TRestoreDownContinusWriteXml::FindContinus() {
  if (!FindContinusList())
    return false;
  // Within one job a mark is known by its file path alone; size and time play no part in the
  // match.
  ShareDownContinusNode = U::FindListItem(ShareDownContinusNodeList, [this](TXmlNode mark) {
    return U::GetChildValue(mark, X::FilePath) == FilePath;
  });
  return bool(ShareDownContinusNode);
}

void TRestoreDownContinusAddXml::Update() {
  // FindContinus has to be called first, as it fills the list node tested after it. A mark already
  // stored for the path keeps its old size and time; to replace them, remove the mark and add it
  // again.
  if (FindContinus() || !ShareDownContinusNodeList)
    return;
  ShareDownContinusNode = U::AddListChild(ShareDownContinusNodeList);
  U::AddChild(ShareDownContinusNode, X::FilePath, FilePath);
  U::AddChild(ShareDownContinusNode, X::FileSize, FileSize);
  U::AddChild(ShareDownContinusNode, X::FileTime, FileTime);
}

void TRestoreDownContinusRemoveXml::Update() {
  if (FindContinus())
    ShareDownContinusNodeList.remove_child(ShareDownContinusNode);
}

bool TRestoreFileEditionWriteXml::FindFileEditionList() {
  if (!FindRestoreDown())
    return false;
  FileEditionList = U::AddChild(RestoreDownNode, X::FileEditionList);
  return true;
}

void TRestoreFileEditonClearXml::Update() {
  // Empties the list but leaves the list node itself in the job.
  if (FindFileEditionList())
    RemoveAllChildren(FileEditionList);
}

void TRestoreFileEditionAddXml::Update() {
  if (!FindFileEditionList())
    return;
  // Editions are appended without a lookup, so the same path added twice is stored twice.
  // TRestoreFileEditonClearXml is the way to start the list over.
  TXmlNode node = U::AddListChild(FileEditionList);
  U::AddChild(node, X::FilePath, Edition.FilePath);
  U::AddChild(node, X::EditionNum, Edition.EditionNum);
}

// ---- restore speed limit ---------------------------------------------------

bool TRestoreSpeedChangeXml::FindRestoreSpeed() {
  TXmlNode root = SectionRoot();
  if (!root)
    return false;
  MyRestoreDownNode = U::AddChild(root, X::Section);
  // The limit is a single node beside the job list in the same section, so each change overwrites
  // the one before.
  RestoreSpeedNode = U::AddChild(MyRestoreDownNode, X::Speed);
  return true;
}

void TRestoreSpeedLimitXml::Update() {
  if (!FindRestoreSpeed())
    return;
  U::AddChild(RestoreSpeedNode, X::IsLimit, Speed.IsLimit);
  U::AddChild(RestoreSpeedNode, X::LimitType, Speed.LimitType);
  U::AddChild(RestoreSpeedNode, X::LimitValue, Speed.LimitValue);
}

// ---- copies in local destinations ------------------------------------------

bool TRestoreShowChangeXml::FindRestoreShowList() {
  TXmlNode root = SectionRoot();
  if (!root)
    return false;
  MyRestoreDownNode = U::AddChild(root, X::Section);
  RestoreShowNodeList = U::AddChild(MyRestoreDownNode, X::ShowList);
  return true;
}

bool TRestoreShowWriteXml::FindRestoreShow() {
  if (!FindRestoreShowList())
    return false;
  RestoreShowNode = U::FindListItem(RestoreShowNodeList, [this](TXmlNode des) {
    return U::GetChildValue(des, X::DesItemID) == DesItemID;
  });
  return bool(RestoreShowNode);
}

void TRestoreShowAddXml::Update() {
  // A destination already stored is left alone together with its copies. The second test catches a
  // missing document, where the list node was never set.
  if (FindRestoreShow() || !RestoreShowNodeList)
    return;
  RestoreShowNode = U::AddListChild(RestoreShowNodeList);
  U::AddChild(RestoreShowNode, X::DesItemID, DesItemID);
}

void TRestoreShowRemoveXml::Update() {
  // The copies are stored inside the destination's node, so they go with it.
  if (FindRestoreShow())
    RestoreShowNodeList.remove_child(RestoreShowNode);
}

bool TRestoreShowItemChangeXml::FindRestoreShowItemList() {
  // Copies are not stored for an unknown destination: TRestoreShowAddXml has to run before the
  // first of its copies is added.
  if (!FindRestoreShow())
    return false;
  RestoreShowItemNodeList = U::AddChild(RestoreShowNode, X::ShowItemList);
  return true;
}

bool TRestoreShowItemWriteXml::FindRestoreShowItem() {
  if (!FindRestoreShowItemList())
    return false;
  // Path and owner together name a copy, the same pair that getCopyRowKey uses for its row in the
  // tree.
  RestoreShowItemNode = U::FindListItem(RestoreShowItemNodeList, [this](TXmlNode copy) {
    return U::GetChildValue(copy, X::BackupPath) == BackupPath &&
           U::GetChildValue(copy, X::OwnerID) == OwnerID;
  });
  return bool(RestoreShowItemNode);
}

void TRestoreShowItemAddXml::Update() {
  if (!FindRestoreShowItem()) {
    // An empty list node means that the document or the destination is missing, so the copy is
    // dropped; otherwise it is new and gets its key fields first.
    if (!RestoreShowItemNodeList)
      return;
    RestoreShowItemNode = U::AddListChild(RestoreShowItemNodeList);
    U::AddChild(RestoreShowItemNode, X::BackupPath, BackupPath);
    U::AddChild(RestoreShowItemNode, X::OwnerID, OwnerID);
  }
  U::AddChild(RestoreShowItemNode, X::OwnerName, Item.OwnerName);
  U::AddChild(RestoreShowItemNode, X::FileCount, Item.FileCount);
  U::AddChild(RestoreShowItemNode, X::ItemSize, Item.ItemSize);
  U::AddChild(RestoreShowItemNode, X::LastBackupTime, Item.LastBackupTime);
  U::AddChild(RestoreShowItemNode, X::IsSaveDeleted, Item.IsSaveDeleted);
  U::AddChild(RestoreShowItemNode, X::IsEncrypted, Item.IsEncrypted);
  // Written as received, without EncodeStr, and ReadShowItem takes it back without DecodeStr; the
  // two have to stay alike.
  U::AddChild(RestoreShowItemNode, X::Password, Item.Password);
  U::AddChild(RestoreShowItemNode, X::PasswordHint, Item.PasswordHint);
  U::AddChild(RestoreShowItemNode, X::IsFile, Item.IsFile);
  // Kept only while the copy's job is not completed: a completed copy is
  // stored as it always was.
  RestoreShowItemNode.remove_child(X::IsIncomplete);
  if (Item.IsIncomplete)
    U::AddChild(RestoreShowItemNode, X::IsIncomplete, true);
}

void TRestoreShowItemRemoveXml::Update() {
  if (FindRestoreShowItem())
    RestoreShowItemNodeList.remove_child(RestoreShowItemNode);
}

// ---- start-up readers ------------------------------------------------------

namespace {

// The counterpart of TRestoreDownAddXml: a field added there needs its line here, or it is lost at
// the next start.
TRestoreDownStoreInfo ReadJob(TXmlNode Node) {
  TRestoreDownStoreInfo stored;
  // A reference into the result, so filling job fills stored.
  TRestoreDownInfo &job = stored.Item;
  job.RestorePath = U::GetChildValue(Node, X::RestorePath);
  job.OwnerPcID = U::GetChildValue(Node, X::RestoreOwner);
  job.RestoreFrom = U::GetChildValue(Node, X::RestoreFrom);
  job.IsFile = U::GetChildBoolValue(Node, X::IsFile);
  job.IsCompleted = U::GetChildBoolValue(Node, X::IsCompleted);
  stored.OwnerName = U::GetChildValue(Node, X::OwnerName);
  job.FileCount = U::GetChildIntValue(Node, X::FileCount);
  job.FileSize = U::GetChildInt64Value(Node, X::FileSize);
  job.CompletedSize = U::GetChildInt64Value(Node, X::CompletedSize);
  job.IsDeleted = U::GetChildBoolValue(Node, X::IsDeleted);
  job.EditionNum = U::GetChildIntValue(Node, X::EditionNum);
  job.IsEncrypt = U::GetChildBoolValue(Node, X::IsEncrypt);
  job.Password = MyEncrypt::DecodeStr(U::GetChildValue(Node, X::Password));
  job.SavePath = U::GetChildValue(Node, X::SavePath);
  job.IsUserCancelled = U::GetChildBoolValue(Node, X::IsUserCancelled);
  // Only the exact local text gives a local job; any other value is read as network.
  job.Kind = U::GetChildValue(Node, X::RestoreType) == X::RestoreTypeLocal
                 ? TRestoreDownKind::Local
                 : TRestoreDownKind::Network;
  // Reads with child instead of AddChild, so a job without marks simply yields none and reading
  // leaves the document as it was.
  for (TXmlNode mark : Node.child(X::ContinusList).children(U::ListChildName))
    job.RestoreDownContinusList.push_back({U::GetChildValue(mark, X::FilePath),
                                           U::GetChildInt64Value(mark, X::FileSize),
                                           U::GetChildDateTimeValue(mark, X::FileTime)});
  for (TXmlNode edition : Node.child(X::FileEditionList).children(U::ListChildName))
    job.FileEditionList.push_back(
        {U::GetChildValue(edition, X::FilePath), U::GetChildIntValue(edition, X::EditionNum)});
  return stored;
}

bool HasWholeKey(const TRestoreKeyItemInfo &Key) {
  // Changes find a job by all three parts, so one with an empty part is not taken over.
  return !Key.RestorePath.empty() && !Key.OwnerPcID.empty() && !Key.RestoreFrom.empty();
}

// Reads what TRestoreShowItemAddXml writes. IsIncomplete is stored only when true, so its absence
// is normal for a completed copy.
TRestoreShowItemInfo ReadShowItem(TXmlNode Node) {
  TRestoreShowItemInfo copy;
  copy.BackupPath = U::GetChildValue(Node, X::BackupPath);
  copy.OwnerID = U::GetChildValue(Node, X::OwnerID);
  copy.OwnerName = U::GetChildValue(Node, X::OwnerName);
  copy.FileCount = U::GetChildIntValue(Node, X::FileCount);
  copy.ItemSize = U::GetChildInt64Value(Node, X::ItemSize);
  copy.LastBackupTime = U::GetChildDateTimeValue(Node, X::LastBackupTime);
  copy.IsSaveDeleted = U::GetChildBoolValue(Node, X::IsSaveDeleted);
  copy.IsEncrypted = U::GetChildBoolValue(Node, X::IsEncrypted);
  copy.Password = U::GetChildValue(Node, X::Password);
  copy.PasswordHint = U::GetChildValue(Node, X::PasswordHint);
  copy.IsFile = U::GetChildBoolValue(Node, X::IsFile);
  copy.IsIncomplete = U::GetChildBoolValue(Node, X::IsIncomplete);
  return copy;
}

} // namespace

TRestoreDownStoreRead MyRestoreXmlReadUtil::ReadRestoreDown() {
  // Taken before the root is fetched and held until the return, because the nodes point into the
  // shared document while the loop walks them.
  auto lock = ReaderLock();
  TRestoreDownStoreRead read;
  TXmlNode root = SectionRoot();
  // Without a document the section is an empty node; the loop and the speed reads below count on
  // that having no children.
  TXmlNode section = root ? root.child(X::Section) : TXmlNode();
  for (TXmlNode node : section.child(X::RestoreDownList).children(U::ListChildName)) {
    TRestoreDownStoreInfo stored = ReadJob(node);
    // One job without a whole key is logged and left out, and the remaining ones are still read.
    if (HasWholeKey(stored.Item.getKey()))
      read.RestoreDownList.push_back(std::move(stored));
    else
      MyDayLog::WriteErrorLine("a stored restore job without a whole key was skipped: \"" +
                               stored.Item.RestorePath + "\"");
  }
  TXmlNode speed = section.child(X::Speed);
  read.RestoreSpeedInfo.IsLimit = U::GetChildBoolValue(speed, X::IsLimit);
  read.RestoreSpeedInfo.LimitType = U::GetChildIntValue(speed, X::LimitType);
  read.RestoreSpeedInfo.LimitValue = U::GetChildIntValue(speed, X::LimitValue);
  return read;
}

std::vector<TRestoreShowInfo> MyRestoreXmlReadUtil::ReadRestoreShow() {
  auto lock = ReaderLock();
  std::vector<TRestoreShowInfo> destinations;
  TXmlNode root = SectionRoot();
  TXmlNode section = root ? root.child(X::Section) : TXmlNode();
  for (TXmlNode node : section.child(X::ShowList).children(U::ListChildName)) {
    // The reference is good only until the next emplace_back, which may move the elements; each
    // round fills its destination completely before that.
    TRestoreShowInfo &des = destinations.emplace_back();
    des.DesItemID = U::GetChildValue(node, X::DesItemID);
    for (TXmlNode copy : node.child(X::ShowItemList).children(U::ListChildName))
      des.ShowItemList.push_back(ReadShowItem(copy));
  }
  return destinations;
}

void TRestoreDownModelReadSink::ReadRestoreDown(const TRestoreDownStoreInfo &Stored) {
  using W = RestoreDownInfoWriteUtil;
  const TRestoreDownInfo &job = Stored.Item;
  // The job goes in first, since the cancelled flag, the marks and the editions that follow refer
  // to it by its key.
  if (job.IsLocal())
    W::AddLocalItem(Info, job.getKey(), job);
  else
    W::AddNetworkItem(Info, job.getKey(), job);
  W::SetIsUserCancelled(Info, job.getKey(), job.IsUserCancelled);
  for (const TRestoreDownContinusInfo &mark : job.RestoreDownContinusList)
    W::AddContinus(Info, job.getKey(), mark);
  for (const TFileEditionInfo &edition : job.FileEditionList)
    W::AddFileEdition(Info, job.getKey(), edition);
}

void TRestoreDownModelReadSink::ReadRestoreSpeed(const TRestoreSpeedInfo &Speed) {
  RestoreDownInfoWriteUtil::SetSpeedLimit(Info, Speed);
}

void TMyRestoreDownReadXml::Update() {
  // The reader's own lock ends when this call returns, so the sink works from the structs in Read
  // and not from XML nodes. The speed limit is passed on even when no job was stored.
  Read = MyRestoreXmlReadUtil::ReadRestoreDown();
  for (const TRestoreDownStoreInfo &stored : Read.RestoreDownList)
    Sink.ReadRestoreDown(stored);
  Sink.ReadRestoreSpeed(Read.RestoreSpeedInfo);
}

} // namespace vm
