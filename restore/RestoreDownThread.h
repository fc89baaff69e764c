#pragma once
// An extra connection of a folder restore from a computer of the local
// network, beside the job's main one: its own thread applies one file at
// a time on it (or fetches its package of small files), and while idle it
// sends "<23>" every 10 seconds so the holding computer keeps it. A
// connection that fails stops taking work. The job's worker hands it work
// only while it is idle, and writes on it only under its SocketLock (the
// lines of the package, "30"), as the thread does for its keep-alives.

#include "backup/engine/ScanInfo.h"
#include "foundation/Clock.h"
#include "foundation/DebugThread.h"
#include "network/TcpSocket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vm {

class TNetworkRestoreParamsData;
class TRestoreZipBatch;

// Wakes the job's worker when a thread has finished its work.
class TRestoreDownIdleSignal {
public:
  void Notify();
  // Up to Step, or until notified.
  void WaitFor(std::chrono::milliseconds Step);

private:
  std::mutex Lock;
  std::condition_variable Changed;
  uint64_t Count = 0;
};

class TRestoreDownThread final : public TDebugThread {
public:
  // Starts the thread.
  TRestoreDownThread(TNetworkRestoreParamsData &Params, std::unique_ptr<TTcpSocket> TcpSocket,
                     TRestoreDownIdleSignal &Idle);
  // Stops and joins the thread (the socket stays until TakeSocket).
  ~TRestoreDownThread() override;

  // Work of the idle thread: the file of Result (which outlives the work)
  // received on this connection.
  void AddScanResultInfo(TScanResultInfo &Result);
  // Work of the idle thread: its package fetched and unpacked.
  void AddZipFetch();

  // Work of the idle thread: the end of its packages (the open one
  // fetched, the list of files left out read); the files that did not
  // take their places are read with ReadUnwritten once it is idle again.
  void AddTakeUnwritten();
  std::vector<std::pair<std::string, int64_t>> ReadUnwritten();

  // Busy with the work it was given.
  bool getIsRun() const { return IsRun.load(); }
  bool getIsLostConn() const { return IsLostConn.load() || !TcpSocket->IsConnected(); }

  // The package of small files asked for on this connection; the worker
  // asks for files only under SocketLock while the thread is idle.
  TRestoreZipBatch &ZipBatch() { return *Batch; }
  std::mutex &getSocketLock() { return SocketLock; }

  // Ends and joins the thread; the connection, for giving it back.
  std::unique_ptr<TTcpSocket> TakeSocket();

protected:
  void Execute() override;

private:
  void AddWork(std::function<void()> Work);
  std::function<void()> TakeWork();
  // "<23>" when 10 seconds passed since the last line; a failed send
  // loses the connection.
  void CheckHeartBeat();

  TNetworkRestoreParamsData &Params;
  std::unique_ptr<TTcpSocket> TcpSocket;
  TRestoreDownIdleSignal &Idle;
  std::mutex SocketLock;
  TClock::TMonotonic HeartTime;
  std::unique_ptr<TRestoreZipBatch> Batch;
  std::vector<std::pair<std::string, int64_t>> Unwritten;

  std::mutex WorkLock;
  std::function<void()> Work;
  std::atomic<bool> IsRun{false};
  std::atomic<bool> IsLostConn{false};
};

} // namespace vm
