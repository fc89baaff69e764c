// The confirmation of this computer's addresses and ports, with a fake
// computer, router and web service, and once with real sockets.

#include "network/ConfirmNetworkInfo.h"

#include "network/TcpConn.h"
#include "network/TcpSocket.h"
#include "tests/network/FakeAddressEnvironment.h"
#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace vm {
namespace {

using test::TFakeAddressEnvironment;
using test::TTestOps;

// Runs the confirmation of addresses and ports against fakes whose answers a test sets beforehand,
// then reads the result back from the shared network model. The fake router and web lookup count
// their calls, which shows how often each source was asked. Results stay in the model, so a second
// confirmation in a test starts from the ports the first one left. The last test replaces the fake
// port check with real sockets.
class TFakeRouter final : public TRouterPortMapping {
public:
  bool IsFound = false;
  std::deque<std::string> InternetIps;
  std::set<int> AcceptedPorts;
  std::vector<std::string> Mapped;
  int IpAsked = 0;

  bool getIsPortMapable() const override { return IsFound; }
  std::string getControlUrl() const override { return IsFound ? "http://192.168.1.1:5000/ctl" : ""; }
  // Gives one queued answer for each call and then an empty string, like a silent router. The call
  // is counted first, so unanswered questions count too.
  std::string getInternetIp() override {
    ++IpAsked;
    if (InternetIps.empty())
      return {};
    std::string ip = InternetIps.front();
    InternetIps.pop_front();
    return ip;
  }
  // Refused ports are recorded as well, so Mapped shows the whole search and not just its success.
  // The port must be a number, because std::stoi throws on other text.
  bool AddMapping(const std::string &LocalIp, const std::string &Port) override {
    Mapped.push_back(LocalIp + ":" + Port);
    return AcceptedPorts.count(std::stoi(Port)) > 0;
  }
  void RemoveMapping(const std::string &) override {}
};

class TFakeLookup final : public TPublicIpLookup {
public:
  bool IsConfigured = true;
  std::string Answer;
  int Asked = 0;
  bool getIsConfigured() const override { return IsConfigured; }
  std::string RequestIp() override {
    ++Asked;
    return Answer;
  }
};

class ConfirmNetworkInfo : public ::testing::Test {
protected:
  ConfirmNetworkInfo() {
    Environment.Add("eth0", "192.168.1.20");
    Environment.Add("wlan0", "10.0.0.5");
    Model.PcInfo.RealLanIp.Set("192.168.1.20");
    Model.PcInfo.LanIp.Set("192.168.1.20");
    Model.PcInfo.LanPort.Set("9595");
    Model.PcInfo.InternetPort.Set("16954");
  }

  // Each call builds a new handle, so nothing but the model and the fakes carries over between
  // confirmations. The port check reads Busy at the moment it is asked.
  void Confirm() {
    TConfirmNetworkInfoHandle handle({Ops.Ops, Environment, Router, Lookup,
                                      [this](int port) { return Busy.count(port) == 0; },
                                      std::chrono::milliseconds(0)});
    handle.Update();
  }

  // The router's status rows and the stored mapping flag.
  std::vector<std::string> RouterRows() {
    std::vector<std::string> rows;
    for (const auto &line : Ops.Outlets.Lines())
      if (line.rfind("face TMyPcStatusUpnp", 0) == 0 || line.rfind("store SetPortMap", 0) == 0)
        rows.push_back(line);
    return rows;
  }

  // Must stay declared before Model, which is a reference into it.
  TTestOps Ops;
  TNetworkModel &Model = Ops.Model;
  TFakeAddressEnvironment Environment;
  TFakeRouter Router;
  TFakeLookup Lookup;
  std::set<int> Busy;
};

TEST_F(ConfirmNetworkInfo, TheLanAddressInUseIsTheChosenOneWhileThisComputerHasIt) {
  struct TCase {
    std::string Chosen, InUse;
    std::vector<std::string> Adapters;
    std::string Expected;
  } cases[] = {
      {"10.0.0.5", "192.168.1.20", {"192.168.1.20", "10.0.0.5"}, "10.0.0.5"},
      {"192.168.1.20", "192.168.1.20", {"192.168.1.20"}, "192.168.1.20"},
      // The chosen address has gone: the preferred one of this computer.
      {"192.168.7.7", "192.168.7.7", {"10.0.0.5", "192.168.0.3"}, "192.168.0.3"},
      {"192.168.7.7", "192.168.7.7", {}, "127.0.0.1"},
  };
  for (const auto &c : cases) {
    Environment.AdapterList.clear();
    for (const auto &ip : c.Adapters)
      Environment.Add("eth", ip);
    Model.PcInfo.RealLanIp.Set(c.Chosen);
    Model.PcInfo.LanIp.Set(c.InUse);
    Confirm();
    EXPECT_EQ(Model.PcInfo.LanIp.get(), c.Expected) << c.Chosen;
    EXPECT_EQ(Model.PcInfo.RealLanIp.get(), c.Chosen) << "the user's choice stays";
  }
}

TEST_F(ConfirmNetworkInfo, AComputerListeningOnOneAddressIsKnownByIt) {
  Model.PcInfo.RealLanIp.Set("192.168.1.20");
  TConfirmNetworkInfoHandle::TParts parts{Ops.Ops, Environment, Router, Lookup,
                                         [](int) { return true; }, std::chrono::milliseconds(0)};
  parts.BoundAddress = "127.0.0.3";
  TConfirmNetworkInfoHandle(parts).Update();
  EXPECT_EQ(Model.PcInfo.LanIp.get(), "127.0.0.3");
  EXPECT_EQ(Model.PcInfo.InternetIp.get(), "127.0.0.3");
}

// With 9595, 9596 and 16954 busy the ports become 9597 and 16955. Text that is no number, or a
// number above 65535, gives 9595 and 16954. With 9594 busy the Internet search passes 9595, now
// the LAN port, and ends at 9596. Port 0 is left alone, and there both may be equal.
TEST_F(ConfirmNetworkInfo, PortsMoveUpToTheFirstThatCanBeBoundAndNeverShareOne) {
  struct TCase {
    std::string LanPort, InternetPort;
    std::set<int> Busy;
    std::string ExpectedLan, ExpectedInternet;
  } cases[] = {
      {"9595", "16954", {}, "9595", "16954"},
      {"9595", "16954", {9595, 9596, 16954}, "9597", "16955"},
      {"x", "", {}, "9595", "16954"},
      {"70000", "65536", {}, "9595", "16954"},
      // The Internet port never takes the LAN port, even when it is free.
      {"9595", "9595", {}, "9595", "9596"},
      {"9595", "9594", {9594}, "9595", "9596"},
      // Any free port: the listeners choose.
      {"0", "0", {}, "0", "0"},
  };
  for (const auto &c : cases) {
    Model.PcInfo.LanPort.Set(c.LanPort);
    Model.PcInfo.InternetPort.Set(c.InternetPort);
    Busy = c.Busy;
    Confirm();
    EXPECT_EQ(Model.PcInfo.LanPort.get(), c.ExpectedLan) << c.LanPort << " " << c.InternetPort;
    EXPECT_EQ(Model.PcInfo.InternetPort.get(), c.ExpectedInternet)
        << c.LanPort << " " << c.InternetPort;
  }
}

TEST_F(ConfirmNetworkInfo, TheInternetAddressComesFromTheRouterThenTheWebServiceThenTheLan) {
  struct TCase {
    const char *Name;
    bool RouterFound;
    std::deque<std::string> RouterIps;
    bool LookupConfigured;
    std::string LookupAnswer;
    std::string Expected;
    int RouterAsked, LookupAsked;
  } cases[] = {
      {"router on its third answer", true, {"", "", "198.51.100.4"}, true, "203.0.113.9",
       "198.51.100.4", 3, 0},
      {"router silent, web service", true, {}, true, "203.0.113.9", "203.0.113.9", 5, 1},
      {"no router, web service", false, {}, true, "203.0.113.9", "203.0.113.9", 0, 1},
      // An answer that is not an address (an error page) is not taken.
      {"web service answers junk", false, {}, true, "<html>", "192.168.1.20", 0, 5},
      {"no web-service address: never asked", false, {}, false, "203.0.113.9", "192.168.1.20",
       0, 0},
  };
  for (const auto &c : cases) {
    // New fakes set the counters back to 0, so the counts belong to this case alone.
    Router = TFakeRouter();
    Router.IsFound = c.RouterFound;
    Router.InternetIps = c.RouterIps;
    Lookup = TFakeLookup();
    Lookup.IsConfigured = c.LookupConfigured;
    Lookup.Answer = c.LookupAnswer;
    Confirm();
    EXPECT_EQ(Model.PcInfo.InternetIp.get(), c.Expected) << c.Name;
    EXPECT_EQ(Router.IpAsked, c.RouterAsked) << c.Name;
    EXPECT_EQ(Lookup.Asked, c.LookupAsked) << c.Name;
  }
}

TEST_F(ConfirmNetworkInfo, TheRouterMapsTheFirstPortItAcceptsAndAFailedMappingKeepsThePort) {
  Confirm();
  EXPECT_EQ(RouterRows(), (std::vector<std::string>{"face TMyPcStatusUpnpServerFace false,"}));
  EXPECT_TRUE(Router.Mapped.empty());

  Router.IsFound = true;
  Router.AcceptedPorts = {16956};
  Ops.Outlets.Clear();
  Confirm();
  EXPECT_EQ(Router.Mapped, (std::vector<std::string>{"192.168.1.20:16954", "192.168.1.20:16955",
                                                    "192.168.1.20:16956"}));
  EXPECT_EQ(RouterRows(), (std::vector<std::string>{
                              "face TMyPcStatusUpnpServerFace true,http://192.168.1.1:5000/ctl",
                              "face TMyPcStatusUpnpPortMapFace true", "store SetPortMap true"}));
  EXPECT_TRUE(Model.IsPortMapOK);
  EXPECT_EQ(Model.PcInfo.InternetPort.get(), "16956");

  // The model now holds 16956, so the search starts there. After MappingSearchCount refusals the
  // port is still 16956 and not the last one tried.
  Router.AcceptedPorts.clear();
  Router.Mapped.clear();
  Ops.Outlets.Clear();
  Confirm();
  EXPECT_EQ(Router.Mapped.size(), size_t(TConfirmNetworkInfoHandle::MappingSearchCount));
  EXPECT_EQ(RouterRows().back(), "store SetPortMap false");
  EXPECT_FALSE(Model.IsPortMapOK) << "the usage report tells of the failed mapping";
  EXPECT_EQ(Model.PcInfo.InternetPort.get(), "16956") << "no router took a port: it stays";
}

TEST_F(ConfirmNetworkInfo, ALanPortHeldByAListenerMovesToAFreeOne) {
  // Held until the test ends, so the port stays taken during the update. Port 0 lets the system
  // pick a free one.
  TListenSocket holder;
  ASSERT_TRUE(holder.Open("0.0.0.0", "0")) << holder.getError();
  const int held = holder.getPort();
  Model.PcInfo.LanPort.Set(std::to_string(held));
  // Both searches start at the held port: the LAN port takes the first free one above it, and the
  // Internet port has to pass that one too.
  Model.PcInfo.InternetPort.Set(std::to_string(held));
  TConfirmNetworkInfoHandle handle({Ops.Ops, Environment, Router, Lookup,
                                    MyTcpUtil::getPortAvaialble, std::chrono::milliseconds(0)});
  handle.Update();
  const int lan = std::stoi(Model.PcInfo.LanPort.get());
  const int internet = std::stoi(Model.PcInfo.InternetPort.get());
  EXPECT_GT(lan, held);
  EXPECT_GT(internet, lan);
  EXPECT_TRUE(MyTcpUtil::getPortAvaialble(lan));
  EXPECT_TRUE(MyTcpUtil::getPortAvaialble(internet));
}

} // namespace
} // namespace vm
