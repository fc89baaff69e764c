/*
 * Turns successive views of the system into lines for the mobile devices. The mount table is
 * reduced to the mounts of interest, and two such tables are compared in both directions to find
 * what went and what came. The free-space rule and the server probe each remember what they last
 * told, so their answers depend on earlier calls, and neither locks that state.
 */
#include "network/MobileSystemLines.h"

#include "network/MobileChangeLine.h"

#include <map>
#include <tuple>

namespace vm {

namespace {

using TMountKey = std::tuple<TMobileMountKind, std::string, std::string>;

TMountKey KeyOf(const TMobileMount &Mount) {
  return {Mount.Kind, Mount.MountPoint, Mount.Source};
}

// The mounts of From that To does not hold, in From's order; a mount held
// twice in From and once in To is one of them.
std::vector<TMobileMount> Missing(const std::vector<TMobileMount> &From,
                                  const std::vector<TMobileMount> &To) {
  std::map<TMountKey, int> left;
  for (const TMobileMount &mount : To)
    ++left[KeyOf(mount)];
  std::vector<TMobileMount> missing;
  for (const TMobileMount &mount : From) {
    // A mount absent from To gets a count of 0 here and so is missing. Each match uses up one
    // count, which is how duplicates are paired off.
    int &count = left[KeyOf(mount)];
    if (count > 0)
      --count;
    else
      missing.push_back(mount);
  }
  return missing;
}

} // namespace

std::vector<TMobileMount> MobileMountTable::Read(TVolumes &Volumes) {
  std::vector<TMobileMount> mounts;
  for (const TMountEntry &entry : Volumes.getMounts()) {
    TMobileMount mount{TMobileMountKind::Drive, entry.MountPoint, entry.Source};
    // The network test comes first, so a network entry is a share whatever the later tests would
    // say.
    if (entry.IsNetwork())
      mount.Kind = TMobileMountKind::NetShare;
    else if (!entry.IsDrive())
      continue;
    else if (Volumes.IsRemovable(entry))
      mount.Kind = TMobileMountKind::Media;
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

std::vector<std::string> MobileMountTable::getLines(const std::vector<TMobileMount> &Old,
                                                    const std::vector<TMobileMount> &New) {
  std::vector<std::string> lines;
  // Removals go first, so a mount point whose source or kind changed ends up present on the
  // device: a drive that returns as media gives "DRIVEREMOVED: " and then "MEDIAINSERTED: ".
  for (const TMobileMount &gone : Missing(Old, New)) {
    if (gone.Kind == TMobileMountKind::Drive)
      lines.push_back(MobileChangeLine::DriveRemoved(gone.MountPoint));
    else if (gone.Kind == TMobileMountKind::Media)
      lines.push_back(MobileChangeLine::MediaRemoved(gone.MountPoint));
  }
  for (const TMobileMount &came : Missing(New, Old)) {
    switch (came.Kind) {
    case TMobileMountKind::Drive:
      lines.push_back(MobileChangeLine::DriveAdd(came.MountPoint));
      break;
    case TMobileMountKind::Media:
      lines.push_back(MobileChangeLine::MediaInserted(came.MountPoint));
      break;
    case TMobileMountKind::NetShare:
      lines.push_back(MobileChangeLine::NetShare(came.MountPoint));
      break;
    }
  }
  return lines;
}

bool TMobileFreeSpaceRule::IsDue(int64_t FreeBytes) {
  // A negative value is ignored and leaves the remembered figure as it was.
  if (FreeBytes < 0)
    return false;
  if (!ToldFree) {
    ToldFree = FreeBytes;
    return false;
  }
  // The bound is 1 % rounded up: with 1050 bytes told it is 10 + 1 = 11, so a change of 10 is not
  // due and 11 is. After 0 bytes told the bound is 0, and the separate zero test stops an
  // unchanged value from being due.
  const int64_t change = FreeBytes > *ToldFree ? FreeBytes - *ToldFree : *ToldFree - FreeBytes;
  // change >= 1 % of the free bytes told, without overflow.
  if (change == 0 || change < *ToldFree / 100 + (*ToldFree % 100 != 0 ? 1 : 0))
    return false;
  const TClock::TMonotonic now = Clock.getMonotonic();
  // Returning before ToldFree is updated keeps the held-back change measurable at the next look.
  // ToldAt is unset until the first line, so that one never waits.
  if (ToldAt && now - *ToldAt < MinGap)
    return false;
  ToldFree = FreeBytes;
  ToldAt = now;
  return true;
}

std::vector<std::string> TMobileServerProbe::Look(const std::vector<TMobileMount> &Mounts,
                                                  const TIsAnswering &IsAnswering) {
  // Rebuilt on every look, so a share that answered or left the table drops out. Looks that find a
  // share silent, silent, answering, silent give a line at the first and the fourth.
  std::set<std::pair<std::string, std::string>> silent;
  std::vector<std::string> lines;
  for (const TMobileMount &mount : Mounts) {
    if (mount.Kind != TMobileMountKind::NetShare || IsAnswering(mount.MountPoint))
      continue;
    auto key = std::make_pair(mount.MountPoint, mount.Source);
    if (!Silent.count(key))
      lines.push_back(MobileChangeLine::ServerDisconnect(mount.MountPoint, mount.Source));
    silent.insert(std::move(key));
  }
  Silent = std::move(silent);
  return lines;
}

} // namespace vm
