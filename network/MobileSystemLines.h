#pragma once
// What the system tells the mobile devices besides the mobile-box folder's
// own changes, worked out from what was seen before and what is seen now:
//
// - the mount table: a block-device file system mounted or unmounted is a
//   drive added or removed, a removable one media inserted or removed, a
//   network file system mounted a network share (its unmounting tells
//   nothing); other file systems (tmpfs, proc, binds of a subtree, ...)
//   are not heard of;
// - free space: a change of at least 1 % of the free space last told;
// - network shares whose server stopped answering a bounded probe.

#include "foundation/Clock.h"
#include "platform/Volumes.h"

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vm {

enum class TMobileMountKind { Drive, Media, NetShare };

// A mount the devices hear of.
struct TMobileMount {
  TMobileMountKind Kind = TMobileMountKind::Drive;
  std::string MountPoint;
  std::string Source;
  bool operator==(const TMobileMount &) const = default;
};

class MobileMountTable {
public:
  // The mounts of the table that the devices hear of, in table order.
  static std::vector<TMobileMount> Read(TVolumes &Volumes);
  // The lines that take a device from the Old table to the New one: what
  // went, in the old order, then what came, in the new order. A mount is
  // the same while its kind, mount point and source are.
  static std::vector<std::string> getLines(const std::vector<TMobileMount> &Old,
                                           const std::vector<TMobileMount> &New);
};

// When a free-space line is due. The first look only sets what the space
// is compared with; after that a line is due when the free bytes differ
// by at least 1 % from those last told (or first seen), but never within
// a minute of the last line: a change held back is told by the first
// look after the minute that still sees it.
class TMobileFreeSpaceRule {
public:
  static constexpr std::chrono::seconds MinGap{60};

  explicit TMobileFreeSpaceRule(const TClock &Clock) : Clock(Clock) {}
  // One look at the free bytes; true when a line is due now.
  bool IsDue(int64_t FreeBytes);

private:
  const TClock &Clock;
  std::optional<int64_t> ToldFree;
  std::optional<TClock::TMonotonic> ToldAt;
};

// Network shares whose server stopped answering: each is told once when
// its probe first fails, and again only after it answered in between or
// was seen unmounted.
class TMobileServerProbe {
public:
  using TIsAnswering = std::function<bool(const std::string &MountPoint)>;

  // Probes each network share of the table; the lines of those that
  // stopped answering since the last look.
  std::vector<std::string> Look(const std::vector<TMobileMount> &Mounts,
                                const TIsAnswering &IsAnswering);

private:
  // Mount point and source of each share told as gone.
  std::set<std::pair<std::string, std::string>> Silent;
};

} // namespace vm
