#pragma once
// "Confirm": "Are you sure to exit?" before the program ends at the user's
// wish. "Yes" with "Don't show this message again" ticked turns the
// settings dialog's ask-before-exiting option off in the settings file
// (when it may be written); the running program reads it at the next
// load of the settings. UI thread only.
//
// getIsExit is prepare, then the modal window through MyBackupDialogs; a
// test prepares, shows the window and clicks its buttons instead.

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vm {

class TfrmExitConfirm final : public QDialog {
public:
  static constexpr const char *FormName = "frmExitConfirm";
  static constexpr const char *Caption = "Confirm";
  static constexpr const char *QuestionText = "Are you sure to exit?";

  // IniPath: the settings file, the program's "MyConfig.dat" by default.
  explicit TfrmExitConfirm(QWidget *parent = nullptr, std::string IniPath = {});

  // Asks; true for "Yes".
  bool getIsExit();
  // Before showing: the answer starts as "No".
  void prepare();

  // ---- controls ----
  QLabel *lbText = nullptr;
  QPushButton *btnYes = nullptr, *btnNo = nullptr;
  QCheckBox *ChkIsShow = nullptr;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void YesClick();

  std::string IniPath;
};

} // namespace vm
