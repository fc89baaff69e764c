/*
 * Runs the HTTP client's static calls against a web server on loopback and checks what comes back
 * as a response value. In these tests a failure is reported through IsOK, Error and Status, not
 * thrown, and a body is no sign of success. A route is registered before the server starts, and
 * its base address already ends in a slash, so a path is added without one. Two of the tests aim
 * at addresses outside loopback and expect the request to be refused before anything is sent.
 */
#include "network/HttpClient.h"

#include "tests/support/FakeWebServer.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TFakeWebServer;

TEST(HttpClient, GetReturnsTheBodyOfAnAnswer) {
  TFakeWebServer web;
  web.Get("/ip", [](const httplib::Request &, httplib::Response &res) {
    res.set_content("127.0.0.9\r\n", "text/plain");
  });
  web.Start();
  const THttpResponse answer = THttpClient::Get(web.BaseUrl() + "ip", 2s, 2s);
  EXPECT_TRUE(answer.IsOK) << answer.Error;
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Body, "127.0.0.9\r\n");
}

TEST(HttpClient, PostFormSendsTheFieldsEncodedInTheirOrder) {
  TFakeWebServer web;
  web.Post("/form", [](const httplib::Request &, httplib::Response &res) {
    res.set_content("completed", "text/plain");
  });
  web.Start();
  const THttpResponse answer = THttpClient::PostForm(
      web.BaseUrl() + "form?cmd=login", {{"b", "a&b=c"}, {"a", "x y/ü"}, {"c", ""}}, 2s, 2s);
  ASSERT_TRUE(answer.IsOK) << answer.Error;
  EXPECT_EQ(answer.Body, "completed");
  const auto seen = web.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Method, "POST");
  EXPECT_EQ(seen[0].Query, "cmd=login");
  // The order b, a, c is the caller's, not a sorted one. A space becomes %20 and not a plus, ü
  // becomes its two UTF-8 bytes %C3%BC, and the empty field still sends "c=".
  EXPECT_EQ(seen[0].Body, "b=a%26b%3Dc&a=x%20y%2F%C3%BC&c=");
  EXPECT_EQ(seen[0].Headers.find("Content-Type")->second, "application/x-www-form-urlencoded");
}

TEST(HttpClient, AnHttpErrorStatusIsAFailure) {
  TFakeWebServer web;
  web.Get("/broken", [](const httplib::Request &, httplib::Response &res) {
    res.status = 500;
    // The body reads like a good answer, so only the status can make this a failure.
    res.set_content("OK<Result/>", "text/plain");
  });
  web.Start();
  const THttpResponse answer = THttpClient::Get(web.BaseUrl() + "broken", 2s, 2s);
  EXPECT_FALSE(answer.IsOK);
  EXPECT_EQ(answer.Status, 500);
  EXPECT_EQ(answer.Error, "HTTP status 500");
}

TEST(HttpClient, AnAnswerOverTheLimitIsAFailureWithNoBody) {
  TFakeWebServer web;
  web.Get("/big", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(std::string(64 * 1024, 'x'), "text/plain");
  });
  web.Start();
  // The answer has 65536 bytes against a limit of 1000.
  const THttpResponse answer = THttpClient::Get(web.BaseUrl() + "big", 2s, 2s, 1000);
  EXPECT_FALSE(answer.IsOK);
  EXPECT_TRUE(answer.Body.empty());
  EXPECT_NE(answer.Error.find("longer than 1000"), std::string::npos) << answer.Error;
}

TEST(HttpClient, ASilentServerEndsWithinTheTimeOuts) {
  TFakeWebServer web;
  std::mutex lock;
  std::condition_variable released;
  bool isReleased = false;
  web.Get("/slow", [&](const httplib::Request &, httplib::Response &res) {
    std::unique_lock guard(lock);
    // The wait is bounded, so the handler ends even when it is never released.
    released.wait_for(guard, 10s, [&] { return isReleased; });
    res.set_content("late", "text/plain");
  });
  web.Start();
  const auto start = std::chrono::steady_clock::now();
  const THttpResponse answer = THttpClient::Get(web.BaseUrl() + "slow", 200ms, 200ms);
  const auto took = std::chrono::steady_clock::now() - start;
  {
    std::lock_guard guard(lock);
    isReleased = true;
  }
  released.notify_all();
  EXPECT_FALSE(answer.IsOK);
  // 5 s lies between the client's 200 ms limits and the handler's 10 s, so passing means the
  // client gave up by itself.
  EXPECT_LT(took, 5s);
}

TEST(HttpClient, TheEgressGuardRefusesAnAddressOutsideLoopback) {
  const THttpResponse answer = THttpClient::Get("http://192.0.2.1:9/x", 2s, 2s);
  EXPECT_FALSE(answer.IsOK);
  // Status stays 0 when no HTTP answer was received.
  EXPECT_EQ(answer.Status, 0);
}

TEST(HttpClient, ConfinedAHostNameIsNotLookedUpAndNoProxyIsUsed) {
  TFakeWebServer web;
  web.Get("/ip", [](const httplib::Request &, httplib::Response &res) {
    res.set_content("direct", "text/plain");
  });
  web.Start();
  // A proxy of the environment on loopback would see every request and
  // could pass it anywhere.
  TFakeWebServer proxy;
  proxy.Start();
  ::setenv("http_proxy", proxy.BaseUrl().c_str(), 1);
  // The error text shows that the name was turned down as a name, not after a failed lookup.
  const THttpResponse named = THttpClient::Get("http://example.invalid/ip", 2s, 2s);
  const THttpResponse outside = THttpClient::Get("http://192.0.2.1:9/ip", 2s, 2s);
  const THttpResponse numeric = THttpClient::Get(web.BaseUrl() + "ip", 2s, 2s);
  ::unsetenv("http_proxy");
  EXPECT_FALSE(named.IsOK);
  EXPECT_NE(named.Error.find("not an address"), std::string::npos) << named.Error;
  EXPECT_FALSE(outside.IsOK);
  EXPECT_EQ(numeric.Body, "direct");
  // The numeric request reached the web server while http_proxy was set, so a count of 0 here
  // means that the variable was ignored.
  EXPECT_EQ(proxy.AskedCount(), 0);
}

TEST(HttpClient, OnlyHttpAndHttpsAreAsked) {
  const THttpResponse answer = THttpClient::Get("file:///etc/hostname", 1s, 1s);
  EXPECT_FALSE(answer.IsOK);
  EXPECT_TRUE(answer.Body.empty());
}

} // namespace
} // namespace vm
