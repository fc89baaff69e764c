#include "app/SettingInfo.h"

namespace vm {

void TCloudSafeSettingInfo::SetCloudSafe(bool isCloudSafe, const std::string &cloudIDNum) {
  std::lock_guard guard(Lock);
  IsCloudSafe = isCloudSafe;
  CloudIDNum = cloudIDNum;
}

bool TCloudSafeSettingInfo::getIsCloudSafe() {
  std::lock_guard guard(Lock);
  return IsCloudSafe;
}

std::string TCloudSafeSettingInfo::getCloudIDNum() {
  std::lock_guard guard(Lock);
  return CloudIDNum;
}

} // namespace vm
