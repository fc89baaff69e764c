// The router port mapping against fake routers on loopback addresses: the
// search, the description, the control requests with their exact texts,
// what makes a router unusable, and the mapping as the address
// confirmation and the run loop use it.

#include "network/WebPublicIpLookup.h"
#include "network/PortMapping.h"

#include "network/ConfirmNetworkInfo.h"
#include "network/EgressGuard.h"
#include "network/NetworkNode.h"
#include "network/RouterControl.h"
#include "network/RouterDescription.h"
#include "network/TcpSocket.h"
#include "tests/network/FakeAddressEnvironment.h"
#include "tests/network/FakeRouter.h"
#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TFakeAddressEnvironment;
using test::TFakeRouter;

// The one service type the tests expect to be used: descriptions that offer only
// WANPPPConnection:1 or WANIPConnection:2 are refused further down.
constexpr const char *IpConnectionType = "urn:schemas-upnp-org:service:WANIPConnection:1";

// Overrides three UPnP values on top of the shared short timings. The short pause matters because
// a router that cannot be used is searched ten times in most cases of one test.
TNetworkTimings UpnpTimings() {
  TNetworkTimings timings = test::ShortTimings();
  timings.UpnpSearchWait = 300ms;
  timings.UpnpSearchPause = 1ms;
  timings.UpnpRequestTimeout = 2s;
  return timings;
}

// Naming the targets keeps a search on loopback addresses, since targets in the settings replace
// the default ones. One port serves all targets, so fake routers searched together must share a
// port number.
TNetworkSettings SearchSettings(const std::vector<std::string> &targets, const std::string &port) {
  TNetworkSettings settings = test::LoopbackSettings();
  settings.SsdpTargets = targets;
  settings.SsdpPort = port;
  return settings;
}

// A router at 127.0.0.5 that answers with its own LOCATION and serves
// the standard description.
struct TRouterFixture {
  // LOCATION can be built here because the web port is known before the router starts. Tests
  // overwrite Answer and Description afterwards, but before they call Search.
  explicit TRouterFixture(const std::string &ip = "127.0.0.5") : Router(ip) {
    Router.Answer = TFakeRouter::SearchAnswer(Router.Location());
    Router.Description = TFakeRouter::IpConnection();
  }
  // The router starts on the first call only, so a test can finish setting its texts before
  // anything is asked. A test that starts Router by hand leaves IsStarted false and must not call
  // Search afterwards, or Start would run twice.
  std::unique_ptr<TPortMapping> Search(std::function<bool()> IsStopped = {}) {
    if (!IsStarted)
      Router.Start();
    IsStarted = true;
    // The default IsStopped is an empty function, which stands for a search that nothing stops.
    // Tests keep the result in a local declared after the fixture, so the mapping is destroyed
    // before the router and the environment.
    return std::make_unique<TPortMapping>(SearchSettings({Router.Ip}, Router.SsdpPort),
                                          UpnpTimings(), Environment, std::move(IsStopped));
  }
  TFakeRouter Router;
  TFakeAddressEnvironment Environment;
  bool IsStarted = false;
};

const std::string AddPortMappingBody =
    "<?xml version=\"1.0\"?>\r\n"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
    "<s:Body>\r\n"
    "<u:AddPortMapping xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">\r\n"
    "<NewRemoteHost></NewRemoteHost>\r\n"
    "<NewExternalPort>16954</NewExternalPort>\r\n"
    "<NewProtocol>TCP</NewProtocol>\r\n"
    "<NewInternalPort>16954</NewInternalPort>\r\n"
    "<NewInternalClient>127.0.0.1</NewInternalClient>\r\n"
    "<NewEnabled>1</NewEnabled>\r\n"
    "<NewPortMappingDescription>Vaultmoor</NewPortMappingDescription>\r\n"
    "<NewLeaseDuration>0</NewLeaseDuration>\r\n"
    "</u:AddPortMapping>\r\n"
    "</s:Body>\r\n"
    "</s:Envelope>\r\n";

// The action takes no arguments, yet its opening and closing tags stay on separate lines; a
// self-closed element would fail the comparison.
const std::string GetExternalIPAddressBody =
    "<?xml version=\"1.0\"?>\r\n"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
    "<s:Body>\r\n"
    "<u:GetExternalIPAddress xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">\r\n"
    "</u:GetExternalIPAddress>\r\n"
    "</s:Body>\r\n"
    "</s:Envelope>\r\n";

// The mapping is named by the empty remote host, the external port and the protocol, with the same
// values as in the AddPortMapping body. The internal client plays no part in the removal.
const std::string DeletePortMappingBody =
    "<?xml version=\"1.0\"?>\r\n"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
    "<s:Body>\r\n"
    "<u:DeletePortMapping xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">\r\n"
    "<NewRemoteHost></NewRemoteHost>\r\n"
    "<NewExternalPort>16954</NewExternalPort>\r\n"
    "<NewProtocol>TCP</NewProtocol>\r\n"
    "</u:DeletePortMapping>\r\n"
    "</s:Body>\r\n"
    "</s:Envelope>\r\n";

// The whole life of one mapping. The order of calls matters, because the requests are later
// compared by their position.
TEST(PortMapping, FindsTheRouterMapsThePortAsksTheExternalAddressAndRemovesTheMapping) {
  TRouterFixture fixture;
  ASSERT_TRUE(fixture.Router.IsReady);
  auto router = fixture.Search();

  ASSERT_TRUE(router->getIsPortMapable());
  EXPECT_EQ(fixture.Router.Searches(),
            std::vector<std::string>{"M-SEARCH * HTTP/1.1\r\n"
                                     "HOST: 239.255.255.250:1900\r\n"
                                     "MAN: \"ssdp:discover\"\r\n"
                                     "MX: 3\r\n"
                                     "ST: upnp:rootdevice\r\n"
                                     "\r\n"});
  // The web port is read from the fake router, so each expected address has to be built from it.
  const std::string port = std::to_string(fixture.Router.Web.Port);
  EXPECT_EQ(router->getAnswer().RouterIp, "127.0.0.5");
  EXPECT_EQ(router->getAnswer().RouterPort, port);
  EXPECT_EQ(router->getAnswer().Server, "Linux/5.10 UPnP/1.0 FakeRouter/1.0");
  EXPECT_EQ(router->getControlUrl(), "http://127.0.0.5:" + port + "/ctl/IPConn");

  EXPECT_TRUE(router->AddMapping("127.0.0.1", "16954"));
  EXPECT_EQ(router->getInternetIp(), TFakeRouter::ExternalIp);
  router->RemoveMapping("16954");

  const auto seen = fixture.Router.Web.Requests();
  // One GET for the description and three control requests; the search travels over UDP and is not
  // among them. Stopping here on another count protects the indexes up to seen[3] below.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].Method, "GET");
  EXPECT_EQ(seen[0].Path, "/rootDesc.xml");
  // The rows stand in the order of the calls above: row 0 belongs to seen[1], because seen[0] is
  // the description.
  const struct {
    std::string Action, Body;
  } expected[] = {{"AddPortMapping", AddPortMappingBody},
                  {"GetExternalIPAddress", GetExternalIPAddressBody},
                  {"DeletePortMapping", DeletePortMappingBody}};
  for (size_t i = 0; i < 3; ++i) {
    const auto &request = seen[i + 1];
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Path, "/ctl/IPConn");
    EXPECT_EQ(request.Body, expected[i].Body);
    // The double quotes are part of the header value, which joins the service type and the action
    // with a hash sign, as in WANIPConnection:1#AddPortMapping.
    EXPECT_EQ(request.Headers.find("SOAPAction")->second,
              "\"urn:schemas-upnp-org:service:WANIPConnection:1#" + expected[i].Action + "\"");
    EXPECT_EQ(request.Headers.find("Content-Type")->second, "text/xml; charset=\"utf-8\"");
  }
}

TEST(PortMapping, WithoutARouterNothingIsAskedAndNothingIsMapped) {
  TRouterFixture fixture;
  // With an empty answer text the fake router hears the search but sends nothing back.
  fixture.Router.Answer.clear();
  auto router = fixture.Search();
  EXPECT_FALSE(router->getIsPortMapable());
  // Without a router the three calls must end quietly: false, an empty address, and a removal that
  // does nothing. The web count below includes the description, so it would show even a single
  // GET.
  EXPECT_FALSE(router->AddMapping("127.0.0.1", "16954"));
  EXPECT_EQ(router->getInternetIp(), "");
  router->RemoveMapping("16954");
  EXPECT_EQ(fixture.Router.Web.AskedCount(), 0);
  // One search that brings no answer ends the search at that address.
  EXPECT_EQ(fixture.Router.Searches().size(), 1u);
}

TEST(PortMapping, AnAnswerWithHeaderNamesInAnyLetterCaseIsRead) {
  TRouterFixture fixture;
  // The status line and the header names vary in letter case, and the ST value has mixed case and
  // blanks around it. It still has to match upnp:rootdevice, while the other values come out
  // without the blank after the colon.
  fixture.Router.Answer = "http/1.1 200 OK\r\n"
                          "st:  UPnP:RootDevice \r\n"
                          "Location: " + fixture.Router.Location() + "\r\n"
                          "server: small/1.0\r\n"
                          "usn: uuid:1::upnp:rootdevice\r\n\r\n";
  auto router = fixture.Search();
  ASSERT_TRUE(router->getIsPortMapable());
  EXPECT_EQ(router->getAnswer().Location, fixture.Router.Location());
  EXPECT_EQ(router->getAnswer().Server, "small/1.0");
  EXPECT_EQ(router->getAnswer().Usn, "uuid:1::upnp:rootdevice");
}

// The description lies in the folder /upnp/, so the two bases give different results: ctl/IPConn
// becomes /upnp/ctl/IPConn against LOCATION, but /base/ctl/IPConn when URLBase is given.
TEST(PortMapping, ControlAddressesAreMadeWholeAgainstTheUrlBaseOrTheLocation) {
  struct TCase {
    const char *Name;
    std::string ControlUrl;
    std::string UrlBase;
    std::string Expected; // after the router's "http://ip:port"
  } cases[] = {
      {"absolute path", "/ctl/IPConn", "", "/ctl/IPConn"},
      {"relative to the description's folder", "ctl/IPConn", "", "/upnp/ctl/IPConn"},
      {"relative to URLBase", "ctl/IPConn", "{base}/base/", "/base/ctl/IPConn"},
      {"absolute on the router", "{base}/other/ctl", "", "/other/ctl"},
  };
  for (const auto &c : cases) {
    TRouterFixture fixture;
    const std::string base = "http://127.0.0.5:" + std::to_string(fixture.Router.Web.Port);
    // The table is written before a router and its port exist, so {base} holds their place. Only
    // the first occurrence is replaced, and 6 is the length of the placeholder; text without it
    // passes unchanged.
    auto fill = [&](std::string text) {
      if (auto at = text.find("{base}"); at != std::string::npos)
        text.replace(at, 6, base);
      return text;
    };
    fixture.Router.Answer = TFakeRouter::SearchAnswer(base + "/upnp/rootDesc.xml");
    const std::string description = TFakeRouter::DeviceDescription(
        {{IpConnectionType, fill(c.ControlUrl)}}, fill(c.UrlBase));
    // The handler has to be registered before Search starts the router. It holds its own copy of
    // the description, so it does not depend on the local variable.
    fixture.Router.Web.Get("/upnp/rootDesc.xml",
                           [description](const httplib::Request &, httplib::Response &res) {
                             res.set_content(description, "text/xml");
                           });
    auto router = fixture.Search();
    ASSERT_TRUE(router->getIsPortMapable()) << c.Name;
    EXPECT_EQ(router->getControlUrl(), base + c.Expected) << c.Name;
  }
}

// Calls the resolver directly, without a router. The host must equal the address that answered and
// the scheme must be http, but the port may differ, as 5001 and 6000 show. Blanks around the
// address are dropped and HTTP in capitals is accepted. An empty control address gives an empty
// result rather than falling back to LOCATION.
TEST(PortMapping, ResolvedControlAddressesStayOnTheRouter) {
  struct TCase {
    const char *Url, *UrlBase, *Location, *Expected;
  } cases[] = {
      {"/ctl/IPConn", "", "http://127.0.0.5:5000/rootDesc.xml",
       "http://127.0.0.5:5000/ctl/IPConn"},
      {"ctl", "", "http://127.0.0.5:5000/a/b/rootDesc.xml", "http://127.0.0.5:5000/a/b/ctl"},
      {"ctl", "http://127.0.0.5:6000/x/", "http://127.0.0.5:5000/rootDesc.xml",
       "http://127.0.0.5:6000/x/ctl"},
      {" /ctl ", "", "HTTP://127.0.0.5:5000/rootDesc.xml", "http://127.0.0.5:5000/ctl"},
      {"http://127.0.0.5:5001/ctl", "", "http://127.0.0.5:5000/rootDesc.xml",
       "http://127.0.0.5:5001/ctl"},
      // Another host, through the address itself or through URLBase.
      {"http://127.0.0.6:5000/ctl", "", "http://127.0.0.5:5000/rootDesc.xml", ""},
      {"//127.0.0.6:5000/ctl", "", "http://127.0.0.5:5000/rootDesc.xml", ""},
      {"/ctl", "http://127.0.0.6:5000/", "http://127.0.0.5:5000/rootDesc.xml", ""},
      {"https://127.0.0.5:5000/ctl", "", "http://127.0.0.5:5000/rootDesc.xml", ""},
      {"", "", "http://127.0.0.5:5000/rootDesc.xml", ""},
  };
  // The last argument is the address that answered the search; the host of every resolved address
  // is measured against it.
  for (const auto &c : cases)
    EXPECT_EQ(MyRouterDescription::ResolveUrl(c.Url, c.UrlBase, c.Location, "127.0.0.5"),
              c.Expected)
        << c.Url << " / " << c.UrlBase;
}

// Each case spoils one thing in an otherwise usable router, so a refusal can be traced to that one
// thing.
TEST(PortMapping, RoutersThatCannotBeUsedAreNot) {
  struct TCase {
    const char *Name;
    // Of the router's own LOCATION: the answer and the description.
    std::function<std::string(const std::string &Location)> Answer;
    std::string Description;
    // The number of searches: an answer that cannot be used is searched
    // again, up to ten times.
    size_t Searches = 10;
  };
  const std::string gateway = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";
  // A correct answer, used where the description alone must cause the refusal.
  const auto own = [](const std::string &location) { return TFakeRouter::SearchAnswer(location); };
  // The 10-MiB case is the usable description with blanks added behind it, so only its size can
  // make it fail. An answer of blanks only counts as no answer at all, which is why it is searched
  // once and not ten times.
  const TCase cases[] = {
      {"ST names the gateway device type",
       [&](const std::string &location) { return TFakeRouter::SearchAnswer(location, gateway); },
       TFakeRouter::IpConnection()},
      {"no HTTP answer",
       [](const std::string &location) {
         // ST and LOCATION are right here, so the refusal rests on the first line, which is a
         // NOTIFY request and not an HTTP response.
         return "NOTIFY * HTTP/1.1\r\nNT: upnp:rootdevice\r\nST: upnp:rootdevice\r\nLOCATION: " +
                location + "\r\n\r\n";
       },
       TFakeRouter::IpConnection()},
      {"LOCATION without a port",
       [](const std::string &) {
         return TFakeRouter::SearchAnswer("http://127.0.0.5/rootDesc.xml");
       },
       TFakeRouter::IpConnection()},
      {"WANPPPConnection only", own,
       TFakeRouter::DeviceDescription({{"urn:schemas-upnp-org:service:WANPPPConnection:1",
                                        "/ctl/PPPConn"}})},
      {"second editions only", own,
       TFakeRouter::DeviceDescription({{"urn:schemas-upnp-org:service:WANIPConnection:2",
                                        "/ctl/IPConn"}},
                                      "", "2")},
      {"WANIPConnection:2 in first-edition devices", own,
       TFakeRouter::DeviceDescription({{"urn:schemas-upnp-org:service:WANIPConnection:2",
                                        "/ctl/IPConn"}})},
      {"no control address", own, TFakeRouter::IpConnection("")},
      {"control address on another host", own,
       TFakeRouter::IpConnection("http://127.0.0.6:5000/ctl/IPConn")},
      {"a 10-MiB description", own,
       TFakeRouter::IpConnection() + std::string(10 * 1024 * 1024, ' ')},
      {"an answer of blanks only", [](const std::string &) { return std::string(" \r\n \r\n"); },
       TFakeRouter::IpConnection(), 1},
  };
  for (const auto &c : cases) {
    TRouterFixture fixture;
    fixture.Router.Answer = c.Answer(fixture.Router.Location());
    fixture.Router.Description = c.Description;
    auto router = fixture.Search();
    EXPECT_FALSE(router->getIsPortMapable()) << c.Name;
    EXPECT_EQ(router->getControlUrl(), "") << c.Name;
    EXPECT_EQ(fixture.Router.Searches().size(), c.Searches) << c.Name;
    EXPECT_FALSE(router->AddMapping("127.0.0.1", "16954")) << c.Name;
    // Only control requests are ruled out. The description may well have been fetched, since
    // several cases fail while it is being read.
    EXPECT_TRUE(fixture.Router.ControlRequests().empty()) << c.Name;
  }
}

TEST(PortMapping, ADescriptionIsReadOnlyFromTheAddressThatAnswered) {
  // The router at 127.0.0.5 names a description at 127.0.0.6, where a
  // usable one waits.
  TRouterFixture elsewhere("127.0.0.6");
  // Started by hand because Search is never called on this fixture; it has to be running so that a
  // wrongly sent request would be counted.
  elsewhere.Router.Start();
  TRouterFixture fixture;
  fixture.Router.Answer = TFakeRouter::SearchAnswer(elsewhere.Router.Location());
  auto router = fixture.Search();
  EXPECT_FALSE(router->getIsPortMapable());
  // The mapping being unusable is not enough: a zero here shows that the other host was not even
  // asked.
  EXPECT_EQ(elsewhere.Router.Web.AskedCount(), 0);
}

TEST(PortMapping, NoAnswerAtOneTargetTriesTheNext) {
  // Both hear the search at one port number, as routers do at 1900.
  TFakeRouter silent("127.0.0.6");
  ASSERT_TRUE(silent.IsReady);
  silent.Start();
  // Takes over the port number the first router was given. Two sockets can share it because they
  // are bound to different loopback addresses.
  TFakeRouter router("127.0.0.5", silent.SsdpPort);
  ASSERT_TRUE(router.IsReady);
  router.Answer = TFakeRouter::SearchAnswer(router.Location());
  router.Description = TFakeRouter::IpConnection();
  router.Start();
  TFakeAddressEnvironment environment;
  // The silent address stands first on purpose; in the other order the search would end before
  // reaching it.
  TPortMapping mapping(SearchSettings({"127.0.0.6", "127.0.0.5"}, silent.SsdpPort),
                       UpnpTimings(), environment);
  ASSERT_TRUE(mapping.getIsPortMapable());
  EXPECT_EQ(mapping.getControlUrl(), router.ControlUrl());
  EXPECT_EQ(silent.Searches().size(), 1u) << "no answer: the next target";
  EXPECT_EQ(router.Searches().size(), 1u);
}

TEST(PortMapping, TheExternalAddressIsTakenOnlyWhenItIsOne) {
  struct TCase {
    const char *Name;
    int Status;
    std::string Answer;
    std::string Expected;
  } cases[] = {
      {"an address", 200,
       TFakeRouter::ActionAnswer("GetExternalIPAddress",
                                 "<NewExternalIPAddress>198.51.100.4</NewExternalIPAddress>"),
       "198.51.100.4"},
      {"an address between blanks and line ends", 200,
       TFakeRouter::ActionAnswer("GetExternalIPAddress",
                                 "<NewExternalIPAddress>\r\n 198.51.100.4 \r\n"
                                 "</NewExternalIPAddress>"),
       "198.51.100.4"},
      {"element name in other letter case", 200,
       TFakeRouter::ActionAnswer("GetExternalIPAddress",
                                 "<NEWEXTERNALIPADDRESS>198.51.100.4</NEWEXTERNALIPADDRESS>"),
       "198.51.100.4"},
      {"a SOAP fault", 500, TFakeRouter::Fault("501", "Action Failed"), ""},
      {"a SOAP fault with status 200", 200, TFakeRouter::Fault("501", "Action Failed"), ""},
      {"no address element", 200, TFakeRouter::ActionAnswer("GetExternalIPAddress"), ""},
      {"an empty address", 200,
       TFakeRouter::ActionAnswer("GetExternalIPAddress",
                                 "<NewExternalIPAddress></NewExternalIPAddress>"),
       ""},
      {"text that is no address", 200,
       TFakeRouter::ActionAnswer("GetExternalIPAddress",
                                 "<NewExternalIPAddress>router.example</NewExternalIPAddress>"),
       ""},
      {"an address with more behind it", 200,
       TFakeRouter::ActionAnswer("GetExternalIPAddress",
                                 "<NewExternalIPAddress>198.51.100.4:80</NewExternalIPAddress>"),
       ""},
  };
  for (const auto &c : cases) {
    TRouterFixture fixture;
    fixture.Router.ExternalIpStatus = c.Status;
    fixture.Router.ExternalIpAnswer = c.Answer;
    auto router = fixture.Search();
    // The router stays usable in each case; a bad external address only empties the result of
    // getInternetIp.
    ASSERT_TRUE(router->getIsPortMapable()) << c.Name;
    EXPECT_EQ(router->getInternetIp(), c.Expected) << c.Name;
  }
}

// Separates two kinds of failure: a mapping the router turns down, which costs a request, and
// texts refused before anything is sent.
TEST(PortMapping, AMappingTheRouterRefusesIsAFailureAndBadTextsAreNeverSent) {
  TRouterFixture fixture;
  fixture.Router.RefusedPorts = {"16954"};
  auto router = fixture.Search();
  ASSERT_TRUE(router->getIsPortMapable());
  EXPECT_FALSE(router->AddMapping("127.0.0.1", "16954"));
  EXPECT_TRUE(router->AddMapping("127.0.0.1", "16955"));
  // Port numbers run from 1 to 65535, so 0 and 65536 are the nearest values outside the range on
  // either side.
  for (const char *port : {"", "x", "0", "65536", "-1"})
    EXPECT_FALSE(router->AddMapping("127.0.0.1", port)) << port;
  // The fake router would accept port 16956, so only the client text can be the reason for this
  // failure.
  EXPECT_FALSE(router->AddMapping("<html>", "16956"));
  router->RemoveMapping("x");
  // Exactly two requests: the refused 16954 and the accepted 16955. The five bad ports, the bad
  // client and the removal of x left no trace.
  EXPECT_EQ(fixture.Router.Actions(),
            (std::vector<std::string>{"AddPortMapping", "AddPortMapping"}));
}

// The address confirmation with a real router object: two ports the
// A search that the cycle's end stops asks no more than the try under way.
TEST(PortMapping, TheEndOfTheCycleEndsTheSearch) {
  TRouterFixture fixture;
  fixture.Router.Answer = "HTTP/1.1 200 OK\r\nST: upnp:rootdevice\r\nLOCATION: " +
                          fixture.Router.Location() + "\r\n\r\n";
  // An empty control address makes the router unusable, which without a stop leads to ten
  // searches.
  fixture.Router.Description = TFakeRouter::IpConnection("");
  int looks = 0;
  // Answers false twice and true from the third look on. That one search is counted below means
  // the stop is looked at several times within a single try, and before the next one begins.
  auto router = fixture.Search([&] { return ++looks > 2; });
  EXPECT_FALSE(router->getIsPortMapable());
  EXPECT_EQ(fixture.Router.Searches().size(), 1u) << "not the ten tries of an unusable router";
}

// router refuses, the third it takes and the computer keeps.
TEST(PortMapping, ARouterRefusingTwoPortsGivesTheThird) {
  TRouterFixture fixture;
  // A refused port is followed by the next higher number: 16954 and 16955 are turned down, and
  // 16956 is taken and must end up in the model.
  fixture.Router.RefusedPorts = {"16954", "16955"};
  fixture.Environment.Add("eth0", "127.0.0.1");
  auto router = fixture.Search();
  ASSERT_TRUE(router->getIsPortMapable());

  test::TTestOps ops;
  TNetworkModel &model = ops.Model;
  model.PcInfo.RealLanIp.Set("127.0.0.1");
  model.PcInfo.LanIp.Set("127.0.0.1");
  model.PcInfo.LanPort.Set("9595");
  model.PcInfo.InternetPort.Set("16954");
  TWebPublicIpLookup lookup{MyUrl(""), std::chrono::seconds(1)};
  TConfirmNetworkInfoHandle({ops.Ops, fixture.Environment, *router, lookup,
                             [](int) { return true; }, 0ms})
      .Update();

  EXPECT_EQ(model.PcInfo.InternetIp.get(), TFakeRouter::ExternalIp);
  EXPECT_EQ(model.PcInfo.InternetPort.get(), "16956");
  // Keeps only the two router rows, in the order they were shown: first the router with its
  // control address, then the mapping. The two refusals show no row of their own, so one "true"
  // stands for the third try.
  std::vector<std::vector<std::string>> rows;
  for (const TNetworkFace &face : ops.Outlets.Faces())
    if (face.Name == "TMyPcStatusUpnpServerFace" || face.Name == "TMyPcStatusUpnpPortMapFace")
      rows.push_back(face.Values);
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"true", fixture.Router.ControlUrl()},
                                                         {"true"}}));
  // The external address is asked for once, before the first port is tried, and is not asked for
  // again after a refusal.
  EXPECT_EQ(fixture.Router.Actions(),
            (std::vector<std::string>{"GetExternalIPAddress", "AddPortMapping", "AddPortMapping",
                                      "AddPortMapping"}));
}

TEST(PortMapping, TheNodeMapsItsPortEachCycleAgainOnTheTimerAndRemovesItAtTheStop) {
  TRouterFixture fixture;
  // Started directly because the node makes its own mapping object from the settings, so Search is
  // not used here.
  fixture.Router.Start();
  TListenSocket probe;
  // Port 0 lets the system pick a free port number. The probe is closed before the node starts, so
  // it does not hold that number any longer.
  ASSERT_TRUE(probe.Open("127.0.0.1", "0"));
  const std::string internetPort = std::to_string(probe.getPort());
  probe.Close();

  TNetworkTimings timings = UpnpTimings();
  timings.BeServerWait = 50ms;
  timings.RunLoopStep = 10ms;
  timings.RunLoopWaitOverrun = 300ms;
  timings.MobileAnnounceDelay = 10ms;
  test::TTestLinks links;
  TNetworkNode node(SearchSettings({fixture.Router.Ip}, fixture.Router.SsdpPort), links.Links(),
                    timings);
  // The model is filled before StartRun, because the run reads these values from its start.
  node.Model.PcInfo.PcID.Set("OWNPC001");
  node.Model.PcInfo.LanPort.Set("0");
  node.Model.PcInfo.InternetPort.Set(internetPort);
  node.StartRun();

  // Counts only mappings of this node's own port and address. The "<" behind the port keeps a
  // longer number from matching: 1695 is not found in 16954.
  auto mappings = [&] {
    size_t count = 0;
    for (const auto &request : fixture.Router.ControlRequests())
      if (TFakeRouter::ActionOf(request) == "AddPortMapping" &&
          request.Body.find("<NewExternalPort>" + internetPort + "<") != std::string::npos &&
          request.Body.find("<NewInternalClient>127.0.0.1<") != std::string::npos)
        ++count;
    return count;
  };
  // The confirmation maps the port and the cycle maps it once more.
  ASSERT_TRUE(test::Eventually([&] { return mappings() >= 2; }, 10s));
  ASSERT_TRUE(test::Eventually([&] { return links.Timer.HasTimer("PortMapping"); }, 10s));
  // Read only after the timer exists, so the mappings made at the start of the cycle are already
  // counted. The comparison follows RunNow without any waiting, which means the timer's work is
  // done before RunNow returns.
  const size_t before = mappings();
  ASSERT_TRUE(links.Timer.RunNow("PortMapping"));
  EXPECT_EQ(mappings(), before + 1);
  EXPECT_EQ(node.Model.PcInfo.InternetIp.get(), TFakeRouter::ExternalIp);

  node.StopRun();
  // Read straight after StopRun, so the removal must have reached the router before StopRun
  // returns. The check for an empty list protects the calls to back().
  const auto actions = fixture.Router.Actions();
  ASSERT_FALSE(actions.empty());
  EXPECT_EQ(actions.back(), "DeletePortMapping");
  EXPECT_NE(fixture.Router.ControlRequests().back().Body.find("<NewExternalPort>" + internetPort +
                                                              "<"),
            std::string::npos);
}

TEST(RouterSearchTargets, GatewaysComeFromTheDefaultRouteThenOneGuessPerAdapter) {
  TFakeAddressEnvironment environment;
  environment.GatewayIp = "10.0.0.138";
  environment.Add("eth0", "10.0.5.4", "255.255.0.0");
  environment.Add("eth0", "172.16.0.2"); // not the adapter's first address
  environment.Add("wlan0", "192.168.3.4");
  environment.Add("br0", "192.168.1.20");
  environment.Add("br1", "192.168.1.30"); // the same guess again
  // This adapter and the two after it give no guess: a loopback address, an adapter added with
  // false as its fourth argument, and a mask of only three parts.
  environment.Add("lo", "127.0.0.1", "255.0.0.0", true, true);
  environment.Add("eth9", "192.168.9.9", "255.255.255.0", false);
  environment.Add("odd", "192.168.7.7", "255.255.255");
  const std::vector<std::string> gateways{"10.0.0.138", "192.168.1.1", "192.168.3.1",
                                          "10.0.255.1"};
  EXPECT_EQ(MyGateWayIpList::get(environment), gateways);
  // The multicast address leads the default targets, and the single gateways follow it.
  std::vector<std::string> targets{"239.255.255.250"};
  targets.insert(targets.end(), gateways.begin(), gateways.end());
  EXPECT_EQ(MySsdpTargets::getDefault(environment), targets);

  // The gateway of the default route is one of the guesses: listed once.
  environment.GatewayIp = "192.168.1.1";
  // The repeated address keeps its first place, as the default route's gateway, and disappears
  // from among the guesses.
  EXPECT_EQ(MyGateWayIpList::get(environment),
            (std::vector<std::string>{"192.168.1.1", "192.168.3.1", "10.0.255.1"}));
  environment.GatewayIp.clear();
  environment.AdapterList.clear();
  // With neither a gateway nor an adapter, the multicast address is still searched.
  EXPECT_EQ(MySsdpTargets::getDefault(environment), std::vector<std::string>{"239.255.255.250"});

  EXPECT_EQ(MyGateWayIpList::getGateWayIp("10.1.2.3", "255.0.0.0"), "10.255.255.1");
  EXPECT_EQ(MyGateWayIpList::getGateWayIp("10.1.2.3", "255.255"), "");
}

TEST(RouterSearchTargets, TheSettingsTargetsStandAndAConfinedProgramKeepsOnlyAllowedOnes) {
  TFakeAddressEnvironment environment;
  environment.GatewayIp = "127.0.0.9";
  environment.Add("eth0", "192.168.3.4");
  ASSERT_TRUE(MyEgressGuard::IsConfined()) << "every test program is";
  EXPECT_EQ(MySsdpTargets::get(TNetworkSettings(), environment),
            std::vector<std::string>{"127.0.0.9"});
  EXPECT_EQ(MySsdpTargets::get(SearchSettings({"10.0.0.1", "127.0.0.5"}, "1900"), environment),
            (std::vector<std::string>{"10.0.0.1", "127.0.0.5"}));
}

TEST(PortMapping, DescriptionsOfAnyBytesAreReadWithoutHarm) {
  // Random changes of a real description: each is read or refused, and
  // any address it gives lies on the router.
  const std::string sample = TFakeRouter::DeviceDescription(
      {{"urn:schemas-upnp-org:service:WANPPPConnection:1", "/ctl/PPP"},
       {IpConnectionType, "/ctl/IPConn"}},
      "http://127.0.0.5:5000/");
  // The unchanged sample has to work first, or the rounds below would prove nothing. It also shows
  // that the WANPPPConnection service, which stands first, is passed over.
  ASSERT_EQ(MyRouterDescription::ReadControlUrl(sample, "http://127.0.0.5:5000/d.xml", "127.0.0.5"),
            "http://127.0.0.5:5000/ctl/IPConn");
  // The fixed seed gives the same sequence of numbers in each run, so a failing round can be
  // repeated.
  std::mt19937 random(20261215);
  for (int round = 0; round < 3000; ++round) {
    // Each round starts from the sample again, so damage does not pile up. Eight changes remove at
    // most 8 x 63 = 504 bytes; the sample must stay longer than that, because the remainder by
    // size() needs text that is not empty.
    std::string mutated = sample;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
      const size_t at = random() % mutated.size();
      // Overwrites one byte with any value, zero included, cuts out up to 63 bytes, or copies up
      // to 199 bytes of the text to another place, which doubles or nests tags. Lengths that reach
      // past the end are cut short by the string itself.
      switch (random() % 3) {
      case 0: mutated[at] = static_cast<char>(random()); break;
      case 1: mutated.erase(at, random() % 64); break;
      default: mutated.insert(at, mutated.substr(random() % mutated.size(), random() % 200)); break;
      }
    }
    const std::string url =
        MyRouterDescription::ReadControlUrl(mutated, "http://127.0.0.5:5000/d.xml", "127.0.0.5");
    if (!url.empty()) {
      // Searching backwards from position 0 can only match at the very start, so this is a prefix
      // test. The port is left out because a change may have altered it.
      EXPECT_EQ(url.rfind("http://127.0.0.5", 0), 0u) << url;
    }
  }
}

} // namespace
} // namespace vm
