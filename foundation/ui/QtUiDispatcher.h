#pragma once
// Binds the UI change queue to the Qt event loop: posted work runs as a
// queued call on the thread of the receiver (the UI thread).

#include "foundation/UiDispatcher.h"

#include <QObject>
#include <QPointer>

namespace vm {

class TQtUiDispatcher final : public TUiDispatcher {
public:
  explicit TQtUiDispatcher(QObject *receiver) : Receiver(receiver) {}
  void Post(std::function<void()> work) override;

private:
  QPointer<QObject> Receiver;
};

} // namespace vm
