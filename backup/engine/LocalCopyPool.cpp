#include "backup/engine/LocalCopyPool.h"

#include "backup/engine/LocalBackupCopy.h"
#include "foundation/DebugThread.h"

#include <algorithm>
#include <atomic>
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
  void AddSpeedSpace(int64_t Bytes) override { Told.push_back({TKind::Speed, Bytes}); }
  void RefreshCompletedSpace() override { Told.push_back({TKind::Refresh, 0}); }
  void MarkContinusCopy() override { Told.push_back({TKind::Mark, 0}); }
  void DesWriteSpaceLack() override { Told.push_back({TKind::SpaceLack, 0}); }
  void ReadFileError() override { Told.push_back({TKind::ReadError, 0}); }
  // A deleted destination stops the job now, so no further copy starts.
  void WriteFileError() override {
    Told.push_back({TKind::WriteError, 0});
    if (Params.BackupCancelReader)
      Params.BackupCancelReader->CheckDestination();
  }

  void TellAgain(TCopyFileOperator &Operator) const {
    for (const auto &told : Told) {
      switch (told.Kind) {
      case TKind::Speed:
        Operator.AddSpeedSpace(told.Bytes);
        break;
      case TKind::Refresh:
        Operator.RefreshCompletedSpace();
        break;
      case TKind::Mark:
        Operator.MarkContinusCopy();
        break;
      case TKind::SpaceLack:
        Operator.DesWriteSpaceLack();
        break;
      case TKind::ReadError:
        Operator.ReadFileError();
        break;
      case TKind::WriteError:
        Operator.WriteFileError();
        break;
      }
    }
  }

private:
  enum class TKind { Speed, Refresh, Mark, SpaceLack, ReadError, WriteError };
  struct TTold {
    TKind Kind;
    int64_t Bytes;
  };
  const TBackupParamsData &Params;
  std::vector<TTold> Told;
};

} // namespace

struct TLocalCopyPool::TCopy {
  TCopy(const TBackupParamsData &Params, std::string SourceFilePath, std::string DesFilePath)
      : SourceFilePath(std::move(SourceFilePath)), DesFilePath(std::move(DesFilePath)),
        Recorder(Params) {}

  const std::string SourceFilePath;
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
  auto copy = std::make_unique<TCopy>(Params, SourceFilePath, DesFilePath);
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
      Params.Progress->AddFailedFile(Copy.SourceFilePath);
  } catch (...) {
    Copy.Handle.SetCopyFileOperator(nullptr);
    Params.Reporter->Trace("Result Failed", Copy.SourceFilePath);
    Params.Progress->AddFailedFile(Copy.SourceFilePath);
  }
}

} // namespace vm
