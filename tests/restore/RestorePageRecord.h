#pragma once
// The Restore page's controls as a test sees them: every call the job
// list's changes make, written down in order.

#include "restore/MyRestoreDownFaceInfo.h"

#include <string>
#include <vector>

namespace vm::test {

// Writes down every call the job list's changes make on the page.
class TRecordingPageControls final : public TRestorePageControls {
public:
  std::vector<std::string> Calls;
  bool IsHistoryShrunk = false;
  bool HasJobSelection = false;
  std::string SpeedHint;

  void SetRunAgainEnabled(bool Enabled) override { Note("again", Enabled); }
  void SetStartVisible(bool Visible) override { Note("start", Visible); }
  void SetStopShown(bool Shown) override { Note("stop", Shown); }
  void SetRunSplitVisible(bool Visible) override { Note("split", Visible); }
  void EnableClearCompleted() override { Calls.push_back("clear on"); }
  void ShowHistory() override { Calls.push_back("history shown"); }
  bool getIsHistoryShrunk() const override { return IsHistoryShrunk; }
  void UnshrinkHistory() override {
    IsHistoryShrunk = false;
    Calls.push_back("history unshrunk");
  }
  void ExpandRow(const TViewNode *JobRow) override { Calls.push_back("expand " + JobRow->Key()); }
  bool getHasJobSelection() const override { return HasJobSelection; }
  void SetSpeedHint(const std::string &Hint) override {
    SpeedHint = Hint;
    Calls.push_back("speed hint");
  }

private:
  void Note(const std::string &Control, bool On) {
    Calls.push_back(Control + (On ? " on" : " off"));
  }
};

} // namespace vm::test
