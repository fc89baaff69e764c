/*
 * Builds a comparable text for the file system behind a descriptor and judges a kept text against
 * it. Read gathers facts from fstat, fstatfs and the mount table, and IdentityOfFileSystem turns
 * them into a lasting and a device-bound form without touching the system. MatchFileSystem
 * compares a kept text with both forms. The static entry points go through a reader that can be
 * exchanged at run time.
 */
#include "platform/FileSystemIdentity.h"

#include "platform/BlockDeviceVolume.h"
#include "platform/RootedFolder.h"
#include "platform/Volumes.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace vm {

namespace {

constexpr const char *UuidPrefix = "uuid:";

// An id of two zeros counts as none, and the caller falls back to another form.
std::string FsIDText(const uint32_t (&id)[2]) {
  if (id[0] == 0 && id[1] == 0)
    return {};
  return "fs:" + std::to_string(id[0]) + ":" + std::to_string(id[1]);
}

bool HasDevice(const TMountEntry &mount, uint64_t device) {
  return mount.Major == major(device) && mount.Minor == minor(device);
}

// The mount the opened file lies on: the one the path names, while it
// holds that device (the path may lead elsewhere through a link), else
// any mount of the device.
std::optional<TMountEntry> MountOf(const std::string &path, uint64_t device) {
  TVolumes &volumes = TVolumes::Process();
  if (auto mount = volumes.getMountOf(path); mount && HasDevice(*mount, device))
    return mount;
  for (auto &mount : volumes.getMounts())
    if (HasDevice(mount, device))
      return mount;
  return std::nullopt;
}

std::atomic<TFileSystemIdentityReader *> &InstalledReader() {
  static std::atomic<TFileSystemIdentityReader *> reader{nullptr};
  return reader;
}

TFileSystemIdentityReader &ProcessReader() {
  if (TFileSystemIdentityReader *installed = InstalledReader().load())
    return *installed;
  // Built on first use and kept for the process; an installed reader takes precedence.
  static TFileSystemIdentityReader system;
  return system;
}

} // namespace

bool getIsFsIDOfUuid(const std::string &FsType) {
  return FsType == "ext2" || FsType == "ext3" || FsType == "ext4" || FsType == "btrfs";
}

TFileSystemIdentity IdentityOfFileSystem(const TFileSystemFacts &Facts) {
  TFileSystemIdentity identity;
  const std::string fsID = FsIDText(Facts.FsID);
  if (!fsID.empty())
    identity.DeviceBound = fsID;
  else if (!Facts.NetworkID.empty())
    identity.DeviceBound = Facts.NetworkID;
  else
    identity.DeviceBound = "dev:" + std::to_string(Facts.Device);

  // On a block device without a usable UUID, Lasting stays empty and MatchFileSystem may answer
  // Undecided. If no mount was found, IsOnBlockDevice is false and the device-bound text counts as
  // lasting.
  if (!Facts.IsOnBlockDevice)
    identity.Lasting = identity.DeviceBound;
  else if (getIsFsIDOfUuid(Facts.FsType) && !fsID.empty())
    identity.Lasting = fsID;
  else if (!Facts.Uuid.empty())
    identity.Lasting = UuidPrefix + Facts.Uuid;
  return identity;
}

TFileSystemMatch MatchFileSystem(const std::string &Kept, const TFileSystemIdentity &Now) {
  if (!Now.IsKnown())
    return TFileSystemMatch::Different;
  if (Kept == Now.Lasting)
    return TFileSystemMatch::Same;
  // Reached only if Lasting did not match: kept "fs:1:2" against Lasting "uuid:AB" and DeviceBound
  // "fs:1:2" is the same file system under its older text.
  if (Kept == Now.DeviceBound)
    return Now.Lasting.empty() ? TFileSystemMatch::Same : TFileSystemMatch::SameKeptOlderForm;
  if (Now.Lasting.empty())
    return TFileSystemMatch::Undecided;
  return TFileSystemMatch::Different;
}

std::string getFileSystemIdentityToKeep(const std::string &Kept, const TFileSystemIdentity &Now) {
  if (Kept.empty())
    return Now.getKept();
  if (MatchFileSystem(Kept, Now) == TFileSystemMatch::SameKeptOlderForm)
    return Now.Lasting;
  return {};
}

TFileSystemIdentity TFileSystemIdentityReader::Read(int Fd, const std::string &Path) {
  TFileSystemFacts facts;
  struct stat info {};
  if (Fd < 0 || ::fstat(Fd, &info) != 0)
    return {};
  facts.Device = static_cast<uint64_t>(info.st_dev);
  struct statfs fsInfo {};
  if (::fstatfs(Fd, &fsInfo) == 0) {
    static_assert(sizeof facts.FsID == sizeof fsInfo.f_fsid);
    // The fields of f_fsid are not portably accessible, so its bytes are copied; the assertion
    // guards the size.
    std::memcpy(facts.FsID, &fsInfo.f_fsid, sizeof facts.FsID);
  }
  if (const auto mount = MountOf(Path, facts.Device)) {
    facts.FsType = mount->FsType;
    if (mount->IsNetwork()) {
      facts.NetworkID = "net:" + mount->FsType + ":" + mount->Source + ":" + mount->Root;
    } else {
      // The UUID is read only where f_fsid is not already made from it.
      const TBlockDeviceVolume volume =
          MyBlockDeviceVolume::Of(*mount, /*ReadUuid=*/!getIsFsIDOfUuid(mount->FsType));
      facts.IsOnBlockDevice = volume.IsBlockDevice;
      facts.Uuid = volume.Uuid;
    }
  }
  return IdentityOfFileSystem(facts);
}

TFileSystemIdentity MyFileSystemID::OfFd(int Fd, const std::string &Path) {
  return ProcessReader().Read(Fd, Path);
}

TFileSystemIdentity MyFileSystemID::Of(const std::string &Path) {
  // O_PATH needs no read permission on the folder itself and is enough for fstat and fstatfs.
  TUniqueFd fd(::open(Path.c_str(), O_PATH | O_CLOEXEC));
  return fd.IsValid() ? OfFd(fd.Get(), Path) : TFileSystemIdentity();
}

// Only the pointer is stored, so the reader must outlive its installation.
void MyFileSystemID::Install(TFileSystemIdentityReader *Reader) { InstalledReader().store(Reader); }

} // namespace vm
