#pragma once
// Computers on loopback addresses that form groups in one test process:
// each is a whole node with its own links, on times short enough for a
// test and long enough for a loaded machine.

#include "network/NetworkNode.h"
#include "tests/network/NetworkTestSupport.h"

#include <string>
#include <vector>

namespace vm::test {

inline TNetworkTimings FormingTimings() {
  TNetworkTimings timings = ShortTimings();
  // Links live on heartbeats; a dropped link is not what these tests see.
  timings.ReadWait = 20s;
  timings.WriteWait = 5s;
  timings.HeartBeatInterval = 500ms;
  timings.BeServerWait = 500ms;
  timings.JoinServerWait = 3s;
  timings.RunLoopStep = 10ms;
  timings.RunLoopWaitOverrun = 5s;
  timings.LanSearchInterval = 1s;
  timings.ContactBusyRetry = 100ms;
  timings.MobileAnnounceDelay = 10ms;
  return timings;
}

// The links of a node whose run loop's trace goes to the journal as
// "trace <line>".
inline TNetworkNodeLinks TracedLinks(TTestLinks &links) {
  TNetworkNodeLinks traced = links.RunLinks();
  traced.Trace = [&links](const std::string &line) { links.Outlets.AddLine("trace " + line); };
  return traced;
}

struct TComputer {
  TComputer(const std::string &ip, const std::string &pcID, int startMinute,
            const std::string &discoveryPort)
      : TComputer(Settings(ip, discoveryPort), pcID, startMinute) {}
  TComputer(TNetworkSettings settings, const std::string &pcID, int startMinute)
      : Node(std::move(settings), TracedLinks(Links), FormingTimings()) {
    TPcInfo &pc = Node.Model.PcInfo;
    pc.PcID.Set(pcID);
    pc.PcName.Set("name-" + pcID);
    pc.LanPort.Set("0");
    pc.InternetPort.Set("0");
    pc.SetSortInfo(7, TDateTime::Encode(2026, 12, 1, 10, startMinute, 0));
  }
  ~TComputer() { Node.StopRun(); }

  static TNetworkSettings Settings(const std::string &ip, const std::string &discoveryPort) {
    TNetworkSettings settings = LoopbackSettings(ip);
    settings.DiscoveryPort = discoveryPort;
    settings.BroadcastTargets = {"127.255.255.255"};
    return settings;
  }
  std::string PcID() { return Node.Model.PcInfo.PcID.get(); }
  bool IsJoinedTo(const std::string &serverID) {
    return Node.Client.getIsConnServer() && Node.Client.getServerInfo().ServerPcID == serverID &&
           Node.SearchMaster.getStage() == "Settled";
  }
  bool SeesOnline(const std::vector<std::string> &ids) {
    for (const auto &id : ids)
      if (!MyNetPcInfoReadUtil::ReadIsOnline(Node.Model.NetPcInfo, id))
        return false;
    return true;
  }

  // The last "network settled: " trace, without its start.
  std::string Settled() {
    const auto lines = Links.Outlets.Lines("trace network settled: ");
    return lines.empty() ? std::string() : lines.back().substr(23);
  }

  TTestLinks Links;
  TNetworkNode Node;
};

// A group forms within a minute even on a loaded machine.
template <class TCondition> bool EventuallyFormed(TCondition condition) {
  return Eventually(condition, std::chrono::seconds(60));
}

} // namespace vm::test
