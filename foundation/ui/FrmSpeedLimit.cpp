/*
 * Asks for an optional speed limit in a small dialog whose controls hold the only copy of the
 * answer. PrepareLimit loads a limit into them, ResetLimit then runs the window, and the getters
 * read the controls as they stand at that moment. Cancel puts nothing back, so after a false
 * result the getters still give what was typed.
 */
#include "foundation/ui/FrmSpeedLimit.h"

#include "foundation/ui/DialogRun.h"
#include "foundation/ui/FormUtil.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <charconv>
#include <string>

namespace vm {

namespace {

// Digits only, at most nine of them: the limit always fits the speed
// settings and their unit arithmetic.
constexpr int SpeedDigits = 9;
constexpr int SpeedFieldWidth = 90;

} // namespace

TfrmSpeedLimit::TfrmSpeedLimit(const char *FormName, const char *Caption, QWidget *parent)
    : QDialog(parent) {
  setObjectName(FormName);
  setWindowTitle(Caption);

  rbNoLimit = new QRadioButton(NoLimitCaption, this);
  rbNoLimit->setObjectName("rbNoLimit");
  rbNoLimit->setChecked(true);
  rbLimit = new QRadioButton(LimitCaption, this);
  rbLimit->setObjectName("rbLimit");
  edtSpeed = new QLineEdit(this);
  edtSpeed->setObjectName("edtSpeed");
  edtSpeed->setFixedWidth(SpeedFieldWidth);
  edtSpeed->setMaxLength(SpeedDigits);
  // The length cap and the pattern both use SpeedDigits, so typing gives at most 999999999. An
  // empty field passes as well.
  edtSpeed->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QString("[0-9]{0,%1}").arg(SpeedDigits)), edtSpeed));
  cbbSpeedType = new QComboBox(this);
  cbbSpeedType->setObjectName("cbbSpeedType");
  // The order of the items is the unit index: KbText lands at 0 and MbText at 1, matching
  // SpeedTypeKB and SpeedTypeMB. getSpeedType returns that index as it is.
  cbbSpeedType->addItems({KbText, MbText});
  cbbSpeedType->setCurrentIndex(SpeedTypeKB);

  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);

  auto *limitRow = new QHBoxLayout;
  limitRow->addWidget(rbLimit);
  limitRow->addWidget(edtSpeed);
  limitRow->addWidget(cbbSpeedType);
  limitRow->addStretch();
  QHBoxLayout *buttons = FormUtil::RightButtons({btnOK, btnCancel});
  auto *layout = new QVBoxLayout(this);
  // The window keeps to the layout's own size and cannot be resized by hand.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->setSpacing(10);
  layout->addWidget(rbNoLimit);
  layout->addLayout(limitRow);
  layout->addSpacing(4);
  layout->addLayout(buttons);

  // Radio buttons under one parent exclude each other, so watching rbLimit alone catches a change
  // in either direction.
  connect(rbLimit, &QRadioButton::toggled, this, [this] { RefreshEnabled(); });
  connect(edtSpeed, &QLineEdit::returnPressed, btnOK, &QPushButton::click);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  RefreshEnabled();
}

// Checks the button that should be on, which unchecks the other. RefreshEnabled is called directly
// because toggled is not sent when the choice stays the same. PrepareLimit(true, -5, 7) shows
// "Limit to:" with 0 and leaves the unit alone.
void TfrmSpeedLimit::PrepareLimit(bool IsLimit, int64_t LimitValue, int32_t LimitType) {
  (IsLimit ? rbLimit : rbNoLimit)->setChecked(true);
  edtSpeed->setText(QString::number(LimitValue < 0 ? 0 : LimitValue));
  if (LimitType == SpeedTypeKB || LimitType == SpeedTypeMB)
    cbbSpeedType->setCurrentIndex(LimitType);
  RefreshEnabled();
  setResult(QDialog::Rejected);
}

bool TfrmSpeedLimit::ResetLimit(bool IsLimit, int64_t LimitValue, int32_t LimitType) {
  PrepareLimit(IsLimit, LimitValue, LimitType);
  return MyDialogRun::Run(*this);
}

bool TfrmSpeedLimit::getIsLimit() const { return rbLimit->isChecked(); }

int32_t TfrmSpeedLimit::getSpeedType() const { return cbbSpeedType->currentIndex(); }

// The whole text has to be a number: "250" gives 250, while an empty field makes from_chars fail
// and gives 0. The value is in the chosen unit and is not converted here.
int64_t TfrmSpeedLimit::getSpeedValue() const {
  const std::string text = edtSpeed->text().toStdString();
  int64_t value = 0;
  const char *end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < 0)
    return 0;
  return value;
}

void TfrmSpeedLimit::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The answer starts as Cancel, whatever closes the window.
  setResult(QDialog::Rejected);
  // The speed field is disabled when there is no limit and could not take the focus, so OK gets it
  // then. The cast gives both branches one pointer type.
  FormUtil::SetFocuse(rbLimit->isChecked() ? static_cast<QWidget *>(edtSpeed) : btnOK);
}

// Disabling keeps the number and the unit, so they are still there when "Limit to:" is checked
// again.
void TfrmSpeedLimit::RefreshEnabled() {
  const bool isLimit = rbLimit->isChecked();
  edtSpeed->setEnabled(isLimit);
  cbbSpeedType->setEnabled(isLimit);
}

} // namespace vm
