#pragma once
// What the program's pop-up notices share: a small borderless window that
// stays on top without taking the focus, a framed body with a bold title
// and a close button ("X", or Escape), and a close timer that stops while
// the mouse rests on the window and starts again when it leaves.

#include <QWidget>

#include <functional>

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
  // The bottom-right corner of Available, unless the window would cover
  // Keep (the tray icon; an empty rectangle for none): then the first
  // place inside Available just above Keep, left of it or below it.
  static QPoint getClearOf(const QSize &Size, const QRect &Available, const QRect &Keep);
  // Moves the window there on its screen (the primary one before it has
  // one), clear of Keep.
  static void MoveToBottomRight(QWidget *Form, const QRect &Keep = {});
};

class THintPopup : public QWidget {
public:
  // A label that shows its text as it is, never as markup.
  static QLabel *NewLabel(QWidget *Parent, const char *Name, const QString &Text = {});

  // What the timer does when the time is up.
  void CloseByTimer();
  // The tray icon's place on the screen, which a notice never covers
  // (an empty rectangle while it is not known).
  using TTrayArea = std::function<QRect()>;
  void SetTrayArea(TTrayArea Area) { TrayArea = std::move(Area); }

  QLabel *lbTitle = nullptr;
  QToolButton *tbnClose = nullptr;
  QTimer *tmrClose = nullptr;

protected:
  THintPopup(QWidget *Parent, const char *Name, int CloseTimeMs);
  // Shows the window in front, in the corner of its screen's free area
  // as it is now (panels come and go) and clear of the tray icon, and
  // starts its time.
  void ShowNotice();
  void enterEvent(QEnterEvent *Event) override;
  void leaveEvent(QEvent *Event) override;

  // The framed body, below the title row.
  QFrame *Frame = nullptr;
  QVBoxLayout *Body = nullptr;

private:
  TTrayArea TrayArea;
};

} // namespace vm
