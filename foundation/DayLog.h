#pragma once
// The day log: the sink error paths hand short texts to. It builds the path
// of today's file and records nothing; callers rely only on the call
// returning.

#include <string>

namespace vm {

class MyDayLog {
public:
  static void WriteDayLog(const std::string &Text);
  // A line that must be seen even without tracing: on standard error (as
  // "vaultmoor: <text>") and in the day log.
  static void WriteErrorLine(const std::string &Text);
  static void WriteLogLine(const std::string &Text, const std::string &Path);
  // "<data folder>Log/Log.yyyymmdd.txt" for today.
  static std::string getDayLogPath();
};

} // namespace vm
