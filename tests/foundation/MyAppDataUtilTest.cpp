/*
 * Checks where the program data folder is placed, which access rights it gets and how write access
 * to its files is restored. Each test has a temporary root with VAULTMOOR_HOME pointing below it.
 * getPath also makes the folder, and the tests rely on that before they put files in it.
 */
#include "foundation/MyAppDataUtil.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace vm {
namespace {

namespace fs = std::filesystem;

// Points the program data folder at a temporary folder for one test.
class AppDataFolder : public ::testing::Test {
protected:
  // Must stay before Home, whose initializer uses it.
  test::TTempFolder Root;
  test::TScopedEnvironment Home{"VAULTMOOR_HOME", Root / "data"};
};

TEST_F(AppDataFolder, IsMadeWithATrailingSeparatorAndOwnerOnlyAccess) {
  EXPECT_EQ(MyAppDataUtil::getPath(), Root / "data/");
  struct stat info {};
  ASSERT_EQ(::stat((Root / "data").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AppDataFolder, FallsBackToTheXdgDataFolder) {
  ::unsetenv("VAULTMOOR_HOME");
  const char *xdg = std::getenv("XDG_DATA_HOME");
  // An unset and an empty variable are treated alike and both end up unset afterwards.
  std::string savedXdg = xdg ? xdg : "";
  ::setenv("XDG_DATA_HOME", (Root / "xdg").c_str(), 1);
  EXPECT_EQ(MyAppDataUtil::getPath(), Root / "xdg/Vaultmoor/");
  if (savedXdg.empty())
    ::unsetenv("XDG_DATA_HOME");
  else
    ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

TEST_F(AppDataFolder, WriteCheckMakesTheMissingFolder) {
  std::string file = MyAppDataUtil::getPath() + "Resources/Icon.ini";
  EXPECT_TRUE(MyAppDataUtil::ConfirmWriteFile(file));
  EXPECT_TRUE(fs::is_directory(MyAppDataUtil::getPath() + "Resources"));
  // Only the parent folder is made; the file is left to the caller.
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(AppDataFolder, WriteCheckGivesBackWriteAccessToAReadOnlyFile) {
  std::string file = MyAppDataUtil::getPath() + "MyConfig.dat";
  test::WriteFileText(file, "[a]\n");
  ::chmod(file.c_str(), 0400);
  EXPECT_TRUE(MyAppDataUtil::ConfirmWriteFile(file));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IWUSR, 0u);
}

TEST_F(AppDataFolder, SetAppDataModifyDoesNotFollowLinksOutOfTheFolder) {
  std::string outside = Root / "outside.txt";
  test::WriteFileText(outside, "x");
  ::chmod(outside.c_str(), 0400);
  // If the link were followed, its target would gain write access and no longer be 0400.
  fs::create_symlink(outside, MyAppDataUtil::getPath() + "link");
  EXPECT_TRUE(MyAppDataUtil::SetAppDataModify());
  struct stat info {};
  ASSERT_EQ(::stat(outside.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0400u);
}

} // namespace
} // namespace vm
