#pragma once
// The backup-log window of the running program: made once the back end
// runs, it is the window the log refresh fills and the Backup page's
// "Show Logs" opens for the focused job. Freed before the backup views
// and the preview window go; it gives back the page's command and the
// log window on the way, and saves its search texts.

#include "restore/ui/FrmBackupLog.h"

#include <string>

class QWidget;

namespace vm {

class TMainFormBackup;
class TMyBackupFaceInfo;
class TRestorePreviewWindow;

class TProgramBackupLog {
public:
  // IniPath: the settings file of the search texts (the program's own
  // when empty).
  TProgramBackupLog(TMainFormBackup &Page, TMyBackupFaceInfo &Views,
                    TRestorePreviewWindow &PreviewWindow, QWidget *Owner,
                    std::string IniPath = {});
  ~TProgramBackupLog();
  TProgramBackupLog(const TProgramBackupLog &) = delete;
  TProgramBackupLog &operator=(const TProgramBackupLog &) = delete;

  // The log of one job, read from the store, in the window.
  void ShowLog(const std::string &DesItemID, const std::string &BackupPath);
  TfrmBackupLog &getForm() { return LogForm; }

private:
  TMainFormBackup &Page;
  TfrmBackupLog LogForm;
};

} // namespace vm
