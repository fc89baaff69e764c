/*
 * Finds restore jobs in one computer's list by their key, and changes or reads them in one locked
 * step per call. The access objects do the finding: the base takes the lock, the constructor
 * searches, and derived objects go on from the found job to its resume marks or kept editions.
 * Adds go through AddItem, field changes through ChangeItem, and reads through ReadItem or
 * ReadKeys, which copy the answer out before the lock is released. A run starts with
 * TryMarkRestoring and ends with StopRestoring; in between, PendPickIfRestoring parks new requests
 * on the job.
 */
#include "restore/MyRestoreDataInfo.h"

#include "backup/model/UserXmlInfo.h"
#include "foundation/MyFilePath.h"

#include <algorithm>
#include <optional>

namespace vm {

// The base is built first, so the lock is already held when the search runs. What the search finds
// stays valid for the life of this object, as long as its holder does not add or remove jobs.
TRestoreDownAccessInfo::TRestoreDownAccessInfo(TMyRestoreDownInfo &Info,
                                               const TRestoreKeyItemInfo &Key)
    : TRestoreDownListAccessInfo(Info), Key(Key) {
  FindRestoreDownInfo();
}

// Linear search with the exact key comparison, target included. The pointer and the index refer
// into a vector: an append may move the jobs and an erase shifts them, so neither may be used
// after such a change.
bool TRestoreDownAccessInfo::FindRestoreDownInfo() {
  TRestoreDownList &jobs = getRestoreDownList();
  for (size_t index = 0; index < jobs.size(); ++index)
    if (jobs[index].getKey() == Key) {
      RestoreDownInfo = &jobs[index];
      RestoreDownIndex = index;
      return true;
    }
  // A miss resets only the pointer; the index keeps its old value, 0 after construction, which is
  // also the index of a real job. Test the pointer before using the index, as RemoveItem does.
  RestoreDownInfo = nullptr;
  return false;
}

TRestoreDownContinusList *TRestoreDownContinusListAccessInfo::getContinusList() {
  return RestoreDownInfo ? &RestoreDownInfo->RestoreDownContinusList : nullptr;
}

// The base constructor has looked up the job by now, so only its marks are searched. With no job
// or no matching mark, ContinusInfo stays null and ContinusIndex stays 0, which says nothing by
// itself.
TRestoreDownContinusAccessInfo::TRestoreDownContinusAccessInfo(TMyRestoreDownInfo &Info,
                                                               const TRestoreKeyItemInfo &Key,
                                                               const std::string &FilePath)
    : TRestoreDownContinusListAccessInfo(Info, Key) {
  if (TRestoreDownContinusList *marks = getContinusList())
    for (size_t index = 0; index < marks->size(); ++index)
      if ((*marks)[index].FilePath == FilePath) {
        ContinusInfo = &(*marks)[index];
        ContinusIndex = index;
        break;
      }
}

TFileEditionList *TRestoreFileEditionListAccessInfo::getFileEditionList() {
  return RestoreDownInfo ? &RestoreDownInfo->FileEditionList : nullptr;
}

// ---- writers ---------------------------------------------------------------

namespace {

// What an add does to a job that is restoring.
enum class TAddRestoring { Refresh, Keep };

// Whether the job was new; nothing when, with Keep, the job is restoring
// and was left untouched.
std::optional<bool> AddItem(TMyRestoreDownInfo &Info, TRestoreDownKind Kind,
                            const TRestoreKeyItemInfo &Key, const TRestoreDownValues &Values,
                            TAddRestoring Restoring) {
  // This one access lives to the end of the function, so the lookup, the restoring check and the
  // write are a single locked step. Two callers adding the same key cannot both find it missing
  // and append it twice.
  TRestoreDownAccessInfo access(Info, Key);
  TRestoreDownInfo *job = access.getRestoreDownInfo();
  // This must come before any write, because Keep promises to leave a restoring job untouched.
  if (job && job->IsRestoring && Restoring == TAddRestoring::Keep)
    return std::nullopt;
  const bool isNew = job == nullptr;
  // Only a new job takes Kind. Adding an existing network job through AddLocalItem refreshes its
  // values but leaves it a network job.
  if (isNew) {
    TRestoreDownInfo fresh;
    // The cast limits the assignment to the key part of the job; the other fields keep their
    // defaults.
    static_cast<TRestoreKeyItemInfo &>(fresh) = Key;
    fresh.Kind = Kind;
    // The append may move the whole list, so job is taken from the new element. The access object
    // still holds null for this job.
    job = &access.getRestoreDownList().emplace_back(std::move(fresh));
  }
  // Assigns only the values part. Marks, editions, waiting picks, IsUserCancelled and
  // IsPasswordWrong lie outside it and survive a refresh.
  static_cast<TRestoreDownValues &>(*job) = Values;
  // With Refresh this also clears the flag of a job that was restoring; with Keep such a job has
  // already returned above.
  job->IsRestoring = false;
  job->IsDesBusy = false;
  job->IsLostConn = false;
  return isNew;
}

// Runs Change on the job; false when it is missing.
template <class TChange>
bool ChangeItem(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key, TChange Change) {
  // Change runs while the lock is held and gets a reference into the list, so it must not keep
  // that reference after it returns. The answer tells only that the job exists, not whether Change
  // altered anything.
  TRestoreDownAccessInfo access(Info, Key);
  TRestoreDownInfo *job = access.getRestoreDownInfo();
  if (!job)
    return false;
  Change(*job);
  return true;
}

} // namespace

bool RestoreDownInfoWriteUtil::AddLocalItem(TMyRestoreDownInfo &Info,
                                            const TRestoreKeyItemInfo &Key,
                                            const TRestoreDownValues &Values) {
  // AddItem answers nothing only with Keep, so with Refresh the optional has a value and may be
  // dereferenced.
  return *AddItem(Info, TRestoreDownKind::Local, Key, Values, TAddRestoring::Refresh);
}

bool RestoreDownInfoWriteUtil::AddNetworkItem(TMyRestoreDownInfo &Info,
                                              const TRestoreKeyItemInfo &Key,
                                              const TRestoreDownValues &Values) {
  return *AddItem(Info, TRestoreDownKind::Network, Key, Values, TAddRestoring::Refresh);
}

bool RestoreDownInfoWriteUtil::AddLocalItemUnlessRestoring(TMyRestoreDownInfo &Info,
                                                           const TRestoreKeyItemInfo &Key,
                                                           const TRestoreDownValues &Values) {
  // has_value drops the difference between new and refreshed: an optional holding false, for a
  // refreshed job, still answers true here. Only a restoring job gives false.
  return AddItem(Info, TRestoreDownKind::Local, Key, Values, TAddRestoring::Keep).has_value();
}

bool RestoreDownInfoWriteUtil::AddNetworkItemUnlessRestoring(TMyRestoreDownInfo &Info,
                                                             const TRestoreKeyItemInfo &Key,
                                                             const TRestoreDownValues &Values) {
  return AddItem(Info, TRestoreDownKind::Network, Key, Values, TAddRestoring::Keep).has_value();
}

bool RestoreDownInfoWriteUtil::RemoveItem(TMyRestoreDownInfo &Info,
                                          const TRestoreKeyItemInfo &Key) {
  TRestoreDownAccessInfo access(Info, Key);
  if (!access.getRestoreDownInfo())
    return false;
  TRestoreDownList &jobs = access.getRestoreDownList();
  // The index comes from the same access and the list has not changed since, so it still names the
  // found job. Later jobs move down one place, which keeps the order of adding.
  jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(access.getRestoreDownIndex()));
  return true;
}

bool RestoreDownInfoWriteUtil::SetIsRestoring(TMyRestoreDownInfo &Info,
                                              const TRestoreKeyItemInfo &Key, bool IsRestoring) {
  // Sets the flag whatever it was before and leaves waiting picks where they are. To end a run and
  // also take the next pick, use StopRestoring.
  return ChangeItem(Info, Key, [&](TRestoreDownInfo &job) { job.IsRestoring = IsRestoring; });
}

bool RestoreDownInfoWriteUtil::PendPickIfRestoring(TMyRestoreDownInfo &Info,
                                                   const TRestoreKeyItemInfo &Key,
                                                   const TRestoreDownPick &Pick) {
  // A separate result is needed because ChangeItem answers true for any job it finds, even one
  // that is not restoring and so kept nothing.
  bool isPended = false;
  ChangeItem(Info, Key, [&](TRestoreDownInfo &job) {
    if (!job.IsRestoring)
      return;
    job.PendingPicks.push_back(Pick);
    isPended = true;
  });
  return isPended;
}

// Works as a pair with PendPickIfRestoring. Both look at IsRestoring under the lock, so a pick
// either arrives before the run ends and waits here, or is refused and its caller can add it
// directly. One call hands out one pick: with A and B waiting, the first call answers A and the
// next one B.
std::optional<TRestoreDownPick>
RestoreDownInfoWriteUtil::StopRestoring(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key) {
  std::optional<TRestoreDownPick> next;
  ChangeItem(Info, Key, [&](TRestoreDownInfo &job) {
    job.IsRestoring = false;
    if (job.PendingPicks.empty())
      return;
    // The pick is moved out before the erase destroys its slot; the remaining picks keep their
    // order.
    next = std::move(job.PendingPicks.front());
    job.PendingPicks.erase(job.PendingPicks.begin());
  });
  return next;
}

bool RestoreDownInfoWriteUtil::TryMarkRestoring(TMyRestoreDownInfo &Info,
                                                const TRestoreKeyItemInfo &Key) {
  bool isMarked = false;
  ChangeItem(Info, Key, [&](TRestoreDownInfo &job) {
    // The old flag must be read before it is overwritten. The first caller finds false and gets
    // true; a second finds true and gets false, and the flag is true after both.
    isMarked = !job.IsRestoring;
    job.IsRestoring = true;
  });
  return isMarked;
}

bool RestoreDownInfoWriteUtil::SetIsCompleted(TMyRestoreDownInfo &Info,
                                              const TRestoreKeyItemInfo &Key, bool IsCompleted) {
  // Sets the stored flag only, without comparing sizes. The job lists below filter on this flag,
  // while ReadIsCompleted goes by the sizes, so the two can differ.
  return ChangeItem(Info, Key, [&](TRestoreDownInfo &job) { job.IsCompleted = IsCompleted; });
}

bool RestoreDownInfoWriteUtil::SetIsDesBusy(TMyRestoreDownInfo &Info,
                                            const TRestoreKeyItemInfo &Key, bool IsDesBusy) {
  // The flag stays up until it is set to false here or the job is added again.
  return ChangeItem(Info, Key, [&](TRestoreDownInfo &job) { job.IsDesBusy = IsDesBusy; });
}

bool RestoreDownInfoWriteUtil::SetIsLostConn(TMyRestoreDownInfo &Info,
                                             const TRestoreKeyItemInfo &Key, bool IsLostConn) {
  return ChangeItem(Info, Key, [&](TRestoreDownInfo &job) { job.IsLostConn = IsLostConn; });
}

bool RestoreDownInfoWriteUtil::SetIsPasswordWrong(TMyRestoreDownInfo &Info,
                                                  const TRestoreKeyItemInfo &Key,
                                                  bool IsPasswordWrong) {
  return ChangeItem(Info, Key,
                    [&](TRestoreDownInfo &job) { job.IsPasswordWrong = IsPasswordWrong; });
}

bool RestoreDownInfoWriteUtil::SetPassword(TMyRestoreDownInfo &Info,
                                           const TRestoreKeyItemInfo &Key,
                                           const std::string &Password) {
  // Both fields change in one locked step, so no reader sees the new password still marked wrong.
  // IsEncrypt is not touched, and ReadPassword answers empty while it is false.
  return ChangeItem(Info, Key, [&](TRestoreDownInfo &job) {
    job.Password = Password;
    job.IsPasswordWrong = false;
  });
}

bool RestoreDownInfoWriteUtil::SetIsUserCancelled(TMyRestoreDownInfo &Info,
                                                  const TRestoreKeyItemInfo &Key,
                                                  bool IsUserCancelled) {
  // AddItem does not clear this flag, so it outlasts a refresh of the job and has to be lowered
  // explicitly.
  return ChangeItem(Info, Key,
                    [&](TRestoreDownInfo &job) { job.IsUserCancelled = IsUserCancelled; });
}

bool RestoreDownInfoWriteUtil::SetSpaceInfo(TMyRestoreDownInfo &Info,
                                            const TRestoreKeyItemInfo &Key, int32_t FileCount,
                                            int64_t FileSize, int64_t CompletedSize) {
  // The three totals change together, so a reader cannot compare a new FileSize with an old
  // CompletedSize. The IsCompleted flag stays as it was.
  return ChangeItem(Info, Key, [&](TRestoreDownInfo &job) {
    job.FileCount = FileCount;
    job.FileSize = FileSize;
    job.CompletedSize = CompletedSize;
  });
}

bool RestoreDownInfoWriteUtil::AddCompletedSpace(TMyRestoreDownInfo &Info,
                                                 const TRestoreKeyItemInfo &Key,
                                                 int64_t CompletedSpace) {
  return ChangeItem(Info, Key, [&](TRestoreDownInfo &job) {
    // Adds to the progress so far: 100 done plus 50 gives 150. A plain signed addition past the
    // 64-bit limit would be undefined behaviour.
    SaturatedAdd(job.CompletedSize, CompletedSpace);
  });
}

bool RestoreDownInfoWriteUtil::SetCompletedSize(TMyRestoreDownInfo &Info,
                                                const TRestoreKeyItemInfo &Key,
                                                int64_t CompletedSize) {
  return ChangeItem(Info, Key,
                    [&](TRestoreDownInfo &job) { job.CompletedSize = CompletedSize; });
}

bool RestoreDownInfoWriteUtil::AddContinus(TMyRestoreDownInfo &Info,
                                           const TRestoreKeyItemInfo &Key,
                                           const TRestoreDownContinusInfo &Continus) {
  TRestoreDownContinusAccessInfo access(Info, Key, Continus.FilePath);
  TRestoreDownContinusList *marks = access.getContinusList();
  // False covers two cases, a missing job and a file that already has a mark. To replace a mark's
  // size or time, call RemoveContinus first.
  if (!marks || access.getContinusInfo())
    return false;
  marks->push_back(Continus);
  return true;
}

bool RestoreDownInfoWriteUtil::RemoveContinus(TMyRestoreDownInfo &Info,
                                              const TRestoreKeyItemInfo &Key,
                                              const std::string &FilePath) {
  TRestoreDownContinusAccessInfo access(Info, Key, FilePath);
  if (!access.getContinusInfo())
    return false;
  // A found mark implies a found job, so the list pointer is not null here.
  TRestoreDownContinusList &marks = *access.getContinusList();
  marks.erase(marks.begin() + static_cast<std::ptrdiff_t>(access.getContinusIndex()));
  return true;
}

bool RestoreDownInfoWriteUtil::AddFileEdition(TMyRestoreDownInfo &Info,
                                              const TRestoreKeyItemInfo &Key,
                                              const TFileEditionInfo &Edition) {
  TRestoreFileEditionListAccessInfo access(Info, Key);
  TFileEditionList *editions = access.getFileEditionList();
  if (!editions)
    return false;
  // Repeats for a path are not checked here; ReadFileEditionHash settles them when it reads the
  // list.
  editions->push_back(Edition);
  return true;
}

bool RestoreDownInfoWriteUtil::ClearFileEdition(TMyRestoreDownInfo &Info,
                                                const TRestoreKeyItemInfo &Key) {
  TRestoreFileEditionListAccessInfo access(Info, Key);
  TFileEditionList *editions = access.getFileEditionList();
  if (!editions)
    return false;
  // Answers true for an existing job even if the list was already empty.
  editions->clear();
  return true;
}

void RestoreDownInfoWriteUtil::SetSpeedLimit(TMyRestoreDownInfo &Info,
                                             const TRestoreSpeedInfo &Speed) {
  TRestoreSpeedAccessInfo access(Info);
  access.getRestoreSpeedInfo() = Speed;
}

// ---- readers ---------------------------------------------------------------

namespace {

// Read of the job's value; Missing when the job is missing.
template <class TValue, class TRead>
TValue ReadItem(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key, TValue Missing,
                TRead Read) {
  // The result type follows from Missing, which is why callers pass int32_t(0) or std::string().
  // The returned value is built before access is destroyed, so the copy is made under the lock.
  TRestoreDownAccessInfo access(Info, Key);
  const TRestoreDownInfo *job = access.getRestoreDownInfo();
  return job ? TValue(Read(*job)) : Missing;
}

// Tests the whole list under one lock, so the keys describe a single moment. A job may change or
// disappear afterwards, so whoever uses a key must be ready for the job to be missing.
template <class TTest> TRestoreKeyItemList ReadKeys(TMyRestoreDownInfo &Info, TTest Test) {
  TRestoreDownListAccessInfo access(Info);
  TRestoreKeyItemList keys;
  for (const TRestoreDownInfo &job : access.getRestoreDownList())
    if (Test(job))
      keys.push_back(job.getKey());
  return keys;
}

bool IsNetwork(const TRestoreDownInfo &job) { return !job.IsLocal(); }

} // namespace

bool RestoreDownInfoReadUtil::ReadIsEnable(TMyRestoreDownInfo &Info,
                                           const TRestoreKeyItemInfo &Key) {
  // Tells only that the job is in the list; none of its flags matter.
  return ReadItem(Info, Key, false, [](const TRestoreDownInfo &) { return true; });
}

bool RestoreDownInfoReadUtil::ReadIsCompleted(TMyRestoreDownInfo &Info,
                                              const TRestoreKeyItemInfo &Key) {
  return ReadItem(Info, Key, false, [](const TRestoreDownInfo &job) {
    // Goes by the sizes, not the IsCompleted flag: 80 of 100 is false, 100 of 100 is true, and a
    // job with both sizes 0 is true.
    return job.CompletedSize >= job.FileSize;
  });
}

bool RestoreDownInfoReadUtil::ReadIsRestoring(TMyRestoreDownInfo &Info,
                                              const TRestoreKeyItemInfo &Key) {
  return ReadItem(Info, Key, false, [](const TRestoreDownInfo &job) { return job.IsRestoring; });
}

bool RestoreDownInfoReadUtil::ReadIsFile(TMyRestoreDownInfo &Info,
                                         const TRestoreKeyItemInfo &Key) {
  return ReadItem(Info, Key, false, [](const TRestoreDownInfo &job) { return job.IsFile; });
}

bool RestoreDownInfoReadUtil::ReadIsDeleted(TMyRestoreDownInfo &Info,
                                            const TRestoreKeyItemInfo &Key) {
  return ReadItem(Info, Key, false, [](const TRestoreDownInfo &job) { return job.IsDeleted; });
}

bool RestoreDownInfoReadUtil::ReadIsCopyDeleted(TMyRestoreDownInfo &Info,
                                                const TRestoreKeyItemInfo &Key) {
  // ReadItem cannot serve here because it compares the target too: a key with an empty SavePath,
  // as used for browsing, would miss the jobs that restore the copy somewhere. So the list is
  // walked and only the three fields that name the copy are compared.
  TRestoreDownListAccessInfo access(Info);
  for (const TRestoreDownInfo &job : access.getRestoreDownList())
    if (job.IsDeleted && job.RestorePath == Key.RestorePath && job.OwnerPcID == Key.OwnerPcID &&
        job.RestoreFrom == Key.RestoreFrom)
      return true;
  return false;
}

bool RestoreDownInfoReadUtil::ReadIsEncrypt(TMyRestoreDownInfo &Info,
                                            const TRestoreKeyItemInfo &Key) {
  return ReadItem(Info, Key, false, [](const TRestoreDownInfo &job) { return job.IsEncrypt; });
}

bool RestoreDownInfoReadUtil::ReadIsLocal(TMyRestoreDownInfo &Info,
                                          const TRestoreKeyItemInfo &Key) {
  return ReadItem(Info, Key, false, [](const TRestoreDownInfo &job) { return job.IsLocal(); });
}

bool RestoreDownInfoReadUtil::ReadIsPasswordWrong(TMyRestoreDownInfo &Info,
                                                  const TRestoreKeyItemInfo &Key) {
  return ReadItem(Info, Key, false,
                  [](const TRestoreDownInfo &job) { return job.IsPasswordWrong; });
}

bool RestoreDownInfoReadUtil::ReadIsUserCancelled(TMyRestoreDownInfo &Info,
                                                  const TRestoreKeyItemInfo &Key) {
  return ReadItem(Info, Key, false,
                  [](const TRestoreDownInfo &job) { return job.IsUserCancelled; });
}

int32_t RestoreDownInfoReadUtil::ReadIsEditionNum(TMyRestoreDownInfo &Info,
                                                  const TRestoreKeyItemInfo &Key) {
  return ReadItem(Info, Key, int32_t(0),
                  [](const TRestoreDownInfo &job) { return job.EditionNum; });
}

std::string RestoreDownInfoReadUtil::ReadSavePath(TMyRestoreDownInfo &Info,
                                                  const TRestoreKeyItemInfo &Key) {
  return ReadItem(Info, Key, std::string(),
                  [](const TRestoreDownInfo &job) { return job.SavePath; });
}

std::string RestoreDownInfoReadUtil::ReadPassword(TMyRestoreDownInfo &Info,
                                                  const TRestoreKeyItemInfo &Key) {
  return ReadItem(Info, Key, std::string(), [](const TRestoreDownInfo &job) {
    // A password can be present on a job that is not encrypted, for example after SetPassword; it
    // is held back here.
    return job.IsEncrypt ? job.Password : std::string();
  });
}

TRestoreDownContinusList RestoreDownInfoReadUtil::ReadContinuesList(
    TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key) {
  return ReadItem(Info, Key, TRestoreDownContinusList(),
                  [](const TRestoreDownInfo &job) { return job.RestoreDownContinusList; });
}

TFileEditionHash RestoreDownInfoReadUtil::ReadFileEditionHash(TMyRestoreDownInfo &Info,
                                                              const TRestoreKeyItemInfo &Key) {
  return ReadItem(Info, Key, TFileEditionHash(), [](const TRestoreDownInfo &job) {
    TFileEditionHash hash;
    // The list is walked in the order chosen, and assignment overwrites, so a later entry for a
    // path replaces an earlier one.
    for (const TFileEditionInfo &edition : job.FileEditionList)
      hash[edition.FilePath] = edition;
    return hash;
  });
}

TRestoreKeyItemList RestoreDownInfoReadUtil::ReadDesBusyList(TMyRestoreDownInfo &Info) {
  // The setter accepts jobs of either kind, so the kind is tested here; a local job with the flag
  // set is not listed.
  return ReadKeys(Info, [](const TRestoreDownInfo &job) { return IsNetwork(job) && job.IsDesBusy; });
}

TRestoreKeyItemList RestoreDownInfoReadUtil::ReadLostConnList(TMyRestoreDownInfo &Info) {
  return ReadKeys(Info,
                  [](const TRestoreDownInfo &job) { return IsNetwork(job) && job.IsLostConn; });
}

TRestoreKeyItemList RestoreDownInfoReadUtil::ReadIncompletedList(TMyRestoreDownInfo &Info) {
  return ReadKeys(Info, [](const TRestoreDownInfo &job) {
    // Uses the stored IsCompleted flag. IsUserCancelled and IsPasswordWrong are not looked at, so
    // such jobs are listed too; a caller that leaves them alone has to ask for those flags itself.
    return !job.IsDesBusy && !job.IsLostConn && !job.IsRestoring && !job.IsCompleted;
  });
}

TRestoreKeyItemList RestoreDownInfoReadUtil::ReadOnlineRestore(TMyRestoreDownInfo &Info,
                                                               const std::string &OnlinePcID) {
  return ReadKeys(Info, [&](const TRestoreDownInfo &job) {
    // The kind is tested first, so getPcID is called only on the RestoreFrom of network jobs.
    // Busy, disconnected and restoring jobs are included.
    return IsNetwork(job) && !job.IsCompleted &&
           NetworkDesItemUtil::getPcID(job.RestoreFrom) == OnlinePcID;
  });
}

TRestoreKeyItemList RestoreDownInfoReadUtil::ReadLocalStartRestore(TMyRestoreDownInfo &Info) {
  // Jobs that are already restoring are listed as well; TryMarkRestoring is what keeps one from
  // being started twice.
  return ReadKeys(Info,
                  [](const TRestoreDownInfo &job) { return job.IsLocal() && !job.IsCompleted; });
}

TRestoreKeyItemList RestoreDownInfoReadUtil::ReadNetworkStartRestore(TMyRestoreDownInfo &Info) {
  return ReadKeys(Info,
                  [](const TRestoreDownInfo &job) { return IsNetwork(job) && !job.IsCompleted; });
}

TRestoreDownList RestoreDownInfoReadUtil::ReadRestoreDownList(TMyRestoreDownInfo &Info) {
  TRestoreDownListAccessInfo access(Info);
  // Returned by value, so the whole list is copied while the lock is held. The copies include
  // plain passwords, marks and waiting picks, and changing them does not affect the model.
  return access.getRestoreDownList();
}

TRestoreSpeedInfo RestoreDownInfoReadUtil::ReadSpeedInfo(TMyRestoreDownInfo &Info) {
  TRestoreSpeedAccessInfo access(Info);
  return access.getRestoreSpeedInfo();
}

} // namespace vm
