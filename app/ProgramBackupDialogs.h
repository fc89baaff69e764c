#pragma once
// The Backup page's dialogs over one computer's back end: the destination
// choice of the View menu's "Group Computers", which also decides what the
// backup tree shows under each filter, and the network backup speed limit
// of "Speed". Made once the backup views are attached, freed before they
// go: the destination choice saves itself on the way. UI thread only.

#include "backup/model/ui/FrmBackupSpeedLimit.h"
#include "backup/model/ui/FrmSendPcFilter.h"

#include <string>

namespace vm {

class TfrmMainForm;
class TMainFormBackup;
class TMyBackupFaceInfo;

class TProgramBackupDialogs {
public:
  // IniPath: the settings file of the destination choice (the program's
  // own when empty).
  TProgramBackupDialogs(TfrmMainForm &Form, TMainFormBackup &Page, TMyBackupFaceInfo &Views,
                        std::string IniPath = {});
  ~TProgramBackupDialogs();
  TProgramBackupDialogs(const TProgramBackupDialogs &) = delete;
  TProgramBackupDialogs &operator=(const TProgramBackupDialogs &) = delete;

  // "Speed": the limit shown, and set when the user changed it.
  void ShowSpeed();

  TfrmSendPcFilter &getPcFilter() { return PcFilter; }
  TfrmBackupSpeedLimit &getSpeedLimit() { return SpeedLimit; }

private:
  void ApplyPcFilter();

  TfrmMainForm &Form;
  TMainFormBackup &Page;
  TMyBackupFaceInfo &Views;
  TfrmSendPcFilter PcFilter;
  TfrmBackupSpeedLimit SpeedLimit;
};

} // namespace vm
