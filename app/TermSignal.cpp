/*
 * Carries a termination signal out of handler context into the Qt event loop. The handler writes
 * one byte to a socket pair, and a notifier on the other end wakes the loop, where Terminating is
 * emitted.
 */
#include "app/TermSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vm {

namespace {
int SignalPipe[2] = {-1, -1};
} // namespace

TTermSignalWatcher::TTermSignalWatcher(QObject *parent) : QObject(parent) {
  // On failure no handler is installed, so the three signals keep their earlier handling.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, SignalPipe) != 0)
    return;
  Notifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, this);
  connect(Notifier, &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    // Empties the non-blocking socket, so signals that pile up before the loop runs give one
    // emission.
    while (::read(SignalPipe[1], buffer, sizeof buffer) > 0) {
    }
    emit Terminating();
  });
  struct sigaction action {};
  action.sa_handler = &TTermSignalWatcher::OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    ::sigaction(sig, &action, nullptr);
}

TTermSignalWatcher::~TTermSignalWatcher() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    ::sigaction(sig, &action, nullptr);
  delete Notifier;
  Notifier = nullptr;
  for (int &fd : SignalPipe) {
    if (fd >= 0)
      ::close(fd);
    fd = -1;
  }
}

void TTermSignalWatcher::OnSignal(int) {
  char one = 1;
  [[maybe_unused]] auto ignored = ::write(SignalPipe[0], &one, 1);
}

} // namespace vm
