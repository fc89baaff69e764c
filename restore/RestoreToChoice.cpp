/*
 * Works out where a copy can be restored to, and tests and tidies typed targets. A path that
 * passes getIsWritablePlace is offered unchanged; any other is rebuilt below the restore folder by
 * JoinBelow, which drops the parts that could lead out of it. The second offer puts just the last
 * name there. Nothing is created or kept between calls, so an answer holds only for the disk as it
 * was when asked.
 */
#include "restore/RestoreToChoice.h"

#include "foundation/MyFilePath.h"
#include "foundation/MyHardDisk.h"
#include "foundation/ProgramFiles.h"

#include <cerrno>

#include <sys/stat.h>

namespace vm {

namespace {

bool IsPosixForm(std::string_view Path) { return !Path.empty() && Path.front() == '/'; }

bool HasLineOrNul(std::string_view Text) {
  // The length is given because the literal starts with NUL; without it the set would be empty and
  // nothing would be found.
  return Text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

bool IsUsablePart(std::string_view Part) {
  return !Part.empty() && Part != "." && Part != ".." && !HasLineOrNul(Part);
}

// The parts of Path between any of the separators, empty ones included.
std::vector<std::string_view> SplitParts(std::string_view Path, std::string_view Separators) {
  // "/a//b" split at "/" gives "", "a", "", "b"; callers have to expect the empty parts.
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t end = Path.find_first_of(Separators, start);
    parts.push_back(Path.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos)
      return parts;
    start = end + 1;
  }
}

std::string ParentOf(const std::string &Path) {
  size_t pos = Path.rfind('/');
  return pos == 0 || pos == std::string::npos ? std::string("/") : Path.substr(0, pos);
}

} // namespace

std::string RestoreToChoiceUtil::getRestoreFolder() {
  return MyFilePath::getPath(MyHardDisk::getBiggestHardDisk()) +
         std::string(ProgramFiles::RestoreFolder) + "/";
}

std::string RestoreToChoiceUtil::getAvailablePath(const std::string &RestorePath) {
  if (getIsWritablePlace(RestorePath))
    return RestorePath;
  return JoinBelow(getRestoreFolder(), MyFilePath::getDownloadPath(RestorePath));
}

std::string RestoreToChoiceUtil::getRestoreFolderPath(const std::string &RestorePath) {
  return JoinBelow(getRestoreFolder(), getLastName(RestorePath));
}

std::vector<std::string> RestoreToChoiceUtil::getRestoreToList(const std::string &RestorePath) {
  std::vector<std::string> list{getAvailablePath(RestorePath)};
  std::string second = getRestoreFolderPath(RestorePath);
  // A copy path that comes down to the last name alone would otherwise be offered twice.
  if (second != list.front())
    list.push_back(std::move(second));
  return list;
}

std::string RestoreToChoiceUtil::getLastName(std::string_view Path) {
  // In a POSIX path a backslash is an ordinary character of a name, so only "/" separates there.
  // "C:\Data\" loses its last separator and gives "Data".
  std::string_view separators = IsPosixForm(Path) ? "/" : "\\/";
  size_t end = Path.find_last_not_of(separators);
  if (end == std::string_view::npos)
    return {};
  std::string_view trimmed = Path.substr(0, end + 1);
  size_t start = trimmed.find_last_of(separators);
  std::string_view name = start == std::string_view::npos ? trimmed : trimmed.substr(start + 1);
  return IsUsablePart(name) ? std::string(name) : std::string();
}

std::string RestoreToChoiceUtil::JoinBelow(const std::string &Folder,
                                           std::string_view RelativePath) {
  std::string out = MyFilePath::getPath(Folder);
  bool isJoined = false;
  for (std::string_view part : SplitParts(RelativePath, "\\/")) {
    if (!IsUsablePart(part))
      continue;
    // The first part is added without a slash, which counts on getPath ending the folder with one.
    // "..\a//b" adds "a/b".
    if (isJoined)
      out += '/';
    out += part;
    isJoined = true;
  }
  return out;
}

bool RestoreToChoiceUtil::getIsWritablePlace(const std::string &Path) {
  if (!getIsAbsoluteTarget(Path))
    return false;
  const std::vector<std::string_view> parts = SplitParts(Path, "/");
  // The climb below shortens the path as text, which would name the wrong parent for a path with
  // "..".
  for (std::string_view part : parts)
    if (part == "." || part == "..")
      return false;
  // A volume that is not mounted (its empty mount point would take the
  // files) or does not answer within its probe time is no place.
  if (!MyHardDisk::getPathDriverExist(Path))
    return false;

  std::string probe = Path;
  while (probe.size() > 1 && probe.back() == '/')
    probe.pop_back();
  bool isSelf = true;
  // Each round goes one folder up; the root ends it.
  for (size_t round = 0; round <= parts.size(); ++round) {
    struct stat info {};
    // For /home/u/new/a.txt with no "new" yet, two rounds find nothing and the third asks whether
    // /home/u can be written.
    if (::stat(probe.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode))
        return MyFilePath::getIsModify(probe);
      // Only the path itself may be a file: restoring replaces it in its
      // folder.
      if (!isSelf)
        return false;
    } else if (errno != ENOENT) {
      return false;
    }
    if (probe == "/")
      return false;
    probe = ParentOf(probe);
    isSelf = false;
  }
  return false;
}

bool RestoreToChoiceUtil::getIsAbsoluteTarget(std::string_view Path) {
  return IsPosixForm(Path) && !HasLineOrNul(Path);
}

std::string RestoreToChoiceUtil::getTargetPath(std::string_view Path) {
  std::string target;
  target.reserve(Path.size());
  for (char c : Path)
    if (c != '/' || target.empty() || target.back() != '/')
      target += c;
  if (target.size() > 1 && target.back() == '/')
    target.pop_back();
  return target;
}

} // namespace vm
