#pragma once
// What the restore-job handler's worker runs for each restore job: a job
// whose copy lies in a local or shared destination folder goes through the
// restore pipeline in place; a job whose copy another computer holds gets
// its main connection from the restore connection handler, runs the
// pipeline on it and gives it back.

#include "backup/engine/SpeedReader.h"
#include "backup/engine/TransferSpeedMeter.h"
#include "foundation/Clock.h"
#include "network/TcpSocket.h"
#include "restore/RestoreConfirm.h"
#include "restore/RestoreDownApi.h"
#include "restore/RestoreWorkLinks.h"

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace vm {

class TMyRestoreDownConnectHandler;

// Where a restore job gets its main connection to the holding computer
// (one of kind "Down", the header sent) and gives it back.
class TRestoreDownConnSource {
public:
  virtual ~TRestoreDownConnSource() = default;
  // The connection for the job of the key. Nothing when there is none; a
  // busy or unreachable computer has then been reported on that job.
  virtual std::unique_ptr<TTcpSocket> getRestoreConn(const TRestoreKeyItemInfo &Key) = 0;
  // Back into the pool; one no longer connected is closed.
  virtual void AddLastConn(const std::string &RestoreFrom, std::unique_ptr<TTcpSocket> Socket) = 0;
  // The extra connections of a folder job, their access answers "OK"
  // read: only toward a computer of the local network reached directly.
  virtual std::vector<std::unique_ptr<TTcpSocket>>
  getExtraConns(const TRestoreKeyItemInfo &Key) = 0;
};

// The restore connection handler of a node as that source.
class TRestoreDownConnectSource final : public TRestoreDownConnSource {
public:
  explicit TRestoreDownConnectSource(TMyRestoreDownConnectHandler &Handler) : Handler(Handler) {}
  std::unique_ptr<TTcpSocket> getRestoreConn(const TRestoreKeyItemInfo &Key) override;
  void AddLastConn(const std::string &RestoreFrom, std::unique_ptr<TTcpSocket> Socket) override;
  std::vector<std::unique_ptr<TTcpSocket>> getExtraConns(const TRestoreKeyItemInfo &Key) override;

private:
  TMyRestoreDownConnectHandler &Handler;
};

class TRestoreDownJobRunner final : public TRestoreStartHandleRunner {
public:
  // The parts the operations context refers to outlive the runner.
  TRestoreDownJobRunner(const TRestoreDownOps &Ops, TRestoreUserConfirm &UserConfirm,
                        const TClock &Clock = TClock::System())
      : Ops(Ops), UserConfirm(UserConfirm), Clock(Clock) {}
  void RunRestoreStart(const TRestoreDownloadInfo &Job, TMyRestoreDownHandler &Handler) override;

  // Any thread. The connections of network jobs from now on; null (before
  // the connection handler is made and once it is about to go) leaves
  // every network job not connected. Clearing waits until no job is
  // getting or giving back a connection.
  void SetConnSource(TRestoreDownConnSource *Source);
  // Tests: how a job limited to the restore speed waits, on their clock.
  void SetSpeedSleeper(TSpeedReader::TSleeper Sleeper) { SpeedSleeper = std::move(Sleeper); }
  // Any thread. Where network jobs started from now on count the bytes
  // they receive (the status bar's speeds); null: nowhere. The sink
  // outlives the jobs.
  void SetTransferSpeeds(TTransferSpeedSink *Sink) { TransferSpeeds.store(Sink); }

private:
  // The source as it is at each call, under SourceLock: a job's extra
  // connections come and go while the source may be cleared.
  class TCurrentSource final : public TRestoreDownConnSource {
  public:
    explicit TCurrentSource(TRestoreDownJobRunner &Runner) : Runner(Runner) {}
    std::unique_ptr<TTcpSocket> getRestoreConn(const TRestoreKeyItemInfo &Key) override;
    void AddLastConn(const std::string &RestoreFrom, std::unique_ptr<TTcpSocket> Socket) override;
    std::vector<std::unique_ptr<TTcpSocket>> getExtraConns(const TRestoreKeyItemInfo &Key) override;

  private:
    TRestoreDownJobRunner &Runner;
  };

  void RunNetworkRestore(const TRestoreDownloadInfo &Job, TMyRestoreDownHandler &Handler);

  TRestoreDownOps Ops;
  TRestoreUserConfirm &UserConfirm;
  const TClock &Clock;
  TSpeedReader::TSleeper SpeedSleeper;
  std::atomic<TTransferSpeedSink *> TransferSpeeds{nullptr};
  std::shared_mutex SourceLock;
  TRestoreDownConnSource *ConnSource = nullptr;
  TCurrentSource CurrentSource{*this};
};

} // namespace vm
