#pragma once
// The restore model of one computer: the restore jobs the user created
// (what to restore, from which copy, to where, with which options, how far
// it has come, which files were interrupted and which kept editions were
// chosen) and the restore speed limit. One TMyRestoreDownInfo belongs to
// one computer; whoever makes the computer's other parts makes it beside
// them and hands it on by reference.
//
// Its lists are touched only through the access objects below, which hold
// the model's lock while they live. The writers and readers are the only
// other way in; every reader answers values or copies, so nobody keeps a
// reference into the model beyond one access.
//
// A job is known by its key: the path as backed up on the owner computer,
// the owner ("My Computer" for copies in local destinations), the
// destination that holds the copy and the target it is restored to. So the
// same copy restored to two targets is two jobs, and restoring it again to
// a target is that target's job again. Keys are compared exactly, letter
// case included.

#include "backup/model/FileBaseInfo.h"
#include "foundation/DataInfo.h"
#include "foundation/MyDatetime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vm {

// The owner of copies in local destinations.
inline constexpr const char *RestoreMyComputerID = "My Computer";

// A job's key: the copy and the target. Work that only reads a copy
// (browsing, searching, previews, the connections to a holding computer)
// leaves the target empty.
struct TRestoreKeyItemInfo {
  std::string RestorePath;
  std::string OwnerPcID;
  std::string RestoreFrom;
  // Where the job restores to: the folder of a folder job, the file's own
  // path for a file job.
  std::string SavePath;
  bool operator==(const TRestoreKeyItemInfo &) const = default;
};
using TRestoreKeyItemList = std::vector<TRestoreKeyItemInfo>;

// A resume mark: a file whose restore stopped part-way.
struct TRestoreDownContinusInfo {
  std::string FilePath;
  int64_t FileSize = 0;
  TDateTime FileTime;
  bool operator==(const TRestoreDownContinusInfo &) const = default;
};
using TRestoreDownContinusList = std::vector<TRestoreDownContinusInfo>;

// What adding a job sets: the totals of its last scan and the options
// chosen for it (where it restores to is part of its key).
struct TRestoreDownValues {
  bool IsFile = false;
  bool IsCompleted = false;
  int32_t FileCount = 0;
  int64_t FileSize = 0;
  int64_t CompletedSize = 0;
  // Restores kept editions; EditionNum is the edition of a single file,
  // 1 the newest.
  bool IsDeleted = false;
  int32_t EditionNum = 0;
  bool IsEncrypt = false;
  std::string Password; // plain, in memory only
  bool operator==(const TRestoreDownValues &) const = default;
};

// Where the copy lies: in a local or shared folder, or on another computer.
enum class TRestoreDownKind { Local, Network };

// A pick of the user's that came while its job was restoring (the current
// file and a kept edition of it, ticked in one dialog): what it asked for,
// kept with the job until that run has ended, then added and started.
// Never stored.
struct TRestoreDownPick {
  TRestoreDownKind Kind = TRestoreDownKind::Network;
  std::string OwnerName;
  TRestoreDownValues Values;
  // The job's chosen kept editions become these (a folder of editions).
  bool IsEditionsChosen = false;
  TFileEditionList Editions;
  bool operator==(const TRestoreDownPick &) const = default;
};
using TRestoreDownPickList = std::vector<TRestoreDownPick>;

// One restore job.
struct TRestoreDownInfo : TRestoreKeyItemInfo, TRestoreDownValues {
  TRestoreDownKind Kind = TRestoreDownKind::Network;
  // Run state, never stored: queued or running, the holding computer was
  // busy, a transfer lost its connection.
  bool IsRestoring = false;
  bool IsDesBusy = false;
  bool IsLostConn = false;
  // The user cancelled the job's overwrite confirmation: the automatic
  // checks leave it alone until the user starts it again.
  bool IsUserCancelled = false;
  // The job's password is not the one of its copy (a changed cipher key, an
  // unreadable stored password): the automatic checks leave it alone until
  // the user starts it again, giving the password.
  bool IsPasswordWrong = false;
  TRestoreDownContinusList RestoreDownContinusList;
  // Kept editions chosen for a folder restore, in the order chosen.
  TFileEditionList FileEditionList;
  // The picks waiting for the run of the job to end, in the order made.
  TRestoreDownPickList PendingPicks;

  bool IsLocal() const { return Kind == TRestoreDownKind::Local; }
  const TRestoreKeyItemInfo &getKey() const { return *this; }
  bool operator==(const TRestoreDownInfo &) const = default;
};
using TRestoreDownList = std::vector<TRestoreDownInfo>;

struct TRestoreSpeedInfo {
  bool IsLimit = false;
  int32_t LimitValue = 0;
  int32_t LimitType = 0; // 0 KB/s, 1 MB/s
  bool operator==(const TRestoreSpeedInfo &) const = default;
};

class TMyRestoreDownInfo final : public TMyDataInfo {
public:
  // In the order the jobs were added.
  TRestoreDownList RestoreDownList;
  TRestoreSpeedInfo RestoreSpeedInfo;
};

// ---- access objects --------------------------------------------------------

class TRestoreDownListAccessInfo : public TDataAccessInfo<TMyRestoreDownInfo> {
public:
  using TDataAccessInfo::TDataAccessInfo;
  TRestoreDownList &getRestoreDownList() { return Data.RestoreDownList; }
};

class TRestoreDownAccessInfo : public TRestoreDownListAccessInfo {
public:
  TRestoreDownAccessInfo(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  // Nothing when the job is missing.
  TRestoreDownInfo *getRestoreDownInfo() { return RestoreDownInfo; }
  size_t getRestoreDownIndex() const { return RestoreDownIndex; }

protected:
  // The first job whose key equals Key; remembers it and its index.
  bool FindRestoreDownInfo();
  TRestoreKeyItemInfo Key;
  TRestoreDownInfo *RestoreDownInfo = nullptr;
  size_t RestoreDownIndex = 0;
};

class TRestoreDownContinusListAccessInfo : public TRestoreDownAccessInfo {
public:
  using TRestoreDownAccessInfo::TRestoreDownAccessInfo;
  // Nothing when the job is missing.
  TRestoreDownContinusList *getContinusList();
};

class TRestoreDownContinusAccessInfo : public TRestoreDownContinusListAccessInfo {
public:
  TRestoreDownContinusAccessInfo(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                                 const std::string &FilePath);
  // The job's first mark for the file; nothing when the job or the mark
  // is missing.
  TRestoreDownContinusInfo *getContinusInfo() { return ContinusInfo; }
  size_t getContinusIndex() const { return ContinusIndex; }

private:
  TRestoreDownContinusInfo *ContinusInfo = nullptr;
  size_t ContinusIndex = 0;
};

class TRestoreFileEditionListAccessInfo : public TRestoreDownAccessInfo {
public:
  using TRestoreDownAccessInfo::TRestoreDownAccessInfo;
  // Nothing when the job is missing.
  TFileEditionList *getFileEditionList();
};

class TRestoreSpeedAccessInfo : public TDataAccessInfo<TMyRestoreDownInfo> {
public:
  using TDataAccessInfo::TDataAccessInfo;
  TRestoreSpeedInfo &getRestoreSpeedInfo() { return Data.RestoreSpeedInfo; }
};

// ---- writers ---------------------------------------------------------------

// Every writer but the adds does nothing to a missing job and then answers
// false.
class RestoreDownInfoWriteUtil {
public:
  // Finds the job or appends a new one of that kind (a job that exists
  // keeps its kind, marks and editions); then sets the values, and clears
  // IsRestoring, IsDesBusy and IsLostConn. True when the job was new.
  static bool AddLocalItem(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                           const TRestoreDownValues &Values);
  static bool AddNetworkItem(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                             const TRestoreDownValues &Values);
  // The adds of a job the user or a log request asks for: a job that is
  // restoring (queued or running) is left as it is and false answered, in
  // the same locked step as the add; true when the job was added or
  // refreshed.
  static bool AddLocalItemUnlessRestoring(TMyRestoreDownInfo &Info,
                                          const TRestoreKeyItemInfo &Key,
                                          const TRestoreDownValues &Values);
  static bool AddNetworkItemUnlessRestoring(TMyRestoreDownInfo &Info,
                                            const TRestoreKeyItemInfo &Key,
                                            const TRestoreDownValues &Values);
  // The job goes with its marks and editions.
  static bool RemoveItem(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);

  static bool SetIsRestoring(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                             bool IsRestoring);
  // Keeps the pick with the job for the end of its run, in the locked
  // step that finds the job restoring; false (nothing kept) when the job
  // is missing or not restoring.
  static bool PendPickIfRestoring(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                                  const TRestoreDownPick &Pick);
  // The end of a run: not restoring, and in the same locked step the
  // oldest waiting pick taken from the job; nothing when none waits.
  static std::optional<TRestoreDownPick> StopRestoring(TMyRestoreDownInfo &Info,
                                                       const TRestoreKeyItemInfo &Key);
  // Starting a job: marks it restoring unless it is marked already, in
  // one locked step, so of two callers that start one job only one sees
  // true and queues it. False for a missing job.
  static bool TryMarkRestoring(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  static bool SetIsCompleted(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                             bool IsCompleted);
  static bool SetIsDesBusy(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                           bool IsDesBusy);
  static bool SetIsLostConn(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                            bool IsLostConn);
  static bool SetIsUserCancelled(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                                 bool IsUserCancelled);
  static bool SetIsPasswordWrong(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                                 bool IsPasswordWrong);
  // The password the user gave again; the job is no longer marked wrong.
  static bool SetPassword(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                          const std::string &Password);
  static bool SetSpaceInfo(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                           int32_t FileCount, int64_t FileSize, int64_t CompletedSize);
  // CompletedSize += CompletedSpace, held at the 64-bit limits.
  static bool AddCompletedSpace(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                                int64_t CompletedSpace);
  static bool SetCompletedSize(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                               int64_t CompletedSize);

  // Appends the mark unless the job has one for that file already (the
  // old one then stands); true when appended.
  static bool AddContinus(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                          const TRestoreDownContinusInfo &Continus);
  static bool RemoveContinus(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                             const std::string &FilePath);

  // Appends, repeats included.
  static bool AddFileEdition(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key,
                             const TFileEditionInfo &Edition);
  static bool ClearFileEdition(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);

  static void SetSpeedLimit(TMyRestoreDownInfo &Info, const TRestoreSpeedInfo &Speed);
};

// ---- readers ---------------------------------------------------------------

class RestoreDownInfoReadUtil {
public:
  static bool ReadIsEnable(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  // The job exists and CompletedSize >= FileSize (so nothing of nothing
  // is completed).
  static bool ReadIsCompleted(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  // The flags; false for a missing job.
  static bool ReadIsRestoring(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  static bool ReadIsFile(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  static bool ReadIsDeleted(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  // Some job of the key's copy, whatever its target, restores kept
  // editions (the key's target is not looked at).
  static bool ReadIsCopyDeleted(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  static bool ReadIsEncrypt(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  static bool ReadIsLocal(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  static bool ReadIsUserCancelled(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  static bool ReadIsPasswordWrong(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  // 0 for a missing job.
  static int32_t ReadIsEditionNum(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  static std::string ReadSavePath(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  // The password of an encrypted job; empty otherwise.
  static std::string ReadPassword(TMyRestoreDownInfo &Info, const TRestoreKeyItemInfo &Key);
  static TRestoreDownContinusList ReadContinuesList(TMyRestoreDownInfo &Info,
                                                    const TRestoreKeyItemInfo &Key);
  // Keyed by file path; of two entries for one path the later one counts.
  static TFileEditionHash ReadFileEditionHash(TMyRestoreDownInfo &Info,
                                              const TRestoreKeyItemInfo &Key);

  // Keys in list order.
  // Network jobs whose holding computer was busy.
  static TRestoreKeyItemList ReadDesBusyList(TMyRestoreDownInfo &Info);
  // Network jobs that lost their connection.
  static TRestoreKeyItemList ReadLostConnList(TMyRestoreDownInfo &Info);
  // Jobs of both kinds that are not busy, lost, restoring or completed.
  static TRestoreKeyItemList ReadIncompletedList(TMyRestoreDownInfo &Info);
  // Network jobs not completed whose holding computer is OnlinePcID.
  static TRestoreKeyItemList ReadOnlineRestore(TMyRestoreDownInfo &Info,
                                               const std::string &OnlinePcID);
  // Jobs of one kind that are not completed.
  static TRestoreKeyItemList ReadLocalStartRestore(TMyRestoreDownInfo &Info);
  static TRestoreKeyItemList ReadNetworkStartRestore(TMyRestoreDownInfo &Info);

  // Copies of every job, in list order.
  static TRestoreDownList ReadRestoreDownList(TMyRestoreDownInfo &Info);
  static TRestoreSpeedInfo ReadSpeedInfo(TMyRestoreDownInfo &Info);
};

} // namespace vm
