#include "backup/engine/LocalCopyPool.h"

#include "backup/engine/LocalBackupCopy.h"
#include "foundation/DebugThread.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

namespace vm {

namespace {

// What a copy made on a helper told, kept in order to be told again on the
// job thread. Only whether to go on is answered at once, and a failed write
// has the destination looked at at once.
class TCopyRecorder final : public TCopyFileOperator {
public:
  explicit TCopyRecorder(const TBackupParamsData &Params) : Params(Params) {}

  bool ReadIsNextCopy() override {
    return !Params.BackupCancelReader || Params.BackupCancelReader->getIsRun();
  }
  void AddSpeedSpace(int64_t Bytes) override {
    Told.push_back([Bytes](TCopyFileOperator &Op) { Op.AddSpeedSpace(Bytes); });
  }
  void RefreshCompletedSpace() override { Keep(&TCopyFileOperator::RefreshCompletedSpace); }
  void MarkContinusCopy() override { Keep(&TCopyFileOperator::MarkContinusCopy); }
  void DesWriteSpaceLack() override { Keep(&TCopyFileOperator::DesWriteSpaceLack); }
  void ReadFileError() override { Keep(&TCopyFileOperator::ReadFileError); }
  // A deleted destination stops the job now, so no further copy starts.
  void WriteFileError() override {
    Keep(&TCopyFileOperator::WriteFileError);
    if (Params.BackupCancelReader)
      Params.BackupCancelReader->CheckDestination();
  }

  void TellAgain(TCopyFileOperator &Operator) const {
    for (const auto &tell : Told)
      tell(Operator);
  }

private:
  void Keep(void (TCopyFileOperator::*Tell)()) {
    Told.push_back([Tell](TCopyFileOperator &Op) { (Op.*Tell)(); });
  }

  const TBackupParamsData &Params;
  std::vector<std::function<void(TCopyFileOperator &)>> Told;
};

} // namespace

struct TLocalCopyPool::TCopy {
  TCopy(const TBackupParamsData &Params, std::string DesFilePath)
      : DesFilePath(std::move(DesFilePath)), Recorder(Params) {}

  // The source is the handle's.
  const std::string DesFilePath;
  // Before the handle, which refers to it until it goes.
  TCopyRecorder Recorder;
  TCopyFileHandle Handle;
  // Written by the thread that made the copy, read once it is done.
  bool IsStarted = false;
  bool IsCopied = false;
  std::atomic<bool> IsDone{false};
};

class TLocalCopyHelper final : public TDebugThread {
public:
  explicit TLocalCopyHelper(TLocalCopyPool &Pool) : TDebugThread("Local Copy Helper"), Pool(Pool) {}

protected:
  void Execute() override {
    while (!Terminated()) {
      if (TLocalCopyPool::TCopy *copy = Pool.Take(this))
        Pool.Make(*copy);
      else
        WaitWake();
    }
  }

private:
  TLocalCopyPool &Pool;
};

int TLocalCopyPool::getHelperCount() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, MaxHelpers);
}

TLocalCopyPool::TLocalCopyPool(const TBackupParamsData &Params, int HelperCount)
    : Params(Params), HelperCount(HelperCount) {}

TLocalCopyPool::~TLocalCopyPool() {
  {
    std::lock_guard guard(Lock);
    IsEnded = true;
    Waiting.clear();
  }
  for (auto &helper : Helpers)
    helper->Stop();
}

void TLocalCopyPool::StartHelpers() {
  IsStarted = true;
  for (int i = 0; i < HelperCount; ++i) {
    // A helper the system gives no thread is not needed: the job thread
    // makes the copies no helper takes.
    auto helper = std::make_unique<TLocalCopyHelper>(*this);
    try {
      helper->Start();
    } catch (const std::system_error &) {
      break;
    }
    Helpers.push_back(std::move(helper));
  }
}

void TLocalCopyPool::Add(const std::string &SourceFilePath, const std::string &DesFilePath) {
  if (!IsStarted)
    StartHelpers();
  auto copy = std::make_unique<TCopy>(Params, DesFilePath);
  MyLocalBackupCopyUtil::SetUpCopy(Params, copy->Handle, SourceFilePath, DesFilePath, 0);
  copy->Handle.SetCopyFileOperator(&copy->Recorder);
  TLocalCopyHelper *idle = nullptr;
  {
    std::lock_guard guard(Lock);
    Waiting.push_back(copy.get());
    if (!Idle.empty()) {
      idle = Idle.back();
      Idle.pop_back();
    }
  }
  if (idle)
    idle->Wake();
  Given.push_back(std::move(copy));
  while (!Given.empty() && Given.front()->IsDone.load(std::memory_order_acquire)) {
    TakeBack(*Given.front());
    Given.pop_front();
  }
  if (Given.size() >= MaxHandedOver || Helpers.empty())
    TakeBackOldest();
}

void TLocalCopyPool::Settle() {
  while (!Given.empty())
    TakeBackOldest();
}

TLocalCopyPool::TCopy *TLocalCopyPool::Take(TLocalCopyHelper *Helper) {
  std::lock_guard guard(Lock);
  if (IsEnded)
    return nullptr;
  if (Waiting.empty()) {
    Idle.push_back(Helper);
    return nullptr;
  }
  TCopy *copy = Waiting.front();
  Waiting.pop_front();
  return copy;
}

void TLocalCopyPool::Make(TCopy &Copy) {
  try {
    // A copy the stopped job did not start yet is left alone.
    if (Copy.Recorder.ReadIsNextCopy()) {
      Copy.IsStarted = true;
      Copy.IsCopied = Copy.Handle.Update();
    }
  } catch (...) {
    // Whatever went wrong, the copy is done with: it is failed.
    Copy.IsStarted = true;
    Copy.IsCopied = false;
  }
  {
    std::lock_guard guard(Lock);
    Copy.IsDone.store(true, std::memory_order_release);
  }
  CopyDone.notify_one();
}

void TLocalCopyPool::TakeBackOldest() {
  TCopy &copy = *Given.front();
  bool isHere = false;
  {
    std::unique_lock lock(Lock);
    // Not started yet: it is the first waiting, and is made here.
    if (!Waiting.empty() && Waiting.front() == &copy) {
      Waiting.pop_front();
      isHere = true;
    } else {
      CopyDone.wait(lock, [&copy] { return copy.IsDone.load(std::memory_order_acquire); });
    }
  }
  if (isHere)
    Make(copy);
  TakeBack(copy);
  Given.pop_front();
}

void TLocalCopyPool::TakeBack(TCopy &Copy) {
  if (!Copy.IsStarted)
    return;
  try {
    TBackupCopyFileOperator op;
    op.SetParams(Params);
    Copy.Handle.SetCopyFileOperator(&op);
    Copy.Recorder.TellAgain(op);
    Copy.Handle.SetCopyFileOperator(nullptr);
    if (Copy.IsCopied)
      MyLocalBackupCopyUtil::FinishLater(Params, Copy.Handle, Copy.DesFilePath);
    else
      Params.Progress->AddFailedFile(Copy.Handle.ReadFilePath());
  } catch (...) {
    Copy.Handle.SetCopyFileOperator(nullptr);
    Params.Reporter->Trace("Result Failed", Copy.Handle.ReadFilePath());
    Params.Progress->AddFailedFile(Copy.Handle.ReadFilePath());
  }
}

} // namespace vm
