#pragma once
// The day log: the sink error paths hand short texts to. Each line goes,
// with its time, to today's file in the program data folder; a day's file
// stops growing at DayLogLimit, and day files older than DayLogKeepDays
// are removed when the process first writes. A failure to write is
// swallowed: callers rely only on the call returning. No secret is ever
// handed to it.

#include <cstdint>
#include <string>

namespace vm {

class MyDayLog {
public:
  static constexpr int64_t DayLogLimit = 4 * 1024 * 1024;
  static constexpr int DayLogKeepDays = 30;

  static void WriteDayLog(const std::string &Text);
  // A line that must be seen even without tracing: on standard error (as
  // "vaultmoor: <text>") and in the day log.
  static void WriteErrorLine(const std::string &Text);
  // Appends "hh:mm:ss <text>" as one line (line breaks in the text become
  // blanks) to the file at Path, making its folder.
  static void WriteLogLine(const std::string &Text, const std::string &Path);
  // "<data folder>Log/Log.yyyymmdd.txt" for today.
  static std::string getDayLogPath();
  // Removes the day files of the folder older than the days kept before
  // Today ("yyyymmdd"); other files stay.
  static void RemoveOldDayLogs(const std::string &Folder, const std::string &Today);
};

} // namespace vm
