/*
 * Wires the pop-ups, the exit confirmation, the debug window and the update notices to the main
 * form and to what Objects holds. An object that is absent there is skipped together with its
 * wiring. The constructor installs callbacks that capture this or the form, and the form and the
 * back end call them later. The destructor clears the ones that lead back here before the members
 * they use are destroyed.
 */
#include "app/ProgramShellWindows.h"

#include "app/AppTrace.h"
#include "app/FrmDebug.h"
#include "app/FrmDebugInfo.h"
#include "app/MainForm.h"
#include "app/ProgramHints.h"
#include "app/ProgramReports.h"
#include "app/SettingInfo.h"
#include "app/UpdateCheckNotice.h"
#include "app/Vaultmoor.h"
#include "foundation/DebugLock.h"

#include <QAction>
#include <QMessageBox>
#include <QSystemTrayIcon>

namespace vm {

TProgramShellWindows::TProgramShellWindows(TfrmMainForm &Form, TVaultmoorObjects &Objects,
                                           TfrmBackupHint::TOpenBackupLog OpenBackupLog)
    : Form(Form), Hints(Objects.Get<TProgramHints>(VaultmoorSlot::HintAppApi)),
      AppSetting(Objects.Get<TApplicationSettingInfo>(VaultmoorSlot::ApplicationSettingInfo)),
      AutoApi(Objects.Get<TProgramAutoApi>(VaultmoorSlot::VaultmoorAutoApi)),
      Balloon([&Form]() -> QSystemTrayIcon * { return Form.tiApp; }),
      BackupHintWindow(BackupHint, Balloon, [&Form] { return Form.getIsShowHint(); }),
      ExitConfirm(&Form) {
  // The pop-ups: the restore notices and their time, the finish notice's
  // log.
  if (Hints) {
    Hints->Faces.IsShowHint = [&Form] { return Form.getIsShowHint(); };
    Hint.Bind(Hints->Faces);
  }
  // The casts give both elements one type, which the braced list needs for the loop.
  for (THintPopup *popup : {static_cast<THintPopup *>(&Hint), static_cast<THintPopup *>(&BackupHint)})
    popup->SetTrayArea([&Form] { return Form.getTrayArea(); });
  if (auto *hintSetting = Objects.Get<THintSettingInfo>(VaultmoorSlot::HintSettingInfo))
    Hint.SetCloseTime(MyHintAppApi::getCloseTimeMs(hintSetting->ShowHintTime.load()));
  BackupHint.SetOpenBackupLog(std::move(OpenBackupLog));

  // "Are you sure to exit?" while the settings ask for it.
  Form.SetConfirmExit([this] {
    // Read at each exit, so a changed setting counts at once; without a settings record the exit
    // goes ahead unasked.
    if (!AppSetting || !AppSetting->IsShowDialogBeforeExist.load())
      return true;
    return ExitConfirm.getIsExit();
  });

  // The debug window over the back end's logs and the threads' table.
  if (auto *debugInfo = Objects.Get<TFrmDebugInfo>(VaultmoorSlot::DebugInfo)) {
    DebugForm = std::make_unique<TfrmDebugForm>(*debugInfo, TDebugLock::Global());
    Form.SetDebugWindow(DebugForm.get());
  }

  // The update check's answers, and the check by hand while there is a
  // web service to ask.
  if (AutoApi)
    AutoApi->Faces.ShowUpdate = [this](const TUpdateCheckResult &Result, bool IsByHand) {
      ShowUpdate(Result, IsByHand);
    };
  Form.Upgrade1->setEnabled(IsUpdateCheckPossible());
  // The context object is the form and not this one, so the connection would outlive this object
  // and call into freed memory if the destructor did not cut it.
  QObject::connect(Form.Upgrade1, &QAction::triggered, &Form, [this] { CheckForUpdates(); });
}

TProgramShellWindows::~TProgramShellWindows() {
  QObject::disconnect(Form.Upgrade1, &QAction::triggered, &Form, nullptr);
  Form.Upgrade1->setEnabled(false);
  if (AutoApi)
    AutoApi->Faces.ShowUpdate = nullptr;
  // The pointer is null when the box was closed and has deleted itself; deleting null does
  // nothing.
  delete UpdateNotice;
  Form.SetDebugWindow(nullptr);
  Form.SetConfirmExit(nullptr);
  if (Hints) {
    Hints->Faces.IsShowHint = nullptr;
    BackupHint.SetOpenBackupLog(nullptr);
  }
}

bool TProgramShellWindows::IsUpdateCheckPossible() const {
  return AutoApi && AutoApi->IsUpdateCheckPossible();
}

bool TProgramShellWindows::CheckForUpdates() {
  if (!AutoApi || !AutoApi->CheckForUpdateByHand())
    return false;
  MyAppTrace::Line("update check by hand");
  return true;
}

void TProgramShellWindows::ShowUpdate(const TUpdateCheckResult &Result, bool IsByHand) {
  // A null box means there is nothing to tell; a notice still open from an earlier check then
  // stays.
  std::unique_ptr<QMessageBox> box = TUpdateNotice::Prepare(Result, IsByHand, &Form);
  if (!box)
    return;
  delete UpdateNotice;
  // From here the box owns itself: it is deleted on close, and the QPointer then turns null. A
  // unique_ptr kept here would delete it a second time.
  UpdateNotice = box.release();
  UpdateNotice->setAttribute(Qt::WA_DeleteOnClose);
  // Returns at once, unlike exec(), so the caller is not held up until the user answers.
  UpdateNotice->open();
  MyAppTrace::Line("update notice shown");
}

} // namespace vm
