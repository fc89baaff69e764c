/*
 * Answers whether a job may go on by asking the handler first and then the restore model, whose
 * last good answer is reused for under a second.
 */
#include "restore/RestoreParams.h"

#include <chrono>

namespace vm {

TRestoreCancelReader::TRestoreCancelReader(TMyRestoreDownInfo &Model,
                                           std::function<bool()> IsHandlerRun,
                                           const TClock &Clock)
    : Model(Model), IsHandlerRun(std::move(IsHandlerRun)), Clock(Clock) {}

void TRestoreCancelReader::SetParams(const TRestoreKeyItemInfo &Key) {
  std::lock_guard guard(Lock);
  this->Key = Key;
  // The new key has no answer yet, so the next getIsRun reads the model at once.
  IsRead = false;
}

bool TRestoreCancelReader::getIsRun() {
  const bool run = !IsHandlerRun || IsHandlerRun();
  if (!run)
    return false;
  std::lock_guard guard(Lock);
  const TClock::TMonotonic now = Clock.getMonotonic();
  // After a read at 10.0 s, a call at 10.9 s reuses it and one at 11.0 s reads again. Only a yes
  // is kept.
  if (IsRead && now - LastReadTime < std::chrono::seconds(1))
    return true;
  if (!RestoreDownInfoReadUtil::ReadIsEnable(Model, Key))
    return false;
  IsRead = true;
  LastReadTime = now;
  return true;
}

} // namespace vm
