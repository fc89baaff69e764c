#pragma once
// The operations on one computer's storage folders: the only way the
// folder model changes. Each changes the model, then the folder rows and
// the store, and then tells the other computers (an operation on a folder
// that is not registered changes nothing, and its folder announcement is
// sent all the same). What the operations reach beyond the model is
// handed to them in TMyCloudParts, one set per computer.

#include "backup/model/MyCloudFaceInfo.h"
#include "backup/model/MyCloudInfo.h"
#include "foundation/ChangeInfo.h"

#include <functional>
#include <memory>
#include <string>

namespace vm {

// The announcements to the other computers (MyCloudPathEvent and
// MyCloudPcBackupPathEvent): to all of them, or to one that came online.
class TMyCloudEvents {
public:
  virtual ~TMyCloudEvents() = default;
  // "nb_aci" with the free space of the folder's disk, "nb_rci".
  virtual void CloudPathAdded(const std::string &CloudPath) = 0;
  virtual void CloudPathRemoved(const std::string &CloudPath) = 0;
  // "nb_ari", "nb_rri".
  virtual void CloudBackupAdded(const std::string &CloudPath, const TCloudBackupPathInfo &Item) = 0;
  virtual void CloudBackupRemoved(const std::string &CloudPath, const std::string &OwnerID,
                                  const std::string &BackupPath) = 0;
  // "nb_aci" and "nb_ari" to the one computer.
  virtual void CloudPathAddedTo(const std::string &PcID, const std::string &CloudPath) = 0;
  virtual void CloudBackupAddedTo(const std::string &PcID, const std::string &CloudPath,
                                  const TCloudBackupPathInfo &Item) = 0;
};

// What the storage service (TMyCloudFileHandler) is asked by the folder
// operations: deleting a stored copy, and connecting back to a computer
// for a backup or a restore.
class TMyCloudFileService {
public:
  virtual ~TMyCloudFileService() = default;
  // Queues Path, which lies strictly inside OwnerFolder (an owner's folder
  // of a registered folder), for deletion beneath that folder.
  virtual void AddRemovePath(const std::string &OwnerFolder, const std::string &Path) = 0;
  virtual void ReceiveBackConnBackup(const std::string &PcID) = 0;
  virtual void ReceiveBackConnRestore(const std::string &PcID) = 0;
};

// Where the operations' store changes go.
class TCloudXmlPost {
public:
  virtual ~TCloudXmlPost() = default;
  virtual void Post(std::unique_ptr<TXmlChangeInfo> Change) = 0;
};

// The program's XML queue; a save follows soon.
class TCloudXmlQueue final : public TCloudXmlPost {
public:
  void Post(std::unique_ptr<TXmlChangeInfo> Change) override;
};

struct TMyCloudParts {
  TMyCloudInfo &Info;
  TCloudPathRows &Rows;
  TCloudXmlPost &Xml;
  TMyCloudEvents &Events;
  TMyCloudFileService &FileService;
  // The root of the drive with the most free space, where the default
  // folders go (MyHardDisk::getBiggestHardDisk).
  std::function<std::string()> BiggestDiskRoot;
};

class MyCloudPathUserApi {
public:
  // A path that cannot be a storage folder (relative, or the root) is
  // refused and not announced.
  static void AddItem(TMyCloudParts &Parts, const std::string &CloudPath);
  // The files stored in the folder stay on disk.
  static void RemoveItem(TMyCloudParts &Parts, const std::string &CloudPath);
  // A mobile device came online: the registered mobile box folder is
  // announced again, or "Vaultmoor.Mobile Box" is made and added at the
  // root of the biggest drive.
  static void AddMoblieBox(TMyCloudParts &Parts);
  // The first run: "Vaultmoor.Storage" at the root of the biggest drive.
  static void AddFirstItem(TMyCloudParts &Parts);
};

class MyCloudPcBackupAppApi {
public:
  // An owner completed a backup into the folder: recorded (and announced)
  // only when the folder is registered and the owner ID a plain name.
  static void AddItem(TMyCloudParts &Parts, const std::string &CloudPath,
                      const TCloudBackupPathInfo &Item);
  // The owner removed it: when the item was recorded, it is forgotten and
  // announced, and its copy and kept editions are queued for deletion when
  // both lie strictly inside the owner's folder.
  static void RemoveItem(TMyCloudParts &Parts, const std::string &CloudPath,
                         const std::string &OwnerID, const std::string &BackupPath);
};

class MyCloudPathAppApi {
public:
  static void AddBackConnBackup(TMyCloudParts &Parts, const std::string &PcID);
  static void AddBackConnRestore(TMyCloudParts &Parts, const std::string &PcID);
};

class MyCloudPcPathAppApi {
public:
  // A computer came online: it is told of each folder ("nb_aci") followed
  // by the items stored in it, owner by owner ("nb_ari"); a mobile device
  // only of the mobile box folder.
  static void PcOnline(TMyCloudParts &Parts, const std::string &PcID, bool IsIos);
};

} // namespace vm
