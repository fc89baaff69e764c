/*
 * Puts one yes/no question to the user and returns the answer as a bool. getIsExit clears the last
 * answer and runs the window; the Yes button goes through YesClick, which may save the "don't ask"
 * choice before it accepts, while No rejects at once. The dialog result carries the answer, so it
 * is reset both before the run and on show.
 */
#include "app/FrmExitConfirm.h"

#include "app/SettingHandle.h"
#include "backup/model/ui/BackupDialogHooks.h"
#include "foundation/MyIniFile.h"
#include "foundation/ui/FormUtil.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace vm {

TfrmExitConfirm::TfrmExitConfirm(QWidget *parent, std::string Path)
    : QDialog(parent), IniPath(Path.empty() ? MyIniFile::getIniFilePath() : std::move(Path)) {
  setObjectName(FormName);
  setWindowTitle(Caption);

  auto *icon = new QLabel(this);
  icon->setObjectName("igQuestion");
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  lbText = new QLabel(QuestionText, this);
  lbText->setObjectName("lbText");
  ChkIsShow = new QCheckBox("Don't show this message again", this);
  ChkIsShow->setObjectName("ChkIsShow");
  btnYes = new QPushButton("Yes", this);
  btnYes->setObjectName("btnYes");
  btnYes->setDefault(true);
  btnNo = new QPushButton("No", this);
  btnNo->setObjectName("btnNo");
  // With auto-default off, No does not become the default button when it gets the focus, so Enter
  // still means Yes.
  btnNo->setAutoDefault(false);

  auto *question = new QHBoxLayout;
  question->addWidget(icon, 0, Qt::AlignTop);
  question->addSpacing(8);
  question->addWidget(lbText, 1);
  QHBoxLayout *buttons = FormUtil::RightButtons({btnYes, btnNo});
  auto *layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->setSpacing(10);
  layout->addLayout(question);
  layout->addWidget(ChkIsShow);
  layout->addLayout(buttons);

  // Esc is "No", as QDialog rejects on it.
  connect(btnYes, &QPushButton::clicked, this, &TfrmExitConfirm::YesClick);
  connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmExitConfirm::prepare() { setResult(QDialog::Rejected); }

bool TfrmExitConfirm::getIsExit() {
  prepare();
  return MyBackupDialogs::Run(*this);
}

void TfrmExitConfirm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Reset here too, so that a window shown again after a Yes does not start out as accepted.
  setResult(QDialog::Rejected);
  FormUtil::SetFocuse(btnYes);
}

void TfrmExitConfirm::YesClick() {
  // The tick counts with Yes alone; No leaves the settings file untouched. The write comes before
  // accept, and an exception from it is swallowed, so a failed save does not keep the program from
  // ending.
  if (ChkIsShow->isChecked()) {
    // UpdateFile writes nothing when the settings file may not be written.
    try {
      TMyIniFile ini(IniPath);
      ini.WriteBool(FormSettingIni::Section, FormSettingIni::ShowAppExistDialog, false);
      ini.UpdateFile();
    } catch (...) {
    }
  }
  accept();
}

} // namespace vm
