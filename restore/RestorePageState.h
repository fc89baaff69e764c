#pragma once
// The Restore page's controls as the job list's changes leave them: a
// headless record the page's widgets show. The widgets tell it their own
// state back (the history panel shrunk or not, a job row selected), and
// a follower set by the page is told after each change. UI thread only.

#include "restore/MyRestoreDownFaceInfo.h"

#include <functional>
#include <string>
#include <vector>

namespace vm {

struct TRestorePageValues {
  bool RunAgainEnabled = false;
  // Idle as after a worker that ended on its own: neither "Start
  // Restore" nor "Stop Restore" shows.
  bool StartVisible = false;
  bool StopShown = false;
  bool RunSplitVisible = false;
  bool ClearCompletedEnabled = false;
  bool HistoryShown = false;
  bool HistoryShrunk = false;
  bool HasJobSelection = false;
  // Row keys of the job rows opened by a change, oldest first.
  std::vector<std::string> ExpandedRows;
  std::string SpeedHint;
  bool operator==(const TRestorePageValues &) const = default;
};

// Which control a change was about.
enum class TRestorePageChange {
  RunAgain,
  StartVisible,
  StopShown,
  RunSplit,
  ClearCompleted,
  HistoryShown,
  HistoryUnshrunk,
  RowExpanded,
  SpeedHint,
};

class TRestorePageState final : public TRestorePageControls {
public:
  void SetRunAgainEnabled(bool Enabled) override;
  void SetStartVisible(bool Visible) override;
  void SetStopShown(bool Shown) override;
  void SetRunSplitVisible(bool Visible) override;
  void EnableClearCompleted() override;
  void ShowHistory() override;
  bool getIsHistoryShrunk() const override { return Values.HistoryShrunk; }
  void UnshrinkHistory() override;
  void ExpandRow(const TViewNode *JobRow) override;
  bool getHasJobSelection() const override { return Values.HasJobSelection; }
  void SetSpeedHint(const std::string &Hint) override;

  // From the page's widgets.
  void SetIsHistoryShrunk(bool Value) { Values.HistoryShrunk = Value; }
  void SetHasJobSelection(bool Value) { Values.HasJobSelection = Value; }
  // The page follows the state from here on; it reads getValues.
  void SetFollower(std::function<void()> Value) { Follower = std::move(Value); }
  // The same, told which control the change was about: a control the
  // user also moves (a button enabled by the selection, the panel shown)
  // follows the changes about it only.
  void SetChangeFollower(std::function<void(TRestorePageChange)> Value) {
    ChangeFollower = std::move(Value);
  }

  const TRestorePageValues &getValues() const { return Values; }

private:
  void Changed(TRestorePageChange Change);
  TRestorePageValues Values;
  std::function<void()> Follower;
  std::function<void(TRestorePageChange)> ChangeFollower;
};

} // namespace vm
