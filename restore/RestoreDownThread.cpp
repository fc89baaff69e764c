#include "restore/RestoreDownThread.h"

#include "network/HeartBeat.h"
#include "network/MySocketUtil.h"
#include "restore/NetworkRestorePipeline.h"
#include "restore/NetworkRestoreResult.h"
#include "restore/RestoreZipBatch.h"

namespace vm {

using namespace std::chrono_literals;

void TRestoreDownIdleSignal::Notify() {
  {
    std::lock_guard guard(Lock);
    ++Count;
  }
  Changed.notify_all();
}

void TRestoreDownIdleSignal::WaitFor(std::chrono::milliseconds Step) {
  std::unique_lock guard(Lock);
  const uint64_t seen = Count;
  Changed.wait_for(guard, Step, [&] { return Count != seen; });
}

TRestoreDownThread::TRestoreDownThread(TNetworkRestoreParamsData &Params,
                                       std::unique_ptr<TTcpSocket> TcpSocket,
                                       TRestoreDownIdleSignal &Idle)
    : TDebugThread("TRestoreDownThread"), Params(Params), TcpSocket(std::move(TcpSocket)),
      Idle(Idle), HeartTime(Params.Clock.getMonotonic()) {
  // The package is fetched on this thread, which sends the keep-alive
  // between the entries of its unpack; the worker does not write on the
  // connection meanwhile.
  Batch = std::make_unique<TRestoreZipBatch>(Params, *this->TcpSocket, [this] { CheckHeartBeat(); });
  Start();
}

TRestoreDownThread::~TRestoreDownThread() { Stop(); }

std::unique_ptr<TTcpSocket> TRestoreDownThread::TakeSocket() {
  // The work in hand is finished first.
  Stop();
  return std::move(TcpSocket);
}

void TRestoreDownThread::AddScanResultInfo(TScanResultInfo &Result) {
  AddWork([this, &Result] {
    TNetworkRestoreResultHandle handler;
    handler.SetParams(Params);
    handler.SetTcpSocket(TcpSocket.get());
    handler.SetScanResultInfo(Result);
    handler.Update();
  });
}

void TRestoreDownThread::AddZipFetch() {
  AddWork([this] { Batch->Fetch(); });
}

void TRestoreDownThread::AddTakeUnwritten() {
  AddWork([this] { Unwritten = Batch->TakeUnwritten(); });
}

std::vector<std::pair<std::string, int64_t>> TRestoreDownThread::ReadUnwritten() {
  return std::exchange(Unwritten, {});
}

void TRestoreDownThread::AddWork(std::function<void()> NewWork) {
  {
    std::lock_guard guard(WorkLock);
    IsRun = true;
    Work = std::move(NewWork);
  }
  Wake();
}

std::function<void()> TRestoreDownThread::TakeWork() {
  std::lock_guard guard(WorkLock);
  return std::exchange(Work, nullptr);
}

void TRestoreDownThread::CheckHeartBeat() {
  const TClock::TMonotonic now = Params.Clock.getMonotonic();
  if (now - HeartTime < HeartBeatReceiver::SendInterval)
    return;
  HeartTime = now;
  if (!MySocketUtil::SendData(*TcpSocket, HeartBeatReceiver::HeartBeatLine))
    TcpSocket->Disconnect();
}

void TRestoreDownThread::Execute() {
  // A lost connection takes no more work; what was handed to it meanwhile
  // still ends in its error rows.
  while (!Terminated()) {
    std::function<void()> work = TakeWork();
    if (!work) {
      WaitWake(100ms);
      if (Terminated())
        break;
      work = TakeWork();
    }
    if (work) {
      work();
      // Whatever the work sent counts as the last line.
      HeartTime = Params.Clock.getMonotonic();
    } else if (TcpSocket->IsConnected()) {
      std::lock_guard socketGuard(SocketLock);
      CheckHeartBeat();
    }
    IsLostConn = !TcpSocket->IsConnected();
    if (work) {
      {
        std::lock_guard guard(WorkLock);
        IsRun = false;
      }
      Idle.Notify();
    }
  }
}

} // namespace vm
