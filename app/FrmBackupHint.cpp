#include "app/FrmBackupHint.h"

#include "app/FrmHint.h"
#include "foundation/MyFilePath.h"
#include "foundation/MySize.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyIcon.h"

#include <QEnterEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vm {

namespace {

constexpr int HintWidth = 340;

QLabel *NewLabel(QWidget *Parent, const char *Name, const QString &Text = {}) {
  auto *label = new QLabel(Text, Parent);
  label->setObjectName(Name);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QString LastNameOf(const std::string &Path) {
  return QString::fromStdString(std::string(MyFilePath::getLastName(Path)));
}

} // namespace

TfrmBackupHint::TfrmBackupHint(QWidget *Parent)
    : QWidget(Parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmBackupHint");
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(HintWidth, ListHeight);

  auto *frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  auto *layout = new QVBoxLayout(frame);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(2);

  auto *title = new QHBoxLayout;
  lbTitle = NewLabel(frame, "lbTitle", "Backup Completed");
  QFont bold = lbTitle->font();
  bold.setBold(true);
  lbTitle->setFont(bold);
  tbnClose = new QToolButton(frame);
  tbnClose->setObjectName("tbnClose");
  tbnClose->setText("X");
  tbnClose->setAutoRaise(true);
  title->addWidget(lbTitle, 1);
  title->addWidget(tbnClose);
  layout->addLayout(title);

  auto *head = new QHBoxLayout;
  ilShowFile = new QLabel(frame);
  ilShowFile->setObjectName("ilShowFile");
  ilShowFile->setFixedSize(TMyIcon::LargeSize, TMyIcon::LargeSize);
  auto *texts = new QGridLayout;
  texts->addWidget(NewLabel(frame, "lbBackupToTitle", "Backup to:"), 0, 0);
  lbBackupTo = NewLabel(frame, "lbBackupTo");
  texts->addWidget(lbBackupTo, 0, 1);
  texts->addWidget(NewLabel(frame, "lbFileNameTitle", "My Files:"), 1, 0);
  lbFileName = NewLabel(frame, "lbFileName");
  texts->addWidget(lbFileName, 1, 1);
  texts->setColumnStretch(1, 1);
  head->addWidget(ilShowFile, 0, Qt::AlignTop);
  head->addLayout(texts, 1);
  layout->addLayout(head);

  plBackupFiles = new QWidget(frame);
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
  lvFileBackup->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  lvFileBackup->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  lbBackupFiles = NewLabel(plBackupFiles, "lbBackupFiles");
  files->addWidget(lvFileBackup, 1);
  files->addWidget(lbBackupFiles);
  layout->addWidget(plBackupFiles, 1);

  btnShowLog = new QPushButton("Show Logs", frame);
  btnShowLog->setObjectName("btnShowLog");
  btnShowLog->setVisible(false);

  tmrClose = new QTimer(this);
  tmrClose->setObjectName("tmrClose");
  tmrClose->setSingleShot(true);
  tmrClose->setInterval(CloseTimeMs);

  connect(tbnClose, &QToolButton::clicked, this, &QWidget::close);
  connect(btnShowLog, &QPushButton::clicked, this, &TfrmBackupHint::btnShowLogClick);
  connect(lvFileBackup, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem *Row) { RowDoubleClicked(Row); });
  connect(tmrClose, &QTimer::timeout, this, &TfrmBackupHint::CloseByTimer);
  FormUtil::BindEseClose(this);
}

void TfrmBackupHint::ShowBackupCompleted(const THintParams &Params) {
  DesItemID = Params.DesItemID;
  BackupPath = Params.BackupPath;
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
  HintPlace::MoveToBottomRight(this);
  show();
  raise();
  tmrClose->start();
}

void TfrmBackupHint::FillFiles(const std::vector<std::string> &Files) {
  lvFileBackup->clear();
  TMyIcon &icons = TMyIcon::Global();
  const QIcon loaded = icons.getIcon(icons.getOwnIcon(TOwnIcon::Loaded));
  const size_t count = std::min<size_t>(Files.size(), MaxListedFiles);
  for (size_t i = 0; i < count; ++i) {
    const std::string &path = Files[i];
    auto *row = new QTreeWidgetItem(lvFileBackup);
    row->setText(0, LastNameOf(path));
    row->setIcon(0, icons.getIcon(icons.getIconByFilePath(path)));
    row->setIcon(1, loaded);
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
  if (path.isEmpty())
    btnShowLog->click();
  else
    MyExplore::OpenFolder(path.toStdString());
}

void TfrmBackupHint::btnShowLogClick() {
  try {
    if (OpenBackupLog)
      OpenBackupLog(DesItemID, BackupPath);
  } catch (...) {
  }
}

void TfrmBackupHint::CloseByTimer() {
  tmrClose->stop();
  close();
}

void TfrmBackupHint::enterEvent(QEnterEvent *Event) {
  tmrClose->stop();
  QWidget::enterEvent(Event);
}

void TfrmBackupHint::leaveEvent(QEvent *Event) {
  if (isVisible())
    tmrClose->start();
  QWidget::leaveEvent(Event);
}

} // namespace vm
