/*
 * Gives operators their view of the running transfer and keeps the counters that pace progress
 * reports and measure receive speed. Each read goes to the progress object set on the operator;
 * without one it yields an empty path, zero or the present time. The counters take no lock.
 */
#include "backup/engine/TransferOperator.h"

#include "backup/engine/TransferBatch.h"

#include <algorithm>
#include <utility>

namespace vm {

std::string TTransferOperatorBase::ReadFilePath() const {
  return Transfer ? Transfer->getTransferPath() : std::string();
}

int64_t TTransferOperatorBase::ReadFilePos() const {
  return Transfer ? Transfer->getTransferPos() : 0;
}

int64_t TTransferOperatorBase::ReadFileSize() const {
  return Transfer ? Transfer->getTransferSize() : 0;
}

TDateTime TTransferOperatorBase::ReadFileTime() const {
  return Transfer ? Transfer->getTransferTime() : TDateTime::Now();
}

int64_t TTransferOperatorBase::ReadLastCompletedSpace() {
  return Transfer ? Transfer->ReadLastCompletedSize() : 0;
}

TRefreshSendReader::TRefreshSendReader(const TClock &Clock)
    : Clock(Clock), RefreshTime(Clock.getMonotonic()) {}

int64_t TRefreshSendReader::ReadLastCompletedSize() {
  return std::exchange(CompletedSize, 0);
}

bool TRefreshSendReader::ReadIsRefresh() {
  const auto now = Clock.getMonotonic();
  // RefreshTime moves on a true answer alone, so frequent asking does not put off the next one:
  // asked at 0.4, 0.8 and 1.2 s, the last gives true.
  if (now - RefreshTime < std::chrono::seconds(1))
    return false;
  RefreshTime = now;
  return true;
}

TRefreshRevReader::TRefreshRevReader(const TClock &Clock)
    : Clock(Clock), Counter(Clock), StartRevTime(Clock.getMonotonic()) {}

void TRefreshRevReader::StartRev() { StartRevTime = Clock.getMonotonic(); }

int64_t TRefreshRevReader::StopRev(int64_t Bytes) const {
  using namespace std::chrono;
  // At least 1 ms keeps the divisor off zero; 524288 bytes in 200 ms give 2621440 bytes per second
  // before the floor applies.
  const int64_t ms =
      std::max<int64_t>(1, duration_cast<milliseconds>(Clock.getMonotonic() - StartRevTime).count());
  return std::max(TransferSize::StartSpeed, Bytes * 1000 / ms);
}

} // namespace vm
