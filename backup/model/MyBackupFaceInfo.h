#pragma once
// The backup views without their widgets: the backup tree (destinations,
// their items, an item's failed files), the destination list of the Add
// Backup Items dialog, the computer list of the backup computer filter,
// the storage page and the backup tool bar's state. One TMyBackupFaceInfo
// owns them all; only the UI changes below edit them, on the UI thread.
// Every change finds its row by key and does nothing when it is missing.

#include "foundation/ChangeInfo.h"
#include "foundation/MyDatetime.h"
#include "foundation/ViewModel.h"

#include <cstdint>
#include <string>

namespace vm {

namespace BackupNodeType {
inline constexpr const char *LocalDes = "LocalDes";
inline constexpr const char *NetworkDes = "NetworkDes";
inline constexpr const char *Backup = "Backup";
inline constexpr const char *NetworkBackup = "NetworkBackup";
inline constexpr const char *ErrorItem = "ErrorItem";
} // namespace BackupNodeType

// The status an encrypted item shows while it has no usable password.
inline constexpr const char *BackupStatusPasswordMissing = "Password Missing";

// One row of the backup tree.
struct TVstBackupData {
  std::string ItemID;
  bool IsFile = false;
  bool IsCompleted = false;
  bool IsWrite = false;
  bool IsLackSpace = false;
  bool IsOnline = false;
  bool IsConnected = false;
  bool IsExist = false;
  bool IsDesBusy = false;
  int64_t AvailableSpace = -1;
  bool IsAutoSync = false;
  int32_t SyncTimeType = 0;
  int32_t SyncTimeValue = 0;
  int32_t ScheduleType = 0;
  int32_t ScheduleValue1 = 0;
  int32_t ScheduleValue2 = 0;
  TDateTime LastSyncTime;
  bool IsBackuping = false;
  std::string NextSyncTimeShow;
  bool IsSaveDeleted = false;
  int32_t SaveDeletedCount = 0;
  bool IsEncrypted = false;
  std::string PasswordHint;
  std::string IncludeFilterStr;
  std::string ExcludeFilterStr;
  int32_t FileCount = -1;
  int64_t ItemSize = 0;
  int64_t CompletedSize = 0;
  int32_t Percentage = 0;
  int64_t Speed = 0;
  int32_t AnalyizeCount = 0;
  std::string DeviceType;
  std::string MainName;
  std::string DesName;
  std::string NodeType;
  std::string NodeStatus;
  int32_t MainIcon = 0;
  // Hidden by the backup computer filter.
  bool IsHidden = false;
};

// One row of the dialog's destination list.
struct TNetworkDesData {
  std::string DesItemID;
  bool IsLocal = false;
  int32_t MainIcon = 0;
  int64_t AvailaleSpace = -1;
  bool IsOnline = false;
  std::string MainName;
  std::string DesName;
  bool IsChecked = false;
};

// One row of the backup computer filter.
struct TBackupPcFilterData {
  std::string DesItemID;
  std::string ComputerName;
  std::string Directory;
  bool IsOnline = false;
  int32_t MainIcon = 0;
  bool IsChecked = false;
};

// One row of the storage page.
struct TVstStorageData {
  std::string ItemID;
  int64_t ItemSize = -1;
  std::string ItemPath;
  std::string ShowName;
  int32_t ShowIcon = 0;
};

struct TBackupToolbarState {
  bool IsBackupItemShow = false;
  bool IsBackupAllVisible = false;
  bool IsExpandAllEnabled = false;
  bool IsCollapseEnabled = false;
  std::string SpeedHint;
  std::string SpeedCaption = "Speed";
  // The run buttons while the worker runs, pauses or stops; the widget
  // enables "Backup Selected" only with a selection as well.
  bool IsBackupSelectedEnabled = true;
  bool IsBackupStartVisible = false;
  bool IsBackupStopVisible = false;
};

// The owner of the backup views ("backup views" of start-up).
class TMyBackupFaceInfo {
public:
  explicit TMyBackupFaceInfo(const TClock &clock = TClock::System());

  const TClock &Clock;
  TViewTree<TVstBackupData> VstBackup;
  TViewTree<TNetworkDesData> VstNetworkDes;
  TViewTree<TBackupPcFilterData> VstBackupPcFilter;
  TViewTree<TVstStorageData> VstStorage;
  TBackupToolbarState Toolbar;

  static void Install(TMyBackupFaceInfo *views);
  static TMyBackupFaceInfo *Installed();
};

// Texts and icons of the backup rows.
class VstBackupUtil {
public:
  static std::string getDesStatus(const TVstBackupData &data);
  static std::string getBackupStatus(const TVstBackupData &data);
  // "Manual" for schedule type 0, else the next run as "mm-dd  hh:nn".
  static std::string getNextSyncTimeShow(const TVstBackupData &data,
                                         const TClock &clock = TClock::System());
};

class DesItemFaceUtil {
public:
  static int32_t ReadPcIcon(bool IsOnline, bool IsLanPc, const std::string &DeviceType);
};

class FrmNetworkDesUtil {
public:
  static int32_t ReadIcon(bool IsOnline, bool IsLanPc);
  static int32_t ReadFilterIcon(bool IsOnline, bool IsLanPc);
  static int32_t ReadHeight(bool IsOnline);
};

// ---- backup tree: destinations ---------------------------------------------

class TDesItemWriteFace : public TFaceChangeInfo {
public:
  explicit TDesItemWriteFace(std::string desItemID) : DesItemID(std::move(desItemID)) {}
  const std::string &getDesItemID() const { return DesItemID; }

protected:
  std::string DesItemID;
};

class TDesItemAddFace : public TDesItemWriteFace {
public:
  using TDesItemWriteFace::TDesItemWriteFace;
  void SetAvailableSpace(int64_t value) { AvailableSpace = value; }
  void Update() override;

protected:
  // Where a new node goes among the top-level nodes.
  virtual int getNewPosition(const TViewTree<TVstBackupData> &tree) = 0;
  virtual void FillNewNode(TVstBackupData &data) = 0;
  virtual void RefreshNode(TVstBackupData &data) = 0;
  int64_t AvailableSpace = -1;
};

class TDesItemAddLocalFace final : public TDesItemAddFace {
public:
  using TDesItemAddFace::TDesItemAddFace;

protected:
  int getNewPosition(const TViewTree<TVstBackupData> &tree) override;
  void FillNewNode(TVstBackupData &data) override;
  void RefreshNode(TVstBackupData &) override {}
};

class TDesItemAddNetworkFace final : public TDesItemAddFace {
public:
  using TDesItemAddFace::TDesItemAddFace;
  void SetPcInfo(std::string pcName, std::string path, bool isOnline, bool isLan,
                 std::string deviceType);

protected:
  int getNewPosition(const TViewTree<TVstBackupData> &tree) override;
  void FillNewNode(TVstBackupData &data) override;
  void RefreshNode(TVstBackupData &data) override;

private:
  std::string PcName, Path, DeviceType;
  bool IsOnline = false, IsLan = true;
};

class TDesItemRemoveFace final : public TDesItemWriteFace {
public:
  using TDesItemWriteFace::TDesItemWriteFace;
  void Update() override;
};

class TDesItemSetAvailableSpaceFace final : public TDesItemWriteFace {
public:
  using TDesItemWriteFace::TDesItemWriteFace;
  void SetAvailableSpace(int64_t value) { AvailableSpace = value; }
  void Update() override;

private:
  int64_t AvailableSpace = -1;
};

// Sets one flag of a destination node.
class TDesItemSetFlagFace : public TDesItemWriteFace {
public:
  void Update() override;

protected:
  TDesItemSetFlagFace(std::string desItemID, bool TVstBackupData::*flag, bool value)
      : TDesItemWriteFace(std::move(desItemID)), Flag(flag), Value(value) {}

private:
  bool TVstBackupData::*Flag;
  bool Value;
};

#define VM_DES_FLAG_FACE(Name, Field)                                                     \
  class Name final : public TDesItemSetFlagFace {                                         \
  public:                                                                                 \
    Name(std::string desItemID, bool value)                                               \
        : TDesItemSetFlagFace(std::move(desItemID), &TVstBackupData::Field, value) {}     \
  };
VM_DES_FLAG_FACE(TDesItemSetIsExistFace, IsExist)
VM_DES_FLAG_FACE(TDesItemSetIsWriteFace, IsWrite)
VM_DES_FLAG_FACE(TDesItemSetIsLackSpaceFace, IsLackSpace)
VM_DES_FLAG_FACE(TDesItemSetIsConnectedFace, IsConnected)
#undef VM_DES_FLAG_FACE

class TDesItemSetPcIsOnlineFace final : public TFaceChangeInfo {
public:
  TDesItemSetPcIsOnlineFace(std::string desPcID, bool isOnline, bool isLanPc)
      : DesPcID(std::move(desPcID)), IsOnline(isOnline), IsLanPc(isLanPc) {}
  void Update() override;

private:
  std::string DesPcID;
  bool IsOnline, IsLanPc;
};

// ---- backup tree: items ----------------------------------------------------

class TBackupItemWriteFace : public TDesItemWriteFace {
public:
  TBackupItemWriteFace(std::string desItemID, std::string backupPath)
      : TDesItemWriteFace(std::move(desItemID)), BackupPath(std::move(backupPath)) {}

protected:
  // Edits the item node; nothing when it is missing.
  void EditItem(const std::function<void(TVstBackupData &)> &edit);
  std::string BackupPath;
};

class TBackupItemAddFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  // The row's option and space values; the tree keeps its own flags.
  void SetValues(const TVstBackupData &values) { Values = values; }
  void Update() override;

private:
  TVstBackupData Values;
};

class TBackupItemRemoveFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void Update() override;
};

class TBackupItemSetScheduleFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void SetSchduleInfo(int32_t type, int32_t value1, int32_t value2) {
    SchduleType = type;
    SchduleValue1 = value1;
    SchduleValue2 = value2;
  }
  void Update() override;

private:
  int32_t SchduleType = 0, SchduleValue1 = 0, SchduleValue2 = 0;
};

class TBackupItemSetEncryptInfoFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void SetEncryptInfo(bool isEncrypt, std::string passwordHint) {
    IsEncrypt = isEncrypt;
    PasswordHint = std::move(passwordHint);
  }
  void Update() override;

private:
  bool IsEncrypt = false;
  std::string PasswordHint;
};

class TBackupItemSetRecycleFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void SetDeleteInfo(bool isKeepDeleted, int32_t keepEditionCount) {
    IsKeepDeleted = isKeepDeleted;
    KeepEditionCount = keepEditionCount;
  }
  void Update() override;

private:
  bool IsKeepDeleted = false;
  int32_t KeepEditionCount = 0;
};

class TBackupItemSetFilterFace : public TBackupItemWriteFace {
public:
  void SetFilterStr(std::string value) { FilterStr = std::move(value); }
  void Update() override;

protected:
  TBackupItemSetFilterFace(std::string desItemID, std::string backupPath,
                           std::string TVstBackupData::*field)
      : TBackupItemWriteFace(std::move(desItemID), std::move(backupPath)), Field(field) {}

private:
  std::string TVstBackupData::*Field;
  std::string FilterStr;
};

class TBackupItemSetIncludeFilterFace final : public TBackupItemSetFilterFace {
public:
  TBackupItemSetIncludeFilterFace(std::string desItemID, std::string backupPath)
      : TBackupItemSetFilterFace(std::move(desItemID), std::move(backupPath),
                                 &TVstBackupData::IncludeFilterStr) {}
};

class TBackupItemSetExcludeFilterFace final : public TBackupItemSetFilterFace {
public:
  TBackupItemSetExcludeFilterFace(std::string desItemID, std::string backupPath)
      : TBackupItemSetFilterFace(std::move(desItemID), std::move(backupPath),
                                 &TVstBackupData::ExcludeFilterStr) {}
};

class TBackupItemSetStatusFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void SetBackupItemStatus(std::string value) { BackupItemStatus = std::move(value); }
  void Update() override;

private:
  std::string BackupItemStatus;
};

// Clears the missing-password status once a password is set; any other
// status stays.
class TBackupItemClearPasswordMissingFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void Update() override;
};

// ---- the dialog's destination list ------------------------------------------

class TFrmNetworkDesWrite : public TFaceChangeInfo {
public:
  explicit TFrmNetworkDesWrite(std::string desItemID) : DesItemID(std::move(desItemID)) {}

protected:
  std::string DesItemID;
};

class TFrmLocalDesAdd final : public TFrmNetworkDesWrite {
public:
  using TFrmNetworkDesWrite::TFrmNetworkDesWrite;
  void SetAvailableSpace(int64_t value) { AvailableSpace = value; }
  void SetShowName(std::string value) { ShowName = std::move(value); }
  void SetIsSelect(bool value) { IsSelect = value; }
  void Update() override;

private:
  int64_t AvailableSpace = -1;
  std::string ShowName;
  bool IsSelect = false;
};

class TFrmNetworkDesAdd final : public TFrmNetworkDesWrite {
public:
  using TFrmNetworkDesWrite::TFrmNetworkDesWrite;
  void SetAvailableSpace(int64_t value) { AvailableSpace = value; }
  void SetNetworkInfo(std::string mainName, std::string desName, bool isOnline, bool isLanPc);
  void Update() override;

private:
  int64_t AvailableSpace = -1;
  std::string MainName, DesName;
  bool IsOnline = false, IsLanPc = true;
};

class TFrmNetworkSetAvailableSpace final : public TFrmNetworkDesWrite {
public:
  using TFrmNetworkDesWrite::TFrmNetworkDesWrite;
  void SetAvaialbleSpace(int64_t value) { AvaialbleSpace = value; }
  void Update() override;

private:
  int64_t AvaialbleSpace = -1;
};

class TFrmNetworkDesRemove final : public TFrmNetworkDesWrite {
public:
  using TFrmNetworkDesWrite::TFrmNetworkDesWrite;
  void Update() override;
};

class TFrmNetworkDesIsOnline final : public TFaceChangeInfo {
public:
  TFrmNetworkDesIsOnline(std::string desPcID, bool isOnline, bool isLanPc)
      : DesPcID(std::move(desPcID)), IsOnline(isOnline), IsLanPc(isLanPc) {}
  void Update() override;

private:
  std::string DesPcID;
  bool IsOnline, IsLanPc;
};

// ---- the backup computer filter ---------------------------------------------

class TFrmBackupPcFilterAdd final : public TFaceChangeInfo {
public:
  explicit TFrmBackupPcFilterAdd(std::string desItemID) : DesItemID(std::move(desItemID)) {}
  void SetPcInfo(std::string pcName, std::string directory, bool isOnline) {
    PcName = std::move(pcName);
    Directory = std::move(directory);
    IsOnline = isOnline;
  }
  void Update() override;

private:
  std::string DesItemID, PcName, Directory;
  bool IsOnline = false;
};

class TFrmBackupPcFilterRemove final : public TFaceChangeInfo {
public:
  explicit TFrmBackupPcFilterRemove(std::string desItemID) : DesItemID(std::move(desItemID)) {}
  void Update() override;

private:
  std::string DesItemID;
};

class TFrmBackupPcFilterIsOnline final : public TFaceChangeInfo {
public:
  TFrmBackupPcFilterIsOnline(std::string desPcID, bool isOnline)
      : DesPcID(std::move(desPcID)), IsOnline(isOnline) {}
  void Update() override;

private:
  std::string DesPcID;
  bool IsOnline;
};

// ---- speed limit on the tool bar --------------------------------------------

class TBackupSpeedLimitFace final : public TFaceChangeInfo {
public:
  TBackupSpeedLimitFace(bool isLimit, int64_t limitSpeed)
      : IsLimit(isLimit), LimitSpeed(limitSpeed) {}
  void Update() override;

private:
  bool IsLimit;
  int64_t LimitSpeed;
};

class TMainBackupSpeedLimitFace final : public TFaceChangeInfo {
public:
  explicit TMainBackupSpeedLimitFace(bool isLimit) : IsLimit(isLimit) {}
  void Update() override;

private:
  bool IsLimit;
};

// ---- storage page -----------------------------------------------------------

namespace StorageRoot {
inline constexpr const char *MyComputer = "MyComputer";
inline constexpr const char *NetworkComputer = "NetworkComputer";
} // namespace StorageRoot

class TVstStorageAddFace final : public TFaceChangeInfo {
public:
  TVstStorageAddFace(std::string itemID, std::string showName)
      : ItemID(std::move(itemID)), ShowName(std::move(showName)) {}
  void Update() override;

private:
  std::string ItemID, ShowName;
};

class TVstStorageChildAddFace final : public TFaceChangeInfo {
public:
  TVstStorageChildAddFace(std::string itemID, std::string childItemID, std::string showName,
                          int64_t itemSize)
      : ItemID(std::move(itemID)), ChildItemID(std::move(childItemID)),
        ShowName(std::move(showName)), ItemSize(itemSize) {}
  void Update() override;

private:
  std::string ItemID, ChildItemID, ShowName;
  int64_t ItemSize;
};

// Posts the storage page's changes; any thread.
class StorageApi {
public:
  static void Add(const std::string &ItemID, const std::string &ShowName);
  static void AddMyComputer(const std::string &Path, const std::string &ShowName, int64_t Size);
  static void AddNetworkComputer(const std::string &Path, const std::string &ShowName,
                                 int64_t Size);
  // The two top rows, as start-up makes them.
  static void AddRoots();
};

} // namespace vm
