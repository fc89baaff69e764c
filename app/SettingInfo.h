#pragma once
// The three settings objects: made first at start-up and freed last, filled
// by the settings dialog and read by the network, the shell and the hints.
// Any thread may read them while the UI thread changes them. Until the
// settings are loaded every switch is off and every number 0.

#include <atomic>
#include <mutex>
#include <string>

namespace vm {

class TCloudSafeSettingInfo {
public:
  // Is a network security ID in use, and which.
  void SetCloudSafe(bool isCloudSafe, const std::string &cloudIDNum);
  bool getIsCloudSafe();
  std::string getCloudIDNum();
  // What computers compare: the MD5 text of the security ID while one is
  // in use, else empty.
  std::string getCloudIDNumMD5();

private:
  std::mutex Lock;
  bool IsCloudSafe = false;
  std::string CloudIDNum;
};

struct TApplicationSettingInfo {
  // Run with the session.
  std::atomic<bool> IsRunAppStartUp{false};
  // Ask before exiting.
  std::atomic<bool> IsShowDialogBeforeExist{false};
  // Send usage and error reports (only with a web service address).
  std::atomic<bool> IsSendReport{false};
};

struct THintSettingInfo {
  std::atomic<bool> IsShowBackuping{false};
  std::atomic<bool> IsShowBackupCompleted{false};
  std::atomic<bool> IsShowRestoring{false};
  std::atomic<bool> IsShowRestorCompleted{false};
  // How long a hint stays, in seconds.
  std::atomic<int> ShowHintTime{0};
};

} // namespace vm
