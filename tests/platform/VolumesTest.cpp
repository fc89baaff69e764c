/*
 * Checks how paths are matched to mounted volumes. The parser and the path helpers are called on
 * fixed text, the FakeMachine tests use a source whose mount table, fstab and free space a test
 * may change while TVolumes is in use, and the last test asks the real system. The central rule is
 * that a folder where a volume belongs counts as absent until that volume is mounted, even though
 * the folder itself exists on the root drive.
 */
#include "platform/Volumes.h"
#include "tests/support/FakeVolumes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <unistd.h>

namespace vm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Volumes, ReadsTheMountTableWithEscapesAndOptionalFields) {
  // The number of optional fields before the lone dash varies: none in the first row, two in the
  // second. A space inside a path is written as octal 040, and the last row has no line end.
  std::string text = "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                     "40 27 8:17 / /media/ann/My\\040Disk rw shared:5 master:2 - vfat /dev/sdb1 "
                     "rw\n"
                     "41 27 0:50 /sub /srv/bind rw - ext4 /dev/vda rw\n"
                     "garbage line\n"
                     "42 27 0:51 / /mnt/share rw - cifs //srv/share rw\n"
                     "43 27 0:52 / /mnt/ssh rw - fuse.sshfs ann@srv:/home rw";
  auto mounts = TVolumes::ParseMountInfo(text);
  // Six rows less the garbage one, which is skipped without shifting the order of the others.
  ASSERT_EQ(mounts.size(), 5u);
  EXPECT_EQ(mounts[1].MountPoint, "/media/ann/My Disk");
  EXPECT_EQ(mounts[1].Major, 8u);
  EXPECT_EQ(mounts[1].Minor, 17u);
  EXPECT_EQ(mounts[1].FsType, "vfat");
  EXPECT_TRUE(mounts[1].IsDrive());
  EXPECT_FALSE(mounts[2].IsDrive()) << "a bind of a subtree is no drive of its own";
  EXPECT_TRUE(mounts[3].IsNetwork());
  EXPECT_FALSE(mounts[3].IsDrive());
  EXPECT_TRUE(mounts[4].IsNetwork()) << "sshfs is a network file system too";
}

TEST(Volumes, PrefixTestsAreOnWholeComponents) {
  // "/media/usb2" begins with the text "/media/usb" but is another folder, so comparing plain text
  // would be wrong.
  struct TCase {
    const char *Path, *Folder;
    bool Below;
  } cases[] = {{"/media/usb", "/media/usb", true},   {"/media/usb/a", "/media/usb", true},
               {"/media/usb2", "/media/usb", false}, {"/a", "/", true},
               {"/media", "/media/usb", false}};
  for (const auto &c : cases)
    EXPECT_EQ(TVolumes::IsAtOrBelow(c.Path, c.Folder), c.Below) << c.Path << " " << c.Folder;
  // The double slash, "." and the final slash drop out, and ".." takes away "c". A relative path
  // has no normal form and gives an empty string.
  EXPECT_EQ(TVolumes::NormalPath("/a//b/./c/../d/"), "/a/b/d");
  EXPECT_EQ(TVolumes::NormalPath("relative/x"), "");
}

// A machine whose root drive is ext4 and whose removable volumes are
// mounted below a media folder inside a temporary folder.
class FakeMachine : public ::testing::Test {
protected:
  void SetUp() override {
    Source = std::make_shared<test::TFakeVolumeSource>();
    Media = Root / "media";
    fs::create_directories(Media + "/ann/USB/Backup");
    // Only the root drive is mounted at first, so the USB folder made above is a plain folder on
    // it.
    Source->MountInfo = test::MountLine(1, "254:0", "/", "ext4", "/dev/vda");
    Volumes = std::make_unique<TVolumes>(Source, 100ms);
    // The 2 is the depth of the mount points below the media folder: ann is the first level and
    // USB the second.
    Volumes->SetRemovableRoots({{Media, 2}});
  }
  // Runs after a failed assertion too, so a probe still hanging in the source is let go.
  void TearDown() override { Source->ReleaseHang(); }

  test::TTempFolder Root;
  std::string Media;
  // Shared with Volumes, so a test can change the tables after TVolumes was built.
  std::shared_ptr<test::TFakeVolumeSource> Source;
  std::unique_ptr<TVolumes> Volumes;
};

TEST_F(FakeMachine, AnEmptyMountPointFolderOfARemovableVolumeIsAbsent) {
  std::string destination = Media + "/ann/USB/Backup";
  ASSERT_TRUE(fs::is_directory(destination));
  // Without this rule the folder would pass for part of the root drive, and a backup would fill
  // that drive instead.
  EXPECT_FALSE(Volumes->IsVolumePresent(destination));
  EXPECT_EQ(Volumes->getFreeBytes(destination), -1);
  EXPECT_FALSE(Volumes->PathExists(destination));
  // The root of an absent volume is still known, from the depth given in SetUp.
  EXPECT_EQ(Volumes->getVolumeRoot(destination), Media + "/ann/USB/");

  // The volume is plugged in and mounted on that folder.
  Source->MountInfo += test::MountLine(2, "8:17", Media + "/ann/USB", "vfat", "/dev/sdb1");
  // Set for the mount point, yet it answers for the folder below it as well.
  Source->FreeBytes[Media + "/ann/USB"] = 12345;
  EXPECT_TRUE(Volumes->IsVolumePresent(destination));
  EXPECT_EQ(Volumes->getFreeBytes(destination), 12345);
  EXPECT_TRUE(Volumes->PathExists(destination));
}

TEST_F(FakeMachine, AMountPointOfTheFstabCountsOnlyWhileMounted) {
  std::string point = Root / "backupdisk";
  fs::create_directories(point + "/copies");
  // The comment and the swap row name no mount point, so besides "/" only the last row counts.
  Source->Fstab = "# comment\nUUID=1 / ext4 defaults 0 1\nUUID=2 none swap sw 0 0\n"
                  "UUID=3 " + point + " ext4 noauto 0 2\n";
  EXPECT_FALSE(Volumes->IsVolumePresent(point + "/copies"));
  EXPECT_EQ(Volumes->getVolumeRoot(point + "/copies/a"), point + "/");
  EXPECT_TRUE(Volumes->IsVolumePresent(Root / "elsewhere")) << "other paths of the root drive";
  Source->MountInfo += test::MountLine(2, "8:33", point, "ext4", "/dev/sdc1");
  EXPECT_TRUE(Volumes->IsVolumePresent(point + "/copies"));
}

TEST_F(FakeMachine, AHungNetworkMountBlocksACallerOnlyForTheTimeOut) {
  std::string share = Root / "share";
  fs::create_directories(share);
  Source->MountInfo += test::MountLine(3, "0:60", share, "cifs", "//srv/share");
  Source->HangOn(share);

  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Volumes->getFreeBytes(share + "/folder"), -1);
  // Far above the 100 ms time-out, so a slow machine passes while a call that really hangs does
  // not.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(Volumes->IsProbeWaiting(share));
  // While the first probe still hangs, later callers get no answer at
  // once, and no second worker is started.
  EXPECT_FALSE(Volumes->IsVolumePresent(share));
  EXPECT_FALSE(Volumes->PathExists(share + "/folder"));

  Source->ReleaseHang();
  // The probe ends on its own thread some time after the release, so the test polls, pausing 1 ms
  // up to 5000 times.
  for (int i = 0; i < 5000 && Volumes->IsProbeWaiting(share); ++i)
    std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(Volumes->IsProbeWaiting(share));
  EXPECT_TRUE(Volumes->IsVolumePresent(share));
  EXPECT_GE(Volumes->getFreeBytes(share), 0);
}

TEST_F(FakeMachine, DrivesAreBlockDeviceFileSystemsAndHomeIsTheRootOfItsDrive) {
  Source->Home = "/home/ann";
  Source->MountInfo += test::MountLine(2, "254:1", "/home", "ext4", "/dev/vdb") +
                       test::MountLine(3, "0:30", "/tmp", "tmpfs", "tmpfs") +
                       test::MountLine(4, "0:31", "/var/lib/docker/x", "overlay", "overlay") +
                       test::MountLine(5, "254:1", "/srv/again", "ext4", "/dev/vdb") +
                       test::MountLine(6, "8:17", "/media/ann/USB", "vfat", "/dev/sdb1") +
                       test::MountLine(7, "7:0", "/snap/core/1", "squashfs", "/dev/loop0") +
                       test::MountLine(8, "0:62", "/mnt/nfs", "nfs4", "srv:/export");
  // Matches the device 8:17 of the USB row, which makes that drive not fixed.
  Source->Removable.insert({8, 17});
  auto drives = Volumes->getDrives();
  // Eight mounts leave three drives. The tmpfs, overlay, squashfs and nfs4 rows are no drives, and
  // /srv/again is device 254:1 a second time.
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].Root, "/");
  // The home folder lies on the drive mounted at /home, so it stands for that drive's root. Paths
  // of that drive outside the home folder keep /home/ as their root.
  EXPECT_EQ(drives[1].Root, "/home/ann/");
  EXPECT_EQ(drives[2].Root, "/media/ann/USB/");
  EXPECT_TRUE(drives[0].IsFixed);
  EXPECT_TRUE(drives[1].IsFixed);
  EXPECT_FALSE(drives[2].IsFixed);
  EXPECT_EQ(Volumes->getVolumeRoot("/home/ann/Documents/a.txt"), "/home/ann/");
  EXPECT_EQ(Volumes->getVolumeRoot("/home/bob/a.txt"), "/home/");
}

TEST(SystemVolumes, FreeSpaceOfATmpfsAndOfMissingPaths) {
  TVolumes volumes;
  std::string tmpfs;
  // The last writable tmpfs in the table is taken.
  for (const auto &mount : volumes.getMounts())
    if (mount.FsType == "tmpfs" && ::access(mount.MountPoint.c_str(), W_OK) == 0)
      tmpfs = mount.MountPoint;
  if (tmpfs.empty())
    GTEST_SKIP() << "no writable tmpfs on this machine";
  int64_t free = volumes.getFreeBytes(tmpfs);
  EXPECT_GT(free, 0);
  // A missing folder on a present volume has that volume's free space.
  EXPECT_GE(volumes.getFreeBytes(tmpfs + "/missing/folder"), 0);
  // Empty and relative paths belong to no volume, so they give -1, as an absent one does.
  EXPECT_EQ(volumes.getFreeBytes(""), -1);
  EXPECT_EQ(volumes.getFreeBytes("relative/path"), -1);
}

} // namespace
} // namespace vm
