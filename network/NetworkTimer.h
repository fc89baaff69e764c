#pragma once
// The timer a node registers its periodic jobs with. The program hands in
// its one timer of named jobs; a test hands each node a timer of its own
// (or one it drives by hand), so jobs of scaled-down periods run without
// the program around them.

#include <chrono>
#include <functional>
#include <string>

namespace vm {

// The names of the node's timer jobs.
namespace NetworkTimerJob {
inline constexpr const char *ClientHeartBeat = "ClientHeartBeat";
inline constexpr const char *PortMapping = "PortMapping";
inline constexpr const char *RestartNetwork = "RestartNetwork";
} // namespace NetworkTimerJob

class TNetworkTimer {
public:
  using TDuration = std::chrono::milliseconds;

  virtual ~TNetworkTimer() = default;
  // What runs when an entry of that name is due.
  virtual void SetJob(const std::string &HandleType, std::function<void()> Job) = 0;
  // An entry that runs the job every Interval, first one interval from now.
  virtual void AddTimer(const std::string &HandleType, TDuration Interval) = 0;
  // Removes the entry; once it returns the job no longer runs.
  virtual void RemoveTimer(const std::string &HandleType) = 0;
};

} // namespace vm
