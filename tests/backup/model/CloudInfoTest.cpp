// The storage folders of one computer: the model's keys and readers, the
// paths it answers for other computers' names, and its store section
// across a save and a start-up read.

#include "backup/model/MyCloudInfo.h"
#include "backup/model/MyCloudXmlInfo.h"
#include "foundation/MyXmlUtil.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// The size follows the count, so an item with count 7 has size 7000 and differs from the default
// one in two fields. The product is computed in 64 bits.
TCloudBackupPathInfo Item(const std::string &owner, const std::string &path, int32_t count = 1) {
  TCloudBackupPathInfo item;
  item.OwnerID = owner;
  item.BackupPath = path;
  item.FileCount = count;
  item.ItemSize = 1000 * int64_t(count);
  return item;
}

// Folder paths are compared exactly, so "/srv/store" and "/srv/Store" are two entries. An item is
// identified by owner and path together, which lets A and B both have "/home/a".
TEST(CloudInfo, AFolderIsOneEntryAndItsItemsAreKeyedByPathAndOwner) {
  TMyCloudInfo info;
  EXPECT_TRUE(MyCloudInfoWriteUtil::AddCloudPath(info, "/srv/store"));
  EXPECT_FALSE(MyCloudInfoWriteUtil::AddCloudPath(info, "/srv/store"));
  EXPECT_TRUE(MyCloudInfoWriteUtil::AddCloudPath(info, "/srv/Store"));
  EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudPathList(info), (TList{"/srv/store", "/srv/Store"}));

  ASSERT_TRUE(MyCloudInfoWriteUtil::AddCloudBackup(info, "/srv/store", Item("B", "/home/b")));
  ASSERT_TRUE(MyCloudInfoWriteUtil::AddCloudBackup(info, "/srv/store", Item("A", "/home/a")));
  ASSERT_TRUE(MyCloudInfoWriteUtil::AddCloudBackup(info, "/srv/store", Item("B", "/home/a")));
  // Announced again: updated in place.
  ASSERT_TRUE(MyCloudInfoWriteUtil::AddCloudBackup(info, "/srv/store", Item("B", "/home/b", 7)));
  // A folder that is not registered records nothing.
  EXPECT_FALSE(MyCloudInfoWriteUtil::AddCloudBackup(info, "/srv/other", Item("A", "/x")));

  // Owners are listed in the order of their first item, not sorted. The update with count 7
  // likewise keeps "/home/b" in its first place.
  EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudOwnerList(info, "/srv/store"), (TList{"B", "A"}));
  const TCloudBackupPathList ofB =
      MyCloudInfoReadUtil::ReadCloudOwnerBackupPathList(info, "/srv/store", "B");
  ASSERT_EQ(ofB.size(), 2u);
  EXPECT_EQ(ofB[0], Item("B", "/home/b", 7));
  EXPECT_EQ(ofB[1].BackupPath, "/home/a");
  EXPECT_FALSE(info.getHasMobile());

  EXPECT_TRUE(MyCloudInfoWriteUtil::RemoveCloudBackup(info, "/srv/store", "B", "/home/b"));
  EXPECT_FALSE(MyCloudInfoWriteUtil::RemoveCloudBackup(info, "/srv/store", "B", "/home/b"));
  // The folder still holds items of A and B at this point. They go with it, and a folder that is
  // not registered answers with an empty owner list.
  EXPECT_TRUE(MyCloudInfoWriteUtil::RemoveCloudPath(info, "/srv/store"));
  EXPECT_FALSE(MyCloudInfoReadUtil::ReadCloudPathExist(info, "/srv/store"));
  EXPECT_TRUE(MyCloudInfoReadUtil::ReadCloudOwnerList(info, "/srv/store").empty());
}

// Two different tests are at work. The path reader takes the first folder with "Mobile" in its
// name, here "/media/a/Mobile files", and falls back to the first folder. The flag is set by an
// item added to the "Vaultmoor.Mobile Box" folder, so the folder that the reader answers need not
// be the one that sets it.
TEST(CloudInfo, TheMobileBoxIsTheFirstFolderNamedMobileElseTheFirst) {
  TMyCloudInfo info;
  EXPECT_EQ(MyCloudInfoReadUtil::ReadMobileBoxPath(info), "");
  MyCloudInfoWriteUtil::AddCloudPath(info, "/data/Vaultmoor.Storage");
  EXPECT_EQ(MyCloudInfoReadUtil::ReadMobileBoxPath(info), "/data/Vaultmoor.Storage");
  MyCloudInfoWriteUtil::AddCloudPath(info, "/media/a/Mobile files");
  MyCloudInfoWriteUtil::AddCloudPath(info, "/media/b/Vaultmoor.Mobile Box");
  EXPECT_EQ(MyCloudInfoReadUtil::ReadMobileBoxPath(info), "/media/a/Mobile files");

  MyCloudInfoWriteUtil::AddCloudBackup(info, "/media/a/Mobile files", Item("P", "/x"));
  EXPECT_FALSE(info.getHasMobile()) << "only the mobile box folder sets the flag";
  MyCloudInfoWriteUtil::AddCloudBackup(info, "/media/b/Vaultmoor.Mobile Box", Item("P", "/x"));
  EXPECT_TRUE(info.getHasMobile());
}

// What the path readers answer for names that come from other computers:
// a path strictly inside the owner's folder, or nothing.
TEST(CloudInfo, PathReadersAnswerOnlyPathsInsideTheOwnersFolder) {
  TMyCloudInfo info;
  MyCloudInfoWriteUtil::AddCloudPath(info, "/srv/store");
  // Never registered: the root and a relative path.
  for (const char *refused : {"/", "//", "/srv/..", "relative", ""})
    EXPECT_FALSE(MyCloudInfoWriteUtil::AddCloudPath(info, refused)) << refused;
  // The first three fields are the input and the last three the expected answers, where an empty
  // string means refused.
  struct TCase {
    std::string CloudPath, PcID, SourcePath;
    std::string PcPath, FilePath, RecyclePath;
  };
  // One character over the longest accepted owner ID; the table also has an ID of 64 characters,
  // which passes.
  const std::string longID(65, 'a');
  // A rooted source goes below Mac_Driver and a drive letter becomes a folder, so "C:\Users\ann"
  // of AB12 ends at /srv/store/AB12/C_Driver/Users/ann. The recycle path puts Recycled between the
  // owner and that part. A refused source still leaves the owner's folder readable, while a
  // refused owner or folder empties all three answers. Folders must match their registered text,
  // so "/srv/store/" with a trailing slash is unknown.
  const std::vector<TCase> cases = {
      {"/srv/store", "AB12", "/home/ann/docs", "/srv/store/AB12",
       "/srv/store/AB12/Mac_Driver/home/ann/docs",
       "/srv/store/AB12/Recycled/Mac_Driver/home/ann/docs"},
      {"/srv/store", "AB12", "C:\\Users\\ann", "/srv/store/AB12", "/srv/store/AB12/C_Driver/Users/ann",
       "/srv/store/AB12/Recycled/C_Driver/Users/ann"},
      {"/srv/store", "AB12", "ssh", "/srv/store/AB12", "/srv/store/AB12/ssh",
       "/srv/store/AB12/Recycled/ssh"},
      {"/", "etc", "ssh", "", "", ""},
      // Escapes and empty components in the source path.
      {"/srv/store", "AB12", "", "/srv/store/AB12", "", ""},
      {"/srv/store", "AB12", "..", "/srv/store/AB12", "", ""},
      {"/srv/store", "AB12", "../../etc", "/srv/store/AB12", "", ""},
      {"/srv/store", "AB12", "/home/../../etc", "/srv/store/AB12", "", ""},
      {"/srv/store", "AB12", "..\\..\\etc", "/srv/store/AB12", "", ""},
      {"/srv/store", "AB12", "a//b", "/srv/store/AB12", "", ""},
      {"/srv/store", "AB12", "a/./b", "/srv/store/AB12", "", ""},
      {"/srv/store", "AB12", std::string("a\0b", 3), "/srv/store/AB12", "", ""},
      {"/srv/store", "AB12", "\\\\server\\..\\x", "/srv/store/AB12", "", ""},
      // Owner IDs that are not one plain name.
      {"/srv/store", "", "ssh", "", "", ""},
      {"/srv/store", ".", "ssh", "", "", ""},
      {"/srv/store", "..", "ssh", "", "", ""},
      {"/srv/store", "../etc", "ssh", "", "", ""},
      {"/srv/store", "a/b", "ssh", "", "", ""},
      {"/srv/store", "a\\b", "ssh", "", "", ""},
      {"/srv/store", "C:", "ssh", "", "", ""},
      {"/srv/store", std::string("a\0b", 3), "ssh", "", "", ""},
      {"/srv/store", longID, "ssh", "", "", ""},
      {"/srv/store", std::string(64, 'a'), "x", "/srv/store/" + std::string(64, 'a'),
       "/srv/store/" + std::string(64, 'a') + "/x", "/srv/store/" + std::string(64, 'a') + "/Recycled/x"},
      // Folders that are not registered, or not local folders.
      {"/srv/other", "AB12", "ssh", "", "", ""},
      {"/srv/store/", "AB12", "ssh", "", "", ""},
      {"relative", "AB12", "ssh", "", "", ""},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE("folder '" + c.CloudPath + "' owner '" + c.PcID + "' source '" + c.SourcePath + "'");
    EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudPcPath(info, c.CloudPath, c.PcID), c.PcPath);
    EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudFilePath(info, c.CloudPath, c.PcID, c.SourcePath),
              c.FilePath);
    EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudRecyclePath(info, c.CloudPath, c.PcID, c.SourcePath),
              c.RecyclePath);
  }
}

// Keeps added and removed rows in one list, as "+path" and "-path", so their relative order can be
// checked too.
class TRecordedRows final : public TCloudPathRows {
public:
  void AddRow(const std::string &CloudPath) override { Rows.push_back("+" + CloudPath); }
  void RemoveRow(const std::string &CloudPath) override { Rows.push_back("-" + CloudPath); }
  TList Rows;
};

// Works on a store alone, without the model or the views of the backup world. Folder is declared
// before Store, so the file's folder outlives the store, and the destructor uninstalls the store
// before the member is destroyed.
class CloudXml : public ::testing::Test {
protected:
  CloudXml() { Open(); }
  ~CloudXml() override { TXmlStore::Install(nullptr); }

  void Open() {
    // Has to come first: emplace destroys the old store, and the installed pointer would otherwise
    // refer to it meanwhile. The new store is installed once it is loaded.
    TXmlStore::Install(nullptr);
    Store.emplace();
    Store->LoadFrom(Folder / "MyInfo.dat");
    TXmlStore::Install(&*Store);
  }
  // Applies the change at once, with no queue between. The rvalue reference lets a test pass a
  // temporary, which lives until Update has returned.
  void Run(TXmlChangeInfo &&Change) { Change.Update(); }
  // Saves, drops the store and reads the section back as start-up does.
  void Restart(TMyCloudInfo &Info, TRecordedRows &Rows) {
    ASSERT_TRUE(Store->SaveNow());
    Open();
    // Taken after Open, because Open replaces the store and its lock with it.
    std::lock_guard guard(Store->getXmlLock());
    TMyCloudInfoReadXml(Info, Rows).Update();
  }
  TXmlNode Section() { return Store->getRoot().child("mcif").child("cpl"); }

  test::TTempFolder Folder;
  std::optional<TXmlStore> Store;
};

TEST_F(CloudXml, FoldersAndItemsComeBackAsTheyWereWritten) {
  TCloudBackupPathInfo full = Item("AB12", "/home/ann/ä docs & <x>", 42);
  full.IsFile = true;
  // 5497558138880, well beyond 32 bits, so a size cut short on the way to the file or back would
  // show up.
  full.ItemSize = int64_t(5) << 40;
  full.LastBackupTime = TDateTime(46000.5);
  full.IsSaveDeleted = true;
  full.IsEncrypted = true;
  full.Password = "0123456789abcdef0123456789abcdef";
  full.PasswordHint = "the cat's name";

  // Adding the folder twice leaves one entry, as the count of folders below confirms.
  Run(TCloudPathAddXml("/srv/store"));
  Run(TCloudPathAddXml("/srv/store"));
  Run(TCloudPathAddXml("/srv/Vaultmoor.Mobile Box"));
  Run(TCloudPathAddXml("/srv/gone"));
  Run(TCloudBackupAddXml("/srv/store", Item("AB12", "/home/ann/ä docs & <x>")));
  Run(TCloudBackupAddXml("/srv/store", full)); // overwrites the first
  Run(TCloudBackupAddXml("/srv/store", Item("CD34", "/home/cd")));
  Run(TCloudBackupAddXml("/srv/store", Item("CD34", "/gone")));
  Run(TCloudBackupRemoveXml("/srv/store", "CD34", "/gone"));
  Run(TCloudBackupAddXml("/srv/Vaultmoor.Mobile Box", Item("P1", "/DCIM")));
  Run(TCloudBackupAddXml("/srv/gone", Item("P1", "/a")));
  Run(TCloudBackupAddXml("/srv/unknown", Item("P1", "/a")));
  Run(TCloudPathRemoveXml("/srv/gone"));
  // Three different folders were added. "/srv/unknown" was never one of them, so its item creates
  // nothing, and removing "/srv/gone" takes that folder's item along, which leaves two.
  EXPECT_EQ(std::distance(Section().children("lc").begin(), Section().children("lc").end()), 2);

  // Starts empty, so everything checked from here on has come from the file.
  TMyCloudInfo info;
  TRecordedRows rows;
  Restart(info, rows);
  EXPECT_EQ(rows.Rows, (TList{"+/srv/store", "+/srv/Vaultmoor.Mobile Box"}));
  EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudPathList(info),
            (TList{"/srv/store", "/srv/Vaultmoor.Mobile Box"}));
  EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudOwnerList(info, "/srv/store"), (TList{"AB12", "CD34"}));
  const TCloudBackupPathList ab = MyCloudInfoReadUtil::ReadCloudOwnerBackupPathList(info, "/srv/store", "AB12");
  ASSERT_EQ(ab.size(), 1u);
  EXPECT_EQ(ab[0], full);
  EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudOwnerBackupPathList(info, "/srv/store", "CD34"),
            (TCloudBackupPathList{Item("CD34", "/home/cd")}));
  // Set again by the read, since the mobile box folder came back with the item of P1.
  EXPECT_TRUE(info.getHasMobile());
}

// Builds the section by hand with one folder and one item that has nothing but its path. The
// fields left out must read like those of a freshly made TCloudBackupPathInfo.
TEST_F(CloudXml, MissingValuesReadAsEmptyZeroAndFalse) {
  TXmlNode list = MyXmlUtil::AddChild(MyXmlUtil::AddChild(Store->getRoot(), "mcif"), "cpl");
  TXmlNode folder = MyXmlUtil::AddListChild(list);
  MyXmlUtil::AddChild(folder, "cp", "/srv/store");
  TXmlNode item = MyXmlUtil::AddListChild(MyXmlUtil::AddChild(folder, "cbl"));
  MyXmlUtil::AddChild(item, "bp", "/home/a");
  MyXmlUtil::AddListChild(list); // a folder without a path is skipped

  TMyCloudInfo info;
  TRecordedRows rows;
  Restart(info, rows);
  EXPECT_EQ(rows.Rows, (TList{"+/srv/store"}));
  TCloudBackupPathInfo expected;
  expected.BackupPath = "/home/a";
  // The item has no owner element, so it is listed under the empty owner ID.
  EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudOwnerBackupPathList(info, "/srv/store", ""),
            (TCloudBackupPathList{expected}));
  EXPECT_FALSE(info.getHasMobile());
}

} // namespace
} // namespace vm
