#pragma once
// One file of a backup job copied to a local or shared destination: written
// with the source's time under its unfinished name beneath the destination
// folder, then, once its data is on disk, moved into place in one rename.
// With kept editions on, the move never replaces a file (the old copy must
// have become an edition first; a link found at the copy's name is no copy
// and is removed, never followed); otherwise it replaces the old copy, or
// a link, atomically.
//
// The finishing waits for a batch: copies gather in the job's finisher
// until one sync of the destination's file system covers them all (or the
// job ends), so many small files cost one sync, not one each. A failed sync
// is a failure of every copy waiting; none of them takes its place.

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vm {

class TBackupParamsData;
class TCopyFileHandle;
class TRootedFolder;

class TLocalCopyFinisher {
public:
  // Beyond these, the copies waiting are finished before the next one.
  static constexpr size_t MaxWaitingCopies = 2000;
  static constexpr int64_t MaxWaitingBytes = int64_t(1) << 30;

  struct TWaitingCopy {
    std::string SourceFilePath;
    std::string PartPath;
    std::string DesFilePath;
    timespec FileTime{0, 0};
    int64_t FileSize = 0;
    ino_t Inode = 0;
  };

  // The job flushes before it ends; copies still waiting when the object
  // goes are left unfinished (the next run copies them again).
  explicit TLocalCopyFinisher(const TBackupParamsData &Params);
  virtual ~TLocalCopyFinisher() = default;
  TLocalCopyFinisher(const TLocalCopyFinisher &) = delete;
  TLocalCopyFinisher &operator=(const TLocalCopyFinisher &) = delete;

  void Add(TWaitingCopy Copy);
  // Syncs and finishes every copy waiting. False when any could not be
  // finished.
  bool Flush();

protected:
  // One sync of the destination's file system.
  virtual bool SyncDestination();

private:
  bool Finish(const TWaitingCopy &Copy);
  void Fail(const TWaitingCopy &Copy);

  const TBackupParamsData &Params;
  std::vector<TWaitingCopy> Waiting;
  int64_t WaitingBytes = 0;
};

class MyLocalBackupCopyUtil {
public:
  // Copies SourceFilePath to DesFilePath, continuing the unfinished copy
  // from Position (0: from the start), and hands it to the job's finisher.
  // False when the copy failed; every failure is told through the job's
  // copy operator.
  static bool CopyFile(const TBackupParamsData &Params, const std::string &SourceFilePath,
                       const std::string &DesFilePath, int64_t Position);
  // The steps of CopyFile: readies Copy to write the unfinished copy of
  // DesFilePath, and hands the copy made to the job's finisher.
  static void SetUpCopy(const TBackupParamsData &Params, TCopyFileHandle &Copy,
                        const std::string &SourceFilePath, const std::string &DesFilePath,
                        int64_t Position);
  static void FinishLater(const TBackupParamsData &Params, const TCopyFileHandle &Copy,
                          const std::string &DesFilePath);
};

} // namespace vm
