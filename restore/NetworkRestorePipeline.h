#pragma once
// A restore job whose copy lies in a storage folder of another computer
// (the holding computer), run over one connection to it: the job's main
// connection, on which the connection handler has sent the header for the
// copy's owner. The job reads the access answer, lists the copy there
// (deeply, filtered by the job's password code and chosen editions),
// continues interrupted files and receives the files it lacks. Only the
// job's worker writes the main connection; while it works on its own (a
// long scan, the overwrite question) it sends the keep-alive "<23>" when
// due, so the holding computer does not give up on it.

#include "backup/engine/SpeedReader.h"
#include "backup/engine/TransferSpeedMeter.h"
#include "foundation/Clock.h"
#include "network/TcpSocket.h"
#include "restore/RestorePipeline.h"

#include <functional>

namespace vm {

class TRestoreDownConnSource;

class TNetworkRestoreParamsData final : public TRestoreParamsData {
public:
  TNetworkRestoreParamsData(const TRestoreDownOps &Ops, TRestoreUserConfirm &UserConfirm,
                            TTcpSocket &TcpSocket, const TClock &Clock)
      : TRestoreParamsData(Ops, UserConfirm), TcpSocket(TcpSocket), Clock(Clock),
        HeartBeatTime(Clock.getMonotonic()) {}

  // "<23>" on the main connection when more than 10 seconds passed since
  // the last one.
  void CheckHeartBeat() override;
  bool ReadIsConnLost() const override { return !TcpSocket.IsConnected(); }

  TTcpSocket &TcpSocket;
  const TClock &Clock;
  TClock::TMonotonic HeartBeatTime;
  // Where a folder job gets its extra connections and gives them back
  // (none without it).
  TRestoreDownConnSource *ConnSource = nullptr;
};

// The job's cancel test, which also ends the job once its main
// connection is gone.
class TNetworkRestoreCancelReader final : public TRestoreCancelReader {
public:
  TNetworkRestoreCancelReader(TMyRestoreDownInfo &Model, std::function<bool()> IsHandlerRun,
                              TTcpSocket &TcpSocket, const TClock &Clock = TClock::System())
      : TRestoreCancelReader(Model, std::move(IsHandlerRun), Clock), TcpSocket(TcpSocket) {}
  bool getIsRun() override;

private:
  TTcpSocket &TcpSocket;
};

// ---- compare -----------------------------------------------------------------

// The copy is listed by the holding computer: deeply within its entry
// budget, only names with the job's password code, and in the
// kept-editions area only the editions that "32" chose (or the newest).
// A listing that fails stops the compare, and so the job.
class TNetworkRestoreFolderCompareHandler final : public TRestoreFolderCompareHandler {
protected:
  bool FindSourceFileInfo() override;
  // The base checks, and the keep-alive on the main connection.
  bool CheckNextScan() override;
  std::unique_ptr<TRestoreFolderCompareHandler> CreateSameHandler() override;
};

// The stored file by a file information request; a lost connection gives
// no result at all.
class TNetworkRestoreFileCompareHandler final : public TRestoreFileCompareHandler {
public:
  void Update() override;

protected:
  bool FindSourceFileInfo() override;

private:
  bool IsLost = false;
};

// ---- the parts of a kind -------------------------------------------------------

class TNetworkRestoreOpterator final : public TRestoreOpterator {
public:
  // The holding computer's access answer ("CloudAccessResult") to the
  // header: connected; the copy exists unless "NotExit"; only "OK" goes on.
  bool ReadRestoreFromIsAvailable() override;
  // An unfiltered listing of the copy on the main connection.
  bool ReadPasswordCodes(TRestorePasswordCodes &Codes) override;
  std::unique_ptr<TRestoreFileCompareHandler> CreateFileCompareHandler() override;
  // Sends "32" with the chosen editions first, so the holding computer
  // filters its listing of kept editions by them.
  std::unique_ptr<TRestoreFolderCompareHandler> CreateFolderCompareHandler() override;
  std::unique_ptr<TRestoreContinuesHandler> CreateContinuesHandler() override;
  std::unique_ptr<TFileRestoreHandler> CreateFileRestoreHandler() override;

private:
  TTcpSocket &Socket();
};

// ---- start -------------------------------------------------------------------

// Runs one restore job from another computer on its main connection. The
// job's speed meter holds the transfers to the stored restore speed limit;
// Sleeper (tests) waits for it on a manual clock.
class TNetworkRestoreStartHandle {
public:
  TNetworkRestoreStartHandle(const TRestoreKeyItemInfo &Key, const TRestoreDownOps &Ops,
                             TRestoreUserConfirm &UserConfirm,
                             std::function<bool()> IsHandlerRun, TTcpSocket &TcpSocket,
                             const TClock &Clock = TClock::System(),
                             TSpeedReader::TSleeper Sleeper = {});
  // The source of the main connection, for the extra ones (not owned).
  void SetConnSource(TRestoreDownConnSource *Source) { ConnSource = Source; }
  // Where the job counts the bytes it receives (not owned; none: nowhere).
  void SetTransferSpeeds(TTransferSpeedSink *Sink) { TransferSpeeds = Sink; }
  void Update();

private:
  const TRestoreKeyItemInfo Key;
  const TRestoreDownOps &Ops;
  TRestoreUserConfirm &UserConfirm;
  std::function<bool()> IsHandlerRun;
  TTcpSocket &TcpSocket;
  const TClock &Clock;
  TSpeedReader::TSleeper Sleeper;
  TRestoreDownConnSource *ConnSource = nullptr;
  TTransferSpeedSink *TransferSpeeds = nullptr;
};

} // namespace vm
