#pragma once
// The backup notices of the running program: the finish pop-up, shown
// only while the main window is out of sight, and the job-finished
// balloon. Installed as the backup model's hint window while it lives.

#include "app/FrmBackupHint.h"
#include "app/TrayBalloon.h"
#include "backup/model/MyBackupLogApiInfo.h"

#include <functional>

namespace vm {

class THintBackupWindow final : public TBackupHintWindow {
public:
  // IsShowHint: TfrmMainForm::getIsShowHint; unset, no pop-up is shown.
  THintBackupWindow(TfrmBackupHint &Form, TTrayBalloon &Balloon, std::function<bool()> IsShowHint);
  ~THintBackupWindow() override;
  THintBackupWindow(const THintBackupWindow &) = delete;
  THintBackupWindow &operator=(const THintBackupWindow &) = delete;

  void ShowBackupCompleted(const TCompletedHintParams &Params) override;
  void ShowTrayBalloon(const std::string &Title, const std::string &Text,
                       int32_t TimeOutMs) override;

private:
  TfrmBackupHint &Form;
  TTrayBalloon &Balloon;
  std::function<bool()> IsShowHint;
};

} // namespace vm
