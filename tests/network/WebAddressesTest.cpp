// The addresses of the maker's web service and pages, and the public
// address lookup against a web service on loopback.

#include "network/MyUrl.h"
#include "network/NetworkNode.h"
#include "network/WebPublicIpLookup.h"

#include "tests/network/FakeAddressEnvironment.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/FakeWebServer.h"

#include <gtest/gtest.h>

#include <future>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TFakeWebServer;

TEST(MyUrl, EveryAddressIsTheBaseFollowedByItsPath) {
  const MyUrl url("https://vaultmoor.test/svc");
  EXPECT_EQ(url.getBaseAddress(), "https://vaultmoor.test/svc/") << "a closing / is added";
  TNormalProductUrl product(url);
  const std::pair<std::string, std::string> cases[] = {
      {url.getIp(), "register/ip/default.aspx?act=getip"},
      {url.getGroupPcList(), "register/company/GetCompanyList.aspx"},
      {url.getAppRunMark(), "register/AppRunMark.aspx"},
      {url.getDebug(), "register/ErrorLogAdd.aspx"},
      {url.GroupSignupHandle(), "RemoteGroupSignup.aspx"},
      {product.Home(), ""},
      {product.ContactUs(), "support.asp"},
      {product.OnlineManual(), "support.asp"},
      {product.AppUpgrade(), "Download/VaultmoorUpgrade%203.0.inf"},
  };
  // Home has an empty path, so it must equal the base with its closing slash.
  for (const auto &[address, path] : cases)
    EXPECT_EQ(address, "https://vaultmoor.test/svc/" + path);
  // Blanks around the base are dropped and a slash already there isn't doubled.
  EXPECT_EQ(MyUrl(" http://127.0.0.1:8080/ ").getIp(),
            "http://127.0.0.1:8080/register/ip/default.aspx?act=getip");
}

// A base of blanks counts as empty. Each address must then be empty too, not a bare path such as
// "support.asp" that a caller could take for an address.
TEST(MyUrl, AnEmptyBaseGivesNoAddressAtAll) {
  for (const char *base : {"", "  "}) {
    const MyUrl url(base);
    EXPECT_FALSE(url.IsSet());
    TNormalProductUrl product(url);
    for (const std::string &address :
         {url.getIp(), url.getGroupPcList(), url.getAppRunMark(), url.getDebug(),
          url.GroupSignupHandle(), product.Home(), product.ContactUs(),
          product.OnlineManual(), product.AppUpgrade()})
      EXPECT_EQ(address, "") << "base \"" << base << "\"";
  }
}

// The object can be used at any time: before IniUrl and after UniniUrl its addresses are empty
// strings, and in between they come from the given base.
TEST(MyProductUrl, ForwardsToTheSetChosenAtStartUpUntilItIsLetGo) {
  MyProductUrl urls;
  EXPECT_EQ(urls.Home(), "") << "no set chosen yet";
  urls.IniUrl("http://127.0.0.1:8080");
  EXPECT_EQ(urls.Home(), "http://127.0.0.1:8080/");
  EXPECT_EQ(urls.ContactUs(), "http://127.0.0.1:8080/support.asp");
  EXPECT_EQ(urls.OnlineManual(), "http://127.0.0.1:8080/support.asp");
  EXPECT_EQ(urls.AppUpgrade(), "http://127.0.0.1:8080/Download/VaultmoorUpgrade%203.0.inf");
  urls.UniniUrl();
  EXPECT_EQ(urls.ContactUs(), "");
  EXPECT_EQ(urls.AppUpgrade(), "");
}

// ---- the public-address lookup ----

class WebPublicIpLookup : public ::testing::Test {
protected:
  // The adapter and RealLanIp hold the same address, 192.168.1.20. It is what the tests below
  // expect as the internet address when the lookup yields none.
  WebPublicIpLookup() {
    Environment.Add("eth0", "192.168.1.20");
    Model.PcInfo.RealLanIp.Set("192.168.1.20");
    Model.PcInfo.LanPort.Set("0");
    Model.PcInfo.InternetPort.Set("0");
  }

  // The address confirmation of one network cycle with this lookup.
  void Confirm(TPublicIpLookup &lookup) {
    // The handle is a temporary that lives for one Update. It gets the caller's lookup by name, so
    // a test can go on using or checking that lookup afterwards.
    TConfirmNetworkInfoHandle({Ops.Ops, Environment, Router, lookup, [](int) { return true; },
                               0ms})
        .Update();
  }

  // Sets the one answer and starts the server, so tests call it before they take Web.BaseUrl().
  // The handler copies status and body because it runs after this call has returned.
  void Answer(int status, const std::string &body) {
    Web.Get("/register/ip/default.aspx", [status, body](const httplib::Request &,
                                                         httplib::Response &res) {
      res.status = status;
      res.set_content(body, "text/plain");
    });
    Web.Start();
  }

  TFakeWebServer Web;
  test::TTestOps Ops;
  // Refers into Ops, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  TNetworkModel &Model = Ops.Model;
  test::TFakeAddressEnvironment Environment;
  TRouterNotFound Router;
};

TEST_F(WebPublicIpLookup, AsksTheLookupAddressAndTakesTheFirstLineOfTheAnswer) {
  Answer(200, " 127.0.0.9 \r\nsecond line\r\n");
  TWebPublicIpLookup lookup(MyUrl(Web.BaseUrl()), 2s);
  EXPECT_TRUE(lookup.getIsConfigured());
  EXPECT_EQ(lookup.RequestIp(), "127.0.0.9");
  const auto seen = Web.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Method, "GET");
  EXPECT_EQ(seen[0].Path, "/register/ip/default.aspx");
  EXPECT_EQ(seen[0].Query, "act=getip");
}

TEST_F(WebPublicIpLookup, AnAnswerIsTheInternetAddressOnlyWhenItIsAnAddress) {
  struct TCase {
    const char *Name;
    int Status;
    std::string Body;
    std::string Expected;
    int Asked;
  } cases[] = {
      {"an address", 200, "203.0.113.9\r\n", "203.0.113.9", 1},
      {"an error page", 200, "<html>busy</html>", "192.168.1.20", 5},
      {"a host name", 200, "gateway.example", "192.168.1.20", 5},
      {"an address with an HTTP error", 500, "203.0.113.9", "192.168.1.20", 5},
      {"nothing", 200, "", "192.168.1.20", 5},
  };
  for (const auto &c : cases) {
    // A new server for each case lets AskedCount start from zero.
    TFakeWebServer web;
    web.Get("/register/ip/default.aspx", [&c](const httplib::Request &, httplib::Response &res) {
      res.status = c.Status;
      res.set_content(c.Body, "text/plain");
    });
    web.Start();
    TWebPublicIpLookup lookup(MyUrl(web.BaseUrl()), 2s);
    // The model is shared by all cases, so the address left by the case before must be cleared or
    // it could pass for this one's result.
    Model.PcInfo.InternetIp.Set("");
    Confirm(lookup);
    EXPECT_EQ(Model.PcInfo.InternetIp.get(), c.Expected) << c.Name;
    EXPECT_EQ(web.AskedCount(), c.Asked) << c.Name;
  }
}

// The server runs and would give a valid address, so a count of 0 shows that the empty base alone
// kept the lookup from asking, without even the repeated tries of a failed answer.
TEST_F(WebPublicIpLookup, WithoutAWebServiceAddressNothingIsAsked) {
  Answer(200, "203.0.113.9");
  TWebPublicIpLookup lookup(MyUrl(""), 2s);
  EXPECT_FALSE(lookup.getIsConfigured());
  EXPECT_EQ(lookup.RequestIp(), "");
  Confirm(lookup);
  EXPECT_EQ(Model.PcInfo.InternetIp.get(), "192.168.1.20");
  EXPECT_EQ(Web.AskedCount(), 0);
}

TEST_F(WebPublicIpLookup, AStoppedLookupEndsTheRequestUnderWayAndAsksNoMore) {
  test::THeldAnswer held("203.0.113.9");
  Web.Get("/register/ip/default.aspx", held.Handler());
  Web.Start();
  // The 15 s time-out is well above the 5 s allowed below, so a request that ends in time was
  // ended by Stop.
  TWebPublicIpLookup lookup(MyUrl(Web.BaseUrl()), 15s);
  auto asked = std::async(std::launch::async, [&] { return lookup.RequestIp(); });
  // Stop must meet a request that has reached the server; called earlier, it would only show that
  // a stopped lookup doesn't begin.
  ASSERT_TRUE(held.WaitArrived());
  lookup.Stop();
  const bool isEnded = asked.wait_for(5s) == std::future_status::ready;
  // Released before the check, because a failed ASSERT leaves the function and the future of
  // std::async then waits in its destructor for the request to end.
  held.Release();
  ASSERT_TRUE(isEnded) << "the request waited for its time-out";
  EXPECT_EQ(asked.get(), "");
  // The stop is lasting: a later call returns empty at once, and the count stays at 1.
  EXPECT_EQ(lookup.RequestIp(), "");
  EXPECT_EQ(Web.AskedCount(), 1);
}

// ---- the lookup of a node ----

TNetworkSettings NodeSettings(const std::string &webBaseAddress) {
  TNetworkSettings settings = test::LoopbackSettings("127.0.0.2");
  settings.DiscoveryPort = "0";
  // Broadcasts go to the node's own loopback address only, so the test doesn't reach other
  // machines on the network.
  settings.BroadcastTargets = {"127.0.0.2"};
  settings.WebBaseAddress = webBaseAddress;
  return settings;
}

// Must run before StartRun, so that the node's first cycle already finds its id and ports.
void PrepareNode(TNetworkNode &node) {
  node.Model.PcInfo.PcID.Set("OWNPC001");
  node.Model.PcInfo.LanPort.Set("0");
  node.Model.PcInfo.InternetPort.Set("0");
}

TEST(NodeAddressLookup, ANodeAsksTheWebServiceOfItsSettingsAndNoneWithout) {
  struct TCase {
    bool IsWebSet;
    std::string Expected;
    int Asked;
  } cases[] = {{true, "127.0.0.77", 1}, {false, "127.0.0.2", 0}};
  for (const auto &c : cases) {
    TFakeWebServer web;
    web.Get("/register/ip/default.aspx", [](const httplib::Request &, httplib::Response &res) {
      res.set_content("127.0.0.77\r\n", "text/plain");
    });
    web.Start();
    test::TTestLinks links;
    TNetworkNode node(NodeSettings(c.IsWebSet ? web.BaseUrl() : ""), links.Links(),
                      test::ShortTimings());
    PrepareNode(node);
    EXPECT_EQ(node.IpLookup.getIsConfigured(), c.IsWebSet);
    node.StartRun();
    // StartRun returns before the address is known, so the test polls for it. The value and the
    // count are compared after StopRun, when the node no longer works on them.
    EXPECT_TRUE(test::Eventually([&] { return !node.Model.PcInfo.InternetIp.get().empty(); }, 10s));
    node.StopRun();
    EXPECT_EQ(node.Model.PcInfo.InternetIp.get(), c.Expected);
    EXPECT_EQ(web.AskedCount(), c.Asked);
  }
}

TEST(NodeAddressLookup, ANodeStopsWithoutWaitingForALookupUnderWay) {
  TFakeWebServer web;
  test::THeldAnswer held("127.0.0.77");
  web.Get("/register/ip/default.aspx", held.Handler());
  web.Start();
  test::TTestLinks links;
  TNetworkNode node(NodeSettings(web.BaseUrl()), links.Links(), test::ShortTimings());
  PrepareNode(node);
  node.StartRun();
  // Without this wait the node could be stopped before its lookup began, and the short stop would
  // prove nothing.
  ASSERT_TRUE(held.WaitArrived());
  const auto start = std::chrono::steady_clock::now();
  node.StopRun();
  const auto took = std::chrono::steady_clock::now() - start;
  // The answer is held until the time has been taken; released earlier, it could end the lookup by
  // itself and hide a stop that waits.
  held.Release();
  EXPECT_LT(took, 5s) << "the stop waited for the lookup's time-outs";
  // An unanswered lookup is otherwise tried again, up to five times as in the cases above, so a
  // count of 1 shows that the stop also ends the tries.
  EXPECT_EQ(web.AskedCount(), 1) << "no try after the stop";
}

} // namespace
} // namespace vm
