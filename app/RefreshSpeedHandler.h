#pragma once
// The status bar's network speeds. Every transfer adds the bytes it moved
// to the upload or the download counter, from any thread; once a second
// the "RefreshSpeed" timer job turns each counter into a speed text, posts
// it to its pane and starts the counter again from zero.
//
// A speed is the bytes since the last refresh divided by the whole seconds
// since then on the monotonic clock (at least one), so a refresh held up
// by a slow timer job never shows several seconds of bytes as one.

#include "backup/engine/TransferSpeedMeter.h"
#include "foundation/ChangeInfo.h"
#include "foundation/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vm {

class TMyTimerHandler;

// What the two speed panes show; edited only by the changes below, on the
// UI thread. Its owner keeps it until the UI queue is gone.
struct TStatusBarSpeeds {
  static constexpr const char *StartText = "0 B/S";
  std::string UpSpeed = StartText;   // sbUpSpeed
  std::string DownSpeed = StartText; // sbDownSpeed
  // Told after a pane changed.
  std::function<void()> OnChanged;
};

// One refresh of a pane: the text shown and what it was made of.
class TStatusBarChangeInfo : public TFaceChangeInfo {
public:
  TStatusBarChangeInfo(TStatusBarSpeeds &Panes, int64_t Bytes, int64_t Seconds);

  TStatusBarSpeeds &Panes;
  const int64_t Bytes;
  const int64_t Seconds;
  const std::string ShowStr;
};

class TUpSpeedChangeInfo final : public TStatusBarChangeInfo {
public:
  using TStatusBarChangeInfo::TStatusBarChangeInfo;
  void Update() override;
};

class TDownSpeedChangeInfo final : public TStatusBarChangeInfo {
public:
  using TStatusBarChangeInfo::TStatusBarChangeInfo;
  void Update() override;
};

class TMyRefreshSpeedHandler final : public TTransferSpeedSink {
public:
  using TPost = std::function<void(std::unique_ptr<TFaceChangeInfo>)>;

  // Post: where the pane changes go (by default the UI queue).
  explicit TMyRefreshSpeedHandler(TStatusBarSpeeds &Panes, const TClock &Clock = TClock::System(),
                                  TPost Post = {});

  // Any thread; nothing after StopRun.
  void AddUpload(int64_t Bytes) override;
  void AddDownload(int64_t Bytes) override;
  // The timer job: posts the download, then the upload speed.
  void RefreshSpeed();
  // Once it returned, nothing is counted or posted any more; the panes keep
  // their last texts.
  void StopRun();
  bool getIsRun();

private:
  TStatusBarSpeeds &Panes;
  const TClock &Clock;
  TPost Post;
  std::mutex DataLock;
  bool IsRun = true;
  int64_t UploadSize = 0;
  int64_t DownloadSize = 0;
  TClock::TMonotonic LastRefresh;
};

// The program's speeds: the two panes and the handler that refreshes them.
struct TProgramSpeeds {
  explicit TProgramSpeeds(const TClock &Clock) : Handler(Panes, Clock) {}
  TStatusBarSpeeds Panes;
  TMyRefreshSpeedHandler Handler;
};

// Runs the handler's refresh as the timer's "RefreshSpeed" job.
void SetRefreshSpeedJob(TMyTimerHandler &Timer, TMyRefreshSpeedHandler &Handler);

} // namespace vm
