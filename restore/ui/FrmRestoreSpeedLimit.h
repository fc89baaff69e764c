#pragma once
// "Network Restore Speed": the speed limit window of the Restore page's
// "Speed" command. UI thread only.

#include "foundation/ui/FrmSpeedLimit.h"
#include "restore/RestoreSelectDialogs.h"

namespace vm {

class TfrmRestoreSpeedLimit final : public TfrmSpeedLimit, public TRestoreSpeedAsker {
public:
  static constexpr const char *FormName = "frmRestoreSpeedLimit";
  static constexpr const char *Caption = "Network Restore Speed";

  explicit TfrmRestoreSpeedLimit(QWidget *parent = nullptr)
      : TfrmSpeedLimit(FormName, Caption, parent) {}

  bool ResetLimit(bool IsLimit, int64_t LimitValue, int32_t LimitType) override {
    return TfrmSpeedLimit::ResetLimit(IsLimit, LimitValue, LimitType);
  }
  bool getIsLimit() const override { return TfrmSpeedLimit::getIsLimit(); }
  int32_t getSpeedType() const override { return TfrmSpeedLimit::getSpeedType(); }
  int64_t getSpeedValue() const override { return TfrmSpeedLimit::getSpeedValue(); }
};

} // namespace vm
