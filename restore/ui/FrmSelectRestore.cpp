/*
 * Asks where one backup copy is to be restored and returns the target path as text, or an empty
 * string when the user cancels. Each getRestoreTo first runs prepare, which resets the reused
 * window, then the modal loop; closing the dialog fires Finished, which stores the Answer that
 * getRestoreTo hands out. When a child list is given, a side window is filled at once but placed
 * only after a timer fires.
 */
#include "restore/ui/FrmSelectRestore.h"

#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyMessageBox.h"
#include "restore/RestoreToChoice.h"
#include "restore/ui/FrmRestoreChildTo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vm {

namespace {

// Room around the copy's name inside its box, and between the window and
// the screen's edges.
constexpr int CopyNameMargin = 12;
constexpr int ScreenMargin = 40;
constexpr int FieldSpacing = 8;

} // namespace

TfrmSelectRestore::TfrmSelectRestore(QWidget *parent) : QDialog(parent) {
  setObjectName(FormName);
  setWindowTitle(Caption);
  setFixedSize(ClientWidth, ClientHeight);

  edtPath = new QLineEdit(this);
  edtPath->setObjectName("edtPath");
  edtPath->setReadOnly(true);
  edtPath->setFrame(false);
  // Borderless, it reads as a text on the window.
  edtPath->setStyleSheet("QLineEdit { background: transparent; }");
  edtPath->setFocusPolicy(Qt::ClickFocus);
  cbbRestoreTo = new QComboBox(this);
  cbbRestoreTo->setObjectName("cbbRestoreTo");
  cbbRestoreTo->setEditable(true);
  // Typed text stays in the edit field only and is read through currentText; pressing Enter must
  // not add it to the list.
  cbbRestoreTo->setInsertPolicy(QComboBox::NoInsert);
  // The box keeps a width based on a set number of characters, so a long path cannot push the
  // Browse button out of the fixed-size window.
  cbbRestoreTo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbbRestoreTo->setMinimumContentsLength(20);
  btnBrows = FormUtil::NewButton(this, "btnBrows", "Browse...");
  btnOK = FormUtil::NewButton(this, "btnOK", "OK");
  btnOK->setDefault(true);
  btnCancel = FormUtil::NewButton(this, "btnCancel", "Cancel");

  tmrDetails = new QTimer(this);
  tmrDetails->setObjectName("tmrDetails");
  tmrDetails->setInterval(DetailsDelay);
  tmrDetails->setSingleShot(true);

  ChildTo = new TfrmRestoreChildTo(this);

  auto *fields = new QGridLayout;
  fields->setHorizontalSpacing(FieldSpacing);
  fields->setVerticalSpacing(12);
  lbBackupCopy = new QLabel("Backup Copy:", this);
  fields->addWidget(lbBackupCopy, 0, 0);
  fields->addWidget(edtPath, 0, 1, 1, 2);
  fields->addWidget(new QLabel("Restore to:", this), 1, 0);
  fields->addWidget(cbbRestoreTo, 1, 1);
  fields->addWidget(btnBrows, 1, 2);
  fields->setColumnStretch(1, 1);
  QHBoxLayout *buttons = FormUtil::RightButtons({btnOK, btnCancel});
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 18, 14, 14);
  layout->addLayout(fields);
  layout->addStretch();
  layout->addLayout(buttons);

  connect(btnBrows, &QPushButton::clicked, this, &TfrmSelectRestore::BrowsClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmSelectRestore::OkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(tmrDetails, &QTimer::timeout, this, &TfrmSelectRestore::DetailsTimer);
  // finished comes after OK, Cancel and the title bar's close alike, so the answer and the
  // clean-up are handled in one place.
  connect(this, &QDialog::finished, this, &TfrmSelectRestore::Finished);
}

TfrmSelectRestore::~TfrmSelectRestore() = default;

// Clears what the last run left behind. Params must be set before IniRestoreToList, which reads
// the path from it, and the text before FitCopyName, which measures it.
void TfrmSelectRestore::prepare(const TShowResotreParams &NewParams) {
  Params = NewParams;
  const QString copy = QString::fromStdString(Params.OwnerPcName + " ( " + Params.RestorePath + " )");
  edtPath->setText(copy);
  edtPath->setToolTip(copy);
  // Setting the text leaves the cursor at its end, so a name too long for the field would show its
  // tail instead of its start.
  edtPath->setCursorPosition(0);
  FitCopyName();
  IniRestoreToList();
  tmrDetails->stop();
  ChildTo->hide();
  Answer.clear();
  setResult(QDialog::Rejected);
}

// The plain prepare has to run first, because it stops the timer and hides the side window that
// are set up here.
void TfrmSelectRestore::prepare(const TShowResotreParams &NewParams,
                                const std::vector<std::string> &ChildList) {
  prepare(NewParams);
  ChildTo->SetTitle(Params.RestorePath);
  ChildTo->ShowChild(ChildList);
  tmrDetails->start();
}

std::string TfrmSelectRestore::getRestoreTo(const TShowResotreParams &NewParams) {
  prepare(NewParams);
  exec();
  // Finished has already run when exec returns. The exchange also empties Answer, so no old path
  // stays behind for a later call.
  return std::exchange(Answer, {});
}

std::string TfrmSelectRestore::getRestoreTo(const TShowResotreParams &NewParams,
                                            const std::vector<std::string> &ChildList) {
  prepare(NewParams, ChildList);
  exec();
  return std::exchange(Answer, {});
}

// The window is wide enough for the copy's whole name, as far as the
// screen allows; its tool tip holds it whole in any case.
void TfrmSelectRestore::FitCopyName() {
  // With side margins of 14, a label 80 wide and a text 500 wide, this gives 14 + 80 + 8 + 500 +
  // 12 + 14 = 628. A screen with 600 usable pixels cuts that to 560. ClientWidth is applied last,
  // so it wins even on a narrower screen.
  const QMargins margins = layout()->contentsMargins();
  int wanted = margins.left() + lbBackupCopy->sizeHint().width() + FieldSpacing +
               edtPath->fontMetrics().horizontalAdvance(edtPath->text()) + CopyNameMargin +
               margins.right();
  if (const QScreen *shown = screen())
    wanted = std::min(wanted, shown->availableGeometry().width() - ScreenMargin);
  setFixedSize(std::max(ClientWidth, wanted), ClientHeight);
}

void TfrmSelectRestore::IniRestoreToList() {
  cbbRestoreTo->clear();
  for (const std::string &place : RestoreToChoiceUtil::getRestoreToList(Params.RestorePath))
    cbbRestoreTo->addItem(QString::fromStdString(place));
  cbbRestoreTo->setCurrentIndex(0);
}

void TfrmSelectRestore::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The answer starts as Cancel, whatever closes the window.
  setResult(QDialog::Rejected);
  // With the focus on OK, Enter accepts the proposed place at once.
  FormUtil::SetFocuse(btnOK);
}

// Uses ChooseFolder when one is set, else the standard folder dialog, starting from the current
// text. Cancelling or an empty result leaves the list as it was.
void TfrmSelectRestore::BrowsClick() {
  QString folder;
  const QString start = cbbRestoreTo->currentText();
  const bool isChosen =
      ChooseFolder ? ChooseFolder(this, BrowsePrompt, start, folder)
                   : MySelectFolderDialog::Select(BrowsePrompt, start, folder, this);
  if (!isChosen || folder.isEmpty())
    return;
  // A file's target is a full file path, so its name is joined to the folder: with the name
  // "a.txt", "/data" becomes "/data/a.txt" and "/" becomes "/a.txt", without a doubled slash.
  if (Params.IsFile) {
    const std::string name = RestoreToChoiceUtil::getLastName(Params.RestorePath);
    if (!name.empty()) {
      if (!folder.endsWith('/'))
        folder += '/';
      folder += QString::fromStdString(name);
    }
  }
  cbbRestoreTo->addItem(folder);
  // The new entry is the last one: added to a list of three, it gets index 3.
  cbbRestoreTo->setCurrentIndex(cbbRestoreTo->count() - 1);
}

// A target that isn't absolute keeps the dialog open with its text intact, ready to be corrected;
// only accept leads to a non-empty answer.
void TfrmSelectRestore::OkClick() {
  if (!RestoreToChoiceUtil::getIsAbsoluteTarget(cbbRestoreTo->currentText().toStdString())) {
    MyMessageBox::ShowWarnning(this, NotFullPathText);
    FormUtil::SetFocuse(cbbRestoreTo);
    return;
  }
  accept();
}

void TfrmSelectRestore::DetailsTimer() {
  tmrDetails->stop();
  // The height is taken when the timer fires, inside the modal loop, so the side window matches
  // the dialog as it then stands.
  ChildTo->resize(ChildTo->width(), height());
  ChildTo->SetIniPosition(this);
}

void TfrmSelectRestore::Finished(int Result) {
  Answer = Result == QDialog::Accepted ? cbbRestoreTo->currentText().toStdString() : std::string();
  // Stopped before the side window closes, so that a quick OK or Cancel doesn't let DetailsTimer
  // run for a dialog that is already gone from the screen.
  tmrDetails->stop();
  ChildTo->close();
}

} // namespace vm
