#pragma once
// Deleting what a removed backup item left at a local destination, when
// the user asked for it: its copy and its kept editions (below "Recycled"),
// encrypted names included. Only what lies beneath the destination goes: a
// copy path with "." or ".." components, or one that passes a link below
// the destination, is not touched, and links inside are deleted as names,
// never followed. The copies of the destination's other items stay, also
// where they lie inside the removed item's folder; a removed item inside
// another item's folder keeps its copies, which are that item's too.
//
// The deletions run one after the other on a worker thread of their own;
// each ends in one report line.

#include "foundation/DebugThread.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

struct TBackupCopyRemoveInfo {
  std::string DesPath;
  std::string SourcePath;
  // The source paths of the destination's other items.
  std::vector<std::string> KeepSourcePaths;
};

class TBackupCopyRemoveHandle {
public:
  // Answers whether to go on; asked before each entry.
  using TIsRun = std::function<bool()>;

  TBackupCopyRemoveHandle(const TBackupCopyRemoveInfo &Info, TIsRun IsRun);
  // Deletes and returns the report line.
  std::string Update();

private:
  enum class TResult { Nothing, Deleted, Left, Kept, Refused, Stopped };
  TResult RemoveBelow(const std::string &Base);

  const TBackupCopyRemoveInfo &Info;
  TIsRun IsRun;
  std::string KeptBy;
};

class TBackupCopyRemoveThread;

class TMyBackupCopyRemoveHandler {
public:
  using TReport = std::function<void(const std::string &Line)>;

  explicit TMyBackupCopyRemoveHandler(TReport Report);
  ~TMyBackupCopyRemoveHandler();
  TMyBackupCopyRemoveHandler(const TMyBackupCopyRemoveHandler &) = delete;
  TMyBackupCopyRemoveHandler &operator=(const TMyBackupCopyRemoveHandler &) = delete;

  // Queues a deletion and starts the worker when none runs. Nothing after
  // StopRun.
  void AddRemove(TBackupCopyRemoveInfo Info);
  // Shut-down: the running deletion stops at its next entry, the queued
  // ones are dropped (each reported), and the worker is joined.
  void StopRun();
  // Waits until every queued deletion is done.
  void WaitIdle();

private:
  friend class TBackupCopyRemoveThread;
  void Execute(TBackupCopyRemoveThread &Thread);

  TReport Report;
  std::mutex Lock;
  std::condition_variable Idle;
  std::deque<TBackupCopyRemoveInfo> Queue;
  bool IsRun = true;
  bool IsBusy = false;
  std::unique_ptr<TBackupCopyRemoveThread> Worker;
};

} // namespace vm
