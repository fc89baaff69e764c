#pragma once
// The block device a mounted file system lives on, and the UUID or serial
// that file system carries in its own superblock. A drive keeps these when
// it is plugged in again as another device; its device number does not.
//
// The device is found from the mount's device number (sysfs names it) or,
// for a file system whose device number is not the device's own (btrfs,
// FUSE block file systems), from the mount's source. The UUID is probed
// with libblkid where the device can be read; otherwise it is taken from
// the udev database, which every user may read.

#include <string>
#include <string_view>

namespace vm {

struct TMountEntry;

struct TBlockDeviceVolume {
  bool IsBlockDevice = false;
  // "UUID", else "UUID_SUB"; empty when the file system has none (squashfs)
  // or it could not be read.
  std::string Uuid;
};

class MyBlockDeviceVolume {
public:
  // ReadUuid false only tells whether the mount lives on a block device.
  static TBlockDeviceVolume Of(const TMountEntry &Mount, bool ReadUuid);

  // The DEVNAME of a sysfs uevent text as a path below /dev; empty when
  // missing or when it would lead out of /dev.
  static std::string ParseUeventDevicePath(std::string_view Text);
  // ID_FS_UUID (else ID_FS_UUID_SUB) of a udev database record.
  static std::string ParseUdevUuid(std::string_view Text);
};

} // namespace vm
