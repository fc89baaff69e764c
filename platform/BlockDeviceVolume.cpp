#include "platform/BlockDeviceVolume.h"

#include "platform/RootedFolder.h"
#include "platform/Volumes.h"

#include <blkid.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vm {

namespace {

// sysfs and udev records are small; anything longer is not one.
constexpr std::streamsize MaxRecordSize = 64 * 1024;

std::string ReadSmallFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<size_t>(MaxRecordSize), '\0');
  in.read(text.data(), MaxRecordSize);
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

std::string DeviceNumberText(dev_t device) {
  return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// The value after Key on a line of its own ("KEY=value").
std::string ValueOfLine(std::string_view text, std::string_view key) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    if (line.size() > key.size() && line.substr(0, key.size()) == key)
      return std::string(line.substr(key.size()));
    pos = end + 1;
  }
  return {};
}

// Tag's value from a finished probe; empty when the probe has none.
std::string ProbedValue(blkid_probe probe, const char *tag) {
  const char *value = nullptr;
  size_t length = 0;
  if (blkid_probe_lookup_value(probe, tag, &value, &length) != 0 || value == nullptr)
    return {};
  std::string text(value, length);
  while (!text.empty() && text.back() == '\0')
    text.pop_back();
  return text;
}

// The UUID in the superblock of the opened device; nothing when the
// device cannot be probed, "" when it has no UUID.
std::optional<std::string> ProbeUuid(int deviceFd) {
  blkid_probe probe = blkid_new_probe();
  if (probe == nullptr)
    return std::nullopt;
  std::optional<std::string> uuid;
  if (blkid_probe_set_device(probe, deviceFd, 0, 0) == 0) {
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE);
    const int found = blkid_do_safeprobe(probe);
    if (found == 0) {
      uuid = ProbedValue(probe, "UUID");
      if (uuid->empty())
        uuid = ProbedValue(probe, "UUID_SUB");
    } else if (found == 1) {
      uuid = std::string(); // no known superblock
    }
  }
  blkid_free_probe(probe);
  return uuid;
}

struct TDeviceNode {
  std::string Path; // "" when /dev has no node of the device
  dev_t Device = 0;
};

bool IsNodeOf(const std::string &path, dev_t device) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode) &&
         info.st_rdev == device;
}

// The block device behind the mount; nothing when it is not on one.
std::optional<TDeviceNode> FindDevice(const TMountEntry &mount) {
  if (mount.Major != 0) {
    const dev_t device = makedev(mount.Major, mount.Minor);
    const std::string uevent =
        ReadSmallFile("/sys/dev/block/" + DeviceNumberText(device) + "/uevent");
    if (!uevent.empty()) {
      TDeviceNode node{MyBlockDeviceVolume::ParseUeventDevicePath(uevent), device};
      if (!IsNodeOf(node.Path, device))
        node.Path.clear();
      return node;
    }
  }
  // btrfs and FUSE block file systems mount with a device number of their
  // own; their source names the device.
  struct stat info {};
  if (mount.Source.rfind("/dev/", 0) == 0 && ::stat(mount.Source.c_str(), &info) == 0 &&
      S_ISBLK(info.st_mode))
    return TDeviceNode{mount.Source, info.st_rdev};
  return std::nullopt;
}

} // namespace

std::string MyBlockDeviceVolume::ParseUeventDevicePath(std::string_view Text) {
  const std::string name = ValueOfLine(Text, "DEVNAME=");
  if (name.empty() || name.front() == '/')
    return {};
  // A name below /dev, such as "mapper/x": no component may climb out.
  size_t start = 0;
  while (start <= name.size()) {
    const size_t cut = std::min(name.find('/', start), name.size());
    const std::string_view part = std::string_view(name).substr(start, cut - start);
    if (part.empty() || part == "." || part == "..")
      return {};
    start = cut + 1;
  }
  return "/dev/" + name;
}

std::string MyBlockDeviceVolume::ParseUdevUuid(std::string_view Text) {
  std::string uuid = ValueOfLine(Text, "E:ID_FS_UUID=");
  if (uuid.empty())
    uuid = ValueOfLine(Text, "E:ID_FS_UUID_SUB=");
  return uuid;
}

TBlockDeviceVolume MyBlockDeviceVolume::Of(const TMountEntry &Mount, bool ReadUuid) {
  TBlockDeviceVolume volume;
  const auto node = FindDevice(Mount);
  volume.IsBlockDevice = node.has_value();
  if (!ReadUuid || !node)
    return volume;
  std::optional<std::string> uuid;
  if (!node->Path.empty()) {
    TUniqueFd device(::open(node->Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (device.IsValid() && ::fstat(device.Get(), &info) == 0 && S_ISBLK(info.st_mode) &&
        info.st_rdev == node->Device)
      uuid = ProbeUuid(device.Get());
  }
  // A device this user may not read: udev probed it when it came.
  if (!uuid)
    uuid = ParseUdevUuid(ReadSmallFile("/run/udev/data/b" + DeviceNumberText(node->Device)));
  volume.Uuid = *uuid;
  return volume;
}

} // namespace vm
