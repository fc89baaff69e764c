/*
 * Keeps the switch and the security ID under one mutex, so a reader on another thread never meets
 * half of a SetCloudSafe.
 */
#include "app/SettingInfo.h"

#include "foundation/MyEncrypt.h"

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

std::string TCloudSafeSettingInfo::getCloudIDNumMD5() {
  std::lock_guard guard(Lock);
  // Reads the fields directly because Lock is not recursive and another getter would lock it
  // twice.
  return IsCloudSafe ? MyEncrypt::EncodeMD5String(CloudIDNum) : std::string();
}

std::string TCloudSafeSettingInfo::getCloudIDNum() {
  std::lock_guard guard(Lock);
  return CloudIDNum;
}

} // namespace vm
