#pragma once
// The backup tool bar and the backup-log window's status line, following
// the state that the backup faces keep. The commands leave as signals; the
// page that owns the bar connects them to the operations.

#include "backup/model/MyBackupFaceInfo.h"

#include <QToolBar>
#include <QWidget>

class QAction;
class QLabel;
class QProgressBar;
class QTimer;
class QFrame;

namespace vm {

class TBackupToolbar final : public QToolBar, private TBackupStateListener {
  Q_OBJECT
public:
  explicit TBackupToolbar(TMyBackupFaceInfo &views, QWidget *parent = nullptr);
  ~TBackupToolbar() override;

  QAction *tbtnBackupOptions = nullptr;
  QAction *tbtnBackupSelected = nullptr;
  QAction *tbtnJobSetSplit = nullptr;
  QAction *tbtnBackupAdd = nullptr;
  QAction *tbtnBackupAll = nullptr;
  QAction *tbtnBackupStop = nullptr;
  QAction *tbtnBackupStart = nullptr;
  QAction *tbtnBackupRemove = nullptr;
  QAction *tbtnBackupExplorer = nullptr;
  QAction *tbtnBackupSpeed = nullptr;
  QAction *tbtnBackupCollapse = nullptr;
  QAction *tbtnBackupExpandAll = nullptr;
  QAction *tbtnBackupShowLog = nullptr;

  // Brings every button to the state kept in the views.
  void ToolbarChanged() override;

private:
  TMyBackupFaceInfo &Views;
};

class TBackupLogStatus final : public QWidget, private TBackupStateListener {
  Q_OBJECT
public:
  explicit TBackupLogStatus(TMyBackupFaceInfo &views, QWidget *parent = nullptr);
  ~TBackupLogStatus() override;

  QFrame *plStatus = nullptr;
  QLabel *lbStatus = nullptr;
  QProgressBar *pbProgress = nullptr;
  QTimer *tmrProgress = nullptr;

  void LogStateChanged() override;

signals:
  // The log window is to close.
  void CloseRequested();

private:
  void ProgressTick();

  TMyBackupFaceInfo &Views;
};

} // namespace vm
