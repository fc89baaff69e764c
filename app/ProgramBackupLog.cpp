/*
 * Owns the backup-log window and offers it in two ways: as the process's current log window and
 * through the page's log command. Both are withdrawn in the destructor body, while the form still
 * exists.
 */
#include "app/ProgramBackupLog.h"

#include "app/MainFormBackup.h"
#include "backup/model/MyBackupLogApiInfo.h"

namespace vm {

TProgramBackupLog::TProgramBackupLog(TMainFormBackup &Page, TMyBackupFaceInfo &Views,
                                     TRestorePreviewWindow &PreviewWindow, QWidget *Owner,
                                     std::string IniPath)
    : Page(Page), LogForm(Views, PreviewWindow, Owner, std::move(IniPath)) {
  TBackupLogWindow::Install(&LogForm.View());
  TBackupPageCommands commands = Page.getCommands();
  commands.ShowLog = [this](const std::string &des, const std::string &path) {
    ShowLog(des, path);
  };
  Page.SetCommands(std::move(commands));
}

TProgramBackupLog::~TProgramBackupLog() {
  TBackupPageCommands commands = Page.getCommands();
  commands.ShowLog = nullptr;
  Page.SetCommands(std::move(commands));
  // If another log window has been installed since, it stays.
  if (&TBackupLogWindow::Current() == &LogForm.View())
    TBackupLogWindow::Install(nullptr);
}

void TProgramBackupLog::ShowLog(const std::string &DesItemID, const std::string &BackupPath) {
  // The form learns the job first, the refresh then asks for that same job's log, and the window
  // is shown last.
  LogForm.SetItemInfo(DesItemID, BackupPath);
  BackupLogApi::RefreshLogFace(DesItemID, BackupPath);
  LogForm.ShowLog();
}

} // namespace vm
