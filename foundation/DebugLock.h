#pragma once
// The activity table: one row per live worker thread with its two newest
// activity texts and the tick of the newest, shown by the debug window.

#include "foundation/Clock.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

struct TDebugLockItem {
  uint32_t ThreadId = 0;
  std::string ThreadName;
  std::string Msg;     // the text reported before the newest one
  std::string MsgLast; // the newest text
  uint32_t LastTick = 0;
};

class TDebugLock {
public:
  explicit TDebugLock(const TClock &clock = TClock::System());
  ~TDebugLock();
  TDebugLock(const TDebugLock &) = delete;
  TDebugLock &operator=(const TDebugLock &) = delete;

  // Held by the debug window around TrackDebug; re-entrant.
  void Lock();
  void Unlock();

  void Clean();
  void AddDebug(uint32_t ThreadId, const std::string &ThreadName);
  void RemoveDebug(uint32_t ThreadId);

  // Reports of the calling thread; a thread that is not registered reports
  // into nothing.
  void Debug(const std::string &Msg);
  void Debug(const std::string &MsgType, const std::string &MsgStr);
  void DebugFile(const std::string &Msg, const std::string &FilePath);

  std::string TrackDebug();
  // Copies of the rows, taken under the lock.
  std::vector<TDebugLockItem> getItems();
  size_t Count();

  // The one table of the process; it lives until the process ends.
  static TDebugLock &Global();

private:
  const TClock &Clock;
  std::recursive_mutex FLock;
  std::vector<std::unique_ptr<TDebugLockItem>> FList;
};

// Bridges a thread to the table by the process-unique id the thread runs
// under. Linux reuses OS thread ids, so ids here come from a counter and are
// bound to the running thread when it starts.
class MyThreadDebugUtil {
public:
  static uint32_t NewThreadId();
  // The id bound to the calling thread, 0 when none.
  static uint32_t CurrentThreadId();
  static void BindCurrentThread(uint32_t ThreadId);

  static void AddDebug(uint32_t ThreadId, const std::string &ThreadName);
  static void RemoveDebug(uint32_t ThreadId);
};

} // namespace vm
