#pragma once
// The day log: the sink error paths hand short texts to. Each line goes,
// with its time, to today's file in the program data folder; a day's file
// stops growing at DayLogLimit, and day files older than DayLogKeepDays
// are removed when the process first writes. A failure to write is
// swallowed: callers rely only on the call returning. No secret is ever
// handed to it.
//
// Lines that quote what another computer or web service sent are peer
// lines: each keeps at most PeerTextLimit bytes, and they stop once the
// day's file holds PeerLogLimit, so that no stranger can use up the room
// the program's own error lines go on to.

#include <cstdint>
#include <string>
#include <string_view>

namespace vm {

class MyDayLog {
public:
  static constexpr int64_t DayLogLimit = 4 * 1024 * 1024;
  static constexpr int64_t PeerLogLimit = 3 * 1024 * 1024;
  static constexpr size_t PeerTextLimit = 4 * 1024;
  static constexpr int DayLogKeepDays = 30;

  static void WriteDayLog(const std::string &Text);
  // A line that must be seen even without tracing: on standard error (as
  // "vaultmoor: <text>") and in the day log.
  static void WriteErrorLine(const std::string &Text);
  // A peer line (its whole text is taken as quoted), and one that is also
  // on standard error.
  static void WritePeerLine(const std::string &Text);
  static void WritePeerErrorLine(const std::string &Text);
  // At most PeerTextLimit bytes of the text, cut before a whole character,
  // with the number of bytes left out.
  static std::string PeerText(std::string_view Text);
  // Appends "hh:mm:ss <text>" as one line (line breaks in the text become
  // blanks) to the file at Path, making its folder, while the file stays
  // within Limit.
  static void WriteLogLine(const std::string &Text, const std::string &Path,
                           int64_t Limit = DayLogLimit);
  // "<data folder>Log/Log.yyyymmdd.txt" for today.
  static std::string getDayLogPath();
  // Removes the day files of the folder older than the days kept before
  // Today ("yyyymmdd"); other files stay.
  static void RemoveOldDayLogs(const std::string &Folder, const std::string &Today);
};

} // namespace vm
