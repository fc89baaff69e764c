/*
 * Looks up, changes and copies out backup destinations, their items, resume marks and the speed
 * limit in one in-memory model. Searches go down level by level, destination by ID, item by source
 * path, mark by file path, and each level starts from the result of the one above. A writer is
 * given its values first; its Update then searches and changes what it found, and a missing parent
 * means no change. The static read functions at the end build a short-lived reader, run a filter
 * or getter through it and return copies, so callers hold no pointers into the lists.
 */
#include "backup/model/MyBackupDataInfo.h"

#include "foundation/MyEncrypt.h"
#include "foundation/MyFilePath.h"
#include "foundation/ScheduleUtil.h"

#include <algorithm>

namespace vm {

namespace {

// Not owned: Install stores the bare pointer, so the installed model must outlive its use through
// Current. Null means that none is installed.
std::atomic<TMyBackupInfo *> InstalledModel{nullptr};

// Stand-by for Current while no model is installed. The static is built on first use, which C++
// makes thread-safe, and is the same object on each call.
TMyBackupInfo &EmptyModel() {
  static TMyBackupInfo model;
  return model;
}

// Linear search by exact, case-sensitive string match; the first hit wins and end() means none.
// keyOf hides whether the list holds pointers, as for destinations and items, or plain values, as
// for resume marks.
template <class TList, class TKeyOf>
auto FindFirst(TList &list, const std::string &key, TKeyOf keyOf) {
  return std::find_if(list.begin(), list.end(), [&](const auto &entry) { return keyOf(entry) == key; });
}

// Reads the items of one destination under the lock.
class TDesItemReader final : public TDesItemAccessInfo {
public:
  using TDesItemAccessInfo::TDesItemAccessInfo;

  // Returns the paths of the items that want accepts, in list order. An unknown destination and
  // one without matching items both give an empty list.
  template <class TWant> std::vector<std::string> Paths(TWant want) {
    std::vector<std::string> paths;
    if (!FindDesItem())
      return paths;
    for (const auto &item : DesItemInfo->BackupItemList)
      if (want(*item))
        paths.push_back(item->BackupPath);
    return paths;
  }
  bool Exists() { return FindDesItem(); }
  // False for an unknown destination too, so a false result alone does not prove a network
  // destination.
  bool IsLocal() { return FindDesItem() && DesItemInfo->IsLocal(); }
  bool HasItems() { return FindDesItem() && !DesItemInfo->BackupItemList.empty(); }
  std::string FileSystemID() { return FindDesItem() ? DesItemInfo->FileSystemID : std::string(); }
  // Takes the time from the model's clock, the one RefreshNextSyncTime hands to the schedule
  // calculation, so that due times and the current time are comparable.
  TDateTime Now() const { return TDateTime::Now(Data.Clock); }
};

// Reads over every destination under the lock.
class TAllDesItemReader final : public TDesItemListAccessInfo {
public:
  // Filters in two stages: wantDes drops a whole destination before its items are looked at, then
  // wantItem picks among the rest. Keys come out in destination order, then item order, and are
  // copies that may name items removed since.
  template <class TWantDes, class TWantItem>
  TBackupKeyItemList Keys(TWantDes wantDes, TWantItem wantItem) {
    TBackupKeyItemList keys;
    for (const auto &des : DesItemList) {
      if (!wantDes(*des))
        continue;
      for (const auto &item : des->BackupItemList)
        if (wantItem(*item))
          keys.push_back({des->DesItemID, item->BackupPath});
    }
    return keys;
  }
  template <class TWantDes> std::vector<std::string> DesIDs(TWantDes wantDes) {
    std::vector<std::string> ids;
    for (const auto &des : DesItemList)
      if (wantDes(*des))
        ids.push_back(des->DesItemID);
    return ids;
  }
  // Sums whole item lists, whatever the state of the items. With local destinations holding 2 and
  // 3 items and a network one holding 4, true gives 5 and false gives 4.
  int ItemCount(bool local) {
    int count = 0;
    for (const auto &des : DesItemList)
      if (des->IsLocal() == local)
        count += static_cast<int>(des->BackupItemList.size());
    return count;
  }
};

// Reads one item under the lock; `read` sees the item or nothing.
class TBackupItemReader final : public TBackupItemAccessInfo {
public:
  using TBackupItemAccessInfo::TBackupItemAccessInfo;
  // missing is the answer when either the destination or the item is not found. The result is
  // returned by value, so it does not depend on the item staying in the list.
  template <class TResult, class TRead> TResult Read(TResult missing, TRead read) {
    if (!FindBackupItem())
      return missing;
    return read(*BackupItemInfo);
  }
};

// The reader lives until the result has been built, so read runs under the lock. Values that
// belong together should be taken in one call, because another thread may change the item between
// two.
template <class TResult, class TRead>
TResult ReadItem(const std::string &desItemID, const std::string &backupPath, TResult missing,
                 TRead read) {
  TBackupItemReader reader(desItemID, backupPath);
  return reader.Read(std::move(missing), read);
}

// Types 1 to 5 run by the clock. Anything else, such as 0, a negative value or 6, is never due by
// itself.
bool IsScheduled(int32_t scheduleType) { return scheduleType >= 1 && scheduleType <= 5; }

} // namespace

// Passing null returns Current to the empty model.
void TMyBackupInfo::Install(TMyBackupInfo *model) { InstalledModel.store(model); }

TMyBackupInfo &TMyBackupInfo::Current() {
  // Loaded once into a local, so the null test and the dereference see the same pointer even if
  // Install runs in between.
  TMyBackupInfo *model = InstalledModel.load();
  return model ? *model : EmptyModel();
}

// ---- lookups --------------------------------------------------------------

bool TDesItemAccessInfo::FindDesItem() {
  auto found = FindFirst(DesItemList, DesItemID, [](const auto &des) { return des->DesItemID; });
  if (found == DesItemList.end()) {
    DesItemInfo = nullptr;
    return false;
  }
  DesItemIndex = static_cast<size_t>(found - DesItemList.begin());
  DesItemInfo = found->get();
  return true;
}

// Points into the destination's own list. The pointer is good only while that destination stays in
// the model.
bool TBackupItemListAccessInfo::FindBackupItemList() {
  BackupItemList = FindDesItem() ? &DesItemInfo->BackupItemList : nullptr;
  return BackupItemList != nullptr;
}

bool TBackupItemAccessInfo::FindBackupItem() {
  // Cleared before the first early return, so a failed search at either level leaves null and not
  // the item of an earlier search. RefreshNextSyncTime relies on this null.
  BackupItemInfo = nullptr;
  if (!FindBackupItemList())
    return false;
  auto found =
      FindFirst(*BackupItemList, BackupPath, [](const auto &item) { return item->BackupPath; });
  if (found == BackupItemList->end())
    return false;
  BackupItemIndex = static_cast<size_t>(found - BackupItemList->begin());
  BackupItemInfo = found->get();
  return true;
}

bool TBackupContinusListAccessInfo::FindContinusList() {
  BackupContinusList = FindBackupItem() ? &BackupItemInfo->BackupContinusList : nullptr;
  return BackupContinusList != nullptr;
}

// False has two causes, which the callers can tell apart: BackupContinusList is null when the item
// is missing, and set when only the mark is.
bool TBackupContinusAccessInfo::FindContinusItem() {
  BackupContinusInfo = nullptr;
  if (!FindContinusList())
    return false;
  auto found =
      FindFirst(*BackupContinusList, FilePath, [](const auto &mark) { return mark.FilePath; });
  if (found == BackupContinusList->end())
    return false;
  BackupContinusIndex = static_cast<size_t>(found - BackupContinusList->begin());
  // Marks are stored by value, so this address stops being valid once the list grows or shrinks.
  // Items are held through pointers and do not move in this way.
  BackupContinusInfo = &*found;
  return true;
}

// ---- writers --------------------------------------------------------------

void TDesItemAddInfo::Update() {
  if (FindDesItem())
    DesItemInfo->FileSystemID.clear(); // added again: learnt afresh
  else
    DesItemList.push_back(CreateDesItem());
}

std::unique_ptr<TDesItemInfo> TDesItemAddLocalInfo::CreateDesItem() {
  return std::make_unique<TLocalDesItemInfo>(DesItemID);
}

std::unique_ptr<TDesItemInfo> TDesItemAddNetworkInfo::CreateDesItem() {
  return std::make_unique<TNetworkDesItemInfo>(DesItemID);
}

void TDesItemSetFileSystemIDInfo::Update() {
  if (FindDesItem())
    DesItemInfo->FileSystemID = FileSystemID;
}

// Erasing destroys the destination together with its item list. DesItemInfo and DesItemIndex are
// stale afterwards, so search again before using them.
void TDesItemRemoveInfo::Update() {
  if (FindDesItem())
    DesItemList.erase(DesItemList.begin() + static_cast<ptrdiff_t>(DesItemIndex));
}

// NextSyncTime is derived from the schedule and the last sync time. Whoever changes one of these
// must call this afterwards, or ReadOnTimeBackupList goes on comparing with the old due time. It
// needs a preceding search and does nothing when that found no item.
void TBackupItemWriteInfo::RefreshNextSyncTime() {
  if (!BackupItemInfo)
    return;
  BackupItemInfo->NextSyncTime = ScheduleUtil::getNextBackupTime(
      BackupItemInfo->ScheduleType, BackupItemInfo->ScheduleValue1, BackupItemInfo->ScheduleValue2,
      BackupItemInfo->LasSyncTime, Data.Clock);
}

// This and the setters below only fill Values; the model changes when Update copies them over.
void TBackupItemAddInfo::SetAutoSyncInfo(bool isAutoSync, TDateTime lastSyncTime) {
  Values.IsAutoSync = isAutoSync;
  Values.LasSyncTime = lastSyncTime;
}

void TBackupItemAddInfo::SetSyncTimeInfo(int32_t syncTimeType, int32_t syncTimeValue) {
  Values.SyncTimeType = syncTimeType;
  Values.SyncTimeValue = syncTimeValue;
}

void TBackupItemAddInfo::SetScheduleInfo(int32_t scheduleType, int32_t scheduleValue1,
                                         int32_t scheduleValue2) {
  Values.ScheduleType = scheduleType;
  Values.ScheduleValue1 = scheduleValue1;
  Values.ScheduleValue2 = scheduleValue2;
}

void TBackupItemAddInfo::SetEncryptInfo(bool isEncrypt, std::string password,
                                        std::string passwordHint) {
  Values.IsEncrypt = isEncrypt;
  Values.Password = std::move(password);
  Values.PasswordHint = std::move(passwordHint);
}

void TBackupItemAddInfo::SetDeleteInfo(bool isKeepDeleted, int32_t keepEditionCount) {
  Values.IsKeepDeleted = isKeepDeleted;
  Values.KeepEditionCount = keepEditionCount;
}

void TBackupItemAddInfo::SetSpaceInfo(int32_t fileCount, int64_t itemSize, int64_t completedSize) {
  Values.FileCount = fileCount;
  Values.ItemSize = itemSize;
  Values.CompletedSize = completedSize;
}

// Adds the item or overwrites the settings of an existing one with the same path. The overwrite
// leaves filter lists, resume marks and SourceFileSystemID as they were, since they are not among
// the copied values.
void TBackupItemAddInfo::Update() {
  bool isRunning = false;
  if (FindBackupItem()) {
    // A re-added item that is queued or running stays so: no second job
    // may be queued for it.
    isRunning = BackupItemInfo->IsBackuping;
  } else {
    // The failed item search may mean that the destination is missing or just the item. Asking for
    // the list again separates the two: without a destination there is nowhere to add.
    if (!FindBackupItemList())
      return;
    auto item = std::make_unique<TBackupItemInfo>();
    item->BackupPath = BackupPath;
    BackupItemList->push_back(std::move(item));
    BackupItemIndex = BackupItemList->size() - 1;
    // The item sits behind a unique_ptr, so this pointer stays good even when the list later
    // reallocates.
    BackupItemInfo = BackupItemList->back().get();
  }
  TBackupItemInfo &item = *BackupItemInfo;
  item.IsFile = Values.IsFile;
  item.IsCompleted = Values.IsCompleted;
  item.IsBackupNow = Values.IsBackupNow;
  item.IsAutoSync = Values.IsAutoSync;
  item.LasSyncTime = Values.LasSyncTime;
  item.SyncTimeType = Values.SyncTimeType;
  item.SyncTimeValue = Values.SyncTimeValue;
  item.ScheduleType = Values.ScheduleType;
  item.ScheduleValue1 = Values.ScheduleValue1;
  item.ScheduleValue2 = Values.ScheduleValue2;
  item.IsEncrypt = Values.IsEncrypt;
  item.Password = Values.Password;
  item.PasswordHint = Values.PasswordHint;
  item.IsKeepDeleted = Values.IsKeepDeleted;
  item.KeepEditionCount = Values.KeepEditionCount;
  item.FileCount = Values.FileCount;
  item.ItemSize = Values.ItemSize;
  item.CompletedSize = Values.CompletedSize;
  item.IsBackuping = isRunning;
  // A re-added item starts without old obstacles: with either flag still set, ReadIncompletedList
  // would go on skipping it.
  item.IsDesBusy = false;
  item.IsLostConn = false;
  // Must come after the copying above, as it reads the new schedule and last sync time from the
  // item.
  RefreshNextSyncTime();
}

void TBackupItemRemoveInfo::Update() {
  if (FindBackupItem())
    BackupItemList->erase(BackupItemList->begin() + static_cast<ptrdiff_t>(BackupItemIndex));
}

void TBackupItemSetIsBackupNowInfo::Update() {
  if (FindBackupItem())
    BackupItemInfo->IsBackupNow = IsBackupNow;
}

void TBackupItemSetLastSyncTimeInfo::Update() {
  if (!FindBackupItem())
    return;
  BackupItemInfo->LasSyncTime = LastSyncTime;
  // The due time counts from the last sync, so it moves along with it.
  RefreshNextSyncTime();
}

void TBackupItemSetScheduleInfo::Update() {
  if (!FindBackupItem())
    return;
  BackupItemInfo->ScheduleType = SchduleType;
  BackupItemInfo->ScheduleValue1 = SchduleValue1;
  BackupItemInfo->ScheduleValue2 = SchduleValue2;
  RefreshNextSyncTime();
}

void TBackupItemSetRecycleInfo::Update() {
  if (!FindBackupItem())
    return;
  BackupItemInfo->IsKeepDeleted = IsKeepDeleted;
  BackupItemInfo->KeepEditionCount = KeepEditionCount;
}

void TBackupItemSetEncryptInfoInfo::Update() {
  if (!FindBackupItem())
    return;
  BackupItemInfo->IsEncrypt = IsEncrypt;
  BackupItemInfo->Password = Password;
  BackupItemInfo->PasswordHint = PasswordHint;
}

void TBackupItemSetSpaceInfoInfo::Update() {
  if (!FindBackupItem())
    return;
  BackupItemInfo->FileCount = FileCount;
  BackupItemInfo->ItemSize = ItemSize;
  BackupItemInfo->CompletedSize = CompletedSize;
}

void TBackupItemSetSourceFileSystemIDInfo::Update() {
  if (FindBackupItem())
    BackupItemInfo->SourceFileSystemID = SourceFileSystemID;
}

// Adds to the stored size where TBackupItemSetSpaceInfoInfo replaces it: 300 done plus 50 gives
// 350. The sum is not capped at ItemSize, so it can pass it, for example when a source file grew.
void TBackupItemSetAddCompletedSpaceInfo::Update() {
  if (FindBackupItem())
    BackupItemInfo->CompletedSize += AddCompletedSpace;
}

// Flag is a pointer to a member of the item, so this one writer serves several boolean fields. A
// flag that feeds the due time would also need RefreshNextSyncTime, which is not called here.
void TBackupItemSetFlagInfo::Update() {
  if (FindBackupItem())
    BackupItemInfo->*Flag = Value;
}

// List is a pointer to a member that selects which filter list of the item is meant. Null means
// that the item was not found, and both writers below then do nothing.
TFileFilterList *TBackupItemFilterWriteInfo::FilterList() {
  return FindBackupItem() ? &(BackupItemInfo->*List) : nullptr;
}

void TBackupItemFilterClearInfo::Update() {
  if (auto *list = FilterList())
    list->clear();
}

// Appends without looking for an equal rule, so the order of the calls is kept and repeats stay.
// To replace a list, run the clear writer first.
void TBackupItemFilterAddInfo::Update() {
  if (auto *list = FilterList())
    list->emplace_back(FilterType, FilterValue);
}

// A mark already kept for this file wins: its size and time are not updated. To store new values,
// remove the mark first. The second test covers a missing item, where there is no list to add to.
void TBackupContinusAddInfo::Update() {
  if (FindContinusItem() || !BackupContinusList)
    return;
  BackupContinusList->push_back({FilePath, FileSize, FileTime});
}

void TBackupContinusRemoveInfo::Update() {
  if (FindContinusItem())
    BackupContinusList->erase(BackupContinusList->begin() +
                              static_cast<ptrdiff_t>(BackupContinusIndex));
}

void TBackupSpeedLimitInfo::Update() {
  BackupSpeedInfo.IsLimit = IsLimit;
  BackupSpeedInfo.LimitValue = LimitValue;
  BackupSpeedInfo.LimitType = LimitType;
}

// ---- destination readers --------------------------------------------------

std::vector<std::string> DesItemInfoReadUtil::ReadLocaDesList() {
  return TAllDesItemReader().DesIDs([](const TDesItemInfo &des) { return des.IsLocal(); });
}

std::vector<std::string> DesItemInfoReadUtil::ReadNetworkDesList() {
  return TAllDesItemReader().DesIDs([](const TDesItemInfo &des) { return !des.IsLocal(); });
}

bool DesItemInfoReadUtil::ReadIsLocalDes(const std::string &DesItemID) {
  return TDesItemReader(DesItemID).IsLocal();
}

// Counts items, not destinations: a local destination without items gives false.
bool DesItemInfoReadUtil::ReadIsExistLocalBackup() { return ReadLocalItemCount() > 0; }

std::vector<std::string> DesItemInfoReadUtil::ReadBackupList(const std::string &DesItemID) {
  return TDesItemReader(DesItemID).Paths([](const TBackupItemInfo &) { return true; });
}

// Picks the items flagged for back-up-now, in contrast to ReadBackupList, which returns them all.
// Running items are included, so the caller has to sort those out.
std::vector<std::string> DesItemInfoReadUtil::ReadBackupAllList(const std::string &DesItemID) {
  return TDesItemReader(DesItemID).Paths([](const TBackupItemInfo &item) { return item.IsBackupNow; });
}

std::vector<std::string> DesItemInfoReadUtil::ReadOnTimeBackupList(const std::string &DesItemID) {
  // One reader supplies both the time and the items, so the destination is judged in a single hold
  // of the lock and against a single moment.
  TDesItemReader reader(DesItemID);
  double now = reader.Now().getValue();
  // Only scheduled items whose last run finished; a type outside the known
  // ones counts as by hand.
  return reader.Paths([now](const TBackupItemInfo &item) {
    // The comparison is inclusive: an item due at exactly the current time is returned.
    // IsBackuping keeps out a job already queued or running, and an unfinished one is left to the
    // incomplete lists.
    return item.IsAutoSync && IsScheduled(item.ScheduleType) && now >= item.NextSyncTime.getValue() &&
           !item.IsBackuping && item.IsCompleted;
  });
}

std::vector<std::string> DesItemInfoReadUtil::ReadLostConnBackupList(const std::string &DesItemID) {
  return TDesItemReader(DesItemID).Paths([](const TBackupItemInfo &item) { return item.IsLostConn; });
}

// Unfinished items with nothing in their way. Busy destinations and lost connections are left out
// here and have lists of their own, ReadDesBusyList and ReadLostConnBackupList.
std::vector<std::string> DesItemInfoReadUtil::ReadIncompletedList(const std::string &DesItemID) {
  return TDesItemReader(DesItemID).Paths([](const TBackupItemInfo &item) {
    return !item.IsDesBusy && !item.IsLostConn && !item.IsBackuping && !item.IsCompleted;
  });
}

std::string DesItemInfoReadUtil::ReadFileSystemID(const std::string &DesItemID) {
  return TDesItemReader(DesItemID).FileSystemID();
}

int DesItemInfoReadUtil::ReadLocalItemCount() { return TAllDesItemReader().ItemCount(true); }

int DesItemInfoReadUtil::ReadNetworkItemCount() { return TAllDesItemReader().ItemCount(false); }

// ---- item readers ---------------------------------------------------------

bool BackupItemInfoReadUtil::ReadIsEnable(const std::string &DesItemID,
                                          const std::string &BackupPath) {
  return ReadItem(DesItemID, BackupPath, false, [](const TBackupItemInfo &) { return true; });
}

bool BackupItemInfoReadUtil::ReadIsBackuping(const std::string &DesItemID,
                                             const std::string &BackupPath) {
  return ReadItem(DesItemID, BackupPath, false, [](const TBackupItemInfo &i) { return i.IsBackuping; });
}

bool BackupItemInfoReadUtil::ReadIsFile(const std::string &DesItemID, const std::string &BackupPath) {
  return ReadItem(DesItemID, BackupPath, false, [](const TBackupItemInfo &i) { return i.IsFile; });
}

bool BackupItemInfoReadUtil::ReadIsEncrypted(const std::string &DesItemID,
                                             const std::string &BackupPath) {
  return ReadItem(DesItemID, BackupPath, false, [](const TBackupItemInfo &i) { return i.IsEncrypt; });
}

bool BackupItemInfoReadUtil::ReadIsKeepDeleted(const std::string &DesItemID,
                                               const std::string &BackupPath) {
  return ReadItem(DesItemID, BackupPath, false,
                  [](const TBackupItemInfo &i) { return i.IsKeepDeleted; });
}

int32_t BackupItemInfoReadUtil::ReadIsKeepEditionCount(const std::string &DesItemID,
                                                       const std::string &BackupPath) {
  return ReadItem(DesItemID, BackupPath, int32_t(0),
                  [](const TBackupItemInfo &i) { return i.KeepEditionCount; });
}

// Compares the sizes and does not read the IsCompleted flag, which the incomplete lists use, so
// the two can differ. An item with 0 of 0 bytes counts as completed, and so does one whose
// completed size has passed its item size.
bool BackupItemInfoReadUtil::ReadIsCompleted(const std::string &DesItemID,
                                             const std::string &BackupPath) {
  return ReadItem(DesItemID, BackupPath, false,
                  [](const TBackupItemInfo &i) { return i.CompletedSize >= i.ItemSize; });
}

std::string BackupItemInfoReadUtil::ReadSourceFileSystemID(const std::string &DesItemID,
                                                          const std::string &BackupPath) {
  return ReadItem(DesItemID, BackupPath, std::string(),
                  [](const TBackupItemInfo &i) { return i.SourceFileSystemID; });
}

// Empty for a missing item, for one without encryption and for an encrypted one whose password is
// empty. Use ReadIsEncrypted to tell these apart.
std::string BackupItemInfoReadUtil::ReadPassword(const std::string &DesItemID,
                                                 const std::string &BackupPath) {
  return ReadItem(DesItemID, BackupPath, std::string(), [](const TBackupItemInfo &i) {
    return i.IsEncrypt ? i.Password : std::string();
  });
}

TFileFilterList BackupItemInfoReadUtil::ReadIncludeFilter(const std::string &DesItemID,
                                                          const std::string &BackupPath) {
  return ReadItem(DesItemID, BackupPath, TFileFilterList(),
                  [](const TBackupItemInfo &i) { return i.IncludeFilterList; });
}

TFileFilterList BackupItemInfoReadUtil::ReadExcludeFilter(const std::string &DesItemID,
                                                          const std::string &BackupPath) {
  return ReadItem(DesItemID, BackupPath, TFileFilterList(),
                  [](const TBackupItemInfo &i) { return i.ExcludeFilterList; });
}

// Rebuilds the settings in the form used for adding an item. An empty optional means that the item
// is missing, which default settings could not express. Progress, sizes and the last sync time are
// not part of it.
std::optional<TBackupConfigInfo>
BackupItemInfoReadUtil::ReadConfigInfo(const std::string &DesItemID, const std::string &BackupPath) {
  return ReadItem(DesItemID, BackupPath, std::optional<TBackupConfigInfo>(),
                  [](const TBackupItemInfo &i) {
                    TBackupConfigInfo config;
                    config.SetIsBackupNow(i.IsBackupNow);
                    config.SetSyncInfo(i.IsAutoSync, i.SyncTimeType, i.SyncTimeValue);
                    config.SetScheduleInfo(i.ScheduleType, i.ScheduleValue1, i.ScheduleValue2);
                    config.SetEncryptInfo(i.IsEncrypt, i.Password, i.PasswordHint);
                    config.SetDeleteInfo(i.IsKeepDeleted, i.KeepEditionCount);
                    // Both lists go through getCloneFilter, so the configuration gets clones and
                    // not the item's own lists.
                    config.SetIncludeFilterList(FileFilterUtil::getCloneFilter(i.IncludeFilterList));
                    config.SetExcludeFilterList(FileFilterUtil::getCloneFilter(i.ExcludeFilterList));
                    return std::optional<TBackupConfigInfo>(std::move(config));
                  });
}

TBackupContinusList BackupItemInfoReadUtil::ReadContinuesList(const std::string &DesItemID,
                                                              const std::string &BackupPath) {
  return ReadItem(DesItemID, BackupPath, TBackupContinusList(),
                  [](const TBackupItemInfo &i) { return i.BackupContinusList; });
}

TRestoreSourceInfo BackupItemInfoReadUtil::ReadRestoreSourceInfo(const std::string &DesItemID,
                                                                 const std::string &BackupPath) {
  TRestoreSourceInfo source;
  source.DesItemID = DesItemID;
  source.SourcePath = BackupPath;
  // Passing source as the missing value means that an unknown item still yields a record with its
  // two keys, the other fields staying at their defaults. For a known item the lambda fills the
  // same record and returns it.
  return ReadItem(DesItemID, BackupPath, source, [&](const TBackupItemInfo &i) {
    source.IsFile = i.IsFile;
    source.FileCount = i.FileCount;
    source.ItemSpace = i.ItemSize;
    source.LastSyncTime = i.LasSyncTime;
    source.IsSaveDeleted = i.IsKeepDeleted;
    source.IsEncrypted = i.IsEncrypt;
    // A password kept from before encryption was switched off must not
    // reach a restore as if it were needed.
    source.Password = i.IsEncrypt ? MyEncrypt::EncodeMD5String(i.Password) : std::string();
    source.PasswordHint = i.PasswordHint;
    return source;
  });
}

bool BackupItemInfoReadUtil::ReadExistBackup(const std::string &DesItemID) {
  return TDesItemReader(DesItemID).HasItems();
}

// Goes by the IsCompleted flag alone, so running items are included, unlike in
// ReadIncompletedList.
TBackupKeyItemList BackupItemInfoReadUtil::ReadLocalIncompletedList() {
  return TAllDesItemReader().Keys([](const TDesItemInfo &des) { return des.IsLocal(); },
                                  [](const TBackupItemInfo &i) { return !i.IsCompleted; });
}

TBackupKeyItemList BackupItemInfoReadUtil::ReadNetworkIncompletedList() {
  return TAllDesItemReader().Keys([](const TDesItemInfo &des) { return !des.IsLocal(); },
                                  [](const TBackupItemInfo &i) { return !i.IsCompleted; });
}

// Unfinished items on the network destinations of one computer. The computer is taken from the
// destination ID through getPcID, so one with several shared folders yields the items of all of
// them.
TBackupKeyItemList BackupItemInfoReadUtil::ReadPcOnline(const std::string &OnlinePcID) {
  return TAllDesItemReader().Keys(
      [&](const TDesItemInfo &des) {
        return !des.IsLocal() && NetworkDesItemUtil::getPcID(des.DesItemID) == OnlinePcID;
      },
      [](const TBackupItemInfo &i) { return !i.IsCompleted; });
}

TBackupKeyItemList BackupItemInfoReadUtil::ReadDesBusyList() {
  return TAllDesItemReader().Keys([](const TDesItemInfo &des) { return !des.IsLocal(); },
                                  [](const TBackupItemInfo &i) { return i.IsDesBusy; });
}

// ---- speed limit readers --------------------------------------------------

namespace {
class TSpeedLimitReader final : public TBackupSpeedAccessInfo {
public:
  // Returns the whole record, so that a caller needing several fields gets them from one hold of
  // the lock.
  TBackupSpeedInfo Copy() const { return BackupSpeedInfo; }
};
} // namespace

bool BackupSpeedInfoReadUtil::getIsLimit() { return TSpeedLimitReader().Copy().IsLimit; }

int32_t BackupSpeedInfoReadUtil::getLimitType() { return TSpeedLimitReader().Copy().LimitType; }

int32_t BackupSpeedInfoReadUtil::getLimitValue() { return TSpeedLimitReader().Copy().LimitValue; }

// Type 1 multiplies by 1048576, any other type by 1024: type 1 with value 2 gives 2097152, type 0
// with value 500 gives 512000. The product is 64-bit because type 1 with 2048 already exceeds a
// 32-bit int. IsLimit is not consulted, so check getIsLimit before applying the result.
int64_t BackupSpeedInfoReadUtil::getLimitSpeed() {
  TBackupSpeedInfo speed = TSpeedLimitReader().Copy();
  int64_t unit = speed.LimitType == 1 ? 1048576 : 1024;
  return static_cast<int64_t>(speed.LimitValue) * unit;
}

} // namespace vm
