/*
 * Lets a helper shell mount something and checks that the notifier watching that shell's mount
 * table signals it once in the event loop.
 */
#include "foundation/ui/MountChangeNotifier.h"

#include "tests/support/MountingShell.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(MountChangeNotifier, AMountReachesTheEventLoopOnce) {
  test::EnsureQApplication();
  test::TTempFolder temp;
  test::TMountingShell shell(temp);
  if (!shell.Start())
    GTEST_SKIP() << "no mount namespace here (needs root)";
  TMountChangeNotifier notifier(nullptr, shell.MountTable());
  QSignalSpy changed(&notifier, &TMountChangeNotifier::Changed);
  QCoreApplication::processEvents();
  EXPECT_EQ(changed.count(), 0) << "nothing changed yet";
  // The quiet state is checked before the shell is told to go on, so the signal can be tied to the
  // mount.
  shell.Next();
  if (!shell.WaitMounted())
    GTEST_SKIP() << "no mounting here";
  EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 5000));
  // The wait ended at the first signal; this pass lets a repeated one show up.
  QCoreApplication::processEvents();
  EXPECT_EQ(changed.count(), 1);
}

} // namespace
} // namespace vm
