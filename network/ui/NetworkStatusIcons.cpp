/*
 * Maps each status to one of a few shared pictures, so several statuses look alike on purpose.
 * Views reach getIcon through getSource, which first turns an image number into a status.
 */
#include "network/ui/NetworkStatusIcons.h"

#include "foundation/ui/MyIcon.h"

#include <QApplication>
#include <QStyle>

namespace vm {

namespace {

QIcon Own(TOwnIcon Icon) {
  TMyIcon &icons = TMyIcon::Global();
  return icons.getIcon(icons.getOwnIcon(Icon));
}

// The own icon as it looks when disabled: a computer that is away.
QIcon Greyed(TOwnIcon Icon) {
  // The disabled look is drawn into a pixmap once, so the new icon appears grey even in an enabled
  // row.
  const QPixmap pixmap = Own(Icon).pixmap(TMyIcon::SmallSize, QIcon::Disabled);
  return QIcon(pixmap);
}

} // namespace

QIcon NetworkStatusIcons::getIcon(TNetworkStatusIcon Icon) {
  using I = TNetworkStatusIcon;
  // There is no default case, so a compiler can warn when a new status has no picture; a value
  // outside the list gets the empty icon below.
  switch (Icon) {
  case I::None:
    return {};
  case I::PcOffline:
  case I::NotConnected:
    return Greyed(TOwnIcon::NetworkPc);
  case I::PcOnline:
  case I::ModeLan:
  case I::Connecting:
  case I::EditionPc:
    return Own(TOwnIcon::NetworkPc);
  case I::PcServer:
  case I::ModeGroup:
    return Own(TOwnIcon::NetworkSpace);
  case I::Connected:
  case I::Success:
    return Own(TOwnIcon::Loaded);
  case I::ConnectFailed:
  case I::Failure:
    return Own(TOwnIcon::LoadedError);
  case I::Waiting:
    return Own(TOwnIcon::Waiting);
  case I::ModeConnToPc:
    return QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon);
  }
  return {};
}

std::function<QIcon(int)> NetworkStatusIcons::getSource(TNetworkImageList List) {
  // List is captured by value, as the function outlives this call.
  return [List](int Image) { return getIcon(NetworkStatusImages::getIcon(List, Image)); };
}

} // namespace vm
