/*
 * Connects the destination filter and the speed-limit dialog to the main form and the Backup page.
 * The form's filter text goes to the views once at the start and again on each filter change; the
 * page's speed command runs the limit dialog. The destructor takes back the chooser, the command
 * and the filter, so form, page and views must still exist then.
 */
#include "app/ProgramBackupDialogs.h"

#include "app/MainForm.h"
#include "app/MainFormBackup.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupFaceInfo.h"

#include <algorithm>
#include <cstdint>

namespace vm {

TProgramBackupDialogs::TProgramBackupDialogs(TfrmMainForm &Form, TMainFormBackup &Page,
                                             TMyBackupFaceInfo &Views, std::string IniPath)
    : Form(Form), Page(Page), Views(Views), PcFilter(Views, &Form, std::move(IniPath)),
      SpeedLimit(&Form) {
  Form.SetBackupPcGroupChooser([this] { return PcFilter.getIsSelectPc(); });
  ApplyPcFilter();
  // PcFilter is the context object, so Qt drops this connection when it is destroyed and the
  // captured pointer is not used afterwards.
  QObject::connect(&Form, &TfrmMainForm::BackupPcFilterChanged, &PcFilter,
                   [this] { ApplyPcFilter(); });
  // The command set is read, changed and written back whole, which keeps the page's other
  // commands.
  TBackupPageCommands commands = Page.getCommands();
  commands.ShowSpeed = [this] { ShowSpeed(); };
  Page.SetCommands(std::move(commands));
}

TProgramBackupDialogs::~TProgramBackupDialogs() {
  TBackupPageCommands commands = Page.getCommands();
  commands.ShowSpeed = nullptr;
  Page.SetCommands(std::move(commands));
  Form.SetBackupPcGroupChooser(nullptr);
  // The tree shows every destination again once nobody filters it.
  Views.SetBackupPcFilter(TMyBackupFaceInfo::PcFilterAll);
}

void TProgramBackupDialogs::ApplyPcFilter() {
  Views.SetBackupPcFilter(Form.getBackupPcFilterText());
}

void TProgramBackupDialogs::ShowSpeed() {
  const bool isLimit = BackupSpeedInfoReadUtil::getIsLimit();
  const int32_t limitType = BackupSpeedInfoReadUtil::getLimitType();
  const int32_t limitValue = BackupSpeedInfoReadUtil::getLimitValue();
  if (!SpeedLimit.ResetLimit(isLimit, limitValue, limitType))
    return;
  const bool newIsLimit = SpeedLimit.getIsLimit();
  const int32_t newType = SpeedLimit.getSpeedType();
  const int64_t newValue = SpeedLimit.getSpeedValue();
  // Confirming the dialog without a change writes nothing.
  if (newIsLimit == isLimit && newType == limitType && newValue == limitValue)
    return;
  // The limit is set as 32 bits: 3,000,000,000 is cut to 2,147,483,647, and a negative value
  // becomes 0.
  BackupSpeedApi::SetLimit(newIsLimit, newType,
                           static_cast<int32_t>(std::clamp<int64_t>(newValue, 0, INT32_MAX)));
}

} // namespace vm
