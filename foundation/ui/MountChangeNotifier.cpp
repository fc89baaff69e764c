#include "foundation/ui/MountChangeNotifier.h"

#include <QSocketNotifier>

namespace vm {

TMountChangeNotifier::TMountChangeNotifier(QObject *parent, const std::string &MountTable)
    : QObject(parent), Watch(MountTable) {
  if (!Watch.IsOpen())
    return;
  // The table is always readable; only its POLLPRI mark tells a change.
  Notifier = new QSocketNotifier(Watch.getFd(), QSocketNotifier::Exception, this);
  connect(Notifier, &QSocketNotifier::activated, this, &TMountChangeNotifier::Changed);
}

} // namespace vm
