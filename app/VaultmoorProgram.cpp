#include "app/VaultmoorProgram.h"

#include "app/AppAdminRunas.h"
#include "app/AppTrace.h"
#include "app/MainForm.h"
#include "app/MainFormBackup.h"
#include "app/MainFormMobile.h"
#include "app/MainFormRestore.h"
#include "app/ProgramBackupDialogs.h"
#include "app/ProgramBackupLog.h"
#include "app/ProgramMobileBox.h"
#include "app/ProgramNetworkDialogs.h"
#include "app/ProgramNetworkViews.h"
#include "app/ProgramSettings.h"
#include "app/ProgramSettingsWindow.h"
#include "app/ProgramShellWindows.h"
#include "app/RefreshSpeedPanes.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/MyCloudInfo.h"
#include "app/ProgramRestore.h"
#include "app/ProgramRestoreDialogs.h"
#include "app/TermSignal.h"
#include "app/Vaultmoor.h"
#include "foundation/MyAppDataUtil.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyXmlUtil.h"
#include "foundation/ProgramFiles.h"
#include "foundation/ui/QtUiDispatcher.h"
#include "network/MyUrl.h"
#include "network/NetworkNode.h"
#include "platform/SingleInstance.h"
#include "restore/RestoreHandler.h"
#include "restore/ui/FrmUserConfirm.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QSessionManager>

#include <chrono>
#include <memory>

namespace vm {

namespace {

// How long a second start waits for a copy that holds the lock but is
// still starting before it gives up on it.
constexpr std::chrono::milliseconds RunningCopyPatience{5000};

void ShowMessage(int argc, char **argv, const QString &caption, const QString &text) {
  QApplication app(argc, argv);
  QMessageBox::warning(nullptr, caption, text);
}

int RunMainWindow(int argc, char **argv, bool hidden, TSingleInstance &instance) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vaultmoor");
  QApplication::setDesktopFileName("vaultmoor");
  QApplication::setQuitOnLastWindowClosed(false);

  TfrmMainForm form;
  if (hidden)
    form.StartHidden();
  form.LoadIniFile();
  TQtUiDispatcher dispatcher(&app);
  TVaultmoor vaultmoor(dispatcher, TClock::System(), TVaultmoorStores::Program());
  TTermSignalWatcher terminating;
  TMainFormBackup backupPage(form, TMainFormBackup::ProgramCommands(vaultmoor));
  TMainFormRestore restorePage(form);
  // The Restore page's dialogs show and ask the back end: they go before
  // it, saving what they keep.
  std::unique_ptr<TProgramRestoreDialogs> restoreDialogs;
  auto releaseRestoreDialogs = [&restoreDialogs] { restoreDialogs.reset(); };
  // The backup-log window shows the backup views and stands beside the
  // preview window: it goes before both.
  std::unique_ptr<TProgramBackupLog> backupLog;
  // The network's windows show the network views of the back end; the
  // settings window shows the settings it loaded.
  std::unique_ptr<TProgramNetworkDialogs> networkDialogs;
  std::unique_ptr<TProgramSettingsWindow> settingsWindow;
  // The Mobile page shows the mobile box.
  std::unique_ptr<TMainFormMobile> mobilePage;
  // The Backup page's destination choice and speed limit show the backup
  // views; the pop-ups, the exit question, the debug window and the
  // update notices show the back end's hints and reports.
  std::unique_ptr<TProgramBackupDialogs> backupDialogs;
  std::unique_ptr<TProgramShellWindows> shellWindows;
  auto releaseBackupLog = [&backupLog, &networkDialogs, &settingsWindow, &mobilePage,
                           &backupDialogs, &shellWindows] {
    shellWindows.reset();
    backupDialogs.reset();
    backupLog.reset();
    mobilePage.reset();
    settingsWindow.reset();
    networkDialogs.reset();
  };

  // The session's end and SIGTERM exit without asking anybody.
  QObject::connect(&terminating, &TTermSignalWatcher::Terminating, &form,
                   &TfrmMainForm::ExitWithoutAsking);
#if QT_CONFIG(sessionmanager)
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                   [&form](QSessionManager &) { form.ExitWithoutAsking(); });
#endif
  // From the exit on, a second start waits until this copy has ended and
  // then runs itself, instead of being told that this copy is shown.
  auto tellLaterStartsToWait = [&instance] {
    instance.SetExiting([] { MyAppTrace::Line("a second start waits for the exit"); });
  };
  // The exit may come while a dialog runs its own loop (a signal, the
  // session's end): every loop ends first, and the windows and the back
  // end go once the main loop has returned, never under a dialog still
  // in use.
  QObject::connect(&form, &TfrmMainForm::ExitRequested, &app, [&] {
    tellLaterStartsToWait();
    // From here on the watchdog guards every step.
    vaultmoor.BeginExit();
    vaultmoor.EnterExitStep("save the main window's settings");
    form.SaveIniFile();
    vaultmoor.EnterExitStep("end the dialogs' and the main loop");
    QCoreApplication::exit(0);
  });
  instance.Listen([&form] {
    QMetaObject::invokeMethod(&form, &TfrmMainForm::ShowYourself, Qt::QueuedConnection);
  });

  // Before anything reads a stored secret.
  MyEncrypt::LoadKeyText(MyAppDataUtil::getPath() + std::string(ProgramFiles::SettingFile));
  form.CreateVaultmoor();
  if (!vaultmoor.Create()) {
    // Never run half-built: take down what was made and end.
    if (!hidden)
      QMessageBox::critical(nullptr, "Error",
                            QString("Vaultmoor could not start (%1).")
                                .arg(QString::fromStdString(vaultmoor.getFailedStep())));
    backupPage.ReleaseViews();
    restorePage.Release();
    vaultmoor.Destroy();
    instance.StopListening();
    MyAppTrace::Line("stopped");
    return TVaultmoor::StartFailedExitCode;
  }
  // The backup page shows the backup views and takes its commands; the
  // restore page likewise.
  backupPage.AttachViews();
  restorePage.Attach(TMainFormRestore::ProgramLinks(vaultmoor));
  // A restore that would replace files asks through this dialog.
  TfrmUserConfirm userConfirm(&form);
  if (auto *restore = vaultmoor.Objects().Get<TProgramRestore>(VaultmoorSlot::RestoreOperations)) {
    restore->ConfirmAsker.SetForm(&userConfirm);
    if (auto *handlers =
            vaultmoor.Objects().Get<TRestoreJobHandlers>(VaultmoorSlot::MyRestoreJobHandlers))
      restoreDialogs =
          std::make_unique<TProgramRestoreDialogs>(form, restorePage, *restore, *handlers);
  }
  // "Show Logs" opens the log of the focused job.
  auto &objects = vaultmoor.Objects();
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed()) {
    if (restoreDialogs)
      backupLog = std::make_unique<TProgramBackupLog>(
          backupPage, *views, restoreDialogs->getPreviewWindow(), &form);
    backupDialogs = std::make_unique<TProgramBackupDialogs>(form, backupPage, *views);
  }
  shellWindows = std::make_unique<TProgramShellWindows>(
      form, objects, [&backupLog](const std::string &DesItemID, const std::string &BackupPath) {
        if (backupLog)
          backupLog->ShowLog(DesItemID, BackupPath);
      });
  // The network's menu, dialogs, board and status panes.
  auto *networkViews = objects.Get<TProgramNetworkViews>(VaultmoorSlot::NetworkViews);
  auto *node = objects.Get<TNetworkNode>(VaultmoorSlot::NetworkNode);
  auto *settings = objects.Get<TProgramSettings>(VaultmoorSlot::SettingForm);
  if (networkViews && node)
    networkDialogs = std::make_unique<TProgramNetworkDialogs>(
        form, *networkViews, node->Ops, node->Settings.WebBaseAddress,
        TNetworkDialogCommands{[&backupPage] { backupPage.NewBackupJob(); },
                               [&settingsWindow] {
                                 if (settingsWindow)
                                   settingsWindow->ShowResetCloudID();
                               },
                               shellWindows->IsUpdateCheckPossible()
                                   ? std::function<void()>([&shellWindows] {
                                       if (shellWindows)
                                         shellWindows->CheckForUpdates();
                                     })
                                   : std::function<void()>()});
  if (settings)
    settingsWindow = std::make_unique<TProgramSettingsWindow>(
        form, *settings,
        networkDialogs && networkDialogs->IsGroupServiceSet()
            ? TProgramSettingsWindow::TShowSignUpGroup([&networkDialogs](const std::string &groupName) {
                if (networkDialogs)
                  networkDialogs->ShowSignUpGroup(groupName);
              })
            : TProgramSettingsWindow::TShowSignUpGroup());
  auto *mobileBox = objects.Get<TProgramMobileBox>(VaultmoorSlot::MyMobileBox);
  auto *cloudInfo = objects.Get<TMyCloudInfo>(VaultmoorSlot::MyCloudInfo);
  if (mobileBox && cloudInfo)
    mobilePage = std::make_unique<TMainFormMobile>(form, backupPage, *mobileBox, *cloudInfo);
  // The status bar's speeds.
  if (auto *speeds = objects.Get<TProgramSpeeds>(VaultmoorSlot::MyRefreshSpeedHandler))
    BindSpeedPanes(speeds->Panes, form.sbUpSpeed, form.sbDownSpeed);
  // The Help pages come from the back end's web addresses while it is up.
  form.SetWebPages([&vaultmoor](TfrmMainForm::TWebPage page) {
    return TfrmMainForm::WebPageOf(
        vaultmoor.Objects().Get<MyProductUrl>(VaultmoorSlot::ProductUrl), page);
  });
  // A warning of the store's load waits for the window and shows now.
  if (TXmlStore *store = TXmlStore::Installed())
    store->SetWarner(&form);
  form.ShowAtStart();
  MyAppTrace::Line(form.HasTray() ? "tray icon shown" : "no system tray");

  try {
    QApplication::exec();
  } catch (...) {
  }
  // However the loop ended, the back end goes down through the exit path.
  tellLaterStartsToWait();
  vaultmoor.BeginExit();
  // The backup and restore views go with the back end.
  vaultmoor.EnterExitStep("release the windows");
  releaseBackupLog();
  backupPage.ReleaseViews();
  restorePage.Release();
  releaseRestoreDialogs();
  vaultmoor.Exit();
  instance.StopListening();
  MyAppTrace::Line("stopped");
  return 0;
}

} // namespace

int TVaultmoorProgram::Run(int argc, char **argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  std::string option = MyAppCommandLine::getSwitch(arguments);

  if (MyAppAdminRunasUtil::getIsRunAsAdmin(option, getProgramPath()))
    return 0;

  bool hidden = option == MyAppCommandLine::Hidden;
  std::string dataFolder = MyAppDataUtil::getPath();
  TSingleInstance instance(dataFolder);
  switch (instance.Acquire(RunningCopyPatience)) {
  case TSingleInstance::TStartKind::Primary:
    break;
  case TSingleInstance::TStartKind::ShownRunning:
    MyAppTrace::Line("running copy brought forward");
    return 0;
  case TSingleInstance::TStartKind::RunningUnreachable:
    MyAppTrace::Line("running copy did not answer");
    if (!hidden)
      ShowMessage(argc, argv, "Warning", RunningText);
    return 0;
  case TSingleInstance::TStartKind::Failed:
    MyAppTrace::Line("program data folder not usable");
    if (!hidden)
      ShowMessage(argc, argv, "Error",
                  QString("The program data folder cannot be used: %1")
                      .arg(QString::fromStdString(dataFolder)));
    return 1;
  }

  try {
    return RunMainWindow(argc, argv, hidden, instance);
  } catch (...) {
    return 0;
  }
}

} // namespace vm
