/*
 * Pins down the text rules that map a source path to the path of its copy, a stored name back to
 * its source name, and a relative name to a path below a folder. Most tests are tables of inputs
 * with exact results, so a changed rule shows up as one named row. The same functions take
 * drive-letter, share and POSIX paths, and the form of the text decides the separator. The network
 * mount test and the user folder fixture change state of the whole process, the installed TVolumes
 * and the environment, and put it back when they end.
 */
#include "foundation/MyFilePath.h"
#include "foundation/MySystemPath.h"
#include "tests/support/FakeVolumes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace vm {
namespace {

using namespace std::string_literals;

// The order shows in the rows that start with two separators. Two leading backslashes become
// NetworkFolder_, while "//srv/share/a" only has its slashes turned round after Mac_Driver. Were
// slashes converted first, that path would look like a share and land in NetworkFolder_srv. Only
// the drive's colon is replaced, so the one in "C:\a:b" survives.
TEST(CopyPath, FollowsTheReplacementRulesInOrder) {
  struct {
    const char *Source;
    const char *Copy;
  } cases[] = {
      {"C:\\Data\\a.txt", "C_Driver\\Data\\a.txt"},
      {"C:\\", "C_Driver\\"},
      {"C:\\a:b", "C_Driver\\a:b"},
      {"\\\\srv\\docs\\a.txt", "NetworkFolder_srv\\docs\\a.txt"},
      {"\\\\\\srv\\a", "Mac_Driver\\NetworkFolder_srv\\a"},
      {"/Users/ann/a.txt", "Mac_Driver\\Users\\ann\\a.txt"},
      {"/home/ann/a.txt", "Mac_Driver\\home\\ann\\a.txt"},
      {"//srv/share/a", "Mac_Driver\\\\srv\\share\\a"},
      {"/", "Mac_Driver\\"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MyFilePath::getDownloadPath(c.Source), c.Copy) << c.Source;
}

// An ending separator is added once and never doubled. An empty path stays empty, because adding a
// slash would turn it into the root.
TEST(CopyPath, FolderPathsGetTheSeparatorOfTheirForm) {
  EXPECT_EQ(MyFilePath::getPath(""), "");
  EXPECT_EQ(MyFilePath::getPath("D:\\"), "D:\\");
  EXPECT_EQ(MyFilePath::getPath("D:\\Box"), "D:\\Box\\");
  EXPECT_EQ(MyFilePath::getPath("/srv/box"), "/srv/box/");
  EXPECT_EQ(MyFilePath::getPath("/srv/box/"), "/srv/box/");
  EXPECT_EQ(MyFilePath::getPath("/"), "/");
}

// The copy path is built with backslashes and then turned to slashes, because the destination is a
// POSIX folder. Here C:\Data\a.txt becomes C_Driver\Data\a.txt and ends up as
// /mnt/dest/C_Driver/Data/a.txt.
TEST(CopyPath, MeetsALocalFolderWithNativeSeparators) {
  EXPECT_EQ(MyFilePath::getLocalBackupPath("/mnt/dest", "C:\\Data\\a.txt"),
            "/mnt/dest/C_Driver/Data/a.txt");
  // The destination's own ending slash must not produce a double one.
  EXPECT_EQ(MyFilePath::getLocalBackupPath("/mnt/dest/", "/home/ann/a.txt"),
            "/mnt/dest/Mac_Driver/home/ann/a.txt");
  EXPECT_EQ(MyFilePath::getDesRecyclePath("/mnt/dest"), "/mnt/dest/Recycled");
  EXPECT_EQ(MyFilePath::getLocalRecyclePath("/mnt/dest", "C:\\Data\\a.txt"),
            "/mnt/dest/Recycled/C_Driver/Data/a.txt");
  // A folder in another computer's form keeps that form.
  EXPECT_EQ(MyFilePath::getLocalBackupPath("D:\\Box", "C:\\a.txt"), "D:\\Box\\C_Driver\\a.txt");
}

// A POSIX name may hold a backslash or a colon, but the copy path uses both as syntax. A path with
// such a name has to be refused up front, since its copy could not be mapped back to one source.
TEST(CopyPath, RefusesPosixNamesItCannotCarry) {
  EXPECT_TRUE(MyFilePath::getIsCarriedPath("/home/ann/a.txt"));
  EXPECT_TRUE(MyFilePath::getIsCarriedPath("C:\\Data\\a.txt"));
  // This is a single file, yet its copy path would read as a folder a holding b.txt.
  EXPECT_FALSE(MyFilePath::getIsCarriedPath("/home/ann/a\\b.txt"));
  EXPECT_FALSE(MyFilePath::getIsCarriedPath("/home/ann/12:30.txt"));
  EXPECT_FALSE(MyFilePath::getIsCarriedPath("/home/ann/a\nb"));
  EXPECT_FALSE(MyFilePath::getIsCarriedPath("C:\\a\rb"));
  // The s suffix keeps the zero byte and what follows it. A plain literal would end at the zero
  // and test the harmless path "/a".
  EXPECT_FALSE(MyFilePath::getIsCarriedPath("/a\0b"s));
}

// Either separator is accepted in the name and the result has native ones. A name is refused as a
// whole instead of being tidied: "a/../b" would stay inside the folder and is still rejected, as
// are empty parts and a leading separator. One ending separator is allowed and dropped. Dots
// within a longer part, as in "a..b", are ordinary characters.
TEST(ResolveBelow, KeepsNamesInsideTheFolder) {
  struct {
    const char *Name;
    const char *Result; // nullptr: refused
  } cases[] = {
      {"C_Driver\\Data\\a.txt", "/box/PC1/C_Driver/Data/a.txt"},
      {"a/b", "/box/PC1/a/b"},
      {"C_Driver\\", "/box/PC1/C_Driver"},
      {"a..b\\.c", "/box/PC1/a..b/.c"},
      {"", nullptr},
      {".", nullptr},
      {"..", nullptr},
      {"C_Driver\\..\\..\\etc\\passwd", nullptr},
      {"a/../b", nullptr},
      {"a/./b", nullptr},
      {"a//b", nullptr},
      {"Mac_Driver\\\\srv\\share", nullptr},
      {"/etc/passwd", nullptr},
      {"\\etc", nullptr},
  };
  for (const auto &c : cases) {
    std::optional<std::string> result = MyFilePath::ResolveBelow("/box/PC1", c.Name);
    if (c.Result) {
      ASSERT_TRUE(result.has_value()) << c.Name;
      EXPECT_EQ(*result, c.Result) << c.Name;
    } else {
      // The path wrongly returned goes into the message, so a failure shows where the name would
      // have led.
      EXPECT_FALSE(result.has_value()) << c.Name << " gave " << result.value_or("");
    }
  }
  EXPECT_FALSE(MyFilePath::ResolveBelow("/box", "a\0b"s).has_value());
  // With no folder there is nothing to stay below, so even a harmless name gets no result.
  EXPECT_FALSE(MyFilePath::ResolveBelow("", "a").has_value());
  EXPECT_EQ(MyFilePath::ResolveBelow("/box/", "a").value_or(""), "/box/a");
}

// The parent's form decides the separator and the relative part is converted to it, whichever one
// it came with.
TEST(PeerPath, JoinsAndParentsInThePathsOwnForm) {
  struct {
    const char *Parent;
    const char *Relative;
    const char *Child;
  } joins[] = {
      {"/home/ann/docs", "sub\\a.txt", "/home/ann/docs/sub/a.txt"},
      {"/home/ann/docs/", "a.txt", "/home/ann/docs/a.txt"},
      {"C:\\Data", "sub\\a.txt", "C:\\Data\\sub\\a.txt"},
      {"C:\\Data", "sub/a.txt", "C:\\Data\\sub\\a.txt"},
      {"\\\\srv\\docs", "a.txt", "\\\\srv\\docs\\a.txt"},
  };
  for (const auto &c : joins)
    EXPECT_EQ(MyFilePath::getChildPath(c.Parent, c.Relative), c.Child) << c.Parent;
  // An ending separator is ignored before the last part is cut, so "/home/ann/" gives "/home". The
  // root is its own parent and a bare name has an empty one, so a loop that climbs must stop at
  // either. In a drive path only the backslash divides, which makes "a/b" one name.
  struct {
    const char *Path;
    const char *Parent;
  } parents[] = {
      {"/home/ann/a.txt", "/home/ann"}, {"/a.txt", "/"},        {"C:\\Data\\a.txt", "C:\\Data"},
      {"C:\\a.txt", "C:"},              {"a.txt", ""},          {"C:\\Data\\a/b", "C:\\Data"},
      {"/home/ann/", "/home"},          {"C:\\Data\\", "C:"},  {"/", "/"},
  };
  for (const auto &c : parents)
    EXPECT_EQ(MyFilePath::getParentPath(c.Path), c.Parent) << c.Path;
  EXPECT_EQ(MyFilePath::getSeparator("/x"), '/');
  EXPECT_EQ(MyFilePath::getSeparator("C:\\x"), '\\');
}

// Both separators are refused whatever the host, because a name with a backslash could be taken
// for a path elsewhere. "..." is an ordinary name, unlike "." and "..".
TEST(PeerPath, APlainNameIsOneNameHere) {
  for (const std::string name : {"a.txt", "a b", ".hidden", "...", "a.txt.e_abc.d_1"})
    EXPECT_TRUE(MyFilePath::getIsPlainName(name)) << name;
  for (const std::string &name :
       {""s, "."s, ".."s, "a/b"s, "..\\..\\x"s, "a\\b"s, "a\0b"s, "a\rb"s, "a\nb"s})
    EXPECT_FALSE(MyFilePath::getIsPlainName(name)) << name;
}

// The encryption suffix is added first and the deletion suffix last, so they must come off from
// the outside in. "a.txt.e_5EB.d_7" loses ".d_7", then ".e_5EB", and is "a.txt" again.
TEST(StoredName, RoundTripsThroughBothSuffixes) {
  const std::string ext = ".e_5EB";
  struct {
    bool Encrypt;
    bool Deleted;
    int Edition;
    const char *Stored;
  } cases[] = {
      {false, false, 0, "a.txt"},
      {true, false, 0, "a.txt.e_5EB"},
      {false, true, 2, "a.txt.d_2"},
      {true, true, 7, "a.txt.e_5EB.d_7"},
  };
  for (const auto &c : cases) {
    std::string stored = MyFilePath::getAdvanceName(c.Encrypt, c.Deleted, "a.txt", ext, c.Edition);
    EXPECT_EQ(stored, c.Stored);
    EXPECT_EQ(MyFilePath::getOrinalName(c.Encrypt, c.Deleted, stored, ext), "a.txt");
    // Edition 0 stands for a name without a deletion suffix.
    EXPECT_EQ(MyFilePath::getDeletedEdition(stored), c.Edition);
    EXPECT_TRUE(MyFilePath::getIsEquals("a.txt", stored)) << stored;
  }
  // Suffix-like text inside a source name stays.
  EXPECT_EQ(MyFilePath::getOrinalName(true, true, "x.d_1.e_5EB.txt.e_5EB.d_3", ext),
            "x.d_1.e_5EB.txt");
  // Without digits ".d_" is no deletion suffix and belongs to the name.
  EXPECT_EQ(MyFilePath::getUndeleteName("a.txt.d_"), "a.txt.d_");
  EXPECT_EQ(MyFilePath::getDecryptName("a.txt", ""), "a.txt");
  EXPECT_EQ(MyFilePath::getEncryptName("a", ".e_ABC"), "a.e_ABC");
  EXPECT_EQ(MyFilePath::getDeleteName("a", 12), "a.d_12");
}

TEST(StoredName, DeletedEditionReadsOnlyATrailingSuffix) {
  EXPECT_EQ(MyFilePath::getDeletedEdition("a.txt"), 0);
  EXPECT_EQ(MyFilePath::getDeletedEdition("a.txt.d_x"), 0);
  EXPECT_EQ(MyFilePath::getDeletedEdition("a.txt.d_12"), 12);
  EXPECT_EQ(MyFilePath::getDeletedEdition("a.d_3.txt"), 0);
  // A number too large for the edition counts as no suffix, instead of wrapping to some other
  // edition.
  EXPECT_EQ(MyFilePath::getDeletedEdition("a.txt.d_99999999999999999999"), 0);
}

// No extension is passed in, so an encryption suffix is known by its shape alone: ".e_" and
// exactly three characters, counted as characters and not as bytes. It may be followed by ".d_"
// and digits, but not preceded by them. The match is anchored at both ends, since "data.txt.d_1"
// also contains "a.txt.d_1". Letter case counts.
TEST(StoredName, BelongsOnlyToItsOwnSourceName) {
  struct {
    const char *File;
    const char *Select;
    bool Belongs;
  } cases[] = {
      {"a.txt", "a.txt", true},
      {"a.txt", "a.txt.e_1F3", true},
      {"a.txt", "a.txt.d_1", true},
      {"a.txt", "a.txt.d_123", true},
      {"a.txt", "a.txt.e_1F3.d_4", true},
      {"a.txt", "a.txt.e_\xC3\xA9xy", true}, // three characters, one of them two bytes
      {"a.txt", "data.txt.d_1", false},
      {"x", "x.d_1.txt", false},
      {"a.txt", "a.txt.e_1F", false},
      {"a.txt", "a.txt.e_1F34", false},
      {"a.txt", "a.txt.d_", false},
      {"a.txt", "a.txt.d_1x", false},
      {"a.txt", "a.txt.d_1.e_1F3", false},
      {"a.txt", "a.txt.bak", false},
      {"a.txt", "A.txt", false},
      {"a.txt", "a.tx", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MyFilePath::getIsEquals(c.File, c.Select), c.Belongs) << c.Select;
}

// A recycle mark is a dot and a number above 0 in brackets, placed before the extension or at the
// end of the name.
TEST(StoredName, RecycleMarksAreFoundAndHidden) {
  EXPECT_TRUE(MyFilePath::getIsRecycleFile("a.(3).txt"));
  EXPECT_EQ(MyFilePath::getRecycleShowName("a.(3).txt"), "a.txt");
  EXPECT_EQ(MyFilePath::getRecycleShowName("a.(12)"), "a");
  // Near misses must come back unchanged, or a user's own name would be shown wrongly.
  for (const char *name : {"a.txt", "a.(0).txt", "a.().txt", "a.(x).txt", "a(3).txt", "a.(3"}) {
    EXPECT_FALSE(MyFilePath::getIsRecycleFile(name)) << name;
    EXPECT_EQ(MyFilePath::getRecycleShowName(name), name);
  }
}

TEST(StoredName, ExtensionsAndPackedFiles) {
  EXPECT_EQ(MyFilePath::getExtName("/a/B.TXT"), "txt");
  // The dot lies in the folder's name, so the search must stop at the last separator, here a
  // backslash.
  EXPECT_EQ(MyFilePath::getExtName("C:\\x.y\\file"), "");
  EXPECT_EQ(MyFilePath::getExtName("a.tar.gz"), "gz");
  EXPECT_EQ(MyFilePath::getExtName(""), "");
  EXPECT_TRUE(MyFilePath::getIsZip("/a/B.ZIP"));
  EXPECT_TRUE(MyFilePath::getIsZip("x.7z"));
  // The packed extension is also found before another one, so comparing getExtName with a list
  // would not be enough: it gives "txt" here.
  EXPECT_TRUE(MyFilePath::getIsZip("x.rar.txt"));
  EXPECT_FALSE(MyFilePath::getIsZip("x.txt"));
}

// The ID is the computer's ID, a colon and the folder. Cutting at the last colon would split
// "PC1:D:\Box" inside the drive, so the first one counts, and a computer's ID must not hold a
// colon itself.
TEST(DestinationID, SplitsAtTheFirstColon) {
  std::string id = NetworkDesItemUtil::getDesItemID("PC1", "D:\\Box");
  EXPECT_EQ(id, "PC1:D:\\Box");
  EXPECT_EQ(NetworkDesItemUtil::getPcID(id), "PC1");
  EXPECT_EQ(NetworkDesItemUtil::getCloudPath(id), "D:\\Box");
  EXPECT_EQ(NetworkDesItemUtil::getDesItemShowName(id, "Ann's PC"), "Ann's PC ( D:\\Box )");
  // A local destination is its folder path.
  EXPECT_EQ(NetworkDesItemUtil::getPcID("/srv/box"), "");
  EXPECT_EQ(NetworkDesItemUtil::getCloudPath("/srv/box"), "/srv/box");
}

TEST(NetworkFolder, IsAShareTextOrAPathOnANetworkMount) {
  auto source = std::make_shared<test::TFakeVolumeSource>();
  // A mount table writes a space as the four characters \040. The lookups below use a real space,
  // so the mount point has to be decoded before it is compared.
  source->MountInfo = test::MountLine(1, "8:1", "/", "ext4", "/dev/sda1") +
                      test::MountLine(2, "0:40", "/mnt/nas\\040docs", "cifs", "//nas/docs") +
                      test::MountLine(3, "0:41", "/mnt/nfs", "nfs4", "nas:/export") +
                      test::MountLine(4, "0:42", "/mnt/nfs/tmp", "tmpfs", "tmpfs");
  TVolumes volumes(source);
  TVolumes::Install(&volumes);
  EXPECT_TRUE(MyNetworkFolderUtil::IsNetworkFolder("\\\\srv\\share"));
  EXPECT_TRUE(MyNetworkFolderUtil::IsNetworkFolder("/mnt/nas docs/a"));
  EXPECT_TRUE(MyNetworkFolderUtil::IsNetworkFolder("/mnt/nas docs"));
  // The dot parts are resolved first, giving /mnt/nfs/y, which is still on the mount.
  EXPECT_TRUE(MyNetworkFolderUtil::IsNetworkFolder("/mnt/nfs/x/../y"));
  // The deepest mount point decides: a local tmpfs inside the NFS mount is not a network folder.
  EXPECT_FALSE(MyNetworkFolderUtil::IsNetworkFolder("/mnt/nfs/tmp/a"));
  // Mount points match whole path parts, so /mnt/nfs does not cover /mnt/nfsx.
  EXPECT_FALSE(MyNetworkFolderUtil::IsNetworkFolder("/mnt/nfsx"));
  EXPECT_FALSE(MyNetworkFolderUtil::IsNetworkFolder("/home/ann"));
  EXPECT_FALSE(MyNetworkFolderUtil::IsNetworkFolder("C:\\Data"));
  EXPECT_EQ(MyNetworkFolderUtil::getMountType("/home"), "ext4");
  // The installed pointer refers to a local object, so it must be cleared before that object goes
  // out of scope.
  TVolumes::Install(nullptr);
}

TEST(NetworkFolder, ExistsWhenItsListingOpens) {
  test::TTempFolder folder;
  EXPECT_TRUE(MyNetworkFolderUtil::NetworkFolderExist(folder.Path()));
  EXPECT_FALSE(MyNetworkFolderUtil::NetworkFolderExist(folder / "missing"));
  EXPECT_FALSE(MyNetworkFolderUtil::NetworkFolderExist(""));
  EXPECT_FALSE(MyNetworkFolderUtil::IsNetworkFolder(folder.Path()));
}

// Gives each test an empty home folder. XDG_CONFIG_HOME is unset because, when present, it takes
// the place of ~/.config and the user's real settings would be read.
class UserFolders : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char *value = std::getenv(name);
      // The value is copied because setenv may invalidate the pointer from getenv. An empty
      // optional means the variable was not set, which differs from set but empty.
      Saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("HOME", Root.Path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    for (const auto &[name, value] : Saved) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  test::TTempFolder Root;
  std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

// Covers a comment line, $HOME at the start of a value, escaped quotes, and an ending slash that
// is dropped.
TEST_F(UserFolders, ComeFromTheUserDirsFile) {
  std::filesystem::create_directories(Root / ".config");
  test::WriteFileText(Root / ".config/user-dirs.dirs",
                      "# written by xdg-user-dirs-update\n"
                      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                      "XDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"/\"\n");
  EXPECT_EQ(MySystemPath::getDesktop(), Root / "Schreibtisch");
  EXPECT_EQ(MySystemPath::getMyDoc(), "/data/My \"Docs\"");
  EXPECT_EQ(MySystemPath::getNetworkFolder(), Root.Path());
}

// The desktop falls back to a folder below home, the documents to home itself.
TEST_F(UserFolders, FallBackWithoutTheFile) {
  EXPECT_EQ(MySystemPath::getDesktop(), Root / "Desktop");
  EXPECT_EQ(MySystemPath::getMyDoc(), Root.Path());
  // A value must be absolute or start with $HOME as a whole part. A relative one gives an empty
  // result, and "$HOMEx" must not turn into "/hx".
  EXPECT_EQ(MySystemPath::ReadUserDir("XDG_DESKTOP_DIR=\"Desktop\"\n", "XDG_DESKTOP_DIR", "/h"),
            "");
  EXPECT_EQ(MySystemPath::ReadUserDir("XDG_DESKTOP_DIR=\"$HOMEx\"\n", "XDG_DESKTOP_DIR", "/h"),
            "");
}

} // namespace
} // namespace vm
