/*
 * Registers itself as the current backup hint window and forwards its calls to the pop-up form and
 * the tray balloon. The pop-up depends on IsShowHint; the balloon is passed on regardless.
 */
#include "app/HintBackupWindow.h"

namespace vm {

THintBackupWindow::THintBackupWindow(TfrmBackupHint &Form, TTrayBalloon &Balloon,
                                     std::function<bool()> IsShowHint)
    : Form(Form), Balloon(Balloon), IsShowHint(std::move(IsShowHint)) {
  TBackupHintWindow::Install(this);
}

THintBackupWindow::~THintBackupWindow() {
  // If another window has been installed since, it stays in place.
  if (&TBackupHintWindow::Current() == this)
    TBackupHintWindow::Install(nullptr);
}

void THintBackupWindow::ShowBackupCompleted(const TCompletedHintParams &Params) {
  if (IsShowHint && IsShowHint())
    Form.ShowBackupCompleted(Params);
}

void THintBackupWindow::ShowTrayBalloon(const std::string &Title, const std::string &Text,
                                        int32_t TimeOutMs) {
  Balloon.ShowTrayBalloon(Title, Text, TimeOutMs);
}

} // namespace vm
