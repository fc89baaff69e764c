/*
 * Removes from disk the copies that a removed backup item left, one removal at a time in the
 * background. AddRemove queues a removal and starts the worker at the first one; Execute takes it
 * off the queue and runs TBackupCopyRemoveHandle::Update, which works through the destination and
 * then its recycle folder with RemoveBelow. RemoveBelow settles the paths before it deletes: it
 * resolves the copy, compares it with the copies that stay and walks down to it looking for links.
 * Queue, IsRun, IsBusy and Worker are shared under Lock.
 */
#include "backup/engine/BackupCopyRemove.h"

#include "foundation/MyFilePath.h"
#include "foundation/MyFileUtil.h"
#include "platform/Volumes.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

enum class TKind { Missing, Folder, Link, Other };

// lstat looks at the entry itself, so a link to a folder is Link and not Folder; DeleteEntry
// relies on this to unlink it instead of going into it. A failed lstat counts as Missing, whatever
// the reason.
TKind KindOf(const std::string &path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0)
    return TKind::Missing;
  if (S_ISLNK(info.st_mode))
    return TKind::Link;
  return S_ISDIR(info.st_mode) ? TKind::Folder : TKind::Other;
}

std::string ParentOf(const std::string &path) { return path.substr(0, path.rfind('/')); }
std::string NameOf(const std::string &path) { return path.substr(path.rfind('/') + 1); }

// Reads the whole list before the caller deletes, so no entry is removed while the folder is still
// being read. A folder that can't be opened gives an empty list.
std::vector<std::string> EntryNames(const std::string &folder) {
  std::vector<std::string> names;
  DIR *dir = ::opendir(folder.c_str());
  if (!dir)
    return names;
  while (dirent *entry = ::readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

// The folder delete of the file utilities, stopped when asked.
class TStoppableFolderDelete final : public TFolderDeleteHandle {
public:
  TStoppableFolderDelete(std::string path, const TBackupCopyRemoveHandle::TIsRun &isRun)
      : TFolderDeleteHandle(std::move(path)), IsRun(isRun) {}

protected:
  void DeleteChildFolder(const std::string &child) override {
    TStoppableFolderDelete(child, IsRun).Update();
  }
  bool CheckContinue() override { return IsRun(); }

private:
  const TBackupCopyRemoveHandle::TIsRun &IsRun;
};

// Deletes below one folder, leaving the copies of the items that stay.
class TKeepingDelete {
public:
  TKeepingDelete(std::vector<std::string> keep, const TBackupCopyRemoveHandle::TIsRun &isRun)
      : Keep(std::move(keep)), IsRun(isRun) {}

  // The copy itself, or one of its stored forms (encrypted, an edition),
  // of an item that stays.
  bool IsKept(const std::string &path) const {
    return std::any_of(Keep.begin(), Keep.end(), [&](const std::string &kept) {
      return path == kept ||
             (ParentOf(path) == ParentOf(kept) && MyFilePath::getIsEquals(NameOf(kept), NameOf(path)));
    });
  }
  // True when a kept copy lies strictly below the folder. With /d/a/b kept, /d/a holds it but
  // /d/a/b itself does not; that case is IsKept's.
  bool HoldsKept(const std::string &folder) const {
    return std::any_of(Keep.begin(), Keep.end(), [&](const std::string &kept) {
      return kept != folder && TVolumes::IsAtOrBelow(kept, folder);
    });
  }

  // A real folder (no link) with everything in it but the kept copies.
  void DeleteFolder(const std::string &folder) {
    // With nothing to spare the tree can go as a whole. Otherwise the entries are judged one by
    // one, and the closing rmdir fails on a folder that still has something in it, which leaves
    // the parents of kept copies standing.
    if (!HoldsKept(folder)) {
      TStoppableFolderDelete(folder, IsRun).Update();
      return;
    }
    for (const std::string &name : EntryNames(folder)) {
      if (!IsRun())
        return;
      DeleteEntry(folder + "/" + name);
    }
    ::rmdir(folder.c_str());
  }

  // One entry: a real folder with what is in it, anything else (a link
  // too) by its name.
  void DeleteEntry(const std::string &path) {
    if (IsKept(path))
      return;
    if (KindOf(path) == TKind::Folder)
      DeleteFolder(path);
    else
      ::unlink(path.c_str());
  }

private:
  std::vector<std::string> Keep;
  const TBackupCopyRemoveHandle::TIsRun &IsRun;
};

} // namespace

TBackupCopyRemoveHandle::TBackupCopyRemoveHandle(const TBackupCopyRemoveInfo &Info, TIsRun IsRun)
    : Info(Info), IsRun(std::move(IsRun)) {}

TBackupCopyRemoveHandle::TResult TBackupCopyRemoveHandle::RemoveBelow(const std::string &Base) {
  std::optional<std::string> copy =
      MyFilePath::ResolveBelow(Base, MyFilePath::getDownloadPath(Info.SourcePath));
  if (!copy)
    return TResult::Refused;
  std::vector<std::string> keep;
  for (const std::string &source : Info.KeepSourcePaths) {
    std::optional<std::string> kept =
        MyFilePath::ResolveBelow(Base, MyFilePath::getDownloadPath(source));
    if (!kept)
      continue;
    // A copy that equals a staying item's copy or lies inside it belongs to that item as well, so
    // nothing is deleted. The reverse, a staying copy inside this one, goes into keep and is
    // spared by TKeepingDelete.
    if (TVolumes::IsAtOrBelow(*copy, *kept)) {
      KeptBy = source;
      return TResult::Kept;
    }
    keep.push_back(*kept);
  }

  // The destination folder itself is the user's choice and may be a link;
  // nothing below it may be.
  struct stat info {};
  if (::stat(Base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return TResult::Nothing;
  std::string folder = Base;
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  const std::string parent = ParentOf(*copy);
  // Walks from the base down to the copy's parent, one component a round. With base /b and copy
  // /b/home/a/x, at starts at 3 and folder becomes /b/home, then /b/home/a, which is the parent
  // and ends the loop. Deleting through a link on the way could reach outside the destination.
  for (size_t at = folder.size() + 1; folder != parent;) {
    size_t end = copy->find('/', at);
    folder = copy->substr(0, end);
    at = end + 1;
    switch (KindOf(folder)) {
    case TKind::Folder:
      break;
    case TKind::Link:
      return TResult::Refused;
    default:
      return TResult::Nothing;
    }
  }

  TKeepingDelete remove(keep, IsRun);
  // An entry of the parent folder is this item's if it is the exact copy path, or a non-folder
  // whose name getIsEquals matches to the copy's. Another folder with a matching name is left
  // alone.
  auto isMine = [&](const std::string &path) {
    return *copy == path || (KindOf(path) != TKind::Folder &&
                             MyFilePath::getIsEquals(NameOf(*copy), NameOf(path)));
  };
  // Looks at the disk again after the deletion instead of gathering error codes. A folder that
  // still stands counts as deleted when it holds kept copies, since it could not go then.
  auto left = [&] {
    if (KindOf(*copy) == TKind::Folder)
      return remove.HoldsKept(*copy) ? TResult::Deleted : TResult::Left;
    for (const std::string &name : EntryNames(parent))
      if (isMine(parent + "/" + name) && !remove.IsKept(parent + "/" + name))
        return TResult::Left;
    return TResult::Deleted;
  };
  if (KindOf(*copy) == TKind::Folder) {
    remove.DeleteFolder(*copy);
  } else {
    bool found = false;
    for (const std::string &name : EntryNames(parent)) {
      if (!IsRun())
        return TResult::Stopped;
      if (isMine(parent + "/" + name)) {
        found = true;
        remove.DeleteEntry(parent + "/" + name);
      }
    }
    if (!found)
      return TResult::Nothing;
  }
  if (!IsRun())
    return TResult::Stopped;
  return left();
}

std::string TBackupCopyRemoveHandle::Update() {
  TResult result = TResult::Nothing;
  // max works because TResult is declared in rising order of weight: Deleted at the destination
  // and Nothing in the recycle folder give Deleted, while Left in either place outweighs both.
  for (const std::string &base : {Info.DesPath, MyFilePath::getDesRecyclePath(Info.DesPath)})
    result = std::max(result, RemoveBelow(base));
  const std::string what = "the backup copies of " + Info.SourcePath + " at " + Info.DesPath;
  switch (result) {
  case TResult::Nothing:
    return "There were no backup copies of " + Info.SourcePath + " at " + Info.DesPath + ".";
  case TResult::Deleted:
    return "Deleted " + what + ".";
  case TResult::Left:
    return "Some of " + what + " could not be deleted.";
  case TResult::Kept:
    return "Kept " + what + ": they are part of the backup copies of " + KeptBy + ".";
  case TResult::Refused:
    return "Kept " + what + ": their path leaves the destination or passes a link.";
  case TResult::Stopped:
    break;
  }
  return "Deleting " + what + " was stopped.";
}

// ---- the worker ----------------------------------------------------------------

class TBackupCopyRemoveThread final : public TDebugThread {
public:
  explicit TBackupCopyRemoveThread(TMyBackupCopyRemoveHandler &Handler)
      : TDebugThread("TBackupCopyRemoveThread"), Handler(Handler) {}
  ~TBackupCopyRemoveThread() override { Stop(); }

  // Sleeps until work is added or the thread is stopped.
  void WaitForWork() { WaitWake(); }

protected:
  void Execute() override { Handler.Execute(*this); }

private:
  TMyBackupCopyRemoveHandler &Handler;
};

TMyBackupCopyRemoveHandler::TMyBackupCopyRemoveHandler(TReport Report)
    : Report(std::move(Report)) {}

TMyBackupCopyRemoveHandler::~TMyBackupCopyRemoveHandler() { StopRun(); }

void TMyBackupCopyRemoveHandler::AddRemove(TBackupCopyRemoveInfo Info) {
  std::lock_guard guard(Lock);
  if (!IsRun)
    return;
  Queue.push_back(std::move(Info));
  if (!Worker) {
    Worker = std::make_unique<TBackupCopyRemoveThread>(*this);
    Worker->Start();
  }
  Worker->Wake();
}

void TMyBackupCopyRemoveHandler::Execute(TBackupCopyRemoveThread &Thread) {
  while (!Thread.Terminated()) {
    TBackupCopyRemoveInfo info;
    {
      std::unique_lock guard(Lock);
      if (Queue.empty()) {
        // Cleared under the lock that found the queue empty, after the last removal's report, so
        // WaitIdle returns once that line is out. The lock is dropped before sleeping, or
        // AddRemove could not queue.
        IsBusy = false;
        Idle.notify_all();
        guard.unlock();
        Thread.WaitForWork();
        continue;
      }
      info = std::move(Queue.front());
      Queue.pop_front();
      // Set in the same locked step as the pop, so WaitIdle can't see an empty queue while the
      // removal is not yet marked busy.
      IsBusy = true;
    }
    std::string line =
        TBackupCopyRemoveHandle(info, [&Thread] { return !Thread.Terminated(); }).Update();
    if (Report)
      Report(line);
  }
}

void TMyBackupCopyRemoveHandler::StopRun() {
  std::deque<TBackupCopyRemoveInfo> dropped;
  std::unique_ptr<TBackupCopyRemoveThread> worker;
  {
    // Queue and worker are taken out under the lock, but the worker is ended outside it: Execute
    // may need Lock to get to its next check, and holding it through the join would deadlock.
    std::lock_guard guard(Lock);
    IsRun = false;
    dropped.swap(Queue);
    worker = std::move(Worker);
  }
  worker.reset();
  for (const auto &info : dropped)
    if (Report)
      Report("Deleting the backup copies of " + info.SourcePath + " at " + info.DesPath +
             " was stopped.");
  // A stopped worker can leave its loop with IsBusy still set, so it is cleared here to release
  // WaitIdle.
  std::lock_guard guard(Lock);
  IsBusy = false;
  Idle.notify_all();
}

void TMyBackupCopyRemoveHandler::WaitIdle() {
  std::unique_lock guard(Lock);
  Idle.wait(guard, [this] { return Queue.empty() && !IsBusy; });
}

} // namespace vm
