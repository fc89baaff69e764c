#pragma once
// What the network tests share: a computer on loopback with short times,
// its own timer and links that record what they are asked, the network
// operations over recording parts, and a sink that keeps what the line
// logs are given.

#include "network/EditionNotices.h"
#include "network/LineLog.h"
#include "network/NetworkNodeLinks.h"
#include "network/NetworkOps.h"
#include "network/NetworkSettings.h"
#include "network/NetworkTimings.h"
#include "network/TcpSocket.h"
#include "network/UdpSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <utility>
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
  timings.OwnerOnlineWait = 300ms;
  timings.OwnerOnlineStep = 10ms;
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

// A timer of one node: its own thread runs each entry's job at the
// entry's period, in milliseconds; RunNow runs a job on the caller's
// thread.
class TTestTimer final : public TNetworkTimer {
public:
  TTestTimer() : Worker([this] { Run(); }) {}
  ~TTestTimer() override {
    {
      std::lock_guard guard(Lock);
      IsStopping = true;
    }
    Changed.notify_all();
    Worker.join();
  }

  void SetJob(const std::string &name, std::function<void()> job) override {
    std::lock_guard guard(Lock);
    Jobs[name] = std::move(job);
  }
  void AddTimer(const std::string &name, TDuration interval) override {
    std::lock_guard guard(Lock);
    Entries[name] = {interval, TSteady::now() + interval};
    Changed.notify_all();
  }
  // Returns once a run of that job has ended.
  void RemoveTimer(const std::string &name) override {
    std::unique_lock lock(Lock);
    Entries.erase(name);
    Changed.wait(lock, [&] { return Running != name; });
  }
  bool HasTimer(const std::string &name) {
    std::lock_guard guard(Lock);
    return Entries.count(name) != 0;
  }
  // The job of an entry that exists; false when there is none.
  bool RunNow(const std::string &name) {
    std::function<void()> job;
    {
      std::lock_guard guard(Lock);
      if (!Entries.count(name) || !Jobs.count(name))
        return false;
      job = Jobs[name];
    }
    job();
    return true;
  }

private:
  using TSteady = std::chrono::steady_clock;
  struct TEntry {
    TDuration Interval;
    TSteady::time_point Due;
  };

  void Run() {
    std::unique_lock lock(Lock);
    while (!IsStopping) {
      auto next = TSteady::now() + 1h;
      std::string due;
      for (auto &[name, entry] : Entries) {
        if (entry.Due <= TSteady::now() && due.empty())
          due = name;
        next = std::min(next, entry.Due);
      }
      if (due.empty()) {
        Changed.wait_until(lock, next);
        continue;
      }
      Entries[due].Due = TSteady::now() + Entries[due].Interval;
      auto job = Jobs[due];
      Running = due;
      lock.unlock();
      if (job)
        job();
      lock.lock();
      Running.clear();
      Changed.notify_all();
    }
  }

  std::mutex Lock;
  std::condition_variable Changed;
  std::map<std::string, std::function<void()>> Jobs;
  std::map<std::string, TEntry> Entries;
  std::string Running;
  bool IsStopping = false;
  std::thread Worker;
};

// Where the network operations' steps after the model go, recorded in one
// journal in the order they come: "face <name> <values>", "store <call>
// <values>", "backup|restore|cloud <call> <values>", "ask <question>",
// and "restart" from the links that watch restarts.
// Values are joined by ",". Mark, when set, is appended to every line as
// " |<mark>", so a test sees what the model held at each step.
class TRecordingOutlets final : public TNetworkFacePost,
                                public TNetworkStore,
                                public TNetworkPcBackupEvents,
                                public TNetworkPcRestoreEvents,
                                public TNetworkPcCloudEvents,
                                public TNetworkAskUser {
public:
  // ---- the views
  void Post(TNetworkFace face) override {
    std::lock_guard guard(Lock);
    Posted.push_back(face);
    AddLocked("face " + face.Name, face.Values);
  }
  // ---- the store
  void SetMyPcInfo(const TMyPcInfoSetParams &p) override {
    Add("store SetMyPcInfo", {p.PcID, p.PcName, p.LanIp, p.LanPort, p.InternetPort});
  }
  void SetLanPort(const std::string &port) override { Add("store SetLanPort", {port}); }
  void SetInternetPort(const std::string &port) override { Add("store SetInternetPort", {port}); }
  void AddNetPc(const std::string &pcID, const std::string &pcName) override {
    Add("store AddNetPc", {pcID, pcName});
  }
  void SetNetPcSocket(const std::string &pcID, const std::string &ip, const std::string &port,
                      bool isLanConn) override {
    Add("store SetNetPcSocket", {pcID, ip, port, NetworkFace::Flag(isLanConn)});
  }
  void SetPortMap(bool isPortMap) override {
    Add("store SetPortMap", {NetworkFace::Flag(isPortMap)});
  }
  void AddGroup(const std::string &group, const std::string &password) override {
    Add("store AddGroup", {group, password});
  }
  void SetGroupPassword(const std::string &group, const std::string &password) override {
    Add("store SetGroupPassword", {group, password});
  }
  void RemoveGroup(const std::string &group) override { Add("store RemoveGroup", {group}); }
  void AddPcConn(const std::string &domain, const std::string &port) override {
    Add("store AddPcConn", {domain, port});
  }
  void RemovePcConn(const std::string &domain, const std::string &port) override {
    Add("store RemovePcConn", {domain, port});
  }
  void SetNetworkMode(const std::string &type, const std::string &value1,
                      const std::string &value2) override {
    Add("store SetNetworkMode", {type, value1, value2});
  }
  // ---- the reactions
  void SetNetworkPcIsOnline(const std::string &pcID, bool isOnline) override {
    Add("backup SetNetworkPcIsOnline", {pcID, NetworkFace::Flag(isOnline)});
  }
  void PcOnlineBackup(const std::string &pcID) override { Add("backup PcOnlineBackup", {pcID}); }
  void LocalOnlineBackup() override { Add("backup LocalOnlineBackup", {}); }
  void SetPcOnline(const std::string &pcID, bool isOnline) override {
    Add("restore SetPcOnline", {pcID, NetworkFace::Flag(isOnline)});
  }
  void CheckPcOnlineRestore(const std::string &pcID) override {
    Add("restore CheckPcOnlineRestore", {pcID});
  }
  void SetPcOffline(const std::string &pcID) override { Add("restore SetPcOffline", {pcID}); }
  void PcOnline(const std::string &pcID) override { Add("cloud PcOnline", {pcID}); }
  // ---- the user
  bool AskYesNo(const std::string &question) override {
    Add("ask " + question, {});
    return Answer;
  }
  void ShowError(const std::string &text) override { Add("error box " + text, {}); }
  void ShowWarning(const std::string &text) override { Add("warning box " + text, {}); }

  void AddLine(const std::string &what) { Add(what, {}); }

  std::vector<std::string> Lines() {
    std::lock_guard guard(Lock);
    return Journal;
  }
  // The lines that start with `prefix`.
  std::vector<std::string> Lines(const std::string &prefix) {
    std::lock_guard guard(Lock);
    std::vector<std::string> lines;
    for (const auto &line : Journal)
      if (line.rfind(prefix, 0) == 0)
        lines.push_back(line);
    return lines;
  }
  std::vector<TNetworkFace> Faces() {
    std::lock_guard guard(Lock);
    return Posted;
  }
  size_t FaceCount(const std::string &name) {
    std::lock_guard guard(Lock);
    return std::count_if(Posted.begin(), Posted.end(),
                         [&](const TNetworkFace &face) { return face.Name == name; });
  }
  // Whether a view change of that name and those values was posted.
  bool HasFace(const TNetworkFace &face) {
    std::lock_guard guard(Lock);
    return std::find(Posted.begin(), Posted.end(), face) != Posted.end();
  }
  void Clear() {
    std::lock_guard guard(Lock);
    Journal.clear();
    Posted.clear();
  }

  bool Answer = false;
  std::function<std::string()> Mark;

private:
  void Add(const std::string &what, const std::vector<std::string> &values) {
    std::lock_guard guard(Lock);
    AddLocked(what, values);
  }
  void AddLocked(const std::string &what, const std::vector<std::string> &values) {
    std::string line = what;
    for (size_t i = 0; i < values.size(); ++i)
      line += (i == 0 ? " " : ",") + values[i];
    if (Mark)
      line += " |" + Mark();
    Journal.push_back(std::move(line));
  }

  std::mutex Lock;
  std::vector<std::string> Journal;
  std::vector<TNetworkFace> Posted;
};

// Everything a node links to, recording what it is asked.
class TTestLinks final : public TNetworkRestart,
                         public TCloudPathReader,
                         public TMobileBoxOnline,
                         public TConfirmConnectQueue,
                         public TNetworkHostInfo {
public:
  using TSteady = std::chrono::steady_clock;

  // Restarts and confirm-connect contacts are watched here.
  TNetworkNodeLinks Links() {
    return {Timer,   *this,   *this,   *this, Outlets, Outlets, {Outlets, Outlets, Outlets},
            Outlets, this, this};
  }
  // They go to the node's own run loop and contacts.
  TNetworkNodeLinks RunLinks() {
    return {Timer, *this, *this, *this, Outlets, Outlets, {Outlets, Outlets, Outlets}, Outlets};
  }

  bool getIsCloudSafe() override { return IsCloudSafe; }
  std::string getCloudIDNumMD5() override { return {}; }
  bool getIsExistLocalBackup() override { return IsExistLocalBackup; }
  std::atomic<bool> IsExistLocalBackup{false};

  void RestartNetwork() override {
    Outlets.AddLine("restart");
    std::lock_guard guard(Lock);
    Restarts.push_back(TSteady::now());
    Changed.notify_all();
  }
  std::vector<std::string> ReadCloudPathList() override {
    std::lock_guard guard(Lock);
    return CloudPaths;
  }
  void MobileDeviceOnline(const std::string &pcID) override { Note("mobile " + pcID); }
  void AddConfirmConnect(const std::string &pcID, const std::string &lanIp,
                         const std::string &lanPort, const std::string &internetIp,
                         const std::string &internetPort) override {
    Note("confirm " + pcID + " " + lanIp + ":" + lanPort + " " + internetIp + ":" + internetPort);
  }

  void SetCloudPaths(std::vector<std::string> paths) {
    std::lock_guard guard(Lock);
    CloudPaths = std::move(paths);
  }
  // The times restarts were asked at, once `count` have been or the wait is
  // up.
  std::vector<TSteady::time_point> WaitRestarts(size_t count, std::chrono::milliseconds wait) {
    std::unique_lock lock(Lock);
    Changed.wait_for(lock, wait, [&] { return Restarts.size() >= count; });
    return Restarts;
  }
  size_t RestartCount() {
    std::lock_guard guard(Lock);
    return Restarts.size();
  }
  std::vector<std::string> Notes() {
    std::lock_guard guard(Lock);
    return Noted;
  }

  // Before the timer, whose jobs may still reach it while it stops.
  TRecordingOutlets Outlets;
  TTestTimer Timer;
  std::atomic<bool> IsCloudSafe{false};

private:
  void Note(std::string text) {
    std::lock_guard guard(Lock);
    Noted.push_back(std::move(text));
  }

  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<TSteady::time_point> Restarts;
  std::vector<std::string> CloudPaths;
  std::vector<std::string> Noted;
};

// The edition notices of connections made without a node: to an error
// panel and a list of hosts of another edition, recorded.
struct TTestEditionNotices {
  TRecordingOutlets Outlets;
  TMyNetPcInfo NetPcInfo;
  TNetworkStatusApis Status{Outlets, NetPcInfo};
  TEditionStatusNotices Notices{Status.ErrorStatus, Status.EditionError};
};

// What a plain connection on loopback needs: settings, short times, a
// line log and edition notices; Connect opens one to a port of 127.0.0.1.
struct TLoopbackSockets {
  std::unique_ptr<TTcpSocket> Connect(uint16_t Port) {
    auto socket = std::make_unique<TTcpSocket>(Setup);
    EXPECT_TRUE(socket->Connect("127.0.0.1", std::to_string(Port)));
    return socket;
  }
  // Both ends of one connection on loopback: the connecting end first,
  // then the accepted one.
  std::pair<std::unique_ptr<TTcpSocket>, std::unique_ptr<TTcpSocket>> ConnectPair() {
    TListenSocket listener;
    EXPECT_TRUE(listener.Open("127.0.0.1", "0"));
    auto connecting = Connect(listener.getPort());
    auto accepted = std::make_unique<TTcpSocket>(Setup, listener.Accept());
    return {std::move(connecting), std::move(accepted)};
  }

  TNetworkSettings Settings = LoopbackSettings();
  TNetworkTimings Timings = ShortTimings();
  TLineLog LineLog;
  TTestEditionNotices Notices;
  TSocketSetup Setup{Settings, Timings, LineLog, Notices.Notices};
};

// The network operations of one computer without a node: its own model
// and status displays over recording links.
struct TTestOps {
  TTestOps() { Model.PcInfo.PcID.Set("SELF0001"); }
  TTestLinks Links;
  TNetworkModel Model;
  TRecordingOutlets &Outlets = Links.Outlets;
  TNetworkStatusApis Status{Outlets, Model.NetPcInfo};
  TNetworkOps Ops{Model,
                  Status,
                  Outlets,
                  Outlets,
                  {Outlets, Outlets, Outlets},
                  Links,
                  Outlets,
                  Links};
};

// This test program, to run one of its disabled tests in a child.
inline std::string SelfPath() {
  char path[4096];
  const ssize_t size = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  return size > 0 ? std::string(path, static_cast<size_t>(size)) : std::string();
}

// Waits for a state no event announces; each look is cheap.
template <class TTest> bool Eventually(TTest test, std::chrono::milliseconds wait = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!test()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A UDP port nobody uses now.
inline std::string FreeUdpPort() {
  TUdpSocket probe;
  return probe.Open("0.0.0.0", "0") ? std::to_string(probe.getPort()) : std::string();
}

// A listener on 127.0.0.1 whose accept queue is full: every further
// connect to it goes unanswered.
class THangingListener {
public:
  THangingListener() {
    Full = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    IsReady = ::bind(Full, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
              ::listen(Full, 0) == 0;
    socklen_t length = sizeof address;
    ::getsockname(Full, reinterpret_cast<sockaddr *>(&address), &length);
    Port = std::to_string(ntohs(address.sin_port));
    Queued = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    IsReady = IsReady &&
              ::connect(Queued, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  }
  ~THangingListener() {
    ::close(Queued);
    ::close(Full);
  }
  THangingListener(const THangingListener &) = delete;
  THangingListener &operator=(const THangingListener &) = delete;

  bool IsReady = false;
  std::string Port;

private:
  int Full = -1;
  int Queued = -1;
};

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace vm::test
