// Error reports to a web service on loopback: the form they post, the
// switch and the base address that gate them, and a service that never
// answers.

#include "network/WebReport.h"

#include "foundation/DayLog.h"
#include "tests/support/FakeWebServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TFakeWebServer;

// Checks error reports from the call to Send or MyWebDebug::AddItem down to what reaches a
// loopback port. Source supplies the switch, the base address and the computer's id and name as
// callbacks, which TWebErrorReport is built on. Where the posted form matters, a fake web server
// records the requests; where only the connection or the waiting time matters, TSilentListener
// stands in. The last test needs neither and reads the default time-outs.
constexpr const char *ErrorPath = "/register/ErrorLogAdd.aspx";

// A port on loopback that takes connections into its backlog and never
// answers; it tells whether anybody connected.
class TSilentListener {
public:
  TSilentListener() {
    Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays zero in the zeroed address, so the system picks a free one and parallel runs
    // do not collide.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(Fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::listen(Fd, 8);
    // Asks the socket which port it was given; BaseUrl needs that number, and getsockname returns
    // it in network byte order.
    socklen_t length = sizeof(address);
    ::getsockname(Fd, reinterpret_cast<sockaddr *>(&address), &length);
    Port = ntohs(address.sin_port);
  }
  ~TSilentListener() { ::close(Fd); }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port) + "/"; }
  // A connection waiting in the backlog makes a listening socket readable, and the zero time-out
  // makes poll return at once. Nothing here accepts the connection, so a listener shared by
  // several checks must serve the refused cases before the allowed one.
  bool IsConnected() const {
    pollfd entry{Fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
  }

private:
  int Fd = -1;
  int Port = 0;
};

// The callbacks capture copies, so the source stays valid after the arguments are gone. The last
// two give the values posted as PcID and PcName.
TWebReportSource Source(bool isSendReport, std::string base) {
  return {[isSendReport] { return isSendReport; }, [base] { return base; },
          [] { return std::string("AB12CD34"); }, [] { return std::string("desk one"); }};
}

TEST(WebErrorReport, PostsTheFourFieldsEncodedInOrder) {
  TFakeWebServer web;
  web.Post(ErrorPath, [](const httplib::Request &, httplib::Response &res) {
    res.set_content("ok", "text/plain");
  });
  web.Start();
  TWebErrorReport report(Source(true, web.BaseUrl()));
  // The message holds the form's own separators and a two-byte UTF-8 letter. Unencoded, "a&b=c"
  // would split into a second field; encoded it becomes a%26b%3Dc, and the letter becomes %C3%A9.
  report.Send("Backup File Error", "a&b=c \xC3\xA9");
  const auto seen = web.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Method, "POST");
  EXPECT_EQ(seen[0].Body, "PcID=AB12CD34&PcName=desk%20one&ErrorType=Backup%20File%20Error"
                          "&ErrorStr=a%26b%3Dc%20%C3%A9");
}

TEST(WebErrorReport, ThroughMyWebDebugEveryErrorIsInTheDayLogAndSentOnlyWithTheSwitchOn) {
  for (const bool isSendReport : {false, true}) {
    // A new home for each round keeps the log line of the first round from satisfying the search
    // in the second.
    test::TTempFolder home;
    test::TScopedEnvironment environment("VAULTMOOR_HOME", home.Path());
    TFakeWebServer web;
    web.Post(ErrorPath, [](const httplib::Request &, httplib::Response &res) {
      res.set_content("ok", "text/plain");
    });
    web.Start();
    TWebErrorReport report(Source(isSendReport, web.BaseUrl()));
    MyWebDebug::Install(&report);
    MyWebDebug::AddItem("Master Send Msg", "lost");
    // MyWebDebug was given a pointer to a local object, so it has to be taken out before the round
    // ends and the report is destroyed.
    MyWebDebug::Install(nullptr);
    EXPECT_NE(test::ReadFileText(MyDayLog::getDayLogPath()).find(" Master Send Msg: lost\n"),
              std::string::npos)
        << "switch " << isSendReport;
    ASSERT_EQ(web.Requests().size(), isSendReport ? 1u : 0u);
    if (isSendReport) {
      EXPECT_NE(web.Requests()[0].Body.find("ErrorType=Master%20Send%20Msg&ErrorStr=lost"),
                std::string::npos);
    }
  }
}

TEST(WebErrorReport, NoConnectionWithoutTheSwitchOrTheBaseAddress) {
  TSilentListener listener;
  struct TCase {
    // The first case has a usable address and only the switch off; the next two have the switch on
    // with an empty and a blank address, so each gate is tested alone.
    bool IsSendReport;
    std::string Base;
  } cases[] = {{false, listener.BaseUrl()}, {true, ""}, {true, "   "}, {false, ""}};
  for (const auto &c : cases) {
    TWebErrorReport report(Source(c.IsSendReport, c.Base), {200ms, 200ms});
    report.Send("Backup File Error", "x");
    EXPECT_FALSE(listener.IsConnected()) << c.IsSendReport << " '" << c.Base << "'";
  }
  // The same listener does see a report that is allowed.
  TWebErrorReport report(Source(true, listener.BaseUrl()), {200ms, 200ms});
  // Without this counter-check the loop above would also pass with a listener that cannot notice
  // connections.
  report.Send("Backup File Error", "x");
  EXPECT_TRUE(listener.IsConnected());
}

TEST(WebErrorReport, AServiceThatNeverAnswersEndsAfterTheTimeOuts) {
  TSilentListener listener;
  TWebErrorReport report(Source(true, listener.BaseUrl()), {300ms, 300ms});
  const auto start = std::chrono::steady_clock::now();
  report.Send("Cloud File Error", "x");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(listener.IsConnected());
  // The system completes the connection by itself, so the wait is the 300 ms read time-out; 250
  // leaves room for timer rounding. The upper bound equals the default of 5000 ms, so a report
  // that ignored the given times would fail.
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 5s);
}

TEST(WebReportPost, TheDefaultTimeOutsAreTheServicesOwn) {
  const TWebReportTimings timings;
  EXPECT_EQ(timings.ErrorConnect, 5000ms);
  EXPECT_EQ(timings.ErrorRead, 5000ms);
  EXPECT_EQ(timings.RunMarkConnect, 10000ms);
  EXPECT_EQ(timings.RunMarkRead, 10000ms);
}

} // namespace
} // namespace vm
