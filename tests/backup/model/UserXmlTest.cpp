// The per-path file-type statistics of the store: what the operations
// leave in "mui", and the summary that start-up builds from it.

#include "tests/backup/model/BackupTestSupport.h"

#include "backup/model/UserApiInfo.h"
#include "backup/model/UserXmlInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

namespace vm {
namespace {

// Typed as 64 bits so that products such as 4 * GiB are computed in that width; in a 32-bit int
// they would overflow.
constexpr int64_t GiB = 1073741824;

// World is optional so that a test can close the store and open it again on the same file.
// Operations take effect in RunXml, so each test calls that before it reads.
class UserStatisticsXml : public ::testing::Test {
protected:
  UserStatisticsXml() { World.emplace(StorePath()); }

  std::string StorePath() { return Folder / "MyInfo.dat"; }

  // The lock is held while the tree is read. The result has the types by count, a bar, and the
  // types by size, each side joined with underscores and cut to three names.
  std::string Summary() {
    std::lock_guard guard(World->Store.getXmlLock());
    return TBackupMaxAnalyzeReadXml().get();
  }

  // Returns the section as raw XML without added white space, so that it can be compared
  // literally. A store without the section gives an empty string.
  std::string SectionText() {
    std::lock_guard guard(World->Store.getXmlLock());
    std::ostringstream out;
    if (TXmlNode node = World->Store.getRoot().child(vm::UserXml::Section))
      node.print(out, "", pugi::format_raw);
    return out.str();
  }

  // A path's statistics replaced as a completed backup does it.
  static void Replace(const std::string &path,
                      const std::vector<std::pair<std::string, int32_t>> &counts,
                      const std::vector<std::pair<std::string, int64_t>> &sizes) {
    // Amounts add to what is there, so the path is removed first. Without this a second backup
    // would be counted on top of the first. The path must then be added again, because amounts for
    // an unknown path are dropped.
    MaxBackupPathApi::RemovePath(path);
    MaxBackupPathApi::AddPath(path);
    for (const auto &[type, count] : counts)
      MaxBackupPathApi::AddCount(path, type, count);
    for (const auto &[type, size] : sizes)
      MaxBackupPathApi::AddSize(path, type, size);
  }

  // Declared before World so that it is destroyed after it, once the store has let go of its file.
  test::TTempFolder Folder;
  std::optional<test::TBackupWorld> World;
};

TEST_F(UserStatisticsXml, TheSummaryRanksTypesByTheirTotalsOverEveryPath) {
  struct TCase {
    const char *What;
    std::function<void()> Operations;
    std::string Summary;
  };
  const std::vector<TCase> cases = {
      {"no statistics at all", [] {}, "|"},
      {"an amount for a path without an entry is not written",
       [] {
         // No AddPath comes before these two calls, so there is no entry to hold the amounts and
         // both vanish.
         MaxBackupPathApi::AddCount("/home/ann", ".jpg", 4);
         MaxBackupPathApi::AddSize("/home/ann", ".jpg", 400);
       },
       "|"},
      {"one path, largest first",
       [] {
         // The counts rank .jpg 9, .txt 5, .doc 2 and the sizes .doc 900, .jpg 100, .txt 50. The
         // two halves are thus sorted independently.
         Replace("/home/ann", {{".doc", 2}, {".jpg", 9}, {".txt", 5}},
                 {{".doc", 900}, {".jpg", 100}, {".txt", 50}});
       },
       ".jpg_.txt_.doc|.doc_.jpg_.txt"},
      {"equal totals keep the order the store first names them",
       [] { Replace("/home/ann", {{".txt", 10}, {".doc", 10}}, {{".txt", 7}, {".doc", 7}}); },
       ".txt_.doc|.txt_.doc"},
      {"the second type of two paths comes first overall",
       [] {
         // .png is second in both paths, but its total of 12 beats 10 for .jpg and 9 for .gif.
         // Merging only the leader of each path would give the wrong order.
         Replace("/home/ann/Pictures", {{".jpg", 10}, {".png", 6}}, {{".jpg", 10}, {".png", 6}});
         Replace("/home/ann/Scans", {{".gif", 9}, {".png", 6}}, {{".gif", 9}, {".png", 6}});
       },
       ".png_.jpg_.gif|.png_.jpg_.gif"},
      {"only three of each are named",
       [] {
         // The limit applies after the paths are merged: .c with 3 still makes the list, while .d
         // with 2 is the fourth and falls off.
         Replace("/a", {{".a", 5}, {".b", 4}}, {{".a", 5}, {".b", 4}});
         Replace("/b", {{".c", 3}, {".d", 2}}, {{".c", 3}, {".d", 2}});
       },
       ".a_.b_.c|.a_.b_.c"},
      {"sizes above 4 GB are added and compared whole",
       [] {
         // Cut to 32 bits .iso would be 0 and come last.
         Replace("/videos", {}, {{".mkv", GiB}, {".iso", 4 * GiB}});
         // Brings .mkv to 3 GiB over both paths, which is still less than the 4 GiB of .iso.
         Replace("/more", {}, {{".mkv", 2 * GiB}});
       },
       "|.iso_.mkv"},
      {"a type without an extension counts as the empty name",
       [] { Replace("/src", {{"", 3}, {".c", 2}}, {{".c", 30}, {"", 20}}); }, "_.c|.c_"},
  };
  for (const auto &c : cases) {
    // The world is closed before its file is deleted and opened again after that. In another order
    // the new store could start with the statistics of the previous case.
    World.reset();
    std::filesystem::remove(StorePath());
    World.emplace(StorePath());
    c.Operations();
    World->RunXml();
    EXPECT_EQ(Summary(), c.Summary) << c.What;
  }
}

// Adding the path again makes no second entry, and counts of 2 and 3 become 5. Type names keep
// their case, so .JPG gets its own line. Two sizes of 3 GiB give 6442450944, which needs 64 bits.
// The amount for /home/bob is dropped because that path was not added.
TEST_F(UserStatisticsXml, AmountsForOnePathAndTypeAdd) {
  MaxBackupPathApi::AddPath("/home/ann");
  MaxBackupPathApi::AddPath("/home/ann");
  MaxBackupPathApi::AddCount("/home/ann", ".jpg", 2);
  MaxBackupPathApi::AddCount("/home/ann", ".jpg", 3);
  MaxBackupPathApi::AddCount("/home/ann", ".JPG", 1);
  MaxBackupPathApi::AddSize("/home/ann", ".jpg", 3 * GiB);
  MaxBackupPathApi::AddSize("/home/ann", ".jpg", 3 * GiB);
  MaxBackupPathApi::AddCount("/home/bob", ".jpg", 7);
  World->RunXml();
  EXPECT_EQ(SectionText(), "<mui><mbpl><lc><fp>/home/ann</fp>"
                           "<mbcl><lc><tn>.jpg</tn><fc>5</fc></lc>"
                           "<lc><tn>.JPG</tn><fc>1</fc></lc></mbcl>"
                           "<mbsl><lc><tn>.jpg</tn><fs>6442450944</fs></lc></mbsl>"
                           "</lc></mbpl></mui>");
}

// The second Replace of /home/ann leaves nothing of the first: .b is gone altogether and .a has no
// count. The entry moves behind /home/bob because it is removed and then appended. Types stand in
// the order they were added, unsorted.
TEST_F(UserStatisticsXml, AReplacedPathIsRebuiltFromEmpty) {
  Replace("/home/ann", {{".a", 5}, {".b", 4}, {".c", 3}, {".d", 2}, {".e", 1}},
          {{".a", 5}, {".b", 4}, {".c", 3}, {".d", 2}, {".e", 1}});
  Replace("/home/bob", {{".x", 1}}, {{".x", 1}});
  Replace("/home/ann", {{".e", 1}, {".d", 2}, {".c", 3}}, {{".a", 5}});
  World->RunXml();
  EXPECT_EQ(SectionText(), "<mui><mbpl>"
                           "<lc><fp>/home/bob</fp><mbcl><lc><tn>.x</tn><fc>1</fc></lc></mbcl>"
                           "<mbsl><lc><tn>.x</tn><fs>1</fs></lc></mbsl></lc>"
                           "<lc><fp>/home/ann</fp><mbcl><lc><tn>.e</tn><fc>1</fc></lc>"
                           "<lc><tn>.d</tn><fc>2</fc></lc><lc><tn>.c</tn><fc>3</fc></lc></mbcl>"
                           "<mbsl><lc><tn>.a</tn><fs>5</fs></lc></mbsl></lc>"
                           "</mbpl></mui>");
  // With this path gone, the summary comes from /home/ann alone: .c 3, .d 2, .e 1 by count and .a
  // by size.
  MaxBackupPathApi::RemovePath("/home/bob");
  World->RunXml();
  EXPECT_EQ(Summary(), ".c_.d_.e|.a");
}

TEST_F(UserStatisticsXml, AStoreWrittenAndReadBackGivesTheSameSummary) {
  // By count .png with 20 is the fourth type behind .docx and .pdf, and by size its 40 is again
  // the smallest, so it is missing from both halves.
  Replace("/home/ann/Pictures", {{".jpg", 300}, {".png", 20}}, {{".jpg", 5 * GiB}, {".png", 40}});
  Replace("/home/ann/Documents", {{".docx", 40}, {".pdf", 30}}, {{".pdf", 9000}, {".docx", 80}});
  World->RunXml();
  const std::string before = Summary();
  EXPECT_EQ(before, ".jpg_.docx_.pdf|.jpg_.pdf_.docx");
  // Writes the file at once; the reopened store below has nothing else to read from.
  ASSERT_TRUE(World->Store.SaveNow());
  // The old world is destroyed first, so the second summary can come from the file and not from
  // memory.
  World.reset();
  World.emplace(StorePath());
  EXPECT_EQ(Summary(), before);
}

// Twice 2147483000 is 4294966000, more than a 32-bit count can hold, so the sum stops at
// 2147483647. The sizes stop at the 64-bit limit in the same way. A wrapped sum would turn
// negative and spoil the ranking.
TEST_F(UserStatisticsXml, AmountsStayAtTheLargestNumberTheirFieldHolds) {
  MaxBackupPathApi::AddPath("/p");
  MaxBackupPathApi::AddCount("/p", ".a", 2147483000);
  MaxBackupPathApi::AddCount("/p", ".a", 2147483000);
  MaxBackupPathApi::AddSize("/p", ".a", 9223372036854775000);
  MaxBackupPathApi::AddSize("/p", ".a", 9223372036854775000);
  World->RunXml();
  EXPECT_EQ(SectionText(), "<mui><mbpl><lc><fp>/p</fp>"
                           "<mbcl><lc><tn>.a</tn><fc>2147483647</fc></lc></mbcl>"
                           "<mbsl><lc><tn>.a</tn><fs>9223372036854775807</fs></lc></mbsl>"
                           "</lc></mbpl></mui>");
}

} // namespace
} // namespace vm
