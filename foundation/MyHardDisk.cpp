/*
 * Answers questions about drives through TVolumes::Process() and picks a place for new folders.
 * The choice runs in steps: getAllHardDisk lists the fixed drives, getBiggestHardDisk takes the
 * writable one with the most free space or the home folder, and getAvailablePath moves a path
 * there when its own drive will not do. Exceptions of the volume layer are caught in each method
 * and turned into a fallback value.
 */
#include "foundation/MyHardDisk.h"

#include "platform/Volumes.h"

#include <algorithm>

#include <unistd.h>

namespace vm {

namespace {

std::string WithSlash(const std::string &path) {
  return path.empty() || path.back() == '/' ? path : path + "/";
}

} // namespace

int64_t MyHardDisk::getHardDiskFreeSize(const std::string &BackupFolderPath) {
  try {
    return TVolumes::Process().getFreeBytes(BackupFolderPath);
  } catch (...) {
    return 0;
  }
}

bool MyHardDisk::getPathDriverExist(const std::string &FilePath) {
  try {
    return TVolumes::Process().IsVolumePresent(FilePath);
  } catch (...) {
    return false;
  }
}

bool MyHardDisk::getDriverExist(const std::string &Driver) { return getPathDriverExist(Driver); }

std::vector<std::string> MyHardDisk::getPathList() {
  std::vector<std::string> roots;
  try {
    auto &volumes = TVolumes::Process();
    for (const auto &drive : volumes.getDrives())
      if (volumes.getFreeBytes(drive.Root) >= 0)
        roots.push_back(drive.Root);
  } catch (...) {
  }
  return roots;
}

std::vector<std::string> MyHardDisk::getAllHardDisk() {
  std::vector<std::string> roots;
  try {
    for (const auto &drive : TVolumes::Process().getDrives())
      if (drive.IsFixed)
        roots.push_back(drive.Root);
  } catch (...) {
  }
  return roots;
}

std::string MyHardDisk::getBiggestHardDisk() {
  std::string home;
  try {
    auto &volumes = TVolumes::Process();
    // Set before the drives are asked, so that an exception further down still returns the home
    // folder.
    home = WithSlash(volumes.getHomeFolder());
    std::vector<std::string> roots;
    for (const auto &root : getAllHardDisk())
      if (root != "/" && ::access(root.c_str(), W_OK | X_OK) == 0)
        roots.push_back(root);
    if (roots.empty())
      return home;
    std::string best = roots.front();
    // A drive that does not answer reports -1 and cannot beat 0; when none has more than 0 bytes
    // free, the first root stays chosen. The strict comparison keeps the earlier drive on a tie.
    int64_t bestSize = 0;
    for (const auto &root : roots) {
      int64_t size = volumes.getFreeBytes(root);
      if (size > bestSize) {
        bestSize = size;
        best = root;
      }
    }
    return best;
  } catch (...) {
    return home;
  }
}

std::string MyHardDisk::getAvailablePath(const std::string &FilePath) {
  try {
    auto &volumes = TVolumes::Process();
    std::string normal = TVolumes::NormalPath(FilePath);
    // An empty normal path is taken as a relative one: "C_Driver\Data\a.txt" ends up as the chosen
    // root followed by "C_Driver/Data/a.txt".
    if (normal.empty()) {
      // A relative copy path: joined below the biggest drive.
      std::string relative = FilePath;
      std::replace(relative.begin(), relative.end(), '\\', '/');
      while (!relative.empty() && relative.front() == '/')
        relative.erase(0, 1);
      return getBiggestHardDisk() + relative;
    }
    std::string root = volumes.getVolumeRoot(normal);
    auto mount = volumes.getMountOf(normal);
    if (mount && volumes.IsVolumePresent(normal)) {
      for (const auto &drive : volumes.getDrives())
        if (drive.IsFixed && drive.Mount.MountPoint == mount->MountPoint)
          return FilePath;
    }
    // With the root "/media/usb/", the path "/media/usb/docs" leaves "docs". "/media/usb" is
    // shorter than that root and leaves nothing, which gives the chosen root itself.
    std::string relative = normal.size() >= root.size() ? normal.substr(root.size()) : "";
    if (FilePath.size() > 1 && FilePath.back() == '/' && !relative.empty())
      relative += "/";
    return getBiggestHardDisk() + relative;
  } catch (...) {
    return FilePath;
  }
}

} // namespace vm
