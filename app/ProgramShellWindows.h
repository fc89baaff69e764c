#pragma once
// The shell's own windows in one computer's program: the restore pop-up
// and the backup finish notice with the job-finished balloon (the pop-ups
// only while the main window is out of sight), the exit confirmation, the
// debug window, and the update check's notices with Help's "Check For
// Updates". Made once the back end runs, freed before it goes; each
// window lets go of what it was bound to on the way. UI thread only.

#include "app/FrmBackupHint.h"
#include "app/FrmExitConfirm.h"
#include "app/FrmHint.h"
#include "app/HintBackupWindow.h"
#include "app/TrayBalloon.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QMessageBox;

namespace vm {

class TfrmDebugForm;
class TfrmMainForm;
class TProgramAutoApi;
struct TApplicationSettingInfo;
struct TProgramHints;
struct TUpdateCheckResult;
class TVaultmoorObjects;

class TProgramShellWindows {
public:
  // OpenBackupLog: the backup-log viewer on one job's log ("Show Logs" of
  // the finish notice).
  TProgramShellWindows(TfrmMainForm &Form, TVaultmoorObjects &Objects,
                       TfrmBackupHint::TOpenBackupLog OpenBackupLog);
  ~TProgramShellWindows();
  TProgramShellWindows(const TProgramShellWindows &) = delete;
  TProgramShellWindows &operator=(const TProgramShellWindows &) = delete;

  // An update check by hand (Help's "Check For Updates", the warning
  // board's button); false when none could start.
  bool CheckForUpdates();
  // Whether a check can ask anybody: a base address is set.
  bool IsUpdateCheckPossible() const;

  TfrmHint &getHint() { return Hint; }
  TfrmBackupHint &getBackupHint() { return BackupHint; }
  TfrmExitConfirm &getExitConfirm() { return ExitConfirm; }
  TfrmDebugForm *getDebugForm() { return DebugForm.get(); }
  // The notice of the last check while it is open.
  QMessageBox *getUpdateNotice() { return UpdateNotice; }

private:
  void ShowUpdate(const TUpdateCheckResult &Result, bool IsByHand);

  TfrmMainForm &Form;
  TProgramHints *Hints;
  TApplicationSettingInfo *AppSetting;
  TProgramAutoApi *AutoApi;
  TfrmHint Hint;
  TfrmBackupHint BackupHint;
  TTrayBalloon Balloon;
  THintBackupWindow BackupHintWindow;
  TfrmExitConfirm ExitConfirm;
  std::unique_ptr<TfrmDebugForm> DebugForm;
  QPointer<QMessageBox> UpdateNotice;
};

} // namespace vm
