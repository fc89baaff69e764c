#pragma once
// Free space, drive lists and the default drive for new folders, over the
// process's volume layer. Drive roots end with "/"; the drive holding the
// user's home has the home folder as its root.

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

class MyHardDisk {
public:
  // Free bytes of the path's volume for this user; -1 when the volume is
  // absent or does not answer (a hung network mount after about 2 s); 0
  // on an unexpected error.
  static int64_t getHardDiskFreeSize(const std::string &BackupFolderPath);
  // Is the volume the path is meant to live on mounted and answering? A
  // removable volume's empty mount-point folder does not count.
  static bool getPathDriverExist(const std::string &FilePath);
  static bool getDriverExist(const std::string &Driver);
  // Roots of the mounted drives that answer, in mount-table order.
  static std::vector<std::string> getPathList();
  // Roots of the fixed (not removable) drives.
  static std::vector<std::string> getAllHardDisk();
  // The root of the fixed drive with the most free space that the user
  // can write, never "/"; on equal space the earlier one. Without such a
  // drive, the home folder.
  static std::string getBiggestHardDisk();
  // FilePath when it lies on a present fixed drive; else the same path
  // below getBiggestHardDisk, without its own volume root.
  static std::string getAvailablePath(const std::string &FilePath);
};

} // namespace vm
