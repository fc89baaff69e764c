// The storage service's removal worker: what is put in a queued path's
// place waits until the worker has passed it.

#include "backup/engine/RemoveFolderThread.h"

#include "tests/backup/engine/BackupTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

TEST(RemoveFolderThread, AWaitForAQueuedPathEndsOnceItAndWhatWasQueuedBeforeItAreGone) {
  TTempFolder temp;
  const std::string root = temp / "owner";
  // A tree that takes the worker a while, then the folder waited for.
  for (int i = 0; i < 2000; ++i)
    PutFile(root + "/first/f" + std::to_string(i), "1");
  PutFile(root + "/x/in.txt", "in");
  PutFile(root + "/other/keep.txt", "keep");

  TRemoveFolderThread worker;
  worker.AddRemovePath(root, root + "/first");
  worker.AddRemovePath(root, root + "/x");
  EXPECT_TRUE(worker.WaitRemoved(root + "/other/keep.txt", 0ms)) << "nothing queued in its way";
  // The path itself, one inside it and one that holds it.
  for (const std::string &path : {root + "/x", root + "/x/in.txt", root}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(worker.WaitRemoved(path, 30s));
    EXPECT_FALSE(std::filesystem::exists(root + "/x"));
    EXPECT_FALSE(std::filesystem::exists(root + "/first"));
  }
  EXPECT_EQ(worker.getWaitingCount(), 0u);
  EXPECT_EQ(GetFile(root + "/other/keep.txt"), "keep");
}

} // namespace
} // namespace vm
