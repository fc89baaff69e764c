#pragma once
// The restore pop-up: a small borderless window that stays on top in the
// bottom-right corner of the screen's available area while the main window
// is out of sight. It closes by itself after its time, unless the mouse
// rests on it. Made once and reused; a new notice replaces the shown one.

#include "app/HintApi.h"

#include <QWidget>

#include <string>

class QAction;
class QLabel;
class QTimer;
class QToolButton;

namespace vm {

class HintPlace {
public:
  // Where a window of that size sits in the bottom-right corner.
  static QPoint getBottomRight(const QSize &Size, const QRect &Available);
  // Moves the window there on its screen (the primary one before it has one).
  static void MoveToBottomRight(QWidget *Form);
};

class TfrmHint final : public QWidget {
  Q_OBJECT
public:
  explicit TfrmHint(QWidget *Parent = nullptr);
  ~TfrmHint() override;

  // The hint faces show their notices and times here from now on, until
  // the window goes.
  void Bind(THintFaceInfo &Faces);

  void ShowHint(const TShowHintParams &Params);
  void SetCloseTime(int CloseTimeMs);
  const std::string &getFilePath() const { return FilePath; }
  // What the timer does when the time is up.
  void CloseByTimer();

  QLabel *lbTitle = nullptr, *lbFileName = nullptr, *lbDestination = nullptr,
         *ilShowFile = nullptr;
  QToolButton *tbnClose = nullptr;
  QAction *tbtnExplorer = nullptr, *tbtnRun = nullptr;
  QTimer *tmrClose = nullptr;

protected:
  void enterEvent(QEnterEvent *Event) override;
  void leaveEvent(QEvent *Event) override;

private:
  void SetIcon();

  THintFaceInfo *BoundFaces = nullptr;
  std::string FilePath;
  bool IsFile = false;
};

} // namespace vm
