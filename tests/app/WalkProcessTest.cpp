// A new user's walk through the real program: after a first start in
// which the user adds a backup job by dropping a folder on the window and
// the job runs to its end, the walk plugin opens every
// page of the main window, every menu and every window its commands open,
// and closes each again; then the program ends by its Exit button. The
// maker's web service is a fake one on loopback, so the update notice and
// the Help pages are there too.
//
// VAULTMOOR_WALK_KEEP names a folder where the walk's pictures are kept;
// without it they go with the test's temporary folder.

#include "tests/app/ProgramTestSupport.h"
#include "tests/support/FakeWebServer.h"
#include "tests/support/TempFolder.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace vm::test {
namespace {

using namespace std::chrono_literals;

constexpr auto RunTime = 120s;
constexpr auto WalkTime = 240s;
constexpr const char *UpgradePath = "/Download/VaultmoorUpgrade 3.0.inf";

// Every item the walk is to open, as it names them.
const char *const ExpectedItems[] = {
    "update notice at start",
    "page Backup",
    "page Restore",
    "page Mobile",
    "page Storage",
    "menu Help",
    "Check For Updates",
    "Open Page",
    "Online Manual",
    "Contact Us",
    "Home Page",
    "About",
    "Settings",
    "Settings page Genernal",
    "Settings page Network",
    "Settings page Security",
    "Settings page Share",
    "Settings network mode a Group",
    "Settings network mode a Computer",
    "Settings Add Folder chooser",
    "context menu Settings shared folders",
    "Settings Manually Input prompt",
    "exit confirmation",
    "debug window",
    "debug window page Details",
    "debug window page List",
    "debug window page Receive",
    "debug window page Send",
    "context menu backup tree",
    "Job Settings",
    "Job Settings page Schedule",
    "Job Settings page Advanced",
    "Job Settings Advanced Encryption",
    "Job Settings Advanced Save Deleted Files",
    "Job Settings Advanced Filter",
    "filter editor Files Select",
    "filter editor Enter a File Type",
    "menu filter editor size",
    "filter editor Space Limit",
    "menu filter editor exclude more",
    "New Backup Job",
    "New Backup Job page Files",
    "New Backup Job page Backup to",
    "New Backup Job page Schedule",
    "New Backup Job page Advanced",
    "New Backup Job Network Drive or Shared Folders",
    "New Backup Job Select Files",
    "New Backup Job Select Folders",
    "New Backup Job Manually input",
    "menu New Backup Job Add Destination",
    "Remove confirmation",
    "Explorer (Backup page)",
    "Speed (backup)",
    "Show Logs",
    "backup-log window page Completed",
    "backup-log window Search",
    "context menu backup log",
    "preview window (backup log)",
    "preview window (backup log) filled",
    "Explorer (backup log)",
    "Add Backup Destination chooser",
    "menu View",
    "Select directories you want to show",
    "Network Status",
    "Network Status page Network Connections",
    "Network Status page My Computer Status",
    "menu Network",
    "Local Network restart question",
    "Sign Up a Group",
    "Join a Group",
    "Connect to a Computer",
    "Connect to a Computer page Connect to a Computer",
    "Connect to a Computer page Your IP Address and Port Number",
    "menu Owner Filter",
    "Select computers you want to show",
    "context menu restorable copies",
    "context menu restore history",
    "Delete Backuped Files confirmation",
    "Explorer (Restore page)",
    "New Restore Job on the selection",
    "menu New Restore Job",
    "menu New Restore Job copies",
    "Restore explorer",
    "Restore explorer page Search",
    "preview window (restore explorer)",
    "preview window (restore explorer) filled",
    "Restore to...",
    "Restore to Browse chooser",
    "Explorer (History)",
    "Remove this job confirmation",
    "clear success records confirmation",
    "Speed (restore)",
    "Share File chooser",
    "Share Folder chooser",
    "context menu Mobile",
    "Explorer (Storage page)",
    "context menu Storage",
    // Offscreen there is no tray: closing the window asks.
    "close question",
    "exit confirmation Yes",
};

class WalkProcess : public ::testing::Test {
protected:
  WalkProcess() {
    std::filesystem::create_directories(Source + "/letters");
    QImage picture(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        picture.setPixelColor(x, y, QColor(x * 2, y * 3, 160));
    EXPECT_TRUE(picture.save(QString::fromStdString(Source + "/picture.png")));
    WriteFileText(Source + "/notes.txt", "Things to remember.\n");
    WriteFileText(Source + "/letters/to ann.txt", "Dear Ann,\n");
    std::filesystem::create_directories(Target);
    if (const char *keep = std::getenv("VAULTMOOR_WALK_KEEP"))
      Shots = keep;
    std::filesystem::create_directories(Shots);
  }

  std::string ItemCompleted() const {
    return TStoreFile(Home + "/MyInfo.dat")
        .Text("/vm/mbif/dil/*/bil/*[bp=$path]/ic", {{"path", Source}});
  }

  TChildProcess::TEnvironment Walker() const {
    return {{"QT_PLUGIN_PATH", VAULTMOOR_TEST_PLUGINS},
            {"QT_QPA_GENERIC_PLUGINS", "vaultmoorwalkdriver"},
            {"VAULTMOOR_WALK_SOURCE", Source},
            {"VAULTMOOR_LISTEN_ADDRESS", "127.0.0.1"},
            {"VAULTMOOR_DISCOVERY_PORT", "0"},
            // No desktop services of the machine are asked.
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (Root / "no-bus")}};
  }

  TTempFolder Root;
  const std::string Home = Root / "data";
  const std::string Source = Root / "photos";
  const std::string Target = Root / "restored";
  std::string Shots = Root / "shots";
};

TEST_F(WalkProcess, ANewUserOpensEveryWindowAndTheProgramEndsCleanly) {
  TFakeWebServer web;
  const std::string page = web.BaseUrl() + "download";
  web.Get(UpgradePath, [page](const httplib::Request &, httplib::Response &res) {
    res.set_content("[Update]\nVersion=17.8\nPage=" + page + "\n", "text/plain");
  });
  web.Start();

  // The first start: the user drops the folder on the window and takes
  // the new job as offered, to the ready destination; the job runs to its
  // end. The walk starts from what it left.
  {
    auto environment = Walker();
    environment["VAULTMOOR_WALK_SEED"] = "1";
    environment["VAULTMOOR_WALK_SHOTS"] = Shots;
    auto program = StartProgram(Root.Path(), Home, {}, environment);
    ASSERT_TRUE(EventuallyWhileRunning(
        {program.get()}, [&] { return ItemCompleted() == "-1"; }, RunTime))
        << LinesText(*program);
    StopAndExpectCleanExit(*program);
  }

  auto environment = Walker();
  environment.insert({{"VAULTMOOR_WEB_BASE_ADDRESS", web.BaseUrl()},
                      {"VAULTMOOR_WALK_SHOTS", Shots},
                      {"VAULTMOOR_WALK_TARGET", Target}});
  auto program = StartProgram(Root.Path(), Home, {}, environment);
  const bool isFinished = program->WaitForLine("walk finished", WalkTime);
  const auto exitCode = program->WaitExit(RunTime);
  ASSERT_TRUE(isFinished) << LinesText(*program);
  EXPECT_EQ(exitCode, 0) << LinesText(*program);

  std::set<std::string> opened, failed;
  bool isStopped = false;
  const std::string openedMark = "walk opened: ", failedMark = "walk failed: ";
  for (const std::string &line : program->Lines()) {
    if (line.rfind(openedMark, 0) == 0)
      opened.insert(line.substr(openedMark.size(), line.find(" | ") - openedMark.size()));
    if (line.rfind(failedMark, 0) == 0)
      failed.insert(line);
    isStopped |= line == "vaultmoor: stopped";
  }
  for (const char *item : ExpectedItems)
    EXPECT_TRUE(opened.count(item)) << "not opened: " << item;
  EXPECT_TRUE(failed.empty()) << LinesText(*program);
  EXPECT_TRUE(isStopped) << LinesText(*program);
  // The walk's restore put the picture back in the chosen folder.
  bool isRestored = false;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(Target))
    isRestored |= entry.path().filename() == "picture.png";
  EXPECT_TRUE(isRestored);
}

} // namespace
} // namespace vm::test
