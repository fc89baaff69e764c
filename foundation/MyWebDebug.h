#pragma once
// Error reports: a worker that caught an unexpected error hands its kind
// and text here. Each is written as an error line (standard error and the
// day log), then handed to the installed sender, which posts it to the
// maker's web service only while the user has switched reports on.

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
