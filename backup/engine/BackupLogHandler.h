#pragma once
// Backup-log requests: from the backup-log window the user previews or
// restores a file as it was backed up at a logged time. Each request is
// queued on the computer's backup-log handler and served, one after
// another, by its own worker, made when a request comes and ending when
// the queue is empty. Serving finds that version of the file (the current
// copy or a kept edition, on a local destination or on a storage
// computer) and hands it to the restore side (BackupLogStartHandle.h).
//
// Shut-down (StopScan): requests are no longer taken, the one being
// served has its storage connection cut, and the worker is joined.

#include "backup/engine/BackupJob.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "backup/model/RestoreLogActions.h"
#include "foundation/DebugThread.h"
#include "foundation/MyDatetime.h"
#include "foundation/SharedText.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace vm {

class TBackupLogStartHandle;
class TMyBackupFileConnectHandler;
class TMyBackupLogHandler;
class TTcpSocket;

// One request: the item (DesItemID, BackupPath), the logged file and its
// time in the log. The class is the request's kind.
class TLogPathInfo : public TBackupJobInfo {
public:
  void SetFileInfo(const std::string &FilePath, TDateTime FileTime) {
    this->FilePath = FilePath;
    this->FileTime = FileTime;
  }
  // The handle that serves a request of this kind.
  virtual std::unique_ptr<TBackupLogStartHandle>
  CreateHandle(TMyBackupLogHandler &Handler) const = 0;

  std::string FilePath;
  TDateTime FileTime;
  // A preview's request in the preview window.
  uint64_t Generation = 0;
};

class TPreviewLogInfo : public TLogPathInfo {};
class TRestoreLogInfo : public TLogPathInfo {};

class TLocalPreviewLogInfo final : public TPreviewLogInfo {
public:
  std::unique_ptr<TBackupLogStartHandle> CreateHandle(TMyBackupLogHandler &Handler) const override;
};
class TNetworkPreviewLogInfo final : public TPreviewLogInfo {
public:
  std::unique_ptr<TBackupLogStartHandle> CreateHandle(TMyBackupLogHandler &Handler) const override;
};
class TLocalRestoreLogInfo final : public TRestoreLogInfo {
public:
  std::unique_ptr<TBackupLogStartHandle> CreateHandle(TMyBackupLogHandler &Handler) const override;
};
class TNetworkRestoreLogInfo final : public TRestoreLogInfo {
public:
  std::unique_ptr<TBackupLogStartHandle> CreateHandle(TMyBackupLogHandler &Handler) const override;
};

using TLogPathList = std::deque<std::unique_ptr<TLogPathInfo>>;

// A request of the window's kind for the logged file.
std::unique_ptr<TLogPathInfo> NewLogPathInfo(TBackupLogRequestQueue::TKind Kind,
                                             const TBackupLogReadParams &Params);

// What one computer's handler works with.
struct TBackupLogParts {
  // The connections to storage computers; none: network requests report
  // the storage computer as not connected.
  TMyBackupFileConnectHandler *ConnectHandler;
  // This computer's ID and name, read at each request: the owner of the
  // copies.
  const TSharedText &MyPcID;
  const TSharedText &MyPcName;
  TRestorePreviewRequests &Preview;
  TRestoreDownRequests &RestoreDown;
};

class TBackupLogHandleThread final : public TDebugThread {
public:
  explicit TBackupLogHandleThread(TMyBackupLogHandler &Handler)
      : TDebugThread("TBackupLogHandleThread"), Handler(Handler) {}
  ~TBackupLogHandleThread() override { WaitFor(); }

protected:
  void Execute() override;

private:
  TMyBackupLogHandler &Handler;
};

class TMyBackupLogHandler {
public:
  explicit TMyBackupLogHandler(TBackupLogParts Parts);
  ~TMyBackupLogHandler();
  TMyBackupLogHandler(const TMyBackupLogHandler &) = delete;
  TMyBackupLogHandler &operator=(const TMyBackupLogHandler &) = delete;

  // Queues the request and starts a worker when none runs. False (the
  // request is dropped) once shut-down began.
  bool AddLogPathInfo(std::unique_ptr<TLogPathInfo> Info);
  // Shut-down: no further request is served, the storage connection of
  // the one being served is cut, and the worker is joined.
  void StopScan();
  // Waits until the queue ran empty and joins the worker.
  void WaitIdle();

  bool getIsRun() const;
  const TBackupLogParts &ReadParts() const { return Parts; }

  // The storage connection of the request being served, cut by StopScan
  // (not owned; Clear before it goes).
  void SetActiveSocket(TTcpSocket *Socket);
  void ClearActiveSocket();

private:
  friend class TBackupLogHandleThread;
  // The next request; none (the queue is empty or shut-down began): the
  // worker leaves.
  std::unique_ptr<TLogPathInfo> getLogPathInfo();

  TBackupLogParts Parts;
  mutable std::mutex ThreadLock;
  std::condition_variable IdleSignal;
  TLogPathList LogPathList;
  bool IsRun = true;
  bool IsCreateThread = false;
  std::unique_ptr<TBackupLogHandleThread> BackupLogHandleThread;
  TTcpSocket *ActiveSocket = nullptr;
};

} // namespace vm
