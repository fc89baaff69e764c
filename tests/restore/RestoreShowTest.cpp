// The restorable-copies tree: rows, order, visibility and icons as the
// operations post them, the Owner Filter and its owner list, the Storage
// page rows, the store text of local copies, and the removal of a local
// copy's folders on a real destination.

#include "restore/RestoreShowApi.h"
#include "restore/RestoreShowLinks.h"

#include "backup/engine/BackupCopyRemove.h"
#include "backup/engine/RemoveFolderThread.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupEventInfo.h"
#include "foundation/MyString.h"
#include "tests/restore/RestoreChangeRecord.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

namespace vm {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// The ID of the computer the tests run as. The filter and TFakePcInfo both get it, and they have
// to agree: a network destination is our own when the part before its colon equals this ID.
constexpr const char *MyPcID = "PCANN001";

class TFakePcInfo final : public TNetPcInfoReader {
public:
  // A computer without an entry is named by its ID. PCDAN004 has none, yet rows show "Dan",
  // because an owner's name comes with the copy and only a destination's name is looked up here.
  std::map<std::string, std::string> Names{{"PCBOB002", "Bob's Desktop"},
                                           {"PCCAT003", "Cat's Laptop"}};
  // A computer without an entry counts as being on the LAN. PCCAT003 is the one exception, which
  // is why its destinations get icon 12 where those of PCBOB002 get icon 11.
  std::map<std::string, bool> IsLan{{"PCCAT003", false}};

  std::string ReadName(const std::string &PcID) override {
    auto found = Names.find(PcID);
    return found == Names.end() ? PcID : found->second;
  }
  bool ReadIsLanPc(const std::string &PcID) override {
    auto found = IsLan.find(PcID);
    return found == IsLan.end() || found->second;
  }
  bool ReadIsIos(const std::string &) override { return false; }
  bool ReadIsMac(const std::string &) override { return false; }
  std::string ReadMyPcID() override { return MyPcID; }
};

// Writes each call down as a line of text. Additions and removals share one list, so a test that
// wants only one kind clears Rows in between.
class TRecordingStoragePage final : public TRestoreStoragePage {
public:
  Texts Rows;
  // Gets one entry for each addition and none for a removal, and clearing Rows leaves it alone.
  // Its indexes therefore need not match those of Rows; tests look at the last entry.
  std::vector<bool> Incomplete;
  // "entry | name | copy's destination and path | size"
  void AddMyComputer(const TStorageCopy &Copy) override {
    Incomplete.push_back(Copy.IsIncomplete);
    Rows.push_back(Copy.ChildItemID + " | " + Copy.ShowName + " | " + Copy.Key.DesItemID + " " +
                   Copy.Key.BackupPath + " | " + std::to_string(Copy.Size));
  }
  void RemoveMyComputerCopy(const std::string &ChildItemID, const TStorageCopyKey &Key) override {
    Rows.push_back("remove " + ChildItemID + " | " + Key.DesItemID + " " + Key.BackupPath);
  }
  void RemoveMyComputerDes(const std::string &DesItemID) override {
    Rows.push_back("remove all " + DesItemID);
  }
};

// Removes at once, as the storage service's removal worker removes each
// entry it is given.
class TRemovingAtOnce final : public TRestoreFolderRemoval {
public:
  Texts Removed;
  void AddRemovePath(const std::string &RootFolder, const std::string &Path) override {
    Removed.push_back(Path);
    std::error_code error;
    // symlink_status looks at the link itself, so a link to a folder is passed on as something
    // that is not a folder, and the removal does not walk into its target. The same holds for a
    // path that does not exist.
    TRemoveFolderInfo info{RootFolder, Path, !fs::is_directory(fs::symlink_status(Path, error))};
    TRemoveFolderHandle(std::move(info)).Update();
  }
};

class TListedStorageFolders final : public TStorageFolderReader {
public:
  // The one folder of this computer that counts as a storage folder. A copy announced under
  // PCANN001 with another path, such as /srv/Other, is not stored here for the Storage page.
  Texts Folders{"/srv/Storage"};
  bool ReadIsStorageFolder(const std::string &CloudPath) override {
    return std::find(Folders.begin(), Folders.end(), CloudPath) != Folders.end();
  }
};

// Members are built in the order they are declared, and that order matters: Views needs PcFilter,
// and Ops needs everything above it. The filter starts out hiding the copies of other owners, so
// tests that want those shown switch it to AllPc. Changes are in place when a call returns, and
// the tests read the tree without waiting.
class RestoreShow : public ::testing::Test {
protected:
  TRestorePcFilterInfo PcFilter{MyPcID};
  TMyRestoreFaceInfo Views{PcFilter};
  test::TRunningRestoreChanges Post;
  TFakePcInfo PcInfo;
  TRecordingStoragePage StoragePage;
  TRemovingAtOnce Removal;
  TListedStorageFolders StorageFolders;
  TRestoreShowOps Ops{Views, Post, PcInfo, StoragePage, Removal, StorageFolders};

  // Without an owner the copy belongs to this computer, with the same text as ID and as name. The
  // 3 files and the size 3000 come back in the expected tree lines and Storage rows.
  static TRestoreAddParams Copy(std::string DesItemID, std::string BackupPath,
                                std::string OwnerID = RestoreShowMyComputer,
                                std::string OwnerName = RestoreShowMyComputer) {
    TRestoreAddParams params;
    params.DesItemID = std::move(DesItemID);
    params.BackupPath = std::move(BackupPath);
    params.OwnerID = std::move(OwnerID);
    params.OwnerName = std::move(OwnerName);
    params.FileCount = 3;
    params.ItemSize = 3000;
    return params;
  }

  // One line per row: type, names, icon and whether it shows; copies
  // indented, with owner and file count.
  Texts Dump() const {
    // The tree has two levels, destinations and the copies under them, so two loops see every row.
    // Hidden rows are listed as well, which lets a test tell a hidden row from a missing one.
    Texts lines;
    const auto &tree = Views.VstRestoreShow;
    const TViewNode *root = tree.Root();
    for (int row = 0; row < root->ChildCount(); ++row) {
      const TViewNode *des = root->Child(row);
      const TVstRestoreData &d = *tree.Data(des);
      lines.push_back(d.NodeType + " " + d.MainName + " " + d.DesName + " " +
                      std::to_string(d.MainIcon) + (d.IsVisible ? " shown" : " hidden") +
                      (d.IsExpanded ? " open" : ""));
      for (int child = 0; child < des->ChildCount(); ++child) {
        const TVstRestoreData &c = *tree.Data(des->Child(child));
        lines.push_back("  " + c.NodeType + " " + c.ItemID + " " + c.OwnerID + "/" + c.OwnerName +
                        " " + std::to_string(c.FileCount) + (c.IsVisible ? " shown" : " hidden"));
      }
    }
    return lines;
  }
};

TEST_F(RestoreShow, ACopyAddedTwiceIsOneRowWithTheSecondValues) {
  RestoreDesAppApi::AddLocalItem(Ops, "/media/usb");
  RestoreDesAppApi::AddNetworkItem(Ops, "PCBOB002:/srv/Storage");
  // The second round repeats both adds with the count 7. Each must find its row by destination,
  // path and owner and overwrite it, so no row with the count 3 is left.
  for (int count : {3, 7}) {
    TRestoreAddParams local = Copy("/media/usb", "/home/ann/Docs");
    local.FileCount = count;
    RestoreItemAppApi::AddLocalItem(Ops, local);
    PcFilter.SetRestorePcFilter(RestorePcFilter::AllPc);
    // The owner's name carries the count, so it changes as well, from "Dan 3" to "Dan 7". In the
    // expected line "Dan 7 7" the first 7 belongs to the name and the second is the file count.
    TRestoreAddParams network = Copy("PCBOB002:/srv/Storage", "/home/ann/Music", "PCDAN004",
                                     "Dan " + std::to_string(count));
    network.FileCount = count;
    RestoreItemAppApi::AddNetworkItem(Ops, network);
  }
  EXPECT_EQ(Dump(), (Texts{
                        "LocalDes My Computer ( /media/usb ) 9 shown open",
                        "  LocalRestore /home/ann/Docs My Computer/My Computer 7 shown",
                        "NetworkDes Bob's Desktop ( /srv/Storage ) 11 shown open",
                        "  NetworkRestore /home/ann/Music PCDAN004/Dan 7 7 shown",
                    }));
}

TEST_F(RestoreShow, ADestinationShowsOnlyWhileACopyUnderItShows) {
  RestoreDesAppApi::AddLocalItem(Ops, "/media/usb");
  // A new destination has no copies yet, so it starts hidden and closed. The first copy that shows
  // under it also opens it.
  EXPECT_EQ(Dump(), (Texts{"LocalDes My Computer ( /media/usb ) 9 hidden"}));
  RestoreItemAppApi::AddLocalItem(Ops, Copy("/media/usb", "/home/ann/Docs"));
  RestoreItemAppApi::AddLocalItem(Ops, Copy("/media/usb", "/home/ann/Music"));
  // A repeated add refreshes the row and keeps it shown.
  RestoreDesAppApi::AddLocalItem(Ops, "/media/usb");
  EXPECT_EQ(Dump().front(), "LocalDes My Computer ( /media/usb ) 9 shown open");
  // The network call finds the row by destination, path and owner alone, so it takes a local copy
  // out of the tree as well. One copy is still left here, and the destination stays shown.
  RestoreItemAppApi::RemoveNetworkItem(Ops, "/media/usb", "/home/ann/Docs", RestoreShowMyComputer);
  EXPECT_EQ(Dump().front(), "LocalDes My Computer ( /media/usb ) 9 shown open");
  RestoreItemAppApi::RemoveNetworkItem(Ops, "/media/usb", "/home/ann/Music", RestoreShowMyComputer);
  // Losing the last copy hides the destination but leaves it marked open.
  EXPECT_EQ(Dump(), (Texts{"LocalDes My Computer ( /media/usb ) 9 hidden open"}));
}

TEST_F(RestoreShow, ACopyUnderAnUnknownDestinationIsNeitherShownNorStored) {
  // No destination was added, so there is no row to put this copy under, and the add does not
  // create one. The two removals after it also name rows that do not exist and must pass without
  // effect.
  RestoreItemAppApi::AddLocalItem(Ops, Copy("/media/usb", "/home/ann/Docs"));
  RestoreItemAppApi::RemoveLocalItem(Ops, "/media/none", "/home/ann/Docs", RestoreShowMyComputer);
  RestoreDesAppApi::RemoveNetworkItem(Ops, "PCBOB002:/srv/Storage");
  EXPECT_TRUE(Dump().empty());
}

// The Owner Filter's verdict on a network copy, and whether its
// destination shows for it.
struct TFilterCase {
  const char *Filter;
  Texts Chosen;
  const char *OwnerID;
  // One answer for both rows: the destination holds just this copy, so it shows exactly when the
  // copy does.
  bool IsShown;
};

TEST_F(RestoreShow, TheOwnerFilterDecidesWhetherANetworkCopyAndItsDestinationShow) {
  // MyPc looks only at the computer's own ID, so choosing PCDAN004 does not help in the second
  // case. GroupPc looks at the chosen list: PCDAN004 shows when it is in the list and stays hidden
  // when only this computer is.
  const TFilterCase cases[] = {
      {RestorePcFilter::MyPc, {}, MyPcID, true},
      {RestorePcFilter::MyPc, {"PCDAN004"}, "PCDAN004", false},
      {RestorePcFilter::AllPc, {}, "PCDAN004", true},
      {RestorePcFilter::GroupPc, {"PCDAN004"}, "PCDAN004", true},
      {RestorePcFilter::GroupPc, {MyPcID}, "PCDAN004", false},
  };
  for (const TFilterCase &c : cases) {
    SCOPED_TRACE(std::string(c.Filter) + " " + c.OwnerID);
    // Every case gets its own filter and tree, because a row left by an earlier case could keep
    // the destination shown. The filter is set before the adds, since a row's visibility is worked
    // out when it is added.
    TRestorePcFilterInfo filter(MyPcID);
    TMyRestoreFaceInfo views(filter);
    TRestoreShowOps ops{views, Post, PcInfo, StoragePage, Removal, StorageFolders};
    filter.SetRestorePcFilter(c.Filter);
    filter.SetSelectItemList(c.Chosen);
    RestoreDesAppApi::AddNetworkItem(ops, "PCBOB002:/srv/Storage");
    RestoreItemAppApi::AddNetworkItem(ops, Copy("PCBOB002:/srv/Storage", "/a.txt", c.OwnerID, "X"));
    const TViewNode *des = views.FindDes("PCBOB002:/srv/Storage");
    const TViewNode *copy = views.FindCopy(des, "/a.txt", c.OwnerID);
    // A copy that the filter hides still has its row, so it has to be found in every case.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(views.VstRestoreShow.Data(copy)->IsVisible, c.IsShown);
    EXPECT_EQ(views.VstRestoreShow.Data(des)->IsVisible, c.IsShown);
  }
}

TEST_F(RestoreShow, AFilterHiddenCopyLeavesItsDestinationHiddenUntilTheFilterShowsIt) {
  RestoreDesAppApi::AddNetworkItem(Ops, "PCBOB002:/srv/Storage");
  RestoreItemAppApi::AddNetworkItem(Ops,
                                    Copy("PCBOB002:/srv/Storage", "/home/dan", "PCDAN004", "Dan"));
  EXPECT_EQ(Dump(), (Texts{"NetworkDes Bob's Desktop ( /srv/Storage ) 11 hidden",
                           "  NetworkRestore /home/dan PCDAN004/Dan 3 hidden"}));
  PcFilter.SetRestorePcFilter(RestorePcFilter::AllPc);
  // Goes over the rows already in the tree with the new filter. The destination follows its copy:
  // it becomes visible and is opened, just as when a visible copy is added.
  Views.RefreshRestoreShowNode();
  EXPECT_EQ(Dump(), (Texts{"NetworkDes Bob's Desktop ( /srv/Storage ) 11 shown open",
                           "  NetworkRestore /home/dan PCDAN004/Dan 3 shown"}));
}

TEST_F(RestoreShow, ALocalDestinationIsNamedByItsPathTextAlone) {
  // Only two slashes or backslashes at the very start make a path a network shared folder with
  // icon 10. The doubled slash inside "/srv//share" does not count. The text decides, so none of
  // these places has to exist.
  const std::pair<const char *, const char *> cases[] = {
      {"\\\\server\\share", "LocalDes Network shared folder ( \\\\server\\share ) 10 hidden"},
      {"//server/share", "LocalDes Network shared folder ( //server/share ) 10 hidden"},
      {"/media/usb", "LocalDes My Computer ( /media/usb ) 9 hidden"},
      {"/srv//share", "LocalDes My Computer ( /srv//share ) 9 hidden"},
  };
  for (const auto &[path, line] : cases) {
    TRestorePcFilterInfo filter(MyPcID);
    TMyRestoreFaceInfo views(filter);
    TRestoreShowOps ops{views, Post, PcInfo, StoragePage, Removal, StorageFolders};
    RestoreDesAppApi::AddLocalItem(ops, path);
    const TVstRestoreData &d = *views.VstRestoreShow.Data(views.FindDes(path));
    EXPECT_EQ(d.NodeType + " " + d.MainName + " " + d.DesName + " " + std::to_string(d.MainIcon) +
                  (d.IsVisible ? " shown" : " hidden"),
              line);
  }
}

// The adds alternate between network and local. A new local row goes behind the last local one and
// before the first network one, so /media/disk lands second although it came last, and Cat stays
// ahead of Bob.
TEST_F(RestoreShow, LocalDestinationsGoBeforeNetworkOnesInTheOrderAdded) {
  RestoreDesAppApi::AddNetworkItem(Ops, "PCCAT003:/srv/Storage");
  RestoreDesAppApi::AddLocalItem(Ops, "/media/usb");
  RestoreDesAppApi::AddNetworkItem(Ops, "PCBOB002:/srv/Storage");
  RestoreDesAppApi::AddLocalItem(Ops, "/media/disk");
  EXPECT_EQ(Dump(), (Texts{
                        "LocalDes My Computer ( /media/usb ) 9 hidden",
                        "LocalDes My Computer ( /media/disk ) 9 hidden",
                        "NetworkDes Cat's Laptop ( /srv/Storage ) 12 hidden",
                        "NetworkDes Bob's Desktop ( /srv/Storage ) 11 hidden",
                    }));
}

TEST_F(RestoreShow, AComputerGoingOfflineTakesOnlyItsDestinations) {
  PcFilter.SetRestorePcFilter(RestorePcFilter::AllPc);
  RestoreDesAppApi::AddLocalItem(Ops, "/media/usb");
  RestoreDesAppApi::AddNetworkItem(Ops, "PCBOB002:/srv/Storage");
  RestoreDesAppApi::AddNetworkItem(Ops, "PCCAT003:/srv/Storage");
  // A second destination of the same computer under another path. Both have to go, so the match is
  // on the computer's ID and not on one full destination ID.
  RestoreDesAppApi::AddNetworkItem(Ops, "PCBOB002:/data/Other");
  // A local folder whose path looks like a network ID stays.
  RestoreDesAppApi::AddLocalItem(Ops, "PCBOB002:/x");
  RestoreItemAppApi::AddNetworkItem(Ops, Copy("PCBOB002:/srv/Storage", "/a", "PCDAN004", "Dan"));
  // The destination with a copy under it goes together with that copy. The local row "PCBOB002:/x"
  // stays because the kind of row is looked at too, not only the text before the colon.
  RestoreDesAppApi::SetPcOffline(Ops, "PCBOB002");
  EXPECT_EQ(Dump(), (Texts{
                        "LocalDes My Computer ( /media/usb ) 9 hidden",
                        "LocalDes My Computer ( PCBOB002:/x ) 9 hidden",
                        "NetworkDes Cat's Laptop ( /srv/Storage ) 12 hidden",
                    }));
}

// Which announced copies list a Storage page row of backups stored here.
struct TStorageCase {
  const char *DesItemID;
  const char *OwnerID;
  // The line the Storage page should get, or nothing when the copy must not be listed there.
  std::optional<std::string> Row;
};

TEST_F(RestoreShow, OnlyACopyInOneOfOurStorageFoldersIsListedAsStoredHere) {
  // The entry is the storage folder joined with the owner's ID, as in /srv/Storage/PCDAN004. That
  // needs a destination on this computer, a folder that is one of its storage folders, and an
  // owner ID that is a plain folder name. "../../etc" and ".." would lead out of the storage
  // folder, and an empty ID would name the storage folder itself.
  const TStorageCase cases[] = {
      {"PCANN001:/srv/Storage", "PCDAN004",
       "/srv/Storage/PCDAN004 | Dan's Backups | PCANN001:/srv/Storage /home/dan | 3000"},
      {"PCBOB002:/srv/Storage", "PCDAN004", std::nullopt},
      {"PCANN001:/srv/Other", "PCDAN004", std::nullopt},
      {"PCANN001:/srv/Storage", "../../etc", std::nullopt},
      {"PCANN001:/srv/Storage", "..", std::nullopt},
      {"PCANN001:/srv/Storage", "", std::nullopt},
  };
  for (const TStorageCase &c : cases) {
    SCOPED_TRACE(std::string(c.DesItemID) + " " + c.OwnerID);
    // All cases share one tree and one page, so the rows of the case before have to go first.
    StoragePage.Rows.clear();
    RestoreDesAppApi::AddNetworkItem(Ops, c.DesItemID);
    RestoreItemAppApi::AddNetworkItem(Ops, Copy(c.DesItemID, "/home/dan", c.OwnerID, "Dan"));
    EXPECT_EQ(StoragePage.Rows, c.Row ? Texts{*c.Row} : Texts{});
  }
}

// What a removal takes from the Storage page: the copy from the entry it
// was counted in, or all a destination holds.
struct TStorageRemovalCase {
  const char *What;
  // Takes the operations as an argument, so each case in the table can hold its own call and the
  // loop can run it after setting up the copies.
  std::function<void(const TRestoreShowOps &)> Remove;
  Texts Rows;
};

TEST_F(RestoreShow, ACopyOrDestinationThatGoesLeavesTheStoragePageEntriesItWasCountedIn) {
  // A local copy is counted under its destination, and forgetting it gives the same line as
  // deleting it. A copy in our storage folder is counted under the owner's folder. Removing a
  // whole destination gives a single "remove all" line, not one for each copy. What lies on
  // another computer was never counted, so removing it tells the page nothing.
  const TStorageRemovalCase cases[] = {
      {"a local copy forgotten",
       [](const TRestoreShowOps &ops) {
         RestoreItemAppApi::ForgetLocalItem(ops, "/media/usb", "/home/ann/a",
                                            RestoreShowMyComputer);
       },
       {"remove /media/usb | /media/usb /home/ann/a"}},
      {"a local copy deleted",
       [](const TRestoreShowOps &ops) {
         RestoreItemAppApi::RemoveLocalItem(ops, "/media/usb", "/home/ann/a",
                                            RestoreShowMyComputer);
       },
       {"remove /media/usb | /media/usb /home/ann/a"}},
      {"a local destination",
       [](const TRestoreShowOps &ops) { RestoreDesAppApi::RemoveLocalItem(ops, "/media/usb"); },
       {"remove all /media/usb"}},
      {"a copy in our storage folder",
       [](const TRestoreShowOps &ops) {
         RestoreItemAppApi::RemoveNetworkItem(ops, "PCANN001:/srv/Storage", "/home/dan",
                                              "PCDAN004");
       },
       {"remove /srv/Storage/PCDAN004 | PCANN001:/srv/Storage /home/dan"}},
      {"a copy on another computer",
       [](const TRestoreShowOps &ops) {
         RestoreItemAppApi::RemoveNetworkItem(ops, "PCBOB002:/srv/Storage", "/home/dan",
                                              "PCDAN004");
       },
       {}},
      {"our storage folder",
       [](const TRestoreShowOps &ops) {
         RestoreDesAppApi::RemoveNetworkItem(ops, "PCANN001:/srv/Storage");
       },
       {"remove all PCANN001:/srv/Storage"}},
      {"another computer's storage folder",
       [](const TRestoreShowOps &ops) {
         RestoreDesAppApi::RemoveNetworkItem(ops, "PCBOB002:/srv/Storage");
       },
       {}},
  };
  RestoreDesAppApi::AddLocalItem(Ops, "/media/usb");
  RestoreDesAppApi::AddNetworkItem(Ops, "PCANN001:/srv/Storage");
  RestoreDesAppApi::AddNetworkItem(Ops, "PCBOB002:/srv/Storage");
  // The destinations are added once, before the loop, and some cases remove them. Later rounds
  // still expect the Storage rows of copies at those places, so the page hears of a copy even when
  // the tree has no destination row for it.
  for (const TStorageRemovalCase &c : cases) {
    SCOPED_TRACE(c.What);
    StoragePage.Rows.clear();
    RestoreItemAppApi::AddLocalItem(Ops, Copy("/media/usb", "/home/ann/a"));
    for (const char *des : {"PCANN001:/srv/Storage", "PCBOB002:/srv/Storage"})
      RestoreItemAppApi::AddNetworkItem(Ops, Copy(des, "/home/dan", "PCDAN004", "Dan"));
    // The removal names each copy as its announcement did.
    ASSERT_EQ(StoragePage.Rows,
              (Texts{"/media/usb | My Local Backups | /media/usb /home/ann/a | 3000",
                     "/srv/Storage/PCDAN004 | Dan's Backups | PCANN001:/srv/Storage /home/dan | "
                     "3000"}));
    StoragePage.Rows.clear();
    c.Remove(Ops);
    EXPECT_EQ(StoragePage.Rows, c.Rows);
  }
}

TEST_F(RestoreShow, AnOwnerAnnouncedTwiceIsOneRowWithTheLaterNameTickedWhenChosen) {
  // The choice is made before PCDAN004 is known. The tick is set when the owner's row is made,
  // whether or not the filter is using the chosen list.
  PcFilter.SetSelectItemList({"PCDAN004"});
  RestoreDesAppApi::AddNetworkItem(Ops, "PCBOB002:/srv/Storage");
  RestoreItemAppApi::AddNetworkItem(Ops, Copy("PCBOB002:/srv/Storage", "/a", "PCDAN004", "Dan"));
  RestoreItemAppApi::AddNetworkItem(Ops, Copy("PCBOB002:/srv/Storage", "/b", "PCEVE005", "Eve"));
  // The same ID under a new name. The row keeps its first place and takes the name "Daniel". The
  // owner list fills from these announcements even though the filter hides the copies themselves.
  RestoreItemAppApi::AddNetworkItem(Ops, Copy("PCBOB002:/srv/Storage", "/c", "PCDAN004", "Daniel"));
  Texts owners;
  const auto &list = PcFilter.VstGroupPc;
  for (int row = 0; row < list.Root()->ChildCount(); ++row) {
    const TRestorePcFilterData &d = *list.Data(list.Root()->Child(row));
    owners.push_back(d.PcID + " " + d.PcName + " " + std::to_string(d.MainIcon) +
                     (d.IsChecked ? " ticked" : ""));
  }
  EXPECT_EQ(owners, (Texts{"PCDAN004 Daniel 1 ticked", "PCEVE005 Eve 1"}));
}

TEST_F(RestoreShow, TheHintOfACopyRowNamesItsStorageAndItsOptions) {
  RestoreDesAppApi::AddLocalItem(Ops, "/media/usb");
  TRestoreAddParams folder = Copy("/media/usb", "/home/ann/Docs");
  // Large enough to need a thousands separator: the hint shows it as "12,345".
  folder.FileCount = 12345;
  folder.IsEncrypted = true;
  RestoreItemAppApi::AddLocalItem(Ops, folder);
  TRestoreAddParams file = Copy("/media/usb", "/home/ann/a.txt");
  // The hint of a single file has no line for the number of files, although this copy also carries
  // the count 3.
  file.IsFile = true;
  file.IsSaveDeleted = true;
  RestoreItemAppApi::AddLocalItem(Ops, file);
  using H = MyHtmlHintShowStr;
  const TViewNode *des = Views.FindDes("/media/usb");
  EXPECT_EQ(RestoreFaceReadUtil::ReadHintStr(
                Views, Views.FindCopy(des, "/home/ann/Docs", RestoreShowMyComputer)),
            H::getHintRowNext("Backup Copy", "My Computer ( /home/ann/Docs )") +
                H::getHintRowNext("Storage", "My Computer( /media/usb )") +
                H::getHintRowNext("File Quantity", "12,345") +
                H::getHintRowNext("Encrypted", "Yes") +
                H::getHintRow("Keep Deleted/Replaced Files", "No"));
  EXPECT_EQ(RestoreFaceReadUtil::ReadHintStr(
                Views, Views.FindCopy(des, "/home/ann/a.txt", RestoreShowMyComputer)),
            H::getHintRowNext("Backup Copy", "My Computer ( /home/ann/a.txt )") +
                H::getHintRowNext("Storage", "My Computer( /media/usb )") +
                H::getHintRowNext("Encrypted", "No") +
                H::getHintRow("Keep Deleted/Replaced Files", "Yes"));
  // Only copies have a hint. A destination gives an empty text, and ReadIsRestoreNode tells the
  // two kinds apart.
  EXPECT_EQ(RestoreFaceReadUtil::ReadHintStr(Views, des), "");
  EXPECT_FALSE(RestoreFaceReadUtil::ReadIsRestoreNode(Views, des));
  EXPECT_TRUE(RestoreFaceReadUtil::ReadIsRestoreNode(Views, des->Child(0)));
}

// ---- a local copy's folders on a real destination
// -------------------------------------

class RestoreShowRemoval : public RestoreShow {
protected:
  RestoreShowRemoval() {
    for (const char *item : {"A", "B"}) {
      fs::create_directories(CopyOf(item) + "/sub");
      test::WriteFileText(CopyOf(item) + "/sub/f.txt", item);
      fs::create_directories(RecycleOf(item));
      test::WriteFileText(RecycleOf(item) + "/f.txt.d_1", item);
    }
    // Ops belongs to the base class and is complete by now, so the constructor can already use it.
    // Every test starts with the destination in the tree and no copies listed.
    RestoreDesAppApi::AddLocalItem(Ops, Des);
  }

  // The source path is put below the Mac_Driver folder of the destination, so /home/ann/A lies at
  // Des/Mac_Driver/home/ann/A. RecycleOf has the same layout one level down, below Recycled.
  std::string CopyOf(const std::string &Item) const { return Des + "/Mac_Driver/home/ann/" + Item; }
  std::string RecycleOf(const std::string &Item) const {
    return Des + "/Recycled/Mac_Driver/home/ann/" + Item;
  }

  // Has to stand before Des, whose value is made from its path.
  test::TTempFolder Folder;
  const std::string Des = Folder.Path() + "/usb";
};

TEST_F(RestoreShowRemoval, RemovingACopyDeletesOnlyItsFolderAndItsKeptEditions) {
  RestoreItemAppApi::AddLocalItem(Ops, Copy(Des, "/home/ann/A"));
  RestoreItemAppApi::AddLocalItem(Ops, Copy(Des, "/home/ann/B"));
  RestoreItemAppApi::RemoveLocalItem(Ops, Des, "/home/ann/A", RestoreShowMyComputer);
  // Exactly two folders are handed over, first the copy and then its kept editions. Neither is a
  // parent folder that B shares.
  EXPECT_EQ(Removal.Removed, (Texts{CopyOf("A"), RecycleOf("A")}));
  EXPECT_FALSE(fs::exists(CopyOf("A")));
  EXPECT_FALSE(fs::exists(RecycleOf("A")));
  EXPECT_TRUE(fs::exists(CopyOf("B") + "/sub/f.txt"));
  EXPECT_TRUE(fs::exists(RecycleOf("B") + "/f.txt.d_1"));
  EXPECT_EQ(Dump(), (Texts{"LocalDes My Computer ( " + Des + " ) 9 shown open",
                           "  LocalRestore /home/ann/B My Computer/My Computer 3 shown"}));
}

TEST_F(RestoreShowRemoval, APathThatWouldNotLieBelowTheDestinationRemovesNothing) {
  // The parts of the path are judged as written, not after they are resolved. "/home/ann/A/.."
  // would still lie below the destination but would take B along, and Des/Mac_Driver/.. is the
  // destination itself, yet both are refused. A backslash separates parts too. The destination
  // must be an absolute path other than the root, and neither text may be empty.
  const std::pair<std::string, std::string> cases[] = {
      {Des, ""},
      {"", "/home/ann/A"},
      {Des, "/home/ann/A/.."},
      {Des, "/home/ann/A/../.."},
      {Des, "/home/ann/A\\..\\.."},
      {Des, "/home/./ann"},
      {Des + "/..", "/home/ann/A"},
      {Des + "/Mac_Driver/..", "/home/ann/A"},
      {"usb", "/home/ann/A"},
      {"/", "/home/ann/A"},
  };
  for (const auto &[des, backupPath] : cases) {
    SCOPED_TRACE(des + " " + backupPath);
    // Asked directly as well as through the removal below, so a refusal is seen where the folders
    // are worked out and again where they would be deleted.
    EXPECT_EQ(RestoreItemAppApi::getLocalCopyFolders(des, backupPath), std::nullopt);
    RestoreItemAppApi::RemoveLocalItem(Ops, des, backupPath, RestoreShowMyComputer);
  }
  // Nothing clears this list between the cases, so one check covers them all.
  EXPECT_TRUE(Removal.Removed.empty());
  for (const char *item : {"A", "B"}) {
    EXPECT_TRUE(fs::exists(CopyOf(item) + "/sub/f.txt"));
    EXPECT_TRUE(fs::exists(RecycleOf(item) + "/f.txt.d_1"));
  }
}

TEST_F(RestoreShowRemoval, ACopyFolderThatIsALinkIsNotFollowed) {
  const std::string outside = Folder / "outside";
  fs::create_directories(outside);
  test::WriteFileText(outside + "/keep.txt", "keep");
  fs::remove_all(CopyOf("A"));
  // The copy folder of A becomes a link to a folder outside the destination, as if someone had
  // moved the files away and linked them back.
  fs::create_directory_symlink(outside, CopyOf("A"));
  RestoreItemAppApi::RemoveLocalItem(Ops, Des, "/home/ann/A", RestoreShowMyComputer);
  // The link's path is handed over like any other copy folder, together with the kept editions.
  // What protects the target is the way the link is removed, so the file behind it is checked
  // next.
  EXPECT_EQ(Removal.Removed.size(), 2u);
  EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
}

// ---- the store
// -------------------------------------------------------------------------------

// A store in a temporary folder, installed for the test's life.
class TTempStore {
public:
  TTempStore() {
    // The folder is new and holds no such file yet, so each test starts from an empty store.
    Store.LoadFrom(Folder / "MyInfo.dat");
    TXmlStore::Install(&Store);
  }
  ~TTempStore() { TXmlStore::Install(nullptr); }
  // Prints just the section of the restore tree, with two spaces for each level, so the tests can
  // compare it as plain text.
  std::string SectionText() {
    std::ostringstream out;
    Store.getRoot().child("mrdi").print(out, "  ");
    return out.str();
  }

private:
  test::TTempFolder Folder;
  TXmlStore Store;
};

class RestoreShowStore : public RestoreShow {
protected:
  std::string SectionText() { return Store.SectionText(); }
  TTempStore Store;
};

TEST_F(RestoreShowStore, ALocalDestinationAndItsCopyAreStoredAndReadBackWithoutStoringAgain) {
  RestoreDesAppApi::AddLocalItem(Ops, "/media/usb");
  TRestoreAddParams copy = Copy("/media/usb", "/home/ann/a.txt");
  copy.IsFile = true;
  // A day count with a fraction, where .5 is noon. It is stored as the text 46000.5 and has to
  // come back equal.
  copy.LastBackupTime = TDateTime(46000.5);
  copy.IsEncrypted = true;
  copy.Password = "0C9A8074F8640985DA6ABE73BA57ACCD";
  copy.PasswordHint = "the letter";
  RestoreItemAppApi::AddLocalItem(Ops, copy);
  RestoreDesAppApi::AddNetworkItem(Ops, "PCBOB002:/srv/Storage");
  // Owned by this computer, so the starting filter would show it. It still stays out of the store,
  // which holds local destinations only.
  RestoreItemAppApi::AddNetworkItem(Ops, Copy("PCBOB002:/srv/Storage", "/b", MyPcID, "Ann"));
  // Nothing of the network copy.
  EXPECT_EQ(SectionText(), "<mrdi>\n"
                           "  <rsl>\n"
                           "    <lc>\n"
                           "      <diid>/media/usb</diid>\n"
                           "      <rsil>\n"
                           "        <lc>\n"
                           "          <bp>/home/ann/a.txt</bp>\n"
                           "          <oid>My Computer</oid>\n"
                           "          <OwnerName>My Computer</OwnerName>\n"
                           "          <fc>3</fc>\n"
                           "          <is>3000</is>\n"
                           "          <lbt>46000.5</lbt>\n"
                           "          <isd>0</isd>\n"
                           "          <ie>-1</ie>\n"
                           "          <pd>0C9A8074F8640985DA6ABE73BA57ACCD</pd>\n"
                           "          <ph>the letter</ph>\n"
                           "          <if>-1</if>\n"
                           "        </lc>\n"
                           "      </rsil>\n"
                           "    </lc>\n"
                           "  </rsl>\n"
                           "</mrdi>\n");
  // One save for the local destination and one for its copy. The two network adds ask for none.
  EXPECT_EQ(Post.SaveCount.load(), 2);

  // The second window shares Post with the first, so its reading is measured against the count so
  // far. A read that went through the storing path would write back every item it had just loaded.
  const int xmlBefore = Post.XmlCount.load();
  TRestorePcFilterInfo filter(MyPcID);
  TMyRestoreFaceInfo views(filter);
  TRecordingStoragePage page;
  TRestoreShowOps ops{views, Post, PcInfo, page, Removal, StorageFolders};
  // Fills an empty tree and an empty Storage page from the store, the way the program gets its
  // local copies back after a start.
  RestoreShowReadApi::ReadLocal(ops, MyRestoreXmlReadUtil::ReadRestoreShow());
  EXPECT_EQ(Post.XmlCount.load(), xmlBefore);
  EXPECT_EQ(page.Rows,
            (Texts{"/media/usb | My Local Backups | /media/usb /home/ann/a.txt | 3000"}));
  const TViewNode *row =
      views.FindCopy(views.FindDes("/media/usb"), "/home/ann/a.txt", RestoreShowMyComputer);
  ASSERT_NE(row, nullptr);
  const TVstRestoreData &d = *views.VstRestoreShow.Data(row);
  EXPECT_TRUE(d.IsVisible);
  EXPECT_EQ(d.Password, copy.Password);
  EXPECT_EQ(d.LastBackupTime, copy.LastBackupTime);

  // Forgetting takes the copy from the tree and the store and leaves its files alone, which is why
  // Removed is still empty at the end. The list element itself stays in the store, now without
  // content.
  RestoreItemAppApi::ForgetLocalItem(Ops, "/media/usb", "/home/ann/a.txt", RestoreShowMyComputer);
  RestoreDesAppApi::RemoveLocalItem(Ops, "/media/usb");
  EXPECT_EQ(SectionText(), "<mrdi>\n  <rsl />\n</mrdi>\n");
  EXPECT_TRUE(Removal.Removed.empty());
}

// ---- the announcements and the local backups ---------------------------------------------

TEST_F(RestoreShow, AnnouncementsOfAStorageComputerListItsDestinationAndCopies) {
  PcFilter.SetRestorePcFilter(RestorePcFilter::AllPc);
  // Passes what other computers announce on to the same operations the tests above call directly,
  // so the rows follow the same rules for icons, visibility and removal.
  TRestoreListFromPeers peers(Ops);
  peers.AddNetworkDes("PCBOB002:/srv/Storage");
  TStoredItemInfo item;
  item.BackupPath = "/home/dan/a.txt";
  item.IsFile = true;
  item.FileCount = 1;
  item.FileSize = 10;
  item.IsEncrypted = true;
  item.Password = "0C9A8074F8640985DA6ABE73BA57ACCD";
  peers.AddNetworkItem("PCBOB002:/srv/Storage", "PCDAN004", "Dan", item);
  EXPECT_EQ(Dump(), (Texts{"NetworkDes Bob's Desktop ( /srv/Storage ) 11 shown open",
                           "  NetworkRestore /home/dan/a.txt PCDAN004/Dan 1 shown"}));
  const TVstRestoreData &copy = *Views.VstRestoreShow.Data(
      Views.FindCopy(Views.FindDes("PCBOB002:/srv/Storage"), "/home/dan/a.txt", "PCDAN004"));
  // Size and password are not part of the dumped line, so they are compared on the row's data.
  EXPECT_EQ(copy.FileSize, 10);
  EXPECT_EQ(copy.Password, item.Password);
  peers.RemoveNetworkItem("PCBOB002:/srv/Storage", "/home/dan/a.txt", "PCDAN004");
  // Taking the copy away only hides the destination. Its row goes with the separate call for the
  // destination.
  EXPECT_EQ(Dump(), (Texts{"NetworkDes Bob's Desktop ( /srv/Storage ) 11 hidden open"}));
  peers.RemoveNetworkDes("PCBOB002:/srv/Storage");
  EXPECT_TRUE(Dump().empty());
}

// Connects the events of local backups to the tree, the store and the remover that deletes copies,
// on top of the real folders of A and B.
class RestoreShowLocalBackups : public RestoreShowRemoval {
protected:
  TTempStore Store;
  // The clock stands still, so the time an event writes down and the time a test reads later are
  // equal to the last digit.
  TManualClock Clock{0, std::chrono::system_clock::from_time_t(1'700'000'000)};
  Texts Reports;
  TMyBackupCopyRemoveHandler Remover{[this](const std::string &Line) { Reports.push_back(Line); }};
  TLocalBackupRestoreEvents Events{Ops, Remover, Clock};

  // Ends the remover's work first, while the reports, the store and the folders it may still use
  // all exist.
  ~RestoreShowLocalBackups() override { Remover.StopRun(); }

  // The count 2 and the size 4096 differ from the 3 and 3000 of Copy, so a row shows whether its
  // values came from the event.
  TBackupCompletedEventParams Completed(const std::string &SourcePath) const {
    TBackupCompletedEventParams params;
    params.DesItemID = Des;
    params.SourcePath = SourcePath;
    params.FileCount = 2;
    params.FileSpce = 4096;
    params.IsSaveDeleted = true;
    return params;
  }
};

TEST_F(RestoreShowLocalBackups, ACompletedBackupListsItsCopyAsMyComputersBackedUpNow) {
  Events.AddDesPath(Des);
  // The event names no owner. The copy is entered under My Computer and reaches the tree, the
  // Storage page and the store with this one call.
  Events.BackupCompleted(Completed("/home/ann/A"));
  EXPECT_EQ(Dump(), (Texts{"LocalDes My Computer ( " + Des + " ) 9 shown open",
                           "  LocalRestore /home/ann/A My Computer/My Computer 2 shown"}));
  const TVstRestoreData &copy = *Views.VstRestoreShow.Data(
      Views.FindCopy(Views.FindDes(Des), "/home/ann/A", RestoreShowMyComputer));
  EXPECT_EQ(copy.LastBackupTime, TDateTime::Now(Clock));
  EXPECT_EQ(copy.FileSize, 4096);
  EXPECT_TRUE(copy.IsSaveDeleted);
  EXPECT_EQ(StoragePage.Rows,
            (Texts{Des + " | My Local Backups | " + Des + " /home/ann/A | 4096"}));
  const auto stored = MyRestoreXmlReadUtil::ReadRestoreShow();
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_EQ(stored[0].ShowItemList.size(), 1u);
  EXPECT_EQ(stored[0].ShowItemList[0].LastBackupTime, TDateTime::Now(Clock));
}

// A copy is listed as soon as it holds files, marked incomplete in the
// tree, its hint, the store and the Storage page until its job completes;
// a copy announced by a peer carries the mark it was announced with.
TEST_F(RestoreShowLocalBackups, ACopyThatHoldsFilesIsListedIncompleteUntilItsJobCompletes) {
  struct TCase {
    const char *Step;
    bool IsIncomplete;
  };
  Events.AddDesPath(Des);
  // The last step holds the same copy again after it was complete, as when a new job starts on it.
  // The mark has to come back, so completing once does not settle it for good.
  for (const TCase &c : {TCase{"held", true}, TCase{"completed", false}, TCase{"held", true}}) {
    SCOPED_TRACE(c.Step);
    if (std::string(c.Step) == "held")
      Events.CopyHeld(Completed("/home/ann/A"));
    else
      Events.BackupCompleted(Completed("/home/ann/A"));
    const TViewNode *node = Views.FindCopy(Views.FindDes(Des), "/home/ann/A", RestoreShowMyComputer);
    ASSERT_NE(node, nullptr);
    const TVstRestoreData &copy = *Views.VstRestoreShow.Data(node);
    EXPECT_EQ(copy.IsIncomplete, c.IsIncomplete);
    EXPECT_TRUE(copy.IsVisible);
    // The mark is added only to the text on show. The row's own path stays plain, so FindCopy
    // above finds it in every step.
    EXPECT_EQ(Views.VstRestoreShow.Cell(node, 0).Text,
              c.IsIncomplete ? "/home/ann/A (incomplete)" : "/home/ann/A");
    EXPECT_EQ(RestoreFaceReadUtil::ReadHintStr(Views, node).find("Incomplete") != std::string::npos,
              c.IsIncomplete);
    const auto stored = MyRestoreXmlReadUtil::ReadRestoreShow();
    ASSERT_EQ(stored.size(), 1u);
    // Each step overwrites the stored item, so there is still one and not a second with the other
    // mark.
    ASSERT_EQ(stored[0].ShowItemList.size(), 1u);
    EXPECT_EQ(stored[0].ShowItemList[0].IsIncomplete, c.IsIncomplete);
    ASSERT_FALSE(StoragePage.Incomplete.empty());
    EXPECT_EQ(StoragePage.Incomplete.back(), c.IsIncomplete);
  }

  TRestoreListFromPeers peers(Ops);
  peers.AddNetworkDes("PCBOB002:/srv/Storage");
  TStoredItemInfo item;
  item.BackupPath = "/home/dan/a.txt";
  item.IsFile = true;
  item.IsIncomplete = true;
  peers.AddNetworkItem("PCBOB002:/srv/Storage", "PCDAN004", "Dan", item);
  const TViewNode *network =
      Views.FindCopy(Views.FindDes("PCBOB002:/srv/Storage"), "/home/dan/a.txt", "PCDAN004");
  ASSERT_NE(network, nullptr);
  // The starting filter hides this owner's copy, but the row exists and carries the mark. The mark
  // comes straight from the announcement, with no held or completed event here.
  EXPECT_TRUE(Views.VstRestoreShow.Data(network)->IsIncomplete);
}

TEST_F(RestoreShowLocalBackups, ARemovedItemLeavesTheListAndOnlyItsCopyIsDeletedOnce) {
  Events.AddDesPath(Des);
  Events.BackupCompleted(Completed("/home/ann/A"));
  Events.BackupCompleted(Completed("/home/ann/B"));
  Events.RemoveBackupItem(Des, "/home/ann/A");
  // The list changes with the call, but the files are deleted by the remover in its own time.
  // Looking at the disk before it is idle could still find them.
  Remover.WaitIdle();
  EXPECT_EQ(Dump(), (Texts{"LocalDes My Computer ( " + Des + " ) 9 shown open",
                           "  LocalRestore /home/ann/B My Computer/My Computer 2 shown"}));
  const auto stored = MyRestoreXmlReadUtil::ReadRestoreShow();
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_EQ(stored[0].ShowItemList.size(), 1u);
  EXPECT_EQ(stored[0].ShowItemList[0].BackupPath, "/home/ann/B");
  // The backup copy remover deletes the copy; the storage service is not
  // asked to delete it a second time.
  EXPECT_TRUE(Removal.Removed.empty());
  EXPECT_EQ(Reports.size(), 1u);
  EXPECT_FALSE(fs::exists(CopyOf("A")));
  EXPECT_TRUE(fs::exists(CopyOf("B") + "/sub/f.txt"));
  EXPECT_TRUE(fs::exists(RecycleOf("B") + "/f.txt.d_1"));

  // Drops the destination with B still listed under it. Both go from the tree, and the store reads
  // back as empty.
  Events.RemoveDesPath(Des);
  EXPECT_TRUE(Dump().empty());
  EXPECT_TRUE(MyRestoreXmlReadUtil::ReadRestoreShow().empty());
}

// "Delete Backuped Files" of the Restore page deletes the copy of an item
// that is still backed up: its own copy is no copy to keep.
TEST_F(RestoreShowLocalBackups, DeletingTheCopyOfAnItemStillBackedUpDeletesItsFilesOnly) {
  // Holds the installed model in an object because a failed ASSERT leaves the test early. The
  // destructor then still takes the shared pointer back, before the model itself is destroyed.
  struct TInstalledModel {
    TInstalledModel() { TMyBackupInfo::Install(&Model); }
    ~TInstalledModel() { TMyBackupInfo::Install(nullptr); }
    TMyBackupInfo Model;
  } backups;
  TDesItemAddLocalInfo(Des).Update();
  for (const char *item : {"A", "B"})
    TBackupItemAddInfo(Des, std::string("/home/ann/") + item).Update();
  // Makes sure that both items really are in the backup list. Without them the test would not
  // cover an item that is still backed up.
  ASSERT_EQ(DesItemInfoReadUtil::ReadBackupList(Des), (Texts{"/home/ann/A", "/home/ann/B"}));
  Events.AddDesPath(Des);
  Events.BackupCompleted(Completed("/home/ann/A"));
  Events.BackupCompleted(Completed("/home/ann/B"));

  // A stays in the backup list during this call. If the remover counted it among the items whose
  // copies must be kept, it would spare the very copy it was asked to delete; B is in the same
  // list and has to be spared.
  Events.RemoveBackupItem(Des, "/home/ann/A");
  Remover.WaitIdle();

  // The full text is compared, so one report and no other is allowed, and it names both the item
  // and the destination.
  EXPECT_EQ(Reports, Texts{"Deleted the backup copies of /home/ann/A at " + Des + "."});
  EXPECT_FALSE(fs::exists(CopyOf("A")));
  EXPECT_FALSE(fs::exists(RecycleOf("A")));
  EXPECT_TRUE(fs::exists(CopyOf("B") + "/sub/f.txt"));
  EXPECT_TRUE(fs::exists(RecycleOf("B") + "/f.txt.d_1"));
  EXPECT_EQ(Dump(), (Texts{"LocalDes My Computer ( " + Des + " ) 9 shown open",
                           "  LocalRestore /home/ann/B My Computer/My Computer 2 shown"}));
}

} // namespace
} // namespace vm
