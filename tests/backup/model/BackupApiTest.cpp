// The backup operations: each one's steps reach the model, then the views,
// then the store, then the announcements; and what the views and the store
// hold afterwards.

#include "tests/backup/model/BackupTestSupport.h"

#include "backup/model/MyBackupRunApiInfo.h"
#include "foundation/MyEncrypt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

using test::ChildKeys;
using test::TopKeys;
using TList = std::vector<std::string>;

// Gives each test a fresh world with its own store file, a local destination folder and a source
// folder with one file. The members are public because the case tables below reach them through
// plain lambdas. Operations change the model at once but only post their view and store changes,
// so a test calls World.RunAll() before it looks at views or store.
class BackupApi : public ::testing::Test {
public:
  BackupApi() : World(Folder / "MyInfo.dat") {
    Local = Folder / "dest";
    Source = Folder / "src";
    std::filesystem::create_directories(Local);
    std::filesystem::create_directories(Source);
    test::WriteFileText(Source + "/a.txt", "a");
  }

  // A baseline job without encryption that runs every two hours. Tests change only the settings
  // they are about, so a different schedule here would also upset the test that expects the job
  // not to be due after two minutes.
  TBackupConfigInfo Config(TFileFilterList include = {}, TFileFilterList exclude = {}) {
    TBackupConfigInfo config;
    config.SetIsBackupNow(true);
    config.SetScheduleInfo(2, 1, 0);
    config.SetEncryptInfo(false, "", "");
    config.SetIncludeFilterList(std::move(include));
    config.SetExcludeFilterList(std::move(exclude));
    return config;
  }

  // The store's destination IDs and, per destination, item paths.
  TList StoredDes() {
    TList ids;
    // The lock is held for the whole walk, because the nodes belong to the store's live document.
    // IDs come back in document order, and changes that are still posted are not among them.
    std::lock_guard guard(World.Store.getXmlLock());
    for (TXmlNode des : World.Store.getRoot().child("mbif").child("dil").children("lc"))
      ids.push_back(des.child_value("did"));
    return ids;
  }

  // Must stay declared before World, whose constructor is given a path inside this folder. Members
  // are initialised in the order of declaration.
  test::TTempFolder Folder;
  test::TBackupWorld World;
  std::string Local, Source;
  // The computer's ID stands before the colon and the folder on that computer after it.
  const std::string Net = "PC000001:/srv/storage";
};

// One operation and the exact journal it must produce, from the first posted change to the last.
struct TOrderCase {
  std::string Name;
  std::function<void(BackupApi &)> Run;
  TList Expected;
};

// The cases share one world and build on each other: the item needs the local destination from the
// first case, the setting changes need the item, and the removals at the end need what was added
// before. Moving or dropping a case therefore changes what the later ones find.
TEST_F(BackupApi, EveryOperationReachesModelThenViewsThenStoreThenAnnouncement) {
  auto file = Source + "/a.txt";
  const std::vector<TOrderCase> cases = {
      {"add local destination", [](BackupApi &t) { DesItemUserApi::AddLocalItem(t.Local); },
       {"face TDesItemAddLocalFace", "face TFrmLocalDesAdd", "xml TDesItemAddLocalXml",
        "event AddDesPath " + Local, "save soon"}},
      {"add network destination",
       [](BackupApi &t) { DesItemAppApi::AddNetworkItem(t.Net, 1000); },
       {"face TVstStoragePcRenameFace", "face TDesItemAddNetworkFace",
        "face TFrmBackupPcFilterAdd", "face TFrmNetworkDesAdd", "xml TDesItemAddNetworkXml"}},
      {"add item",
       [file](BackupApi &t) {
         // An include filter but no exclude filter is given, so the expected list has a clear and
         // an add step for the include filter, but only a clear step for the exclude filter.
         BackupItemUserApi::AddItem(t.Local, file, t.Config({{"Mask", "*.txt"}}));
       },
       {"event HideError", "face TBackupItemAddFace", "xml TBackupItemAddXml",
        "face TBackupItemSetIncludeFilterFace", "xml TBackupItemIncludeFilterClearXml",
        "xml TBackupItemIncludeFilterAddXml", "save soon", "face TBackupItemSetExcludeFilterFace",
        "xml TBackupItemExcludeFilterClearXml", "save soon"}},
      {"set schedule",
       [file](BackupApi &t) { BackupItemUserApi::SetScheduleInfo({t.Local, file, 1, 3, 0}); },
       {"face TBackupItemSetScheduleFace", "xml TBackupItemSetScheduleXml", "save soon"}},
      {"set encryption",
       [file](BackupApi &t) {
         BackupItemUserApi::SetEncryptInfo({t.Local, file, true, "pw", "hint"});
       },
       {"face TBackupItemSetEncryptInfoFace", "face TBackupItemClearPasswordMissingFace",
        "xml TBackupItemSetEncryptInfoXml", "save soon"}},
      {"set kept editions",
       [file](BackupApi &t) { BackupItemUserApi::SetSaveDeletedInfo({t.Local, file, true, 4}); },
       {"face TBackupItemSetRecycleFace", "xml TBackupItemSetDeletedInfoXml", "save soon"}},
      {"set back up now",
       [file](BackupApi &t) { BackupItemUserApi::SetIsBackupNow(t.Local, file, false); },
       {"xml TBackupItemSetIsBackupNowXml", "save soon"}},
      {"set speed limit", [](BackupApi &) { BackupSpeedApi::SetLimit(true, 1, 3); },
       {"face TBackupSpeedLimitFace", "face TMainBackupSpeedLimitFace", "xml TBackupSpeedLimitXml",
        "save soon"}},
      {"remove local item, deleting copies",
       [file](BackupApi &t) { BackupItemUserApi::RemoveLocalItem(t.Local, file, true); },
       {"face TBackupItemRemoveFace", "xml TBackupItemRemoveXml",
        "event RemoveBackupItem " + Local + " " + file, "save soon"}},
      {"remove network destination",
       [](BackupApi &t) { DesItemUserApi::RemoveNetworkItem(t.Net); },
       {"face TDesItemRemoveFace", "face TFrmNetworkDesRemove", "face TFrmBackupPcFilterRemove",
        "face TVstStorageDesRemoveFace", "xml TDesItemRemoveXml", "save soon"}},
      {"remove local destination", [](BackupApi &t) { DesItemUserApi::RemoveLocalItem(t.Local); },
       {"face TDesItemRemoveFace", "face TFrmNetworkDesRemove", "xml TDesItemRemoveXml",
        "event RemoveDesPath " + Local, "save soon"}},
  };
  for (const auto &c : cases) {
    // Leaves only this case's lines for the comparison with Expected.
    World.Journal.clear();
    std::string before = test::ModelSnapshot();
    c.Run(*this);
    std::string after = test::ModelSnapshot();
    // Compared before RunAll, so this is the order in which the steps were posted. That is also
    // the order in which they reach the views and the store.
    EXPECT_EQ(World.Whats(), c.Expected) << c.Name;
    ASSERT_FALSE(World.Journal.empty()) << c.Name;
    // Guards against a case that does nothing, for example because an earlier case no longer
    // creates its item.
    EXPECT_NE(before, after) << c.Name << ": the model changed";
    // The model step of the (first) handle ran before anything was posted.
    const auto &first = World.Journal.front().What == "event HideError" ? World.Journal[1]
                                                                         : World.Journal.front();
    // Every journal line carries the model as it was when the line was recorded. "HideError" goes
    // out ahead of the model step, so when it comes first the following line is checked instead.
    EXPECT_NE(first.Model, before) << c.Name;
    // Adding an item runs several operations in a row, for the item and for its two filters, so
    // the model still changes between its lines. In the other cases the model is final before the
    // first line.
    if (c.Name != "add item") {
      for (const auto &line : World.Journal)
        EXPECT_EQ(line.Model, after) << c.Name << ": " << line.What;
    }
    // Carries out the posted changes, so that the next case starts with views and store that match
    // the model.
    World.RunAll();
  }
}

TEST_F(BackupApi, AUserOperationIsSavedOnceTheChangesPostedBeforeItAreIn) {
  std::string path = Folder / "MyInfo.dat";
  DesItemUserApi::AddLocalItem(Local);
  BackupItemUserApi::AddItem(Local, Source, Config());
  // The save request is posted behind the store changes, so it can't take effect before they are
  // in. A direct request could write a file that lacks them.
  EXPECT_FALSE(World.Store.getIsSaveRequested()) << "not before the store has the changes";
  World.RunAll();
  EXPECT_TRUE(World.Store.getIsSaveRequested());
  // Writes the file and uses up the request, however many operations had asked for a save.
  ASSERT_TRUE(World.Store.SaveIfRequested());
  EXPECT_FALSE(World.Store.getIsSaveRequested()) << "the requests since the last save are done";
  std::string saved = test::ReadFileText(path);
  EXPECT_NE(saved.find("<did>" + Local + "</did>"), std::string::npos);
  EXPECT_NE(saved.find("<bp>" + Source + "</bp>"), std::string::npos);

  // Nothing asked for: nothing written.
  std::filesystem::remove(path);
  // Having nothing to save counts as success. The file was deleted just before, so a needless
  // write would show up as a new file.
  EXPECT_TRUE(World.Store.SaveIfRequested());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(BackupApi, ADestinationAddedTwiceIsOnceInModelStoreAndViews) {
  DesItemUserApi::AddLocalItem(Local);
  DesItemUserApi::AddLocalItem(Local);
  DesItemAppApi::AddNetworkItem(Net, 5);
  // The second call differs only in the available space, so a skipped update would still show 5
  // where 7 is expected.
  DesItemAppApi::AddNetworkItem(Net, 7);
  World.RunAll();
  EXPECT_EQ(DesItemInfoReadUtil::ReadLocaDesList(), TList{Local});
  EXPECT_EQ(DesItemInfoReadUtil::ReadNetworkDesList(), TList{Net});
  // Also fixes the order: the repeated calls neither append an entry nor move one.
  EXPECT_EQ(StoredDes(), (TList{Local, Net}));
  auto &views = World.Roots.Views;
  EXPECT_EQ(TopKeys(views.VstBackup), (TList{Local, Net}));
  EXPECT_EQ(TopKeys(views.VstNetworkDes), (TList{Local, Net}));
  EXPECT_EQ(views.VstBackup.Data(views.VstBackup.FindChild(views.VstBackup.Root(), Net))
                ->AvailableSpace,
            7);
  // RunAll does not clear the journal, so both announcements are still in it.
  auto whats = World.Whats();
  EXPECT_EQ(std::count(whats.begin(), whats.end(), "event AddDesPath " + Local), 2)
      << "the announcement goes out again";
}

TEST_F(BackupApi, MobileBoxAndOwnDestinationsAreInModelAndStoreButInNoView) {
  // Three IDs that get special treatment: one with a mobile box folder in its path, one whose
  // computer ID is this computer's own, and one with an "ios.Backup" folder.
  const std::string mobile = "PC000002:/home/ann/Vaultmoor.Mobile Box/phone";
  const std::string own = World.MyPcID + ":/srv/storage";
  const std::string ios = "PC000003:/srv/ios.Backup/pad";
  for (const auto &id : {mobile, own, ios})
    DesItemAppApi::AddNetworkItem(id, 100);
  World.RunAll();
  EXPECT_EQ(DesItemInfoReadUtil::ReadNetworkDesList(), (TList{mobile, own, ios}));
  EXPECT_EQ(StoredDes(), (TList{mobile, own, ios}));
  auto &views = World.Roots.Views;
  // The third ID does have a row in the backup tree and in the computer filter. It is missing only
  // from the list of network destinations, which stays empty for all three.
  EXPECT_EQ(TopKeys(views.VstBackup), TList{ios});
  EXPECT_EQ(TopKeys(views.VstBackupPcFilter), TList{ios});
  EXPECT_TRUE(TopKeys(views.VstNetworkDes).empty());
}

TEST_F(BackupApi, ASecondJobForTheSameSourceAndDestinationIsRefusedAndChangesNothing) {
  DesItemUserApi::AddLocalItem(Local);
  EXPECT_TRUE(BackupItemUserApi::AddItem(
      Local, Source, Config({{"Mask", "*.doc"}, {"Mask", "*.xls"}}, {{"HiddenFile", ""}})));
  World.RunAll();
  const std::string stored = World.SectionText();
  // Differs from the first job in filter and kept editions, so a refusal that came too late and
  // applied part of the settings would show up below.
  auto second = Config({{"Mask", "*.jpg"}});
  second.SetDeleteInfo(true, 3);
  // From here on the journal can only hold lines caused by the refused call.
  World.Journal.clear();
  EXPECT_FALSE(BackupItemUserApi::AddItem(Local, Source, second));
  World.RunAll();

  EXPECT_TRUE(World.Whats().empty()) << "no view or store change";
  EXPECT_EQ(BackupItemInfoReadUtil::ReadIncludeFilter(Local, Source),
            (TFileFilterList{{"Mask", "*.doc"}, {"Mask", "*.xls"}}));
  // The second configuration has no exclude filter, so a filter that was cleared before the
  // refusal would be noticed here.
  EXPECT_EQ(BackupItemInfoReadUtil::ReadExcludeFilter(Local, Source),
            (TFileFilterList{{"HiddenFile", ""}}));
  EXPECT_FALSE(BackupItemInfoReadUtil::ReadIsKeepDeleted(Local, Source));
  EXPECT_EQ(World.SectionText(), stored);
  auto &tree = World.Roots.Views.VstBackup;
  EXPECT_EQ(ChildKeys(tree, Local), TList{Source});
}

TEST_F(BackupApi, AScheduleChangeOnAMissingItemChangesNothing) {
  DesItemUserApi::AddLocalItem(Local);
  BackupItemUserApi::AddItem(Local, Source, Config());
  World.RunAll();
  // Taken after RunAll, so that changes still on their way from the setup are not mistaken for
  // effects of the calls below.
  std::string model = test::ModelSnapshot();
  std::string store = World.SectionText();
  // One call names an unknown item in a known destination, the other a known source in an unknown
  // destination. Both lookups have to cope with a miss.
  BackupItemUserApi::SetScheduleInfo({Local, Source + "/gone", 1, 2, 0});
  BackupItemUserApi::SetScheduleInfo({"/no/such/destination", Source, 1, 2, 0});
  // Gives a wrongly posted change the chance to reach store and views before they are compared.
  World.RunAll();
  EXPECT_EQ(test::ModelSnapshot(), model);
  EXPECT_EQ(World.SectionText(), store);
  EXPECT_EQ(ChildKeys(World.Roots.Views.VstBackup, Local), TList{Source});
}

TEST_F(BackupApi, ScheduleChangeRecomputesTheNextRunAtOnce) {
  DesItemUserApi::AddLocalItem(Local);
  auto config = Config(); // every 2 hours
  config.SetSyncInfo(true, 0, 0);
  BackupItemUserApi::AddItem(Local, Source, config);
  // Marks the item as completed and sets its last run to the present, so that only the schedule
  // decides when it is due next.
  BackupItemAppApi::SetIsCompleted(Local, Source, true);
  BackupItemAppApi::RefreshLastSyncTime(Local, Source);
  World.RunAll();
  auto &tree = World.Roots.Views.VstBackup;
  // Looks the row up again on each call and returns a copy of its text, so inTwoHours keeps the
  // old value when the row changes. The row must exist, because the result of the search is
  // dereferenced unchecked.
  auto shown = [&] {
    return tree.Data(tree.FindChild(tree.FindChild(tree.Root(), Local), Source))->NextSyncTimeShow;
  };
  const std::string inTwoHours = shown();
  // Two minutes are less than the two-hour interval but more than the one-minute interval set
  // next. The same moment is thus not due under the old schedule and due under the new one.
  World.Clock.Advance(std::chrono::minutes(2));
  EXPECT_TRUE(DesItemInfoReadUtil::ReadOnTimeBackupList(Local).empty());

  // Every minute: due now, not two hours after the last run.
  BackupItemUserApi::SetScheduleInfo({Local, Source, 1, 0, 0});
  World.RunAll();
  EXPECT_EQ(DesItemInfoReadUtil::ReadOnTimeBackupList(Local), TList{Source});
  EXPECT_NE(shown(), inTwoHours);
  // Schedule type 0 means manual: the item is not due however long ago its last run was.
  BackupItemUserApi::SetScheduleInfo({Local, Source, 0, 0, 0});
  World.RunAll();
  EXPECT_EQ(shown(), "Manual");
  EXPECT_TRUE(DesItemInfoReadUtil::ReadOnTimeBackupList(Local).empty());
}

TEST_F(BackupApi, ItemsOfNetworkDestinationsGoToTheStoragePage) {
  // Set before the destination is added, since the entry's display name is built from it.
  World.PcNames["PC000001"] = "Ann";
  // The storage page has no top rows of its own at the start. Without this call there would be no
  // "NetworkComputer" row to hold the entry.
  StorageApi::AddRoots();
  DesItemAppApi::AddNetworkItem(Net, 100);
  BackupItemUserApi::AddItem(Net, Source, Config());
  World.RunAll();
  auto &storage = World.Roots.Views.VstStorage;
  EXPECT_EQ(TopKeys(storage), (TList{"MyComputer", "NetworkComputer"}));
  // The key joins the computer's ID, without the destination's folder, and the item's path. Fatal
  // on a mismatch, because the lines below dereference the row.
  ASSERT_EQ(ChildKeys(storage, "NetworkComputer"), TList{"PC000001:" + Source});
  TViewNode *entry =
      storage.FindChild(storage.FindChild(storage.Root(), "NetworkComputer"), "PC000001:" + Source);
  EXPECT_EQ(storage.Data(entry)->ShowName, "on Ann's Computer");
  EXPECT_EQ(storage.Data(entry)->ItemPath, Source);
  // An item added to a local destination does post "HideError", as the order test expects.
  auto whats = World.Whats();
  EXPECT_EQ(std::count(whats.begin(), whats.end(), "event HideError"), 0)
      << "the network error stays for a network destination";
}

// "My Backups stored on Network Computer" after a script of operations on
// the items of a local destination and of three network destinations, two
// of them on Ann's computer; entries as "key | name | size".
class BackupApiStorageEntries;
// The fixture is only declared at this point: the case needs its name for the function's
// parameter, while the fixture needs the complete case type as its own parameter. The entries hold
// a placeholder for the source path, which is known only when the test runs.
struct TStorageEntriesCase {
  const char *What;
  std::function<void(BackupApiStorageEntries &)> Run;
  TList Entries;
};

// Found by GoogleTest through the namespace of the type, so it must stay beside it. Failure
// messages then show the case's text and not its raw bytes.
void PrintTo(const TStorageEntriesCase &c, std::ostream *out) { *out << c.What; }

class BackupApiStorageEntries : public BackupApi,
                                public ::testing::WithParamInterface<TStorageEntriesCase> {
protected:
  BackupApiStorageEntries() {
    // The names have to be there before the destinations are added below, which is when they are
    // picked up.
    World.PcNames = {{"PC000001", "Ann"}, {"PC000002", "Cy"}};
    StorageApi::AddRoots();
    DesItemUserApi::AddLocalItem(Local);
    // The two constants are declared further down but already have their values, since members are
    // initialised before the constructor's body runs. What is posted here waits for the RunAll of
    // the test itself.
    for (const std::string &des : {Net, AnnsOther, Cys})
      DesItemAppApi::AddNetworkItem(des, 100);
  }

  TList Entries() {
    TList entries;
    auto &storage = World.Roots.Views.VstStorage;
    // Only rows below the network computer's root are read, so copies in the local destination
    // can't appear in the result.
    TViewNode *top = storage.FindChild(storage.Root(), StorageRoot::NetworkComputer);
    for (int row = 0; row < top->ChildCount(); ++row) {
      const TVstStorageData &d = *storage.Data(top->Child(row));
      entries.push_back(d.ItemID + " | " + d.ShowName + " | " + std::to_string(d.ItemSize));
    }
    return entries;
  }

public:
  // Has the same computer ID as Net but another folder, so the copies in both share one entry. The
  // next constant has another computer ID and gets an entry of its own.
  const std::string AnnsOther = "PC000001:/srv/other";
  const std::string Cys = "PC000002:/srv/storage";

  void Add(const std::string &des) { BackupItemUserApi::AddItem(des, Source, Config()); }
  // Sets the size of the item's copy and does not add to it: 1000 followed by 800 leaves 800.
  void Size(const std::string &des, int64_t size) {
    BackupItemAppApi::SetSpaceInfo({des, Source, 1, size, size});
  }
};

TEST_P(BackupApiStorageEntries, AreOnePerComputerAndItemWithTheSizesOfItsCopiesNow) {
  // The whole script runs before any posted change does. An entry must therefore come out right
  // even when later calls have already moved the model on.
  GetParam().Run(*this);
  World.RunAll();
  TList expected;
  // Copies the entry, because replace changes it and the parameter is constant. 5 is the length of
  // the placeholder; an entry without it would make replace throw, since the position would lie
  // past the end.
  for (std::string entry : GetParam().Entries)
    expected.push_back(entry.replace(entry.find("<src>"), 5, Source));
  EXPECT_EQ(Entries(), expected) << GetParam().What;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupApiStorageEntries,
    ::testing::Values(
        TStorageEntriesCase{"one entry per computer, none for the local destination",
                            [](BackupApiStorageEntries &s) {
                              s.Add(s.Local);
                              s.Add(s.Net);
                              s.Add(s.Cys);
                            },
                            {"PC000001:<src> | on Ann's Computer | 0",
                             "PC000002:<src> | on Cy's Computer | 0"}},
        TStorageEntriesCase{"the size follows the item's",
                            [](BackupApiStorageEntries &s) {
                              s.Add(s.Net);
                              s.Size(s.Net, 1000);
                              s.Size(s.Net, 800);
                              s.Add(s.Local);
                              // The local copy's 5 must not be added to the entry of the network
                              // computer.
                              s.Size(s.Local, 5);
                            },
                            {"PC000001:<src> | on Ann's Computer | 800"}},
        TStorageEntriesCase{"the copies in two folders of one computer add up",
                            [](BackupApiStorageEntries &s) {
                              s.Add(s.Net);
                              s.Add(s.AnnsOther);
                              s.Size(s.Net, 1000);
                              // Both folders belong to the same computer, so its single entry
                              // shows 1000 + 500 = 1500.
                              s.Size(s.AnnsOther, 500);
                            },
                            {"PC000001:<src> | on Ann's Computer | 1500"}},
        TStorageEntriesCase{"a removed item's copy goes",
                            [](BackupApiStorageEntries &s) {
                              s.Add(s.Net);
                              s.Add(s.AnnsOther);
                              s.Add(s.Cys);
                              s.Size(s.Net, 1000);
                              s.Size(s.AnnsOther, 500);
                              // Leaves 500 of the 1500 on the first computer. The second computer
                              // loses its only copy, and its entry disappears. The last argument,
                              // whether the copies are deleted, makes no difference to the
                              // entries.
                              BackupItemUserApi::RemoveNetworkItem(s.Net, s.Source, true);
                              BackupItemUserApi::RemoveNetworkItem(s.Cys, s.Source, false);
                            },
                            {"PC000001:<src> | on Ann's Computer | 500"}},
        TStorageEntriesCase{"a removed destination's copies go",
                            [](BackupApiStorageEntries &s) {
                              s.Add(s.Net);
                              s.Add(s.AnnsOther);
                              s.Add(s.Cys);
                              s.Size(s.Net, 1000);
                              s.Size(s.AnnsOther, 500);
                              // Removing a destination takes along the copies of its items, so
                              // 1500 - 500 = 1000 remains, without any separate removal of the
                              // item.
                              DesItemUserApi::RemoveNetworkItem(s.AnnsOther);
                              DesItemUserApi::RemoveNetworkItem(s.Cys);
                            },
                            {"PC000001:<src> | on Ann's Computer | 1000"}},
        TStorageEntriesCase{"a computer's new name reaches its entries when it announces a "
                            "destination",
                            [](BackupApiStorageEntries &s) {
                              s.Add(s.Net);
                              s.Add(s.Cys);
                              // Both names change, but only the first computer announces a
                              // destination afterwards. The second keeps "Cy" although its row is
                              // created after the change, because the name is not read again when
                              // the posted changes run.
                              s.World.PcNames["PC000001"] = "Annie";
                              s.World.PcNames["PC000002"] = "Cyril";
                              DesItemAppApi::AddNetworkItem(s.AnnsOther, 100);
                            },
                            {"PC000001:<src> | on Annie's Computer | 0",
                             "PC000002:<src> | on Cy's Computer | 0"}}),
    [](const ::testing::TestParamInfo<TStorageEntriesCase> &info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so the descriptive
      // text can't be used. A case inserted in the middle renumbers those behind it.
      return "Case" + std::to_string(info.index);
    });

TEST_F(BackupApi, TheDialogRemoveChoosesTheOperationByTheRowKind) {
  DesItemUserApi::AddLocalItem(Local);
  DesItemAppApi::AddNetworkItem(Net, 1);
  // The rows must exist before RemoveItem is called, since it goes by the kind of the row.
  World.RunAll();
  World.Journal.clear();
  DesItemUserApi::RemoveItem(Net, false);
  World.RunAll();
  EXPECT_EQ(TopKeys(World.Roots.Views.VstBackupPcFilter), TList{})
      << "the network removal also clears the computer filter";
  auto whats = World.Whats();
  EXPECT_EQ(std::count(whats.begin(), whats.end(), "event RemoveDesPath " + Net), 0)
      << "a network destination is not announced as a local one";
  DesItemUserApi::RemoveItem(Local, true);
  whats = World.Whats();
  // Protects the step back by two from the end. The journal still holds the lines of the first
  // removal, so only its tail is compared.
  ASSERT_GE(whats.size(), 2u);
  EXPECT_EQ(TList(whats.end() - 2, whats.end()),
            (TList{"event RemoveDesPath " + Local, "save soon"}));
  World.RunAll();
  EXPECT_TRUE(StoredDes().empty());
}

TEST_F(BackupApi, BadPathsFromOtherComputersAreIgnored) {
  // An empty path, a line break, a control character, a path of 4,097 characters and a missing
  // computer ID. The "x" after \x01 is no hex digit and so ends the escape; a digit or a letter
  // from a to f there would become part of it.
  const TList bad = {"PC000001:", "PC000001:/srv/a\nb", "PC000001:/srv/\x01x",
                     "PC000001:/" + std::string(4096, 'x'), ":/srv/storage"};
  for (const auto &id : bad)
    DesItemAppApi::AddNetworkItem(id, 1);
  World.RunAll();
  EXPECT_TRUE(DesItemInfoReadUtil::ReadNetworkDesList().empty());
  // The IDs are turned away before anything is posted, so there is not even a line for a change
  // without effect.
  EXPECT_TRUE(World.Journal.empty());
  // The path has 1 + 4,094 + 1 = 4,096 characters but 4,097 bytes, because the last letter takes
  // two bytes in UTF-8. It passes only if the limit counts characters.
  const std::string longest = "PC000001:/" + std::string(4094, 'x') + "ä";
  DesItemAppApi::AddNetworkItem(longest, 1);
  EXPECT_EQ(DesItemInfoReadUtil::ReadNetworkDesList(), TList{longest}) << "4,096 characters";
}

TEST_F(BackupApi, NetworkDestinationsFollowTheirComputerOnlineAndOffline) {
  DesItemUserApi::AddLocalItem(Local);
  DesItemAppApi::AddNetworkItem("PC000001:/a", 1);
  DesItemAppApi::AddNetworkItem("PC000002:/b", 1);
  World.RunAll();
  auto &tree = World.Roots.Views.VstBackup;
  auto &list = World.Roots.Views.VstNetworkDes;
  // Expected order: local destinations, then computers that are online, then those offline. The
  // first computer therefore drops behind the second.
  DesItemAppApi::SetNetworkPcIsOnline("PC000001", false);
  World.RunAll();
  EXPECT_EQ(TopKeys(tree), (TList{Local, "PC000002:/b", "PC000001:/a"}));
  EXPECT_EQ(TopKeys(list), (TList{Local, "PC000002:/b", "PC000001:/a"}));
  // Now the second computer goes to the end, and the first, online again, has to move up in front
  // of it.
  DesItemAppApi::SetNetworkPcIsOnline("PC000002", false);
  DesItemAppApi::SetNetworkPcIsOnline("PC000001", true);
  World.RunAll();
  EXPECT_EQ(TopKeys(tree), (TList{Local, "PC000001:/a", "PC000002:/b"}));
  EXPECT_EQ(tree.Data(tree.FindChild(tree.Root(), "PC000002:/b"))->MainIcon, 0);
  EXPECT_EQ(TopKeys(list), (TList{Local, "PC000001:/a", "PC000002:/b"}));
  // A second local destination joins the local block, before the computers.
  DesItemUserApi::AddLocalItem(Folder / "second");
  World.RunAll();
  // Index 1 is right behind the first local destination, although both computers' rows were there
  // earlier.
  EXPECT_EQ(TopKeys(tree)[1], Folder / "second");
  EXPECT_EQ(TopKeys(list)[1], Folder / "second");
}

TEST_F(BackupApi, RemovingTheLastItemHidesBackUpAll) {
  DesItemUserApi::AddLocalItem(Local);
  BackupItemUserApi::AddItem(Local, Source, Config());
  World.RunAll();
  EXPECT_TRUE(World.Roots.Views.Toolbar.IsBackupAllVisible);
  // The last argument is false, so the copies stay. The order test passes true and gets a
  // "RemoveBackupItem" announcement.
  BackupItemUserApi::RemoveLocalItem(Local, Source, false);
  World.RunAll();
  EXPECT_FALSE(World.Roots.Views.Toolbar.IsBackupAllVisible);
  EXPECT_FALSE(World.Roots.Views.Toolbar.IsBackupItemShow);
  auto whats = World.Whats();
  // rfind with position 0 tests for a prefix, so this covers announcements about items as well as
  // destinations.
  EXPECT_EQ(std::count_if(whats.begin(), whats.end(),
                          [](const std::string &w) { return w.rfind("event Remove", 0) == 0; }),
            0)
      << "copies kept: no announcement";
}

TEST_F(BackupApi, AnEncryptedItemWithoutAPasswordShowsAnErrorUntilOneIsSet) {
  DesItemUserApi::AddLocalItem(Local);
  auto config = Config();
  // Turns encryption on while giving only a hint, which leaves the item waiting for a password.
  config.SetEncryptInfo(true, "", "hint");
  BackupItemUserApi::AddItem(Local, Source, config);
  World.RunAll();
  auto &tree = World.Roots.Views.VstBackup;
  // Searches for the row anew on each call, so the status is read after the latest RunAll and not
  // from a pointer kept from before.
  auto status = [&] {
    return tree.Data(tree.FindChild(tree.FindChild(tree.Root(), Local), Source))->NodeStatus;
  };
  EXPECT_EQ(status(), BackupStatusPasswordMissing);
  EXPECT_TRUE(BackupItemPasswordUtil::getIsPasswordMissing(Local, Source));
  // Setting a password has to clear both signs of the error, the row's status in the view and the
  // flag that the password utility reports.
  BackupItemUserApi::SetEncryptInfo({Local, Source, true, "secret", "hint"});
  World.RunAll();
  EXPECT_EQ(status(), "");
  EXPECT_FALSE(BackupItemPasswordUtil::getIsPasswordMissing(Local, Source));
}

} // namespace
} // namespace vm
