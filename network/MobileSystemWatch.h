#pragma once
// What the system tells the mobile devices, watched on a worker thread of
// its own: file systems mounted and unmounted (the mount table's change
// mark), network shares whose server stops answering, the free space of
// the mobile-box folder's file system and the user's default programs
// (mimeapps.list). A change of the mount table or of that file is looked
// at when it comes; the servers and the free space are looked at then
// too, and at least once each `Look` period. What is mounted at the start
// is not told. Lines go to the owner's sink on this thread, none after
// StopWatch returns.

#include "foundation/Clock.h"
#include "foundation/DebugThread.h"
#include "network/MobileSystemLines.h"
#include "platform/MountTableWatch.h"
#include "platform/PollWake.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

struct TMobileSystemSources {
  // The mount table whose change mark is watched.
  std::string MountTable = TMountTableWatch::ProcessMountTable;
  // What reads and probes the mounts; none: the process's volume layer.
  TVolumes *Volumes = nullptr;
  // The default programs' file; empty: "mimeapps.list" in the user's
  // configuration folder.
  std::string AssocFile;
};

struct TMobileSystemTimings {
  // The longest time between two looks at the servers and the free space.
  std::chrono::milliseconds Look{5000};
};

class TMobileSystemWatch final : public TDebugThread {
public:
  using TSink = std::function<void(const std::string &Line)>;
  using TLog = std::function<void(const std::string &Text)>;

  // Folder is the mobile-box folder, whose file system's free space is told.
  TMobileSystemWatch(std::string Folder, TSink Sink, TLog Log, const TClock &Clock,
                     TMobileSystemSources Sources = {}, TMobileSystemTimings Timings = {});
  ~TMobileSystemWatch() override;

  // Ends the watch promptly and joins it.
  void StopWatch();
  // Looks finished so far; the first takes what is there at the start.
  size_t getLookCount();
  // Waits until Count looks are finished; false when the time ran out.
  bool WaitLooks(size_t Count, std::chrono::milliseconds Timeout);

  static std::string DefaultAssocFile();

protected:
  void Execute() override;

private:
  void LookAtMounts(TVolumes &Volumes);
  void LookAtServersAndSpace(TVolumes &Volumes);
  void FinishLook();
  void Emit(const std::string &Line);

  const std::string Folder;
  const TSink Sink;
  const TLog Log;
  const TMobileSystemSources Sources;
  const TMobileSystemTimings Timings;
  TPollWake Wake;

  std::vector<TMobileMount> Mounts;
  TMobileFreeSpaceRule FreeSpace;
  TMobileServerProbe Servers;

  std::mutex LookLock;
  std::condition_variable LookDone;
  size_t LookCount = 0;
};

} // namespace vm
