// Signing up a group with a web service on loopback: the form it posts,
// the answers it knows, and the job that runs it off the caller's thread.

#include "network/SignupGroup.h"

#include "tests/support/FakeWebServer.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TFakeWebServer;

constexpr const char *SignupPath = "/RemoteGroupSignup.aspx";

// The name carries the form's own separators and the password a space, so a missing encoding would
// change the fields the service sees. The 2 s bound each request.
TSignupGroupHandle Signup(const std::string &base) {
  return TSignupGroupHandle(MyUrl(base), "a&b=c", "pass word", "ann@example.com", 2s);
}

TEST(SignupGroup, PostsNameEmailAndPasswordEncodedInThatOrder) {
  TFakeWebServer web;
  web.Post(SignupPath, [](const httplib::Request &, httplib::Response &res) {
    res.set_content("completed", "text/plain");
  });
  // The route is registered before the server starts, so no request can arrive without an answer
  // for it.
  web.Start();
  auto handle = Signup(web.BaseUrl());
  EXPECT_EQ(handle.Update(), TSignupGroupAnswer::Completed);
  const auto seen = web.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Method, "POST");
  // In the name & becomes %26 and = becomes %3D, so "a&b=c" stays one value. The @ becomes %40 and
  // the space %20, not the plus sign that forms also allow.
  EXPECT_EQ(seen[0].Body, "groupname=a%26b%3Dc&email=ann%40example.com&password=pass%20word");
  EXPECT_EQ(seen[0].Headers.find("Content-Type")->second, "application/x-www-form-urlencoded");
}

// White space around the word is ignored, while inner spaces, capitals or further text make it no
// answer. The word counts only with status 200: "completed" with a 500 gives None.
TEST(SignupGroup, OnlyExistAndCompletedAreAnswers) {
  struct TCase {
    int Status;
    std::string Body;
    TSignupGroupAnswer Expected;
  } cases[] = {
      {200, "exist", TSignupGroupAnswer::Exist},
      {200, "completed\r\n", TSignupGroupAnswer::Completed},
      {200, " \t\r\nexist \r\n\r\n", TSignupGroupAnswer::Exist},
      {200, "completed\r\n<br/>", TSignupGroupAnswer::None},
      {200, "com pleted", TSignupGroupAnswer::None},
      {200, "Completed", TSignupGroupAnswer::None},
      {200, "<html>maintenance</html>", TSignupGroupAnswer::None},
      {200, "", TSignupGroupAnswer::None},
      {500, "completed", TSignupGroupAnswer::None},
      {404, "exist", TSignupGroupAnswer::None},
  };
  for (const auto &c : cases) {
    // A fresh server for each case keeps AskedCount to this case's request. The count of 1 also
    // shows that a failed answer is not asked for again.
    TFakeWebServer web;
    web.Post(SignupPath, [&c](const httplib::Request &, httplib::Response &res) {
      res.status = c.Status;
      res.set_content(c.Body, "text/plain");
    });
    web.Start();
    auto handle = Signup(web.BaseUrl());
    EXPECT_EQ(handle.Update(), c.Expected) << c.Status << " " << c.Body;
    EXPECT_EQ(web.AskedCount(), 1);
    // An error text is present exactly when there is no answer. It must not carry the password,
    // which begins with "pass".
    EXPECT_EQ(handle.getError().empty(), c.Expected != TSignupGroupAnswer::None) << c.Body;
    EXPECT_EQ(handle.getError().find("pass"), std::string::npos) << handle.getError();
  }
}

TEST(SignupGroup, WithoutAWebServiceAddressNothingIsSent) {
  // The server runs so that a request sent by mistake would be counted.
  TFakeWebServer web;
  web.Post(SignupPath, [](const httplib::Request &, httplib::Response &res) {
    res.set_content("completed", "text/plain");
  });
  web.Start();
  for (const std::string base : {"", "  "}) {
    auto handle = Signup(base);
    EXPECT_FALSE(handle.IsWebAddressSet());
    EXPECT_EQ(handle.Update(), TSignupGroupAnswer::None);
  }
  EXPECT_EQ(web.AskedCount(), 0);
}

TEST(SignupGroup, NoServiceListeningIsNoAnswer) {
  // Nothing listens on port 1 of loopback.
  auto handle = Signup("http://127.0.0.1:1/");
  EXPECT_EQ(handle.Update(), TSignupGroupAnswer::None);
  EXPECT_NE(handle.getError(), "");
}

TEST(SignupGroup, AStalledAnswerEndsAtTheTimeOutAsNoAnswer) {
  TFakeWebServer web;
  test::THeldAnswer held("completed");
  web.Post(SignupPath, held.Handler());
  web.Start();
  TSignupGroupHandle handle(MyUrl(web.BaseUrl()), "g", "secret-pw", "e@example.com", 300ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(handle.Update(), TSignupGroupAnswer::None);
  const auto took = std::chrono::steady_clock::now() - start;
  // The held request is let go before the server is destroyed, so its handler can return.
  held.Release();
  EXPECT_TRUE(held.WaitArrived(0ms)) << "the request was sent";
  // The lower bound shows that the time-out ended the wait and not an earlier failure; the upper
  // one is wide to allow for a slow machine.
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 10s);
  EXPECT_NE(handle.getError(), "");
  EXPECT_EQ(handle.getError().find("secret-pw"), std::string::npos) << handle.getError();
}

TEST(SignupGroup, WaitsThirtySecondsByDefault) {
  EXPECT_EQ(TNetworkTimings().DirectoryRequestTimeout, 30000ms);
}

TEST(SignupGroupJob, RunsOnItsOwnThreadAndHandsTheAnswerOn) {
  TFakeWebServer web;
  web.Post(SignupPath, [](const httplib::Request &, httplib::Response &res) {
    res.set_content("exist", "text/plain");
  });
  web.Start();
  // Declared before the job, because the job's thread writes to it and the job has to be gone
  // first.
  std::promise<std::pair<TSignupGroupAnswer, std::thread::id>> done;
  TSignupGroupJob job(Signup(web.BaseUrl()), [&done](TSignupGroupAnswer answer) {
    done.set_value({answer, std::this_thread::get_id()});
  });
  job.Start();
  auto result = done.get_future();
  // A bounded wait comes before get, so a job that never answers fails the test instead of hanging
  // it.
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  const auto [answer, thread] = result.get();
  EXPECT_EQ(answer, TSignupGroupAnswer::Exist);
  EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(SignupGroupJob, FreeingTheJobEndsTheRequestUnderWayWithoutAnAnswer) {
  TFakeWebServer web;
  test::THeldAnswer held("completed");
  web.Post(SignupPath, held.Handler());
  web.Start();
  // The callback refers to this counter from the job's thread, so it is atomic and outlives the
  // job.
  std::atomic<int> answers{0};
  auto job = std::make_unique<TSignupGroupJob>(
      TSignupGroupHandle(MyUrl(web.BaseUrl()), "g", "p", "e@example.com", 15s),
      [&answers](TSignupGroupAnswer) { ++answers; });
  job->Start();
  // Freeing the job has to meet a request that is already at the server; without this wait it
  // might be freed before anything was sent.
  ASSERT_TRUE(held.WaitArrived());
  const auto start = std::chrono::steady_clock::now();
  job.reset();
  const auto took = std::chrono::steady_clock::now() - start;
  // Released only after the time is taken, so the answer cannot be what ended the request. The
  // limit of 5 s is well under the request's own 15 s.
  held.Release();
  EXPECT_LT(took, 5s) << "freeing waited for the request's time-out";
  EXPECT_EQ(answers, 0);
}

} // namespace
} // namespace vm
