#pragma once
// Error reports: a worker that caught an unexpected error hands its kind
// and text here. Until the sender to the maker's web service is installed
// (only when the user switched reports on), the report is written to the
// standard error stream as a log line.

#include <string>

namespace vm {

class TErrorReportSender {
public:
  virtual ~TErrorReportSender() = default;
  virtual void Send(const std::string &ErrorType, const std::string &ErrorStr) = 0;
};

class MyWebDebug {
public:
  // The error kinds, one per worker loop that reports.
  static constexpr const char *BackupFileError = "Backup File Error";
  static constexpr const char *CloudFileError = "Cloud File Error";
  static constexpr const char *MasterSendMsg = "Master Send Msg";
  static constexpr const char *MasterReceiveMsg = "Master Receive Msg";

  // Never throws and never blocks for long.
  static void AddItem(const std::string &ErrorType, const std::string &ErrorStr);
  static void Install(TErrorReportSender *Sender);
};

} // namespace vm
