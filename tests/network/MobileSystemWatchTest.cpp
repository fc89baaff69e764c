// What the system tells the mobile devices, through the mobile box's watch
// to a mobile device online in the group: a loop-mounted image mounted and
// unmounted, a free-space change on a small tmpfs (both in a mount
// namespace of the test's own, root only), a change of the default
// programs and a network share whose server stops answering.

#include "foundation/JsonUtil.h"
#include "network/MobileBoxSend.h"
#include "network/MobileBoxWatch.h"
#include "network/NetworkBackupMsg.h"
#include "tests/support/FakeVolumes.h"
#include "tests/support/NamespaceShell.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

namespace vm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TList = std::vector<std::string>;
using test::TNamespaceShell;

constexpr std::chrono::seconds Bounded{10};

// The group link as the sender sees it, with one mobile device: the
// lines that device was sent, in order, from whichever thread.
class TDeviceLink final : public TMobileChangeClient {
public:
  bool getIsConnServer() override { return true; }
  std::string getPcID() override { return "SELF0001"; }
  void SendMsgToPc(const std::string &PcID, TMsgBase &Msg) override {
    struct TBody : TPublished {
      std::string PcID, FileChangeStr;
      void PublishFields(TPublishedFields &Fields) override {
        Fields.Add("PcID", PcID);
        Fields.Add("FileChangeStr", FileChangeStr);
      }
    } body;
    EXPECT_EQ(PcID, "IOS00001");
    EXPECT_TRUE(JsonUtil::SetJsobStr(body, Msg.getMsgStr()));
    std::lock_guard guard(Lock);
    Lines.push_back(body.FileChangeStr);
    Changed.notify_all();
  }
  // Waits until Count lines begin with Start.
  bool WaitFor(const std::string &Start, size_t Count = 1) {
    std::unique_lock guard(Lock);
    return Changed.wait_for(guard, Bounded, [&] { return CountOf(Start) >= Count; });
  }
  // The lines that begin with Start.
  TList Seen(const std::string &Start = "") {
    std::lock_guard guard(Lock);
    TList seen;
    for (const std::string &line : Lines)
      if (line.rfind(Start, 0) == 0)
        seen.push_back(line);
    return seen;
  }
  // The lines whose path is at or below Folder. Other mounts of the
  // machine come and go too while a test runs.
  TList Naming(const std::string &Folder) {
    TList naming;
    for (const std::string &line : Seen()) {
      const size_t path = line.find(": ");
      if (path != std::string::npos && line.compare(path + 2, Folder.size(), Folder) == 0)
        naming.push_back(line);
    }
    return naming;
  }

private:
  size_t CountOf(const std::string &Start) {
    size_t count = 0;
    for (const std::string &line : Lines)
      count += line.rfind(Start, 0) == 0 ? 1 : 0;
    return count;
  }

  std::mutex Lock;
  std::condition_variable Changed;
  TList Lines;
};

// The volume layer as the namespace's shell sees it.
class TNamespaceVolumeSource final : public TVolumeSource {
public:
  explicit TNamespaceVolumeSource(const TNamespaceShell &Shell) : Shell(Shell) {}
  std::string ReadMountInfo() override { return test::ReadFileText(Shell.MountInfo()); }
  bool StatFs(const std::string &Path, TSpaceInfo &Space) override {
    return TVolumeSource::StatFs(Shell.Inside(Path), Space);
  }
  bool PathExists(const std::string &Path) override {
    return TVolumeSource::PathExists(Shell.Inside(Path));
  }

private:
  const TNamespaceShell &Shell;
};

class MobileSystemWatch : public ::testing::Test {
protected:
  MobileSystemWatch() {
    TNetPcAddInfo(Computers, "IOS00001").Update();
    TNetPcSetDeviceTypeInfo type(Computers, "IOS00001");
    type.SetDeviceType("ios");
    type.Update();
    fs::create_directories(Config);
    fs::create_directories(Box);
  }
  ~MobileSystemWatch() override {
    if (Watch)
      Watch->Stop();
    if (Fake)
      Fake->ReleaseHang();
  }

  // False where the test cannot have a mount namespace of its own.
  bool StartShell() {
    Shell = std::make_unique<TNamespaceShell>(Temp);
    return Shell->Start();
  }
  // Watches Folder as the mobile-box folder, with the system's mounts
  // read from Source and their changes marked in MountTable.
  void StartWatch(const std::string &Folder, std::shared_ptr<TVolumeSource> Source,
                  const std::string &MountTable = TMountTableWatch::ProcessMountTable,
                  std::chrono::milliseconds ProbeTimeout = TVolumes::DefaultProbeTimeout) {
    Volumes = std::make_unique<TVolumes>(std::move(Source), ProbeTimeout);
    TMobileBoxWatchSetup setup;
    setup.System = {MountTable, Volumes.get(), Config + "/mimeapps.list"};
    setup.SystemTimings.Look = 10ms;
    Watch = std::make_unique<TMobileBoxWatch>(
        Folder, [this](const std::string &Line) { Sender.FileChangeHandle(Line); },
        [](const std::string &) {}, Clock, setup);
    Watch->Start();
    ASSERT_TRUE(Watch->getNotify().WaitWatching(Bounded));
    ASSERT_TRUE(Watch->getSystem().WaitLooks(1, Bounded));
  }
  // The volume layer as the namespace's shell sees it.
  std::shared_ptr<TVolumeSource> ShellSource() {
    return std::make_shared<TNamespaceVolumeSource>(*Shell);
  }
  // Waits for two more looks of the system watch: whatever happened
  // before the call has been looked at.
  bool WaitTwoLooks() {
    TMobileSystemWatch &system = Watch->getSystem();
    return system.WaitLooks(system.getLookCount() + 2, Bounded);
  }
  // A root drive at "/" with a fixed free size, for the tests whose
  // free space must stay still.
  std::shared_ptr<test::TFakeVolumeSource> StillRootSource() {
    Fake = std::make_shared<test::TFakeVolumeSource>();
    Fake->MountInfo = test::MountLine(1, "254:0", "/", "ext4", "/dev/vda1");
    Fake->FreeBytes["/"] = 1 << 30;
    return Fake;
  }

  test::TTempFolder Temp;
  const std::string Config = fs::weakly_canonical(Temp.Path()).string() + "/config";
  const std::string Box = fs::weakly_canonical(Temp.Path()).string() + "/box";
  TManualClock Clock;
  TMyNetPcInfo Computers;
  TDeviceLink Device;
  TMobileChangeSender Sender{Device, Computers, "", [](const std::string &) {}};
  std::unique_ptr<TNamespaceShell> Shell;
  std::shared_ptr<test::TFakeVolumeSource> Fake;
  std::unique_ptr<TVolumes> Volumes;
  std::unique_ptr<TMobileBoxWatch> Watch;
};

TEST_F(MobileSystemWatch, ALoopImageMountedAndUnmountedIsADriveAddedThenRemoved) {
  if (!StartShell())
    GTEST_SKIP() << "no mount namespace here (needs root)";
  const std::string image = Temp / "disk.img";
  const std::string point = Box + "/drive";
  fs::create_directory(point);
  if (!Shell->Run("truncate -s 4M " + TNamespaceShell::Quote(image) + " && mkfs.ext2 -q -F " +
                 TNamespaceShell::Quote(image)))
    GTEST_SKIP() << "no ext2 image can be made here";
  ASSERT_NO_FATAL_FAILURE(StartWatch(Box, ShellSource(), Shell->MountTable()));

  if (!Shell->Mount("-o loop", image, point))
    GTEST_SKIP() << "no loop device here";
  ASSERT_TRUE(Device.WaitFor("DRIVEADD: "));
  ASSERT_TRUE(Shell->Unmount(point));
  ASSERT_TRUE(Device.WaitFor("DRIVEREMOVED: "));
  Watch->Stop();
  EXPECT_EQ(Device.Naming(Box), (TList{"DRIVEADD: " + point, "DRIVEREMOVED: " + point}))
      << "a loop device is no removable one";
}

TEST_F(MobileSystemWatch, AFreeSpaceChangeOnASmallTmpfsIsOneLineAMinute) {
  if (!StartShell())
    GTEST_SKIP() << "no mount namespace here (needs root)";
  // The tmpfs is the mobile-box folder in the namespace; here the folder
  // stays the plain one, whose own changes the folder watch tells.
  if (!Shell->Mount("-t tmpfs -o size=1m", "none", Box))
    GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_NO_FATAL_FAILURE(StartWatch(Box, ShellSource(), Shell->MountTable()));

  // A tenth of the space, twice within the minute.
  test::WriteFileText(Shell->Inside(Box) + "/a.bin", std::string(100 * 1024, 'a'));
  ASSERT_TRUE(Device.WaitFor("FREESPACE"));
  // A line of the folder in between, so that a second one would be no
  // repeat of the one before it.
  test::WriteFileText(Box + "/note.txt", "n");
  ASSERT_TRUE(Device.WaitFor("UPDATEITEM: " + Box + "/note.txt"));
  test::WriteFileText(Shell->Inside(Box) + "/b.bin", std::string(100 * 1024, 'b'));
  ASSERT_TRUE(WaitTwoLooks());
  EXPECT_EQ(Device.Seen("FREESPACE"), TList{"FREESPACE"});

  // After the minute the change held back is told.
  Clock.Advance(TMobileFreeSpaceRule::MinGap);
  ASSERT_TRUE(Device.WaitFor("FREESPACE", 2));
  ASSERT_TRUE(WaitTwoLooks());
  Watch->Stop();
  EXPECT_EQ(Device.Seen("FREESPACE").size(), 2u);
  for (const std::string &line : Device.Naming(Box))
    EXPECT_TRUE(line.rfind("DRIVE", 0) != 0 && line.rfind("MEDIA", 0) != 0)
        << line << ": a tmpfs is no drive";
}

TEST_F(MobileSystemWatch, AChangeOfTheDefaultProgramsIsToldAndItsRepeatIsNot) {
  ASSERT_NO_FATAL_FAILURE(StartWatch(Box, StillRootSource()));

  test::WriteFileText(Config + "/other.list", "x");
  test::WriteFileText(Config + "/mimeapps.list", "[Default Applications]\n");
  ASSERT_TRUE(Device.WaitFor("ASSOCCHANGED"));
  // Told once more, with nothing in between: a repeat.
  test::AppendFileText(Config + "/mimeapps.list", "text/plain=a.desktop\n");
  ASSERT_TRUE(WaitTwoLooks());
  EXPECT_EQ(Device.Seen(), TList{"ASSOCCHANGED"});

  // Another line in between: the next change is told again.
  test::WriteFileText(Box + "/a.txt", "a");
  ASSERT_TRUE(Device.WaitFor("UPDATEITEM: " + Box + "/a.txt"));
  test::WriteFileText(Config + "/mimeapps.list.new", "[Default Applications]\n");
  fs::rename(Config + "/mimeapps.list.new", Config + "/mimeapps.list");
  ASSERT_TRUE(Device.WaitFor("ASSOCCHANGED", 2));
  ASSERT_TRUE(WaitTwoLooks());
  Watch->Stop();
  EXPECT_EQ(Device.Seen("ASSOCCHANGED").size(), 2u);
}

TEST_F(MobileSystemWatch, AShareWhoseServerStopsAnsweringIsToldOnceWithItsSource) {
  auto source = StillRootSource();
  const std::string share = Temp / "share";
  fs::create_directory(share);
  source->MountInfo += test::MountLine(2, "0:60", share, "cifs", "//srv/share");
  // A probe that answers late counts as a server gone: the time-out is
  // long enough for a loaded machine.
  ASSERT_NO_FATAL_FAILURE(StartWatch(Box, source, TMountTableWatch::ProcessMountTable, 1s));
  ASSERT_TRUE(WaitTwoLooks());
  EXPECT_EQ(Device.Seen(), TList{}) << "what is mounted at the start is not told";

  source->HangOn(share);
  ASSERT_TRUE(Device.WaitFor("SERVERDISCONNECT: "));
  ASSERT_TRUE(WaitTwoLooks());
  Watch->Stop();
  EXPECT_EQ(Device.Seen(), TList{"SERVERDISCONNECT: " + share + "   //srv/share"});
}

} // namespace
} // namespace vm
