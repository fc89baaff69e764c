#pragma once
// The timer: one thread that wakes about once a second and runs every named
// job that is due, one after the other. Other code adds, removes and hurries
// entries by name; the jobs themselves are registered by name, so an entry
// whose job nobody registered stays in the list and runs nothing.
//
// Jobs run outside the list lock: a slow job never holds up a thread that
// adds, removes or hurries an entry. A removal from another thread waits
// until a running job of that name has returned, so after RemoveTimer the
// caller knows the job no longer runs. Due times are read from the
// monotonic clock, so moving the wall clock neither fires nor starves jobs.

#include "foundation/Clock.h"
#include "foundation/DebugThread.h"
#include "network/NetworkTimer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vm {

// The names of the timer jobs.
namespace TimerJob {
inline constexpr const char *RefreshSpeed = "RefreshSpeed";
inline constexpr const char *AotuBackup = "AotuBackup";
inline constexpr const char *BackupBusy = "BackupBusy";
inline constexpr const char *BackupIncompleted = "BackupIncompleted";
inline constexpr const char *RestoreBusy = "RestoreBusy";
inline constexpr const char *RestoreLostConn = "RestoreLostConn";
inline constexpr const char *RestoreIncompleted = "RestoreIncompleted";
inline constexpr const char *SaveXml = "SaveXml";
inline constexpr const char *SaveXmlSoon = "SaveXmlSoon";
inline constexpr const char *MarkAppRunTime = "MarkAppRunTime";
inline constexpr const char *CheckForUpdate = "CheckForUpdate";
inline constexpr const char *DownloadRarDll = "DownloadRarDll";
// The network node's own jobs.
inline constexpr const char *ClientHeartBeat = NetworkTimerJob::ClientHeartBeat;
inline constexpr const char *PortMapping = NetworkTimerJob::PortMapping;
inline constexpr const char *RestartNetwork = NetworkTimerJob::RestartNetwork;
} // namespace TimerJob

// One entry of the list.
struct TTimerDataInfo {
  TTimerDataInfo(std::string handleType, TClock::TMonotonic now)
      : HandleType(std::move(handleType)), LastTime(now) {}

  std::string HandleType;
  int SecondInterval = 0;
  // Run at the next tick, whatever the interval says.
  bool IsNowCheck = false;
  // When the job last ended, or when the entry was made.
  TClock::TMonotonic LastTime;
  // Taken out of the list; a walk that still holds it neither runs nor
  // updates it.
  bool IsRemoved = false;

  void SetSecondInterval(int seconds) { SecondInterval = seconds; }
};

using TTimerDataList = std::vector<std::shared_ptr<TTimerDataInfo>>;

// The jobs by name.
class TTimerJobList {
public:
  void SetJob(const std::string &HandleType, std::function<void()> job);
  // Empty when no job has that name.
  std::function<void()> getJob(const std::string &HandleType);

private:
  std::mutex Lock;
  std::map<std::string, std::function<void()>> Jobs;
};

class TTimerHandleThread : public TDebugThread {
public:
  static constexpr std::chrono::milliseconds TickTime{1000};

  // Created suspended, with the standing entries in its list.
  explicit TTimerHandleThread(const TClock &clock = TClock::System(),
                              std::chrono::milliseconds tickTime = TickTime);
  ~TTimerHandleThread() override;

  // The first run comes one interval after the entry was added. Names are
  // not checked for duplicates.
  void AddTimer(const std::string &HandleType, int SecondInterval);
  // Removes the first entry of that name (nothing when none). Called from
  // another thread while that job runs, it returns once the job has.
  void RemoveTimer(const std::string &HandleType);
  // The first entry of that name runs at once (the thread is woken).
  void NowCheck(const std::string &HandleType);
  void SetJob(const std::string &HandleType, std::function<void()> job);

  // One tick: visits the entries from the last added to the first and runs
  // each due job in turn. The thread calls it once a tick; tests call it
  // directly and move a manual clock instead of waiting. A job that raises
  // ends this tick's walk; the entries not yet visited wait for the next.
  void CheckTimers();

  // Copies of the entries, in list order.
  std::vector<TTimerDataInfo> getTimerData();

protected:
  void Execute() override;

private:
  void IniTimerData();
  bool IsDue(const TTimerDataInfo &data) const;
  bool IsWalkThread() const;

  const TClock &Clock;
  const std::chrono::milliseconds Tick;
  // Over the list and the running entry; never held while a job runs.
  std::mutex DataLock;
  std::condition_variable JobEnded;
  TTimerDataList TimerDataList;
  std::shared_ptr<TTimerDataInfo> RunningData;
  std::thread::id WalkThread;
  // Walks never overlap: two jobs never run at the same time.
  std::mutex WalkLock;
  TTimerJobList Jobs;
};

// The process's timer, made and freed by start-up and shut-down.
class TMyTimerHandler {
public:
  explicit TMyTimerHandler(const TClock &clock = TClock::System(),
                           std::chrono::milliseconds tickTime = TTimerHandleThread::TickTime);
  ~TMyTimerHandler();
  TMyTimerHandler(const TMyTimerHandler &) = delete;
  TMyTimerHandler &operator=(const TMyTimerHandler &) = delete;

  // Starts the thread; called once, at the end of start-up.
  void StartRun();
  // These do nothing after StopRun.
  void AddTimer(const std::string &HandleType, int SecondInterval);
  void RemoveTimer(const std::string &HandleType);
  void NowCheck(const std::string &HandleType);
  void SetJob(const std::string &HandleType, std::function<void()> job);
  // One tick now, on the calling thread.
  void CheckTimers();
  std::vector<TTimerDataInfo> getTimerData();

  // Stops and frees the thread; returns once a running job has returned.
  void StopRun();
  bool IsRun();

private:
  std::shared_ptr<TTimerHandleThread> getThread();

  std::mutex Lock;
  bool Running = true;
  std::shared_ptr<TTimerHandleThread> TimerHandleThread;
};

} // namespace vm
