/*
 * Turns two kinds of events into calls on the restorable-copies operations. What other computers
 * announce goes to the network operations, what this computer's backups report goes to the local
 * ones. Neither class keeps a list or state of its own: both hold references to the operations
 * context, and the local one also to the remover and the clock, so these must outlive them. Local
 * copies are listed and forgotten under the same owner, RestoreShowMyComputer; the two calls have
 * to agree on it to mean the same copy.
 */
#include "restore/RestoreShowLinks.h"

#include "backup/engine/BackupCopyRemove.h"
#include "backup/model/MyBackupDataInfo.h"

#include <string>
#include <utility>
#include <vector>

namespace vm {

void TRestoreListFromPeers::AddNetworkDes(const std::string &DesItemID) {
  RestoreDesAppApi::AddNetworkItem(Ops, DesItemID);
}

void TRestoreListFromPeers::RemoveNetworkDes(const std::string &DesItemID) {
  RestoreDesAppApi::RemoveNetworkItem(Ops, DesItemID);
}

// The owner is passed apart from the destination, since a computer can store copies that belong to
// another one.
void TRestoreListFromPeers::AddNetworkItem(const std::string &DesItemID, const std::string &OwnerID,
                                           const std::string &OwnerName,
                                           const TStoredItemInfo &Item) {
  TRestoreAddParams params;
  params.DesItemID = DesItemID;
  params.BackupPath = Item.BackupPath;
  params.OwnerID = OwnerID;
  params.OwnerName = OwnerName;
  params.IsFile = Item.IsFile;
  params.FileCount = Item.FileCount;
  params.ItemSize = Item.FileSize;
  params.LastBackupTime = Item.LastBackupTime;
  params.IsSaveDeleted = Item.IsSaveDeleted;
  params.IsEncrypted = Item.IsEncrypted;
  params.Password = Item.Password;
  params.PasswordHint = Item.PasswordHint;
  params.IsIncomplete = Item.IsIncomplete;
  RestoreItemAppApi::AddNetworkItem(Ops, params);
}

void TRestoreListFromPeers::RemoveNetworkItem(const std::string &DesItemID,
                                              const std::string &BackupPath,
                                              const std::string &OwnerID) {
  RestoreItemAppApi::RemoveNetworkItem(Ops, DesItemID, BackupPath, OwnerID);
}

void TLocalBackupRestoreEvents::AddDesPath(const std::string &DesPath) {
  RestoreDesAppApi::AddLocalItem(Ops, DesPath);
}

void TLocalBackupRestoreEvents::RemoveDesPath(const std::string &DesPath) {
  RestoreDesAppApi::RemoveLocalItem(Ops, DesPath);
}

void TLocalBackupRestoreEvents::RemoveBackupItem(const std::string &DesPath,
                                                 const std::string &SourcePath) {
  // Forgetting takes the copy off the list but leaves its files. RemoveLocalItem would queue the
  // whole copy folder for removal, including what another item nested in SourcePath still holds
  // there.
  RestoreItemAppApi::ForgetLocalItem(Ops, DesPath, SourcePath, RestoreShowMyComputer);
  // The copies of the destination's other items stay. The item itself may
  // still be listed (the Restore page deletes the copy of a job that goes
  // on); its own copy is the one to delete.
  std::vector<std::string> keep = DesItemInfoReadUtil::ReadBackupList(DesPath);
  std::erase(keep, SourcePath);
  // With /a and /a/b both listed on the destination, removing /a hands over /a/b as the path to
  // keep.
  Remover.AddRemove({DesPath, SourcePath, std::move(keep)});
}

void TLocalBackupRestoreEvents::BackupCompleted(const TBackupCompletedEventParams &Params) {
  ListCopy(Params, false);
}

void TLocalBackupRestoreEvents::CopyHeld(const TBackupCompletedEventParams &Params) {
  ListCopy(Params, true);
}

void TLocalBackupRestoreEvents::ListCopy(const TBackupCompletedEventParams &Params,
                                         bool IsIncomplete) {
  TRestoreAddParams params;
  params.DesItemID = Params.DesItemID;
  params.BackupPath = Params.SourcePath;
  params.OwnerID = RestoreShowMyComputer;
  params.OwnerName = RestoreShowMyComputer;
  params.IsFile = Params.IsFile;
  params.FileCount = Params.FileCount;
  params.ItemSize = Params.FileSpce;
  // The time is that of the listing, read from the clock handed in, as the event's own time is not
  // used.
  params.LastBackupTime = TDateTime::Now(Clock);
  params.IsSaveDeleted = Params.IsSaveDeleted;
  params.IsEncrypted = Params.IsEncrypted;
  params.Password = Params.Password;
  params.PasswordHint = Params.PasswordHint;
  params.IsIncomplete = IsIncomplete;
  RestoreItemAppApi::AddLocalItem(Ops, params);
}

} // namespace vm
