/*
 * Carries one file of a backup job to its unfinished name and lets a batch of such copies take
 * their final names after a shared sync. CopyFile writes the data and queues the result; the
 * finisher later syncs, renames and reports each copy. A copy therefore counts as completed only
 * after its rename, well after CopyFile has returned.
 */
#include "backup/engine/LocalBackupCopy.h"

#include "backup/engine/BackupParams.h"
#include "backup/engine/RecycleHandle.h"
#include "platform/RootedFolder.h"

#include <sys/stat.h>

namespace vm {

TLocalCopyFinisher::TLocalCopyFinisher(const TBackupParamsData &Params) : Params(Params) {}

void TLocalCopyFinisher::Add(TWaitingCopy Copy) {
  // The limits are tested before adding, so a single file above MaxWaitingBytes still gets in,
  // after the others were flushed. The result of Flush can be ignored here because each failed
  // copy is reported by Fail.
  if (Waiting.size() >= MaxWaitingCopies || WaitingBytes + Copy.FileSize > MaxWaitingBytes)
    Flush();
  WaitingBytes += Copy.FileSize;
  Waiting.push_back(std::move(Copy));
}

bool TLocalCopyFinisher::Flush() {
  if (Waiting.empty())
    return true;
  // The batch is taken out and the counters reset first, so no copy can be finished twice; clear
  // gives the moved-from vector a defined state.
  std::vector<TWaitingCopy> copies = std::move(Waiting);
  Waiting.clear();
  WaitingBytes = 0;
  Params.Reporter->Trace("Sync", Params.DesItemID);
  bool ok = SyncDestination();
  if (!ok) {
    for (const auto &copy : copies)
      Fail(copy);
    return false;
  }
  // Finish stands before "&& ok" so that one failed copy does not keep the rest from being
  // finished.
  for (const auto &copy : copies)
    ok = Finish(copy) && ok;
  return ok;
}

bool TLocalCopyFinisher::SyncDestination() { return Params.DesRoot->Sync(); }

bool TLocalCopyFinisher::Finish(const TWaitingCopy &Copy) {
  // A link at the copy's name is no copy (the listings leave links out) and
  // would block the move that must not replace a file: the link itself
  // goes, never what it leads to.
  struct stat info {};
  // Needed only where the rename must not replace anything; otherwise the rename itself replaces
  // the link.
  if (Params.IsSaveDeleted && Params.DesRoot->Stat(Copy.DesFilePath, info) &&
      S_ISLNK(info.st_mode)) {
    Params.Reporter->Trace("Remove Link", Copy.DesFilePath);
    Params.DesRoot->Unlink(Copy.DesFilePath);
  }
  // Still the file written, not something put in its place since.
  if (!Params.DesRoot->RenameWritten(Copy.PartPath, Copy.Inode, Copy.DesFilePath,
                                     Params.IsSaveDeleted)) {
    Fail(Copy);
    return false;
  }
  Params.Progress->AddCompletedFile(Copy.SourceFilePath,
                                    TDateTime::FromUnixSeconds(Copy.FileTime.tv_sec));
  return true;
}

// Serves both a failed sync and a failed rename; the unfinished file is unlinked so that a later
// run does not continue from it.
void TLocalCopyFinisher::Fail(const TWaitingCopy &Copy) {
  Params.Reporter->WriteFileError({Params.DesItemID, Params.SourcePath, Copy.SourceFilePath,
                                   Copy.FileSize, Copy.FileSize, ""});
  Params.Progress->AddFailedFile(Copy.SourceFilePath);
  Params.DesRoot->Unlink(Copy.PartPath);
}

void MyLocalBackupCopyUtil::SetUpCopy(const TBackupParamsData &Params, TCopyFileHandle &Copy,
                                      const std::string &SourceFilePath,
                                      const std::string &DesFilePath, int64_t Position) {
  Copy.SetPathInfo(SourceFilePath, MyPartCopyUtil::getPartPath(DesFilePath));
  Copy.SetDesRoot(Params.DesRoot);
  Copy.SetSpaceReader(Params.SpaceReader);
  Copy.SetIsFinishLater(true);
  Copy.SetPosition(Position);
  Copy.SetEncryptInfo(Params.IsEncrypted, Params.CipherKey);
}

// Call it only after Copy.Update succeeded, with the DesFilePath given to SetUpCopy: the
// unfinished path is derived from it again, and the inode must belong to that file.
void MyLocalBackupCopyUtil::FinishLater(const TBackupParamsData &Params,
                                        const TCopyFileHandle &Copy,
                                        const std::string &DesFilePath) {
  Params.CopyFinisher->Add({Copy.ReadFilePath(), MyPartCopyUtil::getPartPath(DesFilePath),
                            DesFilePath, Copy.ReadFileTimeSpec(), Copy.ReadFileSize(),
                            Copy.ReadDesInode()});
}

bool MyLocalBackupCopyUtil::CopyFile(const TBackupParamsData &Params,
                                     const std::string &SourceFilePath,
                                     const std::string &DesFilePath, int64_t Position) {
  // Declared before the copy handle, which keeps a pointer to it, and so destroyed after it.
  TBackupCopyFileOperator op;
  op.SetParams(Params);
  TCopyFileHandle copy;
  SetUpCopy(Params, copy, SourceFilePath, DesFilePath, Position);
  copy.SetCopyFileOperator(&op);
  if (!copy.Update())
    return false;
  FinishLater(Params, copy, DesFilePath);
  return true;
}

} // namespace vm
