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
  // One known folder gets 42 and other paths get 43, so a row that asked with its key instead of
  // its folder can be told apart.
  int IconByFilePath(const std::string &FilePath) override {
    return FilePath == "/home/ann/Music" ? 42 : 43;
  }
  // A value that no test expects: a row that asked by extension would fail its icon check.
  int IconByFileExt(const std::string &) override { return 44; }
  // The offset of 500 keeps the program's own icons apart from the 42, 43 and 44 above.
  int OwnIcon(TOwnIcon Icon) override { return 500 + MyIconUtil::getOwnIndex(Icon); }
};

// Gives each test a fresh world in its own folder. Operations are called first, World.RunAll then
// carries them out, and the tree is read after that.
class StoragePageModel : public ::testing::Test {
protected:
  // The source is handed over as a plain pointer in the constructor body, when Icons has already
  // been built.
  StoragePageModel() : World(Folder / "MyInfo.dat") { MyIconUtil::SetSource(&Icons); }
  // Icons is destroyed right after this body, so the pointer has to be withdrawn here or later
  // tests would be left with a dangling one.
  ~StoragePageModel() override { MyIconUtil::SetSource(nullptr); }

  TViewTree<TVstStorageData> &Tree() { return World.Roots.Views.VstStorage; }
  // Looks for the key among the children of one top row, because the same key could stand below
  // either of them.
  const TVstStorageData *Entry(const std::string &top, const std::string &key) {
    return Tree().Data(Tree().FindChild(Tree().FindChild(Tree().Root(), top), key));
  }

  // Declared before World, which keeps its store file in this folder. Members are destroyed in
  // reverse order, so the world goes before the folder.
  TTempFolder Folder;
  TBackupWorld World;
  TPathIcons Icons;
};

TEST_F(StoragePageModel, TheTwoTopRowsComeOnceWithTheirNamesAndImages) {
  StorageApi::AddRoots();
  // The second call must find the rows already there; otherwise the key list below would name both
  // twice.
  StorageApi::AddRoots();
  World.RunAll();
  ASSERT_EQ(TopKeys(Tree()), (TList{"MyComputer", "NetworkComputer"}));
  const TVstStorageData *mine = Tree().Data(Tree().FindChild(Tree().Root(), "MyComputer"));
  const TVstStorageData *net = Tree().Data(Tree().FindChild(Tree().Root(), "NetworkComputer"));
  EXPECT_EQ(mine->ShowName, "Backups stored on My Computer");
  EXPECT_EQ(net->ShowName, "My Backups stored on Network Computer");
  EXPECT_EQ(mine->ShowIcon, 5);
  EXPECT_EQ(net->ShowIcon, 9);
  // A size of -1 marks a row that has none, and the size cell then stays empty.
  EXPECT_EQ(mine->ItemSize, -1);
  EXPECT_EQ(mine->ItemPath, "");
  // Top rows show no size.
  EXPECT_EQ(Tree().Cell(Tree().FindChild(Tree().Root(), "MyComputer"), 1).Text, "");
}

// A copy held here, counted by the entry of its folder.
TStorageCopy HeldHere(const std::string &folder, const std::string &name, const std::string &des,
                      const std::string &path, int64_t size) {
  // The folder is given twice, first as the key of the entry and then as the path it opens. The
  // pair of destination and path identifies the copy within the entry: repeating the pair replaces
  // the copy, and another pair adds one.
  return {folder, folder, name, {des, path}, size};
}

// This computer's backup of a path, kept on Bob's computer.
TStorageCopy Elsewhere(const std::string &path, int64_t size) {
  // The bare path is both the key and the path to open here. The destination begins with the name
  // of the computer that holds the copy.
  return {path, path, "on Bob's Computer", {"PCBOB002:/srv", path}, size};
}

// These two folders serve as the keys of two entries, and the destinations below can be counted
// under either of them.
constexpr const char *Bob = "/data/Vaultmoor.Storage/PC01";
constexpr const char *Cy = "/data/Vaultmoor.Storage/PC02";
// The part before the colon is the computer's identifier, which is what RenamePc looks for.
constexpr const char *Here = "PCANN001:/data/Vaultmoor.Storage";
// Has no computer in front, so renaming a computer leaves copies on this destination alone.
constexpr const char *Usb = "/media/usb";

// What the operations leave below "Backups stored on My Computer", as
// "key | name | size" in row order.
struct TEntryCase {
  const char *What;
  // The steps run in order and form one history. They capture nothing, so a row holds no state of
  // its own.
  std::vector<std::function<void()>> Steps;
  TList Entries;
};

// The size of an entry is worked out from the copies it counts at that moment. A copy announced
// with 2048 and again with 4096 gives 4096, not 6144; sizes of -1 and 500 give 500. Taking a copy
// out needs the right top row, entry, destination and path together, and an entry left without
// copies disappears. After RemoveDes for Here, Cy's entry keeps the 3 bytes counted on the other
// destination.
TEST_F(StoragePageModel, AnEntryShowsTheSumOfItsCopiesAsTheyAreNow) {
  const TEntryCase cases[] = {
      {"a copy announced again has its new size and the entry the new name",
       {[] { StorageApi::AddMyComputer(HeldHere(Bob, "Bob's Backups", Here, "/a", 2048)); },
        [] { StorageApi::AddMyComputer(HeldHere(Bob, "Robert's Backups", Here, "/a", 4096)); }},
       {std::string(Bob) + " | Robert's Backups | 4096"}},
      {"the copies of one entry add up",
       {[] { StorageApi::AddMyComputer(HeldHere(Bob, "Bob's Backups", Here, "/a", 1000)); },
        [] { StorageApi::AddMyComputer(HeldHere(Bob, "Bob's Backups", Here, "/b", 500)); }},
       {std::string(Bob) + " | Bob's Backups | 1500"}},
      {"an unknown size counts as nothing",
       {[] { StorageApi::AddMyComputer(HeldHere(Bob, "Bob's Backups", Here, "/a", -1)); },
        [] { StorageApi::AddMyComputer(HeldHere(Bob, "Bob's Backups", Here, "/b", 500)); }},
       {std::string(Bob) + " | Bob's Backups | 500"}},
      {"a copy taken out leaves the others",
       {[] { StorageApi::AddMyComputer(HeldHere(Bob, "Bob's Backups", Here, "/a", 1000)); },
        [] { StorageApi::AddMyComputer(HeldHere(Bob, "Bob's Backups", Here, "/b", 500)); },
        [] { StorageApi::RemoveCopy(StorageRoot::MyComputer, Bob, {Here, "/a"}); }},
       {std::string(Bob) + " | Bob's Backups | 500"}},
      {"the entry goes with its last copy",
       {[] { StorageApi::AddMyComputer(HeldHere(Bob, "Bob's Backups", Here, "/a", 1000)); },
        [] { StorageApi::AddMyComputer(HeldHere(Cy, "Cy's Backups", Here, "/a", 7)); },
        [] { StorageApi::RemoveCopy(StorageRoot::MyComputer, Bob, {Here, "/a"}); }},
       {std::string(Cy) + " | Cy's Backups | 7"}},
      {"a copy that is not counted, or not there, changes nothing",
       {[] { StorageApi::AddMyComputer(HeldHere(Bob, "Bob's Backups", Here, "/a", 1000)); },
        [] { StorageApi::RemoveCopy(StorageRoot::MyComputer, Bob, {Usb, "/a"}); },
        [] { StorageApi::RemoveCopy(StorageRoot::MyComputer, Cy, {Here, "/a"}); },
        [] { StorageApi::RemoveCopy(StorageRoot::NetworkComputer, Bob, {Here, "/a"}); }},
       {std::string(Bob) + " | Bob's Backups | 1000"}},
      {"a destination's copies go from every entry, the others stay",
       {[] { StorageApi::AddMyComputer(HeldHere(Bob, "Bob's Backups", Here, "/a", 1000)); },
        [] { StorageApi::AddMyComputer(HeldHere(Usb, "My Local Backups", Usb, "/a", 30)); },
        [] { StorageApi::AddMyComputer(HeldHere(Cy, "Cy's Backups", Here, "/c", 7)); },
        [] { StorageApi::AddMyComputer(HeldHere(Cy, "Cy's Backups", Usb, "/d", 3)); },
        [] { StorageApi::RemoveDes(StorageRoot::MyComputer, Here); }},
       {std::string(Usb) + " | My Local Backups | 30", std::string(Cy) + " | Cy's Backups | 3"}},
      {"a computer's new name reaches the entries counting copies on it only",
       {[] { StorageApi::AddMyComputer(HeldHere(Bob, "Bob's", "PCANN001:/srv", "/a", 1)); },
        [] { StorageApi::AddMyComputer(HeldHere(Cy, "Cy's Backups", Here, "/b", 2)); },
        [] { StorageApi::AddMyComputer(HeldHere(Usb, "My Local Backups", Usb, "/a", 4)); },
        [] { StorageApi::RenamePc(StorageRoot::MyComputer, "PCANN001", "Ann's"); },
        [] { StorageApi::RenamePc(StorageRoot::MyComputer, "PCBOB002", "Bob's"); },
        [] { StorageApi::RenamePc(StorageRoot::NetworkComputer, "PCANN001", "Elsewhere"); }},
       {std::string(Bob) + " | Ann's | 1", std::string(Cy) + " | Ann's | 2",
        std::string(Usb) + " | My Local Backups | 4"}},
  };
  for (const TEntryCase &c : cases) {
    SCOPED_TRACE(c.What);
    // The cases share one world, so the rows of the previous case are taken out first. The top
    // rows have to be back before the steps run, because an entry without its top row is dropped.
    Tree().ClearChildren(Tree().Root());
    StorageApi::AddRoots();
    for (const auto &step : c.Steps)
      step();
    World.RunAll();
    TList entries;
    // Just the rows below MyComputer are compared. Steps aimed at NetworkComputer are there to
    // show that they do not reach these rows.
    TViewNode *top = Tree().FindChild(Tree().Root(), StorageRoot::MyComputer);
    for (int row = 0; row < top->ChildCount(); ++row) {
      const TVstStorageData &d = *Tree().Data(top->Child(row));
      entries.push_back(d.ItemID + " | " + d.ShowName + " | " + std::to_string(d.ItemSize));
      // The cell must agree with the summed size, so a row whose data changed while its text
      // stayed behind would be caught.
      EXPECT_EQ(Tree().Cell(top->Child(row), 1).Text, MySize::getFileSizeStr(d.ItemSize));
    }
    EXPECT_EQ(entries, c.Entries);
  }
}

// The key starts with the computer and the path to open does not. ItemPath, the icon and the hint
// all have to come from the path; asking with the key would give icon 43.
TEST_F(StoragePageModel, AnEntryOpensTheFolderItWasMadeFor) {
  StorageApi::AddRoots();
  StorageApi::AddNetworkComputer({"PCBOB002:/home/ann/Music", "/home/ann/Music",
                                  "on Bob's Computer", {"PCBOB002:/srv", "/home/ann/Music"}, 5});
  World.RunAll();
  const TVstStorageData *entry = Entry("NetworkComputer", "PCBOB002:/home/ann/Music");
  // Ends the test before the pointer is used if the entry was not made.
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->ItemPath, "/home/ann/Music");
  EXPECT_EQ(entry->ShowIcon, 42) << "the icon of the folder it opens";
  TViewNode *top = Tree().FindChild(Tree().Root(), "NetworkComputer");
  EXPECT_EQ(Tree().Cell(top->FindChild("PCBOB002:/home/ann/Music"), 0).Hint, "/home/ann/Music")
      << "and names it in its hint";
  EXPECT_EQ(Tree().Cell(top, 0).Hint, "") << "a top row opens no folder";
}

// The early entry is not kept for later: adding the top rows afterwards does not bring it back.
// Callers have to add the roots first.
TEST_F(StoragePageModel, AnEntryAddedBeforeItsTopRowIsDropped) {
  StorageApi::AddNetworkComputer(Elsewhere("/home/ann/Music", 10));
  World.RunAll();
  EXPECT_TRUE(TopKeys(Tree()).empty());
  StorageApi::AddRoots();
  World.RunAll();
  EXPECT_TRUE(ChildKeys(Tree(), "NetworkComputer").empty());
}

// Both entries have a folder, but they choose their icons differently. The one below MyComputer
// takes the program's own network icon, and the one below NetworkComputer asks for the icon of its
// path.
TEST_F(StoragePageModel, CopiesHeldHereShowTheNetworkComputerAndBackupsElsewhereTheirPathsIcon) {
  StorageApi::AddRoots();
  StorageApi::AddMyComputer(HeldHere(Bob, "Bob's Backups", Here, "/a", 1));
  StorageApi::AddNetworkComputer(Elsewhere("/home/ann/Music", 1));
  World.RunAll();
  EXPECT_EQ(Entry("MyComputer", "/data/Vaultmoor.Storage/PC01")->ShowIcon,
            500 + MyIconUtil::getOwnIndex(TOwnIcon::NetworkPc));
  EXPECT_EQ(Entry("NetworkComputer", "/home/ann/Music")->ShowIcon, 42);
}

TEST_F(StoragePageModel, ACopyHeldHereShowsTheStoragePageButton) {
  int shown = 0;
  // The lambda refers to a local variable, while World outlives this function. It is replaced by
  // nullptr before the test returns.
  World.Roots.Views.ShowStorageBtn = [&shown] { ++shown; };
  StorageApi::AddRoots();
  // A backup kept on another computer must not bring up the button, so the count stays 0 after
  // this one.
  StorageApi::AddNetworkComputer(Elsewhere("/home/ann/Music", 1));
  World.RunAll();
  EXPECT_EQ(shown, 0);
  StorageApi::AddMyComputer(HeldHere(Bob, "Bob's Backups", Here, "/a", 1));
  World.RunAll();
  EXPECT_EQ(shown, 1);
  // Without a window to tell, the change does nothing.
  World.Roots.Views.ShowStorageBtn = nullptr;
  // The entry is added with no callback set, which has to be survived without a call. The count
  // therefore remains 1.
  StorageApi::AddMyComputer(HeldHere(Cy, "Cy's Backups", Here, "/a", 1));
  World.RunAll();
  EXPECT_EQ(shown, 1);
}

} // namespace
} // namespace vm
