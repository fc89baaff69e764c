#pragma once
// Watches one folder and everything beneath it (inotify) on its own worker
// thread and reports each change as a typed event to the owner's sink.
//
// Watches are recursive: a subfolder that is created or moved in is
// watched first and then listed, and what it already holds is reported as
// created. Folder symlinks are never entered. A rename inside the tree is
// one event; a move out of or into the tree is a delete or a create. A
// lone move-out is known only when its move-in partner does not come, so
// it waits up to `MoveWait` for it; later events wait behind it, so the
// sink always sees them in the order they happened. When the kernel's
// queue overflowed, the watches are rebuilt and one UpdateDir for the
// watched folder says that anything may have changed.
//
// The sink and the log run on the watcher thread; the owner queues what
// it needs elsewhere. The watcher's own backlog is bounded: past
// `MaxBacklog` events waiting behind an unresolved move, or past
// `MaxPendingMoves` unresolved moves, the oldest move is taken as a
// move-out. Once the owner stops the watcher, nothing more reaches the
// sink. When the system has no inotify watch left, one
// warning names the first folder left unwatched; the rest is still
// watched.
//
// The watched folder itself may be a symlink to a folder; beneath it no
// symlink is followed. Paths are absolute POSIX paths without a trailing
// "/", beginning with the watched folder as given (made absolute).

#include "foundation/DebugThread.h"
#include "platform/PollWake.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

enum class TFileNotifyKind {
  Create,       // a file appeared (created or moved in)
  Update,       // a file was written and closed
  Delete,       // a file went (deleted or moved out)
  MkDir,        // a folder appeared
  RmDir,        // a folder went
  RenameItem,   // a file got a new name inside the tree
  RenameFolder, // a folder got a new name inside the tree
  Attributes,   // rights, owner or times changed
  UpdateDir,    // anything in the folder may have changed
};

const char *FileNotifyKindName(TFileNotifyKind Kind);

struct TFileNotifyEvent {
  TFileNotifyKind Kind = TFileNotifyKind::Create;
  std::string Path;
  std::string NewPath; // renames only
  bool operator==(const TFileNotifyEvent &) const = default;
};

struct TFileNotifyTimings {
  // How long a move out waits for the move in that would make it a rename.
  std::chrono::milliseconds MoveWait{200};
};

class TFileNotify final : public TDebugThread {
public:
  using TSink = std::function<void(const TFileNotifyEvent &)>;
  using TLogSink = std::function<void(const std::string &)>;
  // inotify_add_watch(fd, path, mask): a watch descriptor, or -1 with errno.
  using TAddWatch = std::function<int(int Fd, const std::string &Path, uint32_t Mask)>;

  static constexpr size_t MaxBacklog = 4096;
  // Moves waiting for their partner at once.
  static constexpr size_t MaxPendingMoves = 256;

  TFileNotify(std::string Folder, TSink Sink, TLogSink Log, TFileNotifyTimings Timings = {});
  ~TFileNotify() override;

  // Before Start: where watches are added (tests put a failing one here).
  void SetAddWatch(TAddWatch AddWatch);

  // Waits until the watches of the start are set (or could not be); false
  // when the time ran out first.
  bool WaitWatching(std::chrono::milliseconds Timeout);

  // Handles the next wake as if the kernel's queue had overflowed.
  void InjectOverflow();

  // Ends the watcher promptly and joins it; no sink call after it returns.
  void StopNotify();

  const std::string &getFolder() const { return Folder; }

protected:
  void Execute() override;

private:
  struct TPendingMove {
    uint32_t Cookie = 0;
    std::string Path;
    bool IsDir = false;
    std::chrono::steady_clock::time_point Deadline;
    size_t Slot = 0; // its place in the backlog
  };
  // A place in the backlog: an event, or one still waiting to be known.
  struct TSlot {
    enum class TState { Ready, Waiting, Dropped };
    TFileNotifyEvent Event;
    TState State = TState::Ready;
  };

  bool OpenNotify();
  void CloseNotify();
  void Rebuild();
  enum class TReport { Nothing, Content, FolderAndContent };
  // Watches Path and every folder beneath it, reporting what Report says
  // as created.
  void WatchTree(const std::string &Path, TReport Report);
  bool AddWatch(const std::string &Path, bool IsRoot);
  void ForgetWatches(const std::string &Path);
  void RenameWatches(const std::string &OldPath, const std::string &NewPath);
  void ReadEvents();
  void HandleEvent(int Wd, uint32_t Mask, uint32_t Cookie, const std::string &Name);
  void HandleMovedTo(const std::string &Path, bool IsDir, uint32_t Cookie);
  void ResolveMoveOut(size_t PendingIndex);
  void ResolveExpired();
  int PollTimeoutMs() const;
  void Emit(TFileNotifyKind Kind, const std::string &Path, const std::string &NewPath = {});
  void Flush();
  void Warn(const std::string &Text);
  void SetWatching();

  const std::string Folder;
  const TSink Sink;
  const TLogSink Log;
  const TFileNotifyTimings Timings;
  TAddWatch AddWatchFn;

  int NotifyFd = -1;
  TPollWake Wake;
  std::map<int, std::string> Watches; // watch descriptor -> folder path
  std::deque<TSlot> Backlog;
  size_t BacklogBase = 0; // slot number of Backlog.front()
  std::vector<TPendingMove> PendingMoves;
  bool IsOutOfWatches = false;
  std::atomic<bool> IsOverflowInjected{false};

  std::mutex WatchingLock;
  std::condition_variable WatchingChanged;
  bool IsWatching = false;
};

} // namespace vm
