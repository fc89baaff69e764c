/*
 * Checks how a backup copy that leaves its place becomes a numbered old edition in a recycle
 * folder, with edition 1 the newest. The handle tests build real files in a temporary folder, give
 * the handle its root, the two paths and the number of editions to keep, and then call Update
 * once. They compare its result with what is left on disk on both sides: a copy that could not be
 * moved must still be where it was. The folder handle is held to the same rotation for the files
 * of a whole tree.
 */
#include "backup/engine/RecycleHandle.h"
#include "platform/RootedFolder.h"

#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using test::GetFile;
using test::IsFile;
using test::PutFile;

struct TRotationCase {
  const char *Name;
  int Keep;
  std::vector<int> Present;            // editions before, content "e<n>"
  std::map<int, std::string> Expected; // editions after
  // Gives the copy the content and size of edition 3 and nearly its time, so that it counts as
  // already kept.
  bool CopyEqualsEdition3 = false;
};

class RecycleRotation : public ::testing::TestWithParam<TRotationCase> {};

TEST_P(RecycleRotation, KeepsTheEditionsAsRotated) {
  const auto &c = GetParam();
  test::TTempFolder temp;
  const std::string copy = temp / "des/a.txt";
  const std::string recycled = temp / "Recycled/a.txt";
  // Each edition gets a time of its own, 1600000100 for edition 1 and 1600000200 for edition 2, so
  // a copy can match one edition at most.
  for (int n : c.Present)
    PutFile(TFileRecycleHandle::getEditionPath(recycled, n), "e" + std::to_string(n),
            1600000000 + n * 100);
  if (c.CopyEqualsEdition3)
    PutFile(copy, "e3", 1600000000 + 300 + 2); // same size, 2 s apart
  else
    PutFile(copy, "copy", 1700000000);

  TRootedFolder root(temp.Path());
  TFileRecycleHandle handle;
  handle.SetRoot(root);
  handle.SetPathInfo(copy, recycled);
  handle.SetSaveDeletedEdition(c.Keep);
  EXPECT_TRUE(handle.Update());

  EXPECT_FALSE(IsFile(copy));
  // Looks past the highest edition a case can produce, so one that was shifted too far or not
  // removed is found as well.
  for (int n = 1; n <= 8; ++n) {
    const std::string path = TFileRecycleHandle::getEditionPath(recycled, n);
    auto expected = c.Expected.find(n);
    if (expected == c.Expected.end())
      EXPECT_FALSE(IsFile(path)) << "edition " << n;
    else
      EXPECT_EQ(GetFile(path), expected->second) << "edition " << n;
  }
}

// Keep2With4 drops e2 to e4, since the new copy and e1 fill both places. Keep 0 still leaves the
// new copy as edition 1. In EqualToEdition3 the copy goes away and nothing shifts. In GapAt3 the
// shift ends at the free place: e2 moves to 3 and e4 stays at 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecycleRotation,
    ::testing::Values(
        TRotationCase{"Keep5With2", 5, {1, 2}, {{1, "copy"}, {2, "e1"}, {3, "e2"}}},
        TRotationCase{"Keep2With4", 2, {1, 2, 3, 4}, {{1, "copy"}, {2, "e1"}}},
        TRotationCase{"Keep0With3", 0, {1, 2, 3}, {{1, "copy"}}},
        TRotationCase{"EqualToEdition3", 5, {1, 2, 3}, {{1, "e1"}, {2, "e2"}, {3, "e3"}}, true},
        TRotationCase{"GapAt3", 5, {1, 2, 4}, {{1, "copy"}, {2, "e1"}, {3, "e2"}, {4, "e4"}}},
        TRotationCase{"FirstEdition", 3, {}, {{1, "copy"}}}),
    [](const auto &info) { return std::string(info.param.Name); });

// The folder in edition 2's place blocks the shift of e1, so edition 1 never becomes free for the
// copy. Update has to report this and leave both files as they were.
TEST(RecycleHandle, ACopyThatCannotBecomeEdition1StaysAndNothingIsReplaced) {
  test::TTempFolder temp;
  const std::string copy = temp / "des/a.txt";
  const std::string recycled = temp / "Recycled/a.txt";
  PutFile(TFileRecycleHandle::getEditionPath(recycled, 1), "e1", 1600000000);
  // Something that is no edition stands where edition 2 would go.
  std::filesystem::create_directories(TFileRecycleHandle::getEditionPath(recycled, 2));
  PutFile(copy, "copy", 1700000000);

  TRootedFolder root(temp.Path());
  TFileRecycleHandle handle;
  handle.SetRoot(root);
  handle.SetPathInfo(copy, recycled);
  handle.SetSaveDeletedEdition(5);
  EXPECT_FALSE(handle.Update());
  EXPECT_EQ(GetFile(copy), "copy");
  EXPECT_EQ(GetFile(TFileRecycleHandle::getEditionPath(recycled, 1)), "e1");
}

TEST(RecycleHandle, RenameNoReplaceRefusesAnExistingTarget) {
  test::TTempFolder temp;
  TRootedFolder root(temp.Path());
  PutFile(temp / "a", "a");
  PutFile(temp / "b", "b");
  // The last argument asks for a rename that does not replace. The second rename also proves that
  // the refused one left "a" in place.
  EXPECT_FALSE(root.Rename(temp / "a", temp / "b", true));
  EXPECT_EQ(GetFile(temp / "b"), "b");
  EXPECT_TRUE(root.Rename(temp / "a", temp / "c", true));
  EXPECT_EQ(GetFile(temp / "c"), "a");
}

TEST(RecycleHandle, ALinkedRecycleFolderIsNeverWrittenThrough) {
  test::TTempFolder temp;
  std::filesystem::create_directories(temp / "outside");
  std::filesystem::create_directories(temp / "des/Recycled");
  std::filesystem::create_directory_symlink(temp / "outside", temp / "des/Recycled/folder");
  PutFile(temp / "des/copies/folder/a.txt", "a", 1600000000);
  // The root is "des", so the link inside it leads out of the root. With the temporary folder as
  // root, its target would still lie within.
  TRootedFolder root(temp / "des");
  TFileRecycleHandle handle;
  handle.SetRoot(root);
  handle.SetPathInfo(temp / "des/copies/folder/a.txt", temp / "des/Recycled/folder/a.txt");
  handle.SetSaveDeletedEdition(3);
  EXPECT_FALSE(handle.Update());
  EXPECT_EQ(GetFile(temp / "des/copies/folder/a.txt"), "a") << "the copy stays";
  EXPECT_TRUE(std::filesystem::is_empty(temp / "outside"));
}

TEST(RecycleHandle, AFolderTreeKeepsItsShapeAndUnfinishedCopiesAreNotKept) {
  test::TTempFolder temp;
  const std::string des = temp / "des/folder";
  const std::string recycle = temp / "Recycled/folder";
  PutFile(des + "/a.txt", "a", 1600000000);
  PutFile(des + "/sub/b.txt", "b", 1600000000);
  PutFile(des + "/sub/deeper/c.txt", "c", 1600000000);
  // An unfinished copy has no edition to become: it must vanish with the source tree and leave no
  // trace in the recycle folder.
  PutFile(des + "/sub/c.txt" + MyPartCopyUtil::PartSuffix, "half", 1600000000);
  PutFile(TFileRecycleHandle::getEditionPath(recycle + "/a.txt", 1), "old a", 1500000000);

  TRootedFolder root(temp.Path());
  TFolderRecycleHandle handle;
  handle.SetRoot(root);
  handle.SetPathInfo(des, recycle);
  handle.SetKeepEditionCount(3);
  EXPECT_TRUE(handle.Update());

  EXPECT_FALSE(std::filesystem::exists(des));
  EXPECT_EQ(GetFile(recycle + "/a.txt.d_1"), "a");
  EXPECT_EQ(GetFile(recycle + "/a.txt.d_2"), "old a");
  EXPECT_EQ(GetFile(recycle + "/sub/b.txt.d_1"), "b");
  EXPECT_EQ(GetFile(recycle + "/sub/deeper/c.txt.d_1"), "c");
  for (const auto &rel : test::ListFiles(recycle))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
}

// With no file to move, the folders themselves are all there is to carry over, nested ones
// included.
TEST(RecycleHandle, EmptyFoldersAreKeptAsFolders) {
  test::TTempFolder temp;
  const std::string des = temp / "des/folder";
  const std::string recycle = temp / "Recycled/folder";
  std::filesystem::create_directories(des + "/empty/deeper");

  TRootedFolder root(temp.Path());
  TFolderRecycleHandle handle;
  handle.SetRoot(root);
  handle.SetPathInfo(des, recycle);
  handle.SetKeepEditionCount(3);
  EXPECT_TRUE(handle.Update());
  EXPECT_FALSE(std::filesystem::exists(des));
  EXPECT_TRUE(std::filesystem::is_directory(recycle + "/empty/deeper"));
}

// One file that cannot be moved makes Update fail and keeps its folder, but does not hold back its
// neighbour: kept.txt still becomes edition 1.
TEST(RecycleHandle, AFolderIsRemovedOnlyWhenItWasEmptied) {
  test::TTempFolder temp;
  const std::string des = temp / "des/folder";
  const std::string recycle = temp / "Recycled/folder";
  PutFile(des + "/kept.txt", "k", 1600000000);
  PutFile(des + "/stuck.txt", "s", 1600000000);
  PutFile(recycle + "/stuck.txt.d_1", "old s", 1500000000);
  // Edition 1 of stuck.txt would have to move here, and a folder is in the way.
  std::filesystem::create_directories(recycle + "/stuck.txt.d_2");

  TRootedFolder root(temp.Path());
  TFolderRecycleHandle handle;
  handle.SetRoot(root);
  handle.SetPathInfo(des, recycle);
  handle.SetKeepEditionCount(3);
  EXPECT_FALSE(handle.Update());
  EXPECT_EQ(GetFile(des + "/stuck.txt"), "s");
  EXPECT_EQ(GetFile(recycle + "/stuck.txt.d_1"), "old s");
  EXPECT_EQ(GetFile(recycle + "/kept.txt.d_1"), "k");
}

} // namespace
} // namespace vm
