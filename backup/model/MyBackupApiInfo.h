#pragma once
// The backup operations on destinations and items: the only way to add,
// change and remove them. Each operation makes a handle, gives it its key
// and values and runs its Update, which takes these steps in this order:
// the model (one access object, so one hold of the data lock), the views
// (UI changes posted to the UI queue), the store (XML changes posted to the
// XML queue) and, where the domain has one, the announcement. The read
// handles of the start-up read run the model and view steps only, so
// reading the store never writes it back.

#include "backup/model/FileBaseInfo.h"
#include "foundation/MyDatetime.h"

#include <cstdint>
#include <string>

namespace vm {

// ---- parameter records ------------------------------------------------------

struct TBackupScheduleParams {
  std::string DesItemID;
  std::string BackupPath;
  int32_t ScheduleType = 0;
  int32_t ScheduleValue1 = 0;
  int32_t ScheduleValue2 = 0;
};

struct TBackupEncryptParams {
  std::string DesItemID;
  std::string BackupPath;
  bool IsEncrypt = false;
  std::string Password;
  std::string PasswordHint;
};

struct TBackupSaveDeletedParams {
  std::string DesItemID;
  std::string BackupPath;
  bool IsSaveDeleted = false;
  int32_t SaveDeletedEdition = 0;
};

struct TBackupSetSendEmailParams {
  std::string DesItemID;
  std::string BackupPath;
  bool IsSendEmail = false;
  std::string EmailAddress;
};

// ---- handles ----------------------------------------------------------------

class TDesItemWriteHandle {
public:
  explicit TDesItemWriteHandle(std::string desItemID) : DesItemID(std::move(desItemID)) {}
  virtual ~TDesItemWriteHandle() = default;

protected:
  std::string DesItemID;
};

class TDesItemReadLocalHandle : public TDesItemWriteHandle {
public:
  using TDesItemWriteHandle::TDesItemWriteHandle;
  virtual void Update();

protected:
  void AddToInfo();
  virtual void AddToFace();
  virtual bool getIsSelect() { return false; }
};

class TDesItemAddLocalHandle final : public TDesItemReadLocalHandle {
public:
  using TDesItemReadLocalHandle::TDesItemReadLocalHandle;
  void Update() override;

protected:
  bool getIsSelect() override { return true; }

private:
  void AddToXml();
  void AddToEvent();
};

class TDesItemReadNetworkHandle : public TDesItemWriteHandle {
public:
  using TDesItemWriteHandle::TDesItemWriteHandle;
  void SetIsOnline(bool value) { IsOnline = value; }
  void SetAvailableSpace(int64_t value) { AvailableSpace = value; }
  virtual void Update();

protected:
  void AddToInfo();
  void AddToFace();
  bool IsOnline = false;
  int64_t AvailableSpace = -1;
};

class TDesItemAddNetworkHandle final : public TDesItemReadNetworkHandle {
public:
  using TDesItemReadNetworkHandle::TDesItemReadNetworkHandle;
  void Update() override;

private:
  void AddToXml();
};

class TDesItemRemoveHandle : public TDesItemWriteHandle {
public:
  using TDesItemWriteHandle::TDesItemWriteHandle;
  virtual void Update();

protected:
  void RemoveFromInfo();
  virtual void RemoveFromFace();
  void RemoveFromXml();
  virtual void RemoveFromEvent() {}
};

class TDesItemRemoveLocalHandle final : public TDesItemRemoveHandle {
public:
  using TDesItemRemoveHandle::TDesItemRemoveHandle;

protected:
  void RemoveFromFace() override;
  void RemoveFromEvent() override;
};

class TDesItemRemoveNetworkHandle final : public TDesItemRemoveHandle {
public:
  using TDesItemRemoveHandle::TDesItemRemoveHandle;

protected:
  void RemoveFromFace() override;
};

class TBackupItemWriteHandle : public TDesItemWriteHandle {
public:
  using TDesItemWriteHandle::TDesItemWriteHandle;
  void SetBackupPath(std::string value) { BackupPath = std::move(value); }

protected:
  std::string BackupPath;
};

class TBackupItemReadHandle : public TBackupItemWriteHandle {
public:
  using TBackupItemWriteHandle::TBackupItemWriteHandle;
  void SetIsFile(bool value) { IsFile = value; }
  void SetIsCompleted(bool value) { IsCompleted = value; }
  void SetIsBackupNow(bool value) { IsBackupNow = value; }
  void SetAutoSyncInfo(bool isAutoSync, TDateTime lastSyncTime) {
    IsAutoSync = isAutoSync;
    LastSyncTime = lastSyncTime;
  }
  void SetSyncTimeInfo(int32_t type, int32_t value) {
    SyncTimeType = type;
    SyncTimeValue = value;
  }
  void SetScheduleInfo(int32_t type, int32_t value1, int32_t value2) {
    ScheduleType = type;
    ScheduleValue1 = value1;
    ScheduleValue2 = value2;
  }
  void SetDeleteInfo(bool isKeepDeleted, int32_t keepEditionCount) {
    IsKeepDeleted = isKeepDeleted;
    KeepEditionCount = keepEditionCount;
  }
  void SetEncryptInfo(bool isEncrypt, std::string password, std::string passwordHint) {
    IsEncrypt = isEncrypt;
    Password = std::move(password);
    PasswordHint = std::move(passwordHint);
  }
  void SetSpaceInfo(int32_t fileCount, int64_t itemSize, int64_t completedSize) {
    FileCount = fileCount;
    ItemSize = itemSize;
    CompletedSize = completedSize;
  }
  virtual void Update();

protected:
  void AddToInfo();
  void AddToFace();

  bool IsFile = false, IsCompleted = false, IsBackupNow = false, IsAutoSync = false;
  int32_t SyncTimeType = 0, SyncTimeValue = 0;
  TDateTime LastSyncTime;
  int32_t ScheduleType = 0, ScheduleValue1 = 0, ScheduleValue2 = 0;
  bool IsEncrypt = false;
  std::string Password, PasswordHint;
  bool IsKeepDeleted = false;
  int32_t KeepEditionCount = 0;
  int32_t FileCount = -1;
  int64_t ItemSize = 0, CompletedSize = 0;
  // Never set by an operation: stay off and empty.
  bool IsSendEmail = false;
  std::string EmailAddress;
};

class TBackupItemAddHandle final : public TBackupItemReadHandle {
public:
  using TBackupItemReadHandle::TBackupItemReadHandle;
  void Update() override;

private:
  void AddToXml();
};

class TBackupItemRemoveHandle : public TBackupItemWriteHandle {
public:
  using TBackupItemWriteHandle::TBackupItemWriteHandle;
  void SetIsDelete(bool value) { IsDelete = value; }
  void Update();

protected:
  virtual void RemoveFromStoragePage() = 0;
  virtual void RemoveFromEvent() = 0;
  bool IsDelete = false;
};

class TBackupItemRemoveLocalHandle final : public TBackupItemRemoveHandle {
public:
  using TBackupItemRemoveHandle::TBackupItemRemoveHandle;

protected:
  // The Storage page lists only copies kept by other computers.
  void RemoveFromStoragePage() override {}
  void RemoveFromEvent() override;
};

class TBackupItemRemoveNetworkHandle final : public TBackupItemRemoveHandle {
public:
  using TBackupItemRemoveHandle::TBackupItemRemoveHandle;

protected:
  void RemoveFromStoragePage() override;
  void RemoveFromEvent() override;
};

// Include or exclude rules of an item: the read variant sets the model and
// the view, the set variant also the store.
class TBackupItemFilterReadHandle : public TBackupItemWriteHandle {
public:
  void SetFilterList(TFileFilterList list) { FilterList = std::move(list); }
  virtual void Update();

protected:
  TBackupItemFilterReadHandle(std::string desItemID, bool isInclude)
      : TBackupItemWriteHandle(std::move(desItemID)), IsInclude(isInclude) {}
  void SetToInfo();
  void SetToFace();
  void SetToXml();
  bool IsInclude;
  TFileFilterList FilterList;
};

class TBackupItemIncludeFilterReadHandle : public TBackupItemFilterReadHandle {
public:
  explicit TBackupItemIncludeFilterReadHandle(std::string desItemID)
      : TBackupItemFilterReadHandle(std::move(desItemID), true) {}
};

class TBackupItemExcludeFilterReadHandle : public TBackupItemFilterReadHandle {
public:
  explicit TBackupItemExcludeFilterReadHandle(std::string desItemID)
      : TBackupItemFilterReadHandle(std::move(desItemID), false) {}
};

class TBackupItemIncludeFilterSetHandle final : public TBackupItemIncludeFilterReadHandle {
public:
  using TBackupItemIncludeFilterReadHandle::TBackupItemIncludeFilterReadHandle;
  void Update() override;
};

class TBackupItemExcludeFilterSetHandle final : public TBackupItemExcludeFilterReadHandle {
public:
  using TBackupItemExcludeFilterReadHandle::TBackupItemExcludeFilterReadHandle;
  void Update() override;
};

// A resume mark read at start-up: model only.
class TBackupContinusReadHandle : public TBackupItemWriteHandle {
public:
  using TBackupItemWriteHandle::TBackupItemWriteHandle;
  void SetFileInfo(std::string filePath, int64_t fileSize, TDateTime fileTime) {
    FilePath = std::move(filePath);
    FileSize = fileSize;
    FileTime = fileTime;
  }
  virtual void Update();

protected:
  std::string FilePath;
  int64_t FileSize = 0;
  TDateTime FileTime;
};

class TBackupSpeedLimitReadHandle {
public:
  virtual ~TBackupSpeedLimitReadHandle() = default;
  // A limit that is on counts at least 1 of its unit: 0 or less would
  // otherwise mean no limit at all, or a negative one.
  void SetLimitInfo(bool isLimit, int32_t limitType, int32_t limitValue) {
    IsLimit = isLimit;
    LimitType = limitType;
    LimitValue = isLimit && limitValue <= 0 ? 1 : limitValue;
  }
  virtual void Update();

protected:
  void SetToInfo();
  void SetToFace();
  bool IsLimit = false;
  int32_t LimitType = 0, LimitValue = 0;
};

class TBackupSpeedLimitHandle final : public TBackupSpeedLimitReadHandle {
public:
  void Update() override;
};

// ---- operations -------------------------------------------------------------

// The Storage page's "My Backups stored on Network Computer": one entry
// per destination computer and source path, named after that computer and
// counting the item's copies on its destinations there.
class BackupItemStorageUtil {
public:
  // The item's copy on a network destination, at its size now; nothing
  // for an item of a local destination.
  static void ShowCopy(const std::string &DesItemID, const std::string &BackupPath, int64_t Size);
  static void RemoveCopy(const std::string &DesItemID, const std::string &BackupPath);
  static std::string getEntryID(const std::string &DesItemID, const std::string &BackupPath);
  static std::string getShowName(const std::string &PcName);
};

class DesItemUserApi {
public:
  static void AddLocalItem(const std::string &DesItemID);
  static void RemoveLocalItem(const std::string &DesItemID);
  static void RemoveNetworkItem(const std::string &DesItemID);
  // The dialog's "Remove": the local or the network operation by the kind
  // of the row.
  static void RemoveItem(const std::string &DesItemID, bool IsLocal);
  // Starts every item of the destination that is not running, in list
  // order (MyBackupRunApiInfo.cpp).
  static void BackupSelectItem(const std::string &DesItemID);
};

class DesItemAppApi {
public:
  // A storage folder announced by another computer; ignored when its path
  // is empty, too long or holds control characters.
  static void AddNetworkItem(const std::string &DesItemID, int64_t AvailableSpace);
  static void SetIsExist(const std::string &DesItemID, bool IsExist);
  static void SetIsWrite(const std::string &DesItemID, bool IsWrite);
  static void SetIsLackSpace(const std::string &DesItemID, bool IsLackSpace);
  static void SetIsConnected(const std::string &DesItemID, bool IsConnected);
  static void SetLocalAvaialbleSpace(const std::string &DesItemID, int64_t AvailableSpace);
  static void SetNetworkAvaialbleSpace(const std::string &DesItemID, int64_t AvailableSpace);
  static void SetNetworkPcIsOnline(const std::string &DesPcID, bool IsOnline);
  // The file system a local destination's folder is on, kept from the first
  // job that wrote there; empty forgets it.
  static void SetFileSystemID(const std::string &DesItemID, const std::string &FileSystemID);

  static constexpr size_t MaxRemotePathLength = 4096;
  // Empty, longer than MaxRemotePathLength characters or holding a control
  // character.
  static bool getIsBadRemotePath(const std::string &Path);
};

class BackupItemUserApi {
public:
  // False (nothing changes) when the destination holds that source already:
  // the settings of a second job for it would never apply.
  static bool AddItem(const std::string &DesItemID, const std::string &BackupPath,
                      const TBackupConfigInfo &BackupConfigInfo);
  static void RemoveLocalItem(const std::string &DesItemID, const std::string &BackupPath,
                              bool IsDelete);
  static void RemoveNetworkItem(const std::string &DesItemID, const std::string &BackupPath,
                                bool IsDelete);
  static void SetIsBackupNow(const std::string &DesItemID, const std::string &BackupPath,
                             bool IsBackupNow);
  static void SetScheduleInfo(const TBackupScheduleParams &Params);
  static void SetEncryptInfo(const TBackupEncryptParams &Params);
  static void SetSaveDeletedInfo(const TBackupSaveDeletedParams &Params);
  static void SetSendEmailInfo(const TBackupSetSendEmailParams &Params);
  static void SetIncludeFilterList(const std::string &DesItemID, const std::string &BackupPath,
                                   const TFileFilterList &FilterList);
  static void SetExcludeFilterList(const std::string &DesItemID, const std::string &BackupPath,
                                   const TFileFilterList &FilterList);
  // Starting items (MyBackupRunApiInfo.cpp): one item, unless it runs;
  // every back-up-now item, local destinations first.
  static void BackupSelectItem(const std::string &DesItemID, const std::string &BackupPath);
  static void BackupAllItem();
};

class BackupSpeedApi {
public:
  static void SetLimit(bool IsLimit, int32_t LimitType, int32_t LimitValue);
};

// An encrypted item whose password is empty (a stored password that did
// not decode) must not run: the start of a backup asks this first.
class BackupItemPasswordUtil {
public:
  static bool getIsPasswordMissing(const std::string &DesItemID, const std::string &BackupPath);
};

} // namespace vm
