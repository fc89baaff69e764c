#pragma once
// The removal worker of the storage service: folders and files queued for
// deletion are removed one after another in the background. Each entry
// names the owner's folder it lies in; everything is removed beneath that
// folder without following a link. A file is removed together with its
// stored forms in its folder (encryption and edition suffixes).

#include "foundation/DebugThread.h"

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

protected:
  void Execute() override;

private:
  std::mutex DataLock;
  std::deque<TRemoveFolderInfo> RemoveFolderList;
};

} // namespace vm
