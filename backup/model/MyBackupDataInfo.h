/*
 * Holds the backup state in memory as a tree, destination to item to filters and resume marks, and
 * reaches it through two families of types. A writer is built with the keys of its target, is
 * filled through its setters and then applies the change in Update, all inside one scope because
 * the lock is taken at construction. Its base classes form a ladder of Find methods that go one
 * level deeper at a time, from destination to item list to item to resume mark. The static read
 * classes answer by value, so their results stay usable after the lock is released, but two reads
 * in a row may see different states.
 */
#pragma once
// The backup model: this computer's backup destinations, the items under
// each with their options and run state, and the network backup speed
// limit. Writers and readers are short-lived access objects that hold the
// model's lock for their own life; readers hand out copies only.

#include "backup/model/FileBaseInfo.h"
#include "foundation/Clock.h"
#include "foundation/DataInfo.h"
#include "foundation/MyDatetime.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vm {

// A resume mark: a file whose copy stopped part-way.
struct TBackupContinusInfo {
  // Serves as the key of the mark within its item; TBackupContinusAccessInfo is built with this
  // path to look one up.
  std::string FilePath;
  int64_t FileSize = 0;
  TDateTime FileTime;
};
using TBackupContinusList = std::vector<TBackupContinusInfo>;

// Options, schedule, run state and progress of one source path under one destination. The same
// path may sit under several destinations, each with its own copy of this state, so a path alone
// does not identify an item.
struct TBackupItemInfo {
  std::string BackupPath;
  bool IsFile = false;
  bool IsCompleted = false;
  bool IsBackupNow = false;
  bool IsAutoSync = false;
  // SyncTimeType and SyncTimeValue are set as a pair, and so are the schedule type and its two
  // values below. A change to one without the others can give the remaining numbers another
  // meaning.
  int32_t SyncTimeType = 0;
  int32_t SyncTimeValue = 0;
  int32_t ScheduleType = 0;
  int32_t ScheduleValue1 = 0;
  int32_t ScheduleValue2 = 0;
  TDateTime LasSyncTime; // 0 when never
  // Has no setter in the writers here. It goes with the sync and schedule fields above, and
  // RefreshNextSyncTime is offered to the writers that change those.
  TDateTime NextSyncTime;
  // This flag and the two after it describe a run in progress or its last obstacle, not a user's
  // choice. TBackupItemAddInfo has no setters for them; the writers based on
  // TBackupItemSetFlagInfo do.
  bool IsBackuping = false;
  bool IsDesBusy = false;
  bool IsLostConn = false;
  bool IsEncrypt = false;
  std::string Password;
  std::string PasswordHint;
  bool IsKeepDeleted = false;
  int32_t KeepEditionCount = 0;
  // Starts at -1, which keeps an item that has not been counted apart from an empty folder with a
  // count of 0. Code that sums or shows counts has to allow for the negative value.
  int32_t FileCount = -1;
  int64_t ItemSize = 0;
  int64_t CompletedSize = 0;
  TFileFilterList IncludeFilterList;
  TFileFilterList ExcludeFilterList;
  TBackupContinusList BackupContinusList;
  // The identity of the file system that held the source folder at its
  // first listing; empty until then. A later run on another file system
  // (a mount point left empty) removes nothing.
  std::string SourceFileSystemID;
};
using TBackupItemList = std::vector<std::unique_ptr<TBackupItemInfo>>;

// One destination and the owner of its items. The items are held by unique_ptr, so growing the
// list moves the pointers and not the items, and a TBackupItemInfo pointer survives an append.
// Removing the destination destroys its items with their filters and resume marks.
class TDesItemInfo {
public:
  explicit TDesItemInfo(std::string desItemID) : DesItemID(std::move(desItemID)) {}
  // Must stay virtual, because the model owns local and network destinations through pointers to
  // this base and deletes them that way.
  virtual ~TDesItemInfo() = default;
  // The kind is fixed by the concrete class and not by a stored flag, so a destination can change
  // kind only by being replaced with a new object.
  virtual bool IsLocal() const = 0;

  std::string DesItemID;
  TBackupItemList BackupItemList;
  // Local destinations: the identity of the file system that held the
  // folder when a job first wrote there; empty until then and after the
  // destination is added again.
  std::string FileSystemID;
};

class TLocalDesItemInfo final : public TDesItemInfo {
public:
  using TDesItemInfo::TDesItemInfo;
  bool IsLocal() const override { return true; }
};

class TNetworkDesItemInfo final : public TDesItemInfo {
public:
  using TDesItemInfo::TDesItemInfo;
  bool IsLocal() const override { return false; }
};

using TDesItemList = std::vector<std::unique_ptr<TDesItemInfo>>;

// The three fields give one setting and belong together: a LimitValue of 5 is 5 KB/s with
// LimitType 0 and 5 MB/s with LimitType 1.
struct TBackupSpeedInfo {
  bool IsLimit = false;
  int32_t LimitValue = 0;
  int32_t LimitType = 0; // 0 KB/s, 1 MB/s
};

// Root of the tree and the object whose lock the access objects take. It cannot be copied, since
// its list holds unique_ptrs; readers therefore copy out single values or records instead.
class TMyBackupInfo : public TMyDataInfo {
public:
  // The clock is kept by reference, so one passed in, for example by a test, has to outlive the
  // model.
  explicit TMyBackupInfo(const TClock &clock = TClock::System()) : Clock(clock) {}

  TDesItemList DesItemList;
  TBackupSpeedInfo BackupSpeedInfo;
  const TClock &Clock;

  // The process's model, set by start-up. Without one, a stand-in that
  // stays empty answers.
  static void Install(TMyBackupInfo *model);
  static TMyBackupInfo &Current();
};

// ---- records handed out by the readers ------------------------------------

// What a finished item offers for restore. Password is the MD5 text of the
// item's password, and empty when the item is not encrypted.
struct TRestoreSourceInfo {
  // DesItemID and SourcePath together identify the item that the rest of the record describes.
  std::string DesItemID;
  std::string SourcePath;
  bool IsFile = false;
  // Defaults to 0, unlike TBackupItemInfo::FileCount, which starts at -1.
  int32_t FileCount = 0;
  int64_t ItemSpace = 0;
  TDateTime LastSyncTime;
  bool IsSaveDeleted = false;
  bool IsEncrypted = false;
  std::string Password;
  std::string PasswordHint;
};

// Full key of an item, used by readers that search across destinations, where a bare path would be
// ambiguous.
struct TBackupKeyItemInfo {
  std::string DesItem;
  std::string BackupPath;
  // Compares both strings exactly, including letter case. The keys {A, /docs} and {B, /docs}
  // differ, and so do /docs and /docs/.
  bool operator==(const TBackupKeyItemInfo &) const = default;
};
using TBackupKeyItemList = std::vector<TBackupKeyItemInfo>;

// ---- access objects -------------------------------------------------------

class TDesItemListAccessInfo : public TDataAccessInfo<TMyBackupInfo> {
public:
  // The base is built first, and that gives access to Data; only then can the reference to its
  // list be bound. Keep this order if members are added.
  TDesItemListAccessInfo() : TDataAccessInfo(TMyBackupInfo::Current()), DesItemList(Data.DesItemList) {}

protected:
  TDesItemList &DesItemList;
};

// First rung of the lookup ladder. The constructor just stores the ID; a derived class has to call
// FindDesItem and check its result before it uses the index or pointer.
class TDesItemAccessInfo : public TDesItemListAccessInfo {
public:
  explicit TDesItemAccessInfo(std::string desItemID) : DesItemID(std::move(desItemID)) {}

protected:
  bool FindDesItem();
  std::string DesItemID;
  // Position of the destination in DesItemList, needed for erasing. Its initial 0 is also a valid
  // position, so it means nothing until a lookup has succeeded.
  size_t DesItemIndex = 0;
  // Borrowed from the list, not owned. It becomes dangling once the entry is erased and must not
  // be kept beyond this object's life, when the lock no longer protects it.
  TDesItemInfo *DesItemInfo = nullptr;
};

class TBackupItemListAccessInfo : public TDesItemAccessInfo {
public:
  using TDesItemAccessInfo::TDesItemAccessInfo;

protected:
  bool FindBackupItemList();
  // Points at the list inside the found destination, so it is valid just as long as that
  // destination stays in the model.
  TBackupItemList *BackupItemList = nullptr;
};

// Adds the source path to the destination ID, which completes the key of an item. Most item
// writers build on this class and differ in which fields they carry.
class TBackupItemAccessInfo : public TBackupItemListAccessInfo {
public:
  TBackupItemAccessInfo(std::string desItemID, std::string backupPath)
      : TBackupItemListAccessInfo(std::move(desItemID)), BackupPath(std::move(backupPath)) {}

protected:
  bool FindBackupItem();
  std::string BackupPath;
  // As with DesItemIndex, 0 is both the initial value and a real position, so use it after a
  // successful FindBackupItem.
  size_t BackupItemIndex = 0;
  TBackupItemInfo *BackupItemInfo = nullptr;
};

class TBackupContinusListAccessInfo : public TBackupItemAccessInfo {
public:
  using TBackupItemAccessInfo::TBackupItemAccessInfo;

protected:
  bool FindContinusList();
  // Points into the found item; it stays null until a lookup sets it.
  TBackupContinusList *BackupContinusList = nullptr;
};

// Last rung of the ladder, with a three-part key: destination, item path and file path.
class TBackupContinusAccessInfo : public TBackupContinusListAccessInfo {
public:
  TBackupContinusAccessInfo(std::string desItemID, std::string backupPath, std::string filePath)
      : TBackupContinusListAccessInfo(std::move(desItemID), std::move(backupPath)),
        FilePath(std::move(filePath)) {}

protected:
  bool FindContinusItem();
  std::string FilePath;
  size_t BackupContinusIndex = 0;
  // Points straight into a vector of values, unlike the item and destination pointers, whose
  // targets are separately allocated. An append may reallocate the vector and an erase shifts the
  // later marks, so look the mark up again after either.
  TBackupContinusInfo *BackupContinusInfo = nullptr;
};

// Stands beside the destination ladder, since the speed limit belongs to the whole model, but it
// uses the same model and so the same lock.
class TBackupSpeedAccessInfo : public TDataAccessInfo<TMyBackupInfo> {
public:
  TBackupSpeedAccessInfo()
      : TDataAccessInfo(TMyBackupInfo::Current()), BackupSpeedInfo(Data.BackupSpeedInfo) {}

protected:
  TBackupSpeedInfo &BackupSpeedInfo;
};

// ---- writers --------------------------------------------------------------

class TDesItemAddInfo : public TDesItemAccessInfo {
public:
  using TDesItemAccessInfo::TDesItemAccessInfo;
  // Shared by both kinds of destination; the concrete object comes from CreateDesItem, so this
  // step need not know which kind it adds.
  void Update();

protected:
  // Hands ownership of a new destination to the caller, ready to be moved into DesItemList.
  virtual std::unique_ptr<TDesItemInfo> CreateDesItem() = 0;
};

class TDesItemAddLocalInfo final : public TDesItemAddInfo {
public:
  using TDesItemAddInfo::TDesItemAddInfo;

protected:
  std::unique_ptr<TDesItemInfo> CreateDesItem() override;
};

class TDesItemAddNetworkInfo final : public TDesItemAddInfo {
public:
  using TDesItemAddInfo::TDesItemAddInfo;

protected:
  std::unique_ptr<TDesItemInfo> CreateDesItem() override;
};

// Erasing a destination also frees what it owns, so pointers to its items or resume marks must not
// be used afterwards.
class TDesItemRemoveInfo final : public TDesItemAccessInfo {
public:
  using TDesItemAccessInfo::TDesItemAccessInfo;
  void Update();
};

class TDesItemSetFileSystemIDInfo final : public TDesItemAccessInfo {
public:
  using TDesItemAccessInfo::TDesItemAccessInfo;
  void SetFileSystemID(std::string value) { FileSystemID = std::move(value); }
  void Update();

private:
  // Held here until Update, like the values of the other writers; calling the setter alone leaves
  // the model unchanged.
  std::string FileSystemID;
};

// Item writers: nothing happens when the destination or item is missing.
class TBackupItemWriteInfo : public TBackupItemAccessInfo {
public:
  using TBackupItemAccessInfo::TBackupItemAccessInfo;

protected:
  // Placed in this middle class for the writers that touch its inputs: adding an item, setting the
  // last sync time and setting the schedule. A new writer that changes sync or schedule fields
  // should derive from here, not directly from TBackupItemAccessInfo.
  void RefreshNextSyncTime();
};

class TBackupItemAddInfo final : public TBackupItemWriteInfo {
public:
  using TBackupItemWriteInfo::TBackupItemWriteInfo;
  void SetIsFile(bool isFile) { Values.IsFile = isFile; }
  void SetIsCompleted(bool isCompleted) { Values.IsCompleted = isCompleted; }
  void SetIsBackupNow(bool isBackupNow) { Values.IsBackupNow = isBackupNow; }
  void SetAutoSyncInfo(bool isAutoSync, TDateTime lastSyncTime);
  void SetSyncTimeInfo(int32_t syncTimeType, int32_t syncTimeValue);
  void SetScheduleInfo(int32_t scheduleType, int32_t scheduleValue1, int32_t scheduleValue2);
  void SetEncryptInfo(bool isEncrypt, std::string password, std::string passwordHint);
  void SetDeleteInfo(bool isKeepDeleted, int32_t keepEditionCount);
  void SetSpaceInfo(int32_t fileCount, int64_t itemSize, int64_t completedSize);
  // Adds the item when it is missing and its destination exists, then
  // overwrites its options and sizes; filters and resume marks stay.
  void Update();

private:
  // Collects the setters' input, starting from the struct's defaults. A setter that is not called
  // leaves those defaults here, such as false for IsAutoSync and -1 for FileCount. The item's key
  // comes from the inherited BackupPath, as no setter fills Values.BackupPath.
  TBackupItemInfo Values;
};

class TBackupItemRemoveInfo final : public TBackupItemAccessInfo {
public:
  using TBackupItemAccessInfo::TBackupItemAccessInfo;
  void Update();
};

// Has its own Update and is not built on TBackupItemSetFlagInfo, so a change to the shared flag
// code does not reach IsBackupNow.
class TBackupItemSetIsBackupNowInfo final : public TBackupItemAccessInfo {
public:
  using TBackupItemAccessInfo::TBackupItemAccessInfo;
  void SetIsBackupNow(bool value) { IsBackupNow = value; }
  void Update();

private:
  bool IsBackupNow = false;
};

class TBackupItemSetLastSyncTimeInfo final : public TBackupItemWriteInfo {
public:
  using TBackupItemWriteInfo::TBackupItemWriteInfo;
  void SetLastSyncTime(TDateTime value) { LastSyncTime = value; }
  void Update();

private:
  TDateTime LastSyncTime;
};

class TBackupItemSetScheduleInfo final : public TBackupItemWriteInfo {
public:
  using TBackupItemWriteInfo::TBackupItemWriteInfo;
  void SetSchduleType(int32_t value) { SchduleType = value; }
  // Takes both values in one call so that they cannot be set apart; the type is passed separately
  // and has to match them.
  void SetSchduleValue(int32_t value1, int32_t value2) {
    SchduleValue1 = value1;
    SchduleValue2 = value2;
  }
  void Update();

private:
  int32_t SchduleType = 0, SchduleValue1 = 0, SchduleValue2 = 0;
};

class TBackupItemSetRecycleInfo final : public TBackupItemAccessInfo {
public:
  using TBackupItemAccessInfo::TBackupItemAccessInfo;
  // Sets the pair together. The members start at false and 0, so call this before Update.
  void SetDeleteInfo(bool isKeepDeleted, int32_t keepEditionCount) {
    IsKeepDeleted = isKeepDeleted;
    KeepEditionCount = keepEditionCount;
  }
  void Update();

private:
  bool IsKeepDeleted = false;
  int32_t KeepEditionCount = 0;
};

class TBackupItemSetEncryptInfoInfo final : public TBackupItemAccessInfo {
public:
  using TBackupItemAccessInfo::TBackupItemAccessInfo;
  void SetEncryptInfo(bool isEncrypt, std::string password, std::string passwordHint) {
    IsEncrypt = isEncrypt;
    Password = std::move(password);
    PasswordHint = std::move(passwordHint);
  }
  void Update();

private:
  bool IsEncrypt = false;
  std::string Password, PasswordHint;
};

class TBackupItemSetSpaceInfoInfo final : public TBackupItemAccessInfo {
public:
  using TBackupItemAccessInfo::TBackupItemAccessInfo;
  // Takes the three counters as one set, which keeps the completed size in step with the total it
  // is measured against. The sizes are 64-bit because a folder can exceed 2 GB.
  void SetSpaceInfo(int32_t fileCount, int64_t itemSize, int64_t completedSize) {
    FileCount = fileCount;
    ItemSize = itemSize;
    CompletedSize = completedSize;
  }
  void Update();

private:
  int32_t FileCount = 0;
  int64_t ItemSize = 0, CompletedSize = 0;
};

class TBackupItemSetSourceFileSystemIDInfo final : public TBackupItemAccessInfo {
public:
  using TBackupItemAccessInfo::TBackupItemAccessInfo;
  void SetSourceFileSystemID(std::string value) { SourceFileSystemID = std::move(value); }
  void Update();

private:
  std::string SourceFileSystemID;
};

// Carries a single amount for the completed size, where TBackupItemSetSpaceInfoInfo carries the
// full set of counters. It suits progress reports during a copy, which need not know the file
// count or total.
class TBackupItemSetAddCompletedSpaceInfo final : public TBackupItemAccessInfo {
public:
  using TBackupItemAccessInfo::TBackupItemAccessInfo;
  void SetAddCompletedSpace(int64_t value) { AddCompletedSpace = value; }
  void Update();

private:
  int64_t AddCompletedSpace = 0;
};

// Sets one run flag of an item.
class TBackupItemSetFlagInfo : public TBackupItemAccessInfo {
public:
  // One body serves the IsCompleted, IsBackuping, IsDesBusy and IsLostConn writers, which differ
  // just in the member pointer they pass to the constructor.
  void Update();

protected:
  // Protected, so callers pick one of the named subclasses and cannot pass an arbitrary field of
  // the item.
  TBackupItemSetFlagInfo(std::string desItemID, std::string backupPath,
                         bool TBackupItemInfo::*flag)
      : TBackupItemAccessInfo(std::move(desItemID), std::move(backupPath)), Flag(flag) {}
  void SetFlag(bool value) { Value = value; }

private:
  // Names a field of the struct and not a place in memory, so it can be set before the item is
  // found and cannot dangle. It is applied to an item with the ->* operator.
  bool TBackupItemInfo::*Flag;
  bool Value = false;
};

class TBackupItemSetIsCompletedInfo final : public TBackupItemSetFlagInfo {
public:
  TBackupItemSetIsCompletedInfo(std::string desItemID, std::string backupPath)
      : TBackupItemSetFlagInfo(std::move(desItemID), std::move(backupPath),
                               &TBackupItemInfo::IsCompleted) {}
  void SetIsCompleted(bool value) { SetFlag(value); }
};

class TBackupItemSetIsBackupingInfo final : public TBackupItemSetFlagInfo {
public:
  TBackupItemSetIsBackupingInfo(std::string desItemID, std::string backupPath)
      : TBackupItemSetFlagInfo(std::move(desItemID), std::move(backupPath),
                               &TBackupItemInfo::IsBackuping) {}
  void SetIsBackuping(bool value) { SetFlag(value); }
};

class TBackupItemSetIsDesBusyInfo final : public TBackupItemSetFlagInfo {
public:
  TBackupItemSetIsDesBusyInfo(std::string desItemID, std::string backupPath)
      : TBackupItemSetFlagInfo(std::move(desItemID), std::move(backupPath),
                               &TBackupItemInfo::IsDesBusy) {}
  void SetIsDesBusy(bool value) { SetFlag(value); }
};

class TBackupItemSetIsLostConnInfo final : public TBackupItemSetFlagInfo {
public:
  TBackupItemSetIsLostConnInfo(std::string desItemID, std::string backupPath)
      : TBackupItemSetFlagInfo(std::move(desItemID), std::move(backupPath),
                               &TBackupItemInfo::IsLostConn) {}
  void SetIsLostConn(bool value) { SetFlag(value); }
};

// Filter lists of an item: empty one, or append a rule to one.
class TBackupItemFilterWriteInfo : public TBackupItemAccessInfo {
protected:
  TBackupItemFilterWriteInfo(std::string desItemID, std::string backupPath,
                             TFileFilterList TBackupItemInfo::*list)
      : TBackupItemAccessInfo(std::move(desItemID), std::move(backupPath)), List(list) {}
  // Combines the item lookup with the member pointer to give the chosen list. The result is a
  // pointer because the item may be missing, so test it before use.
  TFileFilterList *FilterList();

private:
  TFileFilterList TBackupItemInfo::*List;
};

// Holds the clearing step once for both lists. The inherited constructor keeps its protected
// access, so objects are made through the include and exclude subclasses.
class TBackupItemFilterClearInfo : public TBackupItemFilterWriteInfo {
public:
  void Update();

protected:
  using TBackupItemFilterWriteInfo::TBackupItemFilterWriteInfo;
};

class TBackupItemIncludeFilterClearInfo final : public TBackupItemFilterClearInfo {
public:
  TBackupItemIncludeFilterClearInfo(std::string desItemID, std::string backupPath)
      : TBackupItemFilterClearInfo(std::move(desItemID), std::move(backupPath),
                                   &TBackupItemInfo::IncludeFilterList) {}
};

class TBackupItemExcludeFilterClearInfo final : public TBackupItemFilterClearInfo {
public:
  TBackupItemExcludeFilterClearInfo(std::string desItemID, std::string backupPath)
      : TBackupItemFilterClearInfo(std::move(desItemID), std::move(backupPath),
                                   &TBackupItemInfo::ExcludeFilterList) {}
};

// Adds one rule per filled object, so replacing a whole list means clearing it first and then
// appending rules one by one. The lock is released between those objects, and a reader may see the
// partly filled list.
class TBackupItemFilterAddInfo : public TBackupItemFilterWriteInfo {
public:
  void SetFilterInfo(std::string filterType, std::string filterValue) {
    FilterType = std::move(filterType);
    FilterValue = std::move(filterValue);
  }
  void Update();

protected:
  using TBackupItemFilterWriteInfo::TBackupItemFilterWriteInfo;

private:
  std::string FilterType, FilterValue;
};

class TBackupItemIncludeFilterAddInfo final : public TBackupItemFilterAddInfo {
public:
  TBackupItemIncludeFilterAddInfo(std::string desItemID, std::string backupPath)
      : TBackupItemFilterAddInfo(std::move(desItemID), std::move(backupPath),
                                 &TBackupItemInfo::IncludeFilterList) {}
};

class TBackupItemExcludeFilterAddInfo final : public TBackupItemFilterAddInfo {
public:
  TBackupItemExcludeFilterAddInfo(std::string desItemID, std::string backupPath)
      : TBackupItemFilterAddInfo(std::move(desItemID), std::move(backupPath),
                                 &TBackupItemInfo::ExcludeFilterList) {}
};

class TBackupContinusAddInfo final : public TBackupContinusAccessInfo {
public:
  using TBackupContinusAccessInfo::TBackupContinusAccessInfo;
  // Sets the size and time that are stored with the path. With a mark of size 100 already present,
  // adding the same path with size 250 keeps 100; to change a mark, remove it first.
  void SetFileInfo(int64_t fileSize, TDateTime fileTime) {
    FileSize = fileSize;
    FileTime = fileTime;
  }
  // Appends the mark when none has that path; an existing mark stays.
  void Update();

private:
  int64_t FileSize = 0;
  TDateTime FileTime;
};

// Needs no file size or time, because the path alone picks the mark within the item.
class TBackupContinusRemoveInfo final : public TBackupContinusAccessInfo {
public:
  using TBackupContinusAccessInfo::TBackupContinusAccessInfo;
  void Update();
};

class TBackupSpeedLimitInfo final : public TBackupSpeedAccessInfo {
public:
  // Takes value and unit together, so a new number is not combined with the old unit.
  void SetLimitInfo(bool isLimit, int32_t limitValue, int32_t limitType) {
    IsLimit = isLimit;
    LimitValue = limitValue;
    LimitType = limitType;
  }
  void Update();

private:
  bool IsLimit = false;
  int32_t LimitValue = 0, LimitType = 0;
};

// ---- readers --------------------------------------------------------------

class DesItemInfoReadUtil {
public:
  // The readers that return lists of strings give copies of keys. An entry may be removed before
  // the caller acts on it, which the writers tolerate by looking the target up again.
  static std::vector<std::string> ReadLocaDesList();
  static std::vector<std::string> ReadNetworkDesList();
  static bool ReadIsLocalDes(const std::string &DesItemID);
  static bool ReadIsExistLocalBackup();
  static std::vector<std::string> ReadBackupList(const std::string &DesItemID);
  static std::vector<std::string> ReadBackupAllList(const std::string &DesItemID);
  static std::vector<std::string> ReadOnTimeBackupList(const std::string &DesItemID);
  static std::vector<std::string> ReadLostConnBackupList(const std::string &DesItemID);
  static std::vector<std::string> ReadIncompletedList(const std::string &DesItemID);
  static int ReadLocalItemCount();
  static int ReadNetworkItemCount();
  static std::string ReadFileSystemID(const std::string &DesItemID);
};

class BackupItemInfoReadUtil {
public:
  static bool ReadIsEnable(const std::string &DesItemID, const std::string &BackupPath);
  static bool ReadIsBackuping(const std::string &DesItemID, const std::string &BackupPath);
  static bool ReadIsFile(const std::string &DesItemID, const std::string &BackupPath);
  static bool ReadIsEncrypted(const std::string &DesItemID, const std::string &BackupPath);
  static bool ReadIsKeepDeleted(const std::string &DesItemID, const std::string &BackupPath);
  static int32_t ReadIsKeepEditionCount(const std::string &DesItemID, const std::string &BackupPath);
  static bool ReadIsCompleted(const std::string &DesItemID, const std::string &BackupPath);
  static std::string ReadPassword(const std::string &DesItemID, const std::string &BackupPath);
  static std::string ReadSourceFileSystemID(const std::string &DesItemID,
                                            const std::string &BackupPath);
  static TFileFilterList ReadIncludeFilter(const std::string &DesItemID,
                                           const std::string &BackupPath);
  static TFileFilterList ReadExcludeFilter(const std::string &DesItemID,
                                           const std::string &BackupPath);
  // The optional can say that there is nothing to report, whereas ReadRestoreSourceInfo returns a
  // plain record whose fields may just be defaults.
  static std::optional<TBackupConfigInfo> ReadConfigInfo(const std::string &DesItemID,
                                                         const std::string &BackupPath);
  static TBackupContinusList ReadContinuesList(const std::string &DesItemID,
                                               const std::string &BackupPath);
  static TRestoreSourceInfo ReadRestoreSourceInfo(const std::string &DesItemID,
                                                  const std::string &BackupPath);
  static bool ReadExistBackup(const std::string &DesItemID);
  // This reader and the others without an item path return full keys, because their results can
  // span several destinations.
  static TBackupKeyItemList ReadLocalIncompletedList();
  static TBackupKeyItemList ReadNetworkIncompletedList();
  static TBackupKeyItemList ReadPcOnline(const std::string &OnlinePcID);
  static TBackupKeyItemList ReadDesBusyList();
};

class BackupSpeedInfoReadUtil {
public:
  // Separate from the speed itself: getLimitSpeed returns a number and not whether the limit is in
  // force, so a caller needs both answers.
  static bool getIsLimit();
  static int32_t getLimitType();
  static int32_t getLimitValue();
  // Bytes per second, 64-bit: LimitValue MB/s when LimitType is 1, else KB/s.
  static int64_t getLimitSpeed();
};

} // namespace vm
