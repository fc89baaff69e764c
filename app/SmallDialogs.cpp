/*
 * Builds a confirmation window that can be asked again and again: getIsRemove resets names and
 * tick box, then runs it, and getIsDelete reads the box afterwards. The box keeps its state after
 * "No" too, so callers must check the answer of getIsRemove first.
 */
#include "app/SmallDialogs.h"

#include "backup/model/ui/BackupDialogHooks.h"
#include "foundation/ui/FormUtil.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vm {

TfrmBackupDelete::TfrmBackupDelete(QWidget *parent) : QDialog(parent) {
  setObjectName("frmBackupDelete");
  setWindowTitle("Confirm");
  auto *text = new QLabel("Are you sure to remove?", this);
  lbRemoveNames = new QLabel(this);
  lbRemoveNames->setObjectName("lbRemoveNames");
  // Plain text keeps Qt from reading a name with tags in it as rich text.
  lbRemoveNames->setTextFormat(Qt::PlainText);
  ChkIsDelete = new QCheckBox("Also delete backuped files", this);
  ChkIsDelete->setObjectName("ChkIsDelete");
  btnYes = new QPushButton("Yes", this);
  btnYes->setObjectName("btnYes");
  btnNo = new QPushButton("No", this);
  btnNo->setObjectName("btnNo");
  // Otherwise "No" would become the default button whenever it has the focus.
  btnNo->setAutoDefault(false);
  connect(btnYes, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
  btnYes->setDefault(true);
  auto *layout = new QVBoxLayout(this);
  // Lets the window follow its content as the name list grows, shrinks or hides.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->setSpacing(10);
  layout->addWidget(text);
  layout->addWidget(lbRemoveNames);
  layout->addWidget(ChkIsDelete);
  layout->addLayout(FormUtil::RightButtons({btnYes, btnNo}));
}

void TfrmBackupDelete::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Repeated on each show, since the last run may have left the focus elsewhere.
  FormUtil::SetFocuse(btnYes);
}

bool TfrmBackupDelete::getIsRemove(bool IsDeleteOffered, const QStringList &Names) {
  lbRemoveNames->setText(Names.join('\n'));
  lbRemoveNames->setVisible(!Names.isEmpty());
  ChkIsDelete->setEnabled(IsDeleteOffered);
  ChkIsDelete->setChecked(IsDeleteOffered);
  return MyBackupDialogs::Run(*this);
}

bool TfrmBackupDelete::getIsDelete() const {
  return ChkIsDelete->isEnabled() && ChkIsDelete->isChecked();
}

} // namespace vm
