/*
 * Checks against real mounts in a separate mount namespace that a table change is told once, and
 * that an unreadable table leaves a closed watch.
 */
#include "platform/MountTableWatch.h"
#include "tests/support/MountingShell.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vm {
namespace {

using namespace std::chrono_literals;

TEST(MountTableWatch, AMountIsToldOnceAndOnlyAfterItHappened) {
  test::TTempFolder temp;
  test::TMountingShell shell(temp);
  if (!shell.Start())
    GTEST_SKIP() << "no mount namespace here (needs root)";
  // Opened before the shell is told to mount, since the watch counts changes from its opening on.
  TMountTableWatch watch(shell.MountTable());
  ASSERT_TRUE(watch.IsOpen());
  EXPECT_FALSE(watch.TakeChange()) << "nothing changed since it was opened";
  shell.Next();
  if (!shell.WaitMounted())
    GTEST_SKIP() << "no mounting here";
  EXPECT_TRUE(watch.TakeChange(5s));
  EXPECT_FALSE(watch.TakeChange()) << "one change is told once";
}

TEST(MountTableWatch, AMissingTableIsNoWatchAndTellsNothing) {
  TMountTableWatch watch("/proc/no-such-process/mounts");
  EXPECT_FALSE(watch.IsOpen());
  EXPECT_FALSE(watch.TakeChange(10ms));
}

} // namespace
} // namespace vm
