// The file-type statistics of backup jobs: what the analyzer counts while
// the source is listed, and what a completed job stores for its item.

#include "backup/engine/BackupAnalyzer.h"
#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/UserXmlInfo.h"
#include "foundation/MyXmlUtil.h"

#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/backup/engine/NetworkJobTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vm {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of TBackupSpaceInfo. Inside the unnamed namespace below it would not be found that way.
void PrintTo(const TBackupSpaceInfo &Space, std::ostream *Out) {
  *Out << "{" << Space.TypeName << " " << Space.FileCount << " " << Space.FileSize << "}";
}

namespace {

using namespace test;
using TList = std::vector<std::string>;

TEST(BackupAnalyzer, TheTypeIsTheExtensionWithItsDotAsWritten) {
  // The last dot decides: "a.tar.gz" gives only ".gz". A leading dot counts too, a trailing dot
  // gives "." and a name without a dot gives the empty type.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.txt", ".txt"},       {"photo.JPG", ".JPG"}, {"a.tar.gz", ".gz"},
      {".profile", ".profile"}, {"Makefile", ""},      {"odd.", "."},
  };
  for (const auto &[name, type] : cases)
    EXPECT_EQ(TBackupAnalyzer::getTypeName(name), type) << name;
}

TEST(BackupAnalyzer, TypesAreCountedInTheOrderFirstSeenAndTheTopsKeepThatOrderOnTies) {
  TBackupAnalyzer analyzer;
  // Covers the edge cases of adding: a size beyond 32 bits, an empty file that still counts,
  // ".JPG" kept apart from ".jpg", and the empty type as an entry of its own.
  const std::vector<std::pair<std::string, int64_t>> files = {
      {".txt", 10}, {".doc", 30}, {".jpg", 5000000000}, {".txt", 20}, {".doc", 0},
      {".JPG", 1},  {"", 7},      {".e", 3},            {".e", 3},
  };
  for (const auto &[type, size] : files)
    analyzer.AddSpace(type, size);
  EXPECT_EQ(analyzer.getBackupSpaceList(),
            (TBackupSpaceList{{".txt", 2, 30},
                              {".doc", 2, 30},
                              {".jpg", 1, 5000000000},
                              {".JPG", 1, 1},
                              {"", 1, 7},
                              {".e", 2, 6}}));
  const TBackupSpaceList &list = analyzer.getBackupSpaceList();
  const TBackupSpaceList byCount = TAnalyzeResetHandle::getTopByCount(list);
  const TBackupSpaceList bySize = TAnalyzeResetHandle::getTopBySize(list);
  // Three types tie at two files and fill the three places in list order; those with one file drop
  // out.
  EXPECT_EQ(byCount, (TBackupSpaceList{{".txt", 2, 30}, {".doc", 2, 30}, {".e", 2, 6}}));
  // .txt (10 + 20) and .doc (30 + 0) tie at 30 bytes, so .txt, seen first, stays ahead. .e with 6
  // bytes is cut off.
  EXPECT_EQ(bySize, (TBackupSpaceList{{".jpg", 1, 5000000000}, {".txt", 2, 30}, {".doc", 2, 30}}));
}

// Runs every XML change at once on a store of its own, as the XML thread
// would.
class TStoreSink final : public TBackupChangeSink {
public:
  TStoreSink() {
    // The store goes in before the sink and comes out after it, so a change that reaches the sink
    // finds a store installed.
    TXmlStore::Install(&Store);
    TBackupChangeSink::Install(this);
  }
  ~TStoreSink() override {
    TBackupChangeSink::Install(nullptr);
    TXmlStore::Install(nullptr);
  }
  // The change is applied on the calling thread before this returns, under the lock that the
  // readers below also take.
  void AddXml(std::unique_ptr<TXmlChangeInfo> Change) override {
    std::lock_guard guard(Store.getXmlLock());
    Change->Update();
  }
  // Raw format without indentation lets a test compare the whole section as one string. It is
  // empty if the section does not exist.
  std::string Section() {
    std::lock_guard guard(Store.getXmlLock());
    std::ostringstream out;
    if (TXmlNode node = Store.getRoot().child(UserXml::Section))
      node.print(out, "", pugi::format_raw);
    return out.str();
  }
  std::string Summary() {
    std::lock_guard guard(Store.getXmlLock());
    return TBackupMaxAnalyzeReadXml().get();
  }
  TXmlStore Store;
};

class BackupAnalyze : public TBackupJobTest {
protected:
  // rfind from position 0 matches only at the start, so this keeps the lines beginning with
  // "Analyze ", in reported order.
  TList Analyzed() {
    TList lines;
    for (const auto &event : Reporter.Events())
      if (event.rfind("Analyze ", 0) == 0)
        lines.push_back(event);
    return lines;
  }
  void PutFiles(const std::string &folder, const std::string &stem, const std::string &type,
                int count, size_t size) {
    for (int i = 0; i < count; ++i)
      PutFile(folder + "/" + stem + std::to_string(i) + type, std::string(size, 'x'), 1600000000);
  }
};

TEST_F(BackupAnalyze, AnItemWithTenTxtAndTenDocFilesReportsTxtSeenFirstBeforeDoc) {
  PutFiles(Source, "a", ".txt", 10, 1);
  PutFiles(Source, "b", ".doc", 10, 3);
  AddItem(Item());
  Run();
  // Both types have ten files, so .txt leads the counts as first seen; by size .doc leads with 10
  // * 3 = 30 bytes against 10.
  EXPECT_EQ(Analyzed(), TList{"Analyze " + Source + " count .txt:10 .doc:10 size .doc:30 .txt:10"})
      << "two types give two entries";
}

TEST_F(BackupAnalyze, ACompletedJobReplacesTheItemsStoredStatisticsWithItsTopThree) {
  TStoreSink sink;
  PutFiles(Source, "a", ".jpg", 5, 100);
  PutFiles(Source + "/raw", "b", ".JPG", 4, 1000);
  PutFiles(Source + "/raw", "c", ".png", 3, 1);
  PutFiles(Source + "/docs", "d", ".pdf", 2, 5000);
  PutFiles(Source + "/docs", "Makefile", "", 1, 7);
  AddItem(Item());
  Run();
  ASSERT_EQ(Reporter.Count("Completed"), 1);
  // The two lists are ranked separately: .pdf has too few files for the counts but leads the sizes
  // with 2 * 5000 bytes, while .png is third by count and drops out by size with 3 bytes.
  EXPECT_EQ(sink.Section(), "<mui><mbpl><lc><fp>" + Source +
                                "</fp><mbcl><lc><tn>.jpg</tn><fc>5</fc></lc>"
                                "<lc><tn>.JPG</tn><fc>4</fc></lc><lc><tn>.png</tn><fc>3</fc></lc>"
                                "</mbcl><mbsl><lc><tn>.pdf</tn><fs>10000</fs></lc>"
                                "<lc><tn>.JPG</tn><fs>4000</fs></lc>"
                                "<lc><tn>.jpg</tn><fs>500</fs></lc>"
                                "</mbsl></lc></mbpl></mui>");

  // The next run counts afresh: nothing is added to the old amounts.
  std::filesystem::remove_all(Source + "/raw");
  // Left are five .jpg (500 bytes), two .pdf (10000 bytes) and the typeless Makefile, whose empty
  // name leaves nothing after the last underscore. Leftover .JPG amounts would show up in both
  // halves.
  Run();
  EXPECT_EQ(sink.Summary(), ".jpg_.pdf_|.pdf_.jpg_");
}

TEST_F(BackupAnalyze, AJobThatDoesNotCompleteLeavesTheStatisticsAlone) {
  PutFiles(Source, "a", ".txt", 3, 1);
  AddItem(Item());
  // Without its destination the job cannot complete, though the source still has files to count.
  std::filesystem::remove_all(Des);
  Run();
  EXPECT_EQ(Reporter.Count("Completed"), 0);
  EXPECT_TRUE(Analyzed().empty());
}

TEST_F(BackupAnalyze, AFileItemStoresItsOneType) {
  PutFile(Source + "/only.mp3", "tune", 1600000000);
  auto setup = Item();
  setup.Source = Source + "/only.mp3";
  setup.IsFile = true;
  AddItem(setup);
  Run(setup.Source);
  EXPECT_EQ(Analyzed(), TList{"Analyze " + setup.Source + " count .mp3:1 size .mp3:4"});
}

using NetworkBackupAnalyze = TLocalStorageJobTest;

TEST_F(NetworkBackupAnalyze, AJobToAStorageComputerCountsItsSourceAsALocalOne) {
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  PutFile(Source + "/sub/b.txt", "bravo", 1600000000);
  PutFile(Source + "/sub/c.bin", std::string(3000, 'c'), 1600000000);
  AddItem(Item());
  Run();
  ASSERT_EQ(Reporter.Count("Completed"), 1);
  // The .txt files of both folders add up to 5 + 5 = 10 bytes under one entry, so .bin leads by
  // size though it is second by count.
  EXPECT_EQ(Reporter.Count("Analyze " + Source + " count .txt:2 .bin:1 size .bin:3000 .txt:10"),
            1);
}

} // namespace
} // namespace vm
