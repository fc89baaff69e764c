#pragma once
// One running copy per program data folder. The copy that holds the lock
// file ("vaultmoor.lock" in the data folder) also listens on a local socket
// named after the window class "Tarnwhisk"; a later start sends it the
// show-yourself message there and ends.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace vm {

class TSingleInstance {
public:
  enum class TStartKind {
    Primary,            // this process is the running copy
    ShownRunning,       // another copy runs and was told to show itself
    RunningUnreachable, // another copy holds the lock but did not answer
    Failed,             // the lock file could not be opened
  };

  static constexpr const char *ShowMessage = "0x1400";

  explicit TSingleInstance(std::string dataFolder);
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance &) = delete;
  TSingleInstance &operator=(const TSingleInstance &) = delete;

  // Takes the lock, or hands the show-yourself message to the copy that
  // has it, waiting up to `patience` for that copy to answer.
  TStartKind Acquire(std::chrono::milliseconds patience);

  // Primary only: from now on every show-yourself message calls onShow on
  // the listener thread. Messages that came earlier are answered now.
  void Listen(std::function<void()> onShow);
  // Ends the listener; no onShow call runs after this returns.
  void StopListening();

  const std::string &SocketName() const { return Name; }

private:
  bool SendShow();
  void ListenLoop();
  void Answer(int client);

  std::string DataFolder;
  std::string Name;
  int LockFd = -1;
  int ListenFd = -1;
  int StopFd = -1;
  std::function<void()> OnShow;
  std::thread Listener;
};

} // namespace vm
