#include "foundation/ChangeInfo.h"

#include "foundation/DayLog.h"

#include <shared_mutex>
#include <thread>

namespace vm {

namespace {

// The process-wide queues. Posting holds the read side, so a queue cannot
// be taken away while a change is being handed to it.
template <class TQueue> struct TInstalledQueue {
  std::shared_mutex Lock;
  TQueue *Queue = nullptr;

  void Install(TQueue *queue) {
    std::unique_lock guard(Lock);
    Queue = queue;
  }
  TQueue *Get() {
    std::shared_lock guard(Lock);
    return Queue;
  }
  template <class TChange> void Post(std::unique_ptr<TChange> change, bool first) {
    std::shared_lock guard(Lock);
    if (!Queue)
      return; // nobody to run it: freed unrun
    if (first)
      Queue->InsertChange(std::move(change));
    else
      Queue->AddChange(std::move(change));
  }
};

TInstalledQueue<TMyFaceChange> &FaceQueue() {
  static TInstalledQueue<TMyFaceChange> queue;
  return queue;
}

TInstalledQueue<TMyXmlChange> &XmlQueue() {
  static TInstalledQueue<TMyXmlChange> queue;
  return queue;
}

} // namespace

// ---- change objects -------------------------------------------------------

void TFaceChangeInfo::AddChange(std::unique_ptr<TFaceChangeInfo> change) {
  FaceQueue().Post(std::move(change), false);
}

void TFaceChangeInfo::InsertChange(std::unique_ptr<TFaceChangeInfo> change) {
  FaceQueue().Post(std::move(change), true);
}

void TXmlChangeInfo::AddChange(std::unique_ptr<TXmlChangeInfo> change) {
  XmlQueue().Post(std::move(change), false);
}

void TXmlChangeInfo::InsertChange(std::unique_ptr<TXmlChangeInfo> change) {
  XmlQueue().Post(std::move(change), true);
}

// ---- box ------------------------------------------------------------------

void TChangeInfoBox::AddChange(std::unique_ptr<TChangeInfo> change) {
  std::lock_guard guard(Lock);
  ChangeInfoList.push_back(std::move(change));
}

void TChangeInfoBox::InsertChange(std::unique_ptr<TChangeInfo> change) {
  std::lock_guard guard(Lock);
  ChangeInfoList.push_front(std::move(change));
}

std::unique_ptr<TChangeInfo> TChangeInfoBox::getChange() {
  std::lock_guard guard(Lock);
  if (ChangeInfoList.empty())
    return nullptr;
  auto change = std::move(ChangeInfoList.front());
  ChangeInfoList.pop_front();
  return change;
}

bool TChangeInfoBox::IsEmpty() {
  std::lock_guard guard(Lock);
  return ChangeInfoList.empty();
}

size_t TChangeInfoBox::Count() {
  std::lock_guard guard(Lock);
  return ChangeInfoList.size();
}

// ---- worker threads -------------------------------------------------------

TChangeHanldeThread::TChangeHanldeThread(std::string ThreadName)
    : TDebugThread(std::move(ThreadName)) {}

TChangeHanldeThread::~TChangeHanldeThread() { Stop(); }

void TChangeHanldeThread::RunThread() {
  Start();
  Wake();
}

void TChangeHanldeThread::Execute() {
  int counter = 0;
  while (true) {
    if (Terminated() && !IsHandleAll)
      return;
    auto change = ChangeInfoBox ? ChangeInfoBox->getChange() : nullptr;
    if (!change) {
      if (Terminated())
        return;
      WaitChange();
      continue;
    }
    try {
      HandleChange(*change);
    } catch (...) {
      MyDayLog::WriteDayLog("Error");
    }
    try {
      change.reset();
    } catch (...) {
    }
    if (++counter == 10) {
      // Give the rest of the program room once every ten changes. A yield,
      // not a fixed sleep: a sleep would cap the queue at ten thousand
      // changes a second, which a large backup's log records can exceed.
      std::this_thread::yield();
      counter = 0;
    }
  }
}

void TChangeHanldeThread::HandleChange(TChangeInfo &change) { change.Update(); }

void TChangeHanldeThread::WaitChange() {
  if (!Terminated())
    WaitWake();
}

TXmlChangeHandleThread::TXmlChangeHandleThread() : TChangeHanldeThread("TXmlChangeHandleThread") {
  IsHandleAll = true;
}

TXmlChangeHandleThread::~TXmlChangeHandleThread() { Stop(); }

void TXmlChangeHandleThread::HandleChange(TChangeInfo &change) {
  std::lock_guard guard(*XmlLock);
  try {
    change.Update();
  } catch (...) {
  }
}

void TChangeHandleThreadList::Add(std::unique_ptr<TChangeHanldeThread> thread) {
  std::lock_guard guard(Lock);
  Threads.push_back(std::move(thread));
}

void TChangeHandleThreadList::RunAllThread() {
  std::lock_guard guard(Lock);
  for (auto &thread : Threads)
    thread->RunThread();
}

void TChangeHandleThreadList::Clear() {
  std::vector<std::unique_ptr<TChangeHanldeThread>> stopping;
  {
    std::lock_guard guard(Lock);
    stopping.swap(Threads);
  }
  for (auto &thread : stopping)
    thread->Stop();
}

size_t TChangeHandleThreadList::Count() const {
  std::lock_guard guard(Lock);
  return Threads.size();
}

// ---- queue owners ---------------------------------------------------------

TMyChangeBase::TMyChangeBase() : ChangeInfoBox(std::make_shared<TChangeInfoBox>()) {}

TMyChangeBase::~TMyChangeBase() { ChangeHandThreadList.Clear(); }

void TMyChangeBase::AddChange(std::unique_ptr<TChangeInfo> change) {
  try {
    ChangeInfoBox->AddChange(std::move(change));
  } catch (...) {
  }
  RunAllThread();
}

void TMyChangeBase::InsertChange(std::unique_ptr<TChangeInfo> change) {
  try {
    ChangeInfoBox->InsertChange(std::move(change));
  } catch (...) {
  }
  RunAllThread();
}

void TMyChangeBase::AddThread(int Count) {
  for (int i = 0; i < Count; ++i) {
    auto thread = getNewThread();
    thread->SetChangeInfoBox(ChangeInfoBox);
    ChangeHandThreadList.Add(std::move(thread));
  }
}

void TMyChangeBase::StopThread() { ChangeHandThreadList.Clear(); }

std::unique_ptr<TChangeHanldeThread> TMyChangeBase::getNewThread() {
  return std::make_unique<TChangeHanldeThread>();
}

void TMyChangeBase::RunAllThread() { ChangeHandThreadList.RunAllThread(); }

TMyXmlChange::TMyXmlChange() { AddThread(1); }

TMyXmlChange::~TMyXmlChange() {
  if (Installed() == this)
    Install(nullptr);
  StopThread();
}

std::unique_ptr<TChangeHanldeThread> TMyXmlChange::getNewThread() {
  auto thread = std::make_unique<TXmlChangeHandleThread>();
  thread->SetXmlLock(&XmlLock);
  return thread;
}

void TMyXmlChange::Install(TMyXmlChange *queue) { XmlQueue().Install(queue); }

TMyXmlChange *TMyXmlChange::Installed() { return XmlQueue().Get(); }

// ---- UI queue -------------------------------------------------------------

struct TMyFaceChange::TDrainState {
  std::shared_ptr<TChangeInfoBox> Box;
  TUiDispatcher *Dispatcher = nullptr;
  std::atomic<bool> Scheduled{false};
  std::atomic<bool> Stopped{false};
};

TMyFaceChange::TMyFaceChange(TUiDispatcher &dispatcher) : State(std::make_shared<TDrainState>()) {
  State->Box = ChangeInfoBox;
  State->Dispatcher = &dispatcher;
}

TMyFaceChange::~TMyFaceChange() {
  if (Installed() == this)
    Install(nullptr);
  StopThread();
}

void TMyFaceChange::StopThread() { State->Stopped.store(true); }

void TMyFaceChange::RunAllThread() {
  if (!State->Stopped.load())
    Schedule(State);
}

void TMyFaceChange::Schedule(const std::shared_ptr<TDrainState> &state) {
  if (state->Scheduled.exchange(true))
    return;
  std::weak_ptr<TDrainState> weak = state;
  state->Dispatcher->Post([weak] { Drain(weak); });
}

void TMyFaceChange::Drain(const std::weak_ptr<TDrainState> &weak) {
  auto state = weak.lock();
  if (!state)
    return; // the queue is gone; its box freed what was left
  auto started = std::chrono::steady_clock::now();
  for (size_t ran = 0; ran < SliceCount; ++ran) {
    if (state->Stopped.load())
      break;
    auto change = state->Box->getChange();
    if (!change)
      break;
    try {
      change->Update();
    } catch (...) {
    }
    try {
      change.reset();
    } catch (...) {
    }
    if (std::chrono::steady_clock::now() - started >= SliceTime)
      break;
  }
  state->Scheduled.store(false);
  // A change posted while the flag was still up found nobody to schedule.
  if (!state->Stopped.load() && !state->Box->IsEmpty())
    Schedule(state);
}

void TMyFaceChange::Install(TMyFaceChange *queue) { FaceQueue().Install(queue); }

TMyFaceChange *TMyFaceChange::Installed() { return FaceQueue().Get(); }

} // namespace vm
