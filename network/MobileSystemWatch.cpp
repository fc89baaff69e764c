/*
 * Runs the worker loop that watches mounts, default programs, share servers and free space, and
 * hands the resulting lines to the sink. Each pass waits in poll for a wake-up, a change or the
 * timeout, handles what changed, then looks at servers and space and counts the look as finished.
 * The mount list and the rules' memory are used on the worker thread alone; only the look count is
 * shared, under LookLock.
 */
#include "network/MobileSystemWatch.h"

#include "network/MobileChangeLine.h"
#include "platform/ConfigFolder.h"
#include "platform/FileChangeWatch.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <unistd.h>

namespace vm {

// The free-space rule keeps a reference to Clock, so the clock must outlive this object.
TMobileSystemWatch::TMobileSystemWatch(std::string Folder, TSink Sink, TLog Log,
                                       const TClock &Clock, TMobileSystemSources Sources,
                                       TMobileSystemTimings Timings)
    : TDebugThread("TMobileSystemWatch"), Folder(std::move(Folder)), Sink(std::move(Sink)),
      Log(std::move(Log)), Sources(std::move(Sources)), Timings(Timings), FreeSpace(Clock) {}

// The thread uses the members, so it has to end before they are destroyed.
TMobileSystemWatch::~TMobileSystemWatch() { StopWatch(); }

std::string TMobileSystemWatch::DefaultAssocFile() {
  return MyConfigFolder::getPath() + "/mimeapps.list";
}

void TMobileSystemWatch::StopWatch() {
  // Termination is set before the wake-up. The other way round, the loop could drain the wake-up,
  // see no request and sleep for another full period.
  Terminate();
  Wake.Wake();
  Stop();
}

size_t TMobileSystemWatch::getLookCount() {
  std::lock_guard guard(LookLock);
  return LookCount;
}

bool TMobileSystemWatch::WaitLooks(size_t Count, std::chrono::milliseconds Timeout) {
  std::unique_lock guard(LookLock);
  // The condition is tested before waiting, so looks already finished count.
  return LookDone.wait_for(guard, Timeout, [&] { return LookCount >= Count; });
}

void TMobileSystemWatch::Execute() {
  TVolumes &volumes = Sources.Volumes ? *Sources.Volumes : TVolumes::Process();
  TMountTableWatch table(Sources.MountTable);
  if (!table.IsOpen() && Log)
    Log("Mobile devices are not told of mounts: " + Sources.MountTable + " cannot be read");
  TFileChangeWatch assoc(Sources.AssocFile.empty() ? DefaultAssocFile() : Sources.AssocFile);
  if (assoc.getFd() < 0 && Log)
    Log("Mobile devices are not told of changed default programs: no inotify descriptor");

  // Mounts must be filled before the first look, which probes the shares in it. A share already
  // silent at the start is therefore told.
  Mounts = MobileMountTable::Read(volumes);
  LookAtServersAndSpace(volumes);
  FinishLook();
  while (!Terminated()) {
    // poll skips negative descriptors, so a source without one does not stop the others.
    pollfd waiting[3] = {{Wake.getFd(), POLLIN, 0}, {table.getFd(), POLLPRI, 0},
                         {assoc.getFd(), POLLIN, 0}};
    const int count = ::poll(waiting, 3, static_cast<int>(Timings.Look.count()));
    // An interrupted wait leaves every revents at 0 and passes as an ordinary look.
    if (count < 0 && errno != EINTR) {
      if (Log)
        Log("The watch of mounts and free space for mobile devices ended: poll failed");
      break;
    }
    if (Terminated())
      break;
    if ((waiting[0].revents & POLLIN) != 0)
      Wake.Drain();
    if ((waiting[2].revents & POLLIN) != 0 && assoc.TakeChange())
      Emit(MobileChangeLine::AssocChanged());
    assoc.Rewatch();
    // Mounts come before servers, so a new share is announced and then probed within the same
    // pass.
    if ((waiting[1].revents & (POLLPRI | POLLERR)) != 0)
      LookAtMounts(volumes);
    LookAtServersAndSpace(volumes);
    FinishLook();
  }
}

void TMobileSystemWatch::LookAtMounts(TVolumes &Volumes) {
  std::vector<TMobileMount> mounts = MobileMountTable::Read(Volumes);
  for (const std::string &line : MobileMountTable::getLines(Mounts, mounts))
    Emit(line);
  // Replaced only after the comparison, as the next change is measured against this table.
  Mounts = std::move(mounts);
}

void TMobileSystemWatch::LookAtServersAndSpace(TVolumes &Volumes) {
  const auto isAnswering = [&](const std::string &point) {
    return Volumes.IsVolumePresent(point);
  };
  for (const std::string &line : Servers.Look(Mounts, isAnswering))
    Emit(line);
  if (FreeSpace.IsDue(Volumes.getFreeBytes(Folder)))
    Emit(MobileChangeLine::FreeSpace());
}

void TMobileSystemWatch::FinishLook() {
  {
    std::lock_guard guard(LookLock);
    ++LookCount;
  }
  // Notified after the lock is released, so a woken waiter can take it at once.
  LookDone.notify_all();
}

void TMobileSystemWatch::Emit(const std::string &Line) {
  // Lines found after a stop was requested are dropped.
  if (Sink && !Terminated())
    Sink(Line);
}

} // namespace vm
