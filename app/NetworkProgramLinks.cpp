#include "app/NetworkProgramLinks.h"

#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "foundation/ui/MyMessageBox.h"

namespace vm {

void TBackupPcEventLink::SetNetworkPcIsOnline(const std::string &PcID, bool IsOnline) {
  DesItemAppApi::SetNetworkPcIsOnline(PcID, IsOnline);
}

void TBackupPcEventLink::PcOnlineBackup(const std::string &PcID) {
  BackupItemAppApi::PcOnlineBackup(PcID);
}

void TBackupPcEventLink::LocalOnlineBackup() { BackupItemAppApi::LocalOnlineBackup(); }

bool TMessageBoxAskUser::AskYesNo(const std::string &Question) {
  return MyMessageBox::ShowConfirm(QString::fromStdString(Question));
}

TNetworkErrorStatusLink::TNetworkErrorStatusLink(NetworkErrorStatusApi &ErrorStatus)
    : ErrorStatus(ErrorStatus) {
  TNetworkErrorStatus::Install(this);
}

TNetworkErrorStatusLink::~TNetworkErrorStatusLink() {
  if (&TNetworkErrorStatus::Current() == this)
    TNetworkErrorStatus::Install(nullptr);
}

} // namespace vm
