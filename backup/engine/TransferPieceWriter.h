#pragma once
// Writes the data of one batch of a transfer while the batch still
// arrives: the receiving thread tells how many bytes are in, and a thread
// of this writer's own deciphers and writes them, so the next piece comes
// off the connection while the one before goes into the target.
//
// Data goes out in whole read pieces (512 KiB) from the batch's start;
// the last, shorter piece only once the whole batch is in. So a transfer
// cut off mid-batch leaves whole pieces of the data in its target, as a
// resume from the last whole piece expects.

#include "backup/engine/FileCipher.h"
#include "backup/engine/TransferStream.h"
#include "foundation/DebugThread.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vm {

class TTransferPieceWriter final : public TDebugThread {
public:
  TTransferPieceWriter();
  ~TTransferPieceWriter() override;

  // A new batch of Size bytes that arrive into Data (not owned; it stays,
  // and its first bytes are left alone by the caller once they arrived,
  // until Finish returns). They go to Target, which lies at FilePos of the
  // data, deciphered first when DecKey is given.
  void Begin(TTransferTarget &Target, uint8_t *Data, int64_t Size, int64_t FilePos,
             const TFileCipherKey *DecKey);
  // The first Count bytes of the batch are in.
  void Arrived(int64_t Count);
  // No more bytes come. With IsWhole the batch is complete and its last
  // piece goes too; otherwise what is not a whole piece is dropped. Waits
  // until what is to be written is written, or a write failed, calling
  // WhileWaiting about every second; returns the bytes written from the
  // batch's start.
  int64_t Finish(bool IsWhole, const std::function<void()> &WhileWaiting);

protected:
  void Execute() override;

private:
  // The next range to write, under Lock: a whole piece, or, once the batch
  // is finished whole, its last one.
  bool TakeRange(int64_t &From, int64_t &Count);
  // Deciphers and writes a range: the bytes that went (fewer on a
  // failure).
  int64_t WriteRange(int64_t From, int64_t Count);
  bool IsSettled() const;

  std::mutex Lock;
  std::condition_variable Settled;
  TTransferTarget *Target = nullptr;
  uint8_t *Data = nullptr;
  int64_t Size = 0;
  int64_t FilePos = 0;
  const TFileCipherKey *DecKey = nullptr;
  int64_t ArrivedCount = 0;
  int64_t Written = 0;
  bool IsFinished = false;
  bool IsWhole = false;
  bool IsWriting = false;
  bool IsFailed = false;
};

} // namespace vm
