/*
 * Checks file operations confined to one root folder against symbolic links, odd paths and
 * replaced files. Each test gets a root and, beside it, an outside folder holding victim.txt.
 * Tests plant links leading out of the root, run an operation through TRootedFolder and then read
 * victim.txt, which must still say "outside". Paths are passed in absolute form, and a refusal
 * comes back as false or as an invalid descriptor.
 */
#include "platform/RootedFolder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace vm {
namespace {

namespace fs = std::filesystem;

class RootedFolder : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(Root);
    fs::create_directories(Outside);
    test::WriteFileText(Outside + "/victim.txt", "outside");
  }
  // A failed assertion here ends only this helper, so the calling test still runs on to its own
  // checks.
  void Write(const TUniqueFd &fd, const std::string &text) {
    ASSERT_TRUE(fd.IsValid());
    ASSERT_EQ(::write(fd.Get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Declared before Root and Outside, whose initialisers use it.
  test::TTempFolder Temp;
  std::string Root = Temp / "root";
  std::string Outside = Temp / "outside";
};

TEST_F(RootedFolder, RelativePathsStayBelowTheRootOnWholeComponents) {
  // The slash at the end must not matter: the cases below are written without it.
  TRootedFolder root(Root + "/");
  struct TCase {
    std::string Path;
    // An empty string is the root itself, while nullopt is a path that is not accepted as below
    // it. Root + "2/a" shares the root's text but names the sibling "root2". Repeated slashes
    // collapse, whereas "." and ".." are refused and not resolved.
    std::optional<std::string> Relative;
  } cases[] = {
      {Root, ""},
      {Root + "/a/b.txt", "a/b.txt"},
      {Root + "//a///b", "a/b"},
      {Root + "2/a", std::nullopt},
      {Root + "/a/../../outside", std::nullopt},
      {Root + "/./a", std::nullopt},
      {Outside + "/victim.txt", std::nullopt},
      {"relative/a", std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(root.getRelativePath(c.Path), c.Relative) << c.Path;
}

TEST_F(RootedFolder, ALinkAtTheFileNameIsReplacedAndNeverWrittenThrough) {
  fs::create_directories(Root + "/sub");
  // The link has exactly the name the file is to get, so a plain open for writing would follow it
  // and overwrite victim.txt.
  fs::create_symlink(Outside + "/victim.txt", Root + "/sub/copy.vm_part");
  TRootedFolder root(Root);
  Write(root.CreateFile(Root + "/sub/copy.vm_part"), "mine");
  EXPECT_FALSE(fs::is_symlink(Root + "/sub/copy.vm_part"));
  EXPECT_EQ(test::ReadFileText(Root + "/sub/copy.vm_part"), "mine");
  EXPECT_EQ(test::ReadFileText(Outside + "/victim.txt"), "outside");
  // An existing link is never opened as the file either.
  fs::create_symlink(Outside + "/victim.txt", Root + "/sub/link");
  EXPECT_FALSE(root.OpenFile(Root + "/sub/link", O_WRONLY).IsValid());
}

TEST_F(RootedFolder, ALinkedFolderOnTheWayIsNeverEntered) {
  // Through this link, Root/sub/victim.txt names a file that exists. Plain path calls would rename
  // or delete it, so the false results below come from the refusal and not from a missing file.
  fs::create_directory_symlink(Outside, Root + "/sub");
  TRootedFolder root(Root);
  EXPECT_FALSE(root.CreateFile(Root + "/sub/new.txt").IsValid());
  EXPECT_FALSE(root.MakeFolders(Root + "/sub/deeper"));
  EXPECT_FALSE(root.Rename(Root + "/sub/victim.txt", Root + "/taken.txt", true));
  EXPECT_FALSE(root.Unlink(Root + "/sub/victim.txt"));
  EXPECT_EQ(fs::directory_iterator(Outside)->path().filename(), "victim.txt");
  EXPECT_EQ(test::ReadFileText(Outside + "/victim.txt"), "outside");
}

TEST_F(RootedFolder, FoldersAreMadeAndFilesRenamedWithoutReplacing) {
  TRootedFolder root(Root);
  // The root is empty at this point, so CreateFile has to make the folders a and b itself.
  Write(root.CreateFile(Root + "/a/b/one.vm_part"), "1");
  Write(root.CreateFile(Root + "/a/b/two"), "2");
  // With true as the last argument an existing target is kept and the rename fails. With false, as
  // in the last rename of this test, the target is replaced.
  EXPECT_FALSE(root.Rename(Root + "/a/b/one.vm_part", Root + "/a/b/two", true));
  EXPECT_EQ(test::ReadFileText(Root + "/a/b/two"), "2");
  // Rename makes the missing folders of the target too.
  EXPECT_TRUE(root.Rename(Root + "/a/b/one.vm_part", Root + "/Recycled/x/one", true));
  EXPECT_EQ(test::ReadFileText(Root + "/Recycled/x/one"), "1");
  EXPECT_TRUE(root.Rename(Root + "/Recycled/x/one", Root + "/a/b/two", false));
  EXPECT_EQ(test::ReadFileText(Root + "/a/b/two"), "1");
}

TEST_F(RootedFolder, AFileIsMadeInAnOpenedFolderByOneNameOnly) {
  fs::create_directories(Root + "/sub");
  fs::create_symlink(Outside + "/victim.txt", Root + "/sub/copy.vm_part");
  TRootedFolder root(Root);
  const TUniqueFd folder = root.OpenFolder(Root + "/sub", false);
  ASSERT_TRUE(folder.IsValid());
  // The name is looked up relative to the open descriptor, so a slash or ".." would lead to
  // another folder than the one opened.
  for (const std::string name : {"", ".", "..", "../outside/new", "a/b"})
    EXPECT_FALSE(root.CreateFileAt(folder.Get(), name).IsValid()) << name;
  EXPECT_FALSE(fs::exists(Outside + "/new"));
  // A link at the name is replaced, never written through.
  Write(root.CreateFileAt(folder.Get(), "copy.vm_part"), "mine");
  EXPECT_FALSE(fs::is_symlink(Root + "/sub/copy.vm_part"));
  EXPECT_EQ(test::ReadFileText(Root + "/sub/copy.vm_part"), "mine");
  EXPECT_EQ(test::ReadFileText(Outside + "/victim.txt"), "outside");
}

TEST_F(RootedFolder, AWrittenFileIsRenamedOnlyWhileItIsStillThatFile) {
  TRootedFolder root(Root);
  const std::string part = Root + "/a/one.vm_part";
  // Gives back the inode number of the file just written. The descriptor is closed on return, so
  // this number is all that later identifies the file.
  auto writePart = [&] {
    const TUniqueFd file = root.CreateFile(part);
    Write(file, "written");
    struct stat info {};
    EXPECT_EQ(::fstat(file.Get(), &info), 0);
    return info.st_ino;
  };
  ino_t written = writePart();
  EXPECT_TRUE(root.RenameWritten(part, written, Root + "/a/one", false));
  EXPECT_EQ(test::ReadFileText(Root + "/a/one"), "written");
  // Put in its place since: another file, a link.
  written = writePart();
  // Two files existing at once on one file system have different inode numbers. If the part were
  // removed first, the new file could be given its number and pass for it.
  test::WriteFileText(Root + "/a/other", "other"); // made while the part still holds its inode
  fs::rename(Root + "/a/other", part);
  EXPECT_FALSE(root.RenameWritten(part, written, Root + "/a/two", false));
  fs::remove(part);
  fs::create_symlink(Outside + "/victim.txt", part);
  EXPECT_FALSE(root.RenameWritten(part, written, Root + "/a/two", false));
  EXPECT_FALSE(fs::exists(Root + "/a/two"));
  // Without replacing an existing copy.
  fs::remove(part);
  // Root/a/one still exists from the first rename, so the same call fails with true and replaces
  // that file with false.
  written = writePart();
  EXPECT_FALSE(root.RenameWritten(part, written, Root + "/a/one", true));
  EXPECT_EQ(test::ReadFileText(Root + "/a/one"), "written");
  EXPECT_TRUE(root.RenameWritten(part, written, Root + "/a/one", false));
  EXPECT_FALSE(fs::exists(part));
}

TEST_F(RootedFolder, ATreeIsRemovedWithoutFollowingItsLinks) {
  fs::create_directories(Root + "/tree/deep/er");
  test::WriteFileText(Root + "/tree/deep/er/f", "x");
  // A removal that entered this link would delete victim.txt; only the link itself may go.
  fs::create_directory_symlink(Outside, Root + "/tree/deep/out");
  fs::create_symlink(Outside + "/victim.txt", Root + "/tree/file-link");
  TRootedFolder root(Root);
  EXPECT_TRUE(root.RemoveTree(Root + "/tree"));
  EXPECT_FALSE(fs::exists(Root + "/tree"));
  EXPECT_EQ(test::ReadFileText(Outside + "/victim.txt"), "outside");
  EXPECT_TRUE(root.RemoveTree(Root + "/tree")); // gone already
}

TEST_F(RootedFolder, ADeletedOrReplacedRootIsGoneAndNothingIsMadeInIt) {
  TRootedFolder root(Root);
  EXPECT_FALSE(root.getIsGone());
  // fs::remove deletes a folder only when it is empty, which the root still is here.
  fs::remove(Root);
  EXPECT_TRUE(root.getIsGone());
  // CreateFile makes missing folders below the root, but must not bring back the root itself.
  EXPECT_FALSE(root.CreateFile(Root + "/a.txt").IsValid());
  EXPECT_FALSE(fs::exists(Root));
  fs::create_directories(Root); // another folder under the same name
  // The path exists again, so the root has to be recognised by more than its name.
  EXPECT_TRUE(root.getIsGone());
}

TEST_F(RootedFolder, TheRootsFileSystemIdentityIsThatOfItsPath) {
  // The TRootedFolder is a temporary, so the identity is used after its folder object has gone.
  const TFileSystemIdentity identity = TRootedFolder(Root).getFileSystemIdentity();
  EXPECT_TRUE(identity.IsKnown());
  EXPECT_EQ(identity.getKept(), MyFileSystemID::Of(Root).getKept());
}

} // namespace
} // namespace vm
