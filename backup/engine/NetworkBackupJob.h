#pragma once
// A backup job whose destination is a storage folder on another computer.
// The job holds one main connection to the storage computer, obtained from
// this computer's connection handler with the header sent; on it the job
// reads the access answer, lists the copy, continues marked uploads,
// applies removals and folders, and uploads the files its extra senders
// (NetworkBackupResult.h) do not take. The connection goes back to the
// handler's pool when the job ends.
//
// A job is stopped by its cancel test: the backup's run flags, the item
// still enabled, and the main connection still up. Every exchange that
// fell out of step disconnects its connection, so a broken job ends at its
// next test instead of reading file data as answers.

#include "backup/engine/BackupJob.h"
#include "backup/engine/TransferSpeedMeter.h"
#include "backup/engine/TransferOperator.h"
#include "foundation/Clock.h"
#include "network/NetworkTimings.h"
#include "network/TcpSocket.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vm {

class TMyBackupFileConnectHandler;

class TNetworkBackupParamsData final : public TBackupParamsData {
public:
  explicit TNetworkBackupParamsData(const TClock &Clock)
      : Clock(Clock), HeartBeatTime(Clock.getMonotonic()) {}

  // "<23>" on the main connection when more than 10 seconds passed since
  // the last one. Only the job's worker writes the main connection.
  void CheckHeartBeat() const;

  const TClock &Clock;
  // The job's main connection (not owned).
  TTcpSocket *TcpSocket = nullptr;
  // Where the extra senders get their connections.
  TMyBackupFileConnectHandler *ConnectHandler = nullptr;
  TTransferSpeedMeter *SpeedMeter = nullptr;
  // When the main connection last carried a line of keep-alive.
  mutable TClock::TMonotonic HeartBeatTime;
};

// The backup's cancel test, which also ends the job when its main
// connection is gone.
class TNetworkBackupCancelReader final : public TBackupCancelReader {
public:
  TNetworkBackupCancelReader(const TBackupRunFlags &RunFlags, TTcpSocket &TcpSocket,
                             const TClock &Clock = TClock::System())
      : TBackupCancelReader(RunFlags, Clock), TcpSocket(TcpSocket) {}
  bool getIsRun() override;

private:
  TTcpSocket &TcpSocket;
};

class TNetworkBackupOperater final : public TBackupOperater {
public:
  void SetParams(TBackupParamsData &Params) override;
  // The storage computer's access answer to the header.
  bool getDesItemIsAvailable() override;
  void SetBackupCompleted() override;
  std::string getDesName() override;
  std::unique_ptr<TBackupFileCompareHandler> CreaterFileCompareHandler() override;
  std::unique_ptr<TBackupFolderCompareHandler> CreaterFolderCompareHandler() override;
  std::unique_ptr<TBackupContinuesHandler> CreaterContinuesHandler() override;
  std::unique_ptr<TFileBackupHandler> CreaterFileBackupHandler() override;
  // The storage computer writes the copies; nothing waits here.
  bool FinishWrites() override { return true; }

private:
  TNetworkBackupParamsData *NetworkParams = nullptr;
};

// Reports of the uploads of a backup job.
class TBackupSendFileOperator final : public TSendFileOperator {
public:
  void SetParams(const TNetworkBackupParamsData &Params);

  bool ReadIsNextSend() override;
  // Counts the bytes, and once a second shows the speed and takes a changed
  // speed limit.
  void AddSpeedSpace(int64_t Bytes) override;
  bool ReadIsLimitSpeed() override;
  int64_t ReadLimitSpeed() override;
  void RefreshCompletedSpace() override;
  void MarkContinusSend() override;
  void RevFileLackSpaceHandle() override;
  void ReadFileError() override;
  void WriteFileError() override;
  void TransferFileError() override;
  void LostConnectError() override;

private:
  TBackupErrorAddParams ErrorParams() const;

  const TNetworkBackupParamsData *Params = nullptr;
  std::string DesItemID;
  std::string SourcePath;
};

// Continues a marked upload from what the storage computer holds of it:
// the storage computer receives a copy under its unfinished name (the
// copy's path followed by ".vm_part", MyPartCopyUtil) and gives it the
// copy's name only once it is complete, so the unfinished copy is what
// goes on, and the copy under its own name stays the last whole one.
class TNetworkSendContinuesHandler final : public TBackupContinuesHandler {
public:
  void SetParams(const TBackupParamsData &Params) override;
  void Update() override;

private:
  // The unfinished copy's size, rounded down to a whole piece: the end of
  // a copy cut off mid-piece is not trusted.
  bool ReadDestinationPos() override;
  bool FileCopy() override;
  // The unfinished copy of a mark that is dropped is removed.
  void RemoveUnfinished() override;
  void ReadStoredCopy();

  const TNetworkBackupParamsData *NetworkParams = nullptr;
  std::string DesFilePath;
  bool IsStoredRead = false;
  bool IsStored = false;
  int64_t StoredSize = 0;
};

// The requests of the storage exchange in their bare form: code, path and
// "0" (the copy area). Those answered "1" (removals and editions) wait for
// it as long as the timings' RemoveReplyWait; no "1" in that time, or
// another line, disconnects the connection (the exchange is out of step).
class NetworkBackupRequestUtil {
public:
  static bool SendRequest(TTcpSocket &Socket, const std::string &Code, const std::string &Path);
  static bool WaitReply(TTcpSocket &Socket);
};

} // namespace vm
