#include "restore/RestorePageState.h"

namespace vm {

void TRestorePageState::SetRunAgainEnabled(bool Enabled) {
  Values.RunAgainEnabled = Enabled;
  Changed();
}

void TRestorePageState::SetStartVisible(bool Visible) {
  Values.StartVisible = Visible;
  Changed();
}

void TRestorePageState::SetStopShown(bool Shown) {
  Values.StopShown = Shown;
  Changed();
}

void TRestorePageState::SetRunSplitVisible(bool Visible) {
  Values.RunSplitVisible = Visible;
  Changed();
}

void TRestorePageState::EnableClearCompleted() {
  Values.ClearCompletedEnabled = true;
  Changed();
}

void TRestorePageState::ShowHistory() {
  Values.HistoryShown = true;
  Changed();
}

void TRestorePageState::UnshrinkHistory() {
  Values.HistoryShrunk = false;
  Changed();
}

void TRestorePageState::ExpandRow(const TViewNode *JobRow) {
  if (!JobRow)
    return;
  Values.ExpandedRows.push_back(JobRow->Key());
  Changed();
}

void TRestorePageState::SetSpeedHint(const std::string &Hint) {
  Values.SpeedHint = Hint;
  Changed();
}

void TRestorePageState::Changed() {
  if (Follower)
    Follower();
}

} // namespace vm
