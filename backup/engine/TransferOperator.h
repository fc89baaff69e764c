#pragma once
// What the two ends of a transfer report to the side that runs them (a
// backup, the storage service, a restore, a preview), and the progress
// counters they keep. Every outcome is one call on the operator: a failed
// transfer ends in exactly one error call (none after a stop), then the
// file kinds ask for a resume mark.

#include "foundation/Clock.h"
#include "foundation/MyDatetime.h"

#include <cstdint>
#include <string>

namespace vm {

// What an operator reads of the transfer it serves.
class TTransferProgress {
public:
  virtual ~TTransferProgress() = default;
  virtual std::string getTransferPath() const = 0;
  virtual int64_t getTransferPos() const = 0;
  virtual int64_t getTransferSize() const = 0;
  // The file's time for files, now for streams.
  virtual TDateTime getTransferTime() const = 0;
  // Bytes since the last call.
  virtual int64_t ReadLastCompletedSize() = 0;
};

// The reports both ends make, and what they read of their transfer.
class TTransferOperatorBase {
public:
  virtual ~TTransferOperatorBase() = default;
  void SetTransferProgress(TTransferProgress *Progress) { Transfer = Progress; }

  virtual void AddSpeedSpace(int64_t /*Bytes*/) {}
  virtual void RefreshCompletedSpace() {}
  virtual void RevFileLackSpaceHandle() {}
  virtual void MarkContinusSend() {}
  virtual void ReadFileError() {}
  virtual void WriteFileError() {}
  virtual void LostConnectError() {}
  virtual void TransferFileError() {}

protected:
  std::string ReadFilePath() const;
  int64_t ReadFilePos() const;
  int64_t ReadFileSize() const;
  TDateTime ReadFileTime() const;
  int64_t ReadLastCompletedSpace();

private:
  TTransferProgress *Transfer = nullptr;
};

class TSendFileOperator : public TTransferOperatorBase {
public:
  // Asked after each piece: false stops the transfer.
  virtual bool ReadIsNextSend() { return true; }
  virtual bool ReadIsLimitSpeed() { return false; }
  // The bytes the limit still allows in the current second.
  virtual int64_t ReadLimitSpeed() { return 0; }
};

class TReceiveFileOperator : public TTransferOperatorBase {
public:
  virtual bool ReadIsNextReceive() { return true; }
};

// Bytes moved, handed on at most once a second.
class TRefreshSendReader {
public:
  explicit TRefreshSendReader(const TClock &Clock = TClock::System());
  void AddCompletedSize(int64_t Size) { CompletedSize += Size; }
  // The bytes added since the last call.
  int64_t ReadLastCompletedSize();
  // True, and the clock restarts, when a whole second passed since the
  // last true.
  bool ReadIsRefresh();

private:
  const TClock &Clock;
  TClock::TMonotonic RefreshTime;
  int64_t CompletedSize = 0;
};

// The same for the receiver, which also measures the speed of each piece.
class TRefreshRevReader {
public:
  explicit TRefreshRevReader(const TClock &Clock = TClock::System());
  void AddSpace(int64_t Size) { Counter.AddCompletedSize(Size); }
  int64_t ReadCompletedSpace() { return Counter.ReadLastCompletedSize(); }
  bool ReadIsRefresh() { return Counter.ReadIsRefresh(); }
  void StartRev();
  // The speed of Bytes received since StartRev in bytes per second (at
  // least 1 ms is counted), never below the start speed.
  int64_t StopRev(int64_t Bytes) const;

private:
  const TClock &Clock;
  TRefreshSendReader Counter;
  TClock::TMonotonic StartRevTime;
};

} // namespace vm
