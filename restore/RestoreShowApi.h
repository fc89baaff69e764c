#pragma once
// The operations on the restorable copies of one computer: the only
// writers of the restorable-copies tree and of the copies stored under
// "rsl". RestoreDesAppApi adds and removes destinations, RestoreItemAppApi
// copies; each runs a short-lived handle whose steps post, in this order,
// the view changes, the Storage page child and the store changes. What
// they reach beyond the views is handed to them in a TRestoreShowOps, one
// per computer. They are called from any thread; everything they read
// from the disk or other models they read on the calling thread.
//
// Copies on other computers are never stored; a copy in a local
// destination is removed from the disk with its kept editions only when
// both folders lie strictly below the destination.

#include "backup/model/MyBackupFaceInfo.h"
#include "foundation/MyDatetime.h"
#include "restore/MyRestoreFaceInfo.h"
#include "restore/MyRestoreXmlInfo.h"
#include "restore/RestoreChangePost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vm {

class TNetPcInfoReader;
class TMyCloudFileService;
class TMyCloudInfo;

// What a copy offers for restore, and the destination that holds it.
struct TRestoreAddParams : TRestoreShowItemInfo {
  std::string DesItemID;
};

// The "Backups stored on My Computer" entries of the Storage page.
class TRestoreStoragePage {
public:
  virtual ~TRestoreStoragePage() = default;
  virtual void AddMyComputer(const TStorageCopy &Copy) = 0;
  virtual void RemoveMyComputerCopy(const std::string &ChildItemID,
                                    const TStorageCopyKey &Key) = 0;
  // Every copy the destination holds.
  virtual void RemoveMyComputerDes(const std::string &DesItemID) = 0;
};

// The program's Storage page (StorageApi).
class TStorageApiPage final : public TRestoreStoragePage {
public:
  void AddMyComputer(const TStorageCopy &Copy) override;
  void RemoveMyComputerCopy(const std::string &ChildItemID, const TStorageCopyKey &Key) override;
  void RemoveMyComputerDes(const std::string &DesItemID) override;
};

// Deletes folders in the background, beneath the folder they lie in and
// without following links.
class TRestoreFolderRemoval {
public:
  virtual ~TRestoreFolderRemoval() = default;
  virtual void AddRemovePath(const std::string &RootFolder, const std::string &Path) = 0;
};

// The storage service's removal worker.
class TCloudServiceFolderRemoval final : public TRestoreFolderRemoval {
public:
  explicit TCloudServiceFolderRemoval(TMyCloudFileService &Service) : Service(Service) {}
  void AddRemovePath(const std::string &RootFolder, const std::string &Path) override;

private:
  TMyCloudFileService &Service;
};

// This computer's storage folders.
class TStorageFolderReader {
public:
  virtual ~TStorageFolderReader() = default;
  // The path is one of them, exactly.
  virtual bool ReadIsStorageFolder(const std::string &CloudPath) = 0;
};

// The storage folder model's answer.
class TMyCloudFolderReader final : public TStorageFolderReader {
public:
  explicit TMyCloudFolderReader(TMyCloudInfo &Info) : Info(Info) {}
  bool ReadIsStorageFolder(const std::string &CloudPath) override;

private:
  TMyCloudInfo &Info;
};

// One computer's restorable-copies operations context.
struct TRestoreShowOps {
  // The tree and, through it, the Owner Filter's owner list.
  TMyRestoreFaceInfo &Views;
  TRestoreChangePost &Post;
  TNetPcInfoReader &PcInfo;
  TRestoreStoragePage &StoragePage;
  TRestoreFolderRemoval &FolderRemoval;
  TStorageFolderReader &StorageFolders;
};

// The two folders a local copy occupies on its destination.
struct TLocalCopyFolders {
  std::string CopyPath;
  std::string RecyclePath;
  bool operator==(const TLocalCopyFolders &) const = default;
};

class RestoreDesAppApi {
public:
  static void AddLocalItem(const TRestoreShowOps &Ops, const std::string &DesPath);
  static void AddNetworkItem(const TRestoreShowOps &Ops, const std::string &DesItemID);
  static void RemoveLocalItem(const TRestoreShowOps &Ops, const std::string &DesPath);
  static void RemoveNetworkItem(const TRestoreShowOps &Ops, const std::string &DesItemID);
  // Every destination of the computer leaves the tree with its copies.
  static void SetPcOffline(const TRestoreShowOps &Ops, const std::string &DesPcID);
};

class RestoreItemAppApi {
public:
  static void AddLocalItem(const TRestoreShowOps &Ops, const TRestoreAddParams &Params);
  // The owner joins the Owner Filter's list; a copy held by this computer's
  // own storage folder gets its Storage page row.
  static void AddNetworkItem(const TRestoreShowOps &Ops, const TRestoreAddParams &Params);
  // The copy leaves the tree and the store, and its folder and kept
  // editions are queued for removal (see getLocalCopyFolders).
  static void RemoveLocalItem(const TRestoreShowOps &Ops, const std::string &DesItemID,
                              const std::string &BackupPath, const std::string &OwnerID);
  // The copy leaves the tree and the store; its files are left to whoever
  // removes them.
  static void ForgetLocalItem(const TRestoreShowOps &Ops, const std::string &DesItemID,
                              const std::string &BackupPath, const std::string &OwnerID);
  static void RemoveNetworkItem(const TRestoreShowOps &Ops, const std::string &DesItemID,
                                const std::string &BackupPath, const std::string &OwnerID);

  // The copy folder and the kept-editions folder of a backup path on a
  // local destination; nothing unless the destination is an absolute
  // folder path and both lie strictly below it (no empty path, no empty,
  // "." or ".." part, no NUL).
  static std::optional<TLocalCopyFolders> getLocalCopyFolders(const std::string &DesPath,
                                                              const std::string &BackupPath);
};

// The start-up read: the stored local destinations and their copies go
// into the tree (and the Storage page) without being stored again.
class RestoreShowReadApi {
public:
  static void ReadLocal(const TRestoreShowOps &Ops, const std::vector<TRestoreShowInfo> &Stored);
  // The copies that earlier jobs, not completed, left with files on a
  // local destination and that are not listed yet: listed as incomplete.
  static void ReadHeldLocal(const TRestoreShowOps &Ops, const std::vector<TRestoreShowInfo> &Stored);
};

} // namespace vm
