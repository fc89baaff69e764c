/*
 * Exercises MyAtomicFile::Write on real temporary folders. A replaced file must hold just the new
 * bytes, carry the requested mode and leave no second entry beside it. A missing parent folder
 * makes the write fail without being created, and a megabyte of binary data must come back
 * unchanged.
 */
#include "platform/AtomicFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace vm {
namespace {

TEST(AtomicFile, ReplacesTheContentAndLeavesNoTemporaryFile) {
  test::TTempFolder folder;
  std::string path = folder / "MyInfo.dat";
  // The old text is longer than the new one, so overwriting in place without truncating would
  // leave a tail.
  test::WriteFileText(path, "old content that is longer");
  ASSERT_TRUE(MyAtomicFile::Write(path, "new", 0600));
  EXPECT_EQ(test::ReadFileText(path), "new");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  int entries = 0;
  for ([[maybe_unused]] auto &entry : std::filesystem::directory_iterator(folder.Path()))
    ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(AtomicFile, FailsWithoutTouchingAnythingWhenTheFolderIsMissing) {
  test::TTempFolder folder;
  EXPECT_FALSE(MyAtomicFile::Write(folder / "missing/file", "x"));
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(AtomicFile, WritesBinaryContentWhole) {
  test::TTempFolder folder;
  std::string content(1 << 20, '\0');
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>(i * 31);
  ASSERT_TRUE(MyAtomicFile::Write(folder / "big", content));
  EXPECT_EQ(test::ReadFileText(folder / "big"), content);
}

} // namespace
} // namespace vm
