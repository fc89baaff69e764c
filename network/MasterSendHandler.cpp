/*
 * Queues outgoing contact jobs and runs them on a limited number of threads, none before its send
 * time. AddMasterSend queues a job and starts a thread while fewer than MaxThreads run; the
 * threads alternate between getMasterSend and HandleSend until the queue is empty. HandleSend
 * chooses by the job's class between ConnectClient and SendConn, and SendConn puts a job back with
 * a later time when the peer is busy. The queue, the thread list and the count share DataLock, and
 * QueueChanged wakes threads that sleep until a job is due.
 */
#include "network/MasterSendHandler.h"

#include "foundation/DayLog.h"
#include "foundation/DebugLock.h"
#include "foundation/MyWebDebug.h"
#include "network/MasterSendHandle.h"
#include "network/MyNetPcInfo.h"
#include "network/PingExchange.h"
#include "network/TcpConn.h"

#include <algorithm>
#include <exception>

namespace vm {

TMasterSendThread::TMasterSendThread(TMyMasterSendHandler &Handler)
    : TDebugThread("TMasterSendThread"), Handler(Handler) {}

TMasterSendThread::~TMasterSendThread() { Stop(); }

void TMasterSendThread::Execute() {
  while (auto job = Handler.getMasterSend(*this))
    Handler.HandleSend(std::move(job));
}

TMyMasterSendHandler::~TMyMasterSendHandler() { StopRun(); }

// The caller holds DataLock, under which IsEnded was set, so a marked thread no longer needs the
// lock to finish.
void TMyMasterSendHandler::FreeEndedThreads() {
  for (auto entry = MasterSendThreadList.begin(); entry != MasterSendThreadList.end();) {
    if (entry->IsEnded) {
      // It has left its last look at the queue and is returning.
      entry->Thread->WaitFor();
      entry = MasterSendThreadList.erase(entry);
    } else {
      ++entry;
    }
  }
}

bool TMyMasterSendHandler::AddMasterSend(std::unique_ptr<TMasterSendInfo> MasterSendInfo) {
  // Keeps a refused job alive until DataLock is released, and decides the return value.
  std::unique_ptr<TMasterSendInfo> dropped;
  bool isNoteFull = false;
  {
    std::lock_guard guard(DataLock);
    if (!IsRun) {
      dropped = std::move(MasterSendInfo);
    } else if (MasterSendList.size() >= MaxQueued) {
      dropped = std::move(MasterSendInfo);
      // Only the first drop of a full spell is logged; the next job that fits clears IsFullNoted,
      // so a later spell is logged again.
      isNoteFull = !IsFullNoted;
      IsFullNoted = true;
    } else {
      IsFullNoted = false;
      MasterSendList.push_back(std::move(MasterSendInfo));
      if (RunningCount < MaxThreads) {
        FreeEndedThreads();
        auto &entry = MasterSendThreadList.emplace_back();
        entry.Thread = std::make_unique<TMasterSendThread>(*this);
        ++RunningCount;
        entry.Thread->Start();
      }
    }
  }
  // A sleeping thread looks at the new job.
  QueueChanged.notify_one();
  if (isNoteFull)
    MyDayLog::WriteErrorLine("the contact queue is full; new contacts are dropped");
  return !dropped;
}

bool TMyMasterSendHandler::AddMasterBusySend(std::unique_ptr<TMasterSendConnInfo> MasterSendInfo) {
  // The time is set before queueing, because a thread may look at the job as soon as it is in the
  // list. A retry takes a place under MaxQueued like any other job.
  MasterSendInfo->SetSendTime(std::chrono::steady_clock::now() +
                              Context.SocketSetup.Timings.ContactBusyRetry);
  return AddMasterSend(std::move(MasterSendInfo));
}

std::unique_ptr<TMasterSendInfo> TMyMasterSendHandler::getMasterSend(TMasterSendThread &Thread) {
  std::unique_lock lock(DataLock);
  while (true) {
    if (!IsRun || Thread.Terminated() || MasterSendList.empty()) {
      for (auto &entry : MasterSendThreadList)
        if (entry.Thread.get() == &Thread)
          entry.IsEnded = true;
      // Counted out under the lock that showed the queue empty, so an AddMasterSend that follows
      // sees the free place and starts a new thread.
      --RunningCount;
      return nullptr;
    }
    const auto now = std::chrono::steady_clock::now();
    // Takes the first due job in queue order, not the one with the earliest time. With A due in 5
    // seconds queued ahead of B due now, B is taken and A stays.
    auto due = std::find_if(MasterSendList.begin(), MasterSendList.end(),
                            [&](const auto &job) { return job->getSendTime() <= now; });
    if (due != MasterSendList.end()) {
      auto job = std::move(*due);
      MasterSendList.erase(due);
      return job;
    }
    // The list cannot be empty here, as that case returned above, so there is an element to
    // dereference.
    auto earliest = std::min_element(
        MasterSendList.begin(), MasterSendList.end(),
        [](const auto &a, const auto &b) { return a->getSendTime() < b->getSendTime(); });
    // The wait releases the lock, so another thread may take the job or a new one may arrive
    // meanwhile. The loop therefore starts over after each wake-up, including a spurious one.
    QueueChanged.wait_until(lock, (*earliest)->getSendTime());
  }
}

void TMyMasterSendHandler::HandleSend(std::unique_ptr<TMasterSendInfo> MasterSendInfo) {
  try {
    if (auto *connClient = dynamic_cast<TMasterConnClientInfo *>(MasterSendInfo.get())) {
      ConnectClient(*connClient);
    } else if (dynamic_cast<TMasterSendConnInfo *>(MasterSendInfo.get())) {
      // Ownership moves to a pointer of the derived type; the cast is valid because the
      // dynamic_cast above has just succeeded.
      SendConn(std::unique_ptr<TMasterSendConnInfo>(
          static_cast<TMasterSendConnInfo *>(MasterSendInfo.release())));
    }
  } catch (const std::exception &error) {
    MyWebDebug::AddItem(MyWebDebug::MasterSendMsg, error.what());
  }
}

void TMyMasterSendHandler::ConnectClient(const TMasterConnClientInfo &MasterSendInfo) {
  const std::string &pcID = MasterSendInfo.ClientPcID;
  TDebugLock::Global().Debug("ConnectClientHandle: " + pcID);
  if (Sockets.IsStopped())
    return;
  TMyNetPcInfo &netPcInfo = Context.Ops.Model.NetPcInfo;
  TWatchedSocket socket(Sockets, std::make_unique<TTcpSocket>(Context.SocketSetup));
  TMyTcpConn conn(*socket);
  conn.SetConnSocket(MyNetPcInfoReadUtil::ReadIp(netPcInfo, pcID),
                     MyNetPcInfoReadUtil::ReadPort(netPcInfo, pcID));
  conn.SetConnType(ConnType::Client);
  // A failed connection simply ends the job: this route has no retry.
  if (conn.Conn())
    RunJoinHalf(Context.LinkHalves, TJoinHalf::Server, socket);
}

void TMyMasterSendHandler::SendConn(std::unique_ptr<TMasterSendConnInfo> MasterSendInfo) {
  TDebugLock::Global().Debug("HandleSend: " + MasterSendInfo->getClassName());
  {
    TMasterSendHandle handle(Context, Sockets, *MasterSendInfo);
    if (handle.Update() != TMasterSendHandle::TResult::Busy)
      return;
    MasterSendInfo->AddBusyCount();
    // The busy answer that takes the count past MaxBusyRetries ends the retries, and the computer
    // is recorded like one that could not be reached.
    if (MasterSendInfo->getBusyCount() > MaxBusyRetries) {
      handle.SetConnFailed();
      return;
    }
  }
  // Queued again only once the attempt has let go of it.
  AddMasterBusySend(std::move(MasterSendInfo));
}

bool TMyMasterSendHandler::getIsRuning() {
  std::lock_guard guard(DataLock);
  // A thread sleeping until a retry is due counts as running too.
  return IsRun && RunningCount > 0;
}

void TMyMasterSendHandler::StopRun() {
  std::deque<std::unique_ptr<TMasterSendInfo>> queued;
  {
    std::lock_guard guard(DataLock);
    IsRun = false;
    queued.swap(MasterSendList);
  }
  // Wakes threads that would otherwise sleep until their next job is due; they then see IsRun
  // false and end. DisconnectAll does the same for those busy with a connection.
  QueueChanged.notify_all();
  Sockets.DisconnectAll();
  queued.clear();
  // Nothing is queued any more; each thread ends at its next look.
  for (auto &entry : MasterSendThreadList)
    entry.Thread->Stop();
  // Taken only after the loop, since each thread needs DataLock in getMasterSend to end.
  std::lock_guard guard(DataLock);
  MasterSendThreadList.clear();
  RunningCount = 0;
}

size_t TMyMasterSendHandler::getQueuedCount() {
  std::lock_guard guard(DataLock);
  return MasterSendList.size();
}

size_t TMyMasterSendHandler::getThreadCount() {
  std::lock_guard guard(DataLock);
  return RunningCount;
}

} // namespace vm
