#pragma once
// Signals, on the UI thread, that a file system was mounted or unmounted
// (a drive plugged in or taken out), so a window that lists drives can
// read them again.

#include "platform/MountTableWatch.h"

#include <QObject>

class QSocketNotifier;

namespace vm {

class TMountChangeNotifier final : public QObject {
  Q_OBJECT
public:
  explicit TMountChangeNotifier(QObject *parent = nullptr,
                                const std::string &MountTable = TMountTableWatch::ProcessMountTable);

signals:
  void Changed();

private:
  TMountTableWatch Watch;
  QSocketNotifier *Notifier = nullptr;
};

} // namespace vm
