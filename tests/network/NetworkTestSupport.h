#pragma once
// What the network tests share: a computer on loopback with short times,
// and a sink that keeps what the line logs are given.

#include "network/LineLog.h"
#include "network/NetworkSettings.h"
#include "network/NetworkTimings.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace vm::test {

using namespace std::chrono_literals;

inline TNetworkSettings LoopbackSettings(const std::string &address = "127.0.0.1") {
  TNetworkSettings settings;
  settings.ListenAddress = address;
  settings.LanPort = "0";
  return settings;
}

// Short enough that a test sees every time-out run out, long enough for a
// loaded machine to answer in time.
inline TNetworkTimings ShortTimings() {
  TNetworkTimings timings;
  timings.ReadWait = 3s;
  timings.WriteWait = 3s;
  timings.ConnectLimit = 2s;
  timings.ConnResultWait = 300ms;
  timings.ConnRetryPause = 10ms;
  timings.AcceptFirstLineWait = 300ms;
  return timings;
}

class TRecordingLineSink final : public TLineLogSink {
public:
  void AddReceive(const std::string &Line) override { Add("received " + Line); }
  void AddSend(const std::string &Line) override { Add("sent " + Line); }
  std::vector<std::string> Lines() {
    std::lock_guard guard(Lock);
    return Seen;
  }

private:
  void Add(const std::string &line) {
    std::lock_guard guard(Lock);
    Seen.push_back(line);
  }
  std::mutex Lock;
  std::vector<std::string> Seen;
};

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace vm::test
