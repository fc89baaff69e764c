#include "backup/model/MyBackupPlaceUtil.h"

#include "foundation/MyString.h"

#include <filesystem>

namespace vm {

namespace {
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

std::string ResolvedPath(const std::string &path) {
  std::error_code error;
  std::string resolved = std::filesystem::weakly_canonical(path, error).string();
  return WithoutTrailingSlash(error || resolved.empty() ? path : resolved);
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
  const std::string below = des.substr(source == "/" ? 1 : source.size() + 1);
  return WithoutTrailingSlash(Source) + "/" + below;
}

} // namespace vm
