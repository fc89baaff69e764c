/*
 * Each operation asks the model first and lets the returned bool decide whether the folder row and
 * the queued XML change follow. Folder announcements stand outside that test, while item
 * announcements are reached only after the model has recorded or removed the item. The
 * default-folder operations make a directory on disk and then go through the same AddItem as a
 * folder the user chose. PcOnline changes nothing: it replays the current model to one computer.
 */
#include "backup/model/MyCloudApiInfo.h"

#include "backup/model/MyCloudXmlInfo.h"
#include "foundation/DayLog.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyXmlUtil.h"
#include "foundation/ProgramFiles.h"

#include <filesystem>

namespace vm {

namespace {

// Folder below the biggest drive's root, made when missing; empty when
// there is no such root or the folder cannot be made.
std::string DefaultFolder(TMyCloudParts &Parts, std::string_view Name) {
  // BiggestDiskRoot may be left unset; calling an empty std::function would throw, so an unset one
  // counts as no drive.
  const std::string root = Parts.BiggestDiskRoot ? Parts.BiggestDiskRoot() : std::string();
  if (root.empty() || root == "/") {
    MyDayLog::WriteErrorLine("no drive for the storage folder " + std::string(Name));
    return {};
  }
  const std::string folder = MyFilePath::getPath(root) + std::string(Name);
  std::error_code error;
  // The return value is ignored because create_directories also answers false when the folder
  // already exists. The directory test below decides instead, and it also refuses a plain file of
  // that name.
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder)) {
    MyDayLog::WriteErrorLine("the storage folder " + folder + " could not be made: " +
                             error.message());
    return {};
  }
  return folder;
}

// The folder is announced before its items, which name it. Items go out grouped by owner: stored
// as A, B, A they are sent as A, A, B. The readers answer copies, so no model lock is held while
// Events runs.
void SendFolderTo(TMyCloudParts &Parts, const std::string &PcID, const std::string &CloudPath) {
  Parts.Events.CloudPathAddedTo(PcID, CloudPath);
  for (const std::string &owner : MyCloudInfoReadUtil::ReadCloudOwnerList(Parts.Info, CloudPath))
    for (const TCloudBackupPathInfo &item :
         MyCloudInfoReadUtil::ReadCloudOwnerBackupPathList(Parts.Info, CloudPath, owner))
      Parts.Events.CloudBackupAddedTo(PcID, CloudPath, item);
}

} // namespace

void TCloudXmlQueue::Post(std::unique_ptr<TXmlChangeInfo> Change) {
  // Queued before the save is requested, so a save that starts at once finds the change waiting.
  TXmlChangeInfo::AddChange(std::move(Change));
  MyXmlSaveAutoApi::SaveSoon();
}

// ---- folders -----------------------------------------------------------------

void MyCloudPathUserApi::AddItem(TMyCloudParts &Parts, const std::string &CloudPath) {
  // AddCloudPath answers false both for an unusable path and for one already registered. Testing
  // the path here separates the two: the first must not be announced, the second must.
  if (!MyCloudInfoReadUtil::IsStorageFolderPath(CloudPath)) {
    MyDayLog::WriteErrorLine("not a folder for other computers' backups: " + CloudPath);
    return;
  }
  // False now means the folder is already registered, so a second row and a second store change
  // are skipped.
  if (MyCloudInfoWriteUtil::AddCloudPath(Parts.Info, CloudPath)) {
    Parts.Rows.AddRow(CloudPath);
    Parts.Xml.Post(std::make_unique<TCloudPathAddXml>(CloudPath));
  }
  Parts.Events.CloudPathAdded(CloudPath);
}

void MyCloudPathUserApi::RemoveItem(TMyCloudParts &Parts, const std::string &CloudPath) {
  // The folder's recorded items leave the model with it; nothing is queued for deletion on disk.
  if (MyCloudInfoWriteUtil::RemoveCloudPath(Parts.Info, CloudPath)) {
    Parts.Rows.RemoveRow(CloudPath);
    Parts.Xml.Post(std::make_unique<TCloudPathRemoveXml>(CloudPath));
  }
  Parts.Events.CloudPathRemoved(CloudPath);
}

void MyCloudPathUserApi::AddMoblieBox(TMyCloudParts &Parts) {
  for (const std::string &folder : MyCloudInfoReadUtil::ReadCloudPathList(Parts.Info))
    if (MyCloudInfoReadUtil::IsMobileBoxPath(folder)) {
      // The folder is already in the model, so this AddItem only announces it. Returning here
      // keeps a second box from being made on another drive.
      AddItem(Parts, folder);
      return;
    }
  const std::string folder = DefaultFolder(Parts, ProgramFiles::MobileBoxFolder);
  if (!folder.empty())
    AddItem(Parts, folder);
}

void MyCloudPathUserApi::AddFirstItem(TMyCloudParts &Parts) {
  const std::string folder = DefaultFolder(Parts, ProgramFiles::StorageFolder);
  if (!folder.empty())
    AddItem(Parts, folder);
}

// ---- stored items --------------------------------------------------------------

void MyCloudPcBackupAppApi::AddItem(TMyCloudParts &Parts, const std::string &CloudPath,
                                    const TCloudBackupPathInfo &Item) {
  // AddCloudBackup does not test the owner ID, so it is tested first, and a refused ID leaves the
  // model untouched. Recording an item again under the same key also succeeds, and is stored and
  // announced like a new one.
  if (!MyCloudInfoReadUtil::IsPlainPcID(Item.OwnerID) ||
      !MyCloudInfoWriteUtil::AddCloudBackup(Parts.Info, CloudPath, Item)) {
    MyDayLog::WriteDayLog("stored item " + Item.BackupPath + " of " + Item.OwnerID +
                          " not recorded: no storage folder " + CloudPath + " for it here");
    return;
  }
  Parts.Xml.Post(std::make_unique<TCloudBackupAddXml>(CloudPath, Item));
  Parts.Events.CloudBackupAdded(CloudPath, Item);
}

void MyCloudPcBackupAppApi::RemoveItem(TMyCloudParts &Parts, const std::string &CloudPath,
                                       const std::string &OwnerID,
                                       const std::string &BackupPath) {
  // Read while the folder is known; empty for anything outside the
  // owner's folder.
  const std::string ownerFolder =
      MyCloudInfoReadUtil::ReadCloudPcPath(Parts.Info, CloudPath, OwnerID);
  const std::string copy =
      MyCloudInfoReadUtil::ReadCloudFilePath(Parts.Info, CloudPath, OwnerID, BackupPath);
  const std::string recycled =
      MyCloudInfoReadUtil::ReadCloudRecyclePath(Parts.Info, CloudPath, OwnerID, BackupPath);
  // An item that never completed was never recorded, but its files are
  // here all the same and go with it. They are queued before the item is
  // told gone.
  const bool isRecorded =
      MyCloudInfoWriteUtil::RemoveCloudBackup(Parts.Info, CloudPath, OwnerID, BackupPath);
  // One empty path is enough to keep all the files: neither the copy nor the kept editions are
  // queued. The log line is written only if a record was really dropped.
  if (ownerFolder.empty() || copy.empty() || recycled.empty()) {
    if (isRecorded)
      MyDayLog::WriteErrorLine("stored item " + BackupPath + " of " + OwnerID +
                               " forgotten, its files kept: they would not lie inside its folder");
  } else {
    Parts.FileService.AddRemovePath(ownerFolder, copy);
    Parts.FileService.AddRemovePath(ownerFolder, recycled);
  }
  // Without a record there is no element to remove from the store and no announcement to take
  // back, so only the file deletion above takes effect.
  if (!isRecorded)
    return;
  Parts.Xml.Post(std::make_unique<TCloudBackupRemoveXml>(CloudPath, OwnerID, BackupPath));
  Parts.Events.CloudBackupRemoved(CloudPath, OwnerID, BackupPath);
}

// ---- connections back and computers online -------------------------------------------

void MyCloudPathAppApi::AddBackConnBackup(TMyCloudParts &Parts, const std::string &PcID) {
  Parts.FileService.ReceiveBackConnBackup(PcID);
}

void MyCloudPathAppApi::AddBackConnRestore(TMyCloudParts &Parts, const std::string &PcID) {
  Parts.FileService.ReceiveBackConnRestore(PcID);
}

void MyCloudPcPathAppApi::PcOnline(TMyCloudParts &Parts, const std::string &PcID, bool IsIos) {
  if (IsIos) {
    // ReadMobileBoxPath falls back to the first folder, so a mobile device hears of that one when
    // no path contains "Mobile". The answer is empty only when no folder is registered.
    const std::string mobileBox = MyCloudInfoReadUtil::ReadMobileBoxPath(Parts.Info);
    if (!mobileBox.empty())
      SendFolderTo(Parts, PcID, mobileBox);
    return;
  }
  for (const std::string &folder : MyCloudInfoReadUtil::ReadCloudPathList(Parts.Info))
    SendFolderTo(Parts, PcID, folder);
}

} // namespace vm
