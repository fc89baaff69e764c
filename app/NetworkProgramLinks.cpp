/*
 * Links a network node to the backup operations, the message boxes and the network error panel.
 * Backup events are passed on directly, while errors and warnings are queued as view changes.
 */
#include "app/NetworkProgramLinks.h"

#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "foundation/ChangeInfo.h"
#include "foundation/ui/MyMessageBox.h"

#include <memory>

namespace vm {

void TBackupPcEventLink::SetNetworkPcIsOnline(const std::string &PcID, bool IsOnline) {
  DesItemAppApi::SetNetworkPcIsOnline(PcID, IsOnline);
}

void TBackupPcEventLink::PcOnlineBackup(const std::string &PcID) {
  BackupItemAppApi::PcOnlineBackup(PcID);
}

void TBackupPcEventLink::LocalOnlineBackup() { BackupItemAppApi::LocalOnlineBackup(); }

bool TMessageBoxAskUser::AskYesNo(const std::string &Question) {
  // The caller needs the answer, so the box is called directly here and not queued like the
  // messages below.
  return MyMessageBox::ShowConfirm(QString::fromStdString(Question));
}

namespace {

// One queued message. It holds its own copy of the text, because Update runs after the caller has
// moved on and its string may be gone.
class TNetworkMessageFace final : public TFaceChangeInfo {
public:
  TNetworkMessageFace(bool IsError, std::string Text) : IsError(IsError), Text(std::move(Text)) {}
  void Update() override {
    const QString text = QString::fromStdString(Text);
    if (IsError)
      MyMessageBox::ShowErrorNotWaiting(text);
    else
      MyMessageBox::ShowWarnningNotWaiting(text);
  }

private:
  bool IsError;
  std::string Text;
};

} // namespace

void TMessageBoxAskUser::ShowError(const std::string &Text) {
  TFaceChangeInfo::AddChange(std::make_unique<TNetworkMessageFace>(true, Text));
}

void TMessageBoxAskUser::ShowWarning(const std::string &Text) {
  TFaceChangeInfo::AddChange(std::make_unique<TNetworkMessageFace>(false, Text));
}

TNetworkErrorStatusLink::TNetworkErrorStatusLink(NetworkErrorStatusApi &ErrorStatus)
    : ErrorStatus(ErrorStatus) {
  TNetworkErrorStatus::Install(this);
}

TNetworkErrorStatusLink::~TNetworkErrorStatusLink() {
  // A link installed later stays in place; only the current one is reset.
  if (&TNetworkErrorStatus::Current() == this)
    TNetworkErrorStatus::Install(nullptr);
}

} // namespace vm
