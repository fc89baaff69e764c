#pragma once
// The storage service of one computer: it takes the connections of type
// "CloudFileRequest" and, when a computer that cannot reach this one asks,
// connects back to it ("Backup" or "Restore"). Each connection is served on
// a storage thread of its own, at most MaxThreadCount at once for both
// kinds together; more are answered busy. A thread serves one exchange
// after the other on its connection (TCloudFileRequestHandle) while the
// client asks for the next with "24" between them; 62 silent one-second
// reads end it.
//
// Between the reads of the request loop (60 s) and the waits between
// exchanges, StopRun shuts every connection down, so shut-down never waits
// for a read to run out.

#include "backup/engine/CloudFileRequest.h"
#include "backup/engine/CloudStorageFolders.h"
#include "backup/engine/RemoveFolderThread.h"
#include "backup/engine/TransferSpeedMeter.h"
#include "backup/model/MyCloudApiInfo.h"
#include "foundation/Clock.h"
#include "foundation/DebugThread.h"
#include "foundation/NoticeLimit.h"
#include "network/TcpSocket.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace vm {

class TConnDispatch;
class TMyNetPcInfo;
class TMyCloudFileHandler;

struct TCloudFileHandlerParts {
  const TSocketSetup &SocketSetup;
  // The computer model: who is online and at which address.
  TMyNetPcInfo &NetPcInfo;
  TCloudStorageFolders &Folders;
  TCloudBackConnEvent &BackConnEvent;
  const TClock &Clock = TClock::System();
};

// One storage connection.
class TCloudFileHandleThread final : public TDebugThread {
public:
  // An accepted connection from RemoteIp.
  TCloudFileHandleThread(TMyCloudFileHandler &Handler, std::unique_ptr<TTcpSocket> Socket,
                         std::string RemoteIp);
  // A connection back to DesPcID with BackConnType ("Backup", "Restore").
  TCloudFileHandleThread(TMyCloudFileHandler &Handler, std::string DesPcID,
                         std::string BackConnType);
  ~TCloudFileHandleThread() override;

  // Ends a read or connect under way.
  void Disconnect() { TcpSocket->Disconnect(); }
  bool getIsEnded() const { return IsEnded.load(); }

protected:
  void Execute() override;

private:
  bool ConnectBack();
  // True when the client asked for another exchange.
  bool WaitNextRequest();

  TMyCloudFileHandler &Handler;
  std::unique_ptr<TTcpSocket> TcpSocket;
  std::string RemoteIp;
  std::string DesPcID;
  std::string BackConnType;
  bool IsConnnected;
  std::atomic<bool> IsEnded{false};
};

// It is also what the storage-folder operations ask of the service
// (TMyCloudFileService): the removal queue and the connections back.
class TMyCloudFileHandler final : public TMyCloudFileService, private TCloudExchangeContext {
public:
  static constexpr size_t MaxThreadCount = 30;

  explicit TMyCloudFileHandler(TCloudFileHandlerParts Parts);
  ~TMyCloudFileHandler() override;
  TMyCloudFileHandler(const TMyCloudFileHandler &) = delete;
  TMyCloudFileHandler &operator=(const TMyCloudFileHandler &) = delete;

  // From the acceptor, for the connection type "CloudFileRequest".
  void ReceiveConn(std::unique_ptr<TTcpSocket> TcpSocket, const std::string &RemoteIp);
  // A computer asked this one to connect back.
  void ReceiveBackConnBackup(const std::string &DesPcID) override;
  void ReceiveBackConnRestore(const std::string &DesPcID) override;
  // Queues a path strictly inside OwnerFolder for removal: for a storage
  // folder's item that its owner removed, and for request "5".
  void AddRemovePath(const std::string &OwnerFolder, const std::string &Path) override;
  // Shut-down: nothing new is taken, every connection is shut down, and
  // this returns once every storage thread and the removal worker ended.
  void StopRun();

  // Storage threads that have not ended.
  size_t getThreadCount();
  // Entries the removal worker has not removed yet.
  size_t getRemoveWaitingCount() { return RemoveFolderThread.getWaitingCount(); }
  // Bytes received and sent since the start; its sink is the status bar's
  // speeds.
  int64_t getDownloadBytes() const { return SpeedMeter.ReadDownload(); }
  int64_t getUploadBytes() const { return SpeedMeter.ReadUpload(); }
  TTransferSpeedMeter &ReadSpeedMeter() { return SpeedMeter; }
  // Restore packages sent whole since the start.
  int64_t getRestorePackageCount() const { return RestorePackageCount.load(); }

private:
  friend class TCloudFileHandleThread;

  void ReceiveBackConn(const std::string &DesPcID, const std::string &BackConnType);
  // Frees the threads that ended; under ThreadLock.
  void ReapEnded();
  size_t RunningCount() const;

  TCloudStorageFolders &Folders() override { return Parts.Folders; }
  TMyNetPcInfo &NetPcInfo() override { return Parts.NetPcInfo; }
  bool getIsRun() const override { return IsRun.load(); }
  bool getIsCheckPeerAddress() const override {
    return Parts.SocketSetup.Settings.CheckPeerAddress;
  }
  bool TakeRefusalNotice(const std::string &Ip) override { return RefusalNotices.Take(Ip); }
  void WaitRemoved(const std::string &Path, std::chrono::milliseconds Wait) override {
    RemoveFolderThread.WaitRemoved(Path, Wait);
  }
  void AddDownload(int64_t Bytes) override { SpeedMeter.AddDownload(Bytes); }
  void AddUpload(int64_t Bytes) override { SpeedMeter.AddUpload(Bytes); }
  void AddRestorePackageSent() override { ++RestorePackageCount; }
  const TClock &Clock() const override { return Parts.Clock; }

  TCloudFileHandlerParts Parts;
  std::atomic<bool> IsRun{true};
  std::mutex ThreadLock;
  std::list<std::unique_ptr<TCloudFileHandleThread>> CloudFileThreadList;
  TRemoveFolderThread RemoveFolderThread;
  TTransferSpeedMeter SpeedMeter;
  std::atomic<int64_t> RestorePackageCount{0};
  TNoticeLimit RefusalNotices{Parts.Clock, std::chrono::minutes(1)};
};

// Hands the connections of type "CloudFileRequest" that the dispatch
// accepts to the handler.
void RegisterCloudFileRequest(TConnDispatch &Dispatch, TMyCloudFileHandler &Handler);

} // namespace vm
