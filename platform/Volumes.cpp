/*
 * Tells which mount a path lives on, whether that volume is really there, and how much room it
 * has, from the kernel's mount table, the fstab and statvfs. A query puts its path into normal
 * form, lets getMountOf pick the deepest mount above it, and asks AbsentRootOf whether the path
 * belongs to a volume that is not mounted. Those steps work on table text, so a hung server is
 * first touched in RunProbe, which moves network calls to a detached worker with a time-out.
 * ProbeLock guards WaitingProbes and is taken before a probe's own Lock.
 */
#include "platform/Volumes.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <pwd.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace vm {

namespace {

// A file that cannot be opened gives "", the same as an empty one; the callers take both as "no
// data".
std::string ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Mount tables write blanks, tabs, newlines and backslashes as "\ooo".
std::string Unescape(std::string_view text) {
  auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // All three digits must lie inside the text, so a cut-off "\04" at the end is copied as it
    // stands. "\040" gives 0*64 + 4*8 + 0 = 32, a blank.
    if (text[i] == '\\' && i + 3 < text.size() &&
        isOctal(text[i + 1]) && isOctal(text[i + 2]) && isOctal(text[i + 3])) {
      out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                      (text[i + 3] - '0')));
      i += 3;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// Runs of blanks give no empty fields, so callers may read front() of any field. The fields are
// views into the line and must not outlive its text.
std::vector<std::string_view> SplitBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
      ++pos;
    size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t')
      ++end;
    if (end > pos)
      fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

// A last line without a newline is still handed over, and a closing newline adds no empty line
// after it. A return inside the function ends that one line, not the loop.
template <class TFunction> void ForEachLine(std::string_view text, TFunction function) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
      end = text.size();
    function(text.substr(pos, end - pos));
    pos = end + 1;
  }
}

// One character that is no digit makes the whole result 0, as does an empty text.
unsigned ParseUnsigned(std::string_view text) {
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// Counts slashes, which fits normal paths: "/mnt/a" has two and two components. "/" has one slash
// but no component, hence the 1 taken off.
size_t ComponentCount(const std::string &path) {
  return static_cast<size_t>(std::count(path.begin(), path.end(), '/')) - (path == "/" ? 1 : 0);
}

// The first `count` components of a normal absolute path.
std::string FirstComponents(const std::string &path, size_t count) {
  // Starts on the leading slash; each find moves to the slash that ends the next component. For
  // "/media/ann/usb/x" and 3 it stops at 6, 10 and 14, giving "/media/ann/usb". A path with fewer
  // components comes back whole.
  size_t pos = 0;
  for (size_t i = 0; i < count; ++i) {
    pos = path.find('/', pos + 1);
    if (pos == std::string::npos)
      return path;
  }
  return path.substr(0, pos);
}

// An empty path stays empty; with a slash added it would turn into the root folder.
std::string WithSlash(const std::string &path) {
  return path.empty() || path.back() == '/' ? path : path + "/";
}

std::atomic<TVolumes *> &InstalledVolumes() {
  static std::atomic<TVolumes *> volumes{nullptr};
  return volumes;
}

} // namespace

// Decides whether RunProbe uses a worker: a type that is not in this set is probed on the caller's
// own thread.
bool TMountEntry::IsNetwork() const {
  static const std::set<std::string> types{"cifs", "smb3", "smbfs",
                                           "nfs",  "nfs4", "fuse.sshfs"};
  return types.count(FsType) != 0;
}

bool TMountEntry::IsDrive() const {
  static const std::set<std::string> notDrives{"squashfs", "overlay", "tmpfs", "proc",
                                               "sysfs",    "devtmpfs", "ramfs"};
  // rfind from position 0 can match at the start alone, so this is a prefix test. A squashfs image
  // on a loop device has a "/dev/" source too, which is why the type is checked as well.
  return Source.rfind("/dev/", 0) == 0 && Root == "/" && !notDrives.count(FsType) &&
         !IsNetwork();
}

std::string TVolumeSource::ReadMountInfo() { return ReadWholeFile("/proc/self/mountinfo"); }

std::string TVolumeSource::ReadFstab() { return ReadWholeFile("/etc/fstab"); }

bool TVolumeSource::IsRemovableDevice(unsigned Major, unsigned Minor) {
  // A partition has no flag of its own; its disk is the parent folder.
  std::string device = "/sys/dev/block/" + std::to_string(Major) + ":" + std::to_string(Minor);
  // The device's own flag comes first. For a partition such as 8:1 that file is missing and reads
  // as "", so the loop goes on to the parent; the kernel follows the link before "..", which leads
  // to the disk's folder.
  for (const char *flag : {"/removable", "/../removable"}) {
    std::string text = ReadWholeFile(device + flag);
    if (!text.empty())
      return text[0] == '1';
  }
  return false;
}

bool TVolumeSource::StatFs(const std::string &Path, TSpaceInfo &Space) {
  struct statvfs info {};
  if (::statvfs(Path.c_str(), &info) != 0)
    return false;
  // Both block counts are in units of f_frsize. The casts come before the product so that it is
  // formed in 64 bits: 1000 blocks of 4096 give 4096000.
  Space.FreeBytes = static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
  Space.TotalBytes = static_cast<int64_t>(info.f_blocks) * static_cast<int64_t>(info.f_frsize);
  return true;
}

bool TVolumeSource::PathExists(const std::string &Path) {
  struct stat info {};
  return ::stat(Path.c_str(), &info) == 0;
}

std::string TVolumeSource::HomeFolder() {
  const char *home = std::getenv("HOME");
  return home ? std::string(home) : std::string();
}

std::string TVolumeSource::UserName() {
  std::vector<char> buffer(4096);
  passwd entry {};
  passwd *found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, leaving found null, so both are tested
  // before falling back to USER. The name lies in buffer and is copied out by the return.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  const char *user = std::getenv("USER");
  return user ? std::string(user) : std::string();
}

// One probe on its worker. The worker owns a reference, so a caller that
// gave up (time-out) may go while the worker still waits on the mount.
struct TVolumes::TProbe {
  // Guards the three fields below, which the worker writes and the waiting caller reads.
  std::mutex Lock;
  std::condition_variable Done;
  bool IsDone = false;
  bool Result = false;
  TSpaceInfo Space;
};

TVolumes::TVolumes(std::shared_ptr<TVolumeSource> Source, std::chrono::milliseconds ProbeTimeout)
    : Source(std::move(Source)), ProbeTimeout(ProbeTimeout) {}

std::vector<TMountEntry> TVolumes::ParseMountInfo(std::string_view Text) {
  std::vector<TMountEntry> mounts;
  ForEachLine(Text, [&](std::string_view line) {
    auto fields = SplitBlanks(line);
    // id parent major:minor root point options [optional...] - type source super
    auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
    // The number of optional fields varies, so type and source are found from the dash. In "36 25
    // 8:1 / /mnt/a rw shared:1 - ext4 /dev/sda1 rw" the dash is field 7, and dash[1] and dash[2]
    // are "ext4" and "/dev/sda1". A line that does not fit is left out.
    if (fields.size() < 6 || dash == fields.end() || fields.end() - dash < 3 ||
        dash - fields.begin() < 6)
      return;
    TMountEntry entry;
    std::string_view device = fields[2];
    size_t colon = device.find(':');
    if (colon == std::string_view::npos)
      return;
    entry.Major = ParseUnsigned(device.substr(0, colon));
    entry.Minor = ParseUnsigned(device.substr(colon + 1));
    // Unescaping has to follow the splitting: a blank in a name, written "\040", would otherwise
    // cut the field in two.
    entry.Root = Unescape(fields[3]);
    entry.MountPoint = NormalPath(Unescape(fields[4]));
    entry.FsType = Unescape(dash[1]);
    entry.Source = Unescape(dash[2]);
    if (entry.MountPoint.empty())
      return;
    mounts.push_back(std::move(entry));
  });
  return mounts;
}

std::vector<std::string> TVolumes::ParseFstabPoints(std::string_view Text) {
  std::vector<std::string> points;
  ForEachLine(Text, [&](std::string_view line) {
    auto fields = SplitBlanks(line);
    if (fields.size() < 3 || fields[0].front() == '#')
      return;
    // "none" has no leading slash, so NormalPath turns it into "" and the next test drops it.
    std::string point = NormalPath(Unescape(fields[1]));
    if (point.empty() || point == "/" || fields[2] == "swap")
      return;
    points.push_back(point);
  });
  return points;
}

std::string TVolumes::NormalPath(const std::string &Path) {
  if (Path.empty() || Path.front() != '/')
    return std::string();
  std::vector<std::string> parts;
  size_t pos = 0;
  // The loop also runs at pos == size, where the part is empty and is skipped. "/a/./b/../c/"
  // becomes "/a/c", and a ".." at the root has nothing to remove.
  while (pos <= Path.size()) {
    size_t end = Path.find('/', pos);
    if (end == std::string::npos)
      end = Path.size();
    std::string part = Path.substr(pos, end - pos);
    if (part == "..") {
      if (!parts.empty())
        parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    pos = end + 1;
  }
  std::string out;
  for (const auto &part : parts)
    out += "/" + part;
  return out.empty() ? "/" : out;
}

bool TVolumes::IsAtOrBelow(const std::string &Path, const std::string &Folder) {
  // "/" needs its own case because it ends in the slash that the test below looks for after the
  // folder.
  if (Folder == "/")
    return !Path.empty() && Path.front() == '/';
  // The character after the prefix must be a slash: "/mnt/ab" starts with "/mnt/a", but its
  // character 6 is "b", so it is not below it.
  return Path.size() >= Folder.size() && Path.compare(0, Folder.size(), Folder) == 0 &&
         (Path.size() == Folder.size() || Path[Folder.size()] == '/');
}

std::vector<TMountEntry> TVolumes::getMounts() { return ParseMountInfo(Source->ReadMountInfo()); }

std::optional<TMountEntry> TVolumes::getMountOf(const std::string &Path) {
  std::string path = NormalPath(Path);
  if (path.empty())
    return std::nullopt;
  std::optional<TMountEntry> best;
  // A later mount on the same point hides the earlier one.
  for (auto &mount : getMounts()) {
    // Mount points that cover the same path are prefixes of one another, so the longest is the
    // deepest. With >= the later entry wins a tie.
    if (IsAtOrBelow(path, mount.MountPoint) &&
        (!best || mount.MountPoint.size() >= best->MountPoint.size()))
      best = std::move(mount);
  }
  return best;
}

std::optional<std::string> TVolumes::AbsentRootOf(const std::string &Path,
                                                  const TMountEntry &Mount) {
  for (const auto &point : ParseFstabPoints(Source->ReadFstab())) {
    // Had this fstab point been mounted, getMountOf would have found it or something deeper. A
    // point longer than the mount found is therefore not mounted: for "/data/x" with "/data" in
    // the fstab and "/" as the mount, the result is "/data".
    if (IsAtOrBelow(Path, point) && point.size() > Mount.MountPoint.size())
      return point;
  }
  for (const auto &root : RemovableRoots) {
    std::string folder = NormalPath(root.Folder);
    if (folder.empty() || Path == folder || !IsAtOrBelow(Path, folder))
      continue;
    // Mounted below the folder: that is the volume. A drive mounted on the
    // folder itself is an ordinary drive (a disk at /mnt).
    if (!IsAtOrBelow(folder, Mount.MountPoint) || (Mount.MountPoint == folder && Mount.IsDrive()))
      continue;
    // With folder "/media", depth 2 and user ann, "/media/ann/usb/x" keeps 1 + 2 components,
    // "/media/ann/usb". In "/media/usb/x" the first component is not the user's name, so the depth
    // drops to 1 and the result is "/media/usb".
    size_t depth = static_cast<size_t>(root.Depth);
    if (root.IsUserFolderOptional && depth > 1 &&
        FirstComponents(Path, ComponentCount(folder) + 1) != folder + "/" + Source->UserName())
      --depth;
    return FirstComponents(Path, ComponentCount(folder) + depth);
  }
  return std::nullopt;
}

bool TVolumes::RunProbe(const TMountEntry &Mount, bool Space, const std::string &Path,
                        TSpaceInfo &Out) {
  // Local file systems are asked on the caller's thread, with no time limit.
  if (!Mount.IsNetwork())
    return Space ? Source->StatFs(Path, Out) : Source->PathExists(Path);
  std::shared_ptr<TProbe> probe;
  {
    std::lock_guard guard(ProbeLock);
    // The key is the mount point alone, so a space query and an existence query on one mount share
    // an entry. A false from here can mean just that another probe is still running.
    auto found = WaitingProbes.find(Mount.MountPoint);
    if (found != WaitingProbes.end()) {
      std::lock_guard probeGuard(found->second->Lock);
      // One worker per hung mount at most; later callers fail at once.
      if (!found->second->IsDone)
        return false;
      WaitingProbes.erase(found);
    }
    probe = std::make_shared<TProbe>();
    WaitingProbes[Mount.MountPoint] = probe;
  }
  // The worker may outlive both this call and the TVolumes object, so it captures copies and
  // shared pointers, not this.
  std::thread([probe, source = Source, Space, Path] {
    TSpaceInfo space;
    // The blocking call runs before the lock is taken. Under the lock it would keep wait_for from
    // returning at its time-out, since that must take the lock again.
    bool result = Space ? source->StatFs(Path, space) : source->PathExists(Path);
    std::lock_guard guard(probe->Lock);
    probe->Result = result;
    probe->Space = space;
    probe->IsDone = true;
    probe->Done.notify_all();
  }).detach();
  std::unique_lock wait(probe->Lock);
  // The predicate catches a worker that finished before the wait began, and ignores stray
  // wake-ups. After a time-out the entry stays in the map, and Out is left untouched.
  if (!probe->Done.wait_for(wait, ProbeTimeout, [&] { return probe->IsDone; }))
    return false;
  Out = probe->Space;
  return probe->Result;
}

bool TVolumes::IsProbeWaiting(const std::string &MountPoint) {
  std::lock_guard guard(ProbeLock);
  auto found = WaitingProbes.find(NormalPath(MountPoint));
  if (found == WaitingProbes.end())
    return false;
  std::lock_guard probeGuard(found->second->Lock);
  // A finished probe can still be in the map, so being listed there is not enough.
  return !found->second->IsDone;
}

bool TVolumes::IsVolumePresent(const std::string &Path) {
  std::string path = NormalPath(Path);
  auto mount = getMountOf(path);
  if (!mount || AbsentRootOf(path, *mount))
    return false;
  TSpaceInfo space;
  // Probes the mount point and not the path, so a folder not yet created does not make its volume
  // count as absent.
  return RunProbe(*mount, true, mount->MountPoint, space);
}

std::string TVolumes::getVolumeRoot(const std::string &Path) {
  std::string path = NormalPath(Path);
  auto mount = getMountOf(path);
  if (!mount)
    return std::string();
  if (auto absent = AbsentRootOf(path, *mount))
    return WithSlash(*absent);
  // No probe is made here, so a hung mount still gets its root. With home "/home/ann" on "/",
  // "/home/ann/x" gives "/home/ann/" while "/opt/x" gives "/".
  std::string home = NormalPath(getHomeFolder());
  auto homeMount = home.empty() ? std::nullopt : getMountOf(home);
  if (homeMount && homeMount->MountPoint == mount->MountPoint && IsAtOrBelow(path, home))
    return WithSlash(home);
  return WithSlash(mount->MountPoint);
}

int64_t TVolumes::getFreeBytes(const std::string &Path) {
  std::string path = NormalPath(Path);
  auto mount = getMountOf(path);
  if (!mount || AbsentRootOf(path, *mount))
    return -1;
  TSpaceInfo space;
  if (!RunProbe(*mount, true, mount->MountPoint, space))
    return -1;
  return space.FreeBytes;
}

bool TVolumes::IsRemovable(const TMountEntry &Mount) {
  return Source->IsRemovableDevice(Mount.Major, Mount.Minor);
}

bool TVolumes::PathExists(const std::string &Path) {
  std::string path = NormalPath(Path);
  auto mount = getMountOf(path);
  // Checked before the probe, so files lying in the bare mount-point folder of an unmounted volume
  // do not count as existing.
  if (!mount || AbsentRootOf(path, *mount))
    return false;
  TSpaceInfo unused;
  return RunProbe(*mount, false, path, unused);
}

std::string TVolumes::getHomeFolder() { return NormalPath(Source->HomeFolder()); }

std::vector<TVolumes::TDrive> TVolumes::getDrives() {
  auto mounts = getMounts();
  std::string home = getHomeFolder();
  // Picks home's mount by getMountOf's rule, but from the table already read, so both loops see
  // the same mounts. The pointer leads into that vector, which must not change meanwhile.
  const TMountEntry *homeMount = nullptr;
  for (const auto &mount : mounts) {
    if (!home.empty() && IsAtOrBelow(home, mount.MountPoint) &&
        (!homeMount || mount.MountPoint.size() >= homeMount->MountPoint.size()))
      homeMount = &mount;
  }
  std::vector<TDrive> drives;
  std::set<std::pair<unsigned, unsigned>> seen;
  for (const auto &mount : mounts) {
    // IsDrive is tested before the insert, so a bind mount does not use up its device's number and
    // hide the real drive. Of several drive mounts of one device the first is kept.
    if (!mount.IsDrive() || !seen.insert({mount.Major, mount.Minor}).second)
      continue;
    TDrive drive;
    drive.Mount = mount;
    drive.Root = WithSlash(homeMount && homeMount->MountPoint == mount.MountPoint
                               ? home
                               : mount.MountPoint);
    drive.IsFixed = !Source->IsRemovableDevice(mount.Major, mount.Minor);
    drives.push_back(std::move(drive));
  }
  return drives;
}

TVolumes &TVolumes::Process() {
  // Looked up on each call, so a reference handed out earlier does not follow a later Install.
  if (TVolumes *installed = InstalledVolumes().load())
    return *installed;
  static TVolumes system;
  return system;
}

// No ownership is taken: the installed object must live until another pointer replaces it.
void TVolumes::Install(TVolumes *Volumes) { InstalledVolumes().store(Volumes); }

} // namespace vm
