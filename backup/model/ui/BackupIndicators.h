#pragma once
// The backup tool bar's buttons and the backup-log window's status line,
// following the state that the backup faces keep. The page that owns the
// bar makes its buttons and connects them to the commands.

#include "backup/model/MyBackupFaceInfo.h"

#include <QWidget>

class QAction;
class QLabel;
class QProgressBar;
class QTimer;
class QFrame;

namespace vm {

// The buttons of a backup tool bar; a missing one is skipped.
struct TBackupToolbarActions {
  QAction *tbtnBackupOptions = nullptr;
  QAction *tbtnBackupSelected = nullptr;
  QAction *tbtnBackupAll = nullptr;
  QAction *tbtnBackupStop = nullptr;
  QAction *tbtnBackupStart = nullptr;
  QAction *tbtnBackupRemove = nullptr;
  QAction *tbtnBackupExplorer = nullptr;
  QAction *tbtnBackupSpeed = nullptr;
  QAction *tbtnBackupCollapse = nullptr;
  QAction *tbtnBackupExpandAll = nullptr;
  QAction *tbtnBackupShowLog = nullptr;
  // Whether the run buttons' enabled state is set too; a bar whose run
  // commands are not connected yet keeps them disabled.
  bool IsRunCommandsConnected = true;
};

// Keeps a set of tool bar buttons at the state kept in the views.
class TBackupToolbarBinder final : private TBackupStateListener {
public:
  TBackupToolbarBinder(TMyBackupFaceInfo &views, TBackupToolbarActions actions);
  ~TBackupToolbarBinder() override;
  TBackupToolbarBinder(const TBackupToolbarBinder &) = delete;
  TBackupToolbarBinder &operator=(const TBackupToolbarBinder &) = delete;
  void ToolbarChanged() override;

  // Sets the buttons to one state: what the binder does on each change,
  // and what a bar shows while no views are bound (the default state).
  static void Apply(const TBackupToolbarState &bar, const TBackupToolbarActions &actions);

private:
  TMyBackupFaceInfo &Views;
  TBackupToolbarActions Actions;
};

class TBackupLogStatus final : public QWidget, private TBackupStateListener {
  Q_OBJECT
public:
  static constexpr int ProgressDelayMs = 1500;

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
