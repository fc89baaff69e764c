#pragma once
// The removal worker of the storage service: folders and files queued for
// deletion are removed one after another in the background. Each entry
// names the owner's folder it lies in; everything is removed beneath that
// folder without following a link. A file is removed together with its
// stored forms in its folder (encryption and edition suffixes).
//
// What is put in a queued path's place waits for its removal first
// (WaitRemoved): a folder removed in the background still holds its name
// until the worker has passed it.

#include "foundation/DebugThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace vm {

struct TRemoveFolderInfo {
  // The folder the path lies strictly inside.
  std::string RootPath;
  std::string FilePath;
  bool IsFile = false;
};

// Removes one entry.
class TRemoveFolderHandle {
public:
  explicit TRemoveFolderHandle(TRemoveFolderInfo Info) : Info(std::move(Info)) {}
  void Update();

private:
  void RemoveFile();
  TRemoveFolderInfo Info;
};

class TRemoveFolderThread final : public TDebugThread {
public:
  TRemoveFolderThread();
  ~TRemoveFolderThread() override;
  // Queues the path (a folder when it is an existing folder now) and wakes
  // the worker.
  void AddRemovePath(const std::string &RootPath, const std::string &FilePath);
  // Entries queued and not removed yet.
  size_t getWaitingCount();
  // Waits at most Wait until no queued entry is Path, lies inside it or
  // holds it; true when none is left.
  bool WaitRemoved(const std::string &Path, std::chrono::milliseconds Wait);

protected:
  void Execute() override;

private:
  std::mutex DataLock;
  // Raised whenever an entry was removed.
  std::condition_variable Removed;
  std::deque<TRemoveFolderInfo> RemoveFolderList;
};

} // namespace vm
