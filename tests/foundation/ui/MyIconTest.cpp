/*
 * Checks the icon list, in which an icon is known by its index. Names and paths are turned into
 * indexes, files of one kind share an entry, and whatever is not recognised ends at the program's
 * own file icon. Several tests compare the size of the list before and after a lookup to see
 * whether it added an entry.
 */
#include "foundation/ui/MyIcon.h"

#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

class MyIcon : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }
  TMyIcon Icons;
  test::TTempFolder Folder;
};

TEST_F(MyIcon, OwnIconsHoldTheirFixedIndexesAndComeFromTheResource) {
  ASSERT_GE(Icons.Count(), static_cast<int>(TOwnIcon::Count));
  // The enum value is itself the index, and Count stands for the number of own icons, so the list
  // may be longer but not shorter.
  for (int i = 0; i < static_cast<int>(TOwnIcon::Count); ++i) {
    auto icon = static_cast<TOwnIcon>(i);
    EXPECT_EQ(Icons.getOwnIcon(icon), i);
    EXPECT_FALSE(Icons.getIcon(i).pixmap(16, 16).isNull()) << "own icon " << i;
  }
}

TEST_F(MyIcon, AnExtensionIsOneEntryHoweverOftenItIsAskedFor) {
  int first = Icons.getIconByFileExt("report.txt");
  // Taken after the first lookup, so the later names, which differ in folder, base name and case,
  // must add nothing.
  int count = Icons.Count();
  for (const char *name : {"other.txt", "UPPER.TXT", "/home/ann/notes.txt"})
    EXPECT_EQ(Icons.getIconByFileExt(name), first) << name;
  EXPECT_EQ(Icons.Count(), count);
}

TEST_F(MyIcon, FilesOfOneKindShareTheirEntry) {
  // Two extensions of one type: at most one entry between them.
  int count = Icons.Count();
  int jpg = Icons.getIconByFileExt("a.jpg");
  int jpeg = Icons.getIconByFileExt("a.jpeg");
  EXPECT_EQ(jpg, jpeg);
  // The count was taken before both lookups: one new entry is allowed, two are not.
  EXPECT_LE(Icons.Count(), count + 1);
}

TEST_F(MyIcon, FallsBackToTheOwnFileIcon) {
  const int file = Icons.getOwnIcon(TOwnIcon::File);
  // No name, no extension, a name that only starts with a dot, and an unknown extension all count
  // as having no kind.
  for (const std::string name : {"", "Makefile", ".hidden", "x.no-such-kind-of-file"})
    EXPECT_EQ(Icons.getIconByFileExt(name), file) << name;
  EXPECT_EQ(Icons.getIconByFilePath(Folder / "missing.txt"), file);
  EXPECT_EQ(Icons.getIconByFilePath(""), file);
}

TEST_F(MyIcon, AnExistingPathTakesTheIconOfItsKind) {
  test::WriteFileText(Folder / "a.txt", "x");
  // The second name need not exist, since it is looked up by extension alone.
  EXPECT_EQ(Icons.getIconByFilePath(Folder / "a.txt"), Icons.getIconByFileExt("b.txt"));
  std::filesystem::create_directories(Folder / "sub");
  int folder = Icons.getIconByFilePath(Folder / "sub");
  EXPECT_NE(folder, Icons.getOwnIcon(TOwnIcon::File));
  int count = Icons.Count();
  // Another folder gets the same index, and the list does not grow.
  EXPECT_EQ(Icons.getIconByFilePath(Folder.Path()), folder);
  EXPECT_EQ(Icons.Count(), count);
}

TEST_F(MyIcon, AnUnknownIndexShowsTheFileIcon) {
  QImage file = Icons.getIcon(Icons.getOwnIcon(TOwnIcon::File)).pixmap(16, 16).toImage();
  // Valid indexes run from 0 to Count() - 1, so -1 and Count() lie just outside at either end.
  EXPECT_EQ(Icons.getIcon(-1).pixmap(16, 16).toImage(), file);
  EXPECT_EQ(Icons.getIcon(Icons.Count()).pixmap(16, 16).toImage(), file);
  QLabel label;
  Icons.Set32Icon(&label, Folder / "missing");
  EXPECT_FALSE(label.pixmap().isNull());
}

TEST_F(MyIcon, TheGlobalListIsTheCoresIconSource) {
  TMyIcon &global = TMyIcon::Global();
  EXPECT_EQ(MyIconUtil::getSource(), &global);
  EXPECT_EQ(MyShellTransActionIconUtil::getNetworkPc(),
            global.getOwnIcon(TOwnIcon::NetworkPc));
  EXPECT_EQ(MyIconUtil::getIconByFileExt("x.txt"), global.getIconByFileExt("y.txt"));
  // The icon source is a function from index to icon, so an index from the core's helpers can be
  // drawn through it.
  EXPECT_FALSE(global.getIconSource()(MyShellIconUtil::getFolderIcon()).isNull());
}

} // namespace
} // namespace vm
