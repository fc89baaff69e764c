#pragma once
// The sending end of a transfer between two computers: one file or one
// stream in memory over an established connection, in batches (see
// TransferBatch.h for the lines). A handle serves one transfer; after a
// failure or a stop the connection is disconnected, after a success it
// carries on with the next request of its exchange.
//
// While the pieces of a batch go out, the next batch is read (and
// ciphered, and compressed) on a worker of its own, and the receiver's
// answers are read by the watcher thread, so the connection is read by
// one thread and written by another; the wire order stays the same.

#include "backup/engine/FileCipher.h"
#include "backup/engine/TransferBatch.h"
#include "backup/engine/TransferOperator.h"
#include "backup/engine/TransferStream.h"
#include "foundation/DebugThread.h"
#include "network/TcpSocket.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

class TRootedFolder;

// Reads the receiver's answers to the pieces of one batch: its measured
// speed, its stop and its "Completed". It waits, paused, for each
// StartWatch; a start that comes before it paused is not lost.
class TWatchRevThread final : public TDebugThread {
public:
  TWatchRevThread();
  ~TWatchRevThread() override;

  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }
  // Clears the three flags and wakes the thread (started on first use).
  void StartWatch();
  // Waits until the watcher saw "Completed" or lost the connection.
  void StopWatch();

  bool getIsRevStop() const { return IsRevStop.load(); }
  bool getIsRevLostConn() const { return IsRevLostConn.load(); }
  bool getIsRevCompleted() const { return IsRevCompleted.load(); }
  int64_t getRevSpeed() const { return RevSpeed.load(); }

protected:
  void Execute() override;

private:
  void WatchBatch();
  void EndWatch(std::atomic<bool> &Flag);

  TTcpSocket *TcpSocket = nullptr;
  std::atomic<bool> IsRevStop{false};
  std::atomic<bool> IsRevLostConn{false};
  std::atomic<bool> IsRevCompleted{false};
  std::atomic<int64_t> RevSpeed{TransferSize::StartSpeed};
  std::mutex EndLock;
  std::condition_variable Ended;
};

class TNetworkSendBaseHandle : public TTransferProgress {
public:
  explicit TNetworkSendBaseHandle(const TClock &Clock = TClock::System());
  ~TNetworkSendBaseHandle() override;
  TNetworkSendBaseHandle(const TNetworkSendBaseHandle &) = delete;
  TNetworkSendBaseHandle &operator=(const TNetworkSendBaseHandle &) = delete;

  void SetTcpSocket(TTcpSocket *Socket);
  // The job's key, derived once for all its transfers.
  void SetEncryptInfo(bool IsEncrypt, std::shared_ptr<const TFileCipherKey> EncKey);
  void SetIsZip(bool Value) { IsZip = Value; }
  // Where an interrupted transfer goes on (0: from the start). A position
  // beyond the data starts again from 0; a ciphered transfer goes on from
  // the start of the data unit the position lies in.
  void SetReadStreamPos(int64_t Pos) { ReadStreamPos = Pos; }
  void SetSendFileOperator(TSendFileOperator *Operator);
  // Opens the data ahead of the transfer, so that data that cannot be
  // opened is never offered: false then, with nothing sent. Update sends
  // what this opened.
  bool OpenSource();
  // True when every byte arrived and was written.
  bool Update();

  std::string getTransferPath() const override { return getSendFilePath(); }
  int64_t getTransferPos() const override { return ReadStreamPos; }
  int64_t getTransferSize() const override { return ReadStreamSize; }
  int64_t ReadLastCompletedSize() override { return RefreshSendReader.ReadLastCompletedSize(); }

protected:
  // Opens the data into ReadStream.
  virtual bool CreateReadStream() = 0;
  virtual std::string getSendFilePath() const = 0;
  virtual void SendFileTime() {}
  virtual bool getIsCompress() const = 0;
  virtual void SendFailedHandle() {}

  TTcpSocket *TcpSocket = nullptr;
  std::unique_ptr<TTransferSource> ReadStream;
  TSendFileOperator *SendFileOperator = nullptr;

private:
  // One batch as read and as sent.
  struct TBatch {
    std::vector<uint8_t> Data;
    std::vector<uint8_t> Zipped;
    bool IsZipped = false;
    int64_t ReadSize = 0;
    const uint8_t *SentData() const { return IsZipped ? Zipped.data() : Data.data(); }
    int64_t SentSize() const {
      return IsZipped ? static_cast<int64_t>(Zipped.size()) : ReadSize;
    }
  };

  bool SendHeader();
  // A trial of the first bytes to send.
  bool getIsWorthDeflating();
  bool SendBatches();
  bool SendOneBatch(TBatch &Batch);
  // Fills Batch with the data at Pos; ReadSize 0 on any failure.
  void ReadBatch(TBatch &Batch, int64_t Pos);
  // Waits for the batch being read, with keep-alive lines meanwhile.
  void WaitBatch(std::future<void> &Reading);
  bool SendPieces(const TBatch &Batch);
  int64_t NextPieceSize(int64_t Left);
  // Ends a failed transfer: the connection goes, the report is made.
  void Disconnect();

  const TClock &Clock;
  bool IsEncrypt = false;
  std::shared_ptr<const TFileCipherKey> EncKey;
  bool IsZip = true;
  bool IsZipFile = false;
  int64_t ReadStreamSize = 0;
  int64_t ReadStreamPos = 0;
  TBatch Batches[2];
  TWatchRevThread WatchRevThread;
  TRefreshSendReader RefreshSendReader;
  TClock::TMonotonic HeartBeatTime;
  bool IsStopTransfer = false;
  bool IsLostConn = false;
};

class TNetworkSendFileHandle final : public TNetworkSendBaseHandle {
public:
  explicit TNetworkSendFileHandle(const std::string &SendFilePath,
                                  const TClock &Clock = TClock::System())
      : TNetworkSendBaseHandle(Clock), SendFilePath(SendFilePath) {}
  TDateTime getTransferTime() const override { return FileTime; }
  // The folder (not owned) the file lies beneath: it is opened from there,
  // never through a link.
  void SetRoot(const TRootedFolder *Root) { this->Root = Root; }

protected:
  // Succeeds only for a regular file whose opened size is the size the
  // file system gives for the path.
  bool CreateReadStream() override;
  std::string getSendFilePath() const override { return SendFilePath; }
  void SendFileTime() override;
  // Already compressed kinds (".zip", ".7z", ".rar") go as they are.
  bool getIsCompress() const override;
  void SendFailedHandle() override;

private:
  std::string SendFilePath;
  const TRootedFolder *Root = nullptr;
  TDateTime FileTime;
};

class TNetworkSendStreamHandle final : public TNetworkSendBaseHandle {
public:
  static constexpr const char *StreamName = "vm_send_zip";

  // The data is not owned and must stay until Update returns.
  explicit TNetworkSendStreamHandle(std::string_view SendStream,
                                    const TClock &Clock = TClock::System())
      : TNetworkSendBaseHandle(Clock), SendStream(SendStream) {}
  TDateTime getTransferTime() const override { return TDateTime::Now(); }

protected:
  bool CreateReadStream() override;
  std::string getSendFilePath() const override { return StreamName; }
  bool getIsCompress() const override { return true; }

private:
  std::string_view SendStream;
};

} // namespace vm
