#pragma once
// "Network Backup Speed": the speed limit window of the Backup page's
// "Speed" command. UI thread only.

#include "foundation/ui/FrmSpeedLimit.h"

namespace vm {

class TfrmBackupSpeedLimit final : public TfrmSpeedLimit {
public:
  static constexpr const char *FormName = "frmBackupSpeedLimit";
  static constexpr const char *Caption = "Network Backup Speed";

  explicit TfrmBackupSpeedLimit(QWidget *parent = nullptr)
      : TfrmSpeedLimit(FormName, Caption, parent) {}
};

} // namespace vm
