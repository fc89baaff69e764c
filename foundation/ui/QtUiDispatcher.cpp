#include "foundation/ui/QtUiDispatcher.h"

#include <QMetaObject>

namespace vm {

void TQtUiDispatcher::Post(std::function<void()> work) {
  QObject *receiver = Receiver.data();
  if (!receiver)
    return; // the UI is gone; nothing can run the work any more
  QMetaObject::invokeMethod(receiver, std::move(work), Qt::QueuedConnection);
}

} // namespace vm
