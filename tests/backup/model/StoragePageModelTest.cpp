// The Storage page's rows as the storage operations leave them: the two top
// rows, the entries below them with their sizes and icons, and the Storage
// page button.

#include "tests/backup/model/BackupTestSupport.h"

#include "foundation/MyIconUtil.h"
#include "foundation/MySize.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace test;
using TList = std::vector<std::string>;

// Icons by path, so the rows show which icon they asked for.
class TPathIcons final : public TIconIndexSource {
public:
  int IconByFilePath(const std::string &FilePath) override {
    return FilePath == "/home/ann/Music" ? 42 : 43;
  }
  int IconByFileExt(const std::string &) override { return 44; }
  int OwnIcon(TOwnIcon Icon) override { return 500 + MyIconUtil::getOwnIndex(Icon); }
};

class StoragePageModel : public ::testing::Test {
protected:
  StoragePageModel() : World(Folder / "MyInfo.dat") { MyIconUtil::SetSource(&Icons); }
  ~StoragePageModel() override { MyIconUtil::SetSource(nullptr); }

  TViewTree<TVstStorageData> &Tree() { return World.Roots.Views.VstStorage; }
  const TVstStorageData *Entry(const std::string &top, const std::string &key) {
    return Tree().Data(Tree().FindChild(Tree().FindChild(Tree().Root(), top), key));
  }

  TTempFolder Folder;
  TBackupWorld World;
  TPathIcons Icons;
};

TEST_F(StoragePageModel, TheTwoTopRowsComeOnceWithTheirNamesAndImages) {
  StorageApi::AddRoots();
  StorageApi::AddRoots();
  World.RunAll();
  ASSERT_EQ(TopKeys(Tree()), (TList{"MyComputer", "NetworkComputer"}));
  const TVstStorageData *mine = Tree().Data(Tree().FindChild(Tree().Root(), "MyComputer"));
  const TVstStorageData *net = Tree().Data(Tree().FindChild(Tree().Root(), "NetworkComputer"));
  EXPECT_EQ(mine->ShowName, "Backups stored on My Computer");
  EXPECT_EQ(net->ShowName, "My Backups stored on Network Computer");
  EXPECT_EQ(mine->ShowIcon, 5);
  EXPECT_EQ(net->ShowIcon, 9);
  EXPECT_EQ(mine->ItemSize, -1);
  EXPECT_EQ(mine->ItemPath, "");
  // Top rows show no size.
  EXPECT_EQ(Tree().Cell(Tree().FindChild(Tree().Root(), "MyComputer"), 1).Text, "");
}

TEST_F(StoragePageModel, TheSameEntryTwiceShowsOnceWithTheFirstSize) {
  StorageApi::AddRoots();
  StorageApi::AddMyComputer("/data/Vaultmoor.Storage/PC01", "Bob's copies", 2048);
  StorageApi::AddMyComputer("/data/Vaultmoor.Storage/PC01", "Bob again", 4096);
  World.RunAll();
  ASSERT_EQ(ChildKeys(Tree(), "MyComputer"), TList{"/data/Vaultmoor.Storage/PC01"});
  const TVstStorageData *entry = Entry("MyComputer", "/data/Vaultmoor.Storage/PC01");
  EXPECT_EQ(entry->ItemSize, 2048);
  EXPECT_EQ(entry->ShowName, "Bob's copies");
  EXPECT_EQ(entry->ItemPath, "/data/Vaultmoor.Storage/PC01");
  TViewNode *top = Tree().FindChild(Tree().Root(), "MyComputer");
  EXPECT_EQ(Tree().Cell(Tree().FindChild(top, "/data/Vaultmoor.Storage/PC01"), 1).Text,
            MySize::getFileSizeStr(2048));
}

TEST_F(StoragePageModel, AnEntryAddedBeforeItsTopRowIsDropped) {
  StorageApi::AddNetworkComputer("/home/ann/Music", "on Bob's Computer", 10);
  World.RunAll();
  EXPECT_TRUE(TopKeys(Tree()).empty());
  StorageApi::AddRoots();
  World.RunAll();
  EXPECT_TRUE(ChildKeys(Tree(), "NetworkComputer").empty());
}

TEST_F(StoragePageModel, CopiesHeldHereShowTheNetworkComputerAndBackupsElsewhereTheirPathsIcon) {
  StorageApi::AddRoots();
  StorageApi::AddMyComputer("/data/Vaultmoor.Storage/PC01", "Bob's copies", 1);
  StorageApi::AddNetworkComputer("/home/ann/Music", "on Bob's Computer", 1);
  World.RunAll();
  EXPECT_EQ(Entry("MyComputer", "/data/Vaultmoor.Storage/PC01")->ShowIcon,
            500 + MyIconUtil::getOwnIndex(TOwnIcon::NetworkPc));
  EXPECT_EQ(Entry("NetworkComputer", "/home/ann/Music")->ShowIcon, 42);
}

TEST_F(StoragePageModel, ACopyHeldHereShowsTheStoragePageButton) {
  int shown = 0;
  World.Roots.Views.ShowStorageBtn = [&shown] { ++shown; };
  StorageApi::AddRoots();
  StorageApi::AddNetworkComputer("/home/ann/Music", "on Bob's Computer", 1);
  World.RunAll();
  EXPECT_EQ(shown, 0);
  StorageApi::AddMyComputer("/data/Vaultmoor.Storage/PC01", "Bob's copies", 1);
  World.RunAll();
  EXPECT_EQ(shown, 1);
  // Without a window to tell, the change does nothing.
  World.Roots.Views.ShowStorageBtn = nullptr;
  StorageApi::AddMyComputer("/data/Vaultmoor.Storage/PC02", "Cy's copies", 1);
  World.RunAll();
  EXPECT_EQ(shown, 1);
}

} // namespace
} // namespace vm
