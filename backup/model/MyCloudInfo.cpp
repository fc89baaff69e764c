/*
 * Looks up, changes and reads storage folders and their items through access objects that find
 * their target while being constructed: the list, then the folder, then the item. Each writer uses
 * one such object for both search and change, so the two happen under one hold of the lock. The
 * pointers they find lead into vectors and must not be used after an insertion or removal there.
 * The path readers check the owner and the folder in OwnerFolder, then derive the file path in
 * CopyPathBelow, and answer an empty text on refusal.
 */
#include "backup/model/MyCloudInfo.h"

#include "foundation/MyFilePath.h"
#include "foundation/ProgramFiles.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace vm {

namespace {

// Compared with std::string::size, so it counts bytes: an ID of 64 bytes passes and one of 65 is
// refused.
constexpr size_t MaxPcIDLength = 64;

// The owner's folder as a native folder path; nothing when it would not
// be one plain folder below a registered local folder.
std::optional<std::string> OwnerFolder(TMyCloudInfo &Info, const std::string &CloudPath,
                                       const std::string &PcID) {
  // The ID becomes one path component, so it is checked before being joined: ".." would name the
  // storage folder's parent, and "a/b" would reach two levels down.
  if (!MyCloudInfoReadUtil::IsPlainPcID(PcID) || !MyCloudInfoReadUtil::IsStorageFolderPath(CloudPath))
    return std::nullopt;
  if (!MyCloudInfoReadUtil::ReadCloudPathExist(Info, CloudPath))
    return std::nullopt;
  // The ID is appended directly, so getPath has to supply the separator: "/data/box" with "pc1"
  // gives "/data/box/pc1".
  return MyFilePath::getPath(CloudPath) + PcID;
}

// The source path is converted by getDownloadPath before ResolveBelow judges it, so the check
// applies to the path that will be used. A missing folder, an empty source path and a refused
// result all come out as an empty text.
std::string CopyPathBelow(const std::optional<std::string> &Folder,
                          const std::string &SourcePath) {
  if (!Folder || SourcePath.empty())
    return {};
  return MyFilePath::ResolveBelow(*Folder, MyFilePath::getDownloadPath(SourcePath))
      .value_or(std::string());
}

} // namespace

TCloudPathAccessInfo::TCloudPathAccessInfo(TMyCloudInfo &Info, const std::string &CloudPath)
    : TCloudPathListAccessInfo(Info) {
  // The base class is constructed first, so the list is already held here. The loop variable must
  // be a reference, because its address is kept after the loop.
  for (TCloudPathInfo &folder : Data.CloudPathList)
    if (folder.CloudPath == CloudPath) {
      CloudPathInfo = &folder;
      break;
    }
}

TCloudBackupPathList *TCloudBackupListAccessInfo::getCloudBackupList() {
  // Null means the folder is not registered; a registered folder without items gives a pointer to
  // an empty list.
  return CloudPathInfo ? &CloudPathInfo->CloudBackupPathList : nullptr;
}

TCloudBackupAccessInfo::TCloudBackupAccessInfo(TMyCloudInfo &Info, const std::string &CloudPath,
                                               const std::string &OwnerID,
                                               const std::string &BackupPath)
    : TCloudBackupListAccessInfo(Info, CloudPath) {
  // A missing folder and a missing item both leave CloudBackupInfo null; AddCloudBackup tells them
  // apart by asking for the list. Both key parts are compared, since two owners may store the same
  // source path.
  if (TCloudBackupPathList *items = getCloudBackupList())
    for (TCloudBackupPathInfo &item : *items)
      if (item.BackupPath == BackupPath && item.OwnerID == OwnerID) {
        CloudBackupInfo = &item;
        break;
      }
}

// ---- writers ---------------------------------------------------------------

bool MyCloudInfoWriteUtil::AddCloudPath(TMyCloudInfo &Info, const std::string &CloudPath) {
  // Checked here as well as in the user operation, because the start-up reader passes stored paths
  // straight to this writer.
  if (!MyCloudInfoReadUtil::IsStorageFolderPath(CloudPath))
    return false;
  TCloudPathAccessInfo access(Info, CloudPath);
  if (access.getCloudPathInfo())
    return false;
  access.getCloudPathList().push_back(TCloudPathInfo{CloudPath, {}});
  return true;
}

bool MyCloudInfoWriteUtil::RemoveCloudPath(TMyCloudInfo &Info, const std::string &CloudPath) {
  TCloudPathListAccessInfo access(Info);
  auto &folders = access.getCloudPathList();
  // Erasing needs an iterator, so the search runs on the list itself instead of using
  // TCloudPathAccessInfo's pointer. The remaining folders keep their order.
  auto found = std::find_if(folders.begin(), folders.end(), [&](const TCloudPathInfo &folder) {
    return folder.CloudPath == CloudPath;
  });
  if (found == folders.end())
    return false;
  folders.erase(found);
  return true;
}

bool MyCloudInfoWriteUtil::AddCloudBackup(TMyCloudInfo &Info, const std::string &CloudPath,
                                          const TCloudBackupPathInfo &Item) {
  TCloudBackupAccessInfo access(Info, CloudPath, Item.OwnerID, Item.BackupPath);
  // A known item is replaced whole, so its key stays unique: recording it with FileCount 3 and
  // then 5 leaves one item with 5.
  if (TCloudBackupPathInfo *found = access.getCloudBackupInfo())
    *found = Item;
  else if (TCloudBackupPathList *items = access.getCloudBackupList())
    items->push_back(Item);
  else
    return false;
  // Reached for new and replaced items alike, but not for an unregistered folder.
  // RemoveCloudBackup leaves the flag as it is.
  if (MyCloudInfoReadUtil::IsMobileBoxPath(CloudPath))
    Info.SetHasMobile();
  return true;
}

bool MyCloudInfoWriteUtil::RemoveCloudBackup(TMyCloudInfo &Info, const std::string &CloudPath,
                                             const std::string &OwnerID,
                                             const std::string &BackupPath) {
  TCloudBackupListAccessInfo access(Info, CloudPath);
  TCloudBackupPathList *items = access.getCloudBackupList();
  // A missing folder gives the same answer as a missing item. Removing the last item leaves the
  // folder registered with an empty list.
  if (!items)
    return false;
  auto found = std::find_if(items->begin(), items->end(), [&](const TCloudBackupPathInfo &item) {
    return item.BackupPath == BackupPath && item.OwnerID == OwnerID;
  });
  if (found == items->end())
    return false;
  items->erase(found);
  return true;
}

// ---- readers ---------------------------------------------------------------

std::vector<std::string> MyCloudInfoReadUtil::ReadCloudPathList(TMyCloudInfo &Info) {
  // Copying the paths lets callers loop after the lock is released, which they need because they
  // call back into the model for each folder.
  TCloudPathListAccessInfo access(Info);
  std::vector<std::string> paths;
  for (const TCloudPathInfo &folder : access.getCloudPathList())
    paths.push_back(folder.CloudPath);
  return paths;
}

bool MyCloudInfoReadUtil::ReadCloudPathExist(TMyCloudInfo &Info, const std::string &CloudPath) {
  TCloudPathAccessInfo access(Info, CloudPath);
  return access.getCloudPathInfo() != nullptr;
}

std::vector<std::string> MyCloudInfoReadUtil::ReadCloudOwnerList(TMyCloudInfo &Info,
                                                                 const std::string &CloudPath) {
  TCloudBackupListAccessInfo access(Info, CloudPath);
  std::vector<std::string> owners;
  // Items stored for A, B, A give the owners A, B; an unregistered folder gives an empty list.
  if (TCloudBackupPathList *items = access.getCloudBackupList())
    for (const TCloudBackupPathInfo &item : *items)
      if (std::find(owners.begin(), owners.end(), item.OwnerID) == owners.end())
        owners.push_back(item.OwnerID);
  return owners;
}

TCloudBackupPathList MyCloudInfoReadUtil::ReadCloudOwnerBackupPathList(
    TMyCloudInfo &Info, const std::string &CloudPath, const std::string &OwnerID) {
  TCloudBackupListAccessInfo access(Info, CloudPath);
  TCloudBackupPathList copies;
  if (TCloudBackupPathList *items = access.getCloudBackupList())
    for (const TCloudBackupPathInfo &item : *items)
      if (item.OwnerID == OwnerID)
        copies.push_back(item);
  return copies;
}

std::string MyCloudInfoReadUtil::ReadCloudPcPath(TMyCloudInfo &Info, const std::string &CloudPath,
                                                 const std::string &PcID) {
  return OwnerFolder(Info, CloudPath, PcID).value_or(std::string());
}

std::string MyCloudInfoReadUtil::ReadCloudFilePath(TMyCloudInfo &Info,
                                                   const std::string &CloudPath,
                                                   const std::string &PcID,
                                                   const std::string &SourcePath) {
  return CopyPathBelow(OwnerFolder(Info, CloudPath, PcID), SourcePath);
}

std::string MyCloudInfoReadUtil::ReadCloudRecyclePath(TMyCloudInfo &Info,
                                                      const std::string &CloudPath,
                                                      const std::string &PcID,
                                                      const std::string &SourcePath) {
  std::optional<std::string> folder = OwnerFolder(Info, CloudPath, PcID);
  // The recycle folder replaces the owner's folder as the base, so the result has to lie below the
  // recycle folder, not merely somewhere in the owner's folder.
  if (folder)
    folder = MyFilePath::getDesRecyclePath(*folder);
  return CopyPathBelow(folder, SourcePath);
}

std::string MyCloudInfoReadUtil::ReadMobileBoxPath(TMyCloudInfo &Info) {
  TCloudPathListAccessInfo access(Info);
  const auto &folders = access.getCloudPathList();
  // A looser test than IsMobileBoxPath: the word may stand anywhere in the path, in exactly this
  // case. With "/a/Store" and "/b/Mobile" the second is answered; with "/a/Store" alone, that one.
  for (const TCloudPathInfo &folder : folders)
    if (folder.CloudPath.find("Mobile") != std::string::npos)
      return folder.CloudPath;
  return folders.empty() ? std::string() : folders.front().CloudPath;
}

bool MyCloudInfoReadUtil::IsPlainPcID(const std::string &PcID) {
  // The explicit length 4 keeps the NUL in the searched set; built from the literal alone, the
  // view would end before it. Only the whole names "." and ".." are refused, so "a..b" passes.
  return !PcID.empty() && PcID.size() <= MaxPcIDLength && PcID != "." && PcID != ".." &&
         PcID.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

bool MyCloudInfoReadUtil::IsStorageFolderPath(const std::string &CloudPath) {
  if (CloudPath.empty() || CloudPath.front() != '/' ||
      CloudPath.find('\0') != std::string::npos)
    return false;
  // Normalising works on the text without touching the disk. "/data/.." becomes "/", which has no
  // relative part and is refused, while "/data/../box" passes. The path is still stored as
  // entered.
  return std::filesystem::path(CloudPath).lexically_normal().relative_path() != "";
}

bool MyCloudInfoReadUtil::IsMobileBoxPath(const std::string &CloudPath) {
  return CloudPath.find(ProgramFiles::MobileBoxFolder) != std::string::npos;
}

} // namespace vm
