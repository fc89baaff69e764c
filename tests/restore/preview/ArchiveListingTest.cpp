/*
 * Builds real archives in a temporary folder and checks how their top level is listed. The status
 * and the entries come from TArchiveFileReadList, with Read called before getFileList, while
 * MyPreviewArchive gives the whole listing as one string. Two outcomes are kept apart throughout:
 * an empty string for an archive with nothing in it or a file that can't be read, and nullopt when
 * a bound is exceeded.
 */
#include "restore/preview/ArchiveListing.h"

#include "tests/restore/preview/ArchiveFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vm {
namespace {

constexpr time_t kEntryTime = test::kArchiveEntryTime;
using Entry = test::TArchiveEntry;
using Format = test::TArchiveFormat;

void WriteArchive(const std::string &path, Format format, const std::vector<Entry> &entries) {
  test::WriteFileText(path, test::ArchiveBytes(format, entries));
}

// Formatted by ReadRemoteTimeStr rather than written as a literal, so the expected text follows
// whatever date format that function yields.
std::string Time() {
  return MyRegionUtil::ReadRemoteTimeStr(
      TDateTime::FromLocal(std::chrono::system_clock::from_time_t(kEntryTime)));
}

// One expected record: Item("docs", 0, true) gives docs, 0, the time and -1, joined by <FileInfo>.
// Records are joined by <FileList>, with none after the last.
std::string Item(const std::string &name, int size, bool folder) {
  return name + "<FileInfo>" + std::to_string(size) + "<FileInfo>" + Time() + "<FileInfo>" +
         (folder ? "-1" : "0");
}

struct ListingCase {
  // Serves as both file name and trace label; the suffix is part of the case, as x.rar.d_2 holds a
  // zip.
  const char *Name;
  Format Kind;
  std::vector<Entry> Entries;
  std::string Text;
};

TEST(ArchiveListingTest, TopLevelEntriesInArchiveOrder) {
  // Entries inside docs are dropped whether the name uses a slash or a backslash. In twice.tar,
  // "docs/" and "docs" are one folder once the trailing slash is gone, so it is listed once.
  const ListingCase cases[] = {
      {"zip.zip", Format::Zip,
       {{"a.txt", "hello"}, {"docs/", "", true}, {"docs/b.txt", "bb"}},
       Item("a.txt", 5, false) + "<FileList>" + Item("docs", 0, true)},
      {"tar.tar", Format::Tar,
       {{"docs", "", true}, {"docs\\a.txt", "aaa"}, {"b.txt", "bbbb"}},
       Item("docs", 0, true) + "<FileList>" + Item("b.txt", 4, false)},
      // A stored name with a suffix: the format comes from the content.
      {"x.rar.d_2", Format::Zip,
       {{"docs/", "", true}, {"docs/a.txt", "a"}, {"b.txt", "12"}},
       Item("docs", 0, true) + "<FileList>" + Item("b.txt", 2, false)},
      {"twice.tar", Format::Tar,
       {{"docs/", "", true}, {"docs", "", true}, {"c.txt", ""}},
       Item("docs", 0, true) + "<FileList>" + Item("c.txt", 0, false)},
      {"empty.zip", Format::Zip, {}, ""},
  };
  test::TTempFolder folder;
  for (const ListingCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder / c.Name;
    WriteArchive(path, c.Kind, c.Entries);
    EXPECT_EQ(MyPreviewArchive::getCompressText(path), c.Text);
  }
}

TEST(ArchiveListingTest, NotAnArchiveGivesAnEmptyListing) {
  test::TTempFolder folder;
  const std::string path = folder / "notes.zip";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // reader opens the file.
  std::ofstream(path) << "just some text, no archive";
  TArchiveFileReadList list(path);
  EXPECT_EQ(list.Read(), TArchiveFileReadList::TStatus::Unreadable);
  EXPECT_EQ(MyPreviewArchive::getCompressText(path), "");
  EXPECT_EQ(MyPreviewArchive::getCompressText(folder / "missing.zip"), "");
}

TEST(ArchiveListingTest, EntryCountIsBounded) {
  test::TTempFolder folder;
  std::vector<Entry> entries;
  for (size_t i = 0; i < TArchiveFileReadList::kMaxEntries; ++i) {
    char name[16];
    // Names must differ (f00000, f00001 and so on), because repeated names are merged and would
    // keep the count below the bound.
    std::snprintf(name, sizeof name, "f%05zu", i);
    entries.push_back({name, ""});
  }
  const std::string atBound = folder / "at.zip";
  WriteArchive(atBound, Format::Zip, entries);
  TArchiveFileReadList list(atBound);
  EXPECT_EQ(list.Read(), TArchiveFileReadList::TStatus::Listed);
  EXPECT_EQ(list.getFileList().size(), TArchiveFileReadList::kMaxEntries);

  // Entries below the top level are not listed, so they do not count.
  entries.push_back({"sub/deeper.txt", ""});
  const std::string below = folder / "below.zip";
  WriteArchive(below, Format::Zip, entries);
  TArchiveFileReadList deeper(below);
  // There is no entry for sub itself, and the unchanged count shows that no folder is made up for
  // it.
  EXPECT_EQ(deeper.Read(), TArchiveFileReadList::TStatus::Listed);
  EXPECT_EQ(deeper.getFileList().size(), TArchiveFileReadList::kMaxEntries);

  // This one is at the top level, so it takes the count to kMaxEntries + 1.
  entries.push_back({"one more.txt", ""});
  const std::string overBound = folder / "over.zip";
  WriteArchive(overBound, Format::Zip, entries);
  TArchiveFileReadList over(overBound);
  EXPECT_EQ(over.Read(), TArchiveFileReadList::TStatus::OverBound);
  EXPECT_EQ(MyPreviewArchive::getCompressText(overBound), std::nullopt);
}

TEST(ArchiveListingTest, ManyEntriesBelowTheTopLevelStillListTheTopLevel) {
  test::TTempFolder folder;
  // The folder flag is left out here; the trailing slash is what marks docs as a folder.
  std::vector<Entry> entries = {{"docs/", ""}};
  for (int i = 0; i < 50000; ++i) entries.push_back({"docs/f" + std::to_string(i), ""});
  entries.push_back({"readme.txt", "hello"});
  const std::string path = folder / "big.zip";
  WriteArchive(path, Format::Zip, entries);
  TArchiveFileReadList list(path);
  EXPECT_EQ(list.Read(), TArchiveFileReadList::TStatus::Listed);
  // Stops the test here on a wrong count, since the lines below index both elements.
  ASSERT_EQ(list.getFileList().size(), 2u);
  EXPECT_EQ(list.getFileList()[0].FileName, "docs");
  EXPECT_TRUE(list.getFileList()[0].IsFolder);
  EXPECT_EQ(list.getFileList()[1].FileName, "readme.txt");
  EXPECT_EQ(list.getFileList()[1].FileSize, 5);
}

TEST(ArchiveListingTest, ZipWhoseCentralDirectoryIsOverItsBoundIsNotListed) {
  test::TTempFolder folder;
  std::vector<Entry> entries;
  // All 70000 entries lie below d, so the bound exceeded here is the directory's size, not the
  // number of top-level entries.
  for (int i = 0; i < 70000; ++i) entries.push_back({"d/" + std::to_string(i), ""});
  const std::string path = folder / "wide.zip";
  WriteArchive(path, Format::Zip, entries);
  // A precondition on the fixture: a file no larger than the bound could not hold a central
  // directory that exceeds it.
  ASSERT_GT(std::filesystem::file_size(path), TArchiveFileReadList::kMaxCentralDirectoryBytes);
  EXPECT_EQ(TArchiveFileReadList(path).Read(), TArchiveFileReadList::TStatus::OverBound);
  EXPECT_EQ(MyPreviewArchive::getCompressText(path), std::nullopt);
  EXPECT_EQ(MyPreviewArchive::getCompressTextFromBytes(test::ReadFileText(path)), std::nullopt);
}

TEST(ArchiveListingTest, ListingTextIsBounded) {
  test::TTempFolder folder;
  std::vector<Entry> entries;
  for (int i = 0; i < 200; ++i) {
    // The leading number keeps the names distinct. Together the 200 names come to about 1.2
    // million characters, so it is the length of the text that goes over.
    entries.push_back({std::to_string(i) + std::string(6000, 'n'), ""});
  }
  const std::string path = folder / "long.tar";
  WriteArchive(path, Format::Tar, entries);
  EXPECT_EQ(TArchiveFileReadList(path).Read(), TArchiveFileReadList::TStatus::OverBound);
  EXPECT_EQ(MyPreviewArchive::getCompressText(path), std::nullopt);
}

TEST(ArchiveListingTest, LineBreaksInANameBecomeBlanks) {
  test::TTempFolder folder;
  const std::string path = folder / "odd.zip";
  WriteArchive(path, Format::Zip, {{"two\nlines.txt", "x"}});
  EXPECT_EQ(MyPreviewArchive::getCompressText(path), Item("two lines.txt", 1, false));
}

} // namespace
} // namespace vm
