#pragma once
// The mounted volumes of this machine as the disk utilities see them.
//
// "Drives" are mounted block-device file systems (no tmpfs, proc, overlay
// and the like); "fixed" means the block device is not removable. The
// drive that holds the user's home has the home folder as its root, so
// default folders never go at "/". Network mounts (cifs, smb3, smbfs, nfs,
// nfs4, sshfs) are probed in a worker with a time-out, so a hung server
// cannot block a caller for long. Everything is read afresh on each call;
// the layer keeps no state besides the probes still waiting on a hung
// mount.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

struct TMountEntry {
  std::string MountPoint; // absolute, without a trailing "/" (except "/")
  std::string Root;       // the part of the file system mounted there
  std::string FsType;
  std::string Source;
  unsigned Major = 0;
  unsigned Minor = 0;

  bool IsNetwork() const;
  // A mounted block-device file system of its own (not a bind of a subtree).
  bool IsDrive() const;
};

struct TSpaceInfo {
  int64_t FreeBytes = 0; // free to this user
  int64_t TotalBytes = 0;
};

// What the layer reads from the system. Tests hand in their own table
// texts and probes; the calls may block (a hung network mount).
class TVolumeSource {
public:
  virtual ~TVolumeSource() = default;
  virtual std::string ReadMountInfo();                           // /proc/self/mountinfo
  virtual std::string ReadFstab();                               // /etc/fstab
  virtual bool IsRemovableDevice(unsigned Major, unsigned Minor); // sysfs "removable"
  virtual bool StatFs(const std::string &Path, TSpaceInfo &Space); // statvfs
  virtual bool PathExists(const std::string &Path);              // stat
  virtual std::string HomeFolder();                              // $HOME
  virtual std::string UserName();                                // the login name
};

class TVolumes {
public:
  static constexpr std::chrono::milliseconds DefaultProbeTimeout{2000};

  explicit TVolumes(std::shared_ptr<TVolumeSource> Source = std::make_shared<TVolumeSource>(),
                    std::chrono::milliseconds ProbeTimeout = DefaultProbeTimeout);
  TVolumes(const TVolumes &) = delete;
  TVolumes &operator=(const TVolumes &) = delete;

  static std::vector<TMountEntry> ParseMountInfo(std::string_view Text);
  // Mount points named in an fstab text (no swap, no "none", no "/").
  static std::vector<std::string> ParseFstabPoints(std::string_view Text);
  // Lexical normal form of an absolute path ("" for a relative one); no
  // link is resolved, so a hung mount is never touched.
  static std::string NormalPath(const std::string &Path);
  // Whole-component prefix test of two normal paths.
  static bool IsAtOrBelow(const std::string &Path, const std::string &Folder);

  // A folder below which removable volumes are mounted on demand, and how
  // many components below it a volume's mount point lies. With
  // IsUserFolderOptional the first of them is a folder named after the
  // user only where it has the user's name; otherwise the volume is
  // mounted one level higher.
  struct TRemovableRoot {
    std::string Folder;
    int Depth = 1;
    bool IsUserFolderOptional = false;
  };
  // "/media/<user>/<label>" or "/media/<label>", "/run/media/<user>/<label>",
  // "/mnt/<label>".
  void SetRemovableRoots(std::vector<TRemovableRoot> Roots) { RemovableRoots = std::move(Roots); }

  std::vector<TMountEntry> getMounts();
  // The mount holding the path: the deepest mount point at or above it.
  std::optional<TMountEntry> getMountOf(const std::string &Path);

  // Is the volume the path is meant to live on mounted and answering? A
  // path below a mount point of the fstab that is not mounted, or below a
  // removable-media folder while no volume is mounted there, is absent even
  // when an (empty) mount-point folder exists. Network mounts must answer a
  // bounded probe.
  bool IsVolumePresent(const std::string &Path);
  // The root of the volume the path is meant to live on (its mount point,
  // or, for an absent volume, the folder it would be mounted at), with a
  // trailing "/"; "" for a relative path.
  std::string getVolumeRoot(const std::string &Path);
  // Free bytes of the path's volume for this user; -1 when it is absent or
  // does not answer in time.
  int64_t getFreeBytes(const std::string &Path);
  // Whether the mount's block device is removable (sysfs).
  bool IsRemovable(const TMountEntry &Mount);
  // Does the path exist? Bounded on network mounts (false on time-out).
  bool PathExists(const std::string &Path);

  struct TDrive {
    std::string Root; // with a trailing "/"; the home folder for home's drive
    TMountEntry Mount;
    bool IsFixed = false;
  };
  // Mounted drives in mount-table order, one per device.
  std::vector<TDrive> getDrives();
  std::string getHomeFolder();

  // True while a probe of that mount point has not come back.
  bool IsProbeWaiting(const std::string &MountPoint);

  // The process's volume layer; tests install their own and put back
  // nullptr afterwards.
  static TVolumes &Process();
  static void Install(TVolumes *Volumes);

private:
  struct TProbe;
  // Runs the probe on a worker for a network mount, directly otherwise.
  bool RunProbe(const TMountEntry &Mount, bool Space, const std::string &Path, TSpaceInfo &Out);
  std::optional<std::string> AbsentRootOf(const std::string &Path, const TMountEntry &Mount);

  std::shared_ptr<TVolumeSource> Source;
  std::chrono::milliseconds ProbeTimeout;
  std::vector<TRemovableRoot> RemovableRoots{
      {"/media", 2, true}, {"/run/media", 2}, {"/mnt", 1}};
  std::mutex ProbeLock;
  std::map<std::string, std::shared_ptr<TProbe>> WaitingProbes;
};

} // namespace vm
