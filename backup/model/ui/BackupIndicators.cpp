#include "backup/model/ui/BackupIndicators.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace vm {

namespace {

QAction *AddButton(QToolBar *bar, const char *caption, const char *hint = nullptr) {
  QAction *action = bar->addAction(QString::fromUtf8(caption));
  if (hint)
    action->setToolTip(QString::fromUtf8(hint));
  return action;
}

} // namespace

TBackupToolbar::TBackupToolbar(TMyBackupFaceInfo &views, QWidget *parent)
    : QToolBar(parent), Views(views) {
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbtnBackupOptions = AddButton(this, "Job Settings");
  tbtnBackupSelected = AddButton(this, "Run This Job", "Run this job");
  tbtnJobSetSplit = addSeparator();
  tbtnBackupAdd = AddButton(this, "New Backup Job");
  tbtnBackupAll = AddButton(this, "Run All Jobs", "Run All Backup Jobs");
  tbtnBackupStop = AddButton(this, "Stop");
  tbtnBackupStart = AddButton(this, "Start");
  tbtnBackupRemove = AddButton(this, "Remove", "Remove this job");
  tbtnBackupExplorer = AddButton(this, "Explorer", "Explorer");
  tbtnBackupSpeed = AddButton(this, "Speed");
  tbtnBackupCollapse = AddButton(this, "Collapse", "Collapse All");
  tbtnBackupExpandAll = AddButton(this, "Expand", "Expand All");
  tbtnBackupShowLog = AddButton(this, "Logs", "Show Logs");
  // Stopping is asked once; the bar waits for the handler's answer.
  connect(tbtnBackupStop, &QAction::triggered, this,
          [this] { tbtnBackupStop->setEnabled(false); });
  connect(tbtnBackupStart, &QAction::triggered, this,
          [this] { tbtnBackupStart->setVisible(false); });
  Views.AddListener(this);
  ToolbarChanged();
}

TBackupToolbar::~TBackupToolbar() { Views.RemoveListener(this); }

void TBackupToolbar::ToolbarChanged() {
  const TBackupToolbarState &bar = Views.Toolbar;
  tbtnBackupAll->setVisible(bar.IsBackupAllVisible);
  tbtnBackupExpandAll->setEnabled(bar.IsExpandAllEnabled);
  tbtnBackupCollapse->setEnabled(bar.IsCollapseEnabled);
  tbtnBackupSelected->setEnabled(bar.IsBackupSelectedEnabled);
  tbtnBackupSelected->setVisible(bar.IsBackupSelectedEnabled);
  tbtnBackupStop->setVisible(bar.IsBackupStopVisible);
  tbtnBackupStop->setEnabled(bar.IsBackupStopEnabled);
  tbtnBackupStart->setVisible(bar.IsBackupStartVisible);
  tbtnBackupRemove->setEnabled(bar.IsRemoveEnabled);
  tbtnBackupOptions->setEnabled(bar.IsOptionsEnabled);
  tbtnBackupOptions->setVisible(bar.IsOptionsEnabled);
  tbtnJobSetSplit->setVisible(bar.IsOptionsEnabled);
  tbtnBackupShowLog->setEnabled(bar.IsShowLogEnabled);
  tbtnBackupExplorer->setEnabled(bar.IsExplorerEnabled);
  tbtnBackupSpeed->setText(QString::fromStdString(bar.SpeedCaption));
  tbtnBackupSpeed->setToolTip(QString::fromStdString(bar.SpeedHint));
}

TBackupLogStatus::TBackupLogStatus(TMyBackupFaceInfo &views, QWidget *parent)
    : QWidget(parent), Views(views) {
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  plStatus = new QFrame(this);
  auto *panel = new QHBoxLayout(plStatus);
  lbStatus = new QLabel(plStatus);
  // The status texts are plain words, never markup.
  lbStatus->setTextFormat(Qt::PlainText);
  panel->addWidget(lbStatus);
  pbProgress = new QProgressBar(this);
  pbProgress->setRange(0, 100);
  pbProgress->setTextVisible(false);
  layout->addWidget(plStatus);
  layout->addWidget(pbProgress);
  tmrProgress = new QTimer(this);
  tmrProgress->setInterval(1000);
  connect(tmrProgress, &QTimer::timeout, this, &TBackupLogStatus::ProgressTick);
  plStatus->setVisible(false);
  pbProgress->setVisible(false);
  Views.AddListener(this);
}

TBackupLogStatus::~TBackupLogStatus() { Views.RemoveListener(this); }

void TBackupLogStatus::LogStateChanged() {
  const TBackupLogState &log = Views.BackupLog;
  if (log.IsProgressTimerOn && !tmrProgress->isActive())
    tmrProgress->start();
  else if (!log.IsProgressTimerOn)
    tmrProgress->stop();
  lbStatus->setText(QString::fromStdString(log.StatusText));
  plStatus->setVisible(log.IsStatusVisible);
  pbProgress->setVisible(log.IsProgressVisible);
  if (log.IsProgressNormalStyle)
    pbProgress->setRange(0, 100);
  if (!log.IsWindowVisible) {
    // The request is used up once told; the next showing opens it again.
    Views.BackupLog.IsWindowVisible = true;
    emit CloseRequested();
  }
}

// While the log loads, the bar runs as a busy marquee.
void TBackupLogStatus::ProgressTick() {
  Views.BackupLog.IsProgressVisible = true;
  Views.BackupLog.IsProgressNormalStyle = false;
  pbProgress->setRange(0, 0);
  pbProgress->setVisible(true);
}

} // namespace vm
