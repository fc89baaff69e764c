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
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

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
  // Links the last whole scan did not follow.
  int32_t LinksNotFollowed = 0;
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

// One copy a storage page entry counts: the destination that holds it and
// the source path it is a copy of.
struct TStorageCopyKey {
  std::string DesItemID;
  std::string BackupPath;
  auto operator<=>(const TStorageCopyKey &) const = default;
};

// The copies of one storage page entry with the size each last had. An
// unknown (negative) size counts as nothing.
class TStorageCopySizes {
public:
  // Adds the copy or replaces its size and state.
  void Set(const TStorageCopyKey &Key, int64_t Size, bool IsIncomplete = false);
  void Remove(const TStorageCopyKey &Key);
  // Removes every copy the destination holds.
  void RemoveDes(const std::string &DesItemID);
  bool HasDes(const std::string &DesItemID) const;
  // Whether a copy lies on a destination of that computer.
  bool HasPc(const std::string &PcID) const;
  bool IsEmpty() const { return Sizes.empty(); }
  int64_t Total() const;
  // Copies whose job is not completed.
  int IncompleteCount() const { return static_cast<int>(Incomplete.size()); }

private:
  std::map<TStorageCopyKey, int64_t> Sizes;
  std::set<TStorageCopyKey> Incomplete;
};

class StorageUtil {
public:
  // What an entry's name is followed by while copies of it are incomplete.
  static std::string getIncompleteMark(const TStorageCopySizes &Copies);
};

// One row of the storage page. An entry's size is the sum of its copies'.
struct TVstStorageData {
  std::string ItemID;
  int64_t ItemSize = -1;
  std::string ItemPath;
  std::string ShowName;
  int32_t ShowIcon = 0;
  TStorageCopySizes Copies;
};

// Indexes of the shared icon list that the backup views name. Below
// FileIconBase: the main window's own images (0 offline computer, 3 and 4
// filter computers, 7 iPhone, 8 Mac, 9 this computer, 10 network shared
// folder, 11 LAN computer, 12 Internet computer); above it one family per
// base: file icons, backup-status icons and transfer icons.
namespace BackupImage {
inline constexpr int32_t FileIconBase = 100;
inline constexpr int32_t File = FileIconBase + 0;
inline constexpr int32_t Folder = FileIconBase + 1;
inline constexpr int32_t BackupStatusBase = 200;
inline constexpr int32_t FileIncompleted = BackupStatusBase + 0;
inline constexpr int32_t FileCompleted = BackupStatusBase + 2;
inline constexpr int32_t TransActionBase = 300;
inline constexpr int32_t Waiting = TransActionBase + 0;
inline constexpr int32_t LoadedError = TransActionBase + 3;
inline constexpr int32_t UpLoading = TransActionBase + 7;
inline constexpr int32_t Analyze = TransActionBase + 8;
inline constexpr int32_t NetworkSpace = TransActionBase + 15;
} // namespace BackupImage

// The backup tool bar. The selection-dependent buttons follow the backup
// tree's selection and focused row, the run buttons the backup handler.
struct TBackupToolbarState {
  bool IsBackupItemShow = false;
  bool IsBackupAllVisible = false;
  bool IsExpandAllEnabled = false;
  bool IsCollapseEnabled = false;
  // The "Visible" values say whether a command applies now; the bar shows
  // every button and disables the ones that do not apply.
  bool IsBackupSelectedEnabled = false;
  bool IsBackupStopVisible = false;
  bool IsBackupStopEnabled = false;
  bool IsBackupStartVisible = false;
  bool IsRemoveEnabled = false;
  // "Job Settings".
  bool IsOptionsEnabled = false;
  bool IsShowLogEnabled = false;
  bool IsExplorerEnabled = false;
  std::string SpeedHint;
  std::string SpeedCaption = "Speed";
};

// The status line and progress of the backup-log window.
struct TBackupLogState {
  bool IsProgressTimerOn = false;
  bool IsStatusVisible = false;
  std::string StatusText;
  bool IsProgressVisible = false;
  bool IsProgressNormalStyle = true;
  // Cleared when the window is to close.
  bool IsWindowVisible = true;
};

// What the job-finished notice shows.
struct THintParams {
  std::string DesItemID;
  std::string BackupPath;
  std::string BackupTo;
  int32_t TotalBackup = 0;
  std::vector<std::string> BackupFileList;
};

// Told on the UI thread when the tool bar or the log window's state changed.
class TBackupStateListener {
public:
  virtual ~TBackupStateListener() = default;
  virtual void ToolbarChanged() {}
  virtual void LogStateChanged() {}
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
  TBackupLogState BackupLog;

  // Set by the main window; unset, hints count as off and nothing is shown.
  std::function<bool()> IsShowHint;
  std::function<void(const THintParams &)> ShowBackupCompleted;
  std::function<void(int page)> EnterMainPage;
  // Makes the main window's Storage page button visible.
  std::function<void()> ShowStorageBtn;
  // Whether the Backup page's computer filter has the destination chosen;
  // set while the filter lives. Unset, nothing is chosen.
  std::function<bool(const std::string &DesItemID)> IsPcFilterChecked;

  // The backup tree's selection as its widget reports it: whether any row
  // is selected and the keys of the focused row from the top (empty: none).
  void SetBackupSelection(bool hasSelection, std::vector<std::string> focusedPath);
  const std::vector<std::string> &getFocusedPath() const { return FocusedPath; }
  // Applies the selection rules to the tool bar and tells the listeners.
  void RefreshSelectionButtons();
  // The rule of "Run This Job" alone: a selection and a focused job row
  // that is not running.
  bool getIsRunSelectedAllowed() const;
  // "Run All Jobs" shows while any destination holds an item.
  void RefreshBackupItemShow();

  // The Backup page's computer filter: "Online" (the default), "Group" or
  // "All". A local destination always shows; a network one shows under
  // "Online" while its computer is online, under "Group" while it is
  // chosen in the filter dialog (IsPcFilterChecked), under "All" always.
  static constexpr const char *PcFilterOnline = "Online";
  static constexpr const char *PcFilterGroup = "Group";
  static constexpr const char *PcFilterAll = "All";
  void SetBackupPcFilter(std::string Filter);
  const std::string &getBackupPcFilter() const { return BackupPcFilter; }
  bool getBackupPcIsShow(const TVstBackupData &Des) const;
  // Shows or hides every destination row by the filter.
  void RefreshBackupShowNode();

  void AddListener(TBackupStateListener *listener);
  void RemoveListener(TBackupStateListener *listener);
  void NotifyToolbar();
  void NotifyLogState();

  static void Install(TMyBackupFaceInfo *views);
  static TMyBackupFaceInfo *Installed();

private:
  bool HasSelection = false;
  std::vector<std::string> FocusedPath;
  std::string BackupPcFilter = PcFilterOnline;
  std::vector<TBackupStateListener *> Listeners;
};

// Texts and icons of the backup rows.
class VstBackupUtil {
public:
  static std::string getDesStatus(const TVstBackupData &data);
  static int32_t getDesStatusIcon(const TVstBackupData &data);
  // The run's status, and how many links the last scan did not follow.
  static std::string getBackupStatus(const TVstBackupData &data);
  static std::string getRunStatus(const TVstBackupData &data);
  // "3 links not followed"; empty for none.
  static std::string getLinksNotFollowedText(int32_t Count);
  static int32_t getBackupStatusIcon(const TVstBackupData &data);
  // NextSyncTimeShow while automatic re-sync is on, the item is not running
  // and its last run completed; else empty.
  static std::string getNextBackupText(const TVstBackupData &data);
  // "Manual" for schedule type 0, else the next run as "mm-dd  hh:nn".
  static std::string getNextSyncTimeShow(const TVstBackupData &data,
                                         const TClock &clock = TClock::System());
  static bool getIsBackupNode(const std::string &NodeType);
  static bool getIsDesNode(const std::string &NodeType);
  // The HTML hint of an item node; empty for any other node.
  static std::string getBackupHintStr(const TViewTree<TVstBackupData> &tree,
                                      const TViewNode *node,
                                      const TClock &clock = TClock::System());
};

// The hint of one item node. Every value is escaped; only the filter texts,
// which are HTML rows of escaped lines already, go in as they are.
class TBackupNodeGetHintStr {
public:
  // What a "Not Exist" row of the hint names: the item's source, or its
  // destination.
  static constexpr const char *MissingSourceText = "The source file or folder is missing";
  static constexpr const char *MissingDesText = "The backup destination is missing";

  TBackupNodeGetHintStr(const TVstBackupData &nodeData, const TVstBackupData *desData,
                        const TClock &clock)
      : NodeData(nodeData), DesData(desData), Clock(clock) {}
  std::string get() const;

private:
  const TVstBackupData &NodeData;
  const TVstBackupData *DesData;
  const TClock &Clock;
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

class TDesItemRefreshSyncFace final : public TFaceChangeInfo {
public:
  void Update() override;
};

// Sets one flag of an item node.
class TBackupItemSetFlagFace : public TBackupItemWriteFace {
public:
  void Update() override;

protected:
  TBackupItemSetFlagFace(std::string desItemID, std::string backupPath,
                         bool TVstBackupData::*flag, bool value)
      : TBackupItemWriteFace(std::move(desItemID), std::move(backupPath)), Flag(flag),
        Value(value) {}

private:
  bool TVstBackupData::*Flag;
  bool Value;
};

#define VM_ITEM_FLAG_FACE(Name, Field)                                                    \
  class Name final : public TBackupItemSetFlagFace {                                      \
  public:                                                                                 \
    Name(std::string desItemID, std::string backupPath, bool value)                       \
        : TBackupItemSetFlagFace(std::move(desItemID), std::move(backupPath),             \
                                 &TVstBackupData::Field, value) {}                        \
  };
VM_ITEM_FLAG_FACE(TBackupItemSetIsExistFace, IsExist)
VM_ITEM_FLAG_FACE(TBackupItemSetIsCompletedFace, IsCompleted)
VM_ITEM_FLAG_FACE(TBackupItemSetIsDesBusyFace, IsDesBusy)
VM_ITEM_FLAG_FACE(TBackupItemSetIsBackupingFace, IsBackuping)
#undef VM_ITEM_FLAG_FACE

class TBackupItemSetSpeedFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void SetSpeed(int64_t value) { Speed = value; }
  void Update() override;

private:
  int64_t Speed = 0;
};

class TBackupItemSetAnalyizeCountFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void SetAnalyizeCount(int32_t value) { AnalyizeCount = value; }
  void Update() override;

private:
  int32_t AnalyizeCount = 0;
};

class TBackupItemSetLinksNotFollowedFace final : public TBackupItemWriteFace {
public:
  TBackupItemSetLinksNotFollowedFace(std::string desItemID, std::string backupPath, int32_t count)
      : TBackupItemWriteFace(std::move(desItemID), std::move(backupPath)), Count(count) {}
  void Update() override;

private:
  int32_t Count;
};

class TBackupItemSetAutoSyncFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void SetAutoSyncInfo(bool isAutoSync, int32_t syncTimeType, int32_t syncTimeValue) {
    IsAutoSync = isAutoSync;
    SyncTimeType = syncTimeType;
    SyncTimeValue = syncTimeValue;
  }
  void Update() override;

private:
  bool IsAutoSync = false;
  int32_t SyncTimeType = 0, SyncTimeValue = 0;
};

class TBackupItemSetLastSyncTimeFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void SetLastSyncTime(TDateTime value) { LastSyncTime = value; }
  void Update() override;

private:
  TDateTime LastSyncTime;
};

class TBackupItemSetSpaceInfoFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void SetSpaceInfo(int32_t fileCount, int64_t itemSize, int64_t completedSize) {
    FileCount = fileCount;
    ItemSize = itemSize;
    CompletedSize = completedSize;
  }
  void Update() override;

private:
  int32_t FileCount = -1;
  int64_t ItemSize = 0, CompletedSize = 0;
};

// Progress: the row is repainted only when its percentage moved.
class TBackupItemSetAddCompletedSpaceFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void SetAddCompletedSpace(int64_t value) { AddCompletedSpace = value; }
  void Update() override;

private:
  int64_t AddCompletedSpace = 0;
};

// A file that failed in the item's run, shown below the item.
class TBackupItemErrorAddFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void SetErrorInfo(std::string filePath, std::string errorStatus, int64_t fileSize,
                    int64_t completedSpace) {
    FilePath = std::move(filePath);
    ErrorStatus = std::move(errorStatus);
    FileSize = fileSize;
    CompletedSpace = completedSpace;
  }
  void Update() override;

private:
  std::string FilePath, ErrorStatus;
  int64_t FileSize = 0, CompletedSpace = 0;
};

class TBackupItemErrorClearFace final : public TBackupItemWriteFace {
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

// ---- the backup-log window ---------------------------------------------------

class TLogFileStartFace final : public TFaceChangeInfo {
public:
  void Update() override;
};

class TLogFileStopFace final : public TFaceChangeInfo {
public:
  void Update() override;
};

// Shows one text in the log window's status line.
class TLogFileStatusFace : public TFaceChangeInfo {
public:
  void Update() override;

protected:
  explicit TLogFileStatusFace(const char *text) : Text(text) {}

private:
  const char *Text;
};

class TLogFileBusyFace final : public TLogFileStatusFace {
public:
  TLogFileBusyFace() : TLogFileStatusFace("Backup Destination PC Busy") {}
};

class TLogFileNotConnFace final : public TLogFileStatusFace {
public:
  TLogFileNotConnFace() : TLogFileStatusFace("Cannot Connect to Backup Destination PC") {}
};

class TLogFileNotExistFace final : public TLogFileStatusFace {
public:
  TLogFileNotExistFace() : TLogFileStatusFace("Backup file not exist") {}
};

class TLogFileStartRestore final : public TFaceChangeInfo {
public:
  void Update() override;
};

// ---- job-finished notice and run buttons ------------------------------------

class TFrmBackupCompletedHintFace final : public TFaceChangeInfo {
public:
  explicit TFrmBackupCompletedHintFace(THintParams params) : Params(std::move(params)) {}
  void Update() override;

private:
  THintParams Params;
};

class TStartBackupFace final : public TFaceChangeInfo {
public:
  void Update() override;
};

class TPauseBackupFace final : public TFaceChangeInfo {
public:
  void Update() override;
};

class TStopBackupFace final : public TFaceChangeInfo {
public:
  void Update() override;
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

// One copy as the storage page lists it: the entry that counts it (its
// key, the folder it opens and its name) and the copy with its size now.
struct TStorageCopy {
  std::string ChildItemID;
  std::string ChildPath;
  std::string ShowName;
  TStorageCopyKey Key;
  int64_t Size = 0;
  // Its job is not completed.
  bool IsIncomplete = false;
};

// Counts a copy in its entry below a top row: the entry is made when
// missing, takes the copy's name and adds or replaces the copy's size.
class TVstStorageChildAddFace final : public TFaceChangeInfo {
public:
  TVstStorageChildAddFace(std::string itemID, TStorageCopy copy)
      : ItemID(std::move(itemID)), Copy(std::move(copy)) {}
  void Update() override;

private:
  std::string ItemID;
  TStorageCopy Copy;
};

// Takes a copy out of its entry; the entry goes with its last copy.
class TVstStorageCopyRemoveFace final : public TFaceChangeInfo {
public:
  TVstStorageCopyRemoveFace(std::string itemID, std::string childItemID, TStorageCopyKey key)
      : ItemID(std::move(itemID)), ChildItemID(std::move(childItemID)), Key(std::move(key)) {}
  void Update() override;

private:
  std::string ItemID, ChildItemID;
  TStorageCopyKey Key;
};

// Takes every copy a destination holds out of the entries below a top
// row; an entry goes with its last copy.
class TVstStorageDesRemoveFace final : public TFaceChangeInfo {
public:
  TVstStorageDesRemoveFace(std::string itemID, std::string desItemID)
      : ItemID(std::move(itemID)), DesItemID(std::move(desItemID)) {}
  void Update() override;

private:
  std::string ItemID, DesItemID;
};

// Names anew the entries below a top row that count a copy on a
// destination of the computer (it was renamed).
class TVstStoragePcRenameFace final : public TFaceChangeInfo {
public:
  TVstStoragePcRenameFace(std::string itemID, std::string pcID, std::string showName)
      : ItemID(std::move(itemID)), PcID(std::move(pcID)), ShowName(std::move(showName)) {}
  void Update() override;

private:
  std::string ItemID, PcID, ShowName;
};

// Shows the Storage page button (through the views' ShowStorageBtn).
class TStorageBtnShowFace final : public TFaceChangeInfo {
public:
  void Update() override;
};

// Posts the storage page's changes; any thread.
class StorageApi {
public:
  static void Add(const std::string &ItemID, const std::string &ShowName);
  // A copy this computer holds; also shows the Storage page button.
  static void AddMyComputer(const TStorageCopy &Copy);
  // A copy of this computer's backups that another computer holds.
  static void AddNetworkComputer(const TStorageCopy &Copy);
  static void RemoveCopy(const std::string &ItemID, const std::string &ChildItemID,
                         const TStorageCopyKey &Key);
  static void RemoveDes(const std::string &ItemID, const std::string &DesItemID);
  static void RenamePc(const std::string &ItemID, const std::string &PcID,
                       const std::string &ShowName);
  static void ShowStorageBtn();
  // The two top rows, as start-up makes them.
  static void AddRoots();
};

} // namespace vm
