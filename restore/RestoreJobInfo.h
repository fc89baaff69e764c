#pragma once
// The records of queued restore work: a restore job, a browse of one
// folder, file or set of kept editions, a search by name and a preview.
// The operations that start the work fill a record and queue it on the
// handler of its kind (RestoreHandler.h), which owns it from then on.

#include "restore/MyRestoreDataInfo.h"

#include <cstdint>
#include <string>

namespace vm {

class TRestoreJobInfo {
public:
  virtual ~TRestoreJobInfo() = default;
  void SetItemInfo(const std::string &RestorePath, const std::string &OwnerID,
                   const std::string &RestoreFrom) {
    this->RestorePath = RestorePath;
    this->OwnerID = OwnerID;
    this->RestoreFrom = RestoreFrom;
  }
  // A restore job: the whole key, its target too.
  void SetKey(const TRestoreKeyItemInfo &Key) {
    SetItemInfo(Key.RestorePath, Key.OwnerPcID, Key.RestoreFrom);
    SavePath = Key.SavePath;
  }
  TRestoreKeyItemInfo getKey() const { return {RestorePath, OwnerID, RestoreFrom, SavePath}; }

  // The path as backed up on the owner computer.
  std::string RestorePath;
  // The owner's computer ID ("My Computer" for copies in local
  // destinations).
  std::string OwnerID;
  // The destination that holds the copy: a local folder, or the storage
  // computer's ID, ":" and its storage folder.
  std::string RestoreFrom;
  // A restore job's target; empty for work that only reads the copy.
  std::string SavePath;
};

// A restore job; everything else it needs is read from the restore model
// when it starts.
class TRestoreDownloadInfo : public TRestoreJobInfo {};
class TLocalRestorePathInfo final : public TRestoreDownloadInfo {};
class TNetworkRestorePathInfo final : public TRestoreDownloadInfo {};

// Work that reads the copy's stored names itself.
class TRestoreAdvancePathInfo : public TRestoreJobInfo {
public:
  void SetEncryptedInfo(bool IsEncrypted, const std::string &PasswordExt) {
    this->IsEncrypted = IsEncrypted;
    this->PasswordExt = PasswordExt;
  }
  void SetGeneration(uint64_t Generation) { this->Generation = Generation; }
  bool IsEncrypted = false;
  // The three-character password code in the names of encrypted copies.
  std::string PasswordExt;
  // Which request of the view that asked this is; the view drops the
  // answers of a request older than its latest. In memory only.
  uint64_t Generation = 0;
};

class TRestoreExplorerInfo : public TRestoreAdvancePathInfo {
public:
  void SetExplorerInfo(bool IsFile, bool IsDeleted) {
    this->IsFile = IsFile;
    this->IsDeleted = IsDeleted;
  }
  void SetIsSearch(bool IsSearch) { this->IsSearch = IsSearch; }
  bool IsFile = false;
  bool IsDeleted = false;
  // A folder opened inside search results.
  bool IsSearch = false;
};
class TLocalRestoreExplorerInfo final : public TRestoreExplorerInfo {};
class TNetworkRestoreExplorerInfo final : public TRestoreExplorerInfo {};

class TRestoreSearchInfo : public TRestoreAdvancePathInfo {
public:
  void SetSearchInfo(bool IsFile, bool HasDeleted) {
    this->IsFile = IsFile;
    this->HasDeleted = HasDeleted;
  }
  void SetSearchName(const std::string &SearchName) { this->SearchName = SearchName; }
  bool IsFile = false;
  // The kept editions are searched too.
  bool HasDeleted = false;
  std::string SearchName;
};
class TLocalRestoreSearchInfo final : public TRestoreSearchInfo {};
class TNetworkRestoreSearchInfo final : public TRestoreSearchInfo {};

class TRestorePreviewInfo : public TRestoreAdvancePathInfo {
public:
  void SetDeletedInfo(bool IsDeleted, int32_t EditionNum) {
    this->IsDeleted = IsDeleted;
    this->EditionNum = EditionNum;
  }
  void SetPassword(const std::string &Password) { this->Password = Password; }
  bool IsDeleted = false;
  // The kept edition, 1 the newest.
  int32_t EditionNum = 0;
  // Plain, in memory only; never logged.
  std::string Password;
};
class TLocalRestorePreviewInfo final : public TRestorePreviewInfo {};
class TNetworkRestorePreviewInfo final : public TRestorePreviewInfo {};

} // namespace vm
