#pragma once
// The contact senders: a queue of contact jobs served by up to
// MaxThreads sender threads. Jobs are taken in queue order among those
// that are due; a thread with only jobs that are not due yet sleeps until
// the earliest of them is (or a new job comes). A thread ends when the
// queue is empty. The queue holds at most MaxQueued jobs; new ones are
// dropped beyond that.
//
// A computer that answers busy is tried again ContactBusyRetry later, at
// most MaxBusyRetries times; then the contact counts as failed.

#include "foundation/DebugThread.h"
#include "network/ContactContext.h"
#include "network/ContactSockets.h"
#include "network/MasterSendInfo.h"

#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>

namespace vm {

class TMyMasterSendHandler;

class TMasterSendThread final : public TDebugThread {
public:
  explicit TMasterSendThread(TMyMasterSendHandler &Handler);
  ~TMasterSendThread() override;

protected:
  void Execute() override;

private:
  TMyMasterSendHandler &Handler;
};

class TMyMasterSendHandler {
public:
  static constexpr size_t MaxThreads = 5;
  static constexpr size_t MaxQueued = 1024;
  static constexpr int MaxBusyRetries = 120;

  explicit TMyMasterSendHandler(const TContactContext &Context) : Context(Context) {}
  ~TMyMasterSendHandler();
  TMyMasterSendHandler(const TMyMasterSendHandler &) = delete;
  TMyMasterSendHandler &operator=(const TMyMasterSendHandler &) = delete;

  // Queues a job; false (the job is dropped) once stopped or when the
  // queue is full.
  bool AddMasterSend(std::unique_ptr<TMasterSendInfo> MasterSendInfo);
  // Queues a job again, due ContactBusyRetry from now.
  bool AddMasterBusySend(std::unique_ptr<TMasterSendConnInfo> MasterSendInfo);
  // Running, with at least one sender thread.
  bool getIsRuning();
  // Refuses new jobs, ends the contacts under way and returns when every
  // sender thread has ended.
  void StopRun();

  size_t getQueuedCount();
  size_t getThreadCount();

private:
  friend class TMasterSendThread;

  struct TThreadEntry {
    std::unique_ptr<TMasterSendThread> Thread;
    bool IsEnded = false;
  };

  // The first due job; nothing when the thread is to end (it is then
  // counted out under the lock that queues, so no job is left without a
  // thread).
  std::unique_ptr<TMasterSendInfo> getMasterSend(TMasterSendThread &Thread);
  void HandleSend(std::unique_ptr<TMasterSendInfo> MasterSendInfo);
  void ConnectClient(const TMasterConnClientInfo &MasterSendInfo);
  void SendConn(std::unique_ptr<TMasterSendConnInfo> MasterSendInfo);
  void FreeEndedThreads();

  const TContactContext Context;
  TContactSockets Sockets;

  std::mutex DataLock;
  std::condition_variable QueueChanged;
  bool IsRun = true;
  bool IsFullNoted = false;
  std::deque<std::unique_ptr<TMasterSendInfo>> MasterSendList;
  std::list<TThreadEntry> MasterSendThreadList;
  size_t RunningCount = 0;
};

} // namespace vm
