#include "foundation/DayLog.h"

#include "foundation/MyAppDataUtil.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace vm {

namespace {
std::mutex &DayLogLock() {
  static std::mutex lock;
  return lock;
}
} // namespace

std::string MyDayLog::getDayLogPath() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char day[16];
  std::strftime(day, sizeof day, "%Y%m%d", &local);
  return MyAppDataUtil::getPath() + "Log/Log." + day + ".txt";
}

void MyDayLog::WriteDayLog(const std::string &Text) {
  try {
    WriteLogLine(Text, getDayLogPath());
  } catch (...) {
  }
}

void MyDayLog::WriteErrorLine(const std::string &Text) {
  std::fprintf(stderr, "vaultmoor: %s\n", Text.c_str());
  std::fflush(stderr);
  WriteDayLog(Text);
}

void MyDayLog::WriteLogLine(const std::string &, const std::string &) {
  std::lock_guard guard(DayLogLock());
}

} // namespace vm
