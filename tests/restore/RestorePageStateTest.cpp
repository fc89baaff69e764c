// The Restore page's controls held as a record: what the job list's
// run changes leave there, what the widgets report back, and the page told
// after each change.

#include "restore/RestorePageState.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(RestorePageState, FollowsAWorkerThatRunsPausesAndEnds) {
  TRestorePageState state;
  TMyRestoreDownFaceInfo views(state);
  int told = 0;
  state.SetFollower([&told] { ++told; });
  EXPECT_EQ(state.getValues(), TRestorePageValues{});

  TRestoreDownStartFace(views).Update();
  EXPECT_TRUE(state.getValues().StopShown);
  EXPECT_FALSE(state.getValues().StartVisible);
  EXPECT_TRUE(state.getValues().RunSplitVisible);
  EXPECT_FALSE(state.getValues().RunAgainEnabled);

  // The user stopped restoring: "Start Restore" comes back.
  TRestoreDownPauseFace(views).Update();
  EXPECT_FALSE(state.getValues().StopShown);
  EXPECT_TRUE(state.getValues().StartVisible);

  // A worker that ends on its own with a job row selected: "Run this job
  // again" is offered.
  state.SetHasJobSelection(true);
  TRestoreDownStartFace(views).Update();
  TRestoreDownStopFace(views).Update();
  EXPECT_FALSE(state.getValues().StartVisible);
  EXPECT_FALSE(state.getValues().RunSplitVisible);
  EXPECT_TRUE(state.getValues().RunAgainEnabled);

  TRestoreSpeedLimitFace(views, true, 2048).Update();
  EXPECT_EQ(state.getValues().SpeedHint, TRestoreSpeedLimitFace::getSpeedHint(true, 2048));
  EXPECT_GT(told, 8);
}

TEST(RestorePageState, AShrunkHistoryReportedByThePageGrowsBackForANewJob) {
  TRestorePageState state;
  TMyRestoreDownFaceInfo views(state);
  const TRestoreKeyItemInfo job{"/home/ann/Photos", RestoreMyComputerID, "/media/usb/Store"};
  state.SetIsHistoryShrunk(true);
  TRestoreDownAddLocalFace add(views, job);
  add.SetSpaceInfo(2, 100, 0);
  add.Update();
  EXPECT_TRUE(state.getValues().HistoryShown);
  EXPECT_FALSE(state.getValues().HistoryShrunk);

  TRestoreDownErrorAddFace error(views, job);
  error.SetFilePath("/home/ann/Photos/cat.jpg");
  error.SetErrorStatus("Read File Error");
  error.Update();
  EXPECT_EQ(state.getValues().ExpandedRows,
            std::vector<std::string>{TMyRestoreDownFaceInfo::getJobRowKey(job)});
}

} // namespace
} // namespace vm
