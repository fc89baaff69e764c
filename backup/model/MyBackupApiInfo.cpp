/*
 * Carries changes to destinations, backup items, filters and the speed limit to the places that
 * must know them. Info objects are filled and applied by their own Update, while face and XML
 * changes are built as objects and handed to TBackupChangeSink. Read handles update the info and,
 * resume marks aside, the face; the Add and Set handles derived from them run those steps first
 * and then post the XML. The Api classes further down either fill a handle or make the changes
 * directly, and the user operations end with a request to save. Destinations come before their
 * items, because showing a copy looks the destination up in the network list.
 */
#include "backup/model/MyBackupApiInfo.h"

#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/MyBackupXmlInfo.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyHardDisk.h"

#include <algorithm>
#include <filesystem>

namespace vm {

namespace {

// Shorthands for static functions of the sink. Each must stay a single, not overloaded, static
// function, or taking its address with auto no longer compiles. A posted object is handed over for
// good, so its values are set before the post.
constexpr auto PostFace = &TBackupChangeSink::PostFace;
constexpr auto PostXml = &TBackupChangeSink::PostXml;
constexpr auto PostSaveSoon = &TBackupChangeSink::PostSaveSoon;

constexpr const char *MobileBoxFolder = "Vaultmoor.Mobile Box";
constexpr const char *IosBackupFolder = "ios.Backup";

// Reads the list afresh on each call, so a destination counts as a network one only once its info
// has been added. An unknown ID gives false.
bool IsNetworkDes(const std::string &desItemID) {
  auto list = DesItemInfoReadUtil::ReadNetworkDesList();
  return std::find(list.begin(), list.end(), desItemID) != list.end();
}

bool IsExistingFile(const std::string &path) {
  // A missing or unreadable path gives false without an exception, the same answer as a folder.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

} // namespace

// ---- destinations ----------------------------------------------------------

void TDesItemReadLocalHandle::Update() {
  AddToInfo();
  AddToFace();
}

void TDesItemReadLocalHandle::AddToInfo() { TDesItemAddLocalInfo(DesItemID).Update(); }

// The ID of a local destination is its folder path, which is why it serves both for the disk query
// and as the shown name. The free space is read once, so that the two posts carry the same figure.
void TDesItemReadLocalHandle::AddToFace() {
  int64_t freeSpace = MyHardDisk::getHardDiskFreeSize(DesItemID);
  auto face = std::make_unique<TDesItemAddLocalFace>(DesItemID);
  face->SetAvailableSpace(freeSpace);
  PostFace(std::move(face));
  auto row = std::make_unique<TFrmLocalDesAdd>(DesItemID);
  row->SetShowName(DesItemID);
  row->SetAvailableSpace(freeSpace);
  row->SetIsSelect(getIsSelect());
  PostFace(std::move(row));
}

void TDesItemAddLocalHandle::Update() {
  // The qualified name runs the inherited steps; a plain Update() would call this method again
  // without end.
  TDesItemReadLocalHandle::Update();
  AddToXml();
  AddToEvent();
}

void TDesItemAddLocalHandle::AddToXml() {
  PostXml(std::make_unique<TDesItemAddLocalXml>(DesItemID));
}

// Announces the new path to the local backup side. It belongs to the add alone:
// TDesItemReadLocalHandle stops after info and face.
void TDesItemAddLocalHandle::AddToEvent() { TLocalBackupEvent::Current().AddDesPath(DesItemID); }

void TDesItemReadNetworkHandle::Update() {
  AddToInfo();
  AddToFace();
}

void TDesItemReadNetworkHandle::AddToInfo() { TDesItemAddNetworkInfo(DesItemID).Update(); }

// Shows a network destination in stages, and each early return leaves out what follows. This
// computer's own entry shows nothing, a path with MobileBoxFolder gets just the renamed Storage
// entry, and a path with IosBackupFolder gets the face and the filter entry but no destination
// row.
void TDesItemReadNetworkHandle::AddToFace() {
  std::string pcID = NetworkDesItemUtil::getPcID(DesItemID);
  std::string cloudPath = NetworkDesItemUtil::getCloudPath(DesItemID);
  TNetPcInfoReader &pcInfo = TNetPcInfoReader::Current();
  // Leaves this step alone: the info is already added, and TDesItemAddNetworkHandle still posts
  // its XML afterwards.
  if (pcID == pcInfo.ReadMyPcID())
    return;
  std::string pcName = pcInfo.ReadName(pcID);
  // The computer may have been renamed since its items were listed.
  StorageApi::RenamePc(StorageRoot::NetworkComputer, pcID,
                       BackupItemStorageUtil::getShowName(pcName));
  bool isLan = pcInfo.ReadIsLanPc(pcID);
  // The iOS test comes first and wins over the Mac test; a computer that is neither counts as
  // "pc".
  std::string deviceType = pcInfo.ReadIsIos(pcID) ? "ios" : pcInfo.ReadIsMac(pcID) ? "mac" : "pc";
  // Matches the folder name anywhere in the path, with exact case. The test stands after RenamePc
  // so that the new name reaches the Storage page for these paths too.
  if (cloudPath.find(MobileBoxFolder) != std::string::npos)
    return;
  auto face = std::make_unique<TDesItemAddNetworkFace>(DesItemID);
  face->SetAvailableSpace(AvailableSpace);
  face->SetPcInfo(pcName, cloudPath, IsOnline, isLan, deviceType);
  PostFace(std::move(face));
  auto filter = std::make_unique<TFrmBackupPcFilterAdd>(DesItemID);
  filter->SetPcInfo(pcName, cloudPath, IsOnline);
  PostFace(std::move(filter));
  // The face and the filter entry are posted by now, so just the row to choose as a destination is
  // held back.
  if (cloudPath.find(IosBackupFolder) != std::string::npos)
    return;
  auto row = std::make_unique<TFrmNetworkDesAdd>(DesItemID);
  row->SetAvailableSpace(AvailableSpace);
  row->SetNetworkInfo(pcName, cloudPath, IsOnline, isLan);
  PostFace(std::move(row));
}

void TDesItemAddNetworkHandle::Update() {
  TDesItemReadNetworkHandle::Update();
  AddToXml();
}

void TDesItemAddNetworkHandle::AddToXml() {
  PostXml(std::make_unique<TDesItemAddNetworkXml>(DesItemID));
}

// The frame of a removal: local and network handles bring their own face step and, for local
// paths, their own event step. The ID alone drives each step, so nothing has to be read back from
// the info removed first.
void TDesItemRemoveHandle::Update() {
  RemoveFromInfo();
  RemoveFromFace();
  RemoveFromXml();
  RemoveFromEvent();
}

void TDesItemRemoveHandle::RemoveFromInfo() { TDesItemRemoveInfo(DesItemID).Update(); }

void TDesItemRemoveHandle::RemoveFromFace() {
  PostFace(std::make_unique<TDesItemRemoveFace>(DesItemID));
}

void TDesItemRemoveHandle::RemoveFromXml() {
  PostXml(std::make_unique<TDesItemRemoveXml>(DesItemID));
}

void TDesItemRemoveLocalHandle::RemoveFromFace() {
  TDesItemRemoveHandle::RemoveFromFace();
  PostFace(std::make_unique<TFrmNetworkDesRemove>(DesItemID));
}

void TDesItemRemoveLocalHandle::RemoveFromEvent() {
  TLocalBackupEvent::Current().RemoveDesPath(DesItemID);
}

// Takes back the face, the row and the filter entry that TDesItemReadNetworkHandle::AddToFace
// posts. The removals go out even where that method returned early, so their receivers can meet an
// ID for which they hold no entry. The Storage page is called directly instead of through the
// sink.
void TDesItemRemoveNetworkHandle::RemoveFromFace() {
  TDesItemRemoveHandle::RemoveFromFace();
  PostFace(std::make_unique<TFrmNetworkDesRemove>(DesItemID));
  PostFace(std::make_unique<TFrmBackupPcFilterRemove>(DesItemID));
  StorageApi::RemoveDes(StorageRoot::NetworkComputer, DesItemID);
}

// ---- items -----------------------------------------------------------------

void TBackupItemReadHandle::Update() {
  AddToInfo();
  AddToFace();
}

// Hands over the complete set of options at once; the setters just fill the info object, and the
// closing Update applies it. A new option has to be added here, in AddToFace if it is shown, and
// in TBackupItemAddHandle::AddToXml.
void TBackupItemReadHandle::AddToInfo() {
  TBackupItemAddInfo info(DesItemID, BackupPath);
  info.SetIsFile(IsFile);
  info.SetIsCompleted(IsCompleted);
  info.SetIsBackupNow(IsBackupNow);
  info.SetAutoSyncInfo(IsAutoSync, LastSyncTime);
  info.SetSyncTimeInfo(SyncTimeType, SyncTimeValue);
  info.SetScheduleInfo(ScheduleType, ScheduleValue1, ScheduleValue2);
  info.SetEncryptInfo(IsEncrypt, Password, PasswordHint);
  info.SetDeleteInfo(IsKeepDeleted, KeepEditionCount);
  info.SetSpaceInfo(FileCount, ItemSize, CompletedSize);
  info.Update();
}

// Builds what is shown of an item. The password stays out of these values and the hint goes in;
// the "backup now" option is not passed on either.
void TBackupItemReadHandle::AddToFace() {
  TVstBackupData values;
  values.IsFile = IsFile;
  values.IsCompleted = IsCompleted;
  values.IsAutoSync = IsAutoSync;
  values.LastSyncTime = LastSyncTime;
  values.SyncTimeType = SyncTimeType;
  values.SyncTimeValue = SyncTimeValue;
  values.ScheduleType = ScheduleType;
  values.ScheduleValue1 = ScheduleValue1;
  values.ScheduleValue2 = ScheduleValue2;
  values.IsSaveDeleted = IsKeepDeleted;
  values.SaveDeletedCount = KeepEditionCount;
  values.IsEncrypted = IsEncrypt;
  values.PasswordHint = PasswordHint;
  values.FileCount = FileCount;
  values.CompletedSize = CompletedSize;
  values.ItemSize = ItemSize;
  auto face = std::make_unique<TBackupItemAddFace>(DesItemID, BackupPath);
  face->SetValues(values);
  PostFace(std::move(face));
  // An encrypted item without a usable password says so until one is set.
  if (IsEncrypt && Password.empty()) {
    // Goes out after the item itself, so that a receiver working in posting order knows the item
    // before its status arrives.
    auto status = std::make_unique<TBackupItemSetStatusFace>(DesItemID, BackupPath);
    status->SetBackupItemStatus(BackupStatusPasswordMissing);
    PostFace(std::move(status));
  }
  // Does nothing for a local destination: ShowCopy checks the network list itself.
  BackupItemStorageUtil::ShowCopy(DesItemID, BackupPath, ItemSize);
}

void TBackupItemAddHandle::Update() {
  TBackupItemReadHandle::Update();
  AddToXml();
}

// Carries the same options as AddToInfo, including the password and the "backup now" option that
// the face does not get.
void TBackupItemAddHandle::AddToXml() {
  auto xml = std::make_unique<TBackupItemAddXml>(DesItemID, BackupPath);
  xml->SetIsFile(IsFile);
  xml->SetIsCompleted(IsCompleted);
  xml->SetIsBackupNow(IsBackupNow);
  xml->SetAutoSyncInfo(IsAutoSync, LastSyncTime);
  xml->SetSyncTimeInfo(SyncTimeType, SyncTimeValue);
  xml->SetScheduleInfo(ScheduleType, ScheduleValue1, ScheduleValue2);
  xml->SetEncryptInfo(IsEncrypt, Password, PasswordHint);
  xml->SetDeleteInfo(IsKeepDeleted, KeepEditionCount);
  xml->SetSpaceInfo(FileCount, ItemSize, CompletedSize);
  PostXml(std::move(xml));
}

// Without IsDelete the item still leaves the info, the face, the Storage page and the XML; just
// the event to the backup side is left out. That lets a caller drop an item without announcing its
// deletion.
void TBackupItemRemoveHandle::Update() {
  TBackupItemRemoveInfo(DesItemID, BackupPath).Update();
  PostFace(std::make_unique<TBackupItemRemoveFace>(DesItemID, BackupPath));
  RemoveFromStoragePage();
  PostXml(std::make_unique<TBackupItemRemoveXml>(DesItemID, BackupPath));
  if (IsDelete)
    RemoveFromEvent();
}

void TBackupItemRemoveLocalHandle::RemoveFromEvent() {
  TLocalBackupEvent::Current().RemoveBackupItem(DesItemID, BackupPath);
}

// Undoes the ShowCopy call made when the item was shown; both build the entry ID through
// getEntryID, so the same entry is found again.
void TBackupItemRemoveNetworkHandle::RemoveFromStoragePage() {
  BackupItemStorageUtil::RemoveCopy(DesItemID, BackupPath);
}

void TBackupItemRemoveNetworkHandle::RemoveFromEvent() {
  TNetworkBackupEvent::Current().RemoveBackupItem(DesItemID, BackupPath);
}

// ---- the Storage page --------------------------------------------------------

void BackupItemStorageUtil::ShowCopy(const std::string &DesItemID, const std::string &BackupPath,
                                     int64_t Size) {
  // Keeps local items off the network part of the Storage page, so callers need not know the kind
  // of destination.
  if (!IsNetworkDes(DesItemID))
    return;
  const std::string pcName =
      TNetPcInfoReader::Current().ReadName(NetworkDesItemUtil::getPcID(DesItemID));
  // The entry ID names a path on a computer, while the inner pair names one copy of it. Both are
  // needed, because two destinations on the same computer can hold the same path and then share
  // the entry ID.
  StorageApi::AddNetworkComputer({getEntryID(DesItemID, BackupPath), BackupPath,
                                  getShowName(pcName), {DesItemID, BackupPath}, Size});
}

void BackupItemStorageUtil::RemoveCopy(const std::string &DesItemID,
                                       const std::string &BackupPath) {
  StorageApi::RemoveCopy(StorageRoot::NetworkComputer, getEntryID(DesItemID, BackupPath),
                         {DesItemID, BackupPath});
}

// For the computer ID PC1 and the path /home/a the result is "PC1:/home/a". Changing the form here
// changes it for ShowCopy and RemoveCopy together, which must agree.
std::string BackupItemStorageUtil::getEntryID(const std::string &DesItemID,
                                              const std::string &BackupPath) {
  return NetworkDesItemUtil::getPcID(DesItemID) + ":" + BackupPath;
}

// A computer named Studio gives "on Studio's Computer". TDesItemReadNetworkHandle uses the same
// text when it renames, so new and renamed entries look alike.
std::string BackupItemStorageUtil::getShowName(const std::string &PcName) {
  return "on " + PcName + "'s Computer";
}

// ---- filters ---------------------------------------------------------------

void TBackupItemFilterReadHandle::Update() {
  SetToInfo();
  SetToFace();
}

// Clears first and then adds rule by rule, so the new list replaces the old one and keeps its
// order. Without the clear the rules would pile up with each call; an empty list leaves the item
// without rules of this kind.
void TBackupItemFilterReadHandle::SetToInfo() {
  if (IsInclude) {
    TBackupItemIncludeFilterClearInfo(DesItemID, BackupPath).Update();
  } else {
    TBackupItemExcludeFilterClearInfo(DesItemID, BackupPath).Update();
  }
  for (const auto &rule : FilterList) {
    if (IsInclude) {
      TBackupItemIncludeFilterAddInfo info(DesItemID, BackupPath);
      info.SetFilterInfo(rule.FilterType, rule.FilterStr);
      info.Update();
    } else {
      TBackupItemExcludeFilterAddInfo info(DesItemID, BackupPath);
      info.SetFilterInfo(rule.FilterType, rule.FilterStr);
      info.Update();
    }
  }
}

// Unlike the info, the face gets the whole list as one text, already escaped by getFilterStr. It
// is posted for an empty list too, so that an old text does not stay behind.
void TBackupItemFilterReadHandle::SetToFace() {
  std::unique_ptr<TBackupItemSetFilterFace> face;
  if (IsInclude)
    face = std::make_unique<TBackupItemSetIncludeFilterFace>(DesItemID, BackupPath);
  else
    face = std::make_unique<TBackupItemSetExcludeFilterFace>(DesItemID, BackupPath);
  face->SetFilterStr(FileFilterUtil::getFilterStr(FilterList));
  PostFace(std::move(face));
}

// Mirrors SetToInfo with posted changes. The clear has to be posted before the first rule, or it
// would wipe the rules just added.
void TBackupItemFilterReadHandle::SetToXml() {
  if (IsInclude)
    PostXml(std::make_unique<TBackupItemIncludeFilterClearXml>(DesItemID, BackupPath));
  else
    PostXml(std::make_unique<TBackupItemExcludeFilterClearXml>(DesItemID, BackupPath));
  for (const auto &rule : FilterList) {
    std::unique_ptr<TBackupItemFilterAddXml> xml;
    if (IsInclude)
      xml = std::make_unique<TBackupItemIncludeFilterAddXml>(DesItemID, BackupPath);
    else
      xml = std::make_unique<TBackupItemExcludeFilterAddXml>(DesItemID, BackupPath);
    xml->SetFilterInfo(rule.FilterType, rule.FilterStr);
    PostXml(std::move(xml));
  }
}

void TBackupItemIncludeFilterSetHandle::Update() {
  TBackupItemFilterReadHandle::Update();
  SetToXml();
}

void TBackupItemExcludeFilterSetHandle::Update() {
  TBackupItemFilterReadHandle::Update();
  SetToXml();
}

// ---- resume marks and speed limit -------------------------------------------

void TBackupContinusReadHandle::Update() {
  // A resume mark belongs to one file of an item and goes to the info alone; nothing is shown or
  // posted as XML.
  TBackupContinusAddInfo info(DesItemID, BackupPath, FilePath);
  info.SetFileInfo(FileSize, FileTime);
  info.Update();
}

void TBackupSpeedLimitReadHandle::Update() {
  SetToInfo();
  SetToFace();
}

void TBackupSpeedLimitReadHandle::SetToInfo() {
  TBackupSpeedLimitInfo info;
  // The value stands before the type here, whereas SetLimitInfo of the XML change and of the
  // handle take the type first. Keep the orders apart when editing.
  info.SetLimitInfo(IsLimit, LimitValue, LimitType);
  info.Update();
}

void TBackupSpeedLimitReadHandle::SetToFace() {
  // getLimitSpeed gets nothing from this handle, so the shown speed can follow the new limit only
  // because SetToInfo has run before.
  PostFace(std::make_unique<TBackupSpeedLimitFace>(IsLimit, BackupSpeedInfoReadUtil::getLimitSpeed()));
  PostFace(std::make_unique<TMainBackupSpeedLimitFace>(IsLimit));
}

void TBackupSpeedLimitHandle::Update() {
  TBackupSpeedLimitReadHandle::Update();
  auto xml = std::make_unique<TBackupSpeedLimitXml>();
  xml->SetLimitInfo(IsLimit, LimitType, LimitValue);
  PostXml(std::move(xml));
}

// ---- destination operations ---------------------------------------------------

void DesItemUserApi::AddLocalItem(const std::string &DesItemID) {
  // The save is requested last, once the handle has posted its XML change, so that the request
  // follows the change it is meant for.
  TDesItemAddLocalHandle(DesItemID).Update();
  PostSaveSoon();
}

void DesItemUserApi::RemoveLocalItem(const std::string &DesItemID) {
  TDesItemRemoveLocalHandle(DesItemID).Update();
  PostSaveSoon();
}

void DesItemUserApi::RemoveNetworkItem(const std::string &DesItemID) {
  TDesItemRemoveNetworkHandle(DesItemID).Update();
  PostSaveSoon();
}

// Trusts the flag and does not look the destination up. With the wrong value the other handle
// runs, and its face and event steps differ.
void DesItemUserApi::RemoveItem(const std::string &DesItemID, bool IsLocal) {
  if (IsLocal)
    RemoveLocalItem(DesItemID);
  else
    RemoveNetworkItem(DesItemID);
}

// Refuses an empty path, one with control characters, and one longer than MaxRemotePathLength
// characters; exactly that length is accepted.
bool DesItemAppApi::getIsBadRemotePath(const std::string &Path) {
  if (Path.empty())
    return true;
  size_t characters = 0;
  // The unsigned type matters: where plain char is signed, bytes from 0x80 up would be negative,
  // fall below 0x20 and turn away non-ASCII names.
  for (unsigned char c : Path) {
    if (c < 0x20 || c == 0x7F)
      return true;
    // Counts characters of UTF-8, not bytes, by skipping continuation bytes. For the pair C3 A9,
    // C3 masks to C0 and counts, A9 masks to 80 and does not, which makes one character.
    if ((c & 0xC0) != 0x80)
      ++characters;
  }
  return characters > MaxRemotePathLength;
}

void DesItemAppApi::AddNetworkItem(const std::string &DesItemID, int64_t AvailableSpace) {
  // An ID without a computer part or with an unusable path is dropped silently, before anything is
  // changed. The caller gets no result to tell it so.
  if (NetworkDesItemUtil::getPcID(DesItemID).empty() ||
      getIsBadRemotePath(NetworkDesItemUtil::getCloudPath(DesItemID)))
    return;
  TDesItemAddNetworkHandle handle(DesItemID);
  handle.SetIsOnline(true);
  handle.SetAvailableSpace(AvailableSpace);
  handle.Update();
}

void DesItemAppApi::SetIsExist(const std::string &DesItemID, bool IsExist) {
  // A passing state of the destination: it goes to the face and is kept neither in the info nor in
  // the XML. The write, space and connection states below work the same way.
  PostFace(std::make_unique<TDesItemSetIsExistFace>(DesItemID, IsExist));
}

void DesItemAppApi::SetFileSystemID(const std::string &DesItemID,
                                    const std::string &FileSystemID) {
  {
    // The block ends the life of the info object before the XML change is built. The file system
    // ID is kept but not shown, so there is no face change.
    TDesItemSetFileSystemIDInfo info(DesItemID);
    info.SetFileSystemID(FileSystemID);
    info.Update();
  }
  auto xml = std::make_unique<TDesItemSetFileSystemIDXml>(DesItemID);
  xml->SetFileSystemID(FileSystemID);
  PostXml(std::move(xml));
}

void DesItemAppApi::SetIsWrite(const std::string &DesItemID, bool IsWrite) {
  PostFace(std::make_unique<TDesItemSetIsWriteFace>(DesItemID, IsWrite));
}

void DesItemAppApi::SetIsLackSpace(const std::string &DesItemID, bool IsLackSpace) {
  PostFace(std::make_unique<TDesItemSetIsLackSpaceFace>(DesItemID, IsLackSpace));
}

void DesItemAppApi::SetIsConnected(const std::string &DesItemID, bool IsConnected) {
  PostFace(std::make_unique<TDesItemSetIsConnectedFace>(DesItemID, IsConnected));
}

namespace {

// Sends one figure to both the destination's face and its row, so the two cannot drift apart. The
// local and the network setter share it.
void PostAvailableSpace(const std::string &desItemID, int64_t space) {
  auto face = std::make_unique<TDesItemSetAvailableSpaceFace>(desItemID);
  face->SetAvailableSpace(space);
  PostFace(std::move(face));
  auto row = std::make_unique<TFrmNetworkSetAvailableSpace>(desItemID);
  row->SetAvaialbleSpace(space);
  PostFace(std::move(row));
}

} // namespace

void DesItemAppApi::SetLocalAvaialbleSpace(const std::string &DesItemID,
                                           int64_t AvailableSpace) {
  PostAvailableSpace(DesItemID, AvailableSpace);
}

void DesItemAppApi::SetNetworkAvaialbleSpace(const std::string &DesItemID,
                                             int64_t AvailableSpace) {
  PostAvailableSpace(DesItemID, AvailableSpace);
}

// Takes the ID of a computer, not of a destination. Whether it is on the LAN is looked up at the
// time of the call; the filter entry gets just the online state.
void DesItemAppApi::SetNetworkPcIsOnline(const std::string &DesPcID, bool IsOnline) {
  bool isLan = TNetPcInfoReader::Current().ReadIsLanPc(DesPcID);
  PostFace(std::make_unique<TDesItemSetPcIsOnlineFace>(DesPcID, IsOnline, isLan));
  PostFace(std::make_unique<TFrmNetworkDesIsOnline>(DesPcID, IsOnline, isLan));
  PostFace(std::make_unique<TFrmBackupPcFilterIsOnline>(DesPcID, IsOnline));
}

// ---- item operations ------------------------------------------------------------

bool BackupItemUserApi::AddItem(const std::string &DesItemID, const std::string &BackupPath,
                                const TBackupConfigInfo &Config) {
  // An item that is already there is left untouched, and false tells the caller so. Its options
  // are not updated with those in Config.
  if (BackupItemInfoReadUtil::ReadIsEnable(DesItemID, BackupPath))
    return false;
  if (DesItemInfoReadUtil::ReadIsLocalDes(DesItemID))
    TNetworkErrorStatus::Current().HideError();
  TBackupItemAddHandle handle(DesItemID);
  handle.SetBackupPath(BackupPath);
  // Decided once from the disk at the time of adding. A path that does not exist at that moment is
  // stored as not being a file.
  handle.SetIsFile(IsExistingFile(BackupPath));
  handle.SetIsCompleted(false);
  handle.SetIsBackupNow(Config.IsBackupupNow);
  handle.SetAutoSyncInfo(Config.IsAuctoSync, TDateTime(0));
  handle.SetSyncTimeInfo(Config.SyncTimeType, Config.SyncTimeValue);
  handle.SetScheduleInfo(Config.ScheduleType, Config.ScheduleValue1, Config.ScheduleValue2);
  handle.SetDeleteInfo(Config.IsKeepDeleted, Config.KeepEditionCount);
  handle.SetEncryptInfo(Config.IsEncrypt, Config.Password, Config.PasswordHint);
  handle.SetSpaceInfo(-1, 0, 0);
  // The item is added before its filters, since the filter handles address it by destination and
  // path. The e-mail options in Config are not used here; they go through SetSendEmailInfo.
  handle.Update();
  SetIncludeFilterList(DesItemID, BackupPath, Config.IncludeFilterList);
  // Asks for the save after everything the item posted.
  SetExcludeFilterList(DesItemID, BackupPath, Config.ExcludeFilterList);
  return true;
}

void BackupItemUserApi::RemoveLocalItem(const std::string &DesItemID,
                                        const std::string &BackupPath, bool IsDelete) {
  TBackupItemRemoveLocalHandle handle(DesItemID);
  handle.SetBackupPath(BackupPath);
  // With IsDelete set, the handle also sends the removal to the local backup side; without it the
  // item just leaves the lists and the XML.
  handle.SetIsDelete(IsDelete);
  handle.Update();
  PostSaveSoon();
}

void BackupItemUserApi::RemoveNetworkItem(const std::string &DesItemID,
                                          const std::string &BackupPath, bool IsDelete) {
  TBackupItemRemoveNetworkHandle handle(DesItemID);
  handle.SetBackupPath(BackupPath);
  handle.SetIsDelete(IsDelete);
  handle.Update();
  PostSaveSoon();
}

void BackupItemUserApi::SetIsBackupNow(const std::string &DesItemID,
                                       const std::string &BackupPath, bool IsBackupNow) {
  // Changes the info and the XML without a face change, in line with
  // TBackupItemReadHandle::AddToFace, which does not pass this option on either.
  TBackupItemSetIsBackupNowInfo info(DesItemID, BackupPath);
  info.SetIsBackupNow(IsBackupNow);
  info.Update();
  auto xml = std::make_unique<TBackupItemSetIsBackupNowXml>(DesItemID, BackupPath);
  xml->SetIsBackupNow(IsBackupNow);
  PostXml(std::move(xml));
  PostSaveSoon();
}

// Writes the same three values to info, face and XML. Leaving one out would make the running
// state, the display or the saved settings disagree.
void BackupItemUserApi::SetScheduleInfo(const TBackupScheduleParams &P) {
  {
    TBackupItemSetScheduleInfo info(P.DesItemID, P.BackupPath);
    info.SetSchduleType(P.ScheduleType);
    info.SetSchduleValue(P.ScheduleValue1, P.ScheduleValue2);
    info.Update();
  }
  auto face = std::make_unique<TBackupItemSetScheduleFace>(P.DesItemID, P.BackupPath);
  face->SetSchduleInfo(P.ScheduleType, P.ScheduleValue1, P.ScheduleValue2);
  PostFace(std::move(face));
  auto xml = std::make_unique<TBackupItemSetScheduleXml>(P.DesItemID, P.BackupPath);
  xml->SetScheduleInfo(P.ScheduleType, P.ScheduleValue1, P.ScheduleValue2);
  PostXml(std::move(xml));
  PostSaveSoon();
}

void BackupItemUserApi::SetEncryptInfo(const TBackupEncryptParams &P) {
  {
    TBackupItemSetEncryptInfoInfo info(P.DesItemID, P.BackupPath);
    info.SetEncryptInfo(P.IsEncrypt, P.Password, P.PasswordHint);
    info.Update();
  }
  auto face = std::make_unique<TBackupItemSetEncryptInfoFace>(P.DesItemID, P.BackupPath);
  // The face gets the hint but not the password, as when an item is first shown.
  face->SetEncryptInfo(P.IsEncrypt, P.PasswordHint);
  PostFace(std::move(face));
  // Encryption with an empty password sets the status. Encryption with a password clears it, and
  // so does switching encryption off, even though the password may then be empty.
  if (P.IsEncrypt && P.Password.empty()) {
    auto status = std::make_unique<TBackupItemSetStatusFace>(P.DesItemID, P.BackupPath);
    status->SetBackupItemStatus(BackupStatusPasswordMissing);
    PostFace(std::move(status));
  } else {
    PostFace(std::make_unique<TBackupItemClearPasswordMissingFace>(P.DesItemID, P.BackupPath));
  }
  auto xml = std::make_unique<TBackupItemSetEncryptInfoXml>(P.DesItemID, P.BackupPath);
  xml->SetEncryptInfo(P.IsEncrypt, P.Password, P.PasswordHint);
  PostXml(std::move(xml));
  PostSaveSoon();
}

void BackupItemUserApi::SetSaveDeletedInfo(const TBackupSaveDeletedParams &P) {
  {
    TBackupItemSetRecycleInfo info(P.DesItemID, P.BackupPath);
    info.SetDeleteInfo(P.IsSaveDeleted, P.SaveDeletedEdition);
    info.Update();
  }
  auto face = std::make_unique<TBackupItemSetRecycleFace>(P.DesItemID, P.BackupPath);
  face->SetDeleteInfo(P.IsSaveDeleted, P.SaveDeletedEdition);
  PostFace(std::move(face));
  auto xml = std::make_unique<TBackupItemSetDeletedInfoXml>(P.DesItemID, P.BackupPath);
  xml->SetDeleteInfo(P.IsSaveDeleted, P.SaveDeletedEdition);
  PostXml(std::move(xml));
  PostSaveSoon();
}

void BackupItemUserApi::SetSendEmailInfo(const TBackupSetSendEmailParams &P) {
  // Takes neither destination nor path, so the setting is shared and does not belong to one item.
  // It goes to the XML alone.
  auto xml = std::make_unique<TBackupSetSendEmailXml>();
  xml->SetSendEmailInfo(P.IsSendEmail, P.EmailAddress);
  PostXml(std::move(xml));
  PostSaveSoon();
}

void BackupItemUserApi::SetIncludeFilterList(const std::string &DesItemID,
                                             const std::string &BackupPath,
                                             const TFileFilterList &FilterList) {
  // Replaces the whole list and does not merge, so the caller passes the rules to keep along with
  // the new ones.
  TBackupItemIncludeFilterSetHandle handle(DesItemID);
  handle.SetBackupPath(BackupPath);
  handle.SetFilterList(FilterList);
  handle.Update();
  PostSaveSoon();
}

void BackupItemUserApi::SetExcludeFilterList(const std::string &DesItemID,
                                             const std::string &BackupPath,
                                             const TFileFilterList &FilterList) {
  TBackupItemExcludeFilterSetHandle handle(DesItemID);
  handle.SetBackupPath(BackupPath);
  handle.SetFilterList(FilterList);
  handle.Update();
  PostSaveSoon();
}

void BackupSpeedApi::SetLimit(bool IsLimit, int32_t LimitType, int32_t LimitValue) {
  TBackupSpeedLimitHandle handle;
  // Type before value, as in the parameters of this function; both are plain numbers, so the
  // compiler would not notice a swap.
  handle.SetLimitInfo(IsLimit, LimitType, LimitValue);
  handle.Update();
  PostSaveSoon();
}

bool BackupItemPasswordUtil::getIsPasswordMissing(const std::string &DesItemID,
                                                  const std::string &BackupPath) {
  // The same rule that decides the status in AddToFace and SetEncryptInfo, read here from the
  // stored info. The password is read just for encrypted items.
  return BackupItemInfoReadUtil::ReadIsEncrypted(DesItemID, BackupPath) &&
         BackupItemInfoReadUtil::ReadPassword(DesItemID, BackupPath).empty();
}

} // namespace vm
