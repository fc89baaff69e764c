#pragma once
// The receiving end of a transfer between two computers (see
// TransferBatch.h for the lines). It trusts nothing the sender announces:
// sizes and positions must be in range, a piece is at most 512 KiB and at
// most what is left of its batch, a batch at most what 8 MiB can compress
// to, and a compressed batch must inflate to exactly the bytes announced.
// A frame that breaks a bound ends the transfer (the connection is
// disconnected and the transfer reported as failed) before anything large
// is allocated for it.

#include "backup/engine/FileCipher.h"
#include "backup/engine/TransferBatch.h"
#include "backup/engine/TransferOperator.h"
#include "backup/engine/TransferStream.h"
#include "network/TcpSocket.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vm {

class TNetworkReceiveBaseHandle : public TTransferProgress {
public:
  explicit TNetworkReceiveBaseHandle(const TClock &Clock = TClock::System());
  ~TNetworkReceiveBaseHandle() override;
  TNetworkReceiveBaseHandle(const TNetworkReceiveBaseHandle &) = delete;
  TNetworkReceiveBaseHandle &operator=(const TNetworkReceiveBaseHandle &) = delete;

  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }
  // The job's key; a ciphered transfer goes on only from the start of a
  // data unit.
  void SetDecryptInfo(bool IsDecrypt, std::shared_ptr<const TFileCipherKey> DecKey);
  void SetRecieveFileOperator(TReceiveFileOperator *Operator);
  // True when every byte arrived and was written.
  bool Update();

  std::string getTransferPath() const override { return getRevFilePath(); }
  int64_t getTransferPos() const override { return WriteStreamPos; }
  int64_t getTransferSize() const override { return WriteStreamSize; }
  int64_t ReadLastCompletedSize() override { return RefreshRevReader.ReadCompletedSpace(); }

protected:
  // Room for the bytes from the position to the end.
  virtual bool getIsEnoughSpace() = 0;
  // Reads the sender's time line; false when the connection was lost.
  virtual bool RevFileTime() { return true; }
  // Opens the target into WriteStream, positioned at WriteStreamPos.
  virtual bool CreateWriteStream() = 0;
  virtual std::string getRevFilePath() const = 0;
  virtual void RevFailedHandle() {}
  // Closes the target; false when it does not hold exactly the size.
  virtual bool RevCompletedHandle() = 0;

  TTcpSocket *TcpSocket = nullptr;
  std::unique_ptr<TTransferTarget> WriteStream;
  int64_t WriteStreamSize = 0;
  int64_t WriteStreamPos = 0;
  TReceiveFileOperator *RecieveFileOperator = nullptr;

private:
  enum class TPieces { Done, Stopped, Lost, Refused };
  using TReport = void (TReceiveFileOperator::*)();
  // A Boolean of the sender that must be true to go on: empty is a lost
  // connection, anything else ends the transfer with IfFalse.
  bool IsTrueAnswer(const std::string &Text, TReport IfFalse);
  // Two number lines; false, reported, when the connection was lost or
  // either is no number.
  bool ReadNumberPair(int64_t &First, int64_t &Second);
  // One number line of the sender: nothing when the connection was lost
  // (IsLost set) or the text is no number.
  std::optional<int64_t> ReadNumber(bool &IsLost);

  bool ReceiveHeader();
  bool ReceiveBatches();
  bool ReceiveOneBatch();
  TPieces ReceivePieces(int64_t SentSize);
  // The bytes written of the batch; -1 when its data is not what was
  // announced.
  int64_t WriteBatch(int64_t ReadSize, int64_t SentSize);
  // The end of a failed transfer: the connection goes, the report is made.
  void Fail(TReport Report);
  // After this side stopped: the pieces already sent are read and
  // dropped until the sender disconnects (at most a batch and a time-out),
  // so the sender reads the stop instead of a reset connection.
  void DisconnectAfterStop();

  const TClock &Clock;
  bool IsDecrypt = false;
  std::shared_ptr<const TFileCipherKey> DecKey;
  bool IsZipFile = false;
  std::vector<uint8_t> BufStream;
  std::vector<uint8_t> UnzipStream;
  TRefreshRevReader RefreshRevReader;
  TClock::TMonotonic HeartBeatTime;
  bool IsStopTransfer = false;
  bool IsSelfStop = false;
};

class TNetworkReceiveFileHandle : public TNetworkReceiveBaseHandle {
public:
  explicit TNetworkReceiveFileHandle(const std::string &ReceiveFilePath = {},
                                     const TClock &Clock = TClock::System())
      : TNetworkReceiveBaseHandle(Clock), ReceiveFilePath(ReceiveFilePath) {}
  void SetReceiveFilePath(const std::string &Path) { ReceiveFilePath = Path; }
  TDateTime getTransferTime() const override { return ReceiveFileTime; }

protected:
  // Makes the file's folders; the free space there covers the rest.
  bool getIsEnoughSpace() override;
  bool RevFileTime() override;
  // From a position above 0: the existing file (never through a link),
  // which must hold at least that many bytes, cut at the position. From 0:
  // a new file at getWriteFilePath.
  bool CreateWriteStream() override;
  std::string getRevFilePath() const override { return ReceiveFilePath; }
  void RevFailedHandle() override;
  bool RevCompletedHandle() override;
  virtual std::string getWriteFilePath() const { return ReceiveFilePath; }
  virtual void AfterRevCompleted() {}

  std::string ReceiveFilePath;
  TDateTime ReceiveFileTime;

private:
  int getWriteFd() const;
};

class TNetworkReceiveStreamHandle final : public TNetworkReceiveBaseHandle {
public:
  static constexpr const char *StreamName = "vm_receive_zip";

  // Writes into RevStream (not owned), up to the receive-stream bound of
  // the connection's settings.
  explicit TNetworkReceiveStreamHandle(std::string *RevStream = nullptr,
                                       const TClock &Clock = TClock::System())
      : TNetworkReceiveBaseHandle(Clock), RevStream(RevStream) {}
  void SetRevStream(std::string *Stream) { RevStream = Stream; }
  // A tighter bound for this transfer than the connection's: a larger
  // announced size is refused before anything is received.
  void SetStreamLimit(size_t Limit) { StreamLimit = Limit; }
  TDateTime getTransferTime() const override { return TDateTime::Now(); }

protected:
  bool getIsEnoughSpace() override;
  bool CreateWriteStream() override;
  std::string getRevFilePath() const override { return StreamName; }
  bool RevCompletedHandle() override;

private:
  size_t getStreamLimit() const;
  std::string *RevStream;
  size_t StreamLimit = 0;
};

} // namespace vm
