#include "backup/model/ui/BackupIndicators.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace vm {

TBackupToolbarBinder::TBackupToolbarBinder(TMyBackupFaceInfo &views,
                                           TBackupToolbarActions actions)
    : Views(views), Actions(actions) {
  Views.AddListener(this);
  ToolbarChanged();
}

TBackupToolbarBinder::~TBackupToolbarBinder() { Views.RemoveListener(this); }

void TBackupToolbarBinder::ToolbarChanged() { Apply(Views.Toolbar, Actions); }

void TBackupToolbarBinder::Apply(const TBackupToolbarState &bar,
                                 const TBackupToolbarActions &a) {
  // Every button keeps its place on the bar: one whose command does not
  // apply now is disabled where it stands, never hidden, so that a click
  // lands on the button that was aimed at.
  auto enable = [](QAction *action, bool enabled) {
    if (action)
      action->setEnabled(enabled);
  };
  const bool run = a.IsRunCommandsConnected;
  enable(a.tbtnBackupAll, run && bar.IsBackupAllVisible);
  // Only while a job runs.
  enable(a.tbtnBackupStop, run && bar.IsBackupStopVisible && bar.IsBackupStopEnabled);
  enable(a.tbtnBackupStart, run && bar.IsBackupStartVisible);
  enable(a.tbtnBackupExpandAll, bar.IsExpandAllEnabled);
  enable(a.tbtnBackupCollapse, bar.IsCollapseEnabled);
  enable(a.tbtnBackupSelected, bar.IsBackupSelectedEnabled);
  enable(a.tbtnBackupRemove, bar.IsRemoveEnabled);
  enable(a.tbtnBackupOptions, bar.IsOptionsEnabled);
  enable(a.tbtnBackupShowLog, bar.IsShowLogEnabled);
  enable(a.tbtnBackupExplorer, bar.IsExplorerEnabled);
  if (a.tbtnBackupSpeed) {
    a.tbtnBackupSpeed->setText(QString::fromStdString(bar.SpeedCaption));
    a.tbtnBackupSpeed->setToolTip(QString::fromStdString(bar.SpeedHint));
  }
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
  // A load still running after 1.5 seconds shows the busy bar, once.
  tmrProgress = new QTimer(this);
  tmrProgress->setInterval(ProgressDelayMs);
  tmrProgress->setSingleShot(true);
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
  Views.BackupLog.IsProgressTimerOn = false;
  Views.BackupLog.IsProgressVisible = true;
  Views.BackupLog.IsProgressNormalStyle = false;
  pbProgress->setRange(0, 0);
  pbProgress->setVisible(true);
}

} // namespace vm
