/*
 * Deciphers and writes a batch on its own thread while the receiving thread still fills the
 * buffer. Begin resets the state and starts the thread, Arrived raises the count of usable bytes,
 * and Finish marks the end and waits until the writer has settled. Both threads share the counts
 * and flags under Lock, but the slow deciphering and writing run outside it.
 */
#include "backup/engine/TransferPieceWriter.h"

#include "backup/engine/TransferBatch.h"

#include <algorithm>

namespace vm {

namespace {

// How often a caller that waits for the writer gets its turn.
constexpr std::chrono::seconds WaitStep{1};

} // namespace

TTransferPieceWriter::TTransferPieceWriter() : TDebugThread("TransferPieceWriter") {}

TTransferPieceWriter::~TTransferPieceWriter() { Stop(); }

void TTransferPieceWriter::Begin(TTransferTarget &Target, uint8_t *Data, int64_t Size,
                                 int64_t FilePos, const TFileCipherKey *DecKey) {
  {
    std::lock_guard guard(Lock);
    this->Target = &Target;
    this->Data = Data;
    this->Size = Size;
    this->FilePos = FilePos;
    this->DecKey = DecKey;
    ArrivedCount = 0;
    Written = 0;
    IsFinished = false;
    IsWhole = false;
    IsWriting = false;
    IsFailed = false;
  }
  Start();
}

void TTransferPieceWriter::Arrived(int64_t Count) {
  bool isPiece = false;
  {
    std::lock_guard guard(Lock);
    ArrivedCount = std::min(Count, Size);
    // A shorter rest needs no wake, as it cannot be written before Finish.
    isPiece = ArrivedCount - Written >= TransferSize::PieceSize;
  }
  if (isPiece)
    Wake();
}

int64_t TTransferPieceWriter::Finish(bool IsWhole, const std::function<void()> &WhileWaiting) {
  std::unique_lock lock(Lock);
  IsFinished = true;
  // A batch counts as whole only if all its bytes arrived. Of 1200 KiB, a whole batch goes out as
  // 512, 512 and 176 KiB; one cut off there writes 1024 KiB and drops 176.
  this->IsWhole = IsWhole && ArrivedCount == Size;
  lock.unlock();
  Wake();
  lock.lock();
  while (!Settled.wait_for(lock, WaitStep, [this] { return IsSettled(); })) {
    // The callback runs without Lock, so the writer can record its result meanwhile.
    lock.unlock();
    if (WhileWaiting)
      WhileWaiting();
    lock.lock();
  }
  Target = nullptr;
  Data = nullptr;
  return Written;
}

bool TTransferPieceWriter::IsSettled() const {
  // Tested before the failure flag: while a range is being written, the buffer and target are
  // still in use and Finish must not return.
  if (IsWriting)
    return false;
  if (IsFailed)
    return true;
  const int64_t left = ArrivedCount - Written;
  return IsFinished && (IsWhole ? left == 0 : left < TransferSize::PieceSize);
}

bool TTransferPieceWriter::TakeRange(int64_t &From, int64_t &Count) {
  if (!Target || IsFailed || IsWriting)
    return false;
  const int64_t left = ArrivedCount - Written;
  if (left >= TransferSize::PieceSize)
    Count = TransferSize::PieceSize;
  else if (IsFinished && IsWhole && left > 0)
    Count = left;
  else
    return false;
  From = Written;
  IsWriting = true;
  return true;
}

int64_t TTransferPieceWriter::WriteRange(int64_t From, int64_t Count) {
  uint8_t *piece = Data + From;
  // Deciphers in place at the range's position in the whole data, not in the batch. A failure
  // counts as nothing written.
  if (DecKey && !SendFileUtil::Deccrypt(piece, static_cast<size_t>(Count),
                                        static_cast<uint64_t>(FilePos + From), *DecKey))
    return 0;
  // An error of -1 becomes 0, so Written never moves back.
  return std::max<int64_t>(Target->Write(piece, static_cast<size_t>(Count)), 0);
}

void TTransferPieceWriter::Execute() {
  while (!Terminated()) {
    int64_t from = 0, count = 0;
    bool isTaken = false;
    {
      std::lock_guard guard(Lock);
      isTaken = TakeRange(from, count);
    }
    if (!isTaken) {
      WaitWake();
      continue;
    }
    // The bytes of this range are in and no longer touched by the
    // receiving thread; Data and Target stay until the range is settled.
    const int64_t put = WriteRange(from, count);
    {
      std::lock_guard guard(Lock);
      IsWriting = false;
      Written += put;
      // A short write also counts as failed, and TakeRange then hands out nothing more until the
      // next Begin.
      IsFailed = put != count;
    }
    Settled.notify_all();
  }
}

} // namespace vm
