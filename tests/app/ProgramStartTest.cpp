// The real program, started as a user would: one copy per data folder,
// the show-yourself message, the hidden start and the one-job switches.

#include "foundation/MyEncrypt.h"
#include "network/TcpConn.h"
#include "network/LanBroadcast.h"
#include "network/UdpSocket.h"
#include "platform/SingleInstance.h"
#include "tests/app/ProgramTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeGroupDirectory.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::StopAndExpectCleanExit;
using test::TChildProcess;

// Limits waits for output lines and for exits alike. The group tests, which wait for several
// programs to agree, set their own Settle limit.
constexpr auto StartTime = test::ProgramStartTime;

// GoogleTest makes a new fixture object for each test, so the tests can share folder names such as
// "data" and still start from an empty Root. Root is a member and outlives the locals of a test
// body, so the child process objects are destroyed before the folder their programs write to.
class ProgramStart : public ::testing::Test {
protected:
  test::TTempFolder Root;

  // The argument home is the program's data folder, not the user's home directory. The autostart
  // test shows the difference: it passes Root/data and finds the entry below Root/home.
  TChildProcess::TEnvironment Environment(const std::string &home) {
    return test::ProgramEnvironment(Root.Path(), home);
  }

  // Runs the program on the data folder home with the environment of Environment(); more holds the
  // variables that a single test needs in addition.
  std::unique_ptr<TChildProcess> Start(const std::vector<std::string> &arguments,
                                       const std::string &home,
                                       const TChildProcess::TEnvironment &more = {}) {
    return test::StartProgram(Root.Path(), home, arguments, more);
  }

  // Loads the test driver into the program (see driver/TestDriver.cpp).
  static TChildProcess::TEnvironment Driving(const std::string &task) {
    // Qt loads the plugins named in QT_QPA_GENERIC_PLUGINS at start and looks for them below
    // QT_PLUGIN_PATH. The one task is fixed before the start here; tests that steer a running
    // program name an inbox file in VAULTMOOR_TEST_DRIVE_INBOX and append commands to it.
    return {{"QT_PLUGIN_PATH", VAULTMOOR_TEST_PLUGINS},
            {"QT_QPA_GENERIC_PLUGINS", "vaultmoortestdriver"},
            {"VAULTMOOR_TEST_DRIVE", task}};
  }
};

TEST_F(ProgramStart, ASecondStartBringsTheRunningCopyForwardAndEnds) {
  auto first = Start({"h"}, Root / "data");
  // The first copy must be up before the second starts. Otherwise the two would race, and either
  // of them could become the running one.
  ASSERT_TRUE(first->WaitForLine("started hidden", StartTime));

  auto second = Start({}, Root / "data");
  // Handing over to the running copy counts as success, so the second start ends by itself with 0.
  EXPECT_EQ(second->WaitExit(StartTime), 0);
  EXPECT_TRUE(second->WaitForLine("running copy brought forward", 1s));
  // The first copy was started hidden, so this line shows that the message arrived and was acted
  // on, not merely sent.
  EXPECT_TRUE(first->WaitForLine("window shown", StartTime));
  StopAndExpectCleanExit(*first);
}

TEST_F(ProgramStart, AnotherDataFolderStartsAnotherCopy) {
  auto first = Start({"h"}, Root / "one");
  ASSERT_TRUE(first->WaitForLine("started hidden", StartTime));
  // The arguments and the data folder are those of a second start by a user, except that the
  // folder is another one. That alone must decide that this copy stays and shows its own window.
  auto second = Start({}, Root / "two");
  ASSERT_TRUE(second->WaitForLine("started shown", StartTime));
  // Asked once the second copy is fully up, so a first copy that gave way to it would be noticed.
  EXPECT_TRUE(first->IsRunning());
  StopAndExpectCleanExit(*second);
  StopAndExpectCleanExit(*first);
}

TEST_F(ProgramStart, SimultaneousStartsLeaveExactlyOneRunning) {
  // The starts follow each other without waiting for any line, so that they compete for the same
  // data folder. All are hidden, as any of them may be the one that stays.
  constexpr size_t Starts = 4;
  std::vector<std::unique_ptr<TChildProcess>> starts;
  for (size_t i = 0; i < Starts; ++i)
    starts.push_back(Start({"h"}, Root / "data"));
  // Every start but one ends; poll them in turn until that is so.
  std::vector<bool> ended(Starts, false);
  // Counts the exits seen so far; ended marks the same programs, so that one exit is not counted
  // twice in a later round.
  size_t endedCount = 0;
  auto deadline = std::chrono::steady_clock::now() + StartTime;
  // Stops at three of four, because the last program is meant to stay and waiting for it would use
  // up the whole deadline. Each program gets 20 ms per round, so a slow one does not hold up the
  // look at the others.
  while (endedCount < Starts - 1 && std::chrono::steady_clock::now() < deadline)
    for (size_t i = 0; i < Starts; ++i)
      if (!ended[i] && starts[i]->WaitExit(20ms)) {
        // The condition above tests whether there is an exit status at all, and a status of 0
        // counts as one. This second call reads the value without waiting.
        EXPECT_EQ(*starts[i]->WaitExit(0ms), 0);
        EXPECT_TRUE(starts[i]->WaitForLine("running copy brought forward", 1s));
        ended[i] = true;
        ++endedCount;
      }
  // Must stop the test on failure: with exactly three ended, one false entry is left and the
  // search below finds a valid index. A round runs to its end after the third exit, so a fourth
  // one would give 4 and fail here too.
  ASSERT_EQ(endedCount, Starts - 1);
  // Turns the iterator into an index: for ended = {true, true, false, true} it gives 2.
  auto running = std::find(ended.begin(), ended.end(), false) - ended.begin();
  TChildProcess &copy = *starts[running];
  // The winner is checked as well: it has to have started in the normal way and still be there
  // after the others are gone.
  EXPECT_TRUE(copy.WaitForLine("started hidden", StartTime));
  EXPECT_FALSE(copy.WaitExit(0ms)) << "the one copy keeps running";
  StopAndExpectCleanExit(copy);
}

TEST_F(ProgramStart, AHiddenStartThatGetsNoAnswerEndsWithoutAMessageBox) {
  std::string data = Root / "data";
  // The lock is taken by the test process itself before any program has run on this folder, so the
  // folder has to be made here.
  std::filesystem::create_directories(data);
  // A copy that holds the lock and never answers.
  TSingleInstance silent(data);
  // The lock has to be held before the program starts; without it the program would become the
  // running copy and stay.
  ASSERT_EQ(silent.Acquire(0ms), TSingleInstance::TStartKind::Primary);
  auto hidden = Start({"h"}, data);
  // A box would wait for somebody to press OK.
  EXPECT_EQ(hidden->WaitExit(StartTime), 0);
  // The exit alone would not tell why the program ended; this line ties it to the missing answer.
  EXPECT_TRUE(hidden->WaitForLine("running copy did not answer", 1s));
}

TEST_F(ProgramStart, OnlyTheLastParameterCounts) {
  // The same two parameters in both orders: with "h" last the program starts hidden, with "h"
  // first and "x" last it starts shown. The data folders differ, since on a shared one the second
  // program would only bring the first forward.
  auto hidden = Start({"x", "h"}, Root / "one");
  EXPECT_TRUE(hidden->WaitForLine("started hidden", StartTime));
  auto shown = Start({"h", "x"}, Root / "two");
  EXPECT_TRUE(shown->WaitForLine("started shown", StartTime));
  StopAndExpectCleanExit(*hidden);
  StopAndExpectCleanExit(*shown);
}

TEST_F(ProgramStart, WithoutATrayClosingTheWindowCannotLoseIt) {
  auto program = Start({}, Root / "data");
  ASSERT_TRUE(program->WaitForLine("started shown", StartTime));
  // The window is up before this line is awaited, so the test covers a visible start; the next
  // test does the same for a hidden one.
  EXPECT_TRUE(program->WaitForLine("no system tray", StartTime));
  StopAndExpectCleanExit(*program);
}

TEST_F(ProgramStart, AHiddenStartWithoutATrayHasAMinimisedWindow) {
  auto program = Start({"h"}, Root / "data");
  ASSERT_TRUE(program->WaitForLine("started hidden", StartTime));
  // The start still reports itself as hidden, yet the window exists in minimised form, as there is
  // no tray icon to bring it back with.
  EXPECT_TRUE(program->WaitForLine("window minimized", StartTime));
  EXPECT_TRUE(program->WaitForLine("no system tray", StartTime));
  StopAndExpectCleanExit(*program);
}

TEST_F(ProgramStart, SigtermRunsTheExitPathThroughTheBackEnd) {
  auto program = Start({"h"}, Root / "data");
  // The signal is sent after both lines, so it meets a back end that runs and a start that is
  // complete. An earlier signal could end the program before there is anything to shut down.
  ASSERT_TRUE(program->WaitForLine("back end started", StartTime));
  ASSERT_TRUE(program->WaitForLine("started hidden", StartTime));
  // Sent directly instead of through StopAndExpectCleanExit, so that the steps of the exit can be
  // looked for one by one.
  program->Signal(SIGTERM);
  EXPECT_TRUE(program->WaitForLine("exit requested", StartTime));
  EXPECT_TRUE(program->WaitForLine("back end stopped", StartTime));
  EXPECT_TRUE(program->WaitForLine("stopped", StartTime));
  EXPECT_EQ(program->WaitExit(StartTime), 0);
}

TEST_F(ProgramStart, ASignalWhileAModalDialogIsOpenEndsEveryLoopBeforeTheWindowsGo) {
  const std::string inbox = Root / "inbox";
  // The inbox exists, empty, before the program starts, so the driver can follow it from the
  // beginning and meets no command too early.
  test::WriteFileText(inbox, "");
  auto program = Start({}, Root / "data",
                       {{"QT_PLUGIN_PATH", VAULTMOOR_TEST_PLUGINS},
                        {"QT_QPA_GENERIC_PLUGINS", "vaultmoortestdriver"},
                        {"VAULTMOOR_TEST_DRIVE_INBOX", inbox}});
  ASSERT_TRUE(program->WaitForLine("started shown", StartTime));
  // "Speed" runs its window's own loop until the window is answered.
  test::AppendFileText(inbox, "trigger\tTarnwhisk\ttbtnBackupSpeed\nwindows\n");
  // Proof that the dialog is open. A signal sent before that would meet the main loop alone and
  // leave the nested one untested.
  ASSERT_TRUE(program->WaitForLine("driver window: frmBackupSpeedLimit", StartTime))
      << test::LinesText(*program);
  program->Signal(SIGTERM);
  EXPECT_TRUE(program->WaitForLine("back end stopped", StartTime));
  EXPECT_TRUE(program->WaitForLine("stopped", StartTime));
  EXPECT_EQ(program->WaitExit(StartTime), 0) << test::LinesText(*program);
}

// On a screen wide enough for it, the first window shows every button of
// the Backup page's tool bar, with the network button's caption it has
// once the network runs.
TEST_F(ProgramStart, OnAWideScreenTheFirstWindowShowsTheWholeBackupToolBar) {
  // The screen description and the inbox are files in Root, outside the data folder, so the
  // program does not find them among its own data.
  const std::string inbox = Root / "inbox", screens = Root / "screens.json";
  test::WriteFileText(inbox, "");
  // The two dpi values are equal, which gives a scale factor of 96 / 96 = 1: the window has the
  // full 1920 by 1080 units to lay itself out in.
  test::WriteFileText(screens, R"({"screens": [{"name": "wide", "x": 0, "y": 0,
      "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96}]})");
  auto program = Start({}, Root / "data",
                       {{"QT_QPA_PLATFORM", "offscreen:configfile=" + screens},
                        {"QT_PLUGIN_PATH", VAULTMOOR_TEST_PLUGINS},
                        {"QT_QPA_GENERIC_PLUGINS", "vaultmoortestdriver"},
                        {"VAULTMOOR_TEST_DRIVE_INBOX", inbox}});
  // The network button gets its final caption from the running network, and that caption takes
  // room in the bar. Measuring earlier would test another layout.
  ASSERT_TRUE(program->WaitForLine("network settled: ", StartTime)) << test::LinesText(*program);
  // The bar as last listed: each button's line after "<name> ".
  constexpr std::string_view Prefix = "driver bar tbBackup: ";
  // Lives outside the lambda, which replaces it as a whole with each complete listing it reads.
  std::map<std::string, std::string> bar;
  // Asks for one listing and reads it back. The driver numbers the commands it has done, so
  // command must be the count of lines appended to the inbox so far; here each call appends one.
  // Returns false if the answer does not come in time.
  const auto listBar = [&](int command) {
    test::AppendFileText(inbox, "bar\tTarnwhisk\ttbBackup\n");
    if (!program->WaitForLine("driver: done " + std::to_string(command), StartTime))
      return false;
    std::map<std::string, std::string> listing;
    // Lines() still holds the earlier listings, so all of them are read again and the last
    // complete one wins.
    for (const auto &line : program->Lines()) {
      // The closing line of a listing: only now is the collected map taken over, so a listing
      // still being printed never reaches bar. The clear() is needed because a moved-from map may
      // hold anything.
      if (line == "driver bar tbBackup listed") {
        bar = std::move(listing);
        listing.clear();
      } else if (line.rfind(Prefix, 0) == 0)
        if (const size_t space = line.find(' ', Prefix.size()); space != std::string::npos)
          listing[line.substr(Prefix.size(), space - Prefix.size())] = line.substr(space + 1);
    }
    return true;
  };
  // Until the network button has its caption of the running network.
  int command = 0;
  // Up to 50 listings are asked for. A button that is missing from the listing reads as an empty
  // string through operator[], so it simply counts as "not yet".
  do {
    ASSERT_TRUE(listBar(++command)) << test::LinesText(*program);
  } while (bar["tbtnBackupNetwork"].find("| Network Mode: ") == std::string::npos &&
           command < 50);
  // The loop also ends when the tries run out, so the caption has to be checked once more before
  // the layout is judged.
  ASSERT_NE(bar["tbtnBackupNetwork"].find("| Network Mode: "), std::string::npos)
      << test::LinesText(*program);
  // Collects the hidden buttons instead of failing at the first, so the comparison with an empty
  // list prints the names of all that did not fit.
  std::vector<std::string> hidden;
  for (const auto &[name, place] : bar)
    if (place.rfind("hidden", 0) == 0)
      hidden.push_back(name + " " + place);
  EXPECT_EQ(hidden, std::vector<std::string>{}) << test::LinesText(*program);
  StopAndExpectCleanExit(*program);
}

TEST_F(ProgramStart, AConfinedProgramListensOnLoopbackAndAnswersTheHandshake) {
  auto program = Start({"h"}, Root / "data");
  constexpr const char *Listening = "vaultmoor: listening on 127.0.0.1:";
  ASSERT_TRUE(program->WaitForLine(Listening, StartTime));
  std::string port;
  for (const auto &line : program->Lines())
    if (line.rfind(Listening, 0) == 0)
      port = line.substr(std::string(Listening).size());
  // The test process plays the other computer: it connects over real TCP with default settings and
  // its own notices.
  TNetworkSettings settings;
  TNetworkTimings timings;
  TLineLog lineLog;
  test::TTestEditionNotices notices;
  EXPECT_TRUE(
      MyTcpUtil::TestConnect({settings, timings, lineLog, notices.Notices}, "127.0.0.1", port));
  // The same edition: the host leaves the list of hosts of another one.
  EXPECT_EQ(notices.Outlets.Lines(), std::vector<std::string>{"face TConnEditionRemoveFace 127.0.0.1"});
  StopAndExpectCleanExit(*program);
}

TEST_F(ProgramStart, SigtermWritesTheStoreAndTheIniFileReadableByTheUserOnly) {
  std::string data = Root / "data";
  auto program = Start({"h"}, data);
  ASSERT_TRUE(program->WaitForLine("started hidden", StartTime));
  // The files are looked at after the exit, as the exit path is what has to write them.
  StopAndExpectCleanExit(*program);
  for (const char *name : {"MyInfo.dat", "MyConfig.dat"}) {
    std::string path = data + "/" + name;
    ASSERT_TRUE(std::filesystem::exists(path)) << name;
    // Masking with perms::all keeps the read, write and execute bits and drops set-id and sticky
    // bits. Equality then demands exactly 0600: with 0640 the group could read the file and the
    // check fails.
    auto mode = std::filesystem::status(path).permissions() & std::filesystem::perms::all;
    EXPECT_EQ(mode, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << name;
  }
}

TEST_F(ProgramStart, ADamagedOrForeignStoreIsWarnedAboutAndLeftAsItIs) {
  // Three ways to be unusable: an element that is never closed, sound XML with another root
  // element, and a complete store followed by stray text.
  const std::string stores[] = {
      "<vm><mbif>cut off",
      "<?xml version=\"1.0\"?><settings><mbif/></settings>",
      "<vm><mbif><dil/></mbif></vm>trailing junk",
  };
  for (size_t i = 0; i < std::size(stores); ++i) {
    // A folder of its own for each text, data0 to data2, so no case sees what an earlier program
    // left behind.
    std::string data = Root / ("data" + std::to_string(i));
    std::filesystem::create_directories(data);
    test::WriteFileText(data + "/MyInfo.dat", stores[i]);
    auto program = Start({}, data);
    ASSERT_TRUE(program->WaitForLine("started shown", StartTime)) << stores[i];
    EXPECT_TRUE(program->WaitForLine("warning shown", StartTime)) << stores[i];
    StopAndExpectCleanExit(*program);
    // Read after the clean exit, which is when a store is normally written: the damaged text must
    // survive that save too.
    EXPECT_EQ(test::ReadFileText(data + "/MyInfo.dat"), stores[i]);
  }
}

TEST_F(ProgramStart, AJobAddedByTheUserSurvivesAKillSecondsLater) {
  std::string data = Root / "data", destination = Root / "dest", source = Root / "docs";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(destination);
  std::filesystem::create_directories(source);
  test::WriteFileText(source + "/letter.txt", "dear");
  // The store names a local destination before the first start, so the driver has somewhere to add
  // the job to.
  test::WriteFileText(data + "/MyInfo.dat", "<vm><mbif><dil><lc><did>" + destination +
                                                "</did><dit>Local</dit></lc></dil></mbif></vm>");

  // The driver adds the folder as a job inside the program, so the save under test is the
  // program's own.
  auto program = Start({}, data, Driving("add:" + source));
  ASSERT_TRUE(program->WaitForLine("driver: job added", StartTime));
  // Saved soon (within about two seconds; a loaded test machine gets
  // more), long before the periodic save, with nobody closing the program.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  bool isSaved = false;
  while (!isSaved && std::chrono::steady_clock::now() < deadline) {
    // Looks for the complete element with its closing tag, so a longer path that merely begins
    // with source does not count.
    isSaved = test::ReadFileText(data + "/MyInfo.dat").find("<bp>" + source + "</bp>") !=
              std::string::npos;
    if (!isSaved)
      program->WaitExit(50ms);
  }
  // SIGKILL cannot be caught, so no exit path gets to write the job: what the next start reads
  // comes from the save before. It is sent even when the save was missed, which frees the data
  // folder for the second start.
  program->Signal(SIGKILL);
  program->WaitExit(StartTime);
  EXPECT_TRUE(isSaved) << test::ReadFileText(data + "/MyInfo.dat");

  auto again = Start({}, data, Driving("list"));
  ASSERT_TRUE(again->WaitForLine("driver: listed", StartTime));
  const auto &lines = again->Lines();
  // std::find compares whole lines, so the row must be exactly the source path and not a path
  // below it.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "driver row: " + source), lines.end())
      << "the job is in the backup tree after the restart";
  StopAndExpectCleanExit(*again);
}

TEST_F(ProgramStart, SwitchesSuoAndSucWriteAndRemoveTheAutostartEntry) {
  std::string entry = Root / "home/.config/autostart/vaultmoor.desktop";
  auto on = Start({"suo"}, Root / "data");
  // No signal is sent: a start with this switch does its one job and ends by itself.
  EXPECT_EQ(on->WaitExit(StartTime), 0);
  // Has to stop the test if the entry is missing, or its absence at the end would pass for a
  // removal.
  ASSERT_TRUE(std::filesystem::exists(entry));
  std::string text = test::ReadFileText(entry);
  // The entry is expected to hold the path with symbolic links resolved, so the expected path is
  // resolved in the same way.
  std::string program = std::filesystem::canonical(VAULTMOOR_BINARY).string();
  // The quotes keep a path with spaces together, and the "h" after it makes the start at login a
  // hidden one. The line break in the pattern makes sure that nothing follows the "h".
  EXPECT_NE(text.find("Exec=\"" + program + "\" h\n"), std::string::npos) << text;

  auto off = Start({"suc"}, Root / "data");
  EXPECT_EQ(off->WaitExit(StartTime), 0);
  EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(ProgramStart, SwitchAdmGivesTheUserWriteAccessToTheDataFiles) {
  std::string data = Root / "data";
  std::filesystem::create_directories(data + "/Resources");
  test::WriteFileText(data + "/MyInfo.dat", "<vm/>");
  // The file starts as 0400 and the folder as 0500; the folder keeps its execute bit, without
  // which its owner could not enter it.
  std::filesystem::permissions(data + "/MyInfo.dat", std::filesystem::perms::owner_read);
  std::filesystem::permissions(data + "/Resources", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_exec);
  auto adm = Start({"adm"}, data);
  EXPECT_EQ(adm->WaitExit(StartTime), 0);
  using std::filesystem::perms;
  auto filePerms = std::filesystem::status(data + "/MyInfo.dat").permissions();
  auto folderPerms = std::filesystem::status(data + "/Resources").permissions();
  // Tests the one bit that matters and leaves the others open. perms is a scoped enumeration
  // without a conversion to bool, hence the comparison with none.
  EXPECT_NE(filePerms & perms::owner_write, perms::none);
  EXPECT_NE(folderPerms & perms::owner_write, perms::none);
}

} // namespace
} // namespace vm

namespace vm {
namespace {

// The PC ID in the last "network settled" line of a program.
std::string SettledPcID(const test::TChildProcess &program) {
  constexpr const char *Settled = "network settled: ";
  std::string id;
  // Takes the eight characters after the text, the length of IDs such as STOREPC1, and goes on to
  // the end, so the newest settling wins. Without such a line the result is empty, so callers
  // first wait until the program has settled.
  for (const auto &line : program.Lines())
    if (auto at = line.find(Settled); at != std::string::npos)
      id = line.substr(at + std::string(Settled).size(), 8);
  return id;
}

TEST_F(ProgramStart, ThreeProgramsFormOneGroupAndReFormWhenTheServerIsKilled) {
  // Binding to port 0 lets the system choose a free UDP port, and the wildcard address means it is
  // free on every local address. The probe is closed before the programs start, as they need the
  // port themselves.
  TUdpSocket probe;
  ASSERT_TRUE(probe.Open("0.0.0.0", "0"));
  const std::string discoveryPort = std::to_string(probe.getPort());
  probe.Close();
  auto start = [&](const std::string &ip) {
    const std::string home = Root / ("data-" + ip);
    std::filesystem::create_directories(home);
    // Times a fifth of the program's, so the test waits seconds, not
    // minutes.
    test::WriteFileText(home + "/setting.ini", "[Network]\nTimeScale=0.2\n");
    return Start({"h"}, home,
                 {{"VAULTMOOR_LISTEN_ADDRESS", ip}, {"VAULTMOOR_DISCOVERY_PORT", discoveryPort}});
  };
  constexpr auto Settle = 60s;

  auto a = start("127.0.0.2");
  // The first program must be a server before the second starts; this fixes who leads the group
  // and whose ID the others have to join.
  ASSERT_TRUE(a->WaitForLine(" server, 1 computers", Settle));
  const std::string aID = SettledPcID(*a);
  auto b = start("127.0.0.3");
  ASSERT_TRUE(b->WaitForLine("joined " + aID, Settle));
  const std::string bID = SettledPcID(*b);
  auto c = start("127.0.0.4");
  ASSERT_TRUE(c->WaitForLine("joined " + aID, Settle));
  const std::string cID = SettledPcID(*c);
  // A set drops equal values, so a size of 3 means that no two programs share an ID. The checks
  // below rely on that to tell them apart.
  EXPECT_EQ(std::set<std::string>({aID, bID, cID}).size(), 3u) << "three computers";

  // The server dies: the two others elect the one started next and form
  // the group again around it.
  a->Signal(SIGKILL);
  a->WaitExit(StartTime);
  ASSERT_TRUE(b->WaitForLine(bID + " server", Settle));
  // Names both IDs, because this program already has a line about joining the first server and a
  // bare "joined" would match it.
  ASSERT_TRUE(c->WaitForLine(cID + " joined " + bID, Settle));
  // The member goes before its server, so it does not have to form a group anew in the middle of
  // the shutdown.
  StopAndExpectCleanExit(*c);
  StopAndExpectCleanExit(*b);
}

TEST_F(ProgramStart, ThreeProgramsOfAStoredGroupFormItThroughTheGroupDirectory) {
  // Declared before the programs, so it is destroyed after them and can still answer while they
  // run.
  test::TFakeGroupDirectory directory;
  directory.AddGroup("g1", "pw");
  auto start = [&](const std::string &ip) {
    const std::string home = Root / ("data-" + ip);
    std::filesystem::create_directories(home);
    test::WriteFileText(home + "/setting.ini", "[Network]\nTimeScale=0.2\n[Web]\nBaseAddress=" +
                                                   directory.BaseUrl() + "\n");
    // The group and its mode, stored before the first start.
    test::WriteFileText(home + "/MyInfo.dat", "<vm><mnci><ngl><lc><gn>g1</gn><pw>" +
                                                  MyEncrypt::EncodeStr("pw") +
                                                  "</pw></lc></ngl><st>Group</st><sv1>g1</sv1>"
                                                  "<sv2/></mnci></vm>");
    // No LAN discovery: the directory is the only way to meet.
    return Start({"h"}, home, {{"VAULTMOOR_LISTEN_ADDRESS", ip}, {"VAULTMOOR_DISCOVERY_PORT", "0"}});
  };
  constexpr auto Settle = 60s;

  auto a = start("127.0.0.2");
  ASSERT_TRUE(a->WaitForLine(" server, 1 computers", Settle));
  const std::string aID = SettledPcID(*a);
  // These two may start together: the server is settled already, so their order cannot change who
  // leads.
  auto b = start("127.0.0.3");
  auto c = start("127.0.0.4");
  ASSERT_TRUE(b->WaitForLine("joined " + aID, Settle));
  ASSERT_TRUE(c->WaitForLine("joined " + aID, Settle));
  // Exactly one login for each of the three programs, counted while they are all still running.
  EXPECT_EQ(directory.CountOf("login"), 3u);
  StopAndExpectCleanExit(*c);
  StopAndExpectCleanExit(*b);
  StopAndExpectCleanExit(*a);
  // Counted after the last program has ended, since the logout belongs to the clean exit.
  EXPECT_EQ(directory.CountOf("logout"), 3u);
}

// A data folder whose program settles its network in a fifth of the
// program's times.
std::string FastNetworkHome(const test::TTempFolder &root) {
  const std::string data = root / "data";
  std::filesystem::create_directories(data);
  test::WriteFileText(data + "/setting.ini", "[Network]\nTimeScale=0.2\n");
  return data;
}

TEST_F(ProgramStart, AFirstStartStoresThisComputerAndTheLocalNetworkAndARestartKeepsTheID) {
  const std::string data = FastNetworkHome(Root);
  auto first = Start({"h"}, data);
  ASSERT_TRUE(first->WaitForLine("network settled: ", StartTime));
  const std::string id = SettledPcID(*first);
  StopAndExpectCleanExit(*first);
  // Read after the exit, when the program has saved its ID, ports and network mode.
  const std::string stored = test::ReadFileText(data + "/MyInfo.dat");
  EXPECT_NE(stored.find("<mpi><pi>" + id + "</pi>"), std::string::npos) << stored;
  // The test programs' first LAN port is any free port, and so the
  // Internet port too: the ports the listeners took are stored.
  EXPECT_EQ(stored.find("<lp>0</lp>"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("<ip>0</ip>"), std::string::npos) << stored;
  EXPECT_NE(stored.find("<mnci><st>Local</st><sv1/><sv2/>"), std::string::npos) << stored;

  auto again = Start({"h"}, data);
  ASSERT_TRUE(again->WaitForLine("network settled: ", StartTime));
  // The second start finds the ID in the store; a newly made one would make this computer a
  // stranger to those that know it.
  EXPECT_EQ(SettledPcID(*again), id);
  StopAndExpectCleanExit(*again);
}

// Ports free now, below the range the system hands out to connections,
// so no test running beside this one takes them meanwhile.
std::vector<std::string> FreePortsBelowEphemeral(size_t count) {
  std::vector<std::string> ports;
  // The process ID spreads test processes that run side by side: for 12345 the search starts at
  // 10000 + 3345 = 13345. Starts lie between 10000 and 18999, and with 1000 tries the highest port
  // looked at is 19998. The result can be shorter than count, so callers check its size. The ports
  // are tested but not reserved.
  for (int port = 10000 + ::getpid() % 9000, tried = 0; tried < 1000 && ports.size() < count;
       ++tried, ++port)
    if (MyTcpUtil::getPortAvaialble(port))
      ports.push_back(std::to_string(port));
  return ports;
}

TEST_F(ProgramStart, TheStoredComputerPortsKnownComputersAndModeSurviveRestarts) {
  const std::string data = FastNetworkHome(Root);
  const auto ports = FreePortsBelowEphemeral(2);
  // Guards the indexing below, as the search may come back with fewer ports.
  ASSERT_EQ(ports.size(), 2u);
  // This text and the two after it serve both as the stored input and as the expected output, so
  // the program must write the elements back in the same order and spelling.
  const std::string computer = "<mpi><pi>STOREPC1</pi><pn>stored-name</pn><li>127.0.0.1</li><lp>" +
                               ports[0] + "</lp><ip>" + ports[1] + "</ip></mpi>";
  const std::string known = "<cn k=\"PC000002\"><pi>PC000002</pi><pn>Bob</pn>"
                            "<ip>127.0.0.9</ip><pt>9</pt><ilc>-1</ilc></cn>";
  const std::string mode = "<st>Group</st><sv1>Office</sv1><sv2/>";
  test::WriteFileText(data + "/MyInfo.dat", "<vm>" + computer + "<mnpi><nph>" + known +
                                                "</nph></mnpi><mnci><ngl><lc><gn>Office</gn></lc>"
                                                "</ngl>" +
                                                mode + "</mnci></vm>");
  constexpr const char *Listening = "vaultmoor: listening on 127.0.0.1:";
  // The first run reads what the test wrote, the second what the first run saved, so a value lost
  // in saving shows up at the latest in the second.
  for (int run = 0; run < 2; ++run) {
    auto program = Start({"h"}, data);
    ASSERT_TRUE(program->WaitForLine("network settled: STOREPC1", StartTime))
        << "the stored ID, not the one of the INI file";
    const auto &lines = program->Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), Listening + ports[0]), lines.end())
        << "the stored LAN port, not the settings' any port";
    // Must be asked while the program runs; the port was free when it was picked, so being taken
    // now points to the listener.
    EXPECT_FALSE(MyTcpUtil::getPortAvaialble(std::stoi(ports[1])))
        << "the Internet listener holds the stored Internet port";
    StopAndExpectCleanExit(*program);
    const std::string stored = test::ReadFileText(data + "/MyInfo.dat");
    EXPECT_NE(stored.find(computer), std::string::npos) << stored;
    EXPECT_NE(stored.find(known), std::string::npos) << stored;
    EXPECT_NE(stored.find(mode), std::string::npos) << stored;
  }
}

// The user renames the computer in Settings; the program is killed a few
// seconds later, long before its periodic save. The next start has the
// new name.
TEST_F(ProgramStart, AComputerNameAppliedInSettingsOutlivesAKillSoonAfter) {
  const std::string data = FastNetworkHome(Root);
  const std::string store = data + "/MyInfo.dat";
  const std::string inbox = Root / "inbox";
  test::WriteFileText(inbox, "");
  auto program = Start({}, data,
                       {{"QT_PLUGIN_PATH", VAULTMOOR_TEST_PLUGINS},
                        {"QT_QPA_GENERIC_PLUGINS", "vaultmoortestdriver"},
                        {"VAULTMOOR_TEST_DRIVE_INBOX", inbox}});
  ASSERT_TRUE(program->WaitForLine("network settled: ", StartTime)) << test::LinesText(*program);
  const std::string renamed = "renamed-before-the-kill";
  // Makes sure the name is not in the store beforehand, so finding it later can only come from the
  // change in Settings.
  ASSERT_EQ(test::ReadFileText(store).find(renamed), std::string::npos);

  // Three commands: open Settings, fill in the name, press OK. The wait for "done 3" below
  // therefore covers the click as well.
  test::AppendFileText(inbox, "trigger\tTarnwhisk\ttbtnSettings\n"
                              "text\tfrmSetting\tedtPcName\t" + renamed + "\n"
                              "click\tfrmSetting\tbtnOK\n");
  ASSERT_TRUE(program->WaitForLine("driver: done 3", StartTime)) << test::LinesText(*program);
  // The file has the name within a few seconds of the OK.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  bool isStored = false;
  while (!isStored && std::chrono::steady_clock::now() < deadline) {
    isStored = test::ReadFileText(store).find("<pn>" + renamed + "</pn>") != std::string::npos;
    if (!isStored)
      std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(isStored) << test::ReadFileText(store);
  program->Signal(SIGKILL);
  // 128 + 9 = 137 stands for a death by SIGKILL. Any other status would mean that the program had
  // ended in another way and might have saved on its way out.
  ASSERT_EQ(program->WaitExit(StartTime), 128 + SIGKILL);

  auto again = Start({"h"}, data);
  ASSERT_TRUE(again->WaitForLine("network settled: ", StartTime)) << test::LinesText(*again);
  // The clean exit saves the store again, so the check after it asks that the second run has
  // loaded the name and kept it.
  StopAndExpectCleanExit(*again);
  EXPECT_NE(test::ReadFileText(store).find("<pn>" + renamed + "</pn>"), std::string::npos)
      << test::ReadFileText(store);
}

} // namespace
} // namespace vm

namespace vm {
namespace {

// Network namespaces of a test: one holds a bridge, each host namespace a
// veth on it with an address of 10.77.0.0/24. Made only as root where
// namespaces can be made; gone with the object.
class TTestNamespaces {
public:
  // A constructor cannot return a failure, so callers ask getIsMade() before they use the
  // namespaces. The first command that fails ends the building.
  explicit TTestNamespaces(int hosts) {
    // The process ID keeps test processes apart: with 4321 the namespaces are called vmt4321br,
    // vmt4321h1 and so on.
    Prefix = "vmt" + std::to_string(::getpid());
    if (::geteuid() != 0 || !Run("ip netns add " + Bridge()))
      return;
    IsMade = Run("ip -n " + Bridge() + " link add br0 type bridge") &&
             Run("ip -n " + Bridge() + " link set br0 up");
    for (int i = 1; IsMade && i <= hosts; ++i) {
      const std::string host = Host(i), index = std::to_string(i);
      IsMade = Run("ip netns add " + host) &&
               Run("ip link add v" + index + "a netns " + host + " type veth peer name v" + index +
                   "b netns " + Bridge()) &&
               Run("ip -n " + host + " addr add " + Ip(i) + "/24 brd + dev v" + index + "a") &&
               Run("ip -n " + host + " link set v" + index + "a up") &&
               Run("ip -n " + host + " link set lo up") &&
               Run("ip -n " + Bridge() + " link set v" + index + "b master br0 up");
      // Added even if a step above failed, so the destructor also removes a half-built host.
      Made.push_back(host);
    }
  }
  // Deleting a namespace takes its virtual links with it, so they need no commands of their own.
  // Results are ignored: a namespace that was never made just fails to be deleted.
  ~TTestNamespaces() {
    for (const auto &host : Made)
      Run("ip netns del " + host);
    Run("ip netns del " + Bridge());
  }
  bool getIsMade() const { return IsMade; }
  // Plugs the host's cable into the bridge, or pulls it.
  bool SetHostLink(int i, bool isUp) const {
    // Switches the bridge's end of the pair, so the host keeps its interface and address and
    // merely loses the connection, as with a real cable.
    return Run("ip -n " + Bridge() + " link set v" + std::to_string(i) + "b " +
               (isUp ? "up" : "down"));
  }
  std::string Host(int i) const { return Prefix + "h" + std::to_string(i); }
  static std::string Ip(int i) { return "10.77.0." + std::to_string(i + 1); }

private:
  std::string Bridge() const { return Prefix + "br"; }
  static bool Run(const std::string &command) {
    // Runs the command in a shell with its output thrown away; an exit status of 0 is the one
    // result taken as success.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }
  std::string Prefix;
  bool IsMade = false;
  std::vector<std::string> Made;
};

// A program in the i-th host namespace of the test, on the default ports.
std::unique_ptr<test::TChildProcess> StartInNamespace(const TTestNamespaces &spaces, int i,
                                                      const std::string &home,
                                                      test::TChildProcess::TEnvironment environment) {
  std::filesystem::create_directories(home);
  test::WriteFileText(home + "/setting.ini", "[Network]\nTimeScale=0.2\n");
  // Datagrams go to the subnet's broadcast address, which the guard lets
  // through for the test's subnet only.
  environment["VAULTMOOR_LAN_PORT"] = "9595";
  // Fixed ports do not clash here, since each namespace has its own set of ports. The forged
  // datagram of the group test uses the same two numbers.
  environment["VAULTMOOR_DISCOVERY_PORT"] = "6542";
  environment["VAULTMOOR_LISTEN_ADDRESS"] = TTestNamespaces::Ip(i);
  environment["VAULTMOOR_EGRESS_SUBNETS"] = "10.77.0.0/24";
  // "ip netns exec" replaces itself with the program it starts, so signals sent to this child
  // reach the program and not a wrapper.
  return std::make_unique<test::TChildProcess>(
      "/usr/sbin/ip",
      std::vector<std::string>{"netns", "exec", spaces.Host(i), VAULTMOOR_BINARY, "h"},
      environment);
}

TEST_F(ProgramStart, FourProgramsInNamespacesFormOneGroupByRealBroadcastAndReForm) {
  // Declared before the programs in both namespace tests, so the namespaces are removed after the
  // child process objects are gone.
  TTestNamespaces spaces(4);
  if (!spaces.getIsMade())
    GTEST_SKIP() << "network namespaces cannot be made here (root and ip netns are needed)";
  auto start = [&](int i) {
    const std::string home = Root / ("ns-" + std::to_string(i));
    return StartInNamespace(spaces, i, home, Environment(home));
  };

  constexpr auto Settle = 60s;
  std::vector<std::unique_ptr<TChildProcess>> programs;
  programs.push_back(start(1));
  ASSERT_TRUE(programs[0]->WaitForLine(" server, 1 computers", Settle));
  const std::string first = SettledPcID(*programs[0]);
  // One at a time, each waiting until it has joined, so the order in which the computers came is
  // known. The second is later expected to take over as server.
  for (int i = 2; i <= 4; ++i) {
    programs.push_back(start(i));
    ASSERT_TRUE(programs.back()->WaitForLine("joined " + first, Settle)) << "computer " << i;
  }
  const std::string second = SettledPcID(*programs[1]);
  const std::string fourth = SettledPcID(*programs[3]);

  // A datagram from the fourth computer that names the first one's
  // address makes nobody contact anybody.
  TLanBroadcastMsg forged;
  forged.PcID = "FORGED01";
  forged.LanIp = TTestNamespaces::Ip(1);
  forged.LanPort = "9595";
  forged.BroadcastType = BroadcastType::StartLan;
  test::WriteFileText(Root / "forged", forged.getMsg());
  // /dev/udp is a redirection of bash and not a real file, so the command needs bash rather than
  // whatever shell std::system uses.
  const std::string send = "ip netns exec " + spaces.Host(4) + " bash -c 'cat " + (Root / "forged") +
                           " > /dev/udp/" + TTestNamespaces::Ip(2) + "/6542'";
  ASSERT_EQ(std::system(send.c_str()), 0);
  EXPECT_TRUE(programs[1]->WaitForLine("Broadcast refused: StartLan from " +
                                           TTestNamespaces::Ip(4) + " names " +
                                           TTestNamespaces::Ip(1),
                                       Settle));

  // A computer that stops answering is dropped after the read wait, and
  // the others are told.
  programs[3]->Signal(SIGSTOP);
  EXPECT_TRUE(programs[1]->WaitForLine("computer " + fourth + " offline", Settle));
  // SIGKILL also ends a stopped process. The fourth computer is gone before the server is killed,
  // so two are left to form the new group.
  programs[3]->Signal(SIGKILL);
  programs[3]->WaitExit(StartTime);

  programs[0]->Signal(SIGKILL);
  programs[0]->WaitExit(StartTime);
  ASSERT_TRUE(programs[1]->WaitForLine(second + " server", Settle));
  ASSERT_TRUE(programs[2]->WaitForLine("joined " + second, Settle));
  StopAndExpectCleanExit(*programs[2]);
  StopAndExpectCleanExit(*programs[1]);
}

TEST_F(ProgramStart, TwoLoneServersWhoseBroadcastsCouldNotMeetMergeOnceTheyCan) {
  TTestNamespaces spaces(2);
  if (!spaces.getIsMade())
    GTEST_SKIP() << "network namespaces cannot be made here (root and ip netns are needed)";
  // The second computer's cable is pulled: each becomes a server alone.
  ASSERT_TRUE(spaces.SetHostLink(2, false));
  std::vector<std::unique_ptr<TChildProcess>> programs;
  for (int i = 1; i <= 2; ++i) {
    const std::string home = Root / ("ns-" + std::to_string(i));
    programs.push_back(StartInNamespace(spaces, i, home, Environment(home)));
  }
  constexpr auto Settle = 60s;
  for (auto &program : programs)
    ASSERT_TRUE(program->WaitForLine(" server, 1 computers", Settle));
  const std::string first = SettledPcID(*programs[0]), second = SettledPcID(*programs[1]);

  // Plugged in: the search of one server reaches the other, which gives up
  // its role and joins. A search goes out every 20 s; on a machine busy
  // with other tests the meeting may take several of them.
  ASSERT_TRUE(spaces.SetHostLink(2, true));
  // With a search every 20 s this leaves room for nine of them.
  constexpr auto MergeTime = 180s;
  const auto deadline = std::chrono::steady_clock::now() + MergeTime;
  bool isMerged = false;
  // Which of the two servers gives up its role is not fixed, so both outputs are searched, each
  // for its own direction. Once set, isMerged stays true through the remaining lines.
  while (!isMerged && std::chrono::steady_clock::now() < deadline) {
    programs[0]->WaitForLine("network settled", 200ms);
    programs[1]->WaitForLine("network settled", 200ms);
    for (const auto &line : programs[0]->Lines())
      isMerged = isMerged || line.find(first + " joined " + second) != std::string::npos;
    for (const auto &line : programs[1]->Lines())
      isMerged = isMerged || line.find(second + " joined " + first) != std::string::npos;
  }
  EXPECT_TRUE(isMerged);
  for (auto &program : programs)
    StopAndExpectCleanExit(*program);
}

} // namespace
} // namespace vm
