#pragma once
// The network speed limit window: "Don't limit" or "Limit to:" a number of
// "KB / S" or "MB / S". The backup and the restore limit are this window
// under their own captions. UI thread only.
//
// ResetLimit is PrepareLimit, then the modal window; a test prepares,
// shows the window, acts on its controls and reads the answer instead.

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vm {

class TfrmSpeedLimit : public QDialog {
public:
  static constexpr const char *NoLimitCaption = "Don't limit";
  static constexpr const char *LimitCaption = "Limit to:  ";
  static constexpr const char *KbText = "KB / S";
  static constexpr const char *MbText = "MB / S";
  // The unit indexes of cbbSpeedType.
  static constexpr int32_t SpeedTypeKB = 0;
  static constexpr int32_t SpeedTypeMB = 1;

  TfrmSpeedLimit(const char *FormName, const char *Caption, QWidget *parent = nullptr);

  // Shows the limit: "Limit to:" checked by IsLimit, the field LimitValue
  // (a negative one as 0), the unit LimitType when it is 0 or 1 (another
  // keeps the unit shown before); the answer starts as Cancel.
  void PrepareLimit(bool IsLimit, int64_t LimitValue, int32_t LimitType);
  // PrepareLimit and the modal window; true when closed with OK.
  bool ResetLimit(bool IsLimit, int64_t LimitValue, int32_t LimitType);

  // "Limit to:" is checked.
  bool getIsLimit() const;
  // The unit index.
  int32_t getSpeedType() const;
  // The field as a number; 0 when it is empty or not a number.
  int64_t getSpeedValue() const;

  // ---- controls ----
  QRadioButton *rbNoLimit = nullptr, *rbLimit = nullptr;
  QLineEdit *edtSpeed = nullptr;
  QComboBox *cbbSpeedType = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void RefreshEnabled();
};

} // namespace vm
