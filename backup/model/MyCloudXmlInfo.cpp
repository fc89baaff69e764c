/*
 * Keeps the XML store in step with the folder model and loads the model from it at start-up. A
 * queued change carries its own copies of the values and searches for its elements only when
 * Update runs, so it acts on the document as earlier changes left it. The search goes from the
 * root to the folder and then to the item, each level building on the one before.
 * TMyCloudInfoReadXml goes the other way and feeds what it reads to the model's writers.
 */
#include "backup/model/MyCloudXmlInfo.h"

namespace vm {

namespace X = CloudXml;

namespace {

TXmlNode SectionRoot() {
  TXmlStore *store = TXmlStore::Installed();
  return store ? store->getRoot() : TXmlNode();
}

TDateTime ReadDateTime(TXmlNode Parent, const char *Name) {
  // A missing time reads as 0, not as now.
  return Parent.child(Name) ? MyXmlUtil::GetChildDateTimeValue(Parent, Name) : TDateTime();
}

} // namespace

bool TCloudPathChangeXml::FindCloudPath() {
  TXmlNode root = SectionRoot();
  if (!root)
    return false;
  // CloudPathListNode stays set when only the folder is missing, so after a false answer a caller
  // can tell that case from having no store.
  CloudPathListNode = MyXmlUtil::AddChild(MyXmlUtil::AddChild(root, X::Section), X::CloudPathList);
  CloudPathNode = MyXmlUtil::FindListItem(CloudPathListNode, [this](TXmlNode item) {
    return MyXmlUtil::GetChildValue(item, X::CloudPath) == CloudPath;
  });
  return bool(CloudPathNode);
}

void TCloudPathAddXml::Update() {
  // A folder already present keeps its element and the items in it. An empty list node means there
  // is no store to write to.
  if (FindCloudPath() || !CloudPathListNode)
    return;
  CloudPathNode = MyXmlUtil::AddListChild(CloudPathListNode);
  MyXmlUtil::AddChild(CloudPathNode, X::CloudPath, CloudPath);
}

void TCloudPathRemoveXml::Update() {
  if (FindCloudPath())
    CloudPathListNode.remove_child(CloudPathNode);
}

bool TCloudBackupWriteXml::FindBackupItem() {
  if (!FindCloudPath())
    return false;
  BackupListNode = MyXmlUtil::AddChild(CloudPathNode, X::BackupList);
  BackupItemNode = MyXmlUtil::FindListItem(BackupListNode, [this](TXmlNode item) {
    return MyXmlUtil::GetChildValue(item, X::BackupPath) == BackupPath &&
           MyXmlUtil::GetChildValue(item, X::OwnerID) == OwnerID;
  });
  // True says only that the folder was found; BackupItemNode may still be empty, so callers have
  // to test it.
  return true;
}

void TCloudBackupAddXml::Update() {
  // If the folder's removal ran first, the item is dropped here and the folder does not come back.
  if (!FindBackupItem())
    return;
  // The key is written only for a new element; one that was found already matches it.
  if (!BackupItemNode) {
    BackupItemNode = MyXmlUtil::AddListChild(BackupListNode);
    MyXmlUtil::AddChild(BackupItemNode, X::BackupPath, BackupPath);
    MyXmlUtil::AddChild(BackupItemNode, X::OwnerID, OwnerID);
  }
  MyXmlUtil::AddChild(BackupItemNode, X::IsFile, Item.IsFile);
  MyXmlUtil::AddChild(BackupItemNode, X::FileCount, Item.FileCount);
  MyXmlUtil::AddChild(BackupItemNode, X::ItemSize, Item.ItemSize);
  MyXmlUtil::AddChild(BackupItemNode, X::LastBackupTime, Item.LastBackupTime);
  MyXmlUtil::AddChild(BackupItemNode, X::IsSaveDeleted, Item.IsSaveDeleted);
  MyXmlUtil::AddChild(BackupItemNode, X::IsEncrypted, Item.IsEncrypted);
  MyXmlUtil::AddChild(BackupItemNode, X::Password, Item.Password);
  MyXmlUtil::AddChild(BackupItemNode, X::PasswordHint, Item.PasswordHint);
  // Kept only while the owner's job is not completed: a completed copy is
  // stored as it always was.
  BackupItemNode.remove_child(X::IsIncomplete);
  if (Item.IsIncomplete)
    MyXmlUtil::AddChild(BackupItemNode, X::IsIncomplete, true);
}

void TCloudBackupRemoveXml::Update() {
  if (FindBackupItem() && BackupItemNode)
    BackupListNode.remove_child(BackupItemNode);
}

void TMyCloudInfoReadXml::Update() {
  TXmlNode root = SectionRoot();
  // Uses child instead of AddChild, so reading creates no elements. With no store the list is an
  // empty node and the loop has nothing to visit.
  TXmlNode list = root ? root.child(X::Section).child(X::CloudPathList) : TXmlNode();
  for (TXmlNode folder : list.children(MyXmlUtil::ListChildName)) {
    const std::string cloudPath = MyXmlUtil::GetChildValue(folder, X::CloudPath);
    if (cloudPath.empty())
      continue;
    // False for a repeated or refused path, which gets no row. The items are read either way:
    // those of a repeated folder join the first one, and those of a refused path find no folder
    // and are not recorded.
    if (MyCloudInfoWriteUtil::AddCloudPath(Info, cloudPath))
      Rows.AddRow(cloudPath);
    ReadBackupList(cloudPath, folder.child(X::BackupList));
  }
}

void TMyCloudInfoReadXml::ReadBackupList(const std::string &CloudPath, TXmlNode BackupListNode) {
  for (TXmlNode node : BackupListNode.children(MyXmlUtil::ListChildName)) {
    TCloudBackupPathInfo item;
    item.BackupPath = MyXmlUtil::GetChildValue(node, X::BackupPath);
    item.OwnerID = MyXmlUtil::GetChildValue(node, X::OwnerID);
    item.IsFile = MyXmlUtil::GetChildBoolValue(node, X::IsFile);
    item.FileCount = MyXmlUtil::GetChildIntValue(node, X::FileCount);
    item.ItemSize = MyXmlUtil::GetChildInt64Value(node, X::ItemSize);
    item.LastBackupTime = ReadDateTime(node, X::LastBackupTime);
    item.IsSaveDeleted = MyXmlUtil::GetChildBoolValue(node, X::IsSaveDeleted);
    item.IsEncrypted = MyXmlUtil::GetChildBoolValue(node, X::IsEncrypted);
    item.Password = MyXmlUtil::GetChildValue(node, X::Password);
    item.PasswordHint = MyXmlUtil::GetChildValue(node, X::PasswordHint);
    item.IsIncomplete = MyXmlUtil::GetChildBoolValue(node, X::IsIncomplete);
    // Going through the writer means a later item with the same key replaces the earlier one, and
    // the has-mobile flag is set during loading too.
    MyCloudInfoWriteUtil::AddCloudBackup(Info, CloudPath, item);
  }
}

} // namespace vm
