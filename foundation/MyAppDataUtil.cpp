/*
 * Finds and creates the program's data folder and repairs the user's access to it.
 * ConfirmWriteFile tests a target first, and only when that fails runs SetAppDataModify over the
 * whole data folder and tests once more. The folder is worked out from the environment on each
 * call, not cached.
 */
#include "foundation/MyAppDataUtil.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace fs = std::filesystem;

namespace {

std::string EnvText(const char *name) {
  const char *value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string DataFolder() {
  std::string home = EnvText("VAULTMOOR_HOME");
  if (!home.empty())
    return home;
  std::string xdg = EnvText("XDG_DATA_HOME");
  // A relative value is passed over, and the folder under HOME is used.
  if (!xdg.empty() && xdg.front() == '/')
    return xdg + "/Vaultmoor";
  return EnvText("HOME") + "/.local/share/Vaultmoor";
}

void AddOwnerWrite(const fs::path &path, bool folder) {
  struct stat info {};
  // lstat looks at a link itself; chmod would follow it and change the target, so links are left
  // out.
  if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
    return;
  // Bits are only added: a file of mode 0400 becomes 0600, a folder of mode 0500 becomes 0700.
  mode_t wanted = info.st_mode | S_IRUSR | S_IWUSR | (folder ? S_IXUSR : 0);
  if (wanted != info.st_mode)
    ::chmod(path.c_str(), wanted & 07777);
}

// Our own files count as read-only when their owner may not write them
// (root could write anyway, but should not); others as the system says.
bool IsWritable(const fs::path &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return false;
  if (info.st_uid == ::geteuid()) {
    // Creating an entry in a folder takes the search bit as well as the write bit.
    mode_t needed = S_IWUSR | (S_ISDIR(info.st_mode) ? S_IXUSR : 0);
    return (info.st_mode & needed) == needed;
  }
  return ::access(path.c_str(), W_OK) == 0;
}

} // namespace

std::string MyAppDataUtil::getPath() {
  std::string folder = DataFolder();
  // "/data//" becomes "/data", so the result ends in a single slash.
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  std::error_code error;
  // The mode is set only on a folder made here; one that exists keeps its own.
  if (!fs::exists(folder, error)) {
    fs::create_directories(folder, error);
    if (!error)
      ::chmod(folder.c_str(), 0700);
  }
  return folder + "/";
}

bool MyAppDataUtil::ConfirmWriteFile(const std::string &FilePath) {
  try {
    std::error_code error;
    fs::path tested = FilePath;
    // The status of the link itself is asked, so a link whose target is gone counts as present.
    // For a file that does not exist yet, its folder is tested instead.
    if (!fs::exists(fs::symlink_status(tested, error))) {
      tested = tested.parent_path();
      if (tested.empty())
        return false;
      fs::create_directories(tested, error);
      if (error)
        return false;
    }
    if (IsWritable(tested))
      return true;
    // This reaches only the data folder; a target elsewhere that was refused is normally refused
    // again by the second test.
    SetAppDataModify();
    return IsWritable(tested);
  } catch (...) {
    return false;
  }
}

bool MyAppDataUtil::SetAppDataModify() {
  try {
    fs::path root = getPath();
    // The walk below starts with the folder's contents, so the root itself is done here.
    AddOwnerWrite(root, true);
    std::error_code error;
    // Folders are opened for writing before their contents are walked.
    auto options = fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it(root, options, error), end; it != end;
         it.increment(error)) {
      if (error)
        break;
      auto status = it->symlink_status(error);
      if (error || fs::is_symlink(status))
        continue;
      AddOwnerWrite(it->path(), fs::is_directory(status));
    }
    return true;
  } catch (...) {
    return false;
  }
}

} // namespace vm
