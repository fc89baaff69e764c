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

TBackupToolbarBinder::TBackupToolbarBinder(TMyBackupFaceInfo &views,
                                           TBackupToolbarActions actions)
    : Views(views), Actions(actions) {
  Views.AddListener(this);
  ToolbarChanged();
}

TBackupToolbarBinder::~TBackupToolbarBinder() { Views.RemoveListener(this); }

void TBackupToolbarBinder::ToolbarChanged() {
  const TBackupToolbarState &bar = Views.Toolbar;
  auto set = [](QAction *action, bool visible, bool enabled) {
    if (!action)
      return;
    action->setVisible(visible);
    action->setEnabled(enabled);
  };
  auto show = [](QAction *action, bool visible) {
    if (action)
      action->setVisible(visible);
  };
  auto enable = [](QAction *action, bool enabled) {
    if (action)
      action->setEnabled(enabled);
  };
  const TBackupToolbarActions &a = Actions;
  show(a.tbtnBackupAll, bar.IsBackupAllVisible);
  show(a.tbtnBackupStop, bar.IsBackupStopVisible);
  show(a.tbtnBackupStart, bar.IsBackupStartVisible);
  if (a.IsRunCommandsConnected) {
    enable(a.tbtnBackupAll, true);
    enable(a.tbtnBackupStop, bar.IsBackupStopEnabled);
    enable(a.tbtnBackupStart, true);
  }
  enable(a.tbtnBackupExpandAll, bar.IsExpandAllEnabled);
  enable(a.tbtnBackupCollapse, bar.IsCollapseEnabled);
  set(a.tbtnBackupSelected, bar.IsBackupSelectedEnabled, bar.IsBackupSelectedEnabled);
  enable(a.tbtnBackupRemove, bar.IsRemoveEnabled);
  set(a.tbtnBackupOptions, bar.IsOptionsEnabled, bar.IsOptionsEnabled);
  show(a.tbtnJobSetSplit, bar.IsOptionsEnabled);
  enable(a.tbtnBackupShowLog, bar.IsShowLogEnabled);
  enable(a.tbtnBackupExplorer, bar.IsExplorerEnabled);
  if (a.tbtnBackupSpeed) {
    a.tbtnBackupSpeed->setText(QString::fromStdString(bar.SpeedCaption));
    a.tbtnBackupSpeed->setToolTip(QString::fromStdString(bar.SpeedHint));
  }
}

TBackupToolbar::TBackupToolbar(TMyBackupFaceInfo &views, QWidget *parent) : QToolBar(parent) {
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
  TBackupToolbarActions actions;
  actions.tbtnBackupOptions = tbtnBackupOptions;
  actions.tbtnBackupSelected = tbtnBackupSelected;
  actions.tbtnJobSetSplit = tbtnJobSetSplit;
  actions.tbtnBackupAll = tbtnBackupAll;
  actions.tbtnBackupStop = tbtnBackupStop;
  actions.tbtnBackupStart = tbtnBackupStart;
  actions.tbtnBackupRemove = tbtnBackupRemove;
  actions.tbtnBackupExplorer = tbtnBackupExplorer;
  actions.tbtnBackupSpeed = tbtnBackupSpeed;
  actions.tbtnBackupCollapse = tbtnBackupCollapse;
  actions.tbtnBackupExpandAll = tbtnBackupExpandAll;
  actions.tbtnBackupShowLog = tbtnBackupShowLog;
  Binder = std::make_unique<TBackupToolbarBinder>(views, actions);
}

TBackupToolbar::~TBackupToolbar() = default;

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
