// What the system tells the mobile devices, worked out without a real
// mount: the lines between two mount tables, which mounts are heard of,
// the free-space rule on a clock moved by hand, and servers that stop
// answering.

#include "network/MobileSystemLines.h"
#include "tests/support/FakeVolumes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace vm {
namespace {

using namespace std::chrono_literals;
using TLines = std::vector<std::string>;
using TTable = std::vector<TMobileMount>;
using K = TMobileMountKind;

// A mount is its kind, its mount point and its source. The change lines carry only the point, yet
// a new source on an old point still counts as a change, as the cases below show.
const TMobileMount Root{K::Drive, "/", "/dev/vda1"};
const TMobileMount Data{K::Drive, "/mnt/data", "/dev/sdb1"};
const TMobileMount Backup{K::Drive, "/mnt/backup", "/dev/sdc1"};
const TMobileMount Stick{K::Media, "/media/ann/USB", "/dev/sdd1"};
const TMobileMount Share{K::NetShare, "/mnt/share", "//srv/share"};

// Each case gives the table before, the table after and the exact lines expected. Removals come
// first in the old table's order, then additions in the new table's order, so a swapped device
// reads as DRIVEREMOVED followed by DRIVEADD. A share is told when it is mounted but not when it
// is unmounted. Mounts are counted, not just looked up: a second identical entry for /mnt/data
// gives one DRIVEADD.
TEST(MobileMountTable, TheLinesBetweenTwoTables) {
  struct TCase {
    const char *What;
    TTable Old, New;
    TLines Lines;
  } cases[] = {
      {"nothing changed", {Root, Data}, {Root, Data}, {}},
      {"a drive mounted", {Root}, {Root, Data}, {"DRIVEADD: /mnt/data"}},
      {"a drive unmounted", {Root, Data}, {Root}, {"DRIVEREMOVED: /mnt/data"}},
      {"a removable one mounted", {Root}, {Root, Stick}, {"MEDIAINSERTED: /media/ann/USB"}},
      {"a removable one unmounted", {Root, Stick}, {Root}, {"MEDIAREMOVED: /media/ann/USB"}},
      {"a share mounted", {Root}, {Root, Share}, {"NETSHARE: /mnt/share"}},
      {"a share unmounted", {Root, Share}, {Root}, {}},
      {"another device on the same point",
       {Root, Data},
       {Root, {K::Drive, "/mnt/data", "/dev/sde1"}},
       {"DRIVEREMOVED: /mnt/data", "DRIVEADD: /mnt/data"}},
      {"the same device on another point",
       {Root, Data},
       {Root, {K::Drive, "/mnt/other", "/dev/sdb1"}},
       {"DRIVEREMOVED: /mnt/data", "DRIVEADD: /mnt/other"}},
      {"what went first, each side in its table's order",
       {Root, Data, Stick, Backup},
       {Share, Root, Data, {K::Drive, "/mnt/new", "/dev/sdf1"}},
       {"MEDIAREMOVED: /media/ann/USB", "DRIVEREMOVED: /mnt/backup", "NETSHARE: /mnt/share",
        "DRIVEADD: /mnt/new"}},
      {"a second mount on one point", {Root, Data}, {Root, Data, Data}, {"DRIVEADD: /mnt/data"}},
      {"the top one of two unmounted", {Root, Data, Data}, {Root, Data},
       {"DRIVEREMOVED: /mnt/data"}},
      {"the first table", {}, {Root, Stick}, {"DRIVEADD: /", "MEDIAINSERTED: /media/ann/USB"}},
  };
  // EXPECT_EQ rather than ASSERT_EQ lets the remaining cases run after a failure, and What names
  // the one that failed.
  for (const auto &c : cases)
    EXPECT_EQ(MobileMountTable::getLines(c.Old, c.New), c.Lines) << c.What;
}

// Ten mounts go in and six come out, in the same order. The proc, tmpfs and overlay entries are
// dropped, and so is /srv/bind, which shows the /home folder of device 254:0 already listed at
// "/".
TEST(MobileMountTable, BlockDevicesAndNetworkFileSystemsAreHeardOfAndNothingElse) {
  auto source = std::make_shared<test::TFakeVolumeSource>();
  source->MountInfo =
      test::MountLine(1, "254:0", "/", "ext4", "/dev/vda1") +
      test::MountLine(2, "0:5", "/proc", "proc", "proc") +
      test::MountLine(3, "0:30", "/tmp", "tmpfs", "tmpfs") +
      test::MountLine(4, "8:17", "/media/ann/USB", "vfat", "/dev/sdb1") +
      test::MountLine(5, "254:0", "/srv/bind", "ext4", "/dev/vda1", "/home") +
      test::MountLine(6, "0:60", "/mnt/share", "cifs", "//srv/share") +
      test::MountLine(7, "0:61", "/mnt/nfs", "nfs4", "srv:/export") +
      test::MountLine(8, "0:62", "/mnt/ssh", "fuse.sshfs", "ann@srv:/home") +
      test::MountLine(9, "7:0", "/mnt/image", "ext2", "/dev/loop0") +
      test::MountLine(10, "0:63", "/mnt/over", "overlay", "overlay");
  source->Removable = {{8, 17}};
  TVolumes volumes(source);
  EXPECT_EQ(MobileMountTable::Read(volumes),
            (TTable{{K::Drive, "/", "/dev/vda1"},
                    {K::Media, "/media/ann/USB", "/dev/sdb1"},
                    {K::NetShare, "/mnt/share", "//srv/share"},
                    {K::NetShare, "/mnt/nfs", "srv:/export"},
                    {K::NetShare, "/mnt/ssh", "ann@srv:/home"},
                    {K::Drive, "/mnt/image", "/dev/loop0"}}));
}

// The steps share one rule and one clock, so their order matters. From a base of 10000, 9901 is 99
// less and too little, while 9900 is 100 less and is told at second 2. The new base is 9900, so
// 9999 is exactly 1 % more, but it is held back at seconds 13 and 61 and told at second 62, a full
// minute after the last telling. Against 9999, a return to 9900 is 99 of the 99.99 needed.
TEST(MobileFreeSpaceRule, OnePercentOfTheFreeSpaceToldAndAtMostOnceAMinute) {
  TManualClock clock;
  TMobileFreeSpaceRule rule(clock);
  struct TStep {
    const char *What;
    std::chrono::seconds Wait;
    int64_t Free;
    bool Due;
  } steps[] = {
      {"the first look only sets the base", 0s, 10000, false},
      {"less than 1 %", 1s, 9901, false},
      {"1 % less", 1s, 9900, true},
      {"the same again", 1s, 9900, false},
      {"1 % of 9900 more, within the minute", 10s, 9999, false},
      {"still within the minute", 48s, 9999, false},
      {"the minute is over: what was held back is told", 1s, 9999, true},
      {"a minute later, back to less than 1 % of the told", 60s, 9900, false},
      {"unreadable space is no change", 60s, -1, false},
      {"2 % more", 0s, 10200, true},
      {"within the minute of that", 59s, 5000, false},
      {"the minute is over", 1s, 5000, true},
  };
  for (const auto &step : steps) {
    // The clock moves before the look, so Wait is the time since the step before, not since the
    // start.
    clock.Advance(step.Wait);
    EXPECT_EQ(rule.IsDue(step.Free), step.Due) << step.What;
  }
}

// One percent of nothing is nothing, so a bare "at least 1 %" comparison would also report an
// unchanged zero; the second call guards against that. The third comes with no time passed, which
// shows that setting the base does not start the minute.
TEST(MobileFreeSpaceRule, FromNoFreeSpaceAnyChangeCounts) {
  TManualClock clock;
  TMobileFreeSpaceRule rule(clock);
  EXPECT_FALSE(rule.IsDue(0));
  EXPECT_FALSE(rule.IsDue(0));
  EXPECT_TRUE(rule.IsDue(1));
}

// The probe remembers between looks which shares were already told as silent. An answer clears
// that memory, and so does leaving the table: the nfs share is told again after its remount
// although it never answered in between.
TEST(MobileServerProbe, AServerThatStopsAnsweringIsToldOnceUntilItAnswersAgain) {
  TMobileServerProbe probe;
  const TMobileMount nfs{K::NetShare, "/mnt/nfs", "srv:/export"};
  std::map<std::string, bool> answering;
  // The callback also checks what it is asked: Data is in every table, so probing drives would
  // fail here. A point that was never set reads as false, meaning silent.
  auto isAnswering = [&](const std::string &point) {
    EXPECT_NE(point, "/mnt/data") << "only network shares are probed";
    return answering[point];
  };
  struct TStep {
    const char *What;
    bool Share, Nfs;
    TTable Table;
    TLines Lines;
  } steps[] = {
      {"both answer", true, true, {Root, Data, Share, nfs}, {}},
      {"the share stops", false, true, {Root, Data, Share, nfs},
       {"SERVERDISCONNECT: /mnt/share   //srv/share"}},
      {"it still does not answer", false, true, {Root, Data, Share, nfs}, {}},
      {"both silent: only the new one is told", false, false, {Root, Data, Share, nfs},
       {"SERVERDISCONNECT: /mnt/nfs   srv:/export"}},
      {"the share answers again", true, false, {Root, Data, Share, nfs}, {}},
      {"and stops again", false, false, {Root, Data, Share, nfs},
       {"SERVERDISCONNECT: /mnt/share   //srv/share"}},
      {"the nfs share unmounted", false, false, {Root, Data, Share}, {}},
      {"and mounted again, still silent", false, false, {Root, Data, Share, nfs},
       {"SERVERDISCONNECT: /mnt/nfs   srv:/export"}},
  };
  for (const auto &step : steps) {
    // Both answers are set before the look, since the map keeps its values from one step to the
    // next.
    answering["/mnt/share"] = step.Share;
    answering["/mnt/nfs"] = step.Nfs;
    EXPECT_EQ(probe.Look(step.Table, isAnswering), step.Lines) << step.What;
  }
}

} // namespace
} // namespace vm
