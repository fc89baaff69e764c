/*
 * Each setter stores its value in Values and then calls Changed, so a follower that reads
 * getValues already sees the new state. No setter compares old and new, so setting the same value
 * again still sends a notice.
 */
#include "restore/RestorePageState.h"

namespace vm {

void TRestorePageState::SetRunAgainEnabled(bool Enabled) {
  Values.RunAgainEnabled = Enabled;
  Changed(TRestorePageChange::RunAgain);
}

void TRestorePageState::SetStartVisible(bool Visible) {
  Values.StartVisible = Visible;
  Changed(TRestorePageChange::StartVisible);
}

void TRestorePageState::SetStopShown(bool Shown) {
  Values.StopShown = Shown;
  Changed(TRestorePageChange::StopShown);
}

void TRestorePageState::SetRunSplitVisible(bool Visible) {
  Values.RunSplitVisible = Visible;
  Changed(TRestorePageChange::RunSplit);
}

void TRestorePageState::EnableClearCompleted() {
  Values.ClearCompletedEnabled = true;
  Changed(TRestorePageChange::ClearCompleted);
}

void TRestorePageState::ShowHistory() {
  Values.HistoryShown = true;
  Changed(TRestorePageChange::HistoryShown);
}

void TRestorePageState::UnshrinkHistory() {
  Values.HistoryShrunk = false;
  Changed(TRestorePageChange::HistoryUnshrunk);
}

// A null row records nothing and tells no one. Keys are appended without a search, so a row
// expanded twice is listed twice.
void TRestorePageState::ExpandRow(const TViewNode *JobRow) {
  if (!JobRow)
    return;
  Values.ExpandedRows.push_back(JobRow->Key());
  Changed(TRestorePageChange::RowExpanded);
}

void TRestorePageState::SetSpeedHint(const std::string &Hint) {
  Values.SpeedHint = Hint;
  Changed(TRestorePageChange::SpeedHint);
}

// Both followers are optional; the general one runs first, then the one told which control
// changed.
void TRestorePageState::Changed(TRestorePageChange Change) {
  if (Follower)
    Follower();
  if (ChangeFollower)
    ChangeFollower(Change);
}

} // namespace vm
