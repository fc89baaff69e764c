/*
 * Installs a change callback that copies both speed texts into the labels, and runs it once for
 * the current texts.
 */
#include "app/RefreshSpeedPanes.h"

#include <QLabel>
#include <QPointer>

namespace vm {

void BindSpeedPanes(TStatusBarSpeeds &Panes, QLabel *sbUpSpeed, QLabel *sbDownSpeed) {
  // Each turns null when its label is deleted, so a later change skips that label.
  QPointer<QLabel> up(sbUpSpeed), down(sbDownSpeed);
  Panes.OnChanged = [&Panes, up, down] {
    if (up)
      up->setText(QString::fromStdString(Panes.UpSpeed));
    if (down)
      down->setText(QString::fromStdString(Panes.DownSpeed));
  };
  Panes.OnChanged();
}

} // namespace vm
