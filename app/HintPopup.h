#pragma once
// What the program's pop-up notices share: a small borderless window that
// stays on top without taking the focus, a framed body with a bold title
// and a close button ("X", or Escape), and a close timer that stops while
// the mouse rests on the window and starts again when it leaves.

#include <QWidget>

class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace vm {

class HintPlace {
public:
  // Where a window of that size sits in the bottom-right corner.
  static QPoint getBottomRight(const QSize &Size, const QRect &Available);
  // Moves the window there on its screen (the primary one before it has one).
  static void MoveToBottomRight(QWidget *Form);
};

class THintPopup : public QWidget {
public:
  // A label that shows its text as it is, never as markup.
  static QLabel *NewLabel(QWidget *Parent, const char *Name, const QString &Text = {});

  // What the timer does when the time is up.
  void CloseByTimer();

  QLabel *lbTitle = nullptr;
  QToolButton *tbnClose = nullptr;
  QTimer *tmrClose = nullptr;

protected:
  THintPopup(QWidget *Parent, const char *Name, int CloseTimeMs);
  // Shows the window in front and starts its time.
  void ShowNotice();
  void enterEvent(QEnterEvent *Event) override;
  void leaveEvent(QEvent *Event) override;

  // The framed body, below the title row.
  QFrame *Frame = nullptr;
  QVBoxLayout *Body = nullptr;
};

} // namespace vm
