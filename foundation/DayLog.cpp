#include "foundation/DayLog.h"

#include "foundation/MyAppDataUtil.h"
#include "platform/FileWrite.h"

#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

std::mutex &DayLogLock() {
  static std::mutex lock;
  return lock;
}

std::string FormatNow(const char *Format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, Format, &local);
  return text;
}

constexpr const char *DayLogPrefix = "Log.";
constexpr const char *DayLogSuffix = ".txt";

// "yyyymmdd" of a day file's name; empty for any other name.
std::string DayOf(const std::string &Name) {
  const std::string prefix = DayLogPrefix, suffix = DayLogSuffix;
  if (Name.size() != prefix.size() + 8 + suffix.size() || Name.compare(0, prefix.size(), prefix) != 0 ||
      Name.compare(Name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return {};
  const std::string day = Name.substr(prefix.size(), 8);
  for (char c : day)
    if (c < '0' || c > '9')
      return {};
  return day;
}

void WriteToday(const std::string &Text, int64_t Limit) {
  try {
    const std::string path = MyDayLog::getDayLogPath();
    static std::once_flag pruned;
    std::call_once(pruned, [&path] {
      MyDayLog::RemoveOldDayLogs(path.substr(0, path.rfind('/')), FormatNow("%Y%m%d"));
    });
    MyDayLog::WriteLogLine(Text, path, Limit);
  } catch (...) {
  }
}

void WriteStandardError(const std::string &Text) {
  std::fprintf(stderr, "vaultmoor: %s\n", Text.c_str());
  std::fflush(stderr);
}

} // namespace

std::string MyDayLog::getDayLogPath() {
  return MyAppDataUtil::getPath() + "Log/" + DayLogPrefix + FormatNow("%Y%m%d") + DayLogSuffix;
}

void MyDayLog::WriteDayLog(const std::string &Text) { WriteToday(Text, DayLogLimit); }

void MyDayLog::WriteErrorLine(const std::string &Text) {
  WriteStandardError(Text);
  WriteDayLog(Text);
}

void MyDayLog::WritePeerLine(const std::string &Text) { WriteToday(PeerText(Text), PeerLogLimit); }

void MyDayLog::WritePeerErrorLine(const std::string &Text) {
  const std::string text = PeerText(Text);
  WriteStandardError(text);
  WriteToday(text, PeerLogLimit);
}

std::string MyDayLog::PeerText(std::string_view Text) {
  if (Text.size() <= PeerTextLimit)
    return std::string(Text);
  size_t cut = PeerTextLimit;
  while (cut > 0 && (static_cast<unsigned char>(Text[cut]) & 0xC0) == 0x80)
    --cut;
  return std::string(Text.substr(0, cut)) + " [" + std::to_string(Text.size() - cut) +
         " more bytes]";
}

void MyDayLog::WriteLogLine(const std::string &Text, const std::string &Path, int64_t Limit) {
  std::string line = FormatNow("%H:%M:%S") + " " + Text;
  for (char &c : line)
    if (c == '\r' || c == '\n')
      c = ' ';
  line += '\n';
  std::lock_guard guard(DayLogLock());
  const size_t slash = Path.rfind('/');
  if (slash != std::string::npos && slash > 0)
    ::mkdir(Path.substr(0, slash).c_str(), 0700);
  const int fd = ::open(Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_size + static_cast<int64_t>(line.size()) <= Limit)
    WriteAll(fd, line);
  ::close(fd);
}

void MyDayLog::RemoveOldDayLogs(const std::string &Folder, const std::string &Today) {
  // The oldest day kept, from Today counted back by the calendar.
  std::tm day{};
  if (::strptime(Today.c_str(), "%Y%m%d", &day) == nullptr)
    return;
  day.tm_mday -= DayLogKeepDays;
  day.tm_isdst = -1;
  std::mktime(&day);
  char oldest[16];
  std::strftime(oldest, sizeof oldest, "%Y%m%d", &day);
  DIR *folder = ::opendir(Folder.c_str());
  if (!folder)
    return;
  while (const dirent *entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    const std::string of = DayOf(name);
    if (!of.empty() && of < oldest)
      ::unlinkat(::dirfd(folder), name.c_str(), 0);
  }
  ::closedir(folder);
}

} // namespace vm
