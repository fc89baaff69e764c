#pragma once
// One running copy per program data folder. The copy that holds the lock
// file ("vaultmoor.lock" in the data folder) also listens on a local socket
// named after the window class "Tarnwhisk"; a later start sends it the
// show-yourself message there and ends.
//
// The socket name is abstract, so anybody could take it first: a later
// start talks only to a listener of its own user (SO_PEERCRED), and the
// listener answers only peers of its user. The listener serves a bounded
// number of peers at once, each with a short deadline, so silent
// connections cannot make the running copy unreachable. While the copy
// exits it answers "exiting" instead: the later start then waits for the
// lock and becomes the running copy itself.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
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
  static constexpr const char *ShownAnswer = "ok";
  static constexpr const char *ExitingAnswer = "exiting";
  // The longest an exit takes (its watchdog's 12 s) and some room.
  static constexpr std::chrono::milliseconds ExitPatience{15000};
  // Peers served at once, and how long each may take to send its line.
  static constexpr size_t MaxPendingPeers = 8;
  static constexpr std::chrono::milliseconds PeerDeadline{500};

  explicit TSingleInstance(std::string dataFolder);
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance &) = delete;
  TSingleInstance &operator=(const TSingleInstance &) = delete;

  // Takes the lock, or hands the show-yourself message to the copy that
  // has it, waiting up to `patience` for that copy to answer. A copy that
  // answers that it is exiting is waited for up to `exitPatience` more.
  TStartKind Acquire(std::chrono::milliseconds patience,
                     std::chrono::milliseconds exitPatience = ExitPatience);

  // Primary only: from now on every show-yourself message calls onShow on
  // the listener thread. Messages that came earlier are answered now.
  void Listen(std::function<void()> onShow);
  // From now on later starts are told to wait for the lock; onAsked runs
  // on the listener thread for each of them.
  void SetExiting(std::function<void()> onAsked = {});
  // Ends the listener and closes its socket; no callback runs after this
  // returns.
  void StopListening();

  const std::string &SocketName() const { return Name; }

private:
  enum class TAnswer { None, Shown, Exiting };
  bool TryLock();
  TAnswer SendShow();
  void ListenLoop();
  void Answer(int client, const std::string &line);

  std::string DataFolder;
  std::string Name;
  int LockFd = -1;
  int ListenFd = -1;
  int StopFd = -1;
  std::function<void()> OnShow;
  std::mutex ExitingLock;
  bool IsExiting = false;
  std::function<void()> OnAskedWhileExiting;
  std::thread Listener;
};

} // namespace vm
