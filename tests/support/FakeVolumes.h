#pragma once
// A volume source with a mount table and fstab given as text, removable
// devices and free sizes set by the test, and probes that can be made to
// hang until the test lets them go.

#include "platform/Volumes.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace vm::test {

class TFakeVolumeSource : public TVolumeSource {
public:
  std::string MountInfo;
  std::string Fstab;
  std::string Home;
  std::string User = "ann";
  std::set<std::pair<unsigned, unsigned>> Removable;
  // Free bytes by mount point; a point without an entry asks the system.
  std::map<std::string, int64_t> FreeBytes;

  // A mount point whose probes block until ReleaseHang().
  void HangOn(const std::string &point) {
    std::lock_guard guard(Lock);
    HungPoint = point;
    IsReleased = false;
  }
  void ReleaseHang() {
    std::lock_guard guard(Lock);
    IsReleased = true;
    Changed.notify_all();
  }

  std::string ReadMountInfo() override { return MountInfo; }
  std::string ReadFstab() override { return Fstab; }
  std::string HomeFolder() override { return Home; }
  std::string UserName() override { return User; }
  bool IsRemovableDevice(unsigned major, unsigned minor) override {
    return Removable.count({major, minor}) != 0;
  }
  bool StatFs(const std::string &path, TSpaceInfo &space) override {
    WaitIfHung(path);
    auto found = FreeBytes.find(path);
    if (found == FreeBytes.end())
      return TVolumeSource::StatFs(path, space);
    space.FreeBytes = found->second;
    return found->second >= 0;
  }
  bool PathExists(const std::string &path) override {
    WaitIfHung(path);
    return TVolumeSource::PathExists(path);
  }

private:
  void WaitIfHung(const std::string &path) {
    std::unique_lock wait(Lock);
    if (HungPoint.empty() || !TVolumes::IsAtOrBelow(path, HungPoint))
      return;
    Changed.wait(wait, [&] { return IsReleased; });
  }

  std::mutex Lock;
  std::condition_variable Changed;
  std::string HungPoint;
  bool IsReleased = true;
};

// One line of /proc/self/mountinfo.
inline std::string MountLine(int id, const std::string &device, const std::string &point,
                             const std::string &type, const std::string &source,
                             const std::string &root = "/") {
  return std::to_string(id) + " 1 " + device + " " + root + " " + point +
         " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

// For its life, the process's volume layer has one drive, the system root,
// holding the home folder the test chose: the root of the biggest fixed
// drive is then that folder, so what is made there stays in the test's own
// folders.
class TScopedHomeVolumes {
public:
  explicit TScopedHomeVolumes(const std::string &home)
      : Source(std::make_shared<TFakeVolumeSource>()) {
    Source->Home = home;
    Source->MountInfo = MountLine(1, "254:0", "/", "ext4", "/dev/vda");
    Volumes = std::make_unique<TVolumes>(Source);
    TVolumes::Install(Volumes.get());
  }
  ~TScopedHomeVolumes() { TVolumes::Install(nullptr); }
  TScopedHomeVolumes(const TScopedHomeVolumes &) = delete;
  TScopedHomeVolumes &operator=(const TScopedHomeVolumes &) = delete;

  std::shared_ptr<TFakeVolumeSource> Source;
  std::unique_ptr<TVolumes> Volumes;
};

} // namespace vm::test
