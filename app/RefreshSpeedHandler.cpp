/*
 * Counts moved bytes under one lock and, at each refresh, turns both counters into pane changes
 * handed to Post. A change carries its finished text, so its Update only stores the text and tells
 * the panes' listener. The lock is held for the whole refresh, so StopRun waits for a running one
 * to end.
 */
#include "app/RefreshSpeedHandler.h"

#include "app/TimerThread.h"
#include "foundation/MySize.h"

#include <algorithm>
#include <chrono>

namespace vm {

// Whole-number division: 1500 bytes over 2 seconds give the text for 750. Seconds below 1 count as
// 1, so nothing divides by zero.
TStatusBarChangeInfo::TStatusBarChangeInfo(TStatusBarSpeeds &Panes, int64_t Bytes,
                                           int64_t Seconds)
    : Panes(Panes), Bytes(Bytes), Seconds(Seconds),
      ShowStr(MySize::getSpeedStr(Bytes / std::max<int64_t>(Seconds, 1))) {}

void TUpSpeedChangeInfo::Update() {
  Panes.UpSpeed = ShowStr;
  if (Panes.OnChanged)
    Panes.OnChanged();
}

void TDownSpeedChangeInfo::Update() {
  Panes.DownSpeed = ShowStr;
  if (Panes.OnChanged)
    Panes.OnChanged();
}

TMyRefreshSpeedHandler::TMyRefreshSpeedHandler(TStatusBarSpeeds &Panes, const TClock &Clock,
                                               TPost Post)
    : Panes(Panes), Clock(Clock), Post(std::move(Post)), LastRefresh(Clock.getMonotonic()) {
  // The plain name Post means the parameter here, which has already been moved from.
  if (!this->Post)
    this->Post = [](std::unique_ptr<TFaceChangeInfo> Change) {
      TFaceChangeInfo::AddChange(std::move(Change));
    };
}

void TMyRefreshSpeedHandler::AddUpload(int64_t Bytes) {
  std::lock_guard guard(DataLock);
  if (IsRun)
    UploadSize += Bytes;
}

void TMyRefreshSpeedHandler::AddDownload(int64_t Bytes) {
  std::lock_guard guard(DataLock);
  if (IsRun)
    DownloadSize += Bytes;
}

void TMyRefreshSpeedHandler::RefreshSpeed() {
  std::lock_guard guard(DataLock);
  if (!IsRun)
    return;
  const TClock::TMonotonic now = Clock.getMonotonic();
  // After 2.7 s this is 2, LastRefresh moves on by 2 s and 0.7 s stay for the next time. After 0.4
  // s it is raised to 1, and the min below keeps LastRefresh from passing now.
  const int64_t seconds = std::max<int64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(now - LastRefresh).count(), 1);
  // The part of a second left over counts towards the next refresh.
  LastRefresh = std::min(now, LastRefresh + std::chrono::seconds(seconds));
  // Called with DataLock held, so a Post that calls back into this handler would deadlock.
  Post(std::make_unique<TDownSpeedChangeInfo>(Panes, DownloadSize, seconds));
  DownloadSize = 0;
  Post(std::make_unique<TUpSpeedChangeInfo>(Panes, UploadSize, seconds));
  UploadSize = 0;
}

void TMyRefreshSpeedHandler::StopRun() {
  std::lock_guard guard(DataLock);
  IsRun = false;
}

bool TMyRefreshSpeedHandler::getIsRun() {
  std::lock_guard guard(DataLock);
  return IsRun;
}

void SetRefreshSpeedJob(TMyTimerHandler &Timer, TMyRefreshSpeedHandler &Handler) {
  Timer.SetJob(TimerJob::RefreshSpeed, [&Handler] { Handler.RefreshSpeed(); });
}

} // namespace vm
