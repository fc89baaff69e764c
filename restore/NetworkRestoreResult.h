#pragma once
// Turning the results and resume marks of a restore job from another
// computer into files of the save folder, over the job's main connection
// to the holding computer.
//
// Each file is asked for with the download request "8" (K key/value):
//
//   C: K "CloudReqType" "Json", K "FileReq" "8", K "FilePath" (the stored
//      name), K "IsDeleted", K "FilePosition", K "IsZipFile" "-1"
//   then the transfer exchange, this computer receiving.
//
// The file is received as the local restore copies it: into the target's
// unfinished sibling (".vm_part") beneath the save folder, never through a
// link, with the job's one cipher key; flushed, timed, then renamed over
// the target. A cut transfer leaves the old file as it was and a resume
// mark; the next run continues the sibling from its last whole piece.

#include "backup/engine/NetworkReceiveHandle.h"
#include "backup/engine/ScanInfo.h"
#include "backup/engine/TransferOperator.h"
#include "foundation/Clock.h"
#include "network/TcpSocket.h"
#include "restore/RestoreDownApi.h"
#include "restore/RestoreResult.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vm {

class TNetworkRestoreParamsData;
class TRestoreZipBatch;
class TRestoreDownThread;
class TRestoreDownIdleSignal;

// Progress, errors and resume marks of one received file (or stream).
class TRestoreRecieveFileOperator final : public TReceiveFileOperator {
public:
  // RestoreFilePath: the file's path in the copy.
  TRestoreRecieveFileOperator(TNetworkRestoreParamsData &Params, std::string RestoreFilePath)
      : Params(Params), RestoreFilePath(std::move(RestoreFilePath)) {}

  bool ReadIsNextReceive() override;
  // Counted for the status bar, then through the job's speed meter, which
  // holds the transfer back to the restore speed limit; once a second the
  // speed is shown and a changed limit taken.
  void AddSpeedSpace(int64_t Bytes) override;
  void RefreshCompletedSpace() override;
  void MarkContinusSend() override;
  void RevFileLackSpaceHandle() override;
  void ReadFileError() override;
  void WriteFileError() override;
  // "Receive File Error" / "Lost Connect File Error": the job's connection
  // is gone, which the automatic checks restart.
  void TransferFileError() override;
  void LostConnectError() override;

private:
  TRestoreDownErrorAddParams ErrorParams() const;

  TNetworkRestoreParamsData &Params;
  std::string RestoreFilePath;
};

// Receives one file into its unfinished sibling beneath the save folder.
class TRestoreReceiveFileHandle final : public TNetworkReceiveFileHandle {
public:
  // PartPath: the sibling, a path below Root.
  TRestoreReceiveFileHandle(const TRootedFolder &Root, const std::string &PartPath,
                            const TClock &Clock)
      : TNetworkReceiveFileHandle(PartPath, Clock), Root(Root) {}
  // The inode of the sibling written.
  ino_t ReadWriteInode() const { return WriteInode; }

protected:
  bool getIsEnoughSpace() override;
  // From a position: the existing sibling, holding at least that many
  // bytes, cut there. From 0: a new sibling in place of whatever had its
  // name.
  bool CreateWriteStream() override;
  // On disk before it is timed and closed.
  bool RevCompletedHandle() override;

private:
  const TRootedFolder &Root;
  ino_t WriteInode = 0;
};

// One file of the copy asked for and received, then renamed over its
// target. Failures end in one error row (a refused or unwritable target,
// a transfer that broke); a stop leaves the sibling and a resume mark. A
// new large file is marked, and the mark saved, before it is asked for,
// as a local copy is; the mark goes when the file is in place.
class TNetworkRestoreFileReceive {
public:
  TNetworkRestoreFileReceive(TNetworkRestoreParamsData &Params, TTcpSocket &TcpSocket,
                             std::string RestoreFilePath, std::string SaveFilePath)
      : Params(Params), TcpSocket(TcpSocket), RestoreFilePath(std::move(RestoreFilePath)),
        SaveFilePath(std::move(SaveFilePath)) {}
  // Continue the sibling from Position, a whole piece (0: a new file).
  void SetPosition(int64_t Position) { this->Position = Position; }
  // The file as the holding computer listed it, for the resume mark of a
  // new large file.
  void SetFileInfo(int64_t FileSize, TDateTime FileTime) {
    this->FileSize = FileSize;
    this->FileTime = FileTime;
  }
  // True when the target holds the whole file.
  bool Update();

private:
  bool SendRequest();

  TNetworkRestoreParamsData &Params;
  TTcpSocket &TcpSocket;
  std::string RestoreFilePath;
  std::string SaveFilePath;
  int64_t Position = 0;
  int64_t FileSize = 0;
  TDateTime FileTime;
};

// ---- results -----------------------------------------------------------------

class TNetworkRestoreResultHandle final : public TRestoreResultHandler {
public:
  // The job's connection to the holding computer (not owned).
  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }

protected:
  void AddFileHandle() override;

private:
  TTcpSocket *TcpSocket = nullptr;
};

// ---- resume ------------------------------------------------------------------

class TNetworkRestoreContinuesHandler final : public TRestoreContinuesHandler {
protected:
  // A file information request. A connection lost on the way is no
  // change: the mark stays for the next run.
  bool ReadSourceIsChange() override;
  // From the partial file's last whole piece, cut there.
  bool FileCopy() override;
};

// ---- one restore step --------------------------------------------------------

// Every result on the main connection, and "<23>" after each result once
// the last line on it is 10 seconds old. The small files of a folder job
// (1 byte to 128 KiB) are asked for in packages, fetched whenever one is
// full and at the end of the step; each of them that did not take its
// place from a package is then asked for singly on the main connection.
//
// A folder job from a computer of the local network reached directly
// opens up to three extra connections, each with its own thread: the
// first carries the packages, the others take a file each while idle
// (the main connection takes it when none is). Without a live extra
// connection the packages go on the main one.
class TNetworkFileRestoreHandler final : public TFileRestoreHandler {
public:
  TNetworkFileRestoreHandler();
  // Each extra connection's thread ends and its connection is given back.
  ~TNetworkFileRestoreHandler() override;
  void SetParams(TRestoreParamsData &Params) override;
  void IniHandle() override;
  void Handle(TScanResultInfo &Result) override;
  // Waits for the extra connections' work, fetches the open packages,
  // then asks for every file left unwritten singly; on a connection lost
  // meanwhile each of them ends in its error row.
  void LastCompleted() override;

private:
  // As for a single file: a target refused, or one whose folder cannot be
  // made beneath the save folder (a link planted there), is not asked for
  // in a package; the single request refuses it with its error row.
  bool IsTargetFolderReady(const std::string &CopyPath) const;
  void AddSmallFile(const TScanResultAddFileInfo &File);
  void ApplyResult(TScanResultInfo &Result);
  // The package connection once it is idle; null without a live one.
  TRestoreDownThread *WaitZipThread();
  // An idle live extra connection for a file, not the package one.
  TRestoreDownThread *IdleFileThread();
  // Until the thread is idle or lost, or the job stops; the main
  // connection's keep-alive meanwhile.
  void WaitIdle(TRestoreDownThread &Thread);

  std::unique_ptr<TRestoreZipBatch> ZipBatch;
  std::unique_ptr<TRestoreDownIdleSignal> Idle;
  std::vector<std::unique_ptr<TRestoreDownThread>> ShareDownThreadList;
};

} // namespace vm
