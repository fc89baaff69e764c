#pragma once
// Three real programs, A (Ann), B (Bob) and C (Cid), each a computer of
// its own with its data folder, address and ports, on one of two
// networks: three loopback addresses of this machine, or three network
// namespaces on a bridge that the test makes (as root) and removes again.
// Each program runs the test driver, to which the test sends commands
// through a file, and prints its trace and the driver's lines on standard
// error.

#include "network/EgressGuard.h"
#include "tests/app/NetworkProcessSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vm::test {

// ---- the network -----------------------------------------------------------------------

enum class THostNet { Loopback, Namespaces };

inline std::string HostNetName(THostNet Net) {
  return Net == THostNet::Loopback ? "Loopback" : "Namespaces";
}

// Where the three computers live. On loopback each has an address of
// 127.0.0.0/8; in namespaces each has its own network stack, linked by a
// veth pair to a bridge in a fourth namespace, on a subnet of the range
// kept for network tests (198.18.0.0/24), which the programs' egress
// guard is told to allow.
class TThreeHostNetwork {
public:
  static constexpr int Hosts = 3;

  explicit TThreeHostNetwork(THostNet Kind) : Kind(Kind) {
    if (Kind == THostNet::Namespaces)
      MakeNamespaces();
    else
      IsReady = true;
  }
  ~TThreeHostNetwork() { RemoveNamespaces(); }
  TThreeHostNetwork(const TThreeHostNetwork &) = delete;
  TThreeHostNetwork &operator=(const TThreeHostNetwork &) = delete;

  bool getIsReady() const { return IsReady; }
  // Why the namespaces could not be made.
  const std::string &getWhy() const { return Why; }
  THostNet getKind() const { return Kind; }

  std::string Ip(int Host) const {
    return (Kind == THostNet::Loopback ? "127.0.0." : "198.18.0.") + std::to_string(Host + 2);
  }
  std::string BroadcastTarget() const {
    return Kind == THostNet::Loopback ? "127.255.255.255" : "198.18.0.255";
  }
  // The subnet the egress guard allows besides loopback; empty for none.
  std::string Subnet() const { return Kind == THostNet::Loopback ? "" : "198.18.0.0/24"; }

  // The program and arguments that run Binary with Arguments on Host.
  std::pair<std::string, std::vector<std::string>>
  Command(int Host, const std::string &Binary, const std::vector<std::string> &Arguments) const {
    if (Kind == THostNet::Loopback)
      return {Binary, Arguments};
    std::vector<std::string> all{"netns", "exec", HostSpace(Host), Binary};
    all.insert(all.end(), Arguments.begin(), Arguments.end());
    return {IpTool, all};
  }

  // Runs Work on a thread of this process inside Host's network stack
  // (the stack of the calling thread is the one a namespace switch
  // changes), and waits for it.
  void RunOnHost(int Host, const std::function<void()> &Work) const {
    if (Kind == THostNet::Loopback) {
      Work();
      return;
    }
    std::string error;
    std::thread worker([&] {
      const int fd = ::open(("/var/run/netns/" + HostSpace(Host)).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
        error = "cannot enter the namespace of host " + std::to_string(Host);
        if (fd >= 0)
          ::close(fd);
        return;
      }
      ::close(fd);
      Work();
    });
    worker.join();
    if (!error.empty())
      ADD_FAILURE() << error;
  }

private:
  std::string Prefix() const { return "vme2e" + std::to_string(::getpid()); }
  std::string HostSpace(int Host) const { return Prefix() + "-" + char('a' + Host); }
  std::string SwitchSpace() const { return Prefix() + "-sw"; }

  static int Run(const std::string &Command) {
    return std::system((Command + " >/dev/null 2>&1").c_str());
  }

  // Namespaces left by a test program that was killed before it could
  // remove its own.
  void RemoveStale() const {
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/var/run/netns", error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("vme2e", 0) != 0)
        continue;
      const int pid = std::atoi(name.c_str() + 5);
      if (pid > 0 && ::kill(pid, 0) != 0)
        Run(IpTool + " netns del " + name);
    }
  }

  void MakeNamespaces() {
    for (const char *tool : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
      if (::access(tool, X_OK) == 0) {
        IpTool = tool;
        break;
      }
    if (IpTool.empty()) {
      Why = "the ip tool is not installed";
      return;
    }
    if (::geteuid() != 0) {
      Why = "network namespaces need root";
      return;
    }
    RemoveStale();
    const std::string ip = IpTool;
    if (Run(ip + " netns add " + SwitchSpace()) != 0) {
      Why = "network namespaces cannot be made here";
      return;
    }
    Made.push_back(SwitchSpace());
    if (Run(ip + " -n " + SwitchSpace() + " link add br0 type bridge") != 0 ||
        Run(ip + " -n " + SwitchSpace() + " link set br0 up") != 0) {
      Why = "no bridge can be made in a network namespace";
      return;
    }
    for (int host = 0; host < Hosts; ++host) {
      const std::string space = HostSpace(host), port = "p" + std::to_string(host);
      if (Run(ip + " netns add " + space) != 0) {
        Why = "network namespace " + space + " cannot be made";
        return;
      }
      Made.push_back(space);
      const std::vector<std::string> steps = {
          ip + " -n " + SwitchSpace() + " link add " + port + " type veth peer name eth0 netns " +
              space,
          ip + " -n " + SwitchSpace() + " link set " + port + " master br0 up",
          ip + " -n " + space + " addr add " + Ip(host) + "/24 brd + dev eth0",
          ip + " -n " + space + " link set eth0 up",
          ip + " -n " + space + " link set lo up"};
      for (const auto &step : steps)
        if (Run(step) != 0) {
          Why = "cannot link the namespaces: " + step;
          return;
        }
    }
    // The test's own clients reach the hosts too.
    IsReady = MyEgressGuard::AllowSubnet(Subnet());
    if (!IsReady)
      Why = "the egress guard does not take " + Subnet();
  }

  void RemoveNamespaces() {
    for (auto it = Made.rbegin(); it != Made.rend(); ++it)
      Run(IpTool + " netns del " + *it);
    Made.clear();
  }

  THostNet Kind;
  bool IsReady = false;
  std::string Why;
  std::string IpTool;
  std::vector<std::string> Made;
};

// ---- the computers -------------------------------------------------------------------------

struct THost {
  std::string Name, ID, Ip;
  // Below the test's folder: the user's home, the program data folder and
  // the driver's inbox.
  std::string Root, Home, Inbox;
  std::unique_ptr<TChildProcess> Program;
  // Commands sent to the driver of the running program.
  int Commands = 0;
  // The first line of the running program's output.
  size_t FirstLine = 0;

  const std::vector<std::string> &Lines() const { return Program->Lines(); }
};

inline bool StartsWith(const std::string &Text, const std::string &Start) {
  return Text.rfind(Start, 0) == 0;
}

class TThreeComputers {
public:
  static constexpr int A = 0, B = 1, C = 2;

  TThreeComputers(THostNet Kind, const std::string &RootFolder) : Net(Kind) {
    const char *names[] = {"Ann", "Bob", "Cid"};
    const char *ids[] = {"PCAAAAA2", "PCBBBBB3", "PCCCCCC4"};
    for (int host = 0; host < 3; ++host) {
      THost &h = Hosts[host];
      h.Name = names[host];
      h.ID = ids[host];
      h.Ip = Net.Ip(host);
      h.Root = RootFolder + "/" + h.Name;
      h.Home = h.Root + "/data";
      h.Inbox = h.Root + "/inbox";
      std::filesystem::create_directories(h.Home);
    }
    // Every namespace has its ports to itself: the program's own
    // discovery port serves there.
    DiscoveryPort = Kind == THostNet::Loopback ? FreeUdpPort() : "6542";
  }

  TThreeHostNetwork Net;
  std::array<THost, 3> Hosts;
  std::string DiscoveryPort;

  THost &operator[](int Host) { return Hosts[Host]; }

  // "setting.ini" with the network's discovery port and broadcast target
  // and times scaled down; before the first start.
  void WriteSettings(int Host) {
    WriteFileText(Hosts[Host].Home + "/setting.ini",
                  "[Network]\nTimeScale=0.2\nDiscoveryPort=" + DiscoveryPort +
                      "\nBroadcastTargets=" + Net.BroadcastTarget() + "\n");
  }

  void Start(int Host) {
    THost &h = Hosts[Host];
    WriteFileText(h.Inbox, "");
    h.Commands = 0;
    std::filesystem::create_directories(h.Root + "/home");
    TChildProcess::TEnvironment environment = ProgramEnvironment(h.Root, h.Home);
    environment["VAULTMOOR_LISTEN_ADDRESS"] = h.Ip;
    // The settings file names the discovery port.
    environment["VAULTMOOR_DISCOVERY_PORT"] = "";
    if (!Net.Subnet().empty())
      environment["VAULTMOOR_EGRESS_SUBNETS"] = Net.Subnet();
    environment["QT_PLUGIN_PATH"] = VAULTMOOR_TEST_PLUGINS;
    environment["QT_QPA_GENERIC_PLUGINS"] = "vaultmoortestdriver";
    environment["VAULTMOOR_TEST_DRIVE_INBOX"] = h.Inbox;
    const auto [program, arguments] = Net.Command(Host, VAULTMOOR_BINARY, {"h"});
    h.Program = std::make_unique<TChildProcess>(program, arguments, environment);
    h.FirstLine = 0;
  }

  // Ends the program by SIGTERM; its exit code. In the sanitizer build the
  // leak checker's tracer now and then fails by itself after the program
  // has stopped cleanly; that exit counts as 0 (and says so), a leak
  // report does not.
  int Stop(int Host, std::chrono::seconds Wait = std::chrono::seconds(60)) {
    THost &h = Hosts[Host];
    h.Program->Signal(SIGTERM);
    const auto code = h.Program->WaitExit(Wait);
    if (!code)
      return -1;
    if (*code == 1 && h.Program->IsLeakCheckerFault() && HasLine(Host, "vaultmoor: stopped")) {
      std::fprintf(stderr, "%s stopped cleanly; the leak checker failed after it\n",
                   h.Name.c_str());
      return 0;
    }
    return *code;
  }

  // Looks at Test until it holds or Wait has passed, reading the running
  // programs' output between the looks.
  bool Until(const std::function<bool()> &Test, std::chrono::milliseconds Wait) {
    const auto deadline = std::chrono::steady_clock::now() + Wait;
    while (!Test()) {
      if (std::chrono::steady_clock::now() >= deadline)
        return false;
      bool isAnyRunning = false;
      for (THost &h : Hosts)
        if (h.Program && !h.Program->WaitExit(std::chrono::milliseconds(10)))
          isAnyRunning = true;
      if (!isAnyRunning)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // A line of Host's running program that Test takes, from its line From
  // on; the index of the line after it, or 0.
  size_t FindLine(int Host, const std::function<bool(const std::string &)> &Test,
                  size_t From = 0) const {
    const auto &lines = Hosts[Host].Lines();
    for (size_t i = std::max(From, Hosts[Host].FirstLine); i < lines.size(); ++i)
      if (Test(lines[i]))
        return i + 1;
    return 0;
  }
  bool HasLine(int Host, const std::string &Start, size_t From = 0) const {
    return FindLine(Host, [&](const std::string &line) { return StartsWith(line, Start); },
                    From) != 0;
  }

  // Sends a command (fields joined by tabs) to Host's driver and waits for
  // its end; false when it failed or did not end in time.
  bool Drive(int Host, const std::vector<std::string> &Fields,
             std::chrono::milliseconds Wait = std::chrono::seconds(90)) {
    THost &h = Hosts[Host];
    std::string line;
    for (const auto &field : Fields)
      line += (line.empty() ? "" : "\t") + field;
    {
      std::ofstream inbox(h.Inbox, std::ios::app | std::ios::binary);
      inbox << line << "\n";
    }
    const int number = ++h.Commands;
    const std::string done = "driver: done " + std::to_string(number);
    const std::string failed = "driver: failed " + std::to_string(number) + ":";
    bool isFailed = false;
    const bool isEnded = Until(
        [&] {
          return FindLine(Host, [&](const std::string &l) {
                   isFailed = StartsWith(l, failed);
                   return l == done || isFailed;
                 }) != 0;
        },
        Wait);
    return isEnded && !isFailed;
  }

  // The rows of Host's tree View as the driver reported them last; empty
  // before any report.
  std::vector<std::string> TreeRows(int Host, const std::string &View) const {
    return LastReport(Host, "driver tree " + View + ": ", "driver tree " + View + " listed");
  }

  // The preview window's last report, without the "driver preview "
  // start of its lines.
  std::vector<std::string> PreviewReport(int Host) const {
    return LastReport(Host, "driver preview ", "driver preview listed");
  }

  // The lines of the driver's last report that ends with the line End,
  // without their Start. The program's own lines on the same stream may
  // come between a report's lines from other threads: they are passed
  // over, while any other line of the driver ends the report.
  std::vector<std::string> LastReport(int Host, const std::string &Start,
                                      const std::string &End) const {
    const auto &lines = Hosts[Host].Lines();
    const size_t first = Hosts[Host].FirstLine;
    for (size_t i = lines.size(); i-- > first;) {
      if (lines[i] != End)
        continue;
      std::vector<std::string> report;
      for (size_t j = i; j-- > first;) {
        if (!StartsWith(lines[j], "driver"))
          continue;
        if (!StartsWith(lines[j], Start) || lines[j] == End)
          break;
        report.insert(report.begin(), lines[j].substr(Start.size()));
      }
      return report;
    }
    return {};
  }

  std::string Output(int Host) const {
    const THost &h = Hosts[Host];
    if (!h.Program)
      return {};
    std::string text = "---- " + h.Name + " ----\n";
    const auto &lines = h.Lines();
    // The last lines are the ones that tell.
    const size_t from = lines.size() > 300 ? lines.size() - 300 : 0;
    for (size_t i = from; i < lines.size(); ++i)
      text += lines[i] + "\n";
    return text;
  }
  std::string Outputs() const { return Output(A) + Output(B) + Output(C); }
};

} // namespace vm::test
