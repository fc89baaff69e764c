#pragma once
// Copies of a local backup made side by side. The job thread hands each file
// over and goes on with the next result; helper threads (and the job thread
// itself while it waits) write the copies under their unfinished names. The
// job thread takes them back strictly in the order it gave them: it tells
// what each copy told (speed, progress, errors, resume marks) and hands the
// copy to the job's finisher, exactly as a copy made on the job thread
// would have. Nothing of the job's reporting runs on a helper; a helper asks
// only whether the job still runs.
//
// A copy not yet started when the job stops is never started: it leaves no
// unfinished copy and no resume mark, like a result the job did not reach.

#include "backup/engine/BackupParams.h"
#include "backup/engine/CopyFileHandle.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

class TLocalCopyHelper;

class TLocalCopyPool {
public:
  // Copies handed over and not yet taken back; beyond this the oldest is
  // waited for.
  static constexpr size_t MaxHandedOver = 1024;
  static constexpr int MaxHelpers = 3;
  // Larger copies are made by the job thread, which tells their progress
  // as they go.
  static constexpr int64_t MaxFileSize = TCopyFileHandle::ReadPieceSize * TCopyFileHandle::BatchPieces;

  // The helpers this machine gives a job: one processor stays the job
  // thread's.
  static int getHelperCount();

  // The helpers start with the first copy handed over. With none (or none
  // the system gives a thread), each copy is made as it is handed over.
  TLocalCopyPool(const TBackupParamsData &Params, int HelperCount);
  // Waits for the copies being made; the ones not taken back are left
  // unfinished (Settle takes them all back first).
  ~TLocalCopyPool();
  TLocalCopyPool(const TLocalCopyPool &) = delete;
  TLocalCopyPool &operator=(const TLocalCopyPool &) = delete;

  // Hands over the copy of SourceFilePath to DesFilePath (beneath the job's
  // destination, its password suffix added), and takes back the copies
  // done by now.
  void Add(const std::string &SourceFilePath, const std::string &DesFilePath);
  // Takes back every copy handed over, waiting for the ones being made.
  void Settle();

private:
  struct TCopy;
  friend class TLocalCopyHelper;

  // A copy waiting to be made, or nothing (helpers: once the pool ends).
  TCopy *Take(TLocalCopyHelper *Helper);
  void Make(TCopy &Copy);
  // Waits for the oldest copy handed over (or makes it here when no helper
  // took it yet) and takes it back.
  void TakeBackOldest();
  void TakeBack(TCopy &Copy);
  void StartHelpers();

  const TBackupParamsData &Params;
  const int HelperCount;
  bool IsStarted = false;
  // Job thread only: the copies handed over, oldest first.
  std::deque<std::unique_ptr<TCopy>> Given;

  std::mutex Lock;
  std::condition_variable CopyDone;
  // The copies no one started yet, oldest first.
  std::deque<TCopy *> Waiting;
  // Helpers asleep until a copy comes.
  std::vector<TLocalCopyHelper *> Idle;
  bool IsEnded = false;
  std::vector<std::unique_ptr<TLocalCopyHelper>> Helpers;
};

} // namespace vm
