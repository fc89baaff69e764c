/*
 * Surrounds a discovery with recorders, so that a test can steer it and read what it asked for as
 * plain strings. TModeDiscoveryBench owns the model, the timings and the recorders, and its Setup
 * method bundles them for the discovery under test. The test steers through the atomics in Run and
 * through IsRun, and reads back with the Seen methods and Logged. Each recorder appends under its
 * own lock and hands out copies, so a test can look while another thread is still recording. The
 * bench has to outlive what it sets up, because the callbacks in the setup point back to it.
 */
#pragma once
// What the tests of the group-directory and direct-connection discovery
// share: a run loop's parts that record the pings asked for, events and a
// status post that record what they are given, and the setup over them.

#include "network/EditionNotices.h"
#include "network/LineLog.h"
#include "network/ModeDiscovery.h"
#include "network/TcpSocket.h"
#include "tests/network/NetworkTestSupport.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm::test {

class TRecordingFacePost final : public TNetworkFacePost {
public:
  void Post(TNetworkFace Face) override {
    std::lock_guard guard(Lock);
    Faces.push_back(std::move(Face));
  }
  // The copy is made under the lock, so the caller can walk it while Post goes on adding.
  std::vector<TNetworkFace> Seen() {
    std::lock_guard guard(Lock);
    return Faces;
  }
  // The values of every face of that name, in order.
  std::vector<std::vector<std::string>> ValuesOf(const std::string &Name) {
    std::vector<std::vector<std::string>> values;
    // Seen takes the lock for this loop; taking it here as well would deadlock, as std::mutex is
    // not recursive.
    for (const TNetworkFace &face : Seen())
      if (face.Name == Name)
        values.push_back(face.Values);
    return values;
  }

private:
  std::mutex Lock;
  std::vector<TNetworkFace> Faces;
};

// Turns each event into one line with its arguments separated by blanks, so AddNetPc("BBBBBBBB",
// "b") becomes "add BBBBBBBB b". A test can then compare kinds, arguments and order in one list.
class TRecordingModeEvents final : public TModeDiscoveryEvents {
public:
  void AddNetPc(const std::string &PcID, const std::string &PcName) override {
    Add("add " + PcID + " " + PcName);
  }
  void AccountNotExist(const std::string &GroupName, const std::string &Password) override {
    Add("account not exist " + GroupName + " " + Password);
  }
  void PasswordError(const std::string &GroupName) override { Add("password error " + GroupName); }
  void CloudIDError() override { Add("cloud ID error"); }
  void RestartNetwork() override {
    // Counted before it is recorded, so a test that finds "restart" in Seen also finds the count
    // raised.
    ++RestartCount;
    Add("restart");
  }
  void ShowErrorBox(const std::string &Text) override { Add("error box " + Text); }
  void ShowWarningBox(const std::string &Text) override { Add("warning box " + Text); }

  std::vector<std::string> Seen() {
    std::lock_guard guard(Lock);
    return Events;
  }
  std::atomic<int> RestartCount{0};

private:
  void Add(std::string Event) {
    std::lock_guard guard(Lock);
    Events.push_back(std::move(Event));
  }
  std::mutex Lock;
  std::vector<std::string> Events;
};

// The run loop's parts as a discovery sees them: the group link's state
// is set by the test, pings are recorded.
class TPingRecordingRunParts final : public TNetworkRunParts {
public:
  // Atomic because a test may change these while a discovery reads them. BeServer and the two
  // lost-connection calls below leave them alone; only an accepted join sets one, IsConnServer.
  std::atomic<bool> IsConnServer{false};
  std::atomic<bool> IsBeServer{false};
  std::atomic<int> ClientCount{0};
  std::atomic<bool> TakesJoin{false};
  // Read without a lock, so it must be set before a discovery runs.
  std::string CloudIDNumMD5;

  bool getIsConnServer() override { return IsConnServer; }
  bool getIsBeServer() override { return IsBeServer; }
  int getClientCount() override { return ClientCount; }
  void BeServer() override {}
  void ClientLostConn() override {}
  void ServerLostConn() override {}
  bool ConnectServer(std::unique_ptr<TTcpSocket> &Socket) override {
    // Recorded before the decision, so a refused join shows up too. On refusal the caller keeps
    // its socket.
    Add("join");
    if (!TakesJoin)
      return false;
    // Moved before the flag is raised: whoever sees IsConnServer true finds the socket in Joined.
    Joined = std::move(Socket);
    IsConnServer = true;
    return true;
  }
  void QueueConnectClient(const std::string &PcID) override { Add("connect client " + PcID); }
  void QueueLanPing(const std::string &PcID, const std::string &Ip,
                    const std::string &Port) override {
    Add("lan ping " + PcID + " " + Ip + ":" + Port);
  }
  void QueueInternetPing(const std::string &PcID, const std::string &LanIp,
                         const std::string &LanPort, const std::string &InternetIp,
                         const std::string &InternetPort) override {
    Add("internet ping " + PcID + " " + LanIp + ":" + LanPort + " " + InternetIp + ":" +
        InternetPort);
  }
  bool getIsContactRunning() override { return false; }
  // Timer jobs are dropped, so nothing that relies on one happens in these tests.
  void AddTimerJob(const std::string &, std::chrono::milliseconds, std::function<void()>) override {}
  void RemoveTimerJob(const std::string &) override {}
  std::string getCloudIDNumMD5() override { return CloudIDNumMD5; }
  bool getIsExistLocalBackup() override { return false; }

  std::vector<std::string> Seen() {
    std::lock_guard guard(Lock);
    return Asked;
  }
  std::unique_ptr<TTcpSocket> Joined;

private:
  void Add(std::string Line) {
    std::lock_guard guard(Lock);
    Asked.push_back(std::move(Line));
  }
  std::mutex Lock;
  std::vector<std::string> Asked;
};

// One computer's model and the parts around a discovery of it.
struct TModeDiscoveryBench {
  TModeDiscoveryBench() {
    Model.PcInfo.PcID.Set("SELF0001");
    Model.PcInfo.PcName.Set("self");
    Model.PcInfo.LanIp.Set("127.0.0.2");
    Model.PcInfo.LanPort.Set("9595");
    Model.PcInfo.InternetIp.Set("127.0.0.2");
    Model.PcInfo.InternetPort.Set("7577");
    Timings = ShortTimings();
    Timings.DirectoryRequestTimeout = 3s;
    Timings.DirectoryServerNumberInterval = 20ms;
    // An hour is far beyond the length of a test, while most other waits are milliseconds to keep
    // the tests quick.
    Timings.DirectoryHeartBeatInterval = 1h;
    Timings.RunLoopStep = 5ms;
    Timings.CountdownStep = 10ms;
    Timings.DirectRetryWait = 20ms;
    Timings.DirectLinkWait = 300ms;
    Timings.DirectErrorRestart = 50ms;
  }

  TModeDiscoverySetup Setup(std::string DirectoryUrl = {}) {
    // IsRun is read anew at each call of the lambda, so clearing it reaches a discovery already
    // under way.
    return TModeDiscoverySetup{Model,  Timings, TAddressEnvironment::System(), Run, StatusApis,
                               Events, [this] { return IsRun.load(); },        std::move(DirectoryUrl),
                               [this](const std::string &Line) {
                                 std::lock_guard guard(LogLock);
                                 DayLog.push_back(Line);
                               }};
  }
  std::vector<std::string> Logged() {
    std::lock_guard guard(LogLock);
    return DayLog;
  }

  // The order of these members matters: StatusApis is built from Faces and Model, EditionNotices
  // from StatusApis, and SocketSetup from EditionNotices and the three members before Run.
  TNetworkModel Model;
  TNetworkTimings Timings;
  TNetworkSettings Settings = LoopbackSettings();
  TLineLog LineLog;
  TPingRecordingRunParts Run;
  TRecordingFacePost Faces;
  TNetworkStatusApis StatusApis{Faces, Model.NetPcInfo};
  TEditionStatusNotices EditionNotices{StatusApis.ErrorStatus, StatusApis.EditionError};
  TSocketSetup SocketSetup{Settings, Timings, LineLog, EditionNotices};
  TRecordingModeEvents Events;
  std::atomic<bool> IsRun{true};
  std::mutex LogLock;
  std::vector<std::string> DayLog;
};

} // namespace vm::test
