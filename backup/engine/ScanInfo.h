#pragma once
// Records of listed folder trees, the results of a compare, and the folder
// and file comparers. The comparers only decide what is to be done; they
// never touch the destination. Subclasses say where the two listings come
// from (local folders, another computer) and what a destination name is.
//
// A name that changed its kind has its old copy removed before the new one
// is added, since no destination puts a file in a folder's place or the
// other way round: a copy folder replaced by a file is removed just before
// the file's add (not with the vanished folders at the end), and a copy
// file replaced by a folder goes with the vanished files, before any
// folder is added.
//
// A compare that cannot be trusted produces no removals: a source folder
// that could not be listed keeps every copy below it, a destination folder
// that could not be listed is not compared at all, a stopped compare emits
// nothing more, and a source root that lists empty while its copy is not
// (or whose file system is not the one of the last run, like a mount point
// left empty) blocks every removal. Each of these is reported in the error
// list, which the caller shows on the item.

#include "foundation/MyDatetime.h"
#include "platform/FileSystemIdentity.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vm {

class TScanFileInfo {
public:
  explicit TScanFileInfo(std::string FileName) : FileName(std::move(FileName)) {}
  void SetFileInfo(TDateTime FileTime, int64_t FileSize) {
    this->FileTime = FileTime;
    this->FileSize = FileSize;
  }
  // Equal sizes and times less than 5 seconds apart.
  bool getEquals(const TScanFileInfo &Other) const {
    return FileSize == Other.FileSize && MyDatetime::Equals(FileTime, Other.FileTime);
  }

  std::string FileName;
  int64_t FileSize = 0;
  TDateTime FileTime;
};

class TScanFolderInfo;
using TScanFileHash = std::unordered_map<std::string, std::unique_ptr<TScanFileInfo>>;
using TScanFolderHash = std::unordered_map<std::string, std::unique_ptr<TScanFolderInfo>>;

class TScanFolderInfo {
public:
  explicit TScanFolderInfo(std::string FolderName) : FolderName(std::move(FolderName)) {}
  std::string FolderName;
  std::unique_ptr<TScanFileHash> ScanFileHash = std::make_unique<TScanFileHash>();
  std::unique_ptr<TScanFolderHash> ScanFolderHash = std::make_unique<TScanFolderHash>();
  bool IsReaded = false;
};

// One result; its class is its kind.
class TScanResultInfo {
public:
  explicit TScanResultInfo(std::string SourceFilePath) : SourceFilePath(std::move(SourceFilePath)) {}
  virtual ~TScanResultInfo() = default;
  std::string SourceFilePath;
};

class TScanResultAddFileInfo : public TScanResultInfo {
public:
  TScanResultAddFileInfo(std::string SourceFilePath, int64_t FileSize, TDateTime FileTime)
      : TScanResultInfo(std::move(SourceFilePath)), FileSize(FileSize), FileTime(FileTime) {}
  int64_t FileSize;
  TDateTime FileTime;
};

class TScanResultAddFolderInfo : public TScanResultInfo {
public:
  using TScanResultInfo::TScanResultInfo;
};

class TScanResultRemoveFileInfo : public TScanResultInfo {
public:
  using TScanResultInfo::TScanResultInfo;
};

class TScanResultRemoveFolderInfo : public TScanResultInfo {
public:
  using TScanResultInfo::TScanResultInfo;
};

class TScanResultAddZipInfo : public TScanResultInfo {
public:
  using TScanResultInfo::TScanResultInfo;
  void SetZipStream(std::string Stream) { ZipStream = std::move(Stream); }
  void SetTotalSize(int64_t Size) { TotalSize = Size; }
  std::string ZipStream; // the package's bytes
  int64_t TotalSize = 0;
};

class TScanResultGetZipInfo : public TScanResultInfo {
public:
  using TScanResultInfo::TScanResultInfo;
  void SetTotalSize(int64_t Size) { TotalSize = Size; }
  int64_t TotalSize = 0;
};

using TScanResultList = std::vector<std::unique_ptr<TScanResultInfo>>;

// The class name of a result's kind, for activity traces.
std::string getScanResultKindName(const TScanResultInfo &Result);

// Something the scan could not do or left out on purpose, for the item's
// error rows; or a link it did not follow (its target missing, or a
// folder, which is never entered), which is told in the item's log with
// its target but leaves nothing of the source out.
struct TScanErrorInfo {
  TScanErrorInfo(std::string Path, std::string Text)
      : Path(std::move(Path)), Text(std::move(Text)) {}
  static TScanErrorInfo LinkNotFollowed(std::string Path, std::string Text,
                                        std::string LinkTarget) {
    TScanErrorInfo link(std::move(Path), std::move(Text));
    link.IsLink = true;
    link.LinkTarget = std::move(LinkTarget);
    return link;
  }
  std::string Path;
  std::string Text;
  bool IsLink = false;
  std::string LinkTarget;
};
using TScanErrorList = std::vector<TScanErrorInfo>;

namespace ScanErrorText {
inline constexpr const char *SourceListFailed = "Source folder cannot be read";
inline constexpr const char *DesListFailed = "Backup folder cannot be read";
inline constexpr const char *SourceEmpty = "Source folder is empty, removals skipped";
inline constexpr const char *SourceMoved =
    "Source file system changed, removals skipped: plug in the drive the folder was on, or "
    "remove the item (keeping its copies) and add it again";
inline constexpr const char *TooDeep = "Folder too deep";
} // namespace ScanErrorText

class TFolderCompareHandler {
public:
  // Folders below this depth are not compared (reported).
  static constexpr int MaxFolderDepth = 512;

  TFolderCompareHandler();
  virtual ~TFolderCompareHandler() = default;
  TFolderCompareHandler(const TFolderCompareHandler &) = delete;
  TFolderCompareHandler &operator=(const TFolderCompareHandler &) = delete;

  virtual void Update();

  void SetSourceFolderPath(const std::string &Path) { SourceFolderPath = Path; }
  void SetResultList(TScanResultList *List) { ScanResultList = List; }
  void SetErrorList(TScanErrorList *List) { ErrorList = List; }
  void SetIsSupportDeleted(bool Value) { IsSupportDeleted = Value; }
  void SetIsDesEmpty(bool Value) { IsDesEmpty = Value; }
  void SetIsDesReaded(bool Value) { IsDesReaded = Value; }
  // Removals are blocked for the whole tree (set by the root's guard).
  void SetIsRemoveBlocked(bool Value) { IsRemoveBlocked = Value; }
  // The source file system's identity seen by the last run (empty: none).
  void SetLastFileSystemID(const std::string &ID) { LastFileSystemID = ID; }

  // True once the continue test said stop: the results are incomplete and
  // the caller applies none of them.
  bool ReadIsStopped() const { return IsStopped; }

  int32_t FileCount = 0;
  int64_t FileSize = 0;
  int64_t CompletedSize = 0;
  int SleepCount = 0;
  TDateTime ScanTime;

protected:
  // Fill SourceFileHash / SourceFolderHash; false when the folder could not
  // be listed.
  virtual bool FindSourceFileInfo() = 0;
  virtual bool FindDesFileInfo() = 0;
  virtual bool CheckNextScan();
  virtual void DesEmptyHandle() {}
  virtual std::string getDesFileName(const std::string &Name) { return Name; }
  virtual std::unique_ptr<TFolderCompareHandler>
  CreaterChildCompareHandler(const std::string &FolderName) = 0;
  // The root's guard before any removal: false (and reported) when the
  // source lists empty while its copy does not, or when the source's file
  // system is not the one of the last run.
  virtual bool CheckRemoveAllowed();
  // The source folder is on the file system of the last run (or no run
  // kept one). A file system with no lasting identity (squashfs) that came
  // back on another device is taken for the same while the folder still
  // holds most of what its copy holds.
  bool getIsOnLastFileSystem();
  // More than half of the names in the copy's top folder are still in the
  // source folder (listed, before the comparison takes them out).
  bool getHoldsMostOfItsCopy();
  // The identity of the file system that holds the source folder; unknown
  // (base).
  virtual TFileSystemIdentity ReadSourceFileSystem() { return {}; }
  // A destination name of an unfinished copy. The compare removes those it
  // finds (before anything is copied into the folder): a copy that was to
  // continue did so before the compare, so whatever is left is stale.
  virtual bool getIsUnfinishedName(const std::string & /*Name*/) { return false; }

  void AddError(const std::string &Path, const std::string &Text);
  std::string getChildPath(const std::string &Name) const;

  std::string SourceFolderPath;
  TScanFileHash SourceFileHash, DesFileHash;
  TScanFolderHash SourceFolderHash, DesFolderHash;
  TScanResultList *ScanResultList = nullptr;
  TScanErrorList *ErrorList = nullptr;
  bool IsSupportDeleted = true;
  bool IsDesEmpty = false;
  bool IsDesReaded = false;
  bool IsRemoveBlocked = false;
  bool IsStopped = false;
  int Depth = 0;
  std::string LastFileSystemID;

private:
  void Append(std::unique_ptr<TScanResultInfo> Result);
  void RemoveUnfinished();
  // Removes the copy folder that a file of the same destination name
  // replaces.
  void RemoveReplacedFolder(const std::string &DesName);
  bool CanRemove() const { return IsSupportDeleted && !IsRemoveBlocked && !IsStopped; }
};


class TFileCompareHandler {
public:
  virtual ~TFileCompareHandler() = default;
  virtual void Update();
  void SetSourceFilePath(const std::string &Path) { SourceFilePath = Path; }
  void SetResultList(TScanResultList *List) { ScanResultList = List; }

  int64_t SourceFileSize = 0;
  TDateTime SourceFileTime;
  int64_t DesFileSize = 0;
  TDateTime DesFileTime;
  int64_t CompletedSize = 0;

protected:
  virtual bool FindSourceFileInfo() = 0;
  virtual bool FindDesFileInfo() = 0;
  virtual std::string getAddFilePath() { return SourceFilePath; }
  virtual std::string getRemoveFilePath() { return SourceFilePath; }

  std::string SourceFilePath;
  TScanResultList *ScanResultList = nullptr;
};

} // namespace vm
