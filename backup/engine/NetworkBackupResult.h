#pragma once
// Applying the results of a backup compare on a storage computer, as
// requests of the storage exchange: uploads ("2" and the transfer), new
// folders ("3"), removals ("4", "5"), kept editions ("6", "7") and
// packages of small files ("27" and the transfer of the package, answered
// "24" once the storage computer unpacked it).
//
// The worker applies results in list order on the main connection. For a
// folder item to a computer of the local network up to three extra
// senders, each on its own connection, take uploads as they come; an
// upload goes to the first idle one, or, when all are busy or lost, is
// sent on the main connection at once. Removals and folders are always
// applied by the worker, synchronously, so a copy is made an edition
// before its replacement is handed out; when that fails, the replacement
// is not sent, so the version meant to be kept stays. With kept editions
// off, a changed file's old copy is not removed at all: the storage
// computer replaces it once the new copy is complete.

#include "backup/engine/BackupResult.h"
#include "backup/engine/NetworkBackupJob.h"
#include "foundation/DebugThread.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

class TNetworkBackupResultHandle final : public TBackupResultHandler {
public:
  void SetParams(const TBackupParamsData &Params) override;
  // Not owned.
  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }

protected:
  // The exchange is out of step: the connection goes.
  void Failed(const std::string &Message) override;
  bool FileAddHandle() override;
  bool FolderAddHandle() override;
  // Every entry of the package is logged as completed when the storage
  // computer answered its unpack, else as failed.
  bool ZipAddHandle() override;
  bool FileRemoveHandle() override;
  bool FolderRemoveHandle() override;
  bool FileRecycleHandle() override;
  bool FolderRecycleHandle() override;

private:
  bool RemoveRequest(const char *Code);
  bool RecycleRequest(const char *Code);

  const TNetworkBackupParamsData *NetworkParams = nullptr;
  TTcpSocket *TcpSocket = nullptr;
};

// The log records of a package's entries: each source file completed, or
// each failed.
void AddZipLog(const TBackupParamsData &Params, const TScanResultAddZipInfo &Package,
               bool IsCompleted);

// What the worker and its extra senders share: a signal raised whenever a
// sender becomes idle or lost.
class TBackupSenderSignal {
public:
  void Notify();
  // Waits at most Wait or until the next Notify.
  void WaitFor(TTcpSocket::TDuration Wait);

private:
  std::mutex Lock;
  std::condition_variable Changed;
  uint64_t Count = 0;
};

// An extra sender: a worker thread with its own connection that applies
// one upload at a time.
class TBackupFileThread final : public TDebugThread {
public:
  TBackupFileThread(const TNetworkBackupParamsData &Params, std::unique_ptr<TTcpSocket> TcpSocket,
                    TBackupSenderSignal &Signal);
  // Terminates, wakes and waits for the sender.
  ~TBackupFileThread() override;

  // Hands an upload over; the sender is busy from then on. False when it
  // is busy, lost or ended: the caller sends the file itself.
  bool AddScanResultInfo(TScanResultInfo *Result);
  bool getIsRun() const { return IsRun.load(); }
  // The sender's connection was lost, or the sender ended.
  bool getIsLostConn() const { return IsLostConn.load(); }
  // Test seam: breaks the sender's connection.
  void DisconnectForTest();

protected:
  void Execute() override;

private:
  TScanResultInfo *WaitScanResult();
  void SendScanResult(TScanResultInfo *Result);
  // The sender takes nothing more; a result handed over meanwhile failed.
  void EndSender();

  const TNetworkBackupParamsData &Params;
  std::mutex SocketLock;
  std::unique_ptr<TTcpSocket> TcpSocket;
  TBackupSenderSignal &Signal;
  std::mutex ResultLock;
  TScanResultInfo *ScanResultInfo = nullptr;
  bool IsEnded = false;
  std::atomic<bool> IsRun{false};
  std::atomic<bool> IsLostConn{false};
};

class TNetworkBackupFileHandle final : public TFileBackupHandler {
public:
  static constexpr int ExtraSenderCount = 3;

  ~TNetworkBackupFileHandle() override;
  void SetParams(const TBackupParamsData &Params) override;
  // The extra senders, for a folder item to a computer of the local
  // network.
  void IniHandle() override;
  void Handle(TScanResultInfo *Result) override;
  // Nothing to wait for: every result is sent as it is handed in, and the
  // extra senders are waited for once all are (CompletedHandle) or stopped
  // with the handler.
  void EndHandle() override {}
  // Hands on the last package and waits for the extra senders.
  void CompletedHandle() override;

  // Test seam: the extra senders.
  std::vector<std::unique_ptr<TBackupFileThread>> &ReadSenders() { return BackupFileThreadList; }

protected:
  void ApplyHeld(TScanResultInfo *Result) override;

private:
  // A new connection whose access answer is "OK".
  std::unique_ptr<TTcpSocket> getNewConn();
  void AddToFreeThread(TScanResultInfo *Result);
  void SendPackage(std::unique_ptr<TScanResultInfo> Package);
  // Applies the result on the main connection.
  bool ResultHandle(TScanResultInfo *Result);

  const TNetworkBackupParamsData *NetworkParams = nullptr;
  std::string DesPcID;
  bool IsMac = false;
  TBackupSenderSignal Signal;
  std::vector<std::unique_ptr<TBackupFileThread>> BackupFileThreadList;
  // The packages made, kept until every sender is done with them.
  std::vector<std::unique_ptr<TScanResultInfo>> Packages;
};

} // namespace vm
