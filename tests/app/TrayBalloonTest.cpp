// The job-finished balloon: the body's markup, and on a private session
// bus (a dbus-run-session of this test program) the one Notify that a
// notification service of the test itself receives, or nothing and one
// error line when no service is there.

#include "app/HintBackupWindow.h"
#include "app/TrayBalloon.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace vm {
namespace {

// Set only for the child process that RunOnPrivateBus starts. Without it the tests of
// TrayBalloonOnPrivateBus skip themselves, so an ordinary run of the whole program passes over
// them.
constexpr const char *PrivateBusVariable = "VAULTMOOR_TEST_PRIVATE_BUS";
constexpr const char *InnerPassedLine = "private bus test passed";

// A program on the PATH, or empty.
std::string FindProgram(const std::string &Name) {
  // Folders are tried from left to right and the first executable match wins. An unset PATH gives
  // an empty result, and empty entries are skipped.
  const char *path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string dir = rest.substr(0, colon);
    // The last folder has no colon after it. Without the test for npos, colon + 1 would wrap to 0,
    // "rest" would stay the same and the loop would not end.
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    const std::string candidate = dir + "/" + Name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

// Runs the named test of this program alone on a session bus of its own;
// answers its standard error.
std::vector<std::string> RunOnPrivateBus(const std::string &TestName) {
  // An empty answer here comes without a test failure, so callers ask HasPrivateBus first and
  // skip.
  const std::string runner = FindProgram("dbus-run-session");
  if (runner.empty() || FindProgram("dbus-daemon").empty())
    return {};
  // The link names the running test binary, so the child is this same program, limited by the
  // filter to one test.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  test::TChildProcess child(runner, {"--", self, "--gtest_filter=TrayBalloonOnPrivateBus." + TestName},
                            {{PrivateBusVariable, "1"}, {"QT_QPA_PLATFORM", "offscreen"}});
  // The exit code alone is not enough: googletest also exits with 0 when the test was skipped or
  // the filter matched nothing. The line is printed only after the test ran without a failure.
  const bool passed = child.WaitForLine(InnerPassedLine, std::chrono::seconds(60));
  const std::optional<int> code = child.WaitExit(std::chrono::seconds(30));
  std::string lines;
  for (const std::string &line : child.Lines())
    lines += line + "\n";
  EXPECT_TRUE(passed) << lines;
  EXPECT_EQ(code, std::optional<int>(0)) << lines;
  return child.Lines();
}

// Both programs are needed, as dbus-run-session starts dbus-daemon for its bus.
bool HasPrivateBus() {
  return !FindProgram("dbus-run-session").empty() && !FindProgram("dbus-daemon").empty();
}

// The desktop's notification service as far as the balloon uses it.
class TFakeNotifications final : public QDBusVirtualObject {
public:
  explicit TFakeNotifications(QDBusConnection Bus) : Bus(std::move(Bus)) {}
  bool handleMessage(const QDBusMessage &Message, const QDBusConnection &) override {
    // False tells Qt that the message was not handled here; only Notify is recorded and answered.
    if (Message.member() != "Notify")
      return false;
    Calls.push_back(Message.arguments());
    // The reply carries the count after the push as its id, so the first is 1 and none is 0. The
    // cast makes it the unsigned type that the introspection data declares.
    Bus.send(Message.createReply(QVariant::fromValue(static_cast<uint>(Calls.size()))));
    return true;
  }
  // Lets a caller that introspects the object find Notify with its eight inputs and one output;
  // the test checks for the same eight arguments.
  QString introspect(const QString &) const override {
    return R"(<interface name="org.freedesktop.Notifications"><method name="Notify">)"
           R"(<arg type="s" direction="in"/><arg type="u" direction="in"/>)"
           R"(<arg type="s" direction="in"/><arg type="s" direction="in"/>)"
           R"(<arg type="s" direction="in"/><arg type="as" direction="in"/>)"
           R"(<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>)"
           R"(<arg type="u" direction="out"/></method></interface>)";
  }
  std::vector<QVariantList> Calls;

private:
  QDBusConnection Bus;
};

class TrayBalloonOnPrivateBus : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv(PrivateBusVariable))
      GTEST_SKIP() << "runs on a private session bus only";
    test::EnsureQApplication();
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp too, so both conditions are needed to keep the line from
    // the parent when nothing was tested.
    if (!HasFailure() && !IsSkipped()) {
      std::fprintf(stderr, "%s\n", InnerPassedLine);
      std::fflush(stderr);
    }
  }
  // Folder comes before Home, whose value is its path. Both exist before SetUp creates the
  // application.
  test::TTempFolder Folder;
  test::TScopedEnvironment Home{"VAULTMOOR_HOME", Folder.Path()};
};

TEST(TrayBalloon, BodyMarkupCharactersBecomeEntities) {
  struct TCase {
    const char *Text, *Body;
  };
  // Text that already holds an entity is escaped again, so that the reader sees it as it was
  // written. An ampersand made by escaping "<" must not itself be escaped: "<" gives "&lt;", not
  // "&amp;lt;".
  for (const TCase &c : {TCase{"/home/ann/a&b <c>.txt", "/home/ann/a&amp;b &lt;c&gt;.txt"},
                         TCase{"plain", "plain"}, TCase{"", ""},
                         TCase{"&amp;", "&amp;amp;"}, TCase{"é<>", "é&lt;&gt;"}})
    EXPECT_EQ(TTrayBalloon::EscapeBody(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Body))
        << c.Text;
}

TEST(TrayBalloon, ATrayIconThatIsNotShownIsNoTray) {
  test::EnsureQApplication();
  QSystemTrayIcon tray;
  TTrayBalloon balloon([&tray] { return &tray; });
  // Which other way is taken depends on the session the test runs in, so only Tray is ruled out.
  EXPECT_NE(balloon.ShowTrayBalloon("t", "b", 2000), TTrayBalloon::TShownBy::Tray);
}

TEST(TrayBalloon, WithoutATrayTheNotificationServiceGetsOneNotify) {
  if (!HasPrivateBus())
    GTEST_SKIP() << "dbus-run-session is not installed";
  // The checks are made in the child; RunOnPrivateBus turns its failure into one of this test.
  RunOnPrivateBus("NotifyReachesTheService");
}

TEST(TrayBalloon, WithoutTrayAndServiceNothingIsShownAndThatIsLoggedOnce) {
  if (!HasPrivateBus())
    GTEST_SKIP() << "dbus-run-session is not installed";
  const std::vector<std::string> lines = RunOnPrivateBus("NothingWithoutAService");
  const std::string logged = std::string("vaultmoor: ") + TTrayBalloon::NoNoticeLine;
  // The child asks for two balloons, so a count of 1 shows that the second adds no line.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), logged), 1);
}

TEST_F(TrayBalloonOnPrivateBus, NotifyReachesTheService) {
  QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake");
  ASSERT_TRUE(service.isConnected());
  TFakeNotifications fake(service);
  // The object is registered before the service name, so whoever finds the name also finds the
  // object.
  ASSERT_TRUE(service.registerVirtualObject(TTrayBalloon::NotifyPath, &fake));
  ASSERT_TRUE(service.registerService(TTrayBalloon::NotifyService));

  // The job-finished notice as the backup model posts it.
  TfrmBackupHint form;
  TTrayBalloon balloon;
  // Not named again, but it must stay alive: the call through Current() has to end at this
  // balloon.
  THintBackupWindow window(form, balloon, {});
  TBackupHintWindow::Current().ShowTrayBalloon(BackupHintAppApi::JobFinishTitle,
                                               "/home/ann/a&b <c>.txt",
                                               BackupHintAppApi::JobFinishTimeOutMs);
  // The fake is served by this thread's event loop, so the wait has to process events rather than
  // sleep. The extra round after it gives a second Notify the chance to arrive before the count is
  // checked.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fake.Calls.empty(); }, 10000));
  QCoreApplication::processEvents();
  ASSERT_EQ(fake.Calls.size(), 1u);
  const QVariantList &args = fake.Calls[0];
  ASSERT_EQ(args.size(), 8);
  EXPECT_EQ(args[0].toString(), "Vaultmoor");
  EXPECT_EQ(args[1].toUInt(), 0u);
  EXPECT_EQ(args[2].toString(), "");
  EXPECT_EQ(args[3].toString(), "Backup job is completed.");
  EXPECT_EQ(args[4].toString(), "/home/ann/a&amp;b &lt;c&gt;.txt");
  EXPECT_EQ(args[7].toInt(), 2000);
  EXPECT_FALSE(form.isVisible());

  // The name is given up and the connection closed while the fake still exists.
  service.unregisterService(TTrayBalloon::NotifyService);
  QDBusConnection::disconnectFromBus("fake");
}

TEST_F(TrayBalloonOnPrivateBus, NothingWithoutAService) {
  // The bus itself must be there, so that Nothing below means a missing service and not a missing
  // bus.
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  TTrayBalloon balloon([] { return nullptr; });
  EXPECT_EQ(balloon.ShowTrayBalloon("t", "b", 2000), TTrayBalloon::TShownBy::Nothing);
  // The body differs from the first call's, so the single log line does not depend on a repeated
  // text.
  EXPECT_EQ(balloon.ShowTrayBalloon("t", "c", 2000), TTrayBalloon::TShownBy::Nothing);
}

} // namespace
} // namespace vm
