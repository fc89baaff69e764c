#pragma once
// The storage folders of one computer: the folders it keeps other
// computers' backups in, and each backup item an owner has stored in one
// of them. One TMyCloudInfo belongs to one computer; the program makes it
// beside that computer's network node. Its lists are touched only through
// the access objects below, which hold its lock while they live; the
// writers and readers are the only other way in, and every reader answers
// copies.
//
// Where a stored item lies: the owner's folder is the storage folder with
// the owner's PC ID below it; the item's files lie in the owner's folder
// under the copy path of its source path, its kept editions under
// "Recycled" in the owner's folder. Those paths come from other computers,
// so a reader answers a path only when it lies strictly inside the owner's
// folder, and an empty text for anything else.

#include "foundation/DataInfo.h"
#include "foundation/MyDatetime.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vm {

// One backup item an owner stored here; BackupPath and OwnerID are its key.
struct TCloudBackupPathInfo {
  std::string BackupPath;
  std::string OwnerID;
  bool IsFile = false;
  int32_t FileCount = 0;
  int64_t ItemSize = 0;
  TDateTime LastBackupTime;
  bool IsSaveDeleted = false;
  bool IsEncrypted = false;
  // The MD5 text of the owner's encryption password, as received.
  std::string Password;
  std::string PasswordHint;
  // The copy holds files while its owner's job is not completed.
  bool IsIncomplete = false;
  bool operator==(const TCloudBackupPathInfo &) const = default;
};
using TCloudBackupPathList = std::vector<TCloudBackupPathInfo>;

// One storage folder, keyed by its path as entered (compared exactly).
struct TCloudPathInfo {
  std::string CloudPath;
  TCloudBackupPathList CloudBackupPathList;
};

class TMyCloudInfo final : public TMyDataInfo {
public:
  // In order of addition.
  std::vector<TCloudPathInfo> CloudPathList;

  // Whether an item is stored in a mobile box folder: shows the mobile-box
  // button at the end of start-up.
  bool getHasMobile() const { return HasMobile.load(); }
  void SetHasMobile() { HasMobile.store(true); }

private:
  std::atomic<bool> HasMobile{false};
};

// ---- access objects --------------------------------------------------------

class TCloudPathListAccessInfo : public TDataAccessInfo<TMyCloudInfo> {
public:
  using TDataAccessInfo::TDataAccessInfo;
  std::vector<TCloudPathInfo> &getCloudPathList() { return Data.CloudPathList; }
};

class TCloudPathAccessInfo : public TCloudPathListAccessInfo {
public:
  TCloudPathAccessInfo(TMyCloudInfo &Info, const std::string &CloudPath);
  // Nothing when the folder is not registered.
  TCloudPathInfo *getCloudPathInfo() { return CloudPathInfo; }

protected:
  TCloudPathInfo *CloudPathInfo = nullptr;
};

class TCloudBackupListAccessInfo : public TCloudPathAccessInfo {
public:
  using TCloudPathAccessInfo::TCloudPathAccessInfo;
  // Nothing when the folder is not registered.
  TCloudBackupPathList *getCloudBackupList();
};

class TCloudBackupAccessInfo : public TCloudBackupListAccessInfo {
public:
  TCloudBackupAccessInfo(TMyCloudInfo &Info, const std::string &CloudPath,
                         const std::string &OwnerID, const std::string &BackupPath);
  // Nothing when the folder or the item is missing.
  TCloudBackupPathInfo *getCloudBackupInfo() { return CloudBackupInfo; }

private:
  TCloudBackupPathInfo *CloudBackupInfo = nullptr;
};

// ---- writers ---------------------------------------------------------------

class MyCloudInfoWriteUtil {
public:
  // True when the folder was added (it was missing and is a storage
  // folder path).
  static bool AddCloudPath(TMyCloudInfo &Info, const std::string &CloudPath);
  // True when the folder was there.
  static bool RemoveCloudPath(TMyCloudInfo &Info, const std::string &CloudPath);
  // Finds or creates the item inside the folder and sets every field;
  // false, and nothing changed, when the folder is not registered. An item
  // recorded in a mobile box folder sets the has-mobile flag.
  static bool AddCloudBackup(TMyCloudInfo &Info, const std::string &CloudPath,
                             const TCloudBackupPathInfo &Item);
  // True when the item was there.
  static bool RemoveCloudBackup(TMyCloudInfo &Info, const std::string &CloudPath,
                                const std::string &OwnerID, const std::string &BackupPath);
};

// ---- readers ---------------------------------------------------------------

class MyCloudInfoReadUtil {
public:
  static std::vector<std::string> ReadCloudPathList(TMyCloudInfo &Info);
  static bool ReadCloudPathExist(TMyCloudInfo &Info, const std::string &CloudPath);
  // The distinct owners of the folder's items, in first-seen order.
  static std::vector<std::string> ReadCloudOwnerList(TMyCloudInfo &Info,
                                                     const std::string &CloudPath);
  static TCloudBackupPathList ReadCloudOwnerBackupPathList(TMyCloudInfo &Info,
                                                           const std::string &CloudPath,
                                                           const std::string &OwnerID);
  // The owner's folder: the registered folder with the owner below it;
  // empty for a folder that is not registered or an owner ID that is not
  // a plain name (IsPlainPcID).
  static std::string ReadCloudPcPath(TMyCloudInfo &Info, const std::string &CloudPath,
                                     const std::string &PcID);
  // The copy of the source path in the owner's folder, and its kept
  // editions; empty unless the answer lies strictly inside the owner's
  // folder (an empty source path, or one with an empty, ".", ".." or NUL
  // component, gives nothing).
  static std::string ReadCloudFilePath(TMyCloudInfo &Info, const std::string &CloudPath,
                                       const std::string &PcID, const std::string &SourcePath);
  static std::string ReadCloudRecyclePath(TMyCloudInfo &Info, const std::string &CloudPath,
                                          const std::string &PcID,
                                          const std::string &SourcePath);
  // The first folder whose path contains "Mobile", else the first folder,
  // else empty.
  static std::string ReadMobileBoxPath(TMyCloudInfo &Info);

  // An ID that names one folder: not empty, at most 64 characters, not "."
  // or "..", and without "/", "\", ":" or NUL.
  static bool IsPlainPcID(const std::string &PcID);
  // A folder that may keep other computers' backups: an absolute local
  // path that is not the root of the file system.
  static bool IsStorageFolderPath(const std::string &CloudPath);
  // A folder path naming the mobile box (it contains "Vaultmoor.Mobile
  // Box").
  static bool IsMobileBoxPath(const std::string &CloudPath);
};

} // namespace vm
