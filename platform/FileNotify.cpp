/*
 * Turns raw inotify records into an ordered stream of typed events. The worker thread polls the
 * inotify descriptor and a wake-up descriptor; HandleEvent maps a record's watch descriptor to a
 * folder path and queues a slot in Backlog. Flush hands slots to the sink from the front and halts
 * at the first one still waiting for its move partner, which keeps the order. PendingMoves names
 * its slots by running number, so BacklogBase must grow with each slot taken off. Once the thread
 * runs, Watches, Backlog and PendingMoves belong to it alone and have no lock.
 */
#include "platform/FileNotify.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

// IN_MODIFY is left out, so a file written in many pieces gives one Update when it is closed.
// IN_ONLYDIR makes the add fail if the path is no longer a folder; IN_EXCL_UNLINK silences files
// that are deleted but still open.
constexpr uint32_t WatchMask = IN_CREATE | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM |
                               IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR | IN_EXCL_UNLINK;

// Reads of the event queue before the watcher looks at its stop signal and
// at the moves whose wait ran out.
constexpr int ReadsPerWake = 16;

std::string JoinPath(const std::string &Folder, const std::string &Name) {
  return Folder == "/" ? Folder + Name : Folder + "/" + Name;
}

// The character after the prefix must be a slash: "/a/bc" starts with "/a/b" but has 'c' at index
// 4, so it is not beneath it. Except for "/", a folder is not beneath itself, so callers test
// equality separately.
bool IsBeneath(const std::string &Path, const std::string &Folder) {
  if (Folder == "/")
    return true;
  return Path.size() > Folder.size() && Path.compare(0, Folder.size(), Folder) == 0 &&
         Path[Folder.size()] == '/';
}

// Works on the text alone, so symlinks in the path stay as given: "/data/x/../" becomes "/data/"
// and then "/data". A lone "/" is kept.
std::string NormalFolder(const std::string &Folder) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(Folder, error);
  std::string text = (error ? std::filesystem::path(Folder) : absolute).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return text;
}

struct TListedItem {
  std::string Name;
  bool IsDir = false;
};

// What a folder holds, by name; folder symlinks count as items, never as
// folders, and FIFOs, sockets and devices are left out. Opening refuses a
// symlink put in the place of a folder beneath the watched one.
std::vector<TListedItem> ListFolder(const std::string &Folder, bool IsRoot) {
  std::vector<TListedItem> items;
  int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (IsRoot ? 0 : O_NOFOLLOW));
  if (fd < 0)
    return items;
  // On success the stream owns fd and closedir closes it; only the failure branch closes it
  // directly.
  DIR *dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return items;
  }
  while (dirent *entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    unsigned char type = entry->d_type;
    // Some file systems leave d_type unset, so the type is then looked up. DT_FIFO here merely
    // stands for whatever the next test skips.
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        continue;
      type = S_ISDIR(info.st_mode)   ? DT_DIR
             : S_ISREG(info.st_mode) ? DT_REG
             : S_ISLNK(info.st_mode) ? DT_LNK
                                     : DT_FIFO;
    }
    if (type != DT_DIR && type != DT_REG && type != DT_LNK)
      continue;
    items.push_back({std::move(name), type == DT_DIR});
  }
  ::closedir(dir);
  // readdir promises no order; sorting makes the reports of a found tree repeatable.
  std::sort(items.begin(), items.end(),
            [](const TListedItem &a, const TListedItem &b) { return a.Name < b.Name; });
  return items;
}

} // namespace

const char *FileNotifyKindName(TFileNotifyKind Kind) {
  switch (Kind) {
  case TFileNotifyKind::Create:
    return "Create";
  case TFileNotifyKind::Update:
    return "Update";
  case TFileNotifyKind::Delete:
    return "Delete";
  case TFileNotifyKind::MkDir:
    return "MkDir";
  case TFileNotifyKind::RmDir:
    return "RmDir";
  case TFileNotifyKind::RenameItem:
    return "RenameItem";
  case TFileNotifyKind::RenameFolder:
    return "RenameFolder";
  case TFileNotifyKind::Attributes:
    return "Attributes";
  case TFileNotifyKind::UpdateDir:
    return "UpdateDir";
  }
  return "?";
}

TFileNotify::TFileNotify(std::string Folder, TSink Sink, TLogSink Log, TFileNotifyTimings Timings)
    : TDebugThread("TFileNotify"), Folder(NormalFolder(Folder)), Sink(std::move(Sink)),
      Log(std::move(Log)), Timings(Timings),
      AddWatchFn([](int Fd, const std::string &Path, uint32_t Mask) {
        return ::inotify_add_watch(Fd, Path.c_str(), Mask);
      }) {}

// Ends the worker while the members it uses still exist; by the time the base class is destroyed
// they are gone.
TFileNotify::~TFileNotify() { StopNotify(); }

// Ignored once started, because the worker reads AddWatchFn without a lock.
void TFileNotify::SetAddWatch(TAddWatch AddWatch) {
  if (!IsStarted())
    AddWatchFn = std::move(AddWatch);
}

bool TFileNotify::WaitWatching(std::chrono::milliseconds Timeout) {
  std::unique_lock lock(WatchingLock);
  return WatchingChanged.wait_for(lock, Timeout, [this] { return IsWatching; });
}

// The flag is set before the wake. The other way round, the worker could use up the wake, find no
// flag and go back to sleep.
void TFileNotify::InjectOverflow() {
  IsOverflowInjected.store(true);
  Wake.Wake();
}

// With no move pending the poll has no timeout, so without the wake the worker would not notice
// that it should end.
void TFileNotify::StopNotify() {
  Terminate();
  Wake.Wake();
  Stop();
}

void TFileNotify::Warn(const std::string &Text) {
  if (Log)
    Log(Text);
}

void TFileNotify::SetWatching() {
  {
    std::lock_guard guard(WatchingLock);
    IsWatching = true;
  }
  WatchingChanged.notify_all();
}

void TFileNotify::Execute() {
  if (Wake.getFd() < 0) {
    Warn("The folder " + Folder + " is not watched: no wake-up descriptor could be made");
    // Set on failure too, so that WaitWatching does not sit out its whole timeout.
    SetWatching();
    return;
  }
  if (OpenNotify())
    WatchTree(Folder, TReport::Nothing);
  SetWatching();
  while (!Terminated()) {
    // Without an inotify descriptor only the wake-up one is polled; the thread lives on for a stop
    // or an injected overflow, which tries to open inotify again.
    pollfd waiting[2] = {{Wake.getFd(), POLLIN, 0}, {NotifyFd, POLLIN, 0}};
    int count = ::poll(waiting, NotifyFd >= 0 ? 2 : 1, PollTimeoutMs());
    if (count < 0 && errno != EINTR) {
      Warn("The watch of " + Folder + " ended: " + std::strerror(errno));
      break;
    }
    if (Terminated())
      break;
    // Drained before the flag is read, so a wake that comes in later makes the next poll return at
    // once. After EINTR both revents are still 0.
    if ((waiting[0].revents & POLLIN) != 0)
      Wake.Drain();
    if (IsOverflowInjected.exchange(false))
      Rebuild();
    else if (NotifyFd >= 0 && (waiting[1].revents & POLLIN) != 0)
      ReadEvents();
    // Done after reading, so that a partner already read from the queue turns its move into a
    // rename before the deadline is looked at.
    ResolveExpired();
  }
  CloseNotify();
}

bool TFileNotify::OpenNotify() {
  // Non-blocking, because ReadEvents reads until the queue is empty.
  NotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (NotifyFd < 0) {
    Warn("The folder " + Folder + " is not watched: " + std::strerror(errno));
    return false;
  }
  return true;
}

void TFileNotify::CloseNotify() {
  if (NotifyFd >= 0)
    ::close(NotifyFd);
  NotifyFd = -1;
  // A new inotify instance numbers its watches afresh, so entries left here would give its events
  // the wrong paths.
  Watches.clear();
}

void TFileNotify::Rebuild() {
  // What waited for a partner is unknown now; the UpdateDir covers it.
  for (const auto &move : PendingMoves)
    Backlog[move.Slot - BacklogBase].State = TSlot::TState::Dropped;
  PendingMoves.clear();
  // With the waiting slots dropped nothing holds up the backlog, and all events known so far go
  // out ahead of the UpdateDir.
  Flush();
  CloseNotify();
  IsOutOfWatches = false;
  if (OpenNotify())
    WatchTree(Folder, TReport::Nothing);
  // Told after the new watches are set, so an owner that scans the folder on this event also hears
  // of changes made during the scan. It is told even if inotify could not be opened again.
  Emit(TFileNotifyKind::UpdateDir, Folder);
}

// Walks with its own stack instead of recursion. An item made between the watch and the listing
// can be reported twice, once from each.
void TFileNotify::WatchTree(const std::string &Path, TReport Report) {
  std::vector<std::string> folders{Path};
  while (!folders.empty() && !Terminated()) {
    std::string folder = std::move(folders.back());
    folders.pop_back();
    const bool isRoot = folder == Folder;
    // Watched before it is reported and listed: whoever hears of a folder
    // hears of its changes too, and nothing made in it meanwhile is missed.
    const bool isWatched = AddWatch(folder, isRoot);
    // Content leaves out Path itself, since the rename just queued already names it.
    if (Report == TReport::FolderAndContent || (Report == TReport::Content && folder != Path))
      Emit(TFileNotifyKind::MkDir, folder);
    // A folder without a watch is still reported, but neither listed nor entered.
    if (!isWatched)
      continue;
    std::vector<TListedItem> items = ListFolder(folder, isRoot);
    // Pushed in reverse so that the stack returns them in name order: of a and b, b goes in first,
    // and a is taken with all beneath it before b.
    for (auto item = items.rbegin(); item != items.rend(); ++item)
      if (item->IsDir)
        folders.push_back(JoinPath(folder, item->Name));
    if (Report != TReport::Nothing)
      for (const auto &item : items) {
        if (Terminated())
          return;
        if (!item.IsDir)
          Emit(TFileNotifyKind::Create, JoinPath(folder, item.Name));
      }
  }
}

bool TFileNotify::AddWatch(const std::string &Path, bool IsRoot) {
  int wd = AddWatchFn(NotifyFd, Path, WatchMask | (IsRoot ? 0 : IN_DONT_FOLLOW));
  if (wd < 0) {
    // Saved at once, since building and logging the warning may change errno. Beneath the root,
    // errors other than ENOSPC stay silent: a folder may be gone again before its watch is set.
    int error = errno;
    if (error == ENOSPC) {
      if (!IsOutOfWatches)
        Warn("No inotify watch is left (fs.inotify.max_user_watches): changes in " + Path +
            " and in folders found after it are not seen");
      IsOutOfWatches = true;
    } else if (IsRoot) {
      Warn("The folder " + Folder + " is not watched: " + std::strerror(error));
    }
    return false;
  }
  // For a folder already watched the kernel returns the same descriptor, so this replaces its path
  // instead of adding an entry.
  Watches[wd] = Path;
  return true;
}

// Removing a watch queues an IN_IGNORED record. As the entry is erased here, HandleEvent drops
// that record and any others still queued for the descriptor.
void TFileNotify::ForgetWatches(const std::string &Path) {
  for (auto watch = Watches.begin(); watch != Watches.end();) {
    if (watch->second == Path || IsBeneath(watch->second, Path)) {
      ::inotify_rm_watch(NotifyFd, watch->first);
      watch = Watches.erase(watch);
    } else {
      ++watch;
    }
  }
}

// Kernel watches follow the folder, not its name, so only the text changes: for "/w/a" to "/w/b",
// "/w/a/x" becomes "/w/b" plus "/x", while "/w/ab" stays.
void TFileNotify::RenameWatches(const std::string &OldPath, const std::string &NewPath) {
  for (auto &watch : Watches) {
    if (watch.second == OldPath)
      watch.second = NewPath;
    else if (IsBeneath(watch.second, OldPath))
      watch.second = NewPath + watch.second.substr(OldPath.size());
  }
}

void TFileNotify::ReadEvents() {
  alignas(inotify_event) char buffer[64 * 1024];
  for (int read = 0; read < ReadsPerWake && NotifyFd >= 0 && !Terminated(); ++read) {
    ssize_t size = ::read(NotifyFd, buffer, sizeof buffer);
    if (size <= 0)
      return;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= size;) {
      const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
      // len counts the zero bytes that pad the name, so it leads to the next record, while strnlen
      // finds the name's real end. A name field of 16 bytes makes a record of 16 + 16 = 32.
      ssize_t next = at + static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (next > size)
        break;
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        // The queue lost events; the rest of this read is dropped with it.
        Rebuild();
        // The records left in the buffer carry descriptors of the closed instance, which may stand
        // for other folders in the new map.
        return;
      }
      HandleEvent(event->wd, event->mask, event->cookie,
                  std::string(event->name, ::strnlen(event->name, event->len)));
      at = next;
    }
  }
}

void TFileNotify::HandleEvent(int Wd, uint32_t Mask, uint32_t Cookie, const std::string &Name) {
  auto watch = Watches.find(Wd);
  if (watch == Watches.end())
    return;
  if ((Mask & IN_IGNORED) != 0) {
    if (watch->second == Folder)
      Warn("The watched folder " + Folder + " is gone; its changes are no longer seen");
    Watches.erase(watch);
    return;
  }
  // A folder's own events come again from its parent's watch, by name.
  if (Name.empty())
    return;
  const std::string path = JoinPath(watch->second, Name);
  const bool isDir = (Mask & IN_ISDIR) != 0;
  if ((Mask & IN_CREATE) != 0) {
    if (isDir)
      WatchTree(path, TReport::FolderAndContent);
    else
      Emit(TFileNotifyKind::Create, path);
  } else if ((Mask & IN_CLOSE_WRITE) != 0) {
    Emit(TFileNotifyKind::Update, path);
  } else if ((Mask & IN_DELETE) != 0) {
    Emit(isDir ? TFileNotifyKind::RmDir : TFileNotifyKind::Delete, path);
  } else if ((Mask & IN_ATTRIB) != 0) {
    Emit(TFileNotifyKind::Attributes, path);
  } else if ((Mask & IN_MOVED_FROM) != 0) {
    if (PendingMoves.size() >= MaxPendingMoves)
      ResolveMoveOut(0);
    // The slot takes its place in the order now and is filled in as a deletion. A partner rewrites
    // it as a rename; without one it only has to become Ready.
    Backlog.push_back(
        {{isDir ? TFileNotifyKind::RmDir : TFileNotifyKind::Delete, path, {}}, TSlot::TState::Waiting});
    // The slot is kept as a running number, since indexes shift when Flush pops. With BacklogBase
    // 10 and 3 slots it is 12; after two pops the base is 12 and 12 - 12 = 0 finds it at the
    // front.
    PendingMoves.push_back({Cookie, path, isDir, std::chrono::steady_clock::now() + Timings.MoveWait,
                            BacklogBase + Backlog.size() - 1});
  } else if ((Mask & IN_MOVED_TO) != 0) {
    HandleMovedTo(path, isDir, Cookie);
  }
}

void TFileNotify::HandleMovedTo(const std::string &Path, bool IsDir, uint32_t Cookie) {
  auto move = std::find_if(PendingMoves.begin(), PendingMoves.end(),
                           [&](const TPendingMove &pending) { return pending.Cookie == Cookie; });
  if (Cookie == 0 || move == PendingMoves.end()) {
    // Moved in from outside the tree.
    if (IsDir)
      WatchTree(Path, TReport::FolderAndContent);
    else
      Emit(TFileNotifyKind::Create, Path);
    return;
  }
  // Copied, because the erase below invalidates the iterator.
  const std::string oldPath = move->Path;
  TSlot &slot = Backlog[move->Slot - BacklogBase];
  // The rename takes over the slot of the move-out, so creates that WatchTree queues below come
  // after it and the sink learns the new name first.
  slot.Event = {IsDir ? TFileNotifyKind::RenameFolder : TFileNotifyKind::RenameItem, oldPath, Path};
  slot.State = TSlot::TState::Ready;
  PendingMoves.erase(move);
  // The watches follow before the rename is told.
  if (IsDir) {
    RenameWatches(oldPath, Path);
    // A folder renamed before its watch could be set is watched now, and
    // what it holds was never reported.
    bool isWatched = std::any_of(Watches.begin(), Watches.end(),
                                 [&](const auto &watch) { return watch.second == Path; });
    if (!isWatched)
      WatchTree(Path, TReport::Content);
  }
  Flush();
}

void TFileNotify::ResolveMoveOut(size_t PendingIndex) {
  // A reference into PendingMoves, so the slot and the path are used before the erase.
  const TPendingMove &move = PendingMoves[PendingIndex];
  // Its slot already holds the Delete or RmDir.
  Backlog[move.Slot - BacklogBase].State = TSlot::TState::Ready;
  // A folder moved away keeps its watches; what happens to it there is
  // none of this tree's business.
  if (move.IsDir)
    ForgetWatches(move.Path);
  PendingMoves.erase(PendingMoves.begin() + static_cast<std::ptrdiff_t>(PendingIndex));
  Flush();
}

void TFileNotify::ResolveExpired() {
  auto now = std::chrono::steady_clock::now();
  // Every move waits as long, so the oldest is the first to run out.
  while (!PendingMoves.empty() && PendingMoves.front().Deadline <= now)
    ResolveMoveOut(0);
}

// Rounded up, since 0.4 ms cut to 0 would make the loop spin until the deadline. A deadline 3 ms
// past gives -3, raised to 0 because poll takes a negative timeout as endless. MoveWait must not
// be negative, or the clamp's bounds would cross.
int TFileNotify::PollTimeoutMs() const {
  if (PendingMoves.empty())
    return -1;
  auto left = PendingMoves.front().Deadline - std::chrono::steady_clock::now();
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::clamp<int64_t>(ms, 0, Timings.MoveWait.count()));
}

void TFileNotify::Emit(TFileNotifyKind Kind, const std::string &Path, const std::string &NewPath) {
  Backlog.push_back({{Kind, Path, NewPath}, TSlot::TState::Ready});
  // Slots pile up only behind a waiting one, so giving up the oldest move lets Flush go on to the
  // next waiting slot.
  if (Backlog.size() > MaxBacklog && !PendingMoves.empty())
    ResolveMoveOut(0);
  Flush();
}

void TFileNotify::Flush() {
  // Once stopping, nothing more reaches the sink.
  while (!Backlog.empty() && Backlog.front().State != TSlot::TState::Waiting && !Terminated()) {
    TSlot slot = std::move(Backlog.front());
    Backlog.pop_front();
    // Counted for dropped slots too, and before the sink runs, so slot numbers and backlog agree
    // throughout the call.
    ++BacklogBase;
    if (slot.State == TSlot::TState::Ready && Sink)
      Sink(slot.Event);
  }
}

} // namespace vm
