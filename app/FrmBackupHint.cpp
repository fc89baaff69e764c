/*
 * Fills one reusable popup from the parameters of a finished job. The constructor lays the widgets
 * out inside the Frame and Body of THintPopup, and ShowBackupCompleted then replaces the contents
 * before it calls ShowNotice. The job's identifier and path are kept as members, because the log
 * is opened later, by a click. A double click on a row leads either to the file's folder or,
 * through the button's own signal, to that log.
 */
#include "app/FrmBackupHint.h"

#include "foundation/MyFilePath.h"
#include "foundation/MySize.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyIcon.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vm {

namespace {

constexpr int HintWidth = 340;

QString LastNameOf(const std::string &Path) {
  return QString::fromStdString(std::string(MyFilePath::getLastName(Path)));
}

} // namespace

TfrmBackupHint::TfrmBackupHint(QWidget *Parent)
    : THintPopup(Parent, "frmBackupHint", CloseTimeMs) {
  // Only the width stays as set here; ShowBackupCompleted chooses the height anew for each notice.
  setFixedSize(HintWidth, ListHeight);
  Body->setSpacing(2);
  lbTitle->setText("Backup Completed");

  auto *head = new QHBoxLayout;
  ilShowFile = new QLabel(Frame);
  ilShowFile->setObjectName("ilShowFile");
  ilShowFile->setFixedSize(TMyIcon::LargeSize, TMyIcon::LargeSize);
  auto *texts = new QGridLayout;
  texts->addWidget(NewLabel(Frame, "lbBackupToTitle", "Backup to:"), 0, 0);
  lbBackupTo = NewLabel(Frame, "lbBackupTo");
  texts->addWidget(lbBackupTo, 0, 1);
  texts->addWidget(NewLabel(Frame, "lbFileNameTitle", "My Files:"), 1, 0);
  lbFileName = NewLabel(Frame, "lbFileName");
  texts->addWidget(lbFileName, 1, 1);
  texts->setColumnStretch(1, 1);
  head->addWidget(ilShowFile, 0, Qt::AlignTop);
  head->addLayout(texts, 1);
  Body->addLayout(head);

  plBackupFiles = new QWidget(Frame);
  plBackupFiles->setObjectName("plBackupFiles");
  auto *files = new QVBoxLayout(plBackupFiles);
  files->setContentsMargins(0, 0, 0, 0);
  lvFileBackup = new QTreeWidget(plBackupFiles);
  lvFileBackup->setObjectName("lvFileBackup");
  lvFileBackup->setColumnCount(2);
  lvFileBackup->setHeaderHidden(true);
  lvFileBackup->setRootIsDecorated(false);
  lvFileBackup->setIconSize({TMyIcon::SmallSize, TMyIcon::SmallSize});
  lvFileBackup->header()->setStretchLastSection(false);
  // The name column takes up all spare width, while the icon column stays as narrow as its
  // content. For this the last section's own stretching is turned off above.
  lvFileBackup->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  lvFileBackup->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  lbBackupFiles = NewLabel(plBackupFiles, "lbBackupFiles");
  files->addWidget(lvFileBackup, 1);
  files->addWidget(lbBackupFiles);
  Body->addWidget(plBackupFiles, 1);

  btnShowLog = new QPushButton("Show Logs", Frame);
  btnShowLog->setObjectName("btnShowLog");
  // Hidden, but still used: RowDoubleClicked clicks it from code, which works on an invisible
  // button as long as it is enabled.
  btnShowLog->setVisible(false);

  connect(btnShowLog, &QPushButton::clicked, this, &TfrmBackupHint::btnShowLogClick);
  connect(lvFileBackup, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem *Row) { RowDoubleClicked(Row); });
}

void TfrmBackupHint::ShowBackupCompleted(const THintParams &Params) {
  // Kept for btnShowLogClick, so the log that opens belongs to the job shown last.
  DesItemID = Params.DesItemID;
  BackupPath = Params.BackupPath;
  // The total decides the layout, not the list: a total of 0 gives the 80 pixel notice without the
  // file panel, a total of 3 gives 180 pixels with it.
  const bool hasFiles = Params.TotalBackup >= 1;
  setFixedHeight(hasFiles ? ListHeight : ShortHeight);
  plBackupFiles->setVisible(hasFiles);
  lbTitle->setText("Backup Completed");
  TMyIcon::Global().Set32Icon(ilShowFile, BackupPath);
  lbFileName->setText(LastNameOf(BackupPath));
  lbBackupTo->setText(QString::fromStdString(Params.BackupTo));
  lbBackupFiles->setText(QString::fromStdString(MyCount::getCountStr(Params.TotalBackup) +
                                                " files has been backed up"));
  FillFiles(Params.BackupFileList);
  ShowNotice();
}

void TfrmBackupHint::FillFiles(const std::vector<std::string> &Files) {
  // Deletes the rows of the previous notice, since the window is reused.
  lvFileBackup->clear();
  TMyIcon &icons = TMyIcon::Global();
  const QIcon loaded = icons.getIcon(icons.getOwnIcon(TOwnIcon::Loaded));
  // The template argument is spelled out because the limit is an int and the size is not. With 4
  // files this gives 4 rows, with 25 it gives 10.
  const size_t count = std::min<size_t>(Files.size(), MaxListedFiles);
  for (size_t i = 0; i < count; ++i) {
    const std::string &path = Files[i];
    auto *row = new QTreeWidgetItem(lvFileBackup);
    row->setText(0, LastNameOf(path));
    row->setIcon(0, icons.getIcon(icons.getIconByFilePath(path)));
    row->setIcon(1, loaded);
    // The column shows just the last name, so the full path is stored with the row for the double
    // click.
    row->setData(0, PathRole, QString::fromStdString(path));
    row->setToolTip(0, QString::fromStdString(path));
    row->setToolTip(1, QString::fromStdString(path));
  }
  if (Files.size() == static_cast<size_t>(MaxListedFiles)) {
    auto *more = new QTreeWidgetItem(lvFileBackup);
    more->setText(0, MoreRowCaption);
    more->setData(0, PathRole, QString());
  }
}

void TfrmBackupHint::RowDoubleClicked(QTreeWidgetItem *Row) {
  if (!Row)
    return;
  const QString path = Row->data(0, PathRole).toString();
  // An empty path can't name a folder, so it serves as the mark of the row that stands for the
  // log.
  if (path.isEmpty())
    btnShowLog->click();
  else
    MyExplore::OpenFolderOrWarn(path.toStdString(), this);
}

void TfrmBackupHint::btnShowLogClick() {
  try {
    // The callback is optional; without one the click does nothing. Nothing may be thrown from
    // here, since Qt's event loop does not support exceptions leaving a slot.
    if (OpenBackupLog)
      OpenBackupLog(DesItemID, BackupPath);
  } catch (...) {
  }
}

} // namespace vm
