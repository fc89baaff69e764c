// One computer's storage folders wired into its node: what the other
// computers hear when folders and stored items come and go, what a
// computer that comes online is told, and that a removal asked for by
// another computer deletes nothing outside the owner's folder. Two nodes
// on loopback: the storage computer (which serves the group) on
// 127.0.0.2 and an owner on 127.0.0.3.

#include "backup/engine/CloudNodeLink.h"
#include "backup/engine/NetworkBackupEventLink.h"

#include "backup/model/MyCloudXmlInfo.h"
#include "network/NetworkBackupMsg.h"
#include "network/NetworkNode.h"
#include "network/NetworkPcApi.h"
#include "network/TcpConn.h"

#include "tests/backup/engine/NodeMemberTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

namespace vm {
namespace {

using namespace test;
using TList = std::vector<std::string>;
namespace fs = std::filesystem;

// StorageID stands before the colon in each destination id that Des builds. OwnerID is also the
// name of the owner's folder below a storage folder, so it shows up in paths as well as in
// messages.
const std::string StorageID = "STORAGE1";
const std::string OwnerID = "OWNER001";

// What the owner's restore lists hear from the storage computer.
class THeard final : public TRestoreListReceiver {
public:
  // Each callback becomes one line of text with a prefix of its own, so a test can compare content
  // and order at once against a plain list.
  void AddNetworkDes(const std::string &DesItemID) override { Add("aci " + DesItemID); }
  void RemoveNetworkDes(const std::string &DesItemID) override { Add("rci " + DesItemID); }
  void AddNetworkItem(const std::string &DesItemID, const std::string &Owner,
                      const std::string &OwnerName, const TStoredItemInfo &Item) override {
    // The mark is added only when it is set: "... /home/ann/docs 2 incomplete" against "...
    // /home/ann/docs 3". Size, time and encryption are left out of the line, so a test that cares
    // for them has to read the model.
    Add("ari " + DesItemID + " " + Owner + " " + OwnerName + " " + Item.BackupPath + " " +
        std::to_string(Item.FileCount) + (Item.IsIncomplete ? " incomplete" : ""));
  }
  void RemoveNetworkItem(const std::string &DesItemID, const std::string &BackupPath,
                         const std::string &Owner) override {
    Add("rri " + DesItemID + " " + Owner + " " + BackupPath);
  }
  // Waits for at least count lines, then hands over everything there is, so a surplus line that
  // has already come makes a comparison fail. On a timeout the failure is noted and the lines so
  // far are returned. A count of 0 does not wait.
  TList Take(size_t count) {
    // The wait comes before the guard: Count locks the same mutex, which must not be locked twice
    // by one thread, and Add needs it free to bring the lines waited for.
    EXPECT_TRUE(Eventually([&] { return Count() >= count; })) << "heard " << Count();
    std::lock_guard guard(Lock);
    TList taken;
    taken.swap(Lines);
    return taken;
  }
  size_t Count() {
    std::lock_guard guard(Lock);
    return Lines.size();
  }

private:
  void Add(const std::string &line) {
    std::lock_guard guard(Lock);
    Lines.push_back(line);
  }
  // Guards Lines, which the node's callbacks fill while the test thread polls and takes.
  std::mutex Lock;
  TList Lines;
};

// One recorder plays three parts of the storage side, so rows, deletions and connect-back requests
// land in a single list and their order relative to each other can be checked.
class TRecorded final : public TCloudPathRows, public TCloudXmlPost, public TMyCloudFileService {
public:
  void AddRow(const std::string &CloudPath) override { Add("row+ " + CloudPath); }
  void RemoveRow(const std::string &CloudPath) override { Add("row- " + CloudPath); }
  // Store changes run at once on the test's store.
  void Post(std::unique_ptr<TXmlChangeInfo> Change) override {
    // Serialises changes posted from different threads. The change is done when Post returns, so a
    // test may read the store right after a call. Lock is left alone here, so something recorded
    // during a change does not lock one mutex twice.
    std::lock_guard guard(XmlLock);
    Change->Update();
  }
  // Notes the request and deletes nothing. A test therefore checks which path would go and which
  // owner's folder bounds it.
  void AddRemovePath(const std::string &OwnerFolder, const std::string &Path) override {
    Add("remove " + Path + " in " + OwnerFolder);
  }
  void ReceiveBackConnBackup(const std::string &PcID) override { Add("back backup " + PcID); }
  void ReceiveBackConnRestore(const std::string &PcID) override { Add("back restore " + PcID); }
  // Does not wait. It suits calls made directly on the test thread, whose records are there when
  // the call returns.
  TList Take() {
    std::lock_guard guard(Lock);
    TList taken;
    taken.swap(Lines);
    return taken;
  }
  // What was recorded once at least Count lines are there (bounded wait).
  TList Take(size_t Count) {
    // The guard lives inside the predicate, so Lock is free between two polls for the recording
    // thread, and free again for Take(), which locks it itself.
    EXPECT_TRUE(Eventually([&] {
      std::lock_guard guard(Lock);
      return Lines.size() >= Count;
    }));
    return Take();
  }

private:
  void Add(const std::string &line) {
    std::lock_guard guard(Lock);
    Lines.push_back(line);
  }
  std::mutex Lock, XmlLock;
  TList Lines;
};

// Joins both computers over real loopback connections and gives the storage computer its folders.
// A test acts through the user calls, through messages sent by the owner, or directly on Receiver,
// then looks at Heard for what the owner was told and at Recorded, Info and Store for what the
// storage side kept.
class CloudNode : public ::testing::Test {
protected:
  CloudNode() {
    // The temporary folder is new, so the store starts without entries. The same file is what
    // ReloadedItems saves and reads again.
    Store.LoadFrom(Folder / "MyInfo.dat");
    TXmlStore::Install(&Store);
    // Set before the join, so that nothing sent on connecting can miss the receiver.
    Owner.Node.MsgReceivers.RestoreList = &Heard;
    // Both computers join through Storage, itself included, so it has to serve before the first
    // Join.
    Storage.Node.Server.BeServer();
    EXPECT_TRUE(Storage.Join(Storage));
    EXPECT_TRUE(Owner.Join(Storage));
    // Both directions are needed: announcements go from storage to owner, backup messages from
    // owner to storage. A test that sent at once could otherwise find no connection.
    EXPECT_TRUE(Eventually([&] { return Owner.IsOnline(StorageID) && Storage.IsOnline(OwnerID); }));
    fs::create_directories(First);
    fs::create_directories(Second);
  }
  ~CloudNode() override {
    // Stopped while the members still live, because the nodes call into Heard, Recorded and Cloud,
    // and Cloud is destroyed before the nodes are.
    Owner.Node.StopRun();
    Storage.Node.StopRun();
    // The installed pointer leads to this fixture's Store and would otherwise outlive it.
    TXmlStore::Install(nullptr);
  }

  std::string Des(const std::string &folder) { return StorageID + ":" + folder; }
  // The default count of 1 is the number at the end of the expected "ari" lines in the tests that
  // call this with a path alone.
  static TStoredItemInfo Stored(const std::string &path, int32_t count = 1) {
    TStoredItemInfo item;
    item.BackupPath = path;
    item.FileCount = count;
    return item;
  }
  // The owner's items in the first folder as the next start reads them:
  // the store saved, loaded again and read into a fresh model.
  TCloudBackupPathList ReloadedItems() {
    // Without the save the file would still hold an earlier state, and the reload would prove
    // nothing about the latest change.
    EXPECT_TRUE(Store.SaveNow());
    TXmlStore reloaded;
    reloaded.LoadFrom(Folder / "MyInfo.dat");
    // The reader below is given no store, so it works on the installed one. The reloaded store
    // takes that place for the length of the read.
    TXmlStore::Install(&reloaded);
    TMyCloudInfo info;
    // A recorder of its own keeps the rows that loading may add out of Recorded, which the test
    // still compares.
    TRecorded rows;
    {
      std::lock_guard guard(reloaded.getXmlLock());
      TMyCloudInfoReadXml(info, rows).Update();
    }
    // Put back before returning: reloaded is a local, and later changes must reach Store again.
    TXmlStore::Install(&Store);
    return MyCloudInfoReadUtil::ReadCloudOwnerBackupPathList(info, First, OwnerID);
  }
  // Goes to the first item of the first owner entry below the first folder. A missing level yields
  // an empty node rather than an error, so the result can be asked for empty().
  TXmlNode XmlItem() {
    return Store.getRoot().child("mcif").child("cpl").child("lc").child("cbl").child("lc");
  }
  size_t XmlFolderCount() {
    TXmlNode list = Store.getRoot().child("mcif").child("cpl");
    return std::distance(list.children("lc").begin(), list.children("lc").end());
  }

  // The order of the members matters. They are built from top to bottom and destroyed in reverse:
  // the folder comes before the store and the paths inside it, and Cloud comes after the node,
  // model and recorder it refers to.
  TTempFolder Folder;
  TXmlStore Store;
  const std::string First = Folder / "first", Second = Folder / "second";
  THeard Heard;
  TRecorded Recorded;
  TMember Storage{"127.0.0.2", StorageID};
  TMember Owner{"127.0.0.3", OwnerID};
  TMyCloudInfo Info;
  // Recorded is passed three times, once for each interface it implements. The function at the end
  // names the folder in which the mobile box is created.
  TNodeMyCloud Cloud{Storage.Node,
                     TNodeMyCloudParts{Info, Recorded, Recorded, Recorded,
                                       [this] { return Folder.Path(); }}};
  TCloudMsgReceiver &Receiver = *Storage.Node.MsgReceivers.Cloud;
};

// Announcing and keeping are separate: each of the two calls is heard by the owner, while model,
// store and rows change once.
TEST_F(CloudNode, AFolderAddedTwiceIsAnnouncedTwiceAndKeptOnceAndItsFilesOutliveIt) {
  MyCloudPathUserApi::AddItem(Cloud.Parts(), First);
  MyCloudPathUserApi::AddItem(Cloud.Parts(), First);
  EXPECT_EQ(Heard.Take(2), (TList{"aci " + Des(First), "aci " + Des(First)}));
  EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudPathList(Info), TList{First});
  EXPECT_EQ(XmlFolderCount(), 1u);
  // The node's own link is not tied to Info and stays empty. The reader built over Info is the one
  // that sees the folder.
  EXPECT_EQ(Storage.Node.Links.CloudPaths.ReadCloudPathList(), TList{});
  EXPECT_EQ(TMyCloudPathReader(Info).ReadCloudPathList(), TList{First}) << "what the heartbeat lists";

  fs::create_directories(First + "/" + OwnerID);
  WriteFileText(First + "/" + OwnerID + "/kept.txt", "kept");
  MyCloudPathUserApi::RemoveItem(Cloud.Parts(), First);
  // Removing a folder that is already gone is still announced, just as the second add was, but
  // gives no second "row-" line.
  MyCloudPathUserApi::RemoveItem(Cloud.Parts(), First);
  EXPECT_EQ(Heard.Take(2), (TList{"rci " + Des(First), "rci " + Des(First)}));
  EXPECT_TRUE(MyCloudInfoReadUtil::ReadCloudPathList(Info).empty());
  EXPECT_EQ(XmlFolderCount(), 0u);
  EXPECT_EQ(ReadFileText(First + "/" + OwnerID + "/kept.txt"), "kept");
  EXPECT_EQ(Recorded.Take(), (TList{"row+ " + First, "row- " + First}));
}

TEST_F(CloudNode, AnOwnersBackupIsRecordedAndListedAndItsRemovalQueuesItsTwoFolders) {
  MyCloudPathUserApi::AddItem(Cloud.Parts(), First);
  // Takes the folder's own announcement away, so that the next Take sees the item's line alone.
  Heard.Take(1);
  // The message below carries the owner's id and no name. The storage computer looks the name up
  // in its own list, which is how "Ann's PC" gets into the line.
  NetworkPcApi::AddItem(Storage.Node.Ops, OwnerID, "Ann's PC");

  TNetworkBackupAddCloudMsg add;
  add.SetPcID(OwnerID);
  add.SetCloudPath(First);
  add.SetBackupPath("/home/ann/docs");
  add.SetSpaceInfo(3, 300);
  Owner.Node.Client.SendMsgToPc(StorageID, add);
  EXPECT_EQ(Heard.Take(1), TList{"ari " + Des(First) + " " + OwnerID + " Ann's PC /home/ann/docs 3"});
  EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudOwnerList(Info, First), TList{OwnerID});

  // Not registered here: nothing recorded and nothing announced.
  add.SetCloudPath(Second);
  // Second exists on disk but was not added. The silence is shown by the next Take(1), which
  // expects the removal line by itself; an announcement for Second would stand in front of it.
  Owner.Node.Client.SendMsgToPc(StorageID, add);

  TNetworkBackupRemoveCloudMsg remove;
  remove.SetPcID(OwnerID);
  remove.SetCloudPath(First);
  remove.SetBackupPath("/home/ann/docs");
  Owner.Node.Client.SendMsgToPc(StorageID, remove);
  EXPECT_EQ(Heard.Take(1), TList{"rri " + Des(First) + " " + OwnerID + " /home/ann/docs"});
  // With its last item gone the owner leaves the list too.
  EXPECT_TRUE(MyCloudInfoReadUtil::ReadCloudOwnerList(Info, First).empty());
  const std::string ownerFolder = First + "/" + OwnerID;
  // One removal queues two paths: "/home/ann/docs" below Mac_Driver for the copy, and the same
  // path below Recycled/Mac_Driver for the kept editions. Both name the owner's folder as their
  // bound.
  EXPECT_EQ(Recorded.Take(),
            (TList{"row+ " + First,
                   "remove " + ownerFolder + "/Mac_Driver/home/ann/docs in " + ownerFolder,
                   "remove " + ownerFolder + "/Recycled/Mac_Driver/home/ann/docs in " +
                       ownerFolder}));
  EXPECT_TRUE(Store.getRoot().child("mcif").child("cpl").child("lc").child("cbl").child("lc").empty());
}

TEST_F(CloudNode, HostileRemovalsQueueNothingAndTouchNoFile) {
  MyCloudPathUserApi::AddItem(Cloud.Parts(), First);
  MyCloudPathUserApi::AddItem(Cloud.Parts(), "/");
  // Items as a careless or hostile owner might have announced them.
  struct TCase {
    std::string CloudPath, Owner, BackupPath;
  };
  // Five cases pair First with OwnerID and are held as items; the other three have a root folder
  // or an owner that is no plain name. Joined to the owner's folder as it stands, "../../etc"
  // would climb past First to an "etc" beside it, and "/", "etc" and "ssh" would make "/etc/ssh".
  const std::vector<TCase> cases = {
      {"/", "etc", "ssh"},
      {First, OwnerID, ".."},
      {First, OwnerID, "../../etc"},
      {First, OwnerID, "/home/../../.."},
      {First, OwnerID, "..\\..\\x"},
      {First, OwnerID, ""},
      {First, "..", "x"},
      {First, "a/b", "x"},
  };
  for (const TCase &c : cases)
    Receiver.AddPcBackup(c.CloudPath, c.Owner, Stored(c.BackupPath));
  Heard.Take(1 + 5); // the folder and the items of the plain owner
  // Clears the row lines, so that an empty list further down means that no removal was queued.
  Recorded.Take();
  EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudOwnerList(Info, First), TList{OwnerID});
  EXPECT_FALSE(MyCloudInfoReadUtil::ReadCloudPathExist(Info, "/")) << "the root keeps nothing";

  fs::create_directories(First + "/" + OwnerID);
  WriteFileText(Folder / "outside.txt", "outside");
  for (const TCase &c : cases)
    Receiver.RemovePcBackup(c.CloudPath, c.Owner, c.BackupPath);
  // A folder that is not registered.
  Receiver.RemovePcBackup(Second, OwnerID, "x");
  EXPECT_EQ(Recorded.Take(), TList{}) << "nothing queued for deletion";
  EXPECT_EQ(Heard.Take(5).size(), 5u) << "each held item is forgotten and announced";
  EXPECT_TRUE(MyCloudInfoReadUtil::ReadCloudOwnerList(Info, First).empty());
  EXPECT_EQ(ReadFileText(Folder / "outside.txt"), "outside");
}

// The counterpart of the case above: being unknown to the model does not stop a removal whose path
// stays inside the owner's folder.
TEST_F(CloudNode, AnItemThatNeverCompletedTakesItsFilesWithItWhenRemoved) {
  MyCloudPathUserApi::AddItem(Cloud.Parts(), First);
  Heard.Take(1);
  Recorded.Take();
  // Never announced, so never recorded; its files are here all the same.
  Receiver.RemovePcBackup(First, OwnerID, "/home/ann/unfinished");
  const std::string ownerFolder = First + "/" + OwnerID;
  EXPECT_EQ(Recorded.Take(),
            (TList{"remove " + ownerFolder + "/Mac_Driver/home/ann/unfinished in " + ownerFolder,
                   "remove " + ownerFolder + "/Recycled/Mac_Driver/home/ann/unfinished in " +
                       ownerFolder}));
  EXPECT_TRUE(Heard.Take(0).empty()) << "nothing was recorded to be forgotten";
}

TEST_F(CloudNode, AComputerThatComesOnlineHearsEachFolderThenItsItemsOwnerByOwner) {
  MyCloudPathUserApi::AddItem(Cloud.Parts(), First);
  MyCloudPathUserApi::AddItem(Cloud.Parts(), Second);
  // The order of the adds is mixed on purpose: B before A, then B again. The expected list thus
  // tells owners in order of first appearance from sorted owners, and items grouped by owner from
  // plain order of arrival.
  Receiver.AddPcBackup(First, "OWNERB01", Stored("/b1"));
  Receiver.AddPcBackup(First, "OWNERA01", Stored("/a1"));
  Receiver.AddPcBackup(First, "OWNERB01", Stored("/b2"));
  Receiver.AddPcBackup(Second, "OWNERC01", Stored("/c1"));
  Receiver.AddPcBackup(Second, "OWNERA01", Stored("/a2"));
  Heard.Take(7);

  // Called directly, because the owner's real arrival was in the constructor, before there were
  // folders to tell of.
  Cloud.PcOnline(OwnerID);
  auto ari = [&](const std::string &folder, const std::string &owner, const std::string &path) {
    // These owners have no name on the storage computer, so the id stands in the name's place as
    // well.
    return "ari " + Des(folder) + " " + owner + " " + owner + " " + path + " 1";
  };
  EXPECT_EQ(Heard.Take(7), (TList{"aci " + Des(First), ari(First, "OWNERB01", "/b1"),
                                  ari(First, "OWNERB01", "/b2"), ari(First, "OWNERA01", "/a1"),
                                  "aci " + Des(Second), ari(Second, "OWNERC01", "/c1"),
                                  ari(Second, "OWNERA01", "/a2")}));

  // A mobile device hears of the mobile box folder only.
  NetworkPcApi::AddItem(Storage.Node.Ops, OwnerID, OwnerID);
  // From here the device type decides what is told, not which method is called: PcOnline at the
  // end of the test also sends the mobile box alone.
  NetworkPcApi::SetDeviceType(Storage.Node.Ops, OwnerID, NetPcDeviceType::Ios);
  Cloud.MobileDeviceOnline(OwnerID);
  const std::string mobileBox = Folder / "Vaultmoor.Mobile Box";
  EXPECT_TRUE(fs::is_directory(mobileBox));
  EXPECT_EQ(Heard.Take(1), TList{"aci " + Des(mobileBox)});
  Cloud.MobileDeviceOnline(OwnerID);
  EXPECT_EQ(Heard.Take(1), TList{"aci " + Des(mobileBox)}) << "announced again, not added again";
  // First, Second and one mobile box: the second call found the box and did not register it again.
  EXPECT_EQ(MyCloudInfoReadUtil::ReadCloudPathList(Info).size(), 3u);
  Cloud.PcOnline(OwnerID);
  EXPECT_EQ(Heard.Take(1), TList{"aci " + Des(mobileBox)});
}

TEST_F(CloudNode, RequestsToConnectBackReachTheStorageService) {
  TBackupItemBackConnMsg backup;
  backup.SetPcID(OwnerID);
  Owner.Node.Client.SendMsgToPc(StorageID, backup);
  TRestoreItemBackConnMsg restore;
  restore.SetPcID(OwnerID);
  Owner.Node.Client.SendMsgToPc(StorageID, restore);
  TList lines;
  EXPECT_TRUE(Eventually([&] {
    // Take empties the recorder, so lines are gathered across polls. If one poll finds the first
    // request alone, it is kept until the second arrives.
    for (const std::string &line : Recorded.Take())
      lines.push_back(line);
    return lines.size() >= 2;
  }));
  EXPECT_EQ(lines, (TList{"back backup " + OwnerID, "back restore " + OwnerID}));
}

TEST_F(CloudNode, TheOwnersBackupAnnouncementsReachItsStorageComputer) {
  MyCloudPathUserApi::AddItem(Cloud.Parts(), First);
  Heard.Take(1);
  Recorded.Take();
  const auto when = std::chrono::system_clock::from_time_t(1'700'000'000);
  // A fixed clock makes the backup time predictable, so the expected value can be computed from
  // the same clock.
  TManualClock clock(0, when);
  // Constructing the link makes it the current event receiver, which is how the calls through
  // Current() reach the owner's client.
  TNetworkBackupEventLink announce(Owner.Node.Client, Owner.Node.Model.PcInfo.PcID, clock);
  EXPECT_EQ(&TNetworkBackupEvent::Current(), &announce);

  TBackupCompletedEventParams done;
  done.DesItemID = StorageID + ":" + First;
  done.SourcePath = "/home/ann/docs";
  done.FileCount = 4;
  done.FileSpce = 4096;
  done.IsEncrypted = true;
  done.Password = "0123456789abcdef0123456789abcdef";
  done.PasswordHint = "hint";
  TNetworkBackupEvent::Current().BackupCompleted(done);
  // Named as the storage computer knows the owner.
  EXPECT_EQ(Heard.Take(1), TList{"ari " + Des(First) + " " + OwnerID + " Name of " + OwnerID +
                                 " /home/ann/docs 4"});
  // The heard line shows path and count only. Size, time and the encryption fields are checked by
  // comparing the whole stored record.
  TCloudBackupPathInfo expected;
  expected.BackupPath = "/home/ann/docs";
  expected.OwnerID = OwnerID;
  expected.FileCount = 4;
  expected.ItemSize = 4096;
  expected.LastBackupTime = TDateTime::Now(clock);
  expected.IsEncrypted = true;
  expected.Password = done.Password;
  expected.PasswordHint = "hint";
  TCloudBackupPathList stored =
      MyCloudInfoReadUtil::ReadCloudOwnerBackupPathList(Info, First, OwnerID);
  ASSERT_EQ(stored.size(), 1u);
  // The time travels as text: the same to the second.
  EXPECT_NEAR(stored[0].LastBackupTime.getValue(), expected.LastBackupTime.getValue(),
              1.0 / 86400);
  // The time has passed its own check with a tolerance. Making it equal lets the comparison cover
  // the remaining fields exactly.
  stored[0].LastBackupTime = expected.LastBackupTime;
  EXPECT_EQ(stored[0], expected);

  TNetworkBackupEvent::Current().RemoveBackupItem(done.DesItemID, done.SourcePath);
  EXPECT_EQ(Heard.Take(1), TList{"rri " + Des(First) + " " + OwnerID + " /home/ann/docs"});
  // The removals may be recorded after the announcement arrived: wait for
  // both.
  EXPECT_EQ(Recorded.Take(2).size(), 2u) << "its copy and its kept editions";
}

TEST_F(CloudNode, ACopyHeldBeforeItsJobCompletesIsKeptAndAnnouncedIncompleteUntilItCompletes) {
  MyCloudPathUserApi::AddItem(Cloud.Parts(), First);
  Heard.Take(1);
  TManualClock clock(0, std::chrono::system_clock::from_time_t(1'700'000'000));
  TNetworkBackupEventLink announce(Owner.Node.Client, Owner.Node.Model.PcInfo.PcID, clock);
  TBackupCompletedEventParams copy;
  copy.DesItemID = StorageID + ":" + First;
  copy.SourcePath = "/home/ann/docs";
  copy.FileCount = 2;
  copy.FileSpce = 2048;
  const std::string ari = "ari " + Des(First) + " " + OwnerID + " Name of " + OwnerID +
                          " /home/ann/docs ";
  // The size is tested first, so an empty list gives false instead of reading an element that is
  // not there.
  auto isIncomplete = [](const TCloudBackupPathList &items) {
    return items.size() == 1 && items[0].IsIncomplete;
  };

  TNetworkBackupEvent::Current().CopyHeld(copy);
  EXPECT_EQ(Heard.Take(1), TList{ari + "2 incomplete"});
  EXPECT_TRUE(isIncomplete(MyCloudInfoReadUtil::ReadCloudOwnerBackupPathList(Info, First, OwnerID)));
  EXPECT_TRUE(isIncomplete(ReloadedItems())) << "stored with its mark";
  Cloud.PcOnline(OwnerID);
  EXPECT_EQ(Heard.Take(2), (TList{"aci " + Des(First), ari + "2 incomplete"}))
      << "a computer that comes online hears the mark too";

  // A count different from the held copy's 2 shows that the completed record replaced the earlier
  // one; the list must still have one entry.
  copy.FileCount = 3;
  TNetworkBackupEvent::Current().BackupCompleted(copy);
  EXPECT_EQ(Heard.Take(1), TList{ari + "3"});
  const TCloudBackupPathList kept =
      MyCloudInfoReadUtil::ReadCloudOwnerBackupPathList(Info, First, OwnerID);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_FALSE(kept[0].IsIncomplete);
  const TCloudBackupPathList reloaded = ReloadedItems();
  ASSERT_EQ(reloaded.size(), 1u);
  EXPECT_FALSE(reloaded[0].IsIncomplete);
  EXPECT_EQ(reloaded[0].FileCount, 3);
  // A finished item has no such node at all, rather than one that says false.
  EXPECT_TRUE(XmlItem().child(CloudXml::IsIncomplete).empty())
      << "a completed copy is stored as it always was";
}

TEST(CloudNodeWiring, TheNodeGetsItsStandInsBackWhenTheFoldersGo) {
  TTestLinks links;
  TNetworkNode node(LoopbackSettings("127.0.0.2"), links.Links(), ShortTimings());
  TMyCloudInfo info;
  TRecorded recorded;
  // Declared outside the block so that it outlives the folders and can still be called after they
  // are gone.
  TCloudNodeEventsSwitch events;
  {
    TNodeMyCloud cloud(node, TNodeMyCloudParts{info, recorded, recorded, recorded, {}, &events});
    EXPECT_NE(node.MsgReceivers.Cloud, &node.MsgReceivers.CloudStandIn);
    node.MsgReceivers.Cloud->AddBackConnBackup(OwnerID);
    EXPECT_EQ(recorded.Take(), TList{"back backup " + OwnerID}) << "the storage service asked";
  }
  EXPECT_EQ(node.MsgReceivers.Cloud, &node.MsgReceivers.CloudStandIn);
  events.PcOnline(OwnerID); // reaches the stand-in, not freed folders
  node.StopRun();
}

} // namespace
} // namespace vm
