// The status bar's speeds on a manual clock: what the refreshes post, and
// what the two labels show once the UI queue ran the changes.

#include "app/RefreshSpeedHandler.h"
#include "app/RefreshSpeedPanes.h"
#include "app/TimerThread.h"
#include "foundation/MySize.h"
#include "tests/support/QtApplication.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vm {
namespace {

using namespace std::chrono_literals;

// One posted pane change, as read off the change.
struct TPosted {
  bool IsUpload = false;
  int64_t Bytes = 0;
  int64_t Seconds = 0;
  std::string ShowStr;
};

class RefreshSpeed : public ::testing::Test {
protected:
  TManualClock Clock;
  TStatusBarSpeeds Panes;
  std::vector<TPosted> Posted;
  std::vector<std::unique_ptr<TFaceChangeInfo>> Changes;
  // Refreshes post under the handler's lock, so the recorder needs none.
  TMyRefreshSpeedHandler Handler{Panes, Clock, [this](std::unique_ptr<TFaceChangeInfo> change) {
                                   auto &pane = dynamic_cast<TStatusBarChangeInfo &>(*change);
                                   Posted.push_back({dynamic_cast<TUpSpeedChangeInfo *>(
                                                         change.get()) != nullptr,
                                                     pane.Bytes, pane.Seconds, pane.ShowStr});
                                   Changes.push_back(std::move(change));
                                 }};

  // The last download and upload change posted.
  const TPosted &LastDown() const { return Last(false); }
  const TPosted &LastUp() const { return Last(true); }
  const TPosted &Last(bool isUpload) const {
    for (auto at = Posted.rbegin(); at != Posted.rend(); ++at)
      if (at->IsUpload == isUpload)
        return *at;
    static const TPosted none;
    ADD_FAILURE() << "nothing posted";
    return none;
  }
  int64_t Sum(bool isUpload) const {
    int64_t sum = 0;
    for (const auto &posted : Posted)
      if (posted.IsUpload == isUpload)
        sum += posted.Bytes;
    return sum;
  }
  void RunChanges() {
    for (auto &change : Changes)
      change->Update();
    Changes.clear();
  }
};

TEST_F(RefreshSpeed, EightThreadsAddWhileRefreshesRunAndNoByteIsLostOrCountedTwice) {
  constexpr int Threads = 8, Adds = 20000;
  std::atomic<int> finished{0};
  std::vector<std::thread> adders;
  for (int t = 0; t < Threads; ++t)
    adders.emplace_back([this, t, &finished] {
      for (int i = 0; i < Adds; ++i) {
        Handler.AddUpload(t + 1);
        Handler.AddDownload(1000 + i);
      }
      ++finished;
    });
  // Refreshes, one manual second apart, until the adders are done.
  size_t rounds = 0;
  for (; finished.load() < Threads && rounds < 10'000'000; ++rounds) {
    Clock.Advance(1s);
    Handler.RefreshSpeed();
  }
  for (auto &adder : adders)
    adder.join();
  Clock.Advance(1s);
  Handler.RefreshSpeed();

  int64_t upload = 0, download = 0;
  for (int t = 0; t < Threads; ++t)
    for (int i = 0; i < Adds; ++i)
      upload += t + 1, download += 1000 + i;
  EXPECT_EQ(Sum(true), upload);
  EXPECT_EQ(Sum(false), download);
  // Each refresh posts the download, then the upload change.
  ASSERT_EQ(Posted.size(), 2 * (rounds + 1));
  for (size_t i = 0; i < Posted.size(); ++i)
    EXPECT_EQ(Posted[i].IsUpload, i % 2 == 1);
}

TEST_F(RefreshSpeed, RestoresAndTheStorageServiceAddUpToOneDownloadSpeed) {
  // The storage service counts through its meter, whose sink is the
  // handler; a restore job hands its bytes to the handler directly.
  TTransferSpeedMeter storageService;
  storageService.SetSink(&Handler);
  Handler.AddDownload(1 * MySize::MB);
  storageService.AddDownload(1 * MySize::MB);
  Handler.AddDownload(2 * MySize::MB);
  storageService.AddUpload(512 * MySize::KB);
  Clock.Advance(1s);
  Handler.RefreshSpeed();
  EXPECT_EQ(LastDown().ShowStr, MySize::getSpeedStr(4 * MySize::MB));
  EXPECT_EQ(LastDown().Bytes, 4 * MySize::MB);
  EXPECT_EQ(LastUp().ShowStr, MySize::getSpeedStr(512 * MySize::KB));
  // The meter still counts its own total.
  EXPECT_EQ(storageService.ReadDownload(), 1 * MySize::MB);
}

TEST_F(RefreshSpeed, TheSpeedIsTheBytesOverTheWholeSecondsSinceTheLastRefresh) {
  struct TCase {
    const char *Name;
    std::chrono::milliseconds Gap;
    int64_t Bytes;
    int64_t Seconds;
  };
  const TCase cases[] = {
      {"a delayed tick shows a third", 3s, 3 * MySize::MB, 3},
      {"an early tick counts one second", 400ms, 1 * MySize::MB, 1},
      {"the part of a second is cut", 2500ms, 2 * MySize::MB, 2},
      {"no transfer", 1s, 0, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    Clock.Advance(c.Gap);
    Handler.AddDownload(c.Bytes);
    Handler.AddUpload(c.Bytes);
    Handler.RefreshSpeed();
    EXPECT_EQ(LastDown().Seconds, c.Seconds);
    EXPECT_EQ(LastDown().ShowStr, MySize::getSpeedStr(c.Bytes / c.Seconds));
    EXPECT_EQ(LastUp().ShowStr, MySize::getSpeedStr(c.Bytes / c.Seconds));
    // Start every case on a whole second.
    Clock.Advance(1s);
    Handler.RefreshSpeed();
  }
  EXPECT_EQ(LastDown().ShowStr, "0 B/s");
}

TEST_F(RefreshSpeed, ThreeGigabytesInOneSecondDoNotWrap) {
  for (int i = 0; i < 3; ++i) {
    Handler.AddDownload(MySize::GB);
    Handler.AddUpload(MySize::GB);
  }
  Clock.Advance(1s);
  Handler.RefreshSpeed();
  EXPECT_EQ(LastDown().Bytes, 3 * MySize::GB);
  EXPECT_EQ(LastDown().ShowStr, "3 GB/s");
  EXPECT_EQ(LastUp().ShowStr, "3 GB/s");
}

TEST_F(RefreshSpeed, AfterStopRunNothingIsCountedOrPostedAndThePanesKeepTheirTexts) {
  Handler.AddUpload(2048);
  Clock.Advance(1s);
  Handler.RefreshSpeed();
  RunChanges();
  EXPECT_EQ(Panes.UpSpeed, "2 KB/s");
  EXPECT_EQ(Panes.DownSpeed, "0 B/s");

  Handler.StopRun();
  EXPECT_FALSE(Handler.getIsRun());
  const size_t posted = Posted.size();
  Handler.AddUpload(4096);
  Handler.AddDownload(4096);
  Clock.Advance(1s);
  Handler.RefreshSpeed();
  EXPECT_EQ(Posted.size(), posted);
  EXPECT_EQ(Panes.UpSpeed, "2 KB/s");
  EXPECT_EQ(Panes.DownSpeed, "0 B/s");
}

// Through the timer's job and the real UI queue onto the labels.
class RefreshSpeedLabels : public ::testing::Test {
public:
  static void SetUpTestSuite() { test::EnsureQApplication(); }
  RefreshSpeedLabels() { TMyFaceChange::Install(&Queue); }
  ~RefreshSpeedLabels() override { TMyFaceChange::Install(nullptr); }

  TManualClock Clock;
  TManualUiDispatcher Dispatcher;
  TMyFaceChange Queue{Dispatcher};
  TStatusBarSpeeds Panes;
  TMyRefreshSpeedHandler Handler{Panes, Clock};
  TMyTimerHandler Timer{Clock};
};

TEST_F(RefreshSpeedLabels, TheTimerJobShowsBothSpeedsOnTheirLabels) {
  QLabel up, down;
  BindSpeedPanes(Panes, &up, &down);
  EXPECT_EQ(up.text(), "0 B/S");
  EXPECT_EQ(down.text(), "0 B/S");
  SetRefreshSpeedJob(Timer, Handler);

  Handler.AddUpload(3 * MySize::KB);
  Handler.AddDownload(5 * MySize::MB);
  Clock.Advance(1s);
  Timer.CheckTimers();
  // Nothing shows before the UI thread ran the changes.
  EXPECT_EQ(up.text(), "0 B/S");
  Dispatcher.RunAll();
  EXPECT_EQ(up.text(), QString::fromStdString(MySize::getSpeedStr(3 * MySize::KB)));
  EXPECT_EQ(down.text(), QString::fromStdString(MySize::getSpeedStr(5 * MySize::MB)));

  Clock.Advance(1s);
  Timer.CheckTimers();
  Dispatcher.RunAll();
  EXPECT_EQ(up.text(), "0 B/s");
  EXPECT_EQ(down.text(), "0 B/s");
  Timer.StopRun();
}

} // namespace
} // namespace vm
