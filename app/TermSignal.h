#pragma once
// Turns SIGTERM, SIGINT and SIGHUP (the session ending, a service manager
// stopping us) into a Qt signal on the UI thread, so the program ends
// through its ordinary exit path.

#include <QObject>

class QSocketNotifier;

namespace vm {

class TTermSignalWatcher : public QObject {
  Q_OBJECT
public:
  explicit TTermSignalWatcher(QObject *parent = nullptr);
  ~TTermSignalWatcher() override;

signals:
  void Terminating();

private:
  static void OnSignal(int);
  QSocketNotifier *Notifier = nullptr;
};

} // namespace vm
