// The places "Restore to..." offers for a copy on real folders: a local
// path that can be written is offered as it is; a read-only one, one that
// runs through a file or onto a volume that is not mounted, another
// owner's drive or share path and a path with "." or ".." parts move below
// the restore folder of the biggest drive, never out of it. And the test of a typed target.

#include "restore/RestoreToChoice.h"

#include "tests/support/AccessRights.h"
#include "tests/support/FakeVolumes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace vm {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Builds a small tree under a temporary root with writable folders, read-only ones and a mount
// point that is listed but not mounted, then compares the places offered for a copy path with the
// expected list. The outcome for a local path rests on the real state of this tree, so the
// constructor's folders and modes are part of each expectation. The tests of typed targets, last
// names and joins compare strings only.
class RestoreToChoice : public ::testing::Test {
protected:
  RestoreToChoice() {
    fs::create_directories(Home);
    fs::create_directories(Source + "/docs");
    test::WriteFileText(Source + "/a.txt", "a");
    fs::create_directories(Temp / "usb");
    // The usb folder itself exists and is writable; this noauto entry is what marks it as a mount
    // point with nothing mounted, so paths below it must not be offered as they are.
    Volumes.Source->Fstab = "/dev/sdb1 " + (Temp / "usb") + " vfat noauto,user 0 0\n";
    // Both folders must exist before their write bits go, since nothing can be created in a 0555
    // folder. Inner is locked too, so the nearest existing folder above locked/inner/x/d.txt is
    // itself read-only.
    fs::create_directories(Source + "/locked/inner");
    ::chmod((Source + "/locked/inner").c_str(), 0555);
    ::chmod((Source + "/locked").c_str(), 0555);
  }
  // This body runs before Temp is destroyed, and entries in a folder without write permission
  // cannot be removed.
  ~RestoreToChoice() override {
    ::chmod((Source + "/locked").c_str(), 0700);
    ::chmod((Source + "/locked/inner").c_str(), 0700);
  }

  // Members are initialised in this order: Home and Source are built from Temp, and Volumes and
  // RestoreFolder from Home.
  test::TTempFolder Temp;
  const std::string Home = Temp / "home";
  const std::string Source = Temp / "src";
  test::TScopedHomeVolumes Volumes{Home};
  const std::string RestoreFolder = Home + "/Vaultmoor.Restore/";
};

TEST_F(RestoreToChoice, TheRestoreFolderIsAtTheRootOfTheBiggestWritableDrive) {
  EXPECT_EQ(RestoreToChoiceUtil::getRestoreFolder(), RestoreFolder);
}

TEST_F(RestoreToChoice, EachCopyPathGivesItsTwoPlaces) {
  struct TCase {
    const char *Name;
    std::string RestorePath;
    Texts Places;
  };
  // Source starts with a slash, so none is added: /tmp/t/src would give Mac_Driver/tmp/t/src below
  // the restore folder.
  const std::string mac = RestoreFolder + "Mac_Driver" + Source;
  // The second place is the restore folder plus the path's last name. Dot parts are dropped, not
  // resolved: docs/../../x keeps docs and becomes docs/x. A path ending in ".." has no last name,
  // which leaves the restore folder itself.
  const std::vector<TCase> cases = {
      {"an existing writable folder", Source + "/docs",
       {Source + "/docs", RestoreFolder + "docs"}},
      {"a folder with a trailing separator", Source + "/docs/",
       {Source + "/docs/", RestoreFolder + "docs"}},
      {"an existing file", Source + "/a.txt", {Source + "/a.txt", RestoreFolder + "a.txt"}},
      {"missing folders below a writable one", Source + "/new/deeper/b.txt",
       {Source + "/new/deeper/b.txt", RestoreFolder + "b.txt"}},
      {"below a read-only folder", Source + "/locked/c.txt",
       {mac + "/locked/c.txt", RestoreFolder + "c.txt"}},
      {"missing folders below a read-only one", Source + "/locked/inner/x/d.txt",
       {mac + "/locked/inner/x/d.txt", RestoreFolder + "d.txt"}},
      {"a path that runs through a file", Source + "/a.txt/e.txt",
       {mac + "/a.txt/e.txt", RestoreFolder + "e.txt"}},
      {"a drive path of another owner", "C:\\Data\\Report.txt",
       {RestoreFolder + "C_Driver/Data/Report.txt", RestoreFolder + "Report.txt"}},
      {"a drive folder with a trailing backslash", "D:\\Photos\\2024\\",
       {RestoreFolder + "D_Driver/Photos/2024", RestoreFolder + "2024"}},
      {"a share path", "\\\\srv\\docs\\a.txt",
       {RestoreFolder + "NetworkFolder_srv/docs/a.txt", RestoreFolder + "a.txt"}},
      {"a drive path that climbs", "C:\\..\\..\\etc\\passwd",
       {RestoreFolder + "C_Driver/etc/passwd", RestoreFolder + "passwd"}},
      {"a local path that climbs", Source + "/docs/../../x",
       {mac + "/docs/x", RestoreFolder + "x"}},
      {"a folder on a volume that is not mounted", Temp / "usb/Docs",
       {RestoreFolder + "Mac_Driver" + (Temp / "usb/Docs"), RestoreFolder + "Docs"}},
      {"a path that ends in ..", "C:\\Data\\..",
       {RestoreFolder + "C_Driver/Data", RestoreFolder}},
  };
  // Root ignores mode bits, so without this the 0555 folders would count as writable. It must live
  // until the loop ends.
  test::TWithoutAccessOverride heldToPermissions;
  ASSERT_TRUE(heldToPermissions.IsHeld());
  for (const TCase &c : cases)
    EXPECT_EQ(RestoreToChoiceUtil::getRestoreToList(c.RestorePath), c.Places) << c.Name;
  EXPECT_FALSE(fs::exists(Source + "/new")) << "choosing makes no folder";
}

// Here the path itself and the restore folder plus last name are the same text, so the duplicate
// is dropped.
TEST_F(RestoreToChoice, ThePlaceIsOneWhenTheCopyLiesInTheRestoreFolder) {
  EXPECT_EQ(RestoreToChoiceUtil::getRestoreToList(RestoreFolder + "x.txt"),
            Texts{RestoreFolder + "x.txt"});
}

TEST_F(RestoreToChoice, ATypedTargetMustBeAFullLocalPath) {
  struct TCase {
    std::string Text;
    bool IsAbsolute;
  };
  // The explicit length 4 keeps the NUL and the b; built from the bare literal, the string would
  // end at "/a" and look valid.
  const std::vector<TCase> cases = {
      {"/home/ann/Restored", true}, {"/", true},         {"Restored", false},
      {"./Restored", false},        {"~/Restored", false}, {"", false},
      {"C:\\Restored", false},      {"\\\\srv\\x", false}, {" /home/ann", false},
      {"/home/ann\nx", false},      {std::string("/a\0b", 4), false},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(RestoreToChoiceUtil::getIsAbsoluteTarget(c.Text), c.IsAbsolute) << c.Text;
}

TEST_F(RestoreToChoice, ATypedTargetIsKeptWithOneSeparatorBetweenPartsAndNoneAtTheEnd) {
  const struct {
    const char *Typed, *Kept;
  } cases[] = {
      {"/restored/docs", "/restored/docs"}, {"/restored/docs/", "/restored/docs"},
      {"//restored///docs//", "/restored/docs"}, {"/", "/"}, {"///", "/"}, {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(RestoreToChoiceUtil::getTargetPath(c.Typed), c.Kept) << c.Typed;
}

TEST(RestoreToChoiceNames, TheLastNameAndTheJoinFollowThePathsOwnForm) {
  EXPECT_EQ(RestoreToChoiceUtil::getLastName("/home/ann/a\\b.txt"), "a\\b.txt");
  EXPECT_EQ(RestoreToChoiceUtil::getLastName("C:\\Data\\a.txt"), "a.txt");
  EXPECT_EQ(RestoreToChoiceUtil::getLastName("C:\\"), "C:");
  EXPECT_EQ(RestoreToChoiceUtil::getLastName("/"), "");
  EXPECT_EQ(RestoreToChoiceUtil::getLastName(""), "");
  // Both separators split the tail into a, ., b, an empty part, c, .. and d; the empty and dot
  // parts go, and c stays.
  EXPECT_EQ(RestoreToChoiceUtil::JoinBelow("/r", "a\\.\\b//c\\..\\d"), "/r/a/b/c/d");
  EXPECT_EQ(RestoreToChoiceUtil::JoinBelow("/r/", ""), "/r/");
}

} // namespace
} // namespace vm
