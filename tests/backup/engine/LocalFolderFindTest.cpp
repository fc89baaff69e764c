/*
 * Runs the local folder listers on real trees in a temporary folder and checks what they list,
 * what they report as errors and how deep they read. A test builds its tree, sets the options of
 * its finder, and then calls List, which adds the path, the outputs and the depth and runs Update.
 * The finder writes through pointers into a TListing, so the listing must stay alive until Update
 * has returned. The tests then read the two maps, the error list and Ok.
 */
#include "backup/engine/LocalFolderFind.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {
namespace {
namespace fs = std::filesystem;

// Ok starts as false, so a listing that was never run cannot pass for a success.
struct TListing {
  TScanFileHash Files;
  TScanFolderHash Folders;
  TScanErrorList Errors;
  bool Ok = false;
};

// The containers are not cleared here, so a test that lists twice needs a fresh TListing for the
// second call. Options such as filters or link handling must be set before this call, since Update
// runs at its end.
void List(TLocalFolderFindHandle &finder, const std::string &path, TListing &out, int deepMax = 0) {
  finder.SetFolderPath(path);
  finder.SetScanFile(&out.Files);
  finder.SetScanFolder(&out.Folders);
  finder.SetErrorList(&out.Errors);
  finder.SetDeepInfo(0, deepMax);
  out.Ok = finder.Update();
}

// Eight entries lie at the top of the tree. Two files and one folder are listed and five entries
// are reported, so nothing is left out without a word.
TEST(LocalFolderFindTest, SkipsAndReportsWhatCannotBeBackedUp) {
  test::TTempFolder temp;
  test::WriteFileText(temp / "plain.txt", "12345");
  test::WriteFileText(temp / "back\\slash.txt", "x");
  test::WriteFileText(temp / "co:lon.txt", "x");
  // Opening a pipe for reading can block until a writer comes, so it must be recognised by its
  // type and not by trying to read it.
  ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
  fs::create_directories(temp / "real/inner");
  fs::create_symlink(temp / "real", temp / "folderlink");
  fs::create_symlink(temp / "plain.txt", temp / "filelink");
  fs::create_symlink(temp / "nowhere", temp / "broken");

  TLocalFolderFindHandle finder;
  TListing listing;
  List(finder, temp.Path(), listing, TLocalFolderFindHandle::DeepListMax);
  ASSERT_TRUE(listing.Ok);
  EXPECT_EQ(listing.Files.size(), 2u);
  ASSERT_TRUE(listing.Files.count("filelink"));
  // Five bytes is the size of plain.txt. The size of the link itself would be the length of its
  // target path.
  EXPECT_EQ(listing.Files["filelink"]->FileSize, 5);
  EXPECT_EQ(listing.Folders.size(), 1u);
  ASSERT_TRUE(listing.Folders.count("real"));
  EXPECT_TRUE(listing.Folders["real"]->IsReaded);
  EXPECT_EQ(listing.Folders["real"]->ScanFolderHash->size(), 1u);
  std::set<std::string> reported;
  // The temporary folder's path and the slash after it are cut off, which leaves names that are
  // the same on any machine.
  for (const auto &error : listing.Errors)
    reported.insert(error.Path.substr(temp.Path().size() + 1) + ": " + error.Text +
                    (error.IsLink ? " -> " + error.LinkTarget : ""));
  const std::string notFollowed = std::string(": ") + ScanErrorText::LinkNotFollowed + " -> ";
  EXPECT_EQ(reported, (std::set<std::string>{
                          std::string("back\\slash.txt: ") + ScanErrorText::NameNotCarried,
                          std::string("co:lon.txt: ") + ScanErrorText::NameNotCarried,
                          std::string("fifo: ") + ScanErrorText::SpecialFile,
                          "broken" + notFollowed + (temp / "nowhere"),
                          "folderlink" + notFollowed + (temp / "real")}));
}

// A link is told once where it lies, also deep in the tree, and a folder
// of copies, which never holds a link of its own making, leaves links out
// without a word.
TEST(LocalFolderFindTest, LinksNotFollowedAreToldOnceWhereverTheyLieUnlessLinksAreLeftOut) {
  test::TTempFolder temp;
  fs::create_directories(temp / "a/b");
  fs::create_symlink("../../gone", temp / "a/b/dangling");
  // This link leads from a/b back to a, so a lister that followed it would come to a/b again
  // without end.
  fs::create_symlink("..", temp / "a/b/up");
  struct TCase {
    bool IsFollowLinks;
    std::set<std::string> Told;
  };
  for (const TCase &c : {TCase{true, {"a/b/dangling -> ../../gone", "a/b/up -> .."}},
                         TCase{false, {}}}) {
    SCOPED_TRACE(c.IsFollowLinks);
    TLocalFolderFindHandle finder;
    finder.SetIsFollowLinks(c.IsFollowLinks);
    TListing listing;
    List(finder, temp.Path(), listing, TLocalFolderFindHandle::DeepListMax);
    ASSERT_TRUE(listing.Ok);
    std::set<std::string> told;
    for (const auto &error : listing.Errors) {
      EXPECT_TRUE(error.IsLink);
      EXPECT_EQ(error.Text, ScanErrorText::LinkNotFollowed);
      told.insert(error.Path.substr(temp.Path().size() + 1) + " -> " + error.LinkTarget);
    }
    EXPECT_EQ(told, c.Told);
    // The set folds equal entries into one, so the length of the list is what shows that no link
    // was told twice.
    EXPECT_EQ(listing.Errors.size(), c.Told.size());
  }
}

// For a storage computer the names the folder tree text cannot carry are
// refused; what the filters leave out is not reported.
TEST(LocalFolderFindTest, TheSourceOfAStorageComputerRefusesNamesTheTreeTextCannotCarry) {
  test::TTempFolder temp;
  // The last name holds a separator too, but the *.tmp mask takes it out first, so it must appear
  // neither as listed nor as reported.
  for (const char *name : {"plain.txt", "a<b>c.txt", "a<f>b.txt", "a<foi3>b.txt", "x<t>y.tmp"})
    test::WriteFileText(temp / name, "x");
  fs::create_directories(temp / "d<fo1>e");
  fs::create_directories(temp / "d<e>");
  const TFileFilterList exclude = {{FilterType::Mask, "*.tmp"}};
  for (const bool isTreeText : {false, true}) {
    SCOPED_TRACE(isTreeText);
    TBackupFolderFindHandle finder;
    finder.SetFilterInfo(nullptr, &exclude);
    finder.SetIsTreeTextNames(isTreeText);
    TListing listing;
    List(finder, temp.Path(), listing);
    std::set<std::string> listed, reported;
    for (const auto &[name, file] : listing.Files)
      listed.insert(name);
    for (const auto &[name, folder] : listing.Folders)
      listed.insert(name + "/");
    for (const auto &error : listing.Errors)
      reported.insert(error.Path.substr(temp.Path().size() + 1) + ": " + error.Text);
    if (isTreeText) {
      // Angle brackets alone do no harm: <b> and <e> are no separators, while <f>, <foi3> and
      // <fo1> are.
      EXPECT_EQ(listed, (std::set<std::string>{"plain.txt", "a<b>c.txt", "d<e>/"}));
      EXPECT_EQ(reported, (std::set<std::string>{
                              std::string("a<f>b.txt: ") + ScanErrorText::NameNotSent,
                              std::string("a<foi3>b.txt: ") + ScanErrorText::NameNotSent,
                              std::string("d<fo1>e: ") + ScanErrorText::NameNotSent}));
    } else {
      EXPECT_EQ(listed, (std::set<std::string>{"plain.txt", "a<b>c.txt", "a<f>b.txt",
                                               "a<foi3>b.txt", "d<fo1>e/", "d<e>/"}));
      EXPECT_TRUE(reported.empty());
    }
  }
}

// A caller that took a missing folder for an empty one would see all its files as removed.
TEST(LocalFolderFindTest, AMissingFolderIsAFailureNotAnEmptyListing) {
  test::TTempFolder temp;
  TLocalFolderFindHandle finder;
  TListing listing;
  List(finder, temp / "none", listing);
  EXPECT_FALSE(listing.Ok);
}

TEST(LocalFolderFindTest, SuffixTestsLookAtTheEndOfTheName) {
  test::TTempFolder temp;
  const std::string ext = ".e_ABC";
  // The names carry the suffixes at the end, in the middle, with a longer number and with another
  // key, so a test that merely searched the name would list too many.
  for (const char *name : {"a.txt.e_ABC", "a.txt", "a.e_ABC.txt", "b.txt.e_ABC.d_1",
                           "b.txt.e_ABC.d_10", "x.d_10", "x.d_1", "y.d_1.txt", "z.txt.e_XYZ.d_1"})
    test::WriteFileText(temp / name, "x");
  auto names = [&](bool encrypted, bool edition) {
    TLocalFolderFilterFindHandle finder;
    finder.SetEncryptedInfo(encrypted, ext);
    finder.SetEditionInfo(edition, nullptr);
    TListing listing;
    List(finder, temp.Path(), listing);
    std::set<std::string> out;
    for (const auto &[name, file] : listing.Files)
      out.insert(name);
    return out;
  };
  EXPECT_EQ(names(true, false), (std::set<std::string>{"a.txt.e_ABC"}));
  // x.d_10 holds .d_1 but does not end with it, so it stays out. The password suffix plays no part
  // here, which lets z.txt.e_XYZ.d_1 in.
  EXPECT_EQ(names(false, true), (std::set<std::string>{"b.txt.e_ABC.d_1", "x.d_1",
                                                       "z.txt.e_XYZ.d_1"}));
  // With both tests on, the password suffix must stand right before .d_1. That leaves out x.d_1,
  // which has none, and z.txt.e_XYZ.d_1, which has another.
  EXPECT_EQ(names(true, true), (std::set<std::string>{"b.txt.e_ABC.d_1"}));
}

TEST(LocalFolderFindTest, DeepListingStopsDescendingWhenTheBudgetIsSpent) {
  test::TTempFolder temp;
  for (int i = 0; i < 30; ++i)
    test::WriteFileText(temp / ("f" + std::to_string(i)), "x");
  fs::create_directories(temp / "sub1/a");
  fs::create_directories(temp / "sub2/b");
  TLocalFolderFindHandle finder;
  TListing listing;
  // The 30 files at the top already exceed the budget of 20. They are still listed in full,
  // because the budget limits going down and does not cut the folder at hand.
  List(finder, temp.Path(), listing, 20);
  ASSERT_TRUE(listing.Ok);
  EXPECT_EQ(listing.Files.size(), 30u);
  for (const auto &[name, folder] : listing.Folders)
    EXPECT_FALSE(folder->IsReaded) << name;
}

} // namespace
} // namespace vm
