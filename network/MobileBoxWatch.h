#pragma once
// The mobile-box folder watched for the mobile devices: every change the
// watcher sees becomes one change line, sent to the group's mobile
// devices. A change that repeats the one before it (same kind, same path)
// is dropped, and so is any line of a file still being received from a
// device. The lines are built on the watcher's thread and only queued
// there for the group link.

#include "foundation/Clock.h"
#include "network/MobileChangeLine.h"
#include "platform/FileNotify.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vm {

class TMobileChangeSender;

class TMobileBoxWatch {
public:
  using TSend = std::function<void(const std::string &Line)>;
  using TLog = TFileNotify::TLogSink;

  // Send takes each line (TMobileChangeSender::FileChangeHandle).
  TMobileBoxWatch(std::string Folder, TSend Send, TLog Log, const TClock &Clock = TClock::System(),
                  TFileNotifyTimings Timings = {});
  ~TMobileBoxWatch();
  TMobileBoxWatch(const TMobileBoxWatch &) = delete;
  TMobileBoxWatch &operator=(const TMobileBoxWatch &) = delete;

  void Start();
  // Ends the watcher and joins it; no line is sent after it returns.
  void Stop();
  TFileNotify &getNotify() { return Notify; }

  // The line of one change; nothing for a file gone before it was read.
  static std::optional<std::string> getLine(const TFileNotifyEvent &Event, const TClock &Clock);

private:
  void FileChange(const TFileNotifyEvent &Event);

  TSend Send;
  const TClock &Clock;
  TMobileChangeRepeat Repeat;
  TFileNotify Notify;
};

} // namespace vm
