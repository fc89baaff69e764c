#pragma once
// "Restore File Decrypt": asks for the password of an encrypted copy before
// it is restored. OK (or Enter in the password field) takes the typed
// password only when its MD5 text is the copy's; a wrong one keeps the
// window open with "Password is incorrect.". Cancel or closing answers the
// empty text. The typed password is never logged; the field is emptied
// when the window closes. UI thread only.
//
// getPassword is prepare, then the modal window; a test prepares, shows
// the window, acts on its controls and reads getAnswer instead.

#include "restore/RestoreSelectDialogs.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vm {

class TfrmDecrypt final : public QDialog, public TRestorePasswordAsker {
public:
  static constexpr const char *FormName = "frmDecrypt";
  static constexpr const char *Caption = "Restore File Decrypt";
  static constexpr const char *IncorrectText = "Password is incorrect.";

  explicit TfrmDecrypt(QWidget *parent = nullptr);

  std::string getPassword(const TDecryptParams &Params) override;

  // Fills the window for a copy (the password field empty); the answer
  // starts as Cancel.
  void prepare(const TDecryptParams &Params);
  // The answer of the last close: the typed password after OK, else empty.
  const std::string &getAnswer() const { return Answer; }

  // ---- controls ----
  QLineEdit *edtPath = nullptr;
  QLabel *lbOwner = nullptr, *lbRestoreFrom = nullptr, *igShow = nullptr;
  QLineEdit *edtPasswordHint = nullptr, *edtPassword = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void OkClick();
  void Finished(int Result);

  std::string PasswordMD5;
  std::string Answer;
};

} // namespace vm
