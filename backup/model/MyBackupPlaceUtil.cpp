/*
 * Compares folders by their resolved, normalised paths; each public method resolves both arguments
 * itself, so callers may pass them as spelled.
 */
#include "backup/model/MyBackupPlaceUtil.h"

#include "foundation/MyString.h"
#include "platform/Volumes.h"

#include <filesystem>

namespace vm {

namespace {
std::string ResolvedPath(const std::string &path) {
  // weakly_canonical accepts a path whose tail does not exist yet, such as a destination still to
  // be created. On an error the path is used unresolved.
  std::error_code error;
  std::string resolved = std::filesystem::weakly_canonical(path, error).string();
  return TVolumes::NormalPath(error || resolved.empty() ? path : resolved);
}
} // namespace

bool MyBackupPlaceUtil::getIsDesInSource(const std::string &DesPath, const std::string &Source) {
  return MyMatchMask::CheckEqualsOrChild(ResolvedPath(DesPath), ResolvedPath(Source));
}

bool MyBackupPlaceUtil::getIsOverlapping(const std::string &DesPath, const std::string &Source) {
  return getIsDesInSource(DesPath, Source) ||
         MyMatchMask::CheckChild(ResolvedPath(Source), ResolvedPath(DesPath));
}

std::string MyBackupPlaceUtil::getDesBelowSource(const std::string &DesPath,
                                                 const std::string &Source) {
  const std::string des = ResolvedPath(DesPath), source = ResolvedPath(Source);
  if (!MyMatchMask::CheckChild(des, source))
    return {};
  // With "/home/a" and "/home/a/b/c" the cut starts at 8 and leaves "b/c"; the root has no further
  // separator to skip. The source's own spelling goes in front, not the resolved one.
  const std::string below = des.substr(source == "/" ? 1 : source.size() + 1);
  const std::string folder = TVolumes::NormalPath(Source);
  return (folder == "/" ? std::string() : folder) + "/" + below;
}

} // namespace vm
