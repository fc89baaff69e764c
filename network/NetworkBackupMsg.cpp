/*
 * Carries announcements between computers about storage folders, the backup copies in them,
 * connect-back requests and renames by mobile devices. The factory constructor registers the
 * message types together with one shared Context. On arrival a message's Update reaches the local
 * model and receivers through getContext() and hands over its own fields. Most classes here only
 * add fields or pick a receiver. The rename is the exception: it checks the sender and both names
 * before it touches the disk.
 */
#include "network/NetworkBackupMsg.h"

#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "foundation/DayLog.h"
#include "foundation/MyFilePath.h"
#include "network/NetworkOps.h"
#include "platform/RootedFolder.h"

#include <cctype>

namespace vm {

// ---- storage folders --------------------------------------------------------

void TCloudPathChangeMsg::PublishFields(TPublishedFields &Fields) {
  TPcMsgBase::PublishFields(Fields);
  Fields.Add("CloudPath", CloudPath);
}

// Built from the sender's PcID and its folder path together. Add, free space, remove and the
// restore list messages all derive the ID here, so they address the same destination for the same
// folder.
std::string TCloudPathChangeMsg::getDesItemID() const {
  return NetworkDesItemUtil::getDesItemID(PcID, CloudPath);
}

void TCloudPathAddMsg::PublishFields(TPublishedFields &Fields) {
  TCloudPathChangeMsg::PublishFields(Fields);
  Fields.Add("AvailableSpace", AvailableSpace);
}

void TCloudPathAddMsg::Update() {
  // The backup side refuses such a destination; the restore side is not
  // offered it either.
  if (PcID.empty() || DesItemAppApi::getIsBadRemotePath(CloudPath))
    return;
  // Worked out once, so the backup destination and the restore list entry are filed under the same
  // ID.
  const std::string desItemID = getDesItemID();
  DesItemAppApi::AddNetworkItem(desItemID, AvailableSpace);
  getContext().Receivers.RestoreList->AddNetworkDes(desItemID);
}

void TCloudPathSetAvailableSpaceMsg::PublishFields(TPublishedFields &Fields) {
  TCloudPathChangeMsg::PublishFields(Fields);
  Fields.Add("AvailableSpace", AvailableSpace);
}

void TCloudPathSetAvailableSpaceMsg::Update() {
  // Every computer hears its own heartbeat too; its own storage folders are
  // no destination of its own.
  if (PcID == getContext().Ops.Model.PcInfo.PcID.get())
    return;
  DesItemAppApi::SetNetworkAvaialbleSpace(getDesItemID(), AvailableSpace);
}

void TCloudPathRemoveMsg::Update() {
  const std::string desItemID = getDesItemID();
  // A destination that still holds backup items stays, so that its items
  // and their settings are not lost with it.
  if (!BackupItemInfoReadUtil::ReadExistBackup(desItemID))
    DesItemUserApi::RemoveNetworkItem(desItemID);
  // Runs whether or not the destination was kept above: the sender no longer offers the folder, so
  // nothing can be restored from it even while its backup items stay configured.
  getContext().Receivers.RestoreList->RemoveNetworkDes(desItemID);
}

// ---- stored backup items ------------------------------------------------------

void TNetworkBackupChangeMsg::PublishFields(TPublishedFields &Fields) {
  TCloudPathChangeMsg::PublishFields(Fields);
  Fields.Add("BackupPath", BackupPath);
}

// IsIncomplete is left out of the published fields on purpose of the format: the message type
// carries it. A receiver that builds the "held" type gets the flag from that type's constructor,
// so "nb_abi" and "nb_hbi" publish the same fields.
void TNetworkBackupAddMsg::PublishFields(TPublishedFields &Fields) {
  TNetworkBackupChangeMsg::PublishFields(Fields);
  Fields.Add("IsFile", IsFile);
  Fields.Add("FileCount", FileCount);
  Fields.Add("FileSize", FileSize);
  Fields.Add("LastBackupTime", LastBackupTime);
  Fields.Add("IsSaveDeleted", IsSaveDeleted);
  Fields.Add("IsEncrypted", IsEncrypted);
  Fields.Add("Password", Password);
  Fields.Add("PasswordHint", PasswordHint);
}

// The values are matched by position, so this order must follow TStoredItemInfo. Swapping
// neighbours of one type, such as IsSaveDeleted and IsEncrypted, would still compile.
TStoredItemInfo TNetworkBackupAddMsg::getItemInfo() const {
  return {BackupPath,    IsFile,      FileCount,    FileSize,    LastBackupTime,
          IsSaveDeleted, IsEncrypted, Password,     PasswordHint, IsIncomplete};
}

// The folder belongs to the receiving computer and the sender is the owner, so the copy is filed
// under CloudPath and PcID instead of a destination ID. The held type inherits this Update and
// differs only in the IsIncomplete value inside getItemInfo().
void TNetworkBackupAddCloudMsg::Update() {
  getContext().Receivers.Cloud->AddPcBackup(CloudPath, PcID, getItemInfo());
}

void TCloudBackupAddRestoreMsg::PublishFields(TPublishedFields &Fields) {
  TNetworkBackupAddMsg::PublishFields(Fields);
  Fields.Add("OwnerID", OwnerID);
  Fields.Add("OwnerName", OwnerName);
}

// Here the roles are turned round: the sender is the storage computer, so PcID goes into the
// destination ID and the owner has to travel in fields of its own.
void TCloudBackupAddRestoreMsg::Update() {
  getContext().Receivers.RestoreList->AddNetworkItem(getDesItemID(), OwnerID, OwnerName,
                                                     getItemInfo());
}

void TNetworkBackupRemoveCloudMsg::Update() {
  getContext().Receivers.Cloud->RemovePcBackup(CloudPath, PcID, BackupPath);
}

void TCloudBackupRemoveRestoreMsg::PublishFields(TPublishedFields &Fields) {
  TNetworkBackupChangeMsg::PublishFields(Fields);
  Fields.Add("OwnerID", OwnerID);
}

// The owner is part of the key. Two owners may each keep a copy of the same source path in one
// storage folder, and only the named owner's entry is to go.
void TCloudBackupRemoveRestoreMsg::Update() {
  getContext().Receivers.RestoreList->RemoveNetworkItem(getDesItemID(), BackupPath, OwnerID);
}

// ---- connecting back ------------------------------------------------------------

void TBackupItemBackConnMsg::Update() { getContext().Receivers.Cloud->AddBackConnBackup(PcID); }

// The request is served by Cloud, but the answer belongs to the side that asked, so busy and error
// go to BackupConn. PcID is then the computer that answered.
void TBackupItemBackConnBusyMsg::Update() { getContext().Receivers.BackupConn->BackConnBusy(PcID); }

void TBackupItemBackConnErrorMsg::Update() {
  getContext().Receivers.BackupConn->BackConnError(PcID);
}

// Cloud takes restore requests as well as backup requests, through separate calls. The two answers
// below go to RestoreConn, so a failed restore connection does not disturb a waiting backup.
void TRestoreItemBackConnMsg::Update() { getContext().Receivers.Cloud->AddBackConnRestore(PcID); }

void TRestoreItemBackConnBusyMsg::Update() {
  getContext().Receivers.RestoreConn->BackConnBusy(PcID);
}

void TRestoreItemBackConnErrorMsg::Update() {
  getContext().Receivers.RestoreConn->BackConnError(PcID);
}

// ---- files of mobile devices -------------------------------------------------------

void TFileChangeNotifyMsg::PublishFields(TPublishedFields &Fields) {
  TPcMsgBase::PublishFields(Fields);
  Fields.Add("FileChangeStr", FileChangeStr);
}

void TFileChangeRenameMsg::PublishFields(TPublishedFields &Fields) {
  TPcMsgBase::PublishFields(Fields);
  Fields.Add("CloudPath", CloudPath);
  Fields.Add("OldName", OldName);
  Fields.Add("NewName", NewName);
}

namespace {

// A name relative to the device's folder: not absolute, no drive, and each
// of its parts (split at "/" and "\") a plain name, never "." or "..".
bool IsRelativeName(const std::string &Name) {
  // Catches "C:\x" and also "C:x", which has no slash after the drive. The cast is needed because
  // isalpha is undefined for negative char values, which bytes of non-ASCII names can be.
  if (Name.size() >= 2 && Name[1] == ':' && std::isalpha(static_cast<unsigned char>(Name[0])))
    return false;
  if (Name.find_first_of("\r\n") != std::string::npos)
    return false;
  // Only whether the name resolves matters here; the resulting path is dropped. The real folder is
  // looked up later, by the caller.
  return MyFilePath::ResolveBelow("/", Name).has_value();
}

} // namespace

// Checks run from cheap to costly: sender, names, paths, then the rename. The first two refusals
// are written to the day log.
void TFileChangeRenameMsg::Update() {
  // Only a mobile device keeps files it may rename here.
  if (!MyNetPcInfoReadUtil::ReadIsIos(getContext().Ops.Model.NetPcInfo, PcID)) {
    MyDayLog::WriteDayLog("Rename from " + PcID + " refused: not a mobile device");
    return;
  }
  // Both names are tested before either is used to build a path, so a good old name cannot carry a
  // bad new one through.
  if (!IsRelativeName(OldName) || !IsRelativeName(NewName)) {
    MyDayLog::WriteDayLog("Rename from " + PcID + " refused: a name leaves its folder");
    return;
  }
  TCloudMsgReceiver &cloud = *getContext().Receivers.Cloud;
  // The folder and both file paths come from the same CloudPath and PcID, which ties the rename to
  // the sender's own folder. An empty result for one of the three ends the request without a log
  // line.
  const std::string pcFolder = cloud.ReadCloudPcPath(CloudPath, PcID);
  const std::string oldPath = cloud.ReadCloudFilePath(CloudPath, PcID, OldName);
  const std::string newPath = cloud.ReadCloudFilePath(CloudPath, PcID, NewName);
  if (pcFolder.empty() || oldPath.empty() || newPath.empty())
    return;
  // The rename resolves both paths beneath the device's folder without
  // following links, and refuses one that is not below it. A failed rename
  // is not reported back.
  TRootedFolder(pcFolder).Rename(oldPath, newPath, true);
}

// ---- the factory ----------------------------------------------------------------

TNetworkBackupMsgFactory::TNetworkBackupMsgFactory(TNetworkOps &Ops,
                                                   TPeerMsgReceivers &Receivers)
    : TMsgTableFactory(FactoryName), Context{Ops, Receivers} {
  // Context is initialised before this body runs, so it is complete when handed over. A new
  // message type needs a line here, or its messages build nothing on arrival.
  AddReceivedType<TCloudPathAddMsg>(*this, Context);
  AddReceivedType<TCloudPathRemoveMsg>(*this, Context);
  AddReceivedType<TNetworkBackupAddCloudMsg>(*this, Context);
  AddReceivedType<TCloudPathSetAvailableSpaceMsg>(*this, Context);
  AddReceivedType<TNetworkBackupRemoveCloudMsg>(*this, Context);
  AddReceivedType<TCloudBackupAddRestoreMsg>(*this, Context);
  // The held types derive from the completed ones but hide MsgType with their own value, so parent
  // and child are separate entries in the table.
  AddReceivedType<TNetworkBackupHeldCloudMsg>(*this, Context);
  AddReceivedType<TCloudBackupHeldRestoreMsg>(*this, Context);
  AddReceivedType<TCloudBackupRemoveRestoreMsg>(*this, Context);
  AddReceivedType<TBackupItemBackConnMsg>(*this, Context);
  AddReceivedType<TBackupItemBackConnBusyMsg>(*this, Context);
  AddReceivedType<TBackupItemBackConnErrorMsg>(*this, Context);
  AddReceivedType<TRestoreItemBackConnMsg>(*this, Context);
  AddReceivedType<TRestoreItemBackConnBusyMsg>(*this, Context);
  AddReceivedType<TRestoreItemBackConnErrorMsg>(*this, Context);
  // This type has no Update. Registering it makes it a known message that has no effect here.
  AddReceivedType<TFileChangeNotifyMsg>(*this, Context);
  AddReceivedType<TFileChangeRenameMsg>(*this, Context);
}

} // namespace vm
