/*
 * Queues backup-log requests and serves them one at a time on a worker thread that lives only
 * while there is work. AddLogPathInfo appends a request and starts a worker if none is taking
 * requests; the worker loops on getLogPathInfo, has the request make its own handle and runs it.
 * ThreadLock guards the queue, the run flags, the worker pointer and the active socket.
 * IsCreateThread, not the pointer, tells whether a worker still takes requests.
 */
#include "backup/engine/BackupLogHandler.h"

#include "backup/engine/BackupLogStartHandle.h"
#include "foundation/DayLog.h"
#include "network/TcpSocket.h"

#include <exception>

namespace vm {

// ---- the kinds of request -----------------------------------------------------------

std::unique_ptr<TBackupLogStartHandle>
TLocalPreviewLogInfo::CreateHandle(TMyBackupLogHandler &Handler) const {
  return std::make_unique<TLocalPreviewLogHandle>(Handler, *this);
}

std::unique_ptr<TBackupLogStartHandle>
TNetworkPreviewLogInfo::CreateHandle(TMyBackupLogHandler &Handler) const {
  return std::make_unique<TNetworkPreviewLogHandle>(Handler, *this);
}

std::unique_ptr<TBackupLogStartHandle>
TLocalRestoreLogInfo::CreateHandle(TMyBackupLogHandler &Handler) const {
  return std::make_unique<TLocalRestoreLogHandle>(Handler, *this);
}

std::unique_ptr<TBackupLogStartHandle>
TNetworkRestoreLogInfo::CreateHandle(TMyBackupLogHandler &Handler) const {
  return std::make_unique<TNetworkRestoreLogHandle>(Handler, *this);
}

std::unique_ptr<TLogPathInfo> NewLogPathInfo(TBackupLogRequestQueue::TKind Kind,
                                             const TBackupLogReadParams &Params) {
  using TKind = TBackupLogRequestQueue::TKind;
  // The window's kind becomes a class here, so later steps need no switch: CreateHandle picks the
  // matching handle.
  std::unique_ptr<TLogPathInfo> info;
  switch (Kind) {
  case TKind::LocalPreview:
    info = std::make_unique<TLocalPreviewLogInfo>();
    break;
  case TKind::LocalRestore:
    info = std::make_unique<TLocalRestoreLogInfo>();
    break;
  case TKind::NetworkPreview:
    info = std::make_unique<TNetworkPreviewLogInfo>();
    break;
  case TKind::NetworkRestore:
    info = std::make_unique<TNetworkRestoreLogInfo>();
    break;
  }
  info->SetItemInfo(Params.DesItemID, Params.SourcePath);
  info->SetFileInfo(Params.FilePath, Params.FileTime);
  info->Generation = Params.Generation;
  return info;
}

// ---- the worker ---------------------------------------------------------------------

void TBackupLogHandleThread::Execute() {
  while (auto info = Handler.getLogPathInfo()) {
    // A failed request is logged and the loop goes on. An exception that left the loop would skip
    // the reset of IsCreateThread in getLogPathInfo, and AddLogPathInfo would then start no new
    // worker.
    try {
      info->CreateHandle(Handler)->Update();
    } catch (const std::exception &error) {
      MyDayLog::WriteErrorLine("backup-log request for " + info->FilePath +
                               " failed: " + error.what());
    } catch (...) {
      MyDayLog::WriteErrorLine("backup-log request for " + info->FilePath + " failed");
    }
  }
}

// ---- the handler ----------------------------------------------------------------------

TMyBackupLogHandler::TMyBackupLogHandler(TBackupLogParts Parts) : Parts(Parts) {}

TMyBackupLogHandler::~TMyBackupLogHandler() { StopScan(); }

bool TMyBackupLogHandler::AddLogPathInfo(std::unique_ptr<TLogPathInfo> Info) {
  if (!Info)
    return false;
  std::unique_ptr<TBackupLogHandleThread> ended;
  {
    std::lock_guard guard(ThreadLock);
    if (!IsRun)
      return false;
    LogPathList.push_back(std::move(Info));
    // Read under the same lock as the push: a leaving worker either sees the new request or has
    // already cleared the flag and is replaced.
    if (!IsCreateThread) {
      // The previous worker has left the queue; it is joined below.
      ended = std::move(BackupLogHandleThread);
      IsCreateThread = true;
      BackupLogHandleThread = std::make_unique<TBackupLogHandleThread>(*this);
      BackupLogHandleThread->Start();
    }
  }
  if (ended)
    ended->WaitFor();
  return true;
}

std::unique_ptr<TLogPathInfo> TMyBackupLogHandler::getLogPathInfo() {
  std::lock_guard guard(ThreadLock);
  if (!IsRun || LogPathList.empty()) {
    // The worker leaves: the next request starts another.
    IsCreateThread = false;
    IdleSignal.notify_all();
    return nullptr;
  }
  auto info = std::move(LogPathList.front());
  LogPathList.pop_front();
  return info;
}

bool TMyBackupLogHandler::getIsRun() const {
  std::lock_guard guard(ThreadLock);
  return IsRun;
}

void TMyBackupLogHandler::SetActiveSocket(TTcpSocket *Socket) {
  std::lock_guard guard(ThreadLock);
  ActiveSocket = Socket;
  // StopScan may have run after the connection was obtained but before it was registered here. It
  // had no socket to cut then, so the cut is made now.
  if (!IsRun && ActiveSocket)
    ActiveSocket->Disconnect();
}

void TMyBackupLogHandler::ClearActiveSocket() {
  std::lock_guard guard(ThreadLock);
  ActiveSocket = nullptr;
}

void TMyBackupLogHandler::WaitIdle() {
  std::unique_ptr<TBackupLogHandleThread> worker;
  {
    std::unique_lock lock(ThreadLock);
    IdleSignal.wait(lock, [this] { return !IsCreateThread; });
    // The flag is down, but the thread may still be on its way out, so it is joined as well.
    worker = std::move(BackupLogHandleThread);
  }
  if (worker)
    worker->WaitFor();
}

void TMyBackupLogHandler::StopScan() {
  std::unique_ptr<TBackupLogHandleThread> worker;
  {
    std::lock_guard guard(ThreadLock);
    IsRun = false;
    LogPathList.clear();
    // Its reads end now instead of at their time-out.
    if (ActiveSocket)
      ActiveSocket->Disconnect();
    // Joined only after the lock is released: the worker takes ThreadLock in getLogPathInfo and
    // ClearActiveSocket, so a join under the lock could wait forever. A second call finds no
    // worker and returns.
    worker = std::move(BackupLogHandleThread);
  }
  if (worker)
    worker->WaitFor();
}

} // namespace vm
