#pragma once
// The mobile box watched for the mobile devices: every change in the
// mobile-box folder, and what the system tells (mounts, servers, free
// space, default programs), becomes one change line, sent to the group's
// mobile devices. A change that repeats the one before it, whichever
// watcher saw either (same kind, same path), is dropped, and so is any
// line of a file still being received from a device. The lines are built
// on the watchers' threads and only queued there for the group link.

#include "foundation/Clock.h"
#include "network/MobileChangeLine.h"
#include "network/MobileSystemWatch.h"
#include "platform/FileNotify.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vm {

class TMobileChangeSender;

struct TMobileBoxWatchSetup {
  TFileNotifyTimings FolderTimings;
  TMobileSystemSources System;
  TMobileSystemTimings SystemTimings;
};

class TMobileBoxWatch {
public:
  using TSend = std::function<void(const std::string &Line)>;
  using TLog = TFileNotify::TLogSink;

  // Send takes each line (TMobileChangeSender::FileChangeHandle).
  TMobileBoxWatch(std::string Folder, TSend Send, TLog Log, const TClock &Clock = TClock::System(),
                  TMobileBoxWatchSetup Setup = {});
  ~TMobileBoxWatch();
  TMobileBoxWatch(const TMobileBoxWatch &) = delete;
  TMobileBoxWatch &operator=(const TMobileBoxWatch &) = delete;

  void Start();
  // Ends the watcher and joins it; no line is sent after it returns.
  void Stop();
  TFileNotify &getNotify() { return Notify; }
  TMobileSystemWatch &getSystem() { return System; }

  // The line of one change; nothing for a file gone before it was read.
  static std::optional<std::string> getLine(const TFileNotifyEvent &Event, const TClock &Clock);

private:
  void FileChange(const TFileNotifyEvent &Event);
  void SystemChange(const std::string &Line);
  // Sends a line unless it names a file still being received.
  void Deliver(const std::string &Line);

  TSend Send;
  const TClock &Clock;
  TMobileChangeRepeat Repeat;
  TFileNotify Notify;
  TMobileSystemWatch System;
};

} // namespace vm
