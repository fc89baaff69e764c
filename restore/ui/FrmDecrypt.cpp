/*
 * Asks for the password of an encrypted copy and hands it back only when its MD5 text equals the
 * one supplied with the copy. The constructor lays out the controls and connects them; prepare
 * loads one copy's details and resets the state left by the copy before. The OK button and Enter
 * both run OkClick, which either keeps the dialog open or accepts it. Each way of closing ends in
 * Finished, which settles Answer and empties the field, so the answer has to be read after the
 * close and not from the control.
 */
#include "restore/ui/FrmDecrypt.h"

#include "foundation/MyEncrypt.h"
#include "foundation/MyString.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyIcon.h"
#include "foundation/ui/MyMessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace vm {

namespace {

constexpr int ClientWidth = 420;
constexpr int FieldMinWidth = 280;

QLabel *NewLabel(QWidget *parent, const char *name, const char *caption) {
  auto *label = new QLabel(caption, parent);
  if (name)
    label->setObjectName(name);
  return label;
}

QLineEdit *NewReadOnlyField(QWidget *parent, const char *name) {
  auto *field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setReadOnly(true);
  field->setMinimumWidth(FieldMinWidth);
  return field;
}

// The icon drawn at the large size, also when it comes only smaller.
QPixmap LargePixmap(const QIcon &Icon) {
  QPixmap pixmap = Icon.pixmap(TMyIcon::LargeSize, TMyIcon::LargeSize);
  // QIcon.pixmap never enlarges, so a small icon comes back at its own size and is scaled up here.
  // A null pixmap is passed on as it is.
  if (!pixmap.isNull() && pixmap.width() < TMyIcon::LargeSize)
    pixmap = pixmap.scaled(TMyIcon::LargeSize, TMyIcon::LargeSize, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
  return pixmap;
}

} // namespace

TfrmDecrypt::TfrmDecrypt(QWidget *parent) : QDialog(parent) {
  setObjectName(FormName);
  setWindowTitle(Caption);

  igShow = NewLabel(this, "igShow", "");
  igShow->setFixedSize(TMyIcon::LargeSize, TMyIcon::LargeSize);
  edtPath = NewReadOnlyField(this, "edtPath");
  lbOwner = NewLabel(this, "lbOwner", "");
  lbRestoreFrom = NewLabel(this, "lbRestoreFrom", "");
  edtPasswordHint = NewReadOnlyField(this, "edtPasswordHint");
  edtPassword = new QLineEdit(this);
  edtPassword->setObjectName("edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);
  // Each typed character shows as "*".
  edtPassword->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
  edtPassword->setMinimumWidth(FieldMinWidth);

  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  // Neither button is auto-default: otherwise Enter in the password field would also press a
  // button through the dialog's own key handling, besides the returnPressed connection below.
  btnOK->setAutoDefault(false);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);

  auto *fields = new QGridLayout;
  fields->setHorizontalSpacing(8);
  fields->setVerticalSpacing(8);
  fields->addWidget(NewLabel(this, nullptr, "Restore Path: "), 0, 0);
  fields->addWidget(edtPath, 0, 1);
  fields->addWidget(NewLabel(this, nullptr, "Owner: "), 1, 0);
  fields->addWidget(lbOwner, 1, 1);
  fields->addWidget(NewLabel(this, nullptr, "Restore From: "), 2, 0);
  fields->addWidget(lbRestoreFrom, 2, 1);
  fields->addWidget(NewLabel(this, nullptr, "Hints:"), 3, 0);
  fields->addWidget(edtPasswordHint, 3, 1);
  fields->addWidget(NewLabel(this, nullptr, "Password:"), 4, 0);
  fields->addWidget(edtPassword, 4, 1);
  fields->setColumnStretch(1, 1);

  auto *top = new QHBoxLayout;
  top->setSpacing(14);
  top->addWidget(igShow, 0, Qt::AlignTop);
  top->addLayout(fields, 1);
  QHBoxLayout *buttons = FormUtil::RightButtons({btnOK, btnCancel});
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 12);
  layout->setSpacing(14);
  layout->addLayout(top);
  layout->addLayout(buttons);
  // The height comes from the finished layout, so this has to follow the adding of all rows and
  // buttons.
  resize(ClientWidth, sizeHint().height());

  connect(btnOK, &QPushButton::clicked, this, &TfrmDecrypt::OkClick);
  connect(edtPassword, &QLineEdit::returnPressed, this, &TfrmDecrypt::OkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::finished, this, &TfrmDecrypt::Finished);
}

// Must run before each showing: it replaces the digest that OkClick compares with and drops the
// former copy's answer.
void TfrmDecrypt::prepare(const TDecryptParams &Params) {
  edtPath->setText(QString::fromStdString(Params.RestorePath));
  edtPath->setCursorPosition(0);
  lbOwner->setText(QString::fromStdString(Params.OwnerName));
  lbRestoreFrom->setText(QString::fromStdString(Params.RestoreFromName));
  edtPasswordHint->setText(QString::fromStdString(Params.PasswordHint));
  edtPassword->clear();
  TMyIcon &icons = TMyIcon::Global();
  const int icon = Params.IsFile ? icons.getIconByFileExt(Params.RestorePath)
                                 : icons.getOwnIcon(TOwnIcon::Folder);
  igShow->setPixmap(LargePixmap(icons.getIcon(icon)));
  PasswordMD5 = Params.PasswordMD5;
  Answer.clear();
  setResult(QDialog::Rejected);
}

std::string TfrmDecrypt::getPassword(const TDecryptParams &Params) {
  prepare(Params);
  exec();
  // exec returns after Finished has stored the answer. A moved-from string has unspecified
  // contents, so the explicit clear is what leaves no password behind; getAnswer is therefore
  // empty after this call.
  std::string answer = std::move(Answer);
  Answer.clear();
  return answer;
}

void TfrmDecrypt::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  setResult(QDialog::Rejected);
  FormUtil::SetFocuse(edtPassword);
}

void TfrmDecrypt::OkClick() {
  // The digest is hex: its case does not matter.
  const std::string typed = MyEncrypt::EncodeMD5String(edtPassword->text().toStdString());
  // On a mismatch the typed text stays, focused and selected, so that the next keystroke replaces
  // it.
  if (!MyString::SameTextNoCase(typed, PasswordMD5)) {
    MyMessageBox::ShowWarnning(this, IncorrectText);
    FormUtil::SetFocuse(edtPassword);
    edtPassword->selectAll();
    return;
  }
  accept();
}

// The text is read before the field is cleared; the other order would answer every OK with an
// empty password.
void TfrmDecrypt::Finished(int Result) {
  Answer = Result == QDialog::Accepted ? edtPassword->text().toStdString() : std::string();
  edtPassword->clear();
}

} // namespace vm
