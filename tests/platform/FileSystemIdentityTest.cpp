/*
 * Checks how a file system is recognised again after a remount. Facts seen at a mount become an
 * identity with a lasting part and a device-bound part; one text of it is kept and later matched
 * against a new identity. The table tests do this with made-up facts and need no devices. The
 * parsers for the kernel's and udev's device records are tested on plain strings, and the last
 * test, which needs root, mounts one xfs image on two loop devices in turn.
 */
#include "platform/BlockDeviceVolume.h"
#include "platform/FileSystemIdentity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/loop.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vm {
namespace {

namespace fs = std::filesystem;

// A file system as it is seen at one mount: xfs and squashfs make f_fsid of
// the device number, ext4 of its UUID.
TFileSystemFacts Xfs(unsigned Device, const std::string &Uuid) {
  return {"xfs", {Device, 0}, Device, "", true, Uuid};
}
// Without a UUID just the device number is left, so another device can be neither confirmed nor
// ruled out.
TFileSystemFacts Squashfs(unsigned Device) { return {"squashfs", {Device, 0}, Device, "", true, ""}; }
// The f_fsid pair is the same for any Device, so two devices match through it alone.
TFileSystemFacts Ext4(unsigned Device) { return {"ext4", {0x5eed1u, 0xc0ffeeu}, Device, "", true, ""}; }
TFileSystemFacts Tmpfs(unsigned Device) { return {"tmpfs", {0, 0}, Device, "", false, ""}; }
// The net: text names the share itself and stays the same when a remount changes the device
// number.
TFileSystemFacts Share(unsigned Device) {
  return {"cifs", {0, 0}, Device, "net:cifs://nas/photos:/", false, ""};
}

TEST(FileSystemIdentity, AFileSystemIsKnownAgainByWhatLastsNotByItsDevice) {
  constexpr unsigned loop1 = 0x701, loop2 = 0x702;
  const std::string uuid = "d6b94da2-4329-42c2-bf67-f8af33b4d52e";
  struct TCase {
    const char *Name;
    TFileSystemFacts Before;
    bool KeptByOlderVersion; // the f_fsid text, as earlier versions kept it
    TFileSystemFacts Now;
    TFileSystemMatch Match;
    std::string ToKeep; // what is kept from now on ("" for no change)
  } cases[] = {
      {"OnlyTheDeviceChanged", Xfs(loop1, uuid), false, Xfs(loop2, uuid), TFileSystemMatch::Same,
       ""},
      {"SameUuidSameDevice", Xfs(loop1, uuid), false, Xfs(loop1, uuid), TFileSystemMatch::Same,
       ""},
      {"UuidDiffers", Xfs(loop1, uuid), false, Xfs(loop1, "another"), TFileSystemMatch::Different,
       ""},
      {"UuidNotReadableNow", Xfs(loop1, uuid), false, Xfs(loop1, ""), TFileSystemMatch::Undecided,
       ""},
      {"NoUuidSameDevice", Squashfs(loop1), false, Squashfs(loop1), TFileSystemMatch::Same, ""},
      {"NoUuidAnotherDevice", Squashfs(loop1), false, Squashfs(loop2),
       TFileSystemMatch::Undecided, ""},
      {"NoUuidThenTheEmptyMountPoint", Squashfs(loop1), false, Ext4(0xfe00),
       TFileSystemMatch::Different, ""},
      {"UuidThenTheEmptyMountPoint", Xfs(loop1, uuid), false, Ext4(0xfe00),
       TFileSystemMatch::Different, ""},
      {"FsIDOfTheUuidOnAnotherDevice", Ext4(0x811), false, Ext4(0x821), TFileSystemMatch::Same,
       ""},
      {"OlderFormSameDevice", Xfs(loop1, uuid), true, Xfs(loop1, uuid),
       TFileSystemMatch::SameKeptOlderForm, "uuid:" + uuid},
      {"OlderFormAnotherDevice", Xfs(loop1, uuid), true, Xfs(loop2, uuid),
       TFileSystemMatch::Different, ""},
      {"TmpfsRemountedIsAnother", Tmpfs(0x2d), false, Tmpfs(0x2e), TFileSystemMatch::Different,
       ""},
      {"ShareRemounted", Share(0x2d), false, Share(0x31), TFileSystemMatch::Same, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const TFileSystemIdentity before = IdentityOfFileSystem(c.Before);
    // The older form is the device-bound text, such as fs:1793:0 for device 0x701, even where a
    // UUID is known.
    const std::string kept = c.KeptByOlderVersion ? before.DeviceBound : before.getKept();
    ASSERT_FALSE(kept.empty());
    const TFileSystemIdentity now = IdentityOfFileSystem(c.Now);
    EXPECT_EQ(MatchFileSystem(kept, now), c.Match);
    // Only a match on the older form asks for a new text: fs:1793:0 on the same device is replaced
    // by the uuid: form. On device 0x702 the text would be fs:1794:0, so it counts as Different
    // and nothing is replaced.
    EXPECT_EQ(getFileSystemIdentityToKeep(kept, now), c.ToKeep);
    EXPECT_EQ(getFileSystemIdentityToKeep("", now), now.getKept()) << "nothing kept yet";
  }
}

TEST(FileSystemIdentity, TheKeptTextIsTheUuidOrTheOlderFormWhereNothingLasts) {
  EXPECT_EQ(IdentityOfFileSystem(Xfs(0x701, "u-1")).getKept(), "uuid:u-1");
  // The two f_fsid words are written in decimal: 0x701 is 1793.
  EXPECT_EQ(IdentityOfFileSystem(Xfs(0x701, "")).getKept(), "fs:1793:0");
  EXPECT_EQ(IdentityOfFileSystem(Squashfs(0x702)).Lasting, "");
  EXPECT_EQ(IdentityOfFileSystem(Ext4(0x811)).getKept(), "fs:388817:12648430");
  EXPECT_EQ(IdentityOfFileSystem(Tmpfs(0x2d)).getKept(), "dev:45");
  EXPECT_EQ(IdentityOfFileSystem(Share(0x2d)).getKept(), "net:cifs://nas/photos:/");
  EXPECT_EQ(MatchFileSystem("fs:1:2", TFileSystemIdentity()), TFileSystemMatch::Different)
      << "a path that cannot be looked at";
}

TEST(FileSystemIdentity, TheDeviceIsNamedOnlyBelowDevAndTheUdevUuidIsRead) {
  // The name must stand at the start of a line and stay below /dev: a leading slash, a ".." part
  // or an empty part gives an empty path, as does a record without DEVNAME.
  const struct {
    const char *Uevent;
    const char *Path;
  } devices[] = {
      {"MAJOR=7\nMINOR=1\nDEVNAME=loop1\nDEVTYPE=disk\n", "/dev/loop1"},
      {"MAJOR=253\nDEVNAME=mapper/usb\n", "/dev/mapper/usb"},
      {"MAJOR=7\nMINOR=1\n", ""},
      {"DEVNAME=../etc/passwd\n", ""},
      {"DEVNAME=/etc/passwd\n", ""},
      {"DEVNAME=a//b\n", ""},
      {"XDEVNAME=loop1\n", ""},
  };
  for (const auto &d : devices)
    EXPECT_EQ(MyBlockDeviceVolume::ParseUeventDevicePath(d.Uevent), d.Path) << d.Uevent;

  // ID_FS_UUID_SUB is taken where the record has no ID_FS_UUID.
  const struct {
    const char *Record;
    const char *Uuid;
  } records[] = {
      {"S:disk/by-uuid/x\nE:ID_FS_TYPE=vfat\nE:ID_FS_UUID=1A2B-3C4D\n", "1A2B-3C4D"},
      {"E:ID_FS_UUID_SUB=sub-1\nE:ID_FS_TYPE=btrfs\n", "sub-1"},
      {"E:ID_FS_TYPE=squashfs\n", ""},
  };
  for (const auto &r : records)
    EXPECT_EQ(MyBlockDeviceVolume::ParseUdevUuid(r.Record), r.Uuid) << r.Record;
}

TEST(FileSystemIdentity, PathsOnOneFileSystemShareItsIdentity) {
  test::TTempFolder temp;
  fs::create_directories(temp / "a");
  fs::create_directories(temp / "b");
  const TFileSystemIdentity a = MyFileSystemID::Of(temp / "a");
  EXPECT_TRUE(a.IsKnown());
  EXPECT_EQ(MatchFileSystem(a.getKept(), MyFileSystemID::Of(temp / "b")), TFileSystemMatch::Same);
  // /proc is a mount of its own, so it cannot share the temporary folder's identity.
  EXPECT_EQ(MatchFileSystem(a.getKept(), MyFileSystemID::Of("/proc")), TFileSystemMatch::Different);
  EXPECT_FALSE(MyFileSystemID::Of(temp / "missing").IsKnown());
}

// ---- a real drive on loop devices (root) -----------------------------------

std::optional<std::string> FindMkfsXfs() {
  // Looked up by full path, because the sbin folders are often not in the PATH of an ordinary
  // user.
  for (const char *path : {"/usr/sbin/mkfs.xfs", "/sbin/mkfs.xfs"})
    if (::access(path, X_OK) == 0)
      return path;
  return std::nullopt;
}

void MakeSparseFile(const std::string &Path, uintmax_t Size) {
  // resize_file needs an existing file. Growing it writes no data, so the image takes up hardly
  // any disk space.
  std::ofstream{Path};
  fs::resize_file(Path, Size);
}

// An image file attached to a loop device other than the one named by
// Avoid; detached again when the object goes.
class TLoopDevice {
public:
  explicit TLoopDevice(const std::string &Image, int Avoid = -1) {
    // Other programs take loop devices too, and a device let go of may still
    // be running down: each number is tried in turn until one takes the
    // image, and missing ones are made.
    const int imageFd = ::open(Image.c_str(), O_RDWR | O_CLOEXEC);
    if (imageFd < 0)
      return;
    // TryAttach sets Path only on success, so the search ends at the first device that takes the
    // image. If none does, Path stays empty and IsAttached returns false.
    for (int number = 0; number < 64 && Path.empty(); ++number)
      if (number != Avoid)
        TryAttach(number, imageFd);
    ::close(imageFd);
  }
  // The file system has to be unmounted before this runs, so a TMount is declared after its
  // TLoopDevice and destroyed first.
  ~TLoopDevice() {
    if (!Path.empty())
      ::ioctl(Fd, LOOP_CLR_FD, 0);
    if (Fd >= 0)
      ::close(Fd);
  }
  // A copy would detach the device and close the descriptor a second time.
  TLoopDevice(const TLoopDevice &) = delete;
  TLoopDevice &operator=(const TLoopDevice &) = delete;

  bool IsAttached() const { return !Path.empty(); }
  const std::string &getPath() const { return Path; }
  int getNumber() const { return Number; }

private:
  void TryAttach(int number, int imageFd) {
    const std::string path = "/dev/loop" + std::to_string(number);
    if (::access(path.c_str(), F_OK) != 0) {
      const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
      if (control < 0)
        return;
      ::ioctl(control, LOOP_CTL_ADD, number);
      ::close(control);
    }
    const int device = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (device < 0)
      return;
    // Fails when the device already has a backing file, so one in use by another program is left
    // alone. The members are set only after this succeeded.
    if (::ioctl(device, LOOP_SET_FD, imageFd) != 0) {
      ::close(device);
      return;
    }
    Fd = device;
    Path = path;
    Number = number;
  }

  int Fd = -1;
  int Number = -1;
  std::string Path;
};

// A file system mounted for the object's life.
class TMount {
public:
  // A failed mount is only recorded, so the test can choose between skipping and failing.
  TMount(const std::string &Device, const std::string &Point, const char *Type)
      : Point(Point), IsMounted(::mount(Device.c_str(), Point.c_str(), Type, 0, nullptr) == 0) {}
  // The lazy unmount is the fallback for when the plain one fails, for instance because the mount
  // point is still in use.
  ~TMount() {
    // A plain unmount ends the file system before it returns, so the same
    // one can be mounted again at once.
    if (IsMounted && ::umount(Point.c_str()) != 0)
      ::umount2(Point.c_str(), MNT_DETACH);
  }
  TMount(const TMount &) = delete;
  TMount &operator=(const TMount &) = delete;
  bool getIsMounted() const { return IsMounted; }

private:
  std::string Point;
  bool IsMounted;
};

TEST(FileSystemIdentity, AnXfsImageOnAnotherLoopDeviceIsTheSameFileSystem) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "loop devices need root";
  const auto mkfs = FindMkfsXfs();
  if (!mkfs)
    GTEST_SKIP() << "mkfs.xfs (xfsprogs) is not installed";
  test::TTempFolder temp;
  const std::string image = temp / "drive.img";
  const std::string point = temp / "point";
  fs::create_directories(point);
  MakeSparseFile(image, 320 << 20); // xfs wants 300 MiB at least
  test::TChildProcess format(*mkfs, {"-q", image}, {});
  ASSERT_EQ(format.WaitExit(std::chrono::seconds(60)), 0) << "mkfs.xfs failed";

  TFileSystemIdentity first;
  int firstDevice = -1;
  {
    // Loop and mount live only in this block: its end unmounts the image and then detaches it,
    // which frees it for the second device.
    TLoopDevice loop(image);
    if (!loop.IsAttached())
      GTEST_SKIP() << "no loop device can be attached here";
    TMount mount(loop.getPath(), point, "xfs");
    if (!mount.getIsMounted())
      GTEST_SKIP() << "xfs cannot be mounted here";
    first = MyFileSystemID::Of(point);
    firstDevice = loop.getNumber();
  }
  // Plugged in again, the drive comes on another device.
  TLoopDevice loop(image, firstDevice);
  // From here on a failure is an error and no reason to skip, since the first round showed that
  // attaching and mounting work here.
  ASSERT_TRUE(loop.IsAttached());
  TMount mount(loop.getPath(), point, "xfs");
  ASSERT_TRUE(mount.getIsMounted());
  const TFileSystemIdentity again = MyFileSystemID::Of(point);

  EXPECT_EQ(first.Lasting.rfind("uuid:", 0), 0u) << first.Lasting;
  // The second loop device was told to avoid the first number, so the device numbers differ for
  // certain.
  EXPECT_NE(first.DeviceBound, again.DeviceBound) << "xfs makes f_fsid of the device";
  EXPECT_EQ(MatchFileSystem(first.getKept(), again), TFileSystemMatch::Same);
  EXPECT_EQ(MatchFileSystem(first.DeviceBound, again), TFileSystemMatch::Different)
      << "the older form only knows the device it was kept on";
}

} // namespace
} // namespace vm
