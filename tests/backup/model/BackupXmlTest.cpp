// The backup section of the store: the start-up read into the model and
// the views, what the writers leave behind, the log limits, the older
// schedules, passwords and unusual paths across a save and a load.

#include "tests/backup/model/BackupTestSupport.h"

#include "backup/model/MyBackupRunApiInfo.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyString.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace vm {
namespace {

using test::ChildKeys;
using test::TopKeys;
using TList = std::vector<std::string>;

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again: "a" to "aa" turns "aba" into "aabaa". The pattern must not be empty, since an
// empty one is found at each position and the loop would not end.
std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The world sits in an optional so that a test can drop it and build another over the same file.
// Folder is declared before it and therefore outlives it. The constructor loads the store but does
// not read it into the model; tests that need that call ReadAtStartUp or Restart.
class BackupXml : public ::testing::Test {
protected:
  BackupXml() { World.emplace(StorePath()); }

  std::string StorePath() { return Folder / "MyInfo.dat"; }

  // Saves the store, drops everything and reads it back as start-up does.
  void Restart() {
    // Changes still queued are lost with the old world, so tests call RunAll first. References and
    // nodes taken from the old views are dead afterwards and must be fetched again. A failed save
    // leaves this function, not the calling test, because ASSERT returns from the function it
    // stands in.
    ASSERT_TRUE(World->Store.SaveNow());
    World.reset();
    World.emplace(StorePath());
    ReadAtStartUp();
  }

  void ReadAtStartUp() {
    StorageApi::AddRoots();
    // The reader is run directly and not through the sink. What it posts for the views is applied
    // by RunFaces, so rows are looked at after that.
    TBackupReadXmlHandle().Update();
    World->RunFaces();
    EXPECT_TRUE(World->Xmls.empty()) << "the start-up read writes nothing back";
  }

  // An item element of the store.
  TXmlNode Item(const std::string &des, const std::string &path) {
    // Walks mbif/dil for a destination whose did matches, then its bil for an item whose bp
    // matches. The first match wins, and the search goes on to later destinations with the same
    // did. Without a match the result is a null node, which reads as empty text.
    for (TXmlNode d : World->Store.getRoot().child("mbif").child("dil").children("lc"))
      if (d.child_value("did") == des)
        for (TXmlNode i : d.child("bil").children("lc"))
          if (i.child_value("bp") == path)
            return i;
    return {};
  }

  test::TTempFolder Folder;
  std::optional<test::TBackupWorld> World;
  const std::string Usb = "/media/usb/Vaultmoor.Storage";
  const std::string Docs = "/home/ann/Documents";
};

TEST_F(BackupXml, AGoldenStoreReadsIntoModelAndViewsAndAScriptLeavesTheExpectedText) {
  const std::string dataDir = VAULTMOOR_BACKUP_TEST_DATA;
  // The encoded forms are computed at run time and put in place of the marker in the data files,
  // so those files need not hold what EncodeStr yields.
  const std::string oldPassword = MyEncrypt::EncodeStr("päss wört");
  const std::string newPassword = MyEncrypt::EncodeStr("n3w");
  // The old world goes first, and the file is written before the next one is built, because the
  // world's constructor is what loads it.
  World.reset();
  test::WriteFileText(StorePath(), Replaced(test::ReadFileText(dataDir + "/mbif-golden.xml"),
                                            "@PW@", oldPassword));
  World.emplace(StorePath());
  // Set before the read, which is when the row takes its display name; the check on MainName below
  // depends on it.
  World->PcNames["PC000001"] = "Ann's Laptop";
  ReadAtStartUp();

  // The model, with the duplicate destination merged and the older
  // schedules converted.
  EXPECT_EQ(DesItemInfoReadUtil::ReadLocaDesList(), TList{Usb});
  EXPECT_EQ(DesItemInfoReadUtil::ReadNetworkDesList(),
            (TList{"PC000001:/srv/storage", "PC000002:/srv/share"}));
  EXPECT_EQ(DesItemInfoReadUtil::ReadBackupList(Usb),
            (TList{Docs, "/home/ann/Old", "/home/ann/Pictures"}));
  EXPECT_EQ(BackupItemInfoReadUtil::ReadPassword(Usb, Docs), "päss wört");
  EXPECT_EQ(BackupItemInfoReadUtil::ReadIncludeFilter(Usb, Docs),
            (TFileFilterList{{"Mask", "*.doc"}}));
  ASSERT_EQ(BackupItemInfoReadUtil::ReadContinuesList(Usb, Docs).size(), 1u);
  EXPECT_EQ(BackupItemInfoReadUtil::ReadContinuesList(Usb, Docs)[0].FileSize, 1000);
  auto old = BackupItemInfoReadUtil::ReadConfigInfo(Usb, "/home/ann/Old");
  ASSERT_TRUE(old);
  EXPECT_EQ((TBackupScheduleInfo{old->ScheduleType, old->ScheduleValue1, old->ScheduleValue2}),
            (TBackupScheduleInfo{1, 5, 0}));
  auto music = BackupItemInfoReadUtil::ReadConfigInfo("PC000001:/srv/storage", "/home/ann/Music");
  ASSERT_TRUE(music);
  EXPECT_EQ((TBackupScheduleInfo{music->ScheduleType, music->ScheduleValue1,
                                 music->ScheduleValue2}),
            (TBackupScheduleInfo{2, 0, 0}))
      << "no hours at all is read as every hour";
  EXPECT_TRUE(BackupSpeedInfoReadUtil::getIsLimit());
  EXPECT_EQ(BackupSpeedInfoReadUtil::getLimitSpeed(), 2 * 1048576);
  EXPECT_TRUE(MyBackupRealInfo::getIsBackupReal());

  // The views.
  auto &views = World->Roots.Views;
  EXPECT_EQ(TopKeys(views.VstBackup), (TList{Usb, "PC000001:/srv/storage", "PC000002:/srv/share"}));
  EXPECT_EQ(ChildKeys(views.VstBackup, Usb), (TList{Docs, "/home/ann/Old", "/home/ann/Pictures"}));
  TViewNode *net = views.VstBackup.FindChild(views.VstBackup.Root(), "PC000001:/srv/storage");
  EXPECT_EQ(views.VstBackup.Data(net)->MainName, "Ann's Laptop");
  // Offline because OnlinePcIDs was left empty.
  EXPECT_FALSE(views.VstBackup.Data(net)->IsOnline);
  TViewNode *docs = views.VstBackup.FindChild(views.VstBackup.FindChild(views.VstBackup.Root(), Usb), Docs);
  EXPECT_EQ(views.VstBackup.Data(docs)->IncludeFilterStr,
            FileFilterUtil::getFilterStr({{"Mask", "*.doc"}}));
  EXPECT_EQ(views.VstBackup.Data(docs)->PasswordHint, "the cat");
  // The storage view keys the item by computer ID and source path: destination
  // "PC000001:/srv/storage" with source "/home/ann/Music" gives "PC000001:/home/ann/Music".
  EXPECT_EQ(ChildKeys(views.VstStorage, "NetworkComputer"), TList{"PC000001:/home/ann/Music"});
  EXPECT_EQ(views.Toolbar.SpeedCaption, "Speed ( Limited )");

  // A fixed script of operations.
  const std::string fresh = Folder / "fresh";
  DesItemUserApi::AddLocalItem(fresh);
  TBackupConfigInfo config;
  config.SetScheduleInfo(3, 10, 0);
  config.SetIncludeFilterList({{"Mask", "*.txt"}});
  config.SetExcludeFilterList({{"Path", "/nonexistent/src/tmp"}});
  BackupItemUserApi::AddItem(fresh, "/nonexistent/src", config);
  BackupItemUserApi::RemoveLocalItem(Usb, "/home/ann/Old", false);
  BackupItemUserApi::SetScheduleInfo({Usb, Docs, 1, 2, 0});
  BackupItemUserApi::SetEncryptInfo({Usb, Docs, true, "n3w", "dog"});
  BackupItemUserApi::SetSaveDeletedInfo({Usb, "/home/ann/Pictures", true, 5});
  BackupItemUserApi::SetIsBackupNow(Usb, "/home/ann/Pictures", true);
  BackupItemUserApi::SetSendEmailInfo({Usb, Docs, true, "ann@example.org"});
  BackupItemUserApi::SetIncludeFilterList(Usb, Docs, {});
  DesItemUserApi::RemoveNetworkItem("PC000002:/srv/share");
  BackupSpeedApi::SetLimit(false, 0, 100);
  // The section text is compared after this call because the posted store changes take effect
  // here.
  World->RunAll();

  std::string expected = Replaced(test::ReadFileText(dataDir + "/mbif-golden-saved.xml"), "@PW@",
                                  newPassword);
  expected = Replaced(expected, "@FRESH@", fresh);
  // Compares the whole text, so the order of the elements and the indentation count as well as the
  // values.
  EXPECT_EQ(World->SectionText(), expected);
}

TEST_F(BackupXml, AStoreWithoutTheSectionReadsEmptyAndGainsItsContainers) {
  ReadAtStartUp();
  EXPECT_TRUE(DesItemInfoReadUtil::ReadLocaDesList().empty());
  EXPECT_FALSE(BackupSpeedInfoReadUtil::getIsLimit());
  EXPECT_FALSE(MyBackupRealInfo::getIsBackupReal());
  // The containers are made by the read itself, without a posted store change, as ReadAtStartUp
  // has just checked that none is queued.
  EXPECT_EQ(World->SectionText(), "<mbif>\n  <dil />\n  <bs />\n</mbif>\n");
  EXPECT_EQ(World->Roots.Views.Toolbar.SpeedHint,
            MyHtmlHintShowStr::getHintRow("Network Backup Speed", "Unlimited"));
}

// With Ias false the result is no schedule, whatever the other two values say. For Stt 0 the value
// drops to the nearest step below: 10 and 29 both give index 2, while 30 gives 5. For Stt 1, 6
// gives 5 and 12 gives 6, and zero or less reads as the first step. An unknown Stt such as 9 also
// ends as no schedule.
TEST_F(BackupXml, OlderSchedulesConvert) {
  struct TCase {
    bool Ias;
    int Stt, Stv;
    TBackupScheduleInfo Expected;
  };
  const std::vector<TCase> cases = {
      {false, 1, 3, {0, 0, 0}},  {true, 0, 1, {1, 0, 0}},   {true, 0, 5, {1, 1, 0}},
      {true, 0, 10, {1, 2, 0}},  {true, 0, 29, {1, 2, 0}},  {true, 0, 30, {1, 5, 0}},
      {true, 1, 1, {2, 0, 0}},   {true, 1, 6, {2, 5, 0}},   {true, 1, 12, {2, 6, 0}},
      {true, 1, 0, {2, 0, 0}},   {true, 1, -4, {2, 0, 0}},  {true, 2, 0, {3, 10, 0}},
      {true, 3, 0, {4, 0, 10}},  {true, 4, 0, {5, 0, 10}},  {true, 9, 0, {0, 0, 0}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(BackupOldScheduleUtil::Convert(c.Ias, c.Stt, c.Stv), c.Expected)
        << c.Ias << " " << c.Stt << " " << c.Stv;
}

// Starts each test with one local destination holding one item with default settings. RunAll has
// brought both into the store, so Item finds them, and the queues are worked off before the test
// posts its own changes.
class BackupXmlItem : public BackupXml {
protected:
  void SetUp() override {
    DesItemUserApi::AddLocalItem(Usb);
    BackupItemUserApi::AddItem(Usb, Docs, {});
    World->RunAll();
  }

  // Files logged with the same date value are collected under one date entry, and n merely names
  // the file. Update is called here and not by RunXml, so the tests using this take the store's
  // lock themselves. The second file time is half a day after the first.
  void LogCompleted(double date, int n) {
    TBackupLogAddCompletedXml log(Usb, Docs);
    log.SetBackupDate(TDateTime(date));
    log.AddFile("/f" + std::to_string(n), TDateTime(date), TDateTime(date + 0.5));
    log.Update();
  }

  void LogFailed(const std::string &path) {
    TBackupLogAddIncompletedXml log(Usb, Docs);
    log.SetFilePath(path);
    log.Update();
  }
};

TEST_F(BackupXmlItem, TheLogKeepsTenDatesAndTheNewestFilesOfEach) {
  std::lock_guard guard(World->Store.getXmlLock());
  for (int n = 1; n <= 101; ++n)
    LogCompleted(45000, n);
  TXmlNode dates = MyBackupLogXmlReadUtil::ReadCompletedDateLogList(Usb, Docs);
  TXmlNode date = dates.first_child();
  EXPECT_EQ(std::string(date.child_value("fc")), "101");
  auto files = date.child("bcfll").children("lc");
  // Of the 101 files the oldest 20, /f1 to /f20, are gone and 81 remain. The counter fc still says
  // 101, so it tells how many files were logged, not how many are listed.
  EXPECT_EQ(std::distance(files.begin(), files.end()), 81);
  EXPECT_EQ(std::string(date.child("bcfll").first_child().child_value("fp")), "/f21");
  EXPECT_EQ(std::string(date.child("bcfll").last_child().child_value("fp")), "/f101");

  // Nine further days bring the list to exactly ten dates, so 45000 is still the first. The next
  // date, 45010, is the eleventh.
  for (int day = 1; day <= 9; ++day)
    LogCompleted(45000 + day, 0);
  EXPECT_EQ(std::string(dates.first_child().child_value("bd")), "45000");
  LogCompleted(45010, 0);
  auto all = dates.children("lc");
  EXPECT_EQ(std::distance(all.begin(), all.end()), 10);
  EXPECT_EQ(std::string(dates.first_child().child_value("bd")), "45001")
      << "the 11th date pushes out the oldest with its files";
}

TEST_F(BackupXmlItem, TheFailedFileListSkipsRepeatsAndKeepsTheNewestThousand) {
  std::lock_guard guard(World->Store.getXmlLock());
  LogFailed("/a");
  LogFailed("/a");
  TXmlNode list = MyBackupLogXmlReadUtil::ReadIncompletedLogList(Usb, Docs);
  auto count = [&] {
    auto children = list.children("lc");
    return std::distance(children.begin(), children.end());
  };
  EXPECT_EQ(count(), 1);
  // With /a already there, a thousand new paths make 1001, one over the limit. The oldest entry,
  // /a, goes out and the list runs from /n0 to /n999.
  for (int n = 0; n < 1000; ++n)
    LogFailed("/n" + std::to_string(n));
  EXPECT_EQ(count(), 1000);
  EXPECT_EQ(std::string(list.first_child().child_value("fp")), "/n0");
  EXPECT_EQ(std::string(list.last_child().child_value("fp")), "/n999");
  // An item that does not exist gives a null node, not an empty list element.
  EXPECT_FALSE(MyBackupLogXmlReadUtil::ReadIncompletedLogList(Usb, "/missing"));
}

TEST_F(BackupXmlItem, APasswordIsStoredEnciphedAndReadBack) {
  BackupItemUserApi::SetEncryptInfo({Usb, Docs, true, "Grüße 42", "hint"});
  World->RunAll();
  std::string stored = Item(Usb, Docs).child_value("pw");
  // Comparing with a second encoding works because the same text gives the same stored form.
  EXPECT_EQ(stored, MyEncrypt::EncodeStr("Grüße 42"));
  EXPECT_THAT(World->SectionText(), ::testing::Not(::testing::HasSubstr("Grüße")));
  Restart();
  EXPECT_EQ(BackupItemInfoReadUtil::ReadPassword(Usb, Docs), "Grüße 42");
  EXPECT_FALSE(BackupItemPasswordUtil::getIsPasswordMissing(Usb, Docs));
}

TEST_F(BackupXmlItem, APasswordThatCannotBeStoredIsNotWrittenAndTheItemWillNotRunUnencrypted) {
  // The length is given because the text ends in a null byte, which a plain literal would lose.
  // This half covers the writer: the value is refused and the element keeps its empty text.
  BackupItemUserApi::SetEncryptInfo({Usb, Docs, true, std::string("ab\0", 3), "hint"});
  World->RunAll();
  EXPECT_STREQ(Item(Usb, Docs).child_value("pw"), "") << "the empty password stays";
  {
    // This half covers the reader, with a value it cannot decode put straight into the store. The
    // block ends before Restart so that the lock is released before the store owning it is
    // destroyed.
    std::lock_guard guard(World->Store.getXmlLock());
    MyXmlUtil::AddChild(Item(Usb, Docs), "pw", std::string("not hex"));
  }
  Restart();
  // The item stays marked as encrypted although its password is unreadable. That pair is what
  // leads to the password-missing status instead of a plain backup.
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsEncrypted(Usb, Docs));
  EXPECT_TRUE(BackupItemPasswordUtil::getIsPasswordMissing(Usb, Docs));
  auto &tree = World->Roots.Views.VstBackup;
  TViewNode *node = tree.FindChild(tree.FindChild(tree.Root(), Usb), Docs);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(tree.Data(node)->NodeStatus, BackupStatusPasswordMissing);
  EXPECT_EQ(VstBackupUtil::getBackupStatus(*tree.Data(node)), BackupStatusPasswordMissing);
}

TEST_F(BackupXmlItem, PathsWithUnusualCharactersSurviveASaveAndALoad) {
  // XML 1.0 does not allow control characters such as \x01, and a parser turns a bare carriage
  // return into a line feed. Such paths come back unchanged only if they are escaped on the way
  // out. The last one checks that a trailing space is kept.
  const TList paths = {"/home/ann/Fotos ß 日本", "/home/ann/tab\there", "/home/ann/cr\rlf\nend",
                       "/home/ann/<&>\"'", "/home/ann/ctl\x01\x1f", "/home/ann/ trailing "};
  for (const auto &path : paths)
    BackupItemUserApi::AddItem(Usb, path, {});
  World->RunAll();
  Restart();
  TList expected = {Docs};
  expected.insert(expected.end(), paths.begin(), paths.end());
  EXPECT_EQ(DesItemInfoReadUtil::ReadBackupList(Usb), expected);
  EXPECT_EQ(ChildKeys(World->Roots.Views.VstBackup, Usb), expected);
}

TEST_F(BackupXmlItem, DestinationsAndItemsSurviveARestartWithTheirViewRows) {
  BackupItemUserApi::SetScheduleInfo({Usb, Docs, 4, 2, 9});
  BackupItemUserApi::SetIncludeFilterList(Usb, Docs, {{"Mask", "*.odt"}});
  World->RunAll();
  // The snapshot counts filters without showing their content, so the filter text is compared
  // through the view row as well.
  std::string model = test::ModelSnapshot();
  auto &tree = World->Roots.Views.VstBackup;
  // Copied by value, because Restart destroys the tree that holds the row.
  TVstBackupData row = *tree.Data(tree.FindChild(tree.FindChild(tree.Root(), Usb), Docs));
  Restart();
  EXPECT_EQ(test::ModelSnapshot(), model);
  auto &after = World->Roots.Views.VstBackup;
  TViewNode *node = after.FindChild(after.FindChild(after.Root(), Usb), Docs);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(after.Data(node)->ScheduleType, 4);
  EXPECT_EQ(after.Data(node)->ScheduleValue2, 9);
  EXPECT_EQ(after.Data(node)->IncludeFilterStr, row.IncludeFilterStr);
  EXPECT_EQ(after.Data(node)->NextSyncTimeShow, row.NextSyncTimeShow);
}

// Numbers of an item that a damaged or hand-edited store holds: a keep
// count is never read smaller than chosen, a schedule never runs more often
// than the dialog allows.
TEST_F(BackupXmlItem, DamagedNumbersReadAsTheirDefaultOrTheirLimit) {
  // Name is the element to damage, Stored its text and Read the value expected back. Letters or a
  // negative keep count give the default, while 99999999999, too large for 32 bits, is cut to the
  // maximum. Zero is a valid count and stays. For the schedule, a value of 40 is cut to 6 and a
  // type of 9 to 5.
  struct TCase {
    const char *Name, *Stored;
    int64_t Read;
  } cases[] = {
      {"kec", "letters", DefaultKeepEditionCount}, {"kec", "-5", DefaultKeepEditionCount},
      {"kec", "99999999999", MaxKeepEditionCount}, {"kec", "0", 0},
      {"kec", "3", 3},                             {"sv1", "-1", 0},
      {"sv1", "40", 6},                            {"st", "9", 5},
  };
  for (const auto &c : cases) {
    // Good values are written again in each round, so the damage of the round before is gone. The
    // type must be 2 here, as the expected limit of 6 for sv1 is the one that goes with it.
    BackupItemUserApi::SetScheduleInfo({Usb, Docs, 2, 1, 0});
    BackupItemUserApi::SetSaveDeletedInfo({Usb, Docs, true, 4});
    World->RunAll();
    {
      std::lock_guard guard(World->Store.getXmlLock());
      MyXmlUtil::AddChild(Item(Usb, Docs), c.Name, std::string(c.Stored));
    }
    Restart();
    auto config = BackupItemInfoReadUtil::ReadConfigInfo(Usb, Docs);
    ASSERT_TRUE(config);
    const int64_t read = std::string(c.Name) == "kec"   ? config->KeepEditionCount
                         : std::string(c.Name) == "sv1" ? config->ScheduleValue1
                                                        : config->ScheduleType;
    EXPECT_EQ(read, c.Read) << c.Name << "=" << c.Stored;
  }
}

TEST_F(BackupXmlItem, ALaterCopyOfAnItemIsDroppedWithAWarningAndNeverAppliesItsSettings) {
  BackupItemUserApi::SetSaveDeletedInfo({Usb, Docs, true, 7});
  World->RunAll();
  {
    std::lock_guard guard(World->Store.getXmlLock());
    TXmlNode first = Item(Usb, Docs);
    // The copy is appended behind the original, so the reader meets the count of 7 first and the
    // copy's count of 1 afterwards.
    TXmlNode copy = first.parent().append_copy(first);
    MyXmlUtil::AddChild(copy, "kec", std::string("1"));
  }
  struct TWarner final : TXmlStoreWarner {
    void ShowWarnning(const std::string &text) override { Shown.push_back(text); }
    TList Shown;
  } warner;
  Restart();
  // The warner is set after the read has happened, yet it gets the message: the store keeps a
  // warning until there is someone to show it to.
  World->Store.SetWarner(&warner);
  EXPECT_EQ(BackupItemInfoReadUtil::ReadIsKeepEditionCount(Usb, Docs), 7);
  EXPECT_EQ(DesItemInfoReadUtil::ReadBackupList(Usb), TList{Docs});
  ASSERT_EQ(warner.Shown.size(), 1u);
  EXPECT_THAT(warner.Shown[0], ::testing::HasSubstr(Docs));
  World->Store.SetWarner(nullptr);
  Restart();
  EXPECT_EQ(BackupItemInfoReadUtil::ReadIsKeepEditionCount(Usb, Docs), 7) << "gone from the store";
}

TEST_F(BackupXmlItem, FileSystemIdentitiesSurviveARestartAndAddingTheDestinationAgainForgetsIt) {
  DesItemAppApi::SetFileSystemID(Usb, "fs:1:2");
  BackupItemAppApi::SetSourceFileSystemID(Usb, Docs, "dev:42");
  World->RunAll();
  Restart();
  EXPECT_EQ(DesItemInfoReadUtil::ReadFileSystemID(Usb), "fs:1:2");
  EXPECT_EQ(BackupItemInfoReadUtil::ReadSourceFileSystemID(Usb, Docs), "dev:42");
  // Adding a destination that exists clears its file system ID but leaves its items and their
  // source IDs alone. The second restart shows that the clearing reached the store and not just
  // the model.
  DesItemUserApi::AddLocalItem(Usb);
  World->RunAll();
  EXPECT_EQ(DesItemInfoReadUtil::ReadFileSystemID(Usb), "");
  Restart();
  EXPECT_EQ(DesItemInfoReadUtil::ReadFileSystemID(Usb), "");
  EXPECT_EQ(BackupItemInfoReadUtil::ReadSourceFileSystemID(Usb, Docs), "dev:42");
}

} // namespace
} // namespace vm
