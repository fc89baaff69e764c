/*
 * Places a borderless notice in the bottom-right corner of the screen's free area and closes it
 * after a set time. A derived class fills Body and calls ShowNotice, which asks TrayArea for the
 * icon's rectangle, has HintPlace find a spot, shows the window and starts tmrClose. The enter and
 * leave events stop and restart that same timer, so it restarts in full rather than resuming. The
 * close button and the timeout both end in close().
 */
#include "app/HintPopup.h"

#include "foundation/ui/FormUtil.h"

#include <QEnterEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm {

// QRect's right() and bottom() name the last pixel inside, so 1 is added to get the edge. A
// 300x100 window in a 1920x1040 area at 0,0 goes to 1919 + 1 - 300 = 1620 and 1039 + 1 - 100 =
// 940.
QPoint HintPlace::getBottomRight(const QSize &Size, const QRect &Available) {
  return {Available.right() + 1 - Size.width(), Available.bottom() + 1 - Size.height()};
}

QPoint HintPlace::getClearOf(const QSize &Size, const QRect &Available, const QRect &Keep) {
  const QPoint corner = getBottomRight(Size, Available);
  if (Keep.isEmpty())
    return corner;
  // The corner, else above the icon, beside it, below it: the first place
  // in the free area that leaves the icon uncovered.
  const QPoint places[] = {corner,
                           {corner.x(), Keep.top() - Size.height()},
                           {Keep.left() - Size.width(), corner.y()},
                           {corner.x(), Keep.bottom() + 1}};
  for (const QPoint &at : places) {
    const QRect place(at, Size);
    if (Available.contains(place) && !place.intersects(Keep))
      return at;
  }
  // When no place fits, the corner is used even though it covers Keep.
  return corner;
}

void HintPlace::MoveToBottomRight(QWidget *Form, const QRect &Keep) {
  QScreen *screen = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return;
  Form->move(getClearOf(Form->frameGeometry().size(), screen->availableGeometry(), Keep));
}

QLabel *THintPopup::NewLabel(QWidget *Parent, const char *Name, const QString &Text) {
  auto *label = new QLabel(Text, Parent);
  label->setObjectName(Name);
  label->setTextFormat(Qt::PlainText);
  return label;
}

THintPopup::THintPopup(QWidget *Parent, const char *Name, int CloseTimeMs)
    : QWidget(Parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(Name);
  setAttribute(Qt::WA_ShowWithoutActivating);

  Frame = new QFrame(this);
  Frame->setFrameShape(QFrame::Box);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(Frame);
  Body = new QVBoxLayout(Frame);
  Body->setContentsMargins(6, 4, 6, 4);

  auto *title = new QHBoxLayout;
  lbTitle = NewLabel(Frame, "lbTitle");
  QFont bold = lbTitle->font();
  bold.setBold(true);
  lbTitle->setFont(bold);
  tbnClose = new QToolButton(Frame);
  tbnClose->setObjectName("tbnClose");
  tbnClose->setText("X");
  tbnClose->setAutoRaise(true);
  title->addWidget(lbTitle, 1);
  title->addWidget(tbnClose);
  Body->addLayout(title);

  tmrClose = new QTimer(this);
  tmrClose->setObjectName("tmrClose");
  tmrClose->setSingleShot(true);
  tmrClose->setInterval(CloseTimeMs);

  connect(tbnClose, &QToolButton::clicked, this, &QWidget::close);
  connect(tmrClose, &QTimer::timeout, this, &THintPopup::CloseByTimer);
  FormUtil::BindEseClose(this);
}

void THintPopup::ShowNotice() {
  HintPlace::MoveToBottomRight(this, TrayArea ? TrayArea() : QRect());
  show();
  raise();
  tmrClose->start();
}

void THintPopup::CloseByTimer() {
  tmrClose->stop();
  close();
}

void THintPopup::enterEvent(QEnterEvent *Event) {
  tmrClose->stop();
  QWidget::enterEvent(Event);
}

void THintPopup::leaveEvent(QEvent *Event) {
  // A window that closes under the mouse can still get a leave event; the timer must not start
  // again for a hidden window.
  if (isVisible())
    tmrClose->start();
  QWidget::leaveEvent(Event);
}

} // namespace vm
