#pragma once
// Listers of local folders into scan records: one level, or a whole tree
// within an entry budget. A listing that cannot be opened or read answers
// false; it is never taken for an empty folder.
//
// What a scan leaves out: names that the copy-path form cannot carry and
// FIFOs, sockets and devices (each reported in the error list). Links that
// cannot be followed, because they lead nowhere or to a folder (never
// entered, so a tree is walked once), are listed there as links not
// followed, with their targets. File links are listed with their target's
// size and time.

#include "backup/engine/ScanInfo.h"
#include "backup/model/FileBaseInfo.h"

#include <dirent.h>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace vm {


namespace ScanErrorText {
inline constexpr const char *NameNotCarried = "File name cannot be backed up";
inline constexpr const char *SpecialFile = "Not a regular file, skipped";
inline constexpr const char *LinkNotFollowed = "not followed";
} // namespace ScanErrorText

class TFolderFindBaseHandle {
public:
  virtual ~TFolderFindBaseHandle() = default;
  void SetFolderPath(const std::string &Path) { FolderPath = Path; }

protected:
  std::string FolderPath;
  TScanFileHash *ScanFileHash = nullptr;
  TScanFolderHash *ScanFolderHash = nullptr;
};

class TFolderFindHandle : public TFolderFindBaseHandle {
public:
  void SetScanFile(TScanFileHash *Hash) { ScanFileHash = Hash; }
  void SetScanFolder(TScanFolderHash *Hash) { ScanFolderHash = Hash; }
  void SetErrorList(TScanErrorList *List) { ErrorList = List; }

protected:
  // Full path of the entry and its (link-followed) status.
  virtual bool getIsSkipFile(const std::string & /*Path*/, const struct stat & /*Info*/) {
    return false;
  }
  virtual bool getIsSkipFolder(const std::string & /*Path*/) { return false; }
  void AddError(const std::string &Path, const std::string &Text) {
    if (ErrorList)
      ErrorList->push_back({Path, Text});
  }
  // The link at the path, with the target it names.
  void AddLinkNotFollowed(const std::string &Path);

  TScanErrorList *ErrorList = nullptr;
};

class TLocalFolderFindHandle : public TFolderFindHandle {
public:
  static constexpr int DeepListMax = 5000;
  // Deeper folders are not descended into, whatever the budget.
  static constexpr int MaxFolderDepth = 512;

  void SetDeepInfo(int DeepCount, int DeepMax) {
    this->DeepCount = DeepCount;
    this->DeepMax = DeepMax;
  }
  void SetSleepCount(int Count) { SleepCount = Count; }
  // Off for a folder of copies: a link there is never a copy, and is left
  // out instead of being listed as what it leads to. Subfolders are listed
  // the same way.
  void SetIsFollowLinks(bool Value) { IsFollowLinks = Value; }
  int ReadDeepCount() const { return DeepCount; }
  int ReadSleepCount() const { return SleepCount; }

  // False when the folder itself could not be listed.
  bool Update();

protected:
  virtual void CheckSleep();
  virtual std::unique_ptr<TLocalFolderFindHandle> CreaterChildFindHandle();
  // Opens the folder for listing; the seam through which tests refuse one.
  virtual DIR *OpenFolder(const std::string &Path);

  int SleepCount = 0;
  int DeepCount = 0;
  int DeepMax = 0;
  int Depth = 0;
  bool IsFollowLinks = true;

private:
  bool ListOneLevel();
};

// Leaves out copies made with another password, and picks kept editions.
// Both tests look at the end of the file name only.
class TLocalFolderFilterFindHandle : public TLocalFolderFindHandle {
public:
  void SetEncryptedInfo(bool IsEncrypted, const std::string &PasswordExt) {
    this->IsEncrypted = IsEncrypted;
    this->PasswordExt = PasswordExt;
  }
  // The wanted editions by plain path (not owned; may be absent: then
  // the newest edition of every file).
  void SetEditionInfo(bool IsEdition, const TFileEditionHash *FileEditionHash) {
    this->IsEdition = IsEdition;
    this->FileEditionHash = FileEditionHash;
  }
  // The folder lies in the recycle area: every name carries an edition
  // number, which the password test looks past.
  void SetIsDeleted(bool Value) { IsDeleted = Value; }

protected:
  bool getIsSkipFile(const std::string &Path, const struct stat &Info) override;
  std::unique_ptr<TLocalFolderFindHandle> CreaterChildFindHandle() override;

  bool IsEncrypted = false;
  std::string PasswordExt;
  bool IsEdition = false;
  bool IsDeleted = false;
  const TFileEditionHash *FileEditionHash = nullptr;
};

// The copy folder of a backup item: unfinished copies are not listed,
// unless asked for (the backup compare removes those left behind).
class TLocalCopyFolderFindHandle : public TLocalFolderFindHandle {
public:
  void SetIsListUnfinished(bool Value) { IsListUnfinished = Value; }

protected:
  bool getIsSkipFile(const std::string &Path, const struct stat &Info) override;
  std::unique_ptr<TLocalFolderFindHandle> CreaterChildFindHandle() override;

  bool IsListUnfinished = false;
};

namespace ScanErrorText {
inline constexpr const char *NameReserved = "File name is reserved for unfinished copies";
inline constexpr const char *NameNotSent = "File name cannot be backed up to another computer";
} // namespace ScanErrorText

// One level of a backup source, filtered by the item's include and exclude
// rules. A file whose name ends like an unfinished copy is refused
// (reported), so that no copy can ever be taken for another's unfinished
// one. For a storage computer, which lists its copies back in the folder
// tree text, names that text cannot carry are refused (reported) too: such
// a copy would never be listed, so it would be sent again on every run and
// never be found by a restore.
class TBackupFolderFindHandle : public TLocalFolderFindHandle {
public:
  // Not owned.
  void SetFilterInfo(const TFileFilterList *IncludeFilterList,
                     const TFileFilterList *ExcludeFilterList) {
    this->IncludeFilterList = IncludeFilterList;
    this->ExcludeFilterList = ExcludeFilterList;
  }
  // A folder never listed: the destination, when it lies inside the source.
  void SetSkipFolderPath(const std::string &Path) { SkipFolderPath = Path; }
  // Called at every entry listed (a network job's keep-alive).
  void SetKeepAlive(std::function<void()> KeepAlive) { this->KeepAlive = std::move(KeepAlive); }
  void SetIsTreeTextNames(bool Value) { IsTreeTextNames = Value; }

protected:
  bool getIsSkipFile(const std::string &Path, const struct stat &Info) override;
  bool getIsSkipFolder(const std::string &Path) override;
  void CheckSleep() override;
  // An entry the filters keep whose name cannot be sent (reported).
  bool getIsNameRefused(const std::string &Path);

  std::function<void()> KeepAlive;
  bool IsTreeTextNames = false;

  const TFileFilterList *IncludeFilterList = nullptr;
  const TFileFilterList *ExcludeFilterList = nullptr;
  std::string SkipFolderPath;
};

// One file.
class TFileFindHandle {
public:
  virtual ~TFileFindHandle() = default;
  void SetFilePath(const std::string &Path) { FilePath = Path; }
  bool getIsExist() const { return IsExist; }
  int64_t getFileSize() const { return FileSize; }
  TDateTime getFileTime() const { return FileTime; }

protected:
  std::string FilePath;
  bool IsExist = false;
  int64_t FileSize = 0;
  TDateTime FileTime;
};

class TLocalFileFindHandle : public TFileFindHandle {
public:
  // Off for a copy: a link at its name is no copy (the file is missing).
  void SetIsFollowLink(bool Value) { IsFollowLink = Value; }
  void Update();

private:
  bool IsFollowLink = true;
};

// The kept editions of one file: the file's path without edition suffix,
// and the dictionary to fill (not owned), keyed by the stored names.
class TFileDeletedListFindHandle {
public:
  virtual ~TFileDeletedListFindHandle() = default;
  void SetFilePath(const std::string &Path) { FilePath = Path; }
  void SetScanFile(TScanFileHash *Hash) { ScanFileHash = Hash; }
  // False when the editions could not be read.
  virtual bool Update() = 0;

protected:
  std::string FilePath;
  TScanFileHash *ScanFileHash = nullptr;
};

// The file itself and its kept editions in a recycle folder.
class TLocalFileDeletedListFindHandle : public TFileDeletedListFindHandle {
public:
  bool Update() override;
};

} // namespace vm
