#pragma once
// Change queues. Work that must reach a window is a TFaceChangeInfo run on
// the UI thread; work that edits the XML store is a TXmlChangeInfo run on
// the one XML thread under the XML lock. Posting never waits for the work.
// A posted change belongs to its queue, which frees it after running it, or
// unrun when the queue is destroyed.

#include "foundation/DebugThread.h"
#include "foundation/UiDispatcher.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace vm {

class TChangeInfo {
public:
  virtual ~TChangeInfo() = default;
  virtual void Update() {}
};

class TFaceChangeInfo : public TChangeInfo {
public:
  // Hand a change to the process's UI queue (append, or put first).
  static void AddChange(std::unique_ptr<TFaceChangeInfo> change);
  static void InsertChange(std::unique_ptr<TFaceChangeInfo> change);
};

class TXmlChangeInfo : public TChangeInfo {
public:
  static void AddChange(std::unique_ptr<TXmlChangeInfo> change);
  static void InsertChange(std::unique_ptr<TXmlChangeInfo> change);
};

// First-in, first-out store of one queue. The lock is held only for the
// list operation, never while a change runs.
class TChangeInfoBox {
public:
  void AddChange(std::unique_ptr<TChangeInfo> change);
  void InsertChange(std::unique_ptr<TChangeInfo> change);
  // The first change, or nothing when the box is empty.
  std::unique_ptr<TChangeInfo> getChange();
  bool IsEmpty();
  size_t Count();

private:
  std::mutex Lock;
  std::deque<std::unique_ptr<TChangeInfo>> ChangeInfoList;
};

// The worker that drains a box; sleeps on a signal that cannot lose a wake.
class TChangeHanldeThread : public TDebugThread {
public:
  explicit TChangeHanldeThread(std::string ThreadName = "TChangeHanldeThread");
  ~TChangeHanldeThread() override;

  void SetChangeInfoBox(std::shared_ptr<TChangeInfoBox> box) { ChangeInfoBox = std::move(box); }
  // Wakes the thread, starting it on the first call.
  void RunThread();

protected:
  void Execute() override;
  virtual void HandleChange(TChangeInfo &change);
  virtual void WaitChange();

  // A worker that handles all ends only when told to stop and the box is
  // empty; the others end after the change they are running.
  bool IsHandleAll = false;

private:
  std::shared_ptr<TChangeInfoBox> ChangeInfoBox;
};

class TXmlChangeHandleThread : public TChangeHanldeThread {
public:
  TXmlChangeHandleThread();
  ~TXmlChangeHandleThread() override;
  void SetXmlLock(std::recursive_mutex *lock) { XmlLock = lock; }

protected:
  void HandleChange(TChangeInfo &change) override;

private:
  std::recursive_mutex *XmlLock = nullptr;
};

// The workers of one queue. Posters wake them from any thread while the
// owner adds or stops them: the list is only touched under its lock, and
// a stop takes the workers out of it before it waits for them (a change
// that the XML worker runs while it drains may post again).
class TChangeHandleThreadList {
public:
  void Add(std::unique_ptr<TChangeHanldeThread> thread);
  void RunAllThread();
  // Stops and frees every thread.
  void Clear();
  size_t Count() const;

private:
  mutable std::mutex Lock;
  std::vector<std::unique_ptr<TChangeHanldeThread>> Threads;
};

// Owner of one queue: its box and the workers that drain it.
class TMyChangeBase {
public:
  TMyChangeBase();
  virtual ~TMyChangeBase();
  TMyChangeBase(const TMyChangeBase &) = delete;
  TMyChangeBase &operator=(const TMyChangeBase &) = delete;

  void AddChange(std::unique_ptr<TChangeInfo> change);
  void InsertChange(std::unique_ptr<TChangeInfo> change);
  void AddThread(int Count);
  // Stops the workers. Changes posted afterwards wait in the box and are
  // freed unrun when the owner is destroyed.
  virtual void StopThread();
  size_t PendingCount() { return ChangeInfoBox->Count(); }
  size_t ThreadCount() const { return ChangeHandThreadList.Count(); }

protected:
  virtual std::unique_ptr<TChangeHanldeThread> getNewThread();
  virtual void RunAllThread();

  std::shared_ptr<TChangeInfoBox> ChangeInfoBox;
  TChangeHandleThreadList ChangeHandThreadList;
};

// The XML change queue: one worker, which runs every queued change under
// the XML lock and, when stopped, drains the queue before it ends.
class TMyXmlChange : public TMyChangeBase {
public:
  TMyXmlChange();
  ~TMyXmlChange() override;

  // Every reader of the XML document outside the XML thread holds this.
  void EnterXml() { XmlLock.lock(); }
  void LeaveXml() { XmlLock.unlock(); }
  std::recursive_mutex &getXmlLock() { return XmlLock; }

  // The process's queue, set by start-up; changes posted while none is set
  // are freed unrun.
  static void Install(TMyXmlChange *queue);
  static TMyXmlChange *Installed();

protected:
  std::unique_ptr<TChangeHanldeThread> getNewThread() override;

private:
  std::recursive_mutex XmlLock;
};

// The UI change queue. It has no worker thread: posting schedules a drain
// on the UI thread through the dispatcher; a drain runs a bounded slice
// and schedules the next one, so no worker ever waits for the UI thread.
class TMyFaceChange : public TMyChangeBase {
public:
  static constexpr size_t SliceCount = 256;
  static constexpr std::chrono::milliseconds SliceTime{8};

  explicit TMyFaceChange(TUiDispatcher &dispatcher);
  ~TMyFaceChange() override;

  // After this no change runs any more; the current one, if any, finishes.
  void StopThread() override;

  static void Install(TMyFaceChange *queue);
  static TMyFaceChange *Installed();

protected:
  void RunAllThread() override;

private:
  struct TDrainState;
  static void Drain(const std::weak_ptr<TDrainState> &weak);
  static void Schedule(const std::shared_ptr<TDrainState> &state);

  std::shared_ptr<TDrainState> State;
};

} // namespace vm
