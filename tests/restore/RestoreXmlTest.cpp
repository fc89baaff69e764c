// The restore section of the store: the text the writers leave, what the
// start-up readers make of stored and damaged values, and a model written
// out and read back.

#include "restore/MyRestoreXmlInfo.h"

#include "foundation/MyEncrypt.h"
#include "tests/restore/RestoreStoreTest.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vm {
namespace {

using W = RestoreDownInfoWriteUtil;

// The save path holds "&", "<" and ">" so that the written text shows whether they are escaped.
const TRestoreKeyItemInfo Docs{"/home/ann/Documents", RestoreMyComputerID, "/media/usb/Store",
                               "/home/ann/Restored & <new>"};
// No save path is given, so this job is stored with an empty "sp", and that empty target is still
// part of its key.
const TRestoreKeyItemInfo Music{"/home/ann/Music", "PC000001", "PC000002:/srv/storage"};

// Tests change the store through Run, then compare the printed section or what the readers return.
// Some elements are built by hand through JobList, for values the writers would not leave.
class RestoreXml : public test::TRestoreStoreTest {
protected:
  // Runs a change as the XML thread does.
  void Run(TXmlChangeInfo &&Change) {
    // The lock is held for the whole update and released when Run returns, so a test must not hold
    // it when it calls Run.
    std::lock_guard guard(Store->getXmlLock());
    Change.Update();
  }
  std::string SectionText() {
    std::ostringstream out;
    Store->getRoot().child("mrdi").print(out, "  ");
    return out.str();
  }
  // Relies on AddChild giving back an element that is already there: tests call this again and
  // again and expect the same list. On an empty store it creates both elements, so a test for a
  // missing section must look with child() instead.
  TXmlNode JobList() { return MyXmlUtil::AddChild(MyXmlUtil::AddChild(Store->getRoot(), "mrdi"), "rdl"); }
};

// Every field differs from what an empty TRestoreDownValues writes, so a value lost on the way
// shows up.
TRestoreDownValues Values() {
  TRestoreDownValues values;
  values.IsFile = true;
  values.FileCount = -1;
  // 6 * 2^32 = 25769803776 does not fit in 32 bits. The cast comes before the shift because
  // shifting a plain int that far is undefined.
  values.FileSize = int64_t(6) << 32;
  values.CompletedSize = 1000;
  values.IsDeleted = true;
  values.EditionNum = 2;
  values.IsEncrypt = true;
  values.Password = "s3cret pass";
  return values;
}

// The whole section is compared as one text, so the order of the elements, the indentation and the
// form of each value are all fixed: true is written as -1 and false as 0.
TEST_F(RestoreXml, ALocalJobIsWrittenInItsOrderWithTheStoredSecret) {
  Run(TRestoreDownAddLocalXml(Docs, "Ann's Laptop", Values()));
  const std::string pd = MyEncrypt::EncodeStr("s3cret pass");
  // An empty result would make the expected "pd" line meaningless, so the test ends here in that
  // case.
  ASSERT_FALSE(pd.empty());
  EXPECT_EQ(SectionText(), "<mrdi>\n"
                           "  <rdl>\n"
                           "    <lc>\n"
                           "      <rp>/home/ann/Documents</rp>\n"
                           "      <ro>My Computer</ro>\n"
                           "      <rf>/media/usb/Store</rf>\n"
                           "      <if>-1</if>\n"
                           "      <ic>0</ic>\n"
                           "      <OwnerName>Ann's Laptop</OwnerName>\n"
                           "      <fc>-1</fc>\n"
                           "      <fs>25769803776</fs>\n"
                           "      <cs>1000</cs>\n"
                           "      <id>-1</id>\n"
                           "      <en>2</en>\n"
                           "      <ie>-1</ie>\n"
                           "      <pd>" + pd + "</pd>\n"
                           "      <sp>/home/ann/Restored &amp; &lt;new&gt;</sp>\n"
                           "      <rdt>l</rdt>\n"
                           "    </lc>\n"
                           "  </rdl>\n"
                           "</mrdi>\n");
  // Looks through the whole section, so the plain password may not turn up in another element
  // either.
  EXPECT_EQ(SectionText().find("s3cret"), std::string::npos);
}

TEST_F(RestoreXml, ANetworkJobWithMarksEditionsAndTheSpeedLimit) {
  TRestoreDownValues values;
  values.FileCount = 7;
  values.FileSize = 300;
  Run(TRestoreDownAddNetworkXml(Music, "Bob", values));
  Run(TRestoreDownContinusAddXml(Music, {"/home/ann/Music/a.mp3", 100, TDateTime(46000.25)}));
  // A second mark for the same file changes nothing: size 100 and time 46000.25 of the first one
  // stay, not 999 and 1.
  Run(TRestoreDownContinusAddXml(Music, {"/home/ann/Music/a.mp3", 999, TDateTime(1)}));
  Run(TRestoreDownContinusAddXml(Music, {"/home/ann/Music/b.mp3", 200, TDateTime(46001.5)}));
  Run(TRestoreDownContinusRemoveXml(Music, "/home/ann/Music/b.mp3"));
  Run(TRestoreFileEditionAddXml(Music, {"/home/ann/Music/old.mp3", 1}));
  // Clearing drops old.mp3, and the list fills again afterwards, so only the later editions are
  // expected below.
  Run(TRestoreFileEditonClearXml(Music));
  // Unlike marks, editions are not checked for duplicates: the same file added twice leaves two
  // equal elements under "fei".
  Run(TRestoreFileEditionAddXml(Music, {"/home/ann/Music/c.mp3", 3}));
  Run(TRestoreFileEditionAddXml(Music, {"/home/ann/Music/c.mp3", 3}));
  // The members are given in another order than they are written: here 500 is the value and 1 the
  // type, while the text has "lt" before "lv".
  Run(TRestoreSpeedLimitXml({true, 500, 1}));
  // Nothing is written for a job that is not stored.
  const TRestoreKeyItemInfo gone{"/gone", "PC000001", "PC000002:/srv/storage"};
  // These four changes must not create a job element as a side effect; the expected text below
  // holds Music alone.
  Run(TRestoreDownContinusAddXml(gone, {"/gone/a", 1, TDateTime(1)}));
  Run(TRestoreFileEditionAddXml(gone, {"/gone/a", 1}));
  Run(TRestoreDownSetIsCompletedXml(gone, true));
  Run(TRestoreDownRemoveXml(gone));

  EXPECT_EQ(SectionText(), "<mrdi>\n"
                           "  <rdl>\n"
                           "    <lc>\n"
                           "      <rp>/home/ann/Music</rp>\n"
                           "      <ro>PC000001</ro>\n"
                           "      <rf>PC000002:/srv/storage</rf>\n"
                           "      <if>0</if>\n"
                           "      <ic>0</ic>\n"
                           "      <OwnerName>Bob</OwnerName>\n"
                           "      <fc>7</fc>\n"
                           "      <fs>300</fs>\n"
                           "      <cs>0</cs>\n"
                           "      <id>0</id>\n"
                           "      <en>0</en>\n"
                           "      <ie>0</ie>\n"
                           "      <pd />\n"
                           "      <sp />\n"
                           "      <rdt>n</rdt>\n"
                           "      <sdcl>\n"
                           "        <lc>\n"
                           "          <fp>/home/ann/Music/a.mp3</fp>\n"
                           "          <fs>100</fs>\n"
                           "          <ft>46000.25</ft>\n"
                           "        </lc>\n"
                           "      </sdcl>\n"
                           "      <fei>\n"
                           "        <lc>\n"
                           "          <fp>/home/ann/Music/c.mp3</fp>\n"
                           "          <en>3</en>\n"
                           "        </lc>\n"
                           "        <lc>\n"
                           "          <fp>/home/ann/Music/c.mp3</fp>\n"
                           "          <en>3</en>\n"
                           "        </lc>\n"
                           "      </fei>\n"
                           "    </lc>\n"
                           "  </rdl>\n"
                           "  <rs>\n"
                           "    <il>-1</il>\n"
                           "    <lt>1</lt>\n"
                           "    <lv>500</lv>\n"
                           "  </rs>\n"
                           "</mrdi>\n");
}

// A copy is stored only beneath a destination that already has an element, so most of the changes
// here must leave no trace. The expected text holds one destination with one copy.
TEST_F(RestoreXml, ALocalCopyIsWrittenUnderItsDestinationOnly) {
  TRestoreShowItemInfo copy;
  copy.BackupPath = "/home/ann/Documents";
  copy.OwnerID = RestoreMyComputerID;
  copy.OwnerName = "Ann";
  copy.FileCount = 12;
  copy.ItemSize = 4096;
  copy.LastBackupTime = TDateTime(46000.5);
  copy.IsSaveDeleted = true;
  copy.IsEncrypted = true;
  // This password goes into "pd" exactly as given, while a job's password is encoded by the
  // writer. The same 32 characters are expected in the text and again after the read.
  copy.Password = "0123456789ABCDEF0123456789ABCDEF";
  copy.PasswordHint = "the cat";
  Run(TRestoreShowItemAddXml("/media/usb/Store", copy)); // no destination yet
  Run(TRestoreShowAddXml("/media/usb/Store"));
  // Adding a destination twice keeps one element, and the second call must not empty or double it.
  Run(TRestoreShowAddXml("/media/usb/Store"));
  Run(TRestoreShowItemAddXml("/media/usb/Store", copy));
  Run(TRestoreShowItemAddXml("/media/other", copy));
  TRestoreShowItemInfo announced = copy;
  announced.OwnerID = "PC000001";
  Run(TRestoreShowItemAddXml("PC000002:/srv/storage", announced)); // held by another computer
  TRestoreShowItemInfo gone = copy;
  gone.BackupPath = "/gone";
  Run(TRestoreShowItemAddXml("/media/usb/Store", gone));
  // A copy is found by its path and owner together, so the copy of Documents with the same owner
  // stays.
  Run(TRestoreShowItemRemoveXml("/media/usb/Store", "/gone", RestoreMyComputerID));
  Run(TRestoreShowAddXml("/media/old"));
  Run(TRestoreShowRemoveXml("/media/old"));

  EXPECT_EQ(SectionText(), "<mrdi>\n"
                           "  <rsl>\n"
                           "    <lc>\n"
                           "      <diid>/media/usb/Store</diid>\n"
                           "      <rsil>\n"
                           "        <lc>\n"
                           "          <bp>/home/ann/Documents</bp>\n"
                           "          <oid>My Computer</oid>\n"
                           "          <OwnerName>Ann</OwnerName>\n"
                           "          <fc>12</fc>\n"
                           "          <is>4096</is>\n"
                           "          <lbt>46000.5</lbt>\n"
                           "          <isd>-1</isd>\n"
                           "          <ie>-1</ie>\n"
                           "          <pd>0123456789ABCDEF0123456789ABCDEF</pd>\n"
                           "          <ph>the cat</ph>\n"
                           "          <if>0</if>\n"
                           "        </lc>\n"
                           "      </rsil>\n"
                           "    </lc>\n"
                           "  </rsl>\n"
                           "</mrdi>\n");

  Restart();
  // One equality covers every field of the copy, the true flags, the fractional time and the hint
  // included.
  EXPECT_EQ(MyRestoreXmlReadUtil::ReadRestoreShow(),
            (std::vector<TRestoreShowInfo>{{"/media/usb/Store", {copy}}}));
}

// Adding a stored key again overwrites the values in place. Lists that belong to the job, the
// marks in "sdcl" and the editions in "fei", are not among those values and survive.
TEST_F(RestoreXml, AddingAJobAgainRewritesItsValuesAndKeepsItsMarksAndEditions) {
  Run(TRestoreDownAddNetworkXml(Music, "Bob", Values()));
  Run(TRestoreDownContinusAddXml(Music, {"/a", 1, TDateTime(2)}));
  Run(TRestoreFileEditionAddXml(Music, {"/a", 1}));
  Run(TRestoreDownAddNetworkXml(Music, "Bobby", {}));
  // Counts the "lc" elements: a second one would mean that the job was appended and not rewritten.
  EXPECT_EQ(std::distance(JobList().children("lc").begin(), JobList().children("lc").end()), 1);
  TXmlNode job = JobList().child("lc");
  EXPECT_EQ(std::string(job.child_value("OwnerName")), "Bobby");
  // The second add carries no password, and the stored one is blanked, not kept.
  EXPECT_EQ(std::string(job.child_value("pd")), "");
  EXPECT_TRUE(job.child("sdcl").child("lc"));
  EXPECT_TRUE(job.child("fei").child("lc"));
}

// The target is part of a job's key: the same copy to another target is an
// element of its own, and the changes of one leave the other as it was.
TEST_F(RestoreXml, TheSameCopyToAnotherTargetIsAnElementOfItsOwn) {
  Run(TRestoreDownAddNetworkXml(Music, "Bob", Values()));
  Run(TRestoreDownContinusAddXml(Music, {"/a", 1, TDateTime(2)}));
  const std::string first = SectionText();
  TRestoreKeyItemInfo elsewhere = Music;
  elsewhere.SavePath = "/elsewhere";
  Run(TRestoreDownAddNetworkXml(elsewhere, "Bob", {}));
  Run(TRestoreDownSetCompletedSizeXml(elsewhere, 5));
  Run(TRestoreDownContinusAddXml(elsewhere, {"/b", 1, TDateTime(2)}));

  // Shows each job as target, completed size and first mark, read afresh from the store on every
  // call. A job with an empty target therefore starts with a space, as in " 1000 /a".
  auto targets = [&] {
    std::vector<std::string> shown;
    for (TXmlNode job : JobList().children("lc"))
      shown.push_back(std::string(job.child_value("sp")) + " " + job.child_value("cs") + " " +
                      job.child("sdcl").child("lc").child_value("fp"));
    return shown;
  };
  EXPECT_EQ(targets(), (std::vector<std::string>{" 1000 /a", "/elsewhere 5 /b"}));
  // The job for "/elsewhere" was added second and so is the last child. With it taken out, the
  // remaining text must match the one saved before it existed.
  JobList().remove_child(JobList().last_child());
  EXPECT_EQ(SectionText(), first) << "the first element is as it was";
  // Comes back with empty values and no mark, which gives "/elsewhere 0 " with nothing after the
  // last space.
  Run(TRestoreDownAddNetworkXml(elsewhere, "Bob", {}));
  // Music has an empty target, which matches only the job stored with an empty target and does not
  // act as a wildcard.
  Run(TRestoreDownRemoveXml(Music));
  EXPECT_EQ(targets(), (std::vector<std::string>{"/elsewhere 0 "}));
}

// The add reads the stored number, adds to it and writes the sum: 5000 + 1000 = 6000. A missing
// element counts as 0, and a sum past the 64-bit range stays at its maximum.
TEST_F(RestoreXml, CompletedSpaceAddsToTheStoredSize) {
  Run(TRestoreDownAddLocalXml(Docs, "", Values()));
  Run(TRestoreDownSetCompletedSizeXml(Docs, 5000));
  Run(TRestoreDownSetAddCompletedSpaceXml(Docs, 1000));
  EXPECT_EQ(std::string(JobList().child("lc").child_value("cs")), "6000");

  JobList().child("lc").remove_child("cs");
  Run(TRestoreDownSetAddCompletedSpaceXml(Docs, 1000));
  EXPECT_EQ(std::string(JobList().child("lc").child_value("cs")), "1000") << "a missing size is 0";

  // The arguments are file count, total size and completed size. The completed size may exceed the
  // total of 10, and adding 1 to it must not wrap to a negative number.
  Run(TRestoreDownSetSpaceInfoXml(Docs, 4, 10, INT64_MAX));
  Run(TRestoreDownSetAddCompletedSpaceXml(Docs, 1));
  EXPECT_EQ(std::string(JobList().child("lc").child_value("cs")), std::to_string(INT64_MAX));
  EXPECT_EQ(std::string(JobList().child("lc").child_value("fc")), "4");
}

// Elements are built directly, past the job writers, to put values in the store that those would
// not leave. A damaged value costs only that value: all five jobs are still read, in their stored
// order.
TEST_F(RestoreXml, StoredJobsReadBackAsTheyAreKept) {
  auto addJob = [&](const std::string &path, const char *rdt, const std::string &pd) {
    TXmlNode job = MyXmlUtil::AddListChild(JobList());
    MyXmlUtil::AddChild(job, "rp", path);
    MyXmlUtil::AddChild(job, "ro", "PC000001");
    MyXmlUtil::AddChild(job, "rf", "PC000002:/srv/storage");
    MyXmlUtil::AddChild(job, "ie", true);
    MyXmlUtil::AddChild(job, "pd", pd);
    // A null type leaves the element out altogether, which is a different case from an unknown
    // type such as "x".
    if (rdt)
      MyXmlUtil::AddChild(job, "rdt", rdt);
    return job;
  };
  addJob("/no-type", nullptr, MyEncrypt::EncodeStr("pw"));
  addJob("/local", "l", "");
  addJob("/odd-type", "x", "NOT HEX");
  addJob("/short", "n", "ABC");
  TXmlNode marked = addJob("/marked", "n", "");
  // This mark has a path but neither size nor time.
  MyXmlUtil::AddChild(MyXmlUtil::AddListChild(MyXmlUtil::AddChild(marked, "sdcl")), "fp", "/m");

  const TRestoreDownStoreRead read = MyRestoreXmlReadUtil::ReadRestoreDown();
  // Stops the test on a wrong count, because the checks below index the list up to 4.
  ASSERT_EQ(read.RestoreDownList.size(), 5u);
  struct TExpected {
    const char *Path;
    bool IsLocal;
    const char *Password;
  };
  // Only type "l" makes a job local; a missing or unknown type reads as a network job. A password
  // that cannot be decoded reads as empty, as "NOT HEX" and "ABC" do.
  const TExpected expected[] = {{"/no-type", false, "pw"},
                                {"/local", true, ""},
                                {"/odd-type", false, ""},
                                {"/short", false, ""},
                                {"/marked", false, ""}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    const TRestoreDownInfo &job = read.RestoreDownList[i].Item;
    EXPECT_EQ(job.RestorePath, expected[i].Path);
    EXPECT_EQ(job.IsLocal(), expected[i].IsLocal) << expected[i].Path;
    EXPECT_EQ(job.Password, expected[i].Password) << expected[i].Path;
  }
  const TRestoreDownContinusList &marks = read.RestoreDownList[4].Item.RestoreDownContinusList;
  ASSERT_EQ(marks.size(), 1u);
  // The current time cannot be compared exactly, so a lower bound far above zero tells it from an
  // unset time.
  EXPECT_GT(marks[0].FileTime, TDateTime(40000)) << "a missing mark time reads as now";
  EXPECT_EQ(read.RestoreSpeedInfo, TRestoreSpeedInfo{}) << "no \"rs\": no limit";
}

// A store written before the user's cancel was kept has no "iuc": its jobs
// read as not cancelled. A kept cancel reads back, and one taken away
// reads as not cancelled again.
TEST_F(RestoreXml, TheUsersCancelIsKeptBesideTheOlderValues) {
  Run(TRestoreDownAddLocalXml(Docs, "Ann", Values()));
  Run(TRestoreDownAddNetworkXml(Music, "Bob", {}));
  const std::string older = SectionText();
  // Reads the store again on each call and keeps the stored order, so Docs comes first and Music
  // second.
  auto cancelled = [] {
    std::vector<bool> marks;
    for (const TRestoreDownStoreInfo &job : MyRestoreXmlReadUtil::ReadRestoreDown().RestoreDownList)
      marks.push_back(job.Item.IsUserCancelled);
    return marks;
  };
  EXPECT_EQ(cancelled(), (std::vector<bool>{false, false}));

  Run(TRestoreDownSetIsUserCancelledXml(Music, true));
  EXPECT_NE(SectionText().find("<iuc>-1</iuc>"), std::string::npos) << SectionText();
  EXPECT_EQ(cancelled(), (std::vector<bool>{false, true}));
  // Taking the cancel away writes 0 and leaves the element in place, which is why the text is not
  // equal to the older one until that line is cut out.
  Run(TRestoreDownSetIsUserCancelledXml(Music, false));
  EXPECT_EQ(cancelled(), (std::vector<bool>{false, false}));
  // The elements an older program reads stay as they were.
  std::string now = SectionText();
  // If the line is missing, find gives npos and erase throws, so the test fails here and not at
  // the comparison.
  now.erase(now.find("      <iuc>0</iuc>\n"), std::string("      <iuc>0</iuc>\n").size());
  EXPECT_EQ(now, older);
}

// A job with an empty key part would restore a whole destination (or all
// of an owner's copies), so the start-up read leaves it out.
TEST_F(RestoreXml, AJobWithAnEmptyKeyPartIsSkipped) {
  // Each key lacks one of the three parts: path, owner or source. The save path is empty in all of
  // them, which by itself does not make a job broken, as Music shows.
  const TRestoreKeyItemInfo broken[] = {{"", "PC000001", "PC000002:/s"},
                                        {"/a", "", "PC000002:/s"},
                                        {"/a", "PC000001", ""}};
  for (const TRestoreKeyItemInfo &key : broken)
    Run(TRestoreDownAddNetworkXml(key, "Bob", {}));
  // Added after the broken jobs, so that finding it proves the read goes on past them.
  Run(TRestoreDownAddNetworkXml(Music, "Bob", {}));
  Restart();

  TMyRestoreDownInfo model;
  TMyRestoreDownReadXml reader(model);
  // Update fills both the model and the reader's own list, and the two must agree on leaving the
  // broken jobs out. The owner name is checked in the list, as the model's add operations take
  // none.
  reader.Update();
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadNetworkStartRestore(model), TRestoreKeyItemList{Music});
  ASSERT_EQ(reader.getRestoreDownList().size(), 1u);
  EXPECT_EQ(reader.getRestoreDownList()[0].OwnerName, "Bob");
}

// The operations of the model and of the store side by side, as the
// restore operations run them: a restart reads back an equal model.
TEST_F(RestoreXml, AWrittenModelReadsBackEqual) {
  TMyRestoreDownInfo written;
  // Runs one step on the model and its counterpart on the store, in the same order, so any
  // difference at the end comes from a pair that does not match.
  auto both = [&](auto &&ModelStep, TXmlChangeInfo &&XmlStep) {
    ModelStep();
    Run(std::move(XmlStep));
  };
  const TRestoreKeyItemInfo photos{"/home/ann/Photos", "PC000001", "PC000003:/data"};
  both([&] { W::AddLocalItem(written, Docs, Values()); },
       TRestoreDownAddLocalXml(Docs, "Ann", Values()));
  both([&] { W::AddNetworkItem(written, Music, {}); }, TRestoreDownAddNetworkXml(Music, "Bob", {}));
  both([&] { W::AddNetworkItem(written, photos, Values()); },
       TRestoreDownAddNetworkXml(photos, "Bob", Values()));
  // The long fraction shows that the time is written with enough digits to read back as an equal
  // value.
  const TRestoreDownContinusInfo mark{"/home/ann/Music/a.mp3", 77, TDateTime(46000.123456789)};
  both([&] { W::AddContinus(written, Music, mark); }, TRestoreDownContinusAddXml(Music, mark));
  both([&] { W::AddContinus(written, Music, {mark.FilePath, 1, TDateTime(1)}); },
       TRestoreDownContinusAddXml(Music, {mark.FilePath, 1, TDateTime(1)}));
  both([&] { W::AddFileEdition(written, Docs, {"/home/ann/Documents/x", 2}); },
       TRestoreFileEditionAddXml(Docs, {"/home/ann/Documents/x", 2}));
  // The store now holds two elements for the same file. On reading, the later one decides, hence
  // edition 5 in the last check.
  both([&] { W::AddFileEdition(written, Docs, {"/home/ann/Documents/x", 5}); },
       TRestoreFileEditionAddXml(Docs, {"/home/ann/Documents/x", 5}));
  both([&] { W::SetSpaceInfo(written, Music, 9, 900, 100); },
       TRestoreDownSetSpaceInfoXml(Music, 9, 900, 100));
  // Adds to the 100 set just before, so both sides hold 150 completed.
  both([&] { W::AddCompletedSpace(written, Music, 50); },
       TRestoreDownSetAddCompletedSpaceXml(Music, 50));
  both([&] { W::SetIsCompleted(written, Docs, true); }, TRestoreDownSetIsCompletedXml(Docs, true));
  both([&] { W::SetIsUserCancelled(written, Music, true); },
       TRestoreDownSetIsUserCancelledXml(Music, true));
  both([&] { W::RemoveItem(written, photos); }, TRestoreDownRemoveXml(photos));
  both([&] { W::SetSpeedLimit(written, {true, 64, 0}); }, TRestoreSpeedLimitXml({true, 64, 0}));
  // Run state is not kept.
  W::SetIsRestoring(written, Music, true);
  Restart();

  TMyRestoreDownInfo read;
  TMyRestoreDownReadXml(read).Update();
  // The stored side reads back as not restoring, so the flag is taken off the written model before
  // the two lists are compared.
  W::SetIsRestoring(written, Music, false);
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadRestoreDownList(read),
            RestoreDownInfoReadUtil::ReadRestoreDownList(written));
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadSpeedInfo(read), (TRestoreSpeedInfo{true, 64, 0}));
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadPassword(read, Docs), "s3cret pass");
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadFileEditionHash(read, Docs).at("/home/ann/Documents/x").EditionNum, 5);
}

TEST_F(RestoreXml, WithoutAStoreNothingIsWrittenAndNothingIsRead) {
  // Only the installed pointer is taken away. The Store object lives on, so Run can still take its
  // lock.
  TXmlStore::Install(nullptr);
  Run(TRestoreDownAddLocalXml(Docs, "Ann", Values()));
  Run(TRestoreSpeedLimitXml({true, 1, 1}));
  Run(TRestoreShowAddXml("/media/usb"));
  EXPECT_TRUE(MyRestoreXmlReadUtil::ReadRestoreDown().RestoreDownList.empty());
  EXPECT_TRUE(MyRestoreXmlReadUtil::ReadRestoreShow().empty());
  // Installed again before the section is looked up, so the last check concerns the same store the
  // changes would have reached.
  TXmlStore::Install(&*Store);
  EXPECT_FALSE(Store->getRoot().child("mrdi"));
}

} // namespace
} // namespace vm
