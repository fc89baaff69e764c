// The Restore page's commands on real views and restore-job operations:
// the questions answered by recorded askers, the jobs queued on a
// recording queue.

#include "app/MainForm.h"
#include "app/MainFormRestore.h"
#include "app/MainFormUtil.h"
#include "app/Vaultmoor.h"
#include "backup/engine/BackupCopyRemove.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "backup/model/MyCloudInfo.h"
#include "foundation/MySize.h"
#include "foundation/Clock.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyFilePath.h"
#include "foundation/UiDispatcher.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyMessageBox.h"
#include "foundation/ui/ViewModelAdapter.h"
#include "restore/RestorePageState.h"
#include "restore/RestorePasswordMemory.h"
#include "restore/RestoreSelectHandle.h"
#include "restore/ui/VstRestoreViews.h"
#include "tests/restore/RestoreChangeRecord.h"
#include "tests/restore/RestoreDownOpsRecord.h"
#include "tests/restore/RestoreStoreTest.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QDateTime>
#include <QFont>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

namespace vm {
namespace {

using TList = std::vector<std::string>;
using namespace vm::test;

// Owner ID of this computer. Network copies are keyed by such an ID, while local copies use the
// fixed owner "My Computer", so the same user's copies carry different owners in the two kinds of
// destination.
constexpr const char *MyPc = "PCANN001";
constexpr const char *Usb = "/media/usb";
// A network destination ID is a computer ID and a folder joined by a colon. The part before the
// colon says whose storage it is, which decides whether a row can be opened on this computer.
constexpr const char *BobStore = "PCBOB002:/store";
// Digest given to encrypted copies unless a test names another. The recorded asker hands back its
// prepared password unchecked, so "secret" passes here without matching this digest; the test of
// the password memory sets a digest that does match.
const std::string PassMD5 = "0123456789ABCDEF0123456789ABCDEF";

// Every question of the page, answered from prepared lists; an answer
// that is not there is a cancel.
class TRecordedAskers final : public TRestorePasswordAsker,
                              public TRestoreTargetAsker,
                              public TRestoreExplorerAsker,
                              public TRestoreSpeedAsker {
public:
  // One text per question, in the order asked. A single object serves as password, target,
  // explorer and speed asker, so the order across different kinds of question can be checked as
  // one list, such as a password before its target.
  TList Asked;
  // Used up from the front. A test that triggers a second time must refill them, or the next
  // question counts as cancelled.
  std::deque<std::string> Passwords, Targets;
  bool ExplorerOk = true;
  TRestoreSelectList Picks;
  TFileEditionList Editions;
  // Kept after the call so that a test can look at what the explorer was given, including the
  // password and the local or network choice, even when the answer was no.
  TRestoreSelectParams LastExplorer;
  // Speed.
  bool SpeedOk = true;
  // The three New values are what the speed question holds after it was answered. The values in
  // force before it arrive as arguments of ResetLimit and are recorded there, so a test can tell
  // old from new.
  bool NewIsLimit = false;
  int32_t NewType = 0;
  int64_t NewValue = 0;

  std::string getPassword(const TDecryptParams &Params) override {
    Asked.push_back("password " + Params.RestorePath);
    return Next(Passwords);
  }
  std::string getRestoreTo(const TShowResotreParams &Params) override {
    Asked.push_back("target " + Params.RestorePath);
    return Next(Targets);
  }
  // Asked when several picks share a parent folder. The answer comes from the same Targets list as
  // the single-item question, so a test writes its answers in the order of the questions,
  // whichever overload takes them.
  std::string getRestoreTo(const TShowResotreParams &Params, const TList &ChildList) override {
    std::string asked = "folder " + Params.RestorePath;
    for (const std::string &child : ChildList)
      asked += " " + child;
    Asked.push_back(asked);
    return Next(Targets);
  }
  // The parameters are stored before the answer is given. After a yes, the picks and editions
  // prepared in this object stand for what was ticked in the dialog.
  bool getIsRestore(const TRestoreSelectParams &Params) override {
    Asked.push_back("explorer " + Params.RestorePath);
    LastExplorer = Params;
    return ExplorerOk;
  }
  TRestoreSelectList getSelectPathList() override { return Picks; }
  TFileEditionList getFileEditionList() override { return Editions; }
  bool ResetLimit(bool IsLimit, int64_t LimitValue, int32_t LimitType) override {
    // The order of the text is limit, value, type, with the bool printed as 0 or 1: a limit that
    // is on with value 2 and type 1 reads "speed 1 2 1".
    Asked.push_back("speed " + std::to_string(IsLimit) + " " + std::to_string(LimitValue) + " " +
                    std::to_string(LimitType));
    return SpeedOk;
  }
  bool getIsLimit() const override { return NewIsLimit; }
  int32_t getSpeedType() const override { return NewType; }
  int64_t getSpeedValue() const override { return NewValue; }

private:
  // An empty text means cancel to the page. Popping the front makes an answer serve one question,
  // so a question too many shows up as a cancel instead of repeating the last answer.
  static std::string Next(std::deque<std::string> &Answers) {
    if (Answers.empty())
      return {};
    std::string answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
};

// Says yes to whatever is asked and keeps the text alone, not the kind or the title. The list
// belongs to the test and is held by reference, so the answerer must be taken out of MyMessageBox
// before that list is destroyed.
class TYesAnswerer final : public TMessageBoxAnswerer {
public:
  explicit TYesAnswerer(TList &Shown) : Shown(Shown) {}
  bool Show(QWidget *, TMessageKind, const QString &, const QString &Text) override {
    Shown.push_back(Text.toStdString());
    return true;
  }

private:
  TList &Shown;
};

// The jobs queued, each with the editions its job had chosen when it was
// queued.
class TEditionQueue final : public TRestoreDownJobQueue {
public:
  // The model is read each time a job arrives, so it must outlive the queue; the fixture declares
  // Model before Jobs for this.
  explicit TEditionQueue(TMyRestoreDownInfo &Model) : Model(Model) {}
  struct TQueued {
    bool IsNetwork = false;
    TRestoreKeyItemInfo Key;
    TFileEditionHash Editions;
  };
  // Takes ownership of the job and lets it go on return, so what a test needs is copied out first.
  // Reading the editions at this moment proves the order of steps: editions written to the model
  // after queuing would leave this record empty. Nothing is run, so a job counts as running until
  // the test calls RestoreStop.
  bool AddRestoreJob(std::unique_ptr<TRestoreDownloadInfo> Job) override {
    // Local and network jobs arrive through the same call; the dynamic type is what tells them
    // apart here.
    const bool isNetwork = dynamic_cast<TNetworkRestorePathInfo *>(Job.get()) != nullptr;
    Queued.push_back({isNetwork, Job->getKey(),
                      RestoreDownInfoReadUtil::ReadFileEditionHash(Model, Job->getKey())});
    return true;
  }
  std::vector<TQueued> Queued;

private:
  TMyRestoreDownInfo &Model;
};

// One override of RemoveBackupItem answers both interfaces, so deletions of local and network
// copies land in one list in the order they were raised.
class TRecordingBackupEvents final : public TLocalBackupEvent, public TNetworkBackupEvent {
public:
  TList Calls;
  void AddDesPath(const std::string &) override {}
  void RemoveDesPath(const std::string &) override {}
  void RemoveBackupItem(const std::string &Des, const std::string &Path) override {
    Calls.push_back(Des + " " + Path);
  }
  void BackupCompleted(const TBackupCompletedEventParams &) override {}
  void CopyHeld(const TBackupCompletedEventParams &) override {}
};

// A base class is constructed before the members of the class that derives from it. As a base of
// the fixture this brings up the QApplication before the Form member, since Qt widgets cannot be
// created without one.
struct TQtFirst {
  TQtFirst() { EnsureQApplication(); }
};

// Runs the real form, page, views and restore operations against a model in memory. What would
// leave the process is replaced: questions go to Ask, message boxes to Boxes, the desktop to
// Opened and the worker's queue to Jobs. A typical test adds rows, selects them, triggers a
// toolbar action and then compares these records with the model.
class RestorePage : public TRestoreStoreTest, private TQtFirst {
protected:
  RestorePage() {
    // The answerer and the openers below are set through static calls and refer to this fixture,
    // so they stay in force beyond it unless the destructor clears them.
    MyMessageBox::SetAnswerer(std::make_unique<TYesAnswerer>(Boxes));
    MyExplore::SetOpeners(
        [this](const QUrl &url) {
          // "open" and "show" mark which of the two openers was used. The returned flag tells the
          // page whether the desktop took the request, and a test turns it off to get the warning.
          Opened.push_back("open " + url.toLocalFile().toStdString());
          return IsDesktopOpener;
        },
        [this](const QString &path) {
          Opened.push_back("show " + path.toStdString());
          return IsDesktopOpener;
        });
    Page.Attach(Links());
    // The order is password, target, explorer. One test leaves the middle one out and another puts
    // the password memory in the first place.
    Page.SetAskers({&Ask, &Ask, &Ask});
    Page.SetSpeedAsker(&Ask);
  }
  ~RestorePage() override {
    // The body of a destructor runs before the members are destroyed, so the page lets go of the
    // views and askers while they still exist. The static hooks follow, because they hold pointers
    // into this object.
    Page.Release();
    MyExplore::SetOpeners(nullptr, nullptr);
    MyMessageBox::SetAnswerer(nullptr);
  }

  TRestorePageLinks Links() {
    TRestorePageLinks links;
    links.ShowViews = &ShowViews;
    links.DownViews = &DownViews;
    links.PageState = &PageState;
    links.DownOps = &Ops;
    links.Cloud = &Cloud;
    links.MyPcID = [] { return std::string(MyPc); };
    // Goes into the same list as the desktop's openers, so a test can see that the stop came
    // before a later open or show.
    links.StopRestore = [this] { Opened.push_back("stop"); };
    return links;
  }

  // ---- rows of the restorable-copies tree ----
  void AddLocalDes(const std::string &path) { TRestoreDesAddLocalFace(ShowViews, path).Update(); }
  void AddNetworkDes(const std::string &id) {
    // The ID is the key of the row, while the name and the folder are given separately for
    // display; the folder is cut from the ID itself.
    TRestoreDesAddNetworkFace face(ShowViews, id);
    face.SetDesInfo("Bob", NetworkDesItemUtil::getCloudPath(id));
    face.Update();
  }
  // Tests fill this by position, as in {path, isFile, isEncrypted, isSaveDeleted, owner, digest}.
  // A new field belongs at the end: put between the bools, it would compile and silently shift the
  // meaning of the values after it.
  struct TCopy {
    std::string Path;
    bool IsFile = true;
    bool IsEncrypted = false;
    bool IsSaveDeleted = false;
    std::string Owner = "My Computer";
    std::string PasswordMD5 = PassMD5;
  };
  // The face type chooses a local or a network destination; the rest is the same for both. Size
  // and time are fixed because tests expect them in texts: 3000 bytes in the delete question, and
  // 9:05 on March 7 as "03-07  09:05" in the tree.
  template <class TFace> void AddCopy(const std::string &des, const TCopy &copy) {
    TFace face(ShowViews, des, copy.Path, copy.Owner);
    face.SetIsFile(copy.IsFile);
    face.SetOwnerName(copy.Owner == "My Computer" ? "My Computer" : "Ann");
    face.SetSpaceInfo(3, 3000);
    face.SetLastBackupTime(TDateTime::Encode(2026, 3, 7, 9, 5));
    face.SetIsSaveDeleted(copy.IsSaveDeleted);
    // An unencrypted copy gets an empty digest whatever the test gave, so PasswordMD5 counts only
    // together with IsEncrypted.
    face.SetEncryptedInfo(copy.IsEncrypted, copy.IsEncrypted ? copy.PasswordMD5 : "", "the usual");
    face.Update();
  }
  void AddLocalCopy(const TCopy &copy) { AddCopy<TRestoreItemAddLocalFace>(Usb, copy); }
  void AddNetworkCopy(const TCopy &copy) { AddCopy<TRestoreItemAddNetworkFace>(BobStore, copy); }

  QModelIndex ShowIndex(const std::string &des, const std::string &path = "",
                        const std::string &owner = "My Computer", int column = 0) {
    // With no path the row of the destination itself is returned. A copy is found by path and
    // owner together, since two computers can back up the same path to one destination.
    TViewNode *node = ShowViews.FindDes(des);
    if (!path.empty())
      node = ShowViews.FindCopy(node, path, owner);
    return Page.getShowBinder()->Adapter().IndexOf(node, column);
  }
  void SelectShow(const std::vector<QModelIndex> &rows) {
    QTreeView *tree = Form.vstRestoreShow;
    // Rows are selected first and the current row is set afterwards with NoUpdate, so that moving
    // the focus leaves the selection as built. The first row given becomes the current one, and an
    // empty list clears both.
    tree->clearSelection();
    for (const QModelIndex &row : rows)
      tree->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tree->selectionModel()->setCurrentIndex(rows.empty() ? QModelIndex() : rows.front(),
                                            QItemSelectionModel::NoUpdate);
  }
  void SelectDown(const std::vector<TRestoreKeyItemInfo> &keys) {
    QTreeView *tree = Form.vstRestoreDown;
    // The first key becomes the focused job, which matters because Run follows the focused row
    // while other commands take the whole selection. With no keys the selection is dropped but the
    // current row stays where it was.
    tree->clearSelection();
    for (const auto &key : keys)
      tree->selectionModel()->select(Page.getDownBinder()->Adapter().IndexOf(DownViews.FindJob(key)),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!keys.empty())
      tree->selectionModel()->setCurrentIndex(
          Page.getDownBinder()->Adapter().IndexOf(DownViews.FindJob(keys.front())),
          QItemSelectionModel::NoUpdate);
  }

  // Sorted.
  TList JobSavePaths() {
    TList paths;
    // Read from the model, not from the tree, so it shows the records that exist whatever the view
    // displays. Sorting frees the expected lists from the order in which the model keeps its jobs.
    for (const TRestoreDownInfo &job : RestoreDownInfoReadUtil::ReadRestoreDownList(Model))
      paths.push_back(job.RestorePath + " -> " + job.SavePath);
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  TRestoreKeyItemInfo AddJob(const std::string &path, bool isFile = false,
                             std::string savePath = "") {
    // The four parts together identify a job: source path, owner, destination and target. Jobs
    // added without a target share the folder "saved" and still differ by their source path.
    const TRestoreKeyItemInfo key{path, "My Computer", Usb,
                                  savePath.empty() ? (Folder / "saved") : savePath};
    TRestoreDownAddParams params = AddParams(key);
    params.IsFile = isFile;
    // Goes in the way a user's restore does, so the job is also queued and counts as running.
    // Tests that need it idle call RestoreStop, and those that count queued jobs clear Jobs.Queued
    // first.
    RestoreDownUserApi::AddLocalItem(Ops, params);
    return key;
  }

  // Members are built from top to bottom and destroyed in reverse, so the order is part of the
  // design: the views need PageState and PcFilter, Jobs needs Model, Ops is built from the six it
  // names, and Page needs Form. Page stands last and is therefore gone before the form.
  TfrmMainForm Form;
  TMyRestoreDownInfo Model;
  TRestorePageState PageState;
  TMyRestoreDownFaceInfo DownViews{PageState};
  TRestorePcFilterInfo PcFilter{std::string(MyPc)};
  TMyRestoreFaceInfo ShowViews{PcFilter};
  TRunningRestoreChanges Post;
  TOnlineTable Pcs;
  TEditionQueue Jobs{Model};
  TRecordingHints Hints;
  TRestoreDownOps Ops{Model, DownViews, Post, Pcs, Jobs, Hints};
  TMyCloudInfo Cloud;
  TRecordedAskers Ask;
  TList Boxes, Opened;
  // The desktop has a program that opens files and folders.
  bool IsDesktopOpener = true;
  TMainFormRestore Page{Form};
};

// ---- New Restore Job ----------------------------------------------------------------

TEST_F(RestorePage, TheMenuTagsCountCopiesAndTenPerDestinationAndAnItemStartsItsCopy) {
  // Two copies on the first destination and one on the second, the fewest rows in which the
  // running count and the step per destination can be told apart.
  AddLocalDes(Usb);
  AddLocalCopy({"/home/ann/docs", false});
  AddLocalCopy({"/home/ann/a.txt"});
  AddNetworkDes(BobStore);
  AddNetworkCopy({"/home/ann/b.txt", true, false, false, MyPc});
  // Nothing selected: the button drops its menu down.
  EXPECT_EQ(FormUtil::getTag(Form.tbtnRestoreSelected), 0);
  ASSERT_TRUE(Form.tbtnRestoreSelected->isEnabled());
  Form.tbtnRestoreSelected->trigger();
  std::vector<int> tags;
  for (const TRestoreTempInfo &entry : Page.getTempList())
    tags.push_back(entry.TagIndex);
  // The tag rises by one for a copy and by a further ten for a destination passed. The third copy
  // has count 2 and one destination before it, so 2 + 10 = 12; a plain count would give 2. The tag
  // is all a menu item carries, so it must lead back to exactly one entry of the list.
  EXPECT_EQ(tags, (std::vector<int>{0, 1, 12}));
  QList<QAction *> desItems = Form.pmNewRestore->actions();
  ASSERT_EQ(desItems.size(), 2);
  EXPECT_EQ(desItems[0]->text().toStdString(), "My Computer ( /media/usb )");
  // The menu has two levels, destinations and below them their copies, so the copy's action is
  // taken from the submenu.
  ASSERT_NE(desItems[1]->menu(), nullptr);
  QAction *bFile = desItems[1]->menu()->actions().value(0);
  ASSERT_NE(bFile, nullptr);
  EXPECT_EQ(bFile->text().toStdString(), "/home/ann/b.txt");
  EXPECT_EQ(FormUtil::getTag(bFile), 12);
  Form.pmNewRestore->close();

  // The file on the storage computer goes the direct way.
  Ask.Targets = {"/restored/b.txt"};
  bFile->trigger();
  EXPECT_EQ(Ask.Asked, TList{"target /home/ann/b.txt"});
  ASSERT_EQ(Jobs.Queued.size(), 1u);
  EXPECT_TRUE(Jobs.Queued[0].IsNetwork);
  // The owner in the key is the computer's ID and not "My Computer", because the copy lies on a
  // network destination.
  EXPECT_EQ(Jobs.Queued[0].Key,
            (TRestoreKeyItemInfo{"/home/ann/b.txt", MyPc, BobStore, "/restored/b.txt"}));

  // The folder goes through the restore explorer.
  Ask.Asked.clear();
  // Refusing the explorer is enough to prove the way taken: the click reports false, and the
  // explorer has recorded which folder it was opened for and where that folder lies.
  Ask.ExplorerOk = false;
  EXPECT_FALSE(Page.NewRestoreMenuItemClick(0));
  EXPECT_EQ(Ask.Asked, TList{"explorer /home/ann/docs"});
  EXPECT_TRUE(Ask.LastExplorer.IsLocal);
  EXPECT_EQ(Ask.LastExplorer.RestoreFrom, Usb);
}

TEST_F(RestorePage, ACancelledPasswordAddsNothingAndEndsTheSelection) {
  AddLocalDes(Usb);
  // The encrypted copy comes first and no password is prepared, so its question is a cancel. The
  // target prepared for the second copy must stay unused, which shows that the cancel ended the
  // whole selection and not just its own row.
  AddLocalCopy({"/home/ann/a.txt", true, true});
  AddLocalCopy({"/home/ann/b.txt"});
  SelectShow({ShowIndex(Usb, "/home/ann/a.txt"), ShowIndex(Usb, "/home/ann/b.txt")});
  EXPECT_EQ(FormUtil::getTag(Form.tbtnRestoreSelected), 1);
  Ask.Targets = {"/restored/b.txt"};
  Form.tbtnRestoreSelected->trigger();
  EXPECT_EQ(Ask.Asked, TList{"password /home/ann/a.txt"});
  EXPECT_TRUE(Jobs.Queued.empty());
  EXPECT_TRUE(RestoreDownInfoReadUtil::ReadRestoreDownList(Model).empty());

  // Answered, both go, in tree order, the password with the first.
  Ask.Asked.clear();
  Ask.Passwords = {"secret"};
  Ask.Targets = {"/restored/a.txt", "/restored/b.txt"};
  Form.tbtnRestoreSelected->trigger();
  // The second copy is not encrypted, so it goes straight to its target.
  EXPECT_EQ(Ask.Asked, (TList{"password /home/ann/a.txt", "target /home/ann/a.txt",
                              "target /home/ann/b.txt"}));
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadPassword(
                Model, {"/home/ann/a.txt", "My Computer", Usb, "/restored/a.txt"}),
            "secret");
}

TEST_F(RestorePage, APasswordGivenOnceIsNotAskedAgainForItsCopyInTheSession) {
  // The memory stands between the page and Ask and passes on the questions it cannot answer
  // itself, so Ask.Asked shows exactly what would have reached the user.
  TRestorePasswordMemory memory(Ask);
  Page.SetAskers({&memory, &Ask, &Ask});
  const std::string md5 = MyEncrypt::EncodeMD5String("secret");
  AddLocalDes(Usb);
  AddLocalCopy({"/home/ann/a.txt", true, true, false, "My Computer", md5});
  // Both copies carry the same digest on purpose. A memory that went by digest alone would answer
  // for the second copy without asking, and the last part of the test would fail.
  AddLocalCopy({"/home/ann/b.txt", true, true, false, "My Computer", md5});

  // The copy restored twice, to two targets: one question.
  Ask.Passwords = {"secret"};
  Ask.Targets = {"/restored/one/a.txt", "/restored/two/a.txt"};
  SelectShow({ShowIndex(Usb, "/home/ann/a.txt")});
  Form.tbtnRestoreSelected->trigger();
  Form.tbtnRestoreSelected->trigger();
  EXPECT_EQ(Ask.Asked, (TList{"password /home/ann/a.txt", "target /home/ann/a.txt",
                              "target /home/ann/a.txt"}));
  for (const char *target : {"/restored/one/a.txt", "/restored/two/a.txt"})
    EXPECT_EQ(RestoreDownInfoReadUtil::ReadPassword(
                  Model, {"/home/ann/a.txt", "My Computer", Usb, target}),
              "secret")
        << target;

  // Another copy asks for its own.
  Ask.Asked.clear();
  Ask.Passwords = {"secret"};
  Ask.Targets = {"/restored/b.txt"};
  SelectShow({ShowIndex(Usb, "/home/ann/b.txt")});
  Form.tbtnRestoreSelected->trigger();
  EXPECT_EQ(Ask.Asked, (TList{"password /home/ann/b.txt", "target /home/ann/b.txt"}));
  // The memory is local to this test while Page belongs to the fixture and lives longer, so the
  // page is pointed back at Ask before the memory is destroyed.
  Page.SetAskers({&Ask, &Ask, &Ask});
}

TEST_F(RestorePage, AFileRestoredIntoAnExistingFolderGoesInUnderItsName) {
  // The folder must really exist, since the answers name it both with and without a trailing
  // separator, and the form without one can be told from a new file name only by looking at the
  // disk.
  std::filesystem::create_directories(Folder / "into");
  const std::string into = (Folder / "into");
  // The cases show that a copy's name is added once to an existing folder, with no doubled
  // separator, and that it is cut at a backslash too, so "C:\Data\r.txt" becomes "r.txt". An
  // answer naming a new file inside the folder is taken as it is.
  struct {
    std::string CopyPath, Answer, SavePath;
  } cases[] = {
      {"/home/ann/a.txt", into, into + "/a.txt"},
      {"/home/ann/b.txt", into + "/", into + "/b.txt"},
      {"C:\\Data\\r.txt", into, into + "/r.txt"},
      {"/home/ann/c.txt", into + "/new.txt", into + "/new.txt"},
  };
  AddLocalDes(Usb);
  for (const auto &c : cases) {
    AddLocalCopy({c.CopyPath});
    SelectShow({ShowIndex(Usb, c.CopyPath)});
    Ask.Targets = {c.Answer};
    Form.tbtnRestoreSelected->trigger();
    const TList jobs = JobSavePaths();
    EXPECT_NE(std::find(jobs.begin(), jobs.end(), c.CopyPath + " -> " + c.SavePath), jobs.end())
        << c.CopyPath;
  }
  // A target that is no absolute path is not taken.
  AddLocalCopy({"/home/ann/d.txt"});
  SelectShow({ShowIndex(Usb, "/home/ann/d.txt")});
  Ask.Targets = {"relative/d.txt"};
  Form.tbtnRestoreSelected->trigger();
  // Four cases added four jobs, and the relative answer added no fifth.
  EXPECT_EQ(JobSavePaths().size(), std::size(cases));
}

TEST_F(RestorePage, TheExplorerAsksOnceForEachParentFolderInListOrder) {
  AddLocalDes(Usb);
  AddLocalCopy({"/home/ann/docs", false});
  // Three of the four picks lie in folder A, but the one from B stands between them. Grouping must
  // gather a folder's picks across such gaps and keep the order in which the folders first appear,
  // A before B.
  Ask.Picks = {{"/home/ann/docs/A/x.txt", true},
               {"/home/ann/docs/B/z.txt", true},
               {"/home/ann/docs/A/y.(2).txt", true, -1, 0, true, 2},
               {"/home/ann/docs/A/w", false}};
  Ask.Targets = {"/restored/A", "/restored/z.txt"};
  SelectShow({ShowIndex(Usb, "/home/ann/docs")});
  Form.tbtnRestoreSelected->trigger();
  // Folder A has several picks and gets one question listing them by name; B has a single pick and
  // gets the plain target question. Two answers therefore serve four jobs.
  EXPECT_EQ(Ask.Asked, (TList{"explorer /home/ann/docs",
                              "folder /home/ann/docs/A x.txt|-1 y.(2).txt|-1 w|0",
                              "target /home/ann/docs/B/z.txt"}));
  // The kept edition loses its mark on the way out: "y.(2).txt" is saved as "y.txt", while the
  // source path in the job keeps the mark and the edition number 2 is stored beside it.
  EXPECT_EQ(JobSavePaths(), (TList{"/home/ann/docs/A/w -> /restored/A/w",
                                   "/home/ann/docs/A/x.txt -> /restored/A/x.txt",
                                   "/home/ann/docs/A/y.(2).txt -> /restored/A/y.txt",
                                   "/home/ann/docs/B/z.txt -> /restored/z.txt"}));
  for (const TRestoreDownInfo &job : RestoreDownInfoReadUtil::ReadRestoreDownList(Model))
    EXPECT_EQ(job.FileCount, -1) << job.RestorePath;
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadIsEditionNum(
                Model, {"/home/ann/docs/A/y.(2).txt", "My Computer", Usb, "/restored/A/y.txt"}),
            2);
  EXPECT_EQ(Jobs.Queued.size(), 4u);

  // A cancelled target adds none of them.
  RestoreDownUserApi::RemoveItem(
      Ops, {"/home/ann/docs/A/x.txt", "My Computer", Usb, "/restored/A/x.txt"});
  Ask.Asked.clear();
  Jobs.Queued.clear();
  // An answer for A and none for B: all three questions are asked and the last is a cancel.
  // Answers are gathered before the first job is added, so a cancel leaves nothing half done.
  Ask.Targets = {"/restored/A"};
  Form.tbtnRestoreSelected->trigger();
  EXPECT_EQ(Ask.Asked.size(), 3u);
  EXPECT_TRUE(Jobs.Queued.empty());
}

// The current file and a kept edition of it, ticked in one dialog, are one
// job's key: the edition runs once the current file's run has ended.
TEST_F(RestorePage, AFileAndItsKeptEditionTickedTogetherRunOneAfterTheOther) {
  AddLocalDes(Usb);
  AddLocalCopy({"/home/ann/docs", false, false, true});
  Ask.Picks = {{"/home/ann/docs/a.txt", true}, {"/home/ann/docs/a.txt", true, -1, 0, true, 1}};
  // One folder answer covers both picks, since they share a parent. They then have the same
  // source, owner, destination and target, which is one key.
  Ask.Targets = {"/restored"};
  SelectShow({ShowIndex(Usb, "/home/ann/docs")});
  Form.tbtnRestoreSelected->trigger();
  const TRestoreKeyItemInfo key{"/home/ann/docs/a.txt", "My Computer", Usb, "/restored/a.txt"};
  ASSERT_EQ(Jobs.Queued.size(), 1u);
  EXPECT_FALSE(RestoreDownInfoReadUtil::ReadIsDeleted(Model, key)) << "the current file first";

  // Ending the first run is what releases the waiting edition. Until then the model describes the
  // current file; afterwards the same key is marked as deleted with edition 1, and the target is
  // unchanged.
  RestoreDownAppApi::RestoreStop(Ops, key);
  ASSERT_EQ(Jobs.Queued.size(), 2u);
  EXPECT_EQ(Jobs.Queued[1].Key, key);
  EXPECT_TRUE(RestoreDownInfoReadUtil::ReadIsDeleted(Model, key));
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadIsEditionNum(Model, key), 1);
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadSavePath(Model, key), "/restored/a.txt");
}

TEST_F(RestorePage, AFolderOfKeptEditionsRestoresOnlyTheEditionsChosenBelowIt) {
  AddNetworkDes(BobStore);
  AddNetworkCopy({"/home/ann/docs", false, true, true, MyPc});
  Ask.Passwords = {"secret"};
  Ask.Picks = {{"/home/ann/docs/old", false, -1, 0, true, 0}};
  // The second entry starts with the same letters as the picked folder but lies in "older", not
  // below "old". The choice must compare up to a separator; a bare prefix test would let it in.
  Ask.Editions = {{"/home/ann/docs/old/x.txt", 2},
                  {"/home/ann/docs/older/y.txt", 1},
                  {"/home/ann/docs/old/sub/z.txt", 3}};
  Ask.Targets = {"/restored/old"};
  SelectShow({ShowIndex(BobStore, "/home/ann/docs", MyPc)});
  Form.tbtnRestoreSelected->trigger();
  // The extension ends in 012, the first three characters of PassMD5, so the explorer gets it
  // along with the password to deal with encrypted file names.
  EXPECT_EQ(Ask.LastExplorer.PasswordExt, ".e_012");
  EXPECT_EQ(Ask.LastExplorer.Password, "secret");
  EXPECT_FALSE(Ask.LastExplorer.IsLocal);
  ASSERT_EQ(Jobs.Queued.size(), 1u);
  // Of the three editions chosen, the two below the picked folder remain, one of them a level
  // deeper, each under its own path with its number.
  const TFileEditionHash chosen = {{"/home/ann/docs/old/sub/z.txt", {"/home/ann/docs/old/sub/z.txt", 3}},
                                   {"/home/ann/docs/old/x.txt", {"/home/ann/docs/old/x.txt", 2}}};
  EXPECT_EQ(Jobs.Queued[0].Editions, chosen) << "in place before the job was queued";
  EXPECT_TRUE(Jobs.Queued[0].IsNetwork);
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadFileEditionHash(Model, Jobs.Queued[0].Key), chosen);
}

// ---- the other commands of the copies ------------------------------------------------------

TEST_F(RestorePage, DeleteIsForLocalCopiesAndThisComputersOwnCopiesOnly) {
  TRecordingBackupEvents events;
  TLocalBackupEvent::Install(&events);
  TNetworkBackupEvent::Install(&events);
  // Rows of other computers must be shown too, or the copy of another owner could not be selected.
  PcFilter.SetRestorePcFilter(RestorePcFilter::AllPc);
  AddLocalDes(Usb);
  AddLocalCopy({"/home/ann/a.txt"});
  AddNetworkDes(BobStore);
  AddNetworkCopy({"/home/ann/mine", false, false, false, MyPc});
  AddNetworkCopy({"/home/cat/theirs", false, false, false, "PCCAT003"});

  SelectShow({ShowIndex(BobStore, "/home/cat/theirs", "PCCAT003")});
  EXPECT_FALSE(Form.tbtnRestoreRemove->isEnabled());
  SelectShow({ShowIndex(BobStore, "/home/ann/mine", MyPc)});
  EXPECT_TRUE(Form.tbtnRestoreRemove->isEnabled());
  SelectShow({ShowIndex(BobStore)});
  EXPECT_FALSE(Form.tbtnRestoreRemove->isEnabled()) << "a destination row";

  // A mixed selection keeps the button enabled because some of it may be deleted; the command
  // itself then leaves out the row that may not.
  SelectShow({ShowIndex(Usb, "/home/ann/a.txt"), ShowIndex(BobStore, "/home/ann/mine", MyPc),
              ShowIndex(BobStore, "/home/cat/theirs", "PCCAT003")});
  ASSERT_TRUE(Form.tbtnRestoreRemove->isEnabled());
  Form.tbtnRestoreRemove->trigger();
  // The question names each copy that goes, with its size; a copy of
  // another owner is not among them.
  const std::string size = "  ( " + MySize::getFileSizeStr(3000) + " )";
  EXPECT_EQ(Boxes, TList{"Are you sure to delete backuped files\n/home/ann/a.txt" + size +
                         "\n/home/ann/mine" + size});
  // The local copy is reported under its folder and the network copy under its full destination
  // ID, in the order of the tree.
  EXPECT_EQ(events.Calls, (TList{"/media/usb /home/ann/a.txt", "PCBOB002:/store /home/ann/mine"}));
  // The events object is a local variable and the installed pointer is shared by the whole
  // process, so it is cleared before the test returns.
  TLocalBackupEvent::Install(nullptr);
  TNetworkBackupEvent::Install(nullptr);
}

TEST_F(RestorePage, ExplorerOpensOnlyFoldersThatAreOursAndLieInsideThem) {
  const std::string storage = (Folder / "storage");
  std::filesystem::create_directories(storage + "/PCBOB002/Mac_Driver/home/bob/docs");
  // Listing the folder in Cloud is what makes it one of this computer's own storage folders. The
  // destination called other has the right computer ID but an unlisted folder, so it must be
  // refused.
  TCloudPathListAccessInfo(Cloud).getCloudPathList().push_back({storage, {}});
  const std::string mine = std::string(MyPc) + ":" + storage;
  const std::string other = std::string(MyPc) + ":" + (Folder / "elsewhere");
  PcFilter.SetRestorePcFilter(RestorePcFilter::AllPc);
  // The third destination has the listed folder under another computer's ID. The same path exists
  // here, yet it means a folder on that computer, so nothing may be opened.
  for (const std::string &des : {mine, other, std::string("PCBOB002:") + storage})
    AddNetworkDes(des);
  // Opened is the expected folder, and nullopt means the row offers none. The owner becomes one
  // segment of the path, so "..", an empty owner or one with a separator of either kind is
  // refused. The path is held in as well: below PCBOB002/Mac_Driver, "/home/../../../etc" would
  // resolve to "etc" directly in the storage folder, outside its owner's part.
  struct {
    std::string Des, Path, Owner;
    std::optional<std::string> Opened;
  } cases[] = {
      {mine, "", "", storage},
      {mine, "/home/bob/docs", "PCBOB002", storage + "/PCBOB002/Mac_Driver/home/bob/docs"},
      {mine, "/home/bob/docs", "..", std::nullopt},
      {mine, "/home/bob/docs", "../PCBOB002", std::nullopt},
      {mine, "/home/bob/docs", "PC/BOB", std::nullopt},
      {mine, "/home/bob/docs", "PC\\BOB", std::nullopt},
      {mine, "/home/bob/docs", "", std::nullopt},
      {mine, "/home/../../../etc", "PCBOB002", std::nullopt},
      {other, "", "", std::nullopt},
      {other, "/home/bob/docs", "PCBOB002", std::nullopt},
      {std::string("PCBOB002:") + storage, "/home/bob/docs", "PCBOB002", std::nullopt},
  };
  // The rows are added to the views directly and pile up over the loop. Copies with the same path
  // and different owners are separate rows, so an earlier case does not stand in for a later one.
  for (const auto &c : cases) {
    if (!c.Path.empty())
      AddCopy<TRestoreItemAddNetworkFace>(c.Des, {c.Path, false, false, false, c.Owner});
    TViewNode *node = ShowViews.FindDes(c.Des);
    if (!c.Path.empty())
      node = ShowViews.FindCopy(node, c.Path, c.Owner);
    ASSERT_NE(node, nullptr) << c.Des << " " << c.Path << " " << c.Owner;
    EXPECT_EQ(MainFormUtil::getIsRestoreExplorerPath(ShowViews, node, &Cloud, MyPc), c.Opened)
        << c.Des << " " << c.Path << " " << c.Owner;
  }
  // The command opens through the desktop's opener, and nothing for a
  // refused row.
  SelectShow({ShowIndex(mine, "/home/bob/docs", "PCBOB002")});
  ASSERT_TRUE(Form.tbtnRestoreExplorer->isEnabled());
  Form.tbtnRestoreExplorer->trigger();
  SelectShow({ShowIndex(mine, "/home/bob/docs", "..")});
  EXPECT_FALSE(Form.tbtnRestoreExplorer->isEnabled());
  // Called directly because Qt does not emit triggered for a disabled action. This shows that the
  // command refuses the row on its own and does not rely on the button's state.
  Page.ExploreRestoreShow();
  EXPECT_EQ(Opened, TList{"open " + storage + "/PCBOB002/Mac_Driver/home/bob/docs"});

  // A local copy: its place in the destination.
  AddLocalDes(Usb);
  AddLocalCopy({"/home/ann/docs", false});
  // On a local destination no owner segment is added: the path is the destination, then
  // "Mac_Driver", then the source path.
  EXPECT_EQ(MainFormUtil::getIsRestoreExplorerPath(
                ShowViews, ShowViews.FindCopy(ShowViews.FindDes(Usb), "/home/ann/docs", "My Computer"),
                &Cloud, MyPc),
            "/media/usb/Mac_Driver/home/ann/docs");
}

TEST_F(RestorePage, TheCopiesTreeDrawsCountsOfCollapsedDestinationsBoldNamesAndTimes) {
  AddLocalDes(Usb);
  AddLocalCopy({"/home/ann/a.txt"});
  AddLocalCopy({"/home/ann/b.txt"});
  TVstRestoreShowBinder &binder = *Page.getShowBinder();
  QModelIndex des = ShowIndex(Usb);
  EXPECT_TRUE(Form.vstRestoreShow->isExpanded(des)) << "a destination opens with its copies";
  // The count appears only while the destination is collapsed, since an open one shows its copies
  // anyway. It is worked out from the current children, so removing one turns "2 Items" into "1
  // Item".
  EXPECT_EQ(binder.DisplayText(des.siblingAtColumn(2)).toStdString(), "");
  Form.vstRestoreShow->collapse(des);
  EXPECT_EQ(binder.DisplayText(des.siblingAtColumn(2)).toStdString(), "2 Items");
  TRestoreItemRemoveFace(ShowViews, Usb, "/home/ann/b.txt", "My Computer").Update();
  EXPECT_EQ(binder.DisplayText(des.siblingAtColumn(2)).toStdString(), "1 Item");
  // The refresh rebuilds what is shown without touching what the user closed.
  ShowViews.RefreshRestoreShowNode(); // as after the Owner Filter changed
  EXPECT_FALSE(Form.vstRestoreShow->isExpanded(des)) << "the user closed it";
  EXPECT_TRUE(binder.IsBoldRow(des));
  // QIcon has no comparison of its own, so both icons are rendered at 16 pixels and the images are
  // compared.
  EXPECT_EQ(binder.DesImage(des).pixmap(16).toImage(),
            Form.vstRestoreShow->style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(16).toImage());
  EXPECT_TRUE(binder.DesImage(ShowIndex(Usb, "/home/ann/a.txt")).isNull());
  QModelIndex copy = ShowIndex(Usb, "/home/ann/a.txt");
  EXPECT_FALSE(binder.IsBoldRow(copy));
  const QString time = QDateTime(QDate(2026, 3, 7), QTime(9, 5)).toString("MM-dd  hh:mm");
  EXPECT_EQ(binder.DisplayText(copy.siblingAtColumn(4)), time);
  EXPECT_EQ(binder.DisplayText(copy.siblingAtColumn(1)).toStdString(), "My Computer");
  // A destination without a shown copy is hidden, and opens again when
  // it is shown again.
  TRestoreItemRemoveFace(ShowViews, Usb, "/home/ann/a.txt", "My Computer").Update();
  // The row is hidden and not removed, which is why the index taken at the start still serves
  // after a copy is added back. It reopens although the user had collapsed it earlier: emptying
  // the destination forgets that choice.
  EXPECT_TRUE(Form.vstRestoreShow->isRowHidden(0, {}));
  AddLocalCopy({"/home/ann/a.txt"});
  EXPECT_FALSE(Form.vstRestoreShow->isRowHidden(0, {}));
  EXPECT_TRUE(Form.vstRestoreShow->isExpanded(des));
}

TEST_F(RestorePage, KeysDoubleClicksAndHintsPressTheRightCommands) {
  Form.EnterMainPage(TfrmMainForm::RestorePage);
  Form.show();
  // Mouse and key events need a window on the screen, and row rectangles are meaningful once the
  // view has been laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  AddLocalDes(Usb);
  AddLocalCopy({"/home/ann/a.txt"});
  QTreeView *tree = Form.vstRestoreShow;
  QModelIndex copy = ShowIndex(Usb, "/home/ann/a.txt");
  QRect row = tree->visualRect(copy);
  ASSERT_FALSE(row.isEmpty());
  EXPECT_NE(Page.getShowBinder()->HintAt(row.center()).toStdString().find("Backup Copy"),
            std::string::npos);
  EXPECT_EQ(Page.getShowBinder()->HintAt(tree->visualRect(ShowIndex(Usb)).center()),
            "My Computer ( /media/usb )")
      << "a destination row hints its whole name";

  // A double-click on a copy starts it; Enter too; Delete asks to delete.
  Ask.Targets = {"/restored/a.txt"};
  // The single click makes the row current before the double-click. One question in total shows
  // that the single click alone starts nothing.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(Ask.Asked, TList{"target /home/ann/a.txt"});
  Ask.Asked.clear();
  ASSERT_TRUE(Form.tbtnRestoreSelected->isEnabled());
  ASSERT_EQ(FormUtil::getTag(Form.tbtnRestoreSelected), 1);
  // No target is left at this point, so Enter's question is cancelled. The question itself is the
  // proof that Enter pressed the restore command.
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(Ask.Asked, TList{"target /home/ann/a.txt"});
  TRecordingBackupEvents events;
  TLocalBackupEvent::Install(&events);
  QTest::keyClick(tree, Qt::Key_Delete);
  EXPECT_EQ(events.Calls, TList{"/media/usb /home/ann/a.txt"});
  TLocalBackupEvent::Install(nullptr);

  // In the job list, Delete removes the job after asking.
  TRestoreKeyItemInfo job = AddJob("/home/ann/docs");
  RestoreDownAppApi::RestoreStop(Ops, job);
  SelectDown({job});
  QTest::keyClick(Form.vstRestoreDown, Qt::Key_Delete);
  // The last box is compared because the deletion in the copies tree has already left its own
  // question in the list.
  EXPECT_EQ(Boxes.back(),
            MyMessageBox::getRemoveText({"Restore job: /home/ann/docs"}).toStdString());
  EXPECT_EQ(DownViews.FindJob(job), nullptr);
}

TEST_F(RestorePage, TheHistoryPanelOpensForTheFirstJobAndForAFailedFile) {
  Form.EnterMainPage(TfrmMainForm::RestorePage);
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  // The panel is first shrunk and then hidden, so the first job has to undo both states: show the
  // panel again and give it back its full size.
  Form.btnHide->click();
  ASSERT_EQ(Form.btnHide->text(), "Show >>");
  Form.tbtnRestoreHistory->trigger();
  ASSERT_FALSE(Form.plRestoreDown->isVisible());
  TRestoreKeyItemInfo job = AddJob("/home/ann/docs");
  EXPECT_TRUE(Form.plRestoreDown->isVisible());
  EXPECT_TRUE(Form.tbtnRestoreHistory->isChecked());
  EXPECT_EQ(Form.btnHide->text(), "<< Hide ") << "a shrunk panel grows back";

  TRestoreDownErrorAddParams error;
  // The error parameters derive from the job's key. Assigning through the base reference fills in
  // just that part and leaves the error's own fields to be set below.
  static_cast<TRestoreKeyItemInfo &>(error) = job;
  error.FilePath = "/home/ann/docs/x.txt";
  error.FileSize = 10;
  RestoreDownErrorApi::ReadFileError(Ops, error);
  QModelIndex row = Page.getDownBinder()->Adapter().IndexOf(DownViews.FindJob(job));
  // The failed file is a child row of its job. The job opens by itself so that the failure is
  // seen, with the reason in the status column.
  EXPECT_TRUE(Form.vstRestoreDown->isExpanded(row));
  EXPECT_EQ(Page.getDownBinder()->Adapter().index(0, 6, row).data().toString().toStdString(),
            "Read File Error");
}

// The commands of a failed file's row act on its job: "Remove this job"
// asks naming the job, and removes it.
TEST_F(RestorePage, RemoveOnAFailedFileRemovesItsJobNamedInTheQuestion) {
  TRestoreKeyItemInfo job = AddJob("/home/ann/docs");
  // A second job that must survive, so that removing a wrong row, or every row, would be noticed.
  TRestoreKeyItemInfo other = AddJob("/home/ann/music");
  RestoreDownAppApi::RestoreStop(Ops, job);
  TRestoreDownErrorAddParams error;
  static_cast<TRestoreKeyItemInfo &>(error) = job;
  error.FilePath = "/home/ann/docs/x.txt";
  error.FileSize = 10;
  RestoreDownErrorApi::ReadFileError(Ops, error);
  QModelIndex jobRow = Page.getDownBinder()->Adapter().IndexOf(DownViews.FindJob(job));
  QModelIndex errorRow = Page.getDownBinder()->Adapter().index(0, 0, jobRow);
  ASSERT_TRUE(errorRow.isValid());
  QTreeView *tree = Form.vstRestoreDown;
  tree->clearSelection();
  // Selects and focuses the child row alone; its job's row is not selected, so the command has to
  // climb from the file to the job.
  tree->selectionModel()->setCurrentIndex(
      errorRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ASSERT_TRUE(Form.tbtnRestoreDownRemove->isEnabled());
  Boxes.clear();
  Form.tbtnRestoreDownRemove->trigger();
  EXPECT_EQ(Boxes, TList{MyMessageBox::getRemoveText({"Restore job: /home/ann/docs"})
                             .toStdString()});
  EXPECT_EQ(DownViews.FindJob(job), nullptr);
  EXPECT_NE(DownViews.FindJob(other), nullptr);
}

TEST_F(RestorePage, DestinationsThatDifferAtTheirEndReadApartAndHintTheirWholeName) {
  Form.resize(1000, 650);
  Form.EnterMainPage(TfrmMainForm::RestorePage);
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  // The two names agree up to their last part, and the column is set below to 260 pixels, too
  // narrow for the whole text. Cut at the right, both cells would look the same.
  const std::string common = "/media/ann/a-folder-name-long-enough-to-fill-any-column/below";
  for (const std::string &des : {common + "/Ann", common + "/Bob"}) {
    AddLocalDes(des);
    AddCopy<TRestoreItemAddLocalFace>(des, {"/home/ann/a.txt"});
  }
  QTreeView *tree = Form.vstRestoreShow;
  tree->header()->resizeSection(0, 260);
  tree->clearSelection();
  // With no selected or current row, neither cell is drawn with a highlight. Any difference
  // between the two pictures then comes from the text.
  tree->setCurrentIndex({});
  QApplication::processEvents();
  std::vector<QImage> cells;
  for (const std::string &des : {common + "/Ann", common + "/Bob"}) {
    const QModelIndex row = ShowIndex(des);
    ASSERT_TRUE(row.isValid());
    const QString whole = QString::fromStdString("My Computer ( " + des + " )");
    EXPECT_EQ(row.data().toString(), whole);
    EXPECT_EQ(Page.getShowBinder()->HintAt(tree->visualRect(row).center()), whole);
    cells.push_back(tree->viewport()->grab(tree->visualRect(row)).toImage());
  }
  // Compares pixels because the model's text is whole in both cases; only the drawn cell shows
  // where the view shortened it.
  EXPECT_NE(cells[0], cells[1]) << "both names must keep their ends";
  EXPECT_EQ(Form.vstRestoreDown->textElideMode(), Qt::ElideMiddle);
}

TEST_F(RestorePage, NameAndTargetColumnsTakeTheRoomAWiderWindowGives) {
  Form.EnterMainPage(TfrmMainForm::RestorePage);
  Form.resize(1100, 650);
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  // Names lists the columns that are meant to grow: the first in the copies tree, the first two in
  // the job list. Their widths are added up, so how they share the growth between them is left
  // open.
  struct TCase {
    QTreeView *Tree;
    std::vector<int> Names;
  } cases[] = {{Form.vstRestoreShow, {0}}, {Form.vstRestoreDown, {0, 1}}};
  auto names = [](const TCase &c) {
    int width = 0;
    for (int column : c.Names)
      width += c.Tree->header()->sectionSize(column);
    return width;
  };
  std::vector<int> before, rooms;
  for (const TCase &c : cases) {
    before.push_back(names(c));
    rooms.push_back(c.Tree->viewport()->width());
  }
  Form.resize(1400, 650);
  QApplication::processEvents();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCase &c = cases[i];
    QHeaderView *header = c.Tree->header();
    const int last = header->count() - 1;
    // Growth is measured at the viewport and not taken as the window's 300 pixels, because other
    // parts of the window may claim some of the width.
    const int grown = c.Tree->viewport()->width() - rooms[i];
    ASSERT_GT(grown, 0);
    EXPECT_EQ(names(c) - before[i], grown) << c.Tree->objectName().toStdString();
    // The last column ends exactly at the right edge, so there is neither an empty strip nor a
    // part to scroll to.
    EXPECT_EQ(header->sectionViewportPosition(last) + header->sectionSize(last),
              c.Tree->viewport()->width())
        << c.Tree->objectName().toStdString();
    // The last column keeps room for a time or a status with its icon.
    const QString caption = c.Tree->model()->headerData(last, Qt::Horizontal).toString();
    // The width is measured with the tree's own font for the widest text expected in that column,
    // plus 24 pixels for the icon, so the check holds for other fonts too.
    EXPECT_GE(header->sectionSize(last), c.Tree->fontMetrics().horizontalAdvance(
                                             caption == "Status" ? "Restore Completed" : "12-17  20:34") +
                                             24)
        << caption.toStdString();
  }
}

TEST_F(RestorePage, KeepsAScreenshotOfThePageWithCopiesAndJobs) {
  Form.resize(1000, 650);
  Form.EnterMainPage(TfrmMainForm::RestorePage);
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  AddLocalDes(Usb);
  AddLocalCopy({"/home/ann/docs", false});
  AddLocalCopy({"/home/ann/a.txt", true, true});
  AddNetworkDes(BobStore);
  AddNetworkCopy({"/home/ann/b.txt", true, false, true, MyPc});
  TRestoreKeyItemInfo done = AddJob("/home/ann/docs");
  RestoreDownAppApi::SetSpaceInfo(Ops, {done, 3, 3000, 3000});
  RestoreDownAppApi::RestoreCompleted(Ops, done);
  RestoreDownAppApi::RestoreStop(Ops, done);
  TRestoreKeyItemInfo running = AddJob("/home/ann/more");
  RestoreDownAppApi::SetSpaceInfo(Ops, {running, -1, 0, 0});
  SelectShow({ShowIndex(Usb, "/home/ann/docs")});
  QApplication::processEvents();
  // The picture is stored for people to look at and is not compared with an earlier one; the test
  // fails if nothing was drawn or the file could not be written.
  QImage shot = Form.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  QString file = QString(VAULTMOOR_ARTEFACT_DIR) + "/main-window-restore-page.png";
  EXPECT_TRUE(shot.save(file)) << file.toStdString();
}

// ---- the history panel --------------------------------------------------------------------

TEST_F(RestorePage, AJobWhoseFileCountIsNotKnownShowsNoCountSizeOrPercentage) {
  TRestoreKeyItemInfo unknown = AddJob("/home/ann/docs");
  // Both jobs get the same two sizes and differ in the file count alone, -1 against 2. So it is
  // the unknown count that blanks columns 3 to 5, although sizes are on record.
  RestoreDownAppApi::SetSpaceInfo(Ops, {unknown, -1, 5000, 1000});
  TRestoreKeyItemInfo known = AddJob("/home/ann/more");
  RestoreDownAppApi::SetSpaceInfo(Ops, {known, 2, 5000, 1000});
  TViewModelAdapter &adapter = Page.getDownBinder()->Adapter();
  auto texts = [&](const TRestoreKeyItemInfo &key) {
    TList cells;
    for (int column = 3; column <= 5; ++column)
      cells.push_back(
          adapter.IndexOf(DownViews.FindJob(key), column).data().toString().toStdString());
    return cells;
  };
  EXPECT_EQ(texts(unknown), (TList{"", "", ""}));
  EXPECT_EQ(texts(known)[0], "2");
  EXPECT_FALSE(texts(known)[1].empty());
  EXPECT_FALSE(texts(known)[2].empty());
}

TEST_F(RestorePage, EveryJobRowNamesItsTarget) {
  TRestoreKeyItemInfo docs = AddJob("/home/ann/docs", false, "/restored/docs");
  TRestoreKeyItemInfo file = AddJob("/home/ann/a.txt", true, "/elsewhere/a.txt");
  TViewModelAdapter &adapter = Page.getDownBinder()->Adapter();
  EXPECT_EQ(adapter.headerData(1, Qt::Horizontal).toString(), "Restore To");
  const struct {
    TRestoreKeyItemInfo Key;
    const char *Target;
  } cases[] = {{docs, "/restored/docs"}, {file, "/elsewhere/a.txt"}};
  for (const auto &c : cases)
    EXPECT_EQ(adapter.IndexOf(DownViews.FindJob(c.Key), 1).data().toString(), c.Target);
  EXPECT_EQ(Form.vstRestoreDown->model()->headerData(1, Qt::Horizontal).toString(), "Restore To");
}

TEST_F(RestorePage, ACopyRestoredToTwoTargetsIsTwoRowsEachNamingItsTarget) {
  AddLocalDes(Usb);
  AddLocalCopy({"/home/ann/a.txt"});
  SelectShow({ShowIndex(Usb, "/home/ann/a.txt")});
  // Three answers for three restores. The first two run in a row, and the third repeats the first
  // target later, when that job has finished.
  Ask.Targets = {"/restored/one/a.txt", "/restored/two/a.txt", "/restored/one/a.txt"};
  Form.tbtnRestoreSelected->trigger();
  Form.tbtnRestoreSelected->trigger();
  QAbstractItemModel *shown = Form.vstRestoreDown->model();
  auto targets = [&] {
    TList texts;
    for (int row = 0; row < shown->rowCount(); ++row)
      texts.push_back(shown->index(row, 1).data().toString().toStdString() + " " +
                      shown->index(row, 0).data().toString().toStdString());
    return texts;
  };
  // New jobs go on top, so the second target comes first. Column 0 is the same in both rows, and
  // the target column is what tells them apart.
  EXPECT_EQ(targets(), (TList{"/restored/two/a.txt /home/ann/a.txt",
                              "/restored/one/a.txt /home/ann/a.txt"}));
  EXPECT_EQ(JobSavePaths(), (TList{"/home/ann/a.txt -> /restored/one/a.txt",
                                   "/home/ann/a.txt -> /restored/two/a.txt"}));
  ASSERT_EQ(Jobs.Queued.size(), 2u);

  // Once its run has ended, the first target again is its own row again.
  RestoreDownAppApi::RestoreStop(Ops, Jobs.Queued[0].Key);
  Form.tbtnRestoreSelected->trigger();
  EXPECT_EQ(targets(), (TList{"/restored/two/a.txt /home/ann/a.txt",
                              "/restored/one/a.txt /home/ann/a.txt"}));
  ASSERT_EQ(Jobs.Queued.size(), 3u);
  EXPECT_EQ(Jobs.Queued[2].Key, Jobs.Queued[0].Key);
}

// A typed folder is one target however its separators are written: the
// same folder again is the same job, not a second row.
TEST_F(RestorePage, AFolderTypedWithExtraSeparatorsIsTheSameTarget) {
  AddLocalDes(Usb);
  AddLocalCopy({"/home/ann/docs", false});
  SelectShow({ShowIndex(Usb, "/home/ann/docs")});
  // The folder picked whole in the explorer, then a target typed for it.
  Ask.Picks = {{"/home/ann/docs/letters", false}};
  Ask.Targets = {"/restored/letters", "/restored/letters/", "/restored//letters//"};
  // The three spellings must all become "/restored/letters": as typed, with a trailing separator,
  // and with doubled ones. The job is stopped at the end of each round so that the next one can
  // queue the same key again.
  for (size_t pick = 0; pick < 3; ++pick) {
    Form.tbtnRestoreSelected->trigger();
    ASSERT_EQ(Jobs.Queued.size(), pick + 1) << ::testing::PrintToString(Ask.Asked);
    RestoreDownAppApi::RestoreStop(Ops, Jobs.Queued.back().Key);
  }
  EXPECT_EQ(JobSavePaths(), (TList{"/home/ann/docs/letters -> /restored/letters"}));
  ASSERT_EQ(Jobs.Queued.size(), 3u);
  for (const auto &queued : Jobs.Queued)
    EXPECT_EQ(queued.Key.SavePath, "/restored/letters");
}

TEST_F(RestorePage, ClearingSuccessRecordsRemovesOnlyCompletedJobs) {
  TRestoreKeyItemInfo done = AddJob("/home/ann/done");
  TRestoreKeyItemInfo failed = AddJob("/home/ann/failed");
  TRestoreKeyItemInfo running = AddJob("/home/ann/running");
  // Stopping marks the end of a run, good or bad; the completed call before it is what makes this
  // one a success. The job called failed is stopped without it, and the third is still running.
  RestoreDownAppApi::RestoreCompleted(Ops, done);
  RestoreDownAppApi::RestoreStop(Ops, done);
  RestoreDownAppApi::RestoreStop(Ops, failed);
  EXPECT_TRUE(Form.tbtnRestoreDownClear->isEnabled()) << "a completed job can be cleared";
  Form.tbtnRestoreDownClear->trigger();
  EXPECT_EQ(Boxes, TList{MyMessageBox::ClearText});
  EXPECT_FALSE(Form.tbtnRestoreDownClear->isEnabled());
  EXPECT_EQ(DownViews.FindJob(done), nullptr);
  EXPECT_NE(DownViews.FindJob(failed), nullptr);
  EXPECT_NE(DownViews.FindJob(running), nullptr);
  EXPECT_EQ(JobSavePaths().size(), 2u) << "the record goes from the model too";
}

TEST_F(RestorePage, TheHistoryCommandsWorkOnTheSelectedJobs) {
  std::filesystem::create_directories(Folder / "saved");
  const std::string saved = (Folder / "saved/f.txt");
  std::ofstream(saved) << "x";
  TRestoreKeyItemInfo file = AddJob("/home/ann/f.txt", true, saved);
  TRestoreKeyItemInfo folder = AddJob("/home/ann/docs");
  RestoreDownAppApi::RestoreCompleted(Ops, file);
  RestoreDownAppApi::RestoreStop(Ops, file);
  RestoreDownAppApi::RestoreCompleted(Ops, folder);
  RestoreDownAppApi::RestoreStop(Ops, folder);
  // Adding the two jobs has queued them already. Clearing leaves only what the commands below put
  // in.
  Jobs.Queued.clear();

  // Every button keeps its place; "Stop Restore" is usable only while the
  // worker runs, and stopping tells the worker.
  QAction *bar[] = {Form.tbtnRestoreStop, Form.tbtnRestoreStart, Form.tbtnRestoreDownSplit};
  auto allShown = [&bar] {
    return std::all_of(std::begin(bar), std::end(bar),
                       [](const QAction *button) { return button->isVisible(); });
  };
  EXPECT_FALSE(Form.tbtnRestoreStop->isEnabled());
  EXPECT_TRUE(allShown());
  RestoreDownAppApi::StartRestore(Ops);
  EXPECT_TRUE(Form.tbtnRestoreStop->isEnabled());
  EXPECT_FALSE(Form.tbtnRestoreDownAgain->isEnabled());
  EXPECT_TRUE(allShown());
  // The button goes dead at once, before the worker has answered. Start becomes usable later, when
  // PauseRestore reports that the worker has really stopped.
  Form.tbtnRestoreStop->trigger();
  EXPECT_FALSE(Form.tbtnRestoreStop->isEnabled());
  RestoreDownAppApi::PauseRestore(Ops);
  EXPECT_TRUE(Form.tbtnRestoreStart->isEnabled());
  EXPECT_TRUE(allShown());

  SelectDown({file});
  EXPECT_TRUE(Form.tbtnRestoreDownRun->isEnabled());
  EXPECT_TRUE(Form.tbtnRestoreDownAgain->isEnabled());
  Form.tbtnRestoreDownRun->trigger();
  Form.tbtnRestoreDownExplorer->trigger();
  EXPECT_EQ(Opened, (TList{"stop", "open " + saved, "show " + saved}));

  // The folder is focused and both jobs are selected. Run looks at the focused job and offers
  // nothing for a completed folder, while Again takes both.
  SelectDown({folder, file});
  EXPECT_FALSE(Form.tbtnRestoreDownRun->isEnabled()) << "a completed folder is focused";
  Form.tbtnRestoreDownAgain->trigger();
  EXPECT_FALSE(Form.tbtnRestoreDownAgain->isEnabled());
  ASSERT_EQ(Jobs.Queued.size(), 2u);
  EXPECT_EQ(Jobs.Queued[0].Key, folder) << "tree order: the newest job is on top";
  EXPECT_EQ(Jobs.Queued[1].Key, file);

  SelectDown({folder});
  // The folder has just been queued again and has not ended, so this also covers removing a job in
  // that state.
  Form.tbtnRestoreDownRemove->trigger();
  EXPECT_EQ(Boxes.back(),
            MyMessageBox::getRemoveText({"Restore job: /home/ann/docs"}).toStdString());
  EXPECT_EQ(DownViews.FindJob(folder), nullptr);
  EXPECT_NE(DownViews.FindJob(file), nullptr);

  ASSERT_TRUE(Form.tbtnRestoreStart->isEnabled());
  Form.tbtnRestoreStart->trigger();
  EXPECT_FALSE(Form.tbtnRestoreStart->isEnabled());
  EXPECT_TRUE(allShown()) << "Start Restore is disabled in its place";
}

// A job whose password was found wrong asks for it again when the user
// runs it again, checked against its copy's digest; a cancel starts
// nothing.
TEST_F(RestorePage, RunAgainAsksForThePasswordOfAJobWhosePasswordWasWrong) {
  AddLocalDes(Usb);
  AddLocalCopy({"/home/ann/docs", false, true});
  // The job restores a folder below the encrypted copy, not the copy itself, so its path is not
  // the path of any row in the copies tree. The question names the job's own path.
  const TRestoreKeyItemInfo inside = AddJob("/home/ann/docs/sub");
  RestoreDownAppApi::RestoreStop(Ops, inside);
  ASSERT_TRUE(RestoreDownInfoWriteUtil::SetIsPasswordWrong(Model, inside, true));
  Jobs.Queued.clear();

  SelectDown({inside});
  Form.tbtnRestoreDownAgain->trigger();
  EXPECT_EQ(Ask.Asked, TList{"password /home/ann/docs/sub"});
  EXPECT_TRUE(Jobs.Queued.empty()) << "the question was cancelled";
  // A cancel leaves the mark in place, so the next attempt asks again and does not start with the
  // rejected password.
  EXPECT_TRUE(RestoreDownInfoReadUtil::ReadIsPasswordWrong(Model, inside));

  Ask.Passwords = {"given again"};
  SelectDown({});
  SelectDown({inside});
  Form.tbtnRestoreDownAgain->trigger();
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadPassword(Model, inside), "given again");
  ASSERT_EQ(Jobs.Queued.size(), 1u);
  EXPECT_EQ(Jobs.Queued[0].Key, inside);

  // A job whose password is not in doubt starts without a question.
  RestoreDownAppApi::RestoreStop(Ops, inside);
  Ask.Asked.clear();
  SelectDown({});
  SelectDown({inside});
  Form.tbtnRestoreDownAgain->trigger();
  EXPECT_TRUE(Ask.Asked.empty());
  EXPECT_EQ(Jobs.Queued.size(), 2u);
}

// "Run" on a job that has not restored everything starts it, as the
// user's own start: a restore the user cancelled in the overwrite question
// is no longer left alone. Only a completed file job opens its file, and a
// job that runs or a completed folder offers nothing to run.
TEST_F(RestorePage, RunStartsAJobThatIsNotCompleted) {
  std::filesystem::create_directories(Folder / "saved");
  const std::string saved = (Folder / "saved/f.txt");
  // The file exists even for the cancelled job, so a Run that wrongly opened it instead of
  // starting the job would succeed and be seen in Opened.
  std::ofstream(saved) << "partial";
  struct TCase {
    const char *Path;
    bool IsFile;
    bool IsCompleted;
    bool IsUserCancelled;
    bool IsRunEnabled;
    bool IsStarted;
  };
  // In order: an unfinished folder and a cancelled file are started, a completed folder has Run
  // disabled, and a completed file is opened. IsStarted matters only where IsRunEnabled is true.
  const TCase cases[] = {
      {"/home/ann/incomplete", false, false, false, true, true},
      {"/home/ann/cancelled.txt", true, false, true, true, true},
      {"/home/ann/done", false, true, false, false, false},
      {"/home/ann/done.txt", true, true, false, true, false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Path);
    const TRestoreKeyItemInfo job = AddJob(c.Path, c.IsFile, c.IsFile ? saved : "");
    if (c.IsCompleted)
      RestoreDownAppApi::RestoreCompleted(Ops, job);
    RestoreDownAppApi::RestoreStop(Ops, job);
    RestoreDownAppApi::SetIsUserCancelled(Ops, job, c.IsUserCancelled);
    // Adding the job queued it once, so the queue is emptied to count just the start made by Run.
    Jobs.Queued.clear();
    Opened.clear();

    SelectDown({});
    SelectDown({job});
    ASSERT_EQ(Form.tbtnRestoreDownRun->isEnabled(), c.IsRunEnabled);
    if (!c.IsRunEnabled)
      continue;
    Form.tbtnRestoreDownRun->trigger();
    if (c.IsStarted) {
      ASSERT_EQ(Jobs.Queued.size(), 1u);
      EXPECT_EQ(Jobs.Queued[0].Key, job);
      EXPECT_TRUE(RestoreDownInfoReadUtil::ReadIsRestoring(Model, job));
      EXPECT_FALSE(RestoreDownInfoReadUtil::ReadIsUserCancelled(Model, job));
      EXPECT_TRUE(Opened.empty()) << "a job not completed is started, its file not opened";
      EXPECT_FALSE(Form.tbtnRestoreDownRun->isEnabled()) << "the job runs now";
      // Ends the run that Run has begun, so that no job of an earlier case is still running in the
      // next one.
      RestoreDownAppApi::RestoreStop(Ops, job);
    } else {
      EXPECT_TRUE(Jobs.Queued.empty());
      EXPECT_EQ(Opened, TList{"open " + saved});
    }
  }
}

// Without a program of the desktop that opens them, Explorer and Run say
// which folder or file they could not open.
TEST_F(RestorePage, ExplorerAndRunWarnNamingWhatTheDesktopCouldNotOpen) {
  std::filesystem::create_directories(Folder / "saved");
  const std::string saved = (Folder / "saved/f.txt");
  std::ofstream(saved) << "x";
  TRestoreKeyItemInfo file = AddJob("/home/ann/f.txt", true, saved);
  RestoreDownAppApi::RestoreCompleted(Ops, file);
  RestoreDownAppApi::RestoreStop(Ops, file);
  // From here on both openers report failure. They still record the call, but this test looks only
  // at the warnings.
  IsDesktopOpener = false;
  Boxes.clear();

  SelectDown({file});
  Form.tbtnRestoreDownRun->trigger();
  Form.tbtnRestoreDownExplorer->trigger();
  const std::string noProgram = "\" could not be opened: the desktop has no program that opens it.";
  EXPECT_EQ(Boxes, (TList{"The file \"" + saved + noProgram, "The file \"" + saved + noProgram}));

  // With the file gone the message changes to say so, though the openers still fail: existence is
  // checked before the desktop is asked.
  std::filesystem::remove(saved);
  Boxes.clear();
  Form.tbtnRestoreDownRun->trigger();
  EXPECT_EQ(Boxes, TList{"The file \"" + saved + "\" does not exist."});
}

TEST_F(RestorePage, TheSpeedLimitIsSetOnlyWhenItChanged) {
  // The arguments are type 1 and value 2, while the recorded question lists the value before the
  // type, hence "speed 1 2 1".
  RestoreSpeedApi::SetLimit(Ops, true, 1, 2);
  const int before = Post.XmlCount;
  Ask.NewIsLimit = true;
  Ask.NewType = 1;
  Ask.NewValue = 2;
  Form.tbtnRestoreSpeed->trigger();
  EXPECT_EQ(Ask.Asked, TList{"speed 1 2 1"});
  // The same values come back from the dialog, and the unchanged count shows that no save was
  // requested for them.
  EXPECT_EQ(Post.XmlCount, before) << "nothing changed";
  Ask.NewValue = 5;
  Form.tbtnRestoreSpeed->trigger();
  EXPECT_EQ(RestoreSpeedInfoReadUtil::getLimitValue(Model), 5);
  EXPECT_NE(Form.tbtnRestoreSpeed->toolTip().toStdString().find("Limit to"), std::string::npos);
  Ask.SpeedOk = false;
  // The dialog holds a new value but reports a cancel, so 9 must be ignored and 5 stays.
  Ask.NewValue = 9;
  Form.tbtnRestoreSpeed->trigger();
  EXPECT_EQ(RestoreSpeedInfoReadUtil::getLimitValue(Model), 5) << "cancelled";
}

TEST_F(RestorePage, WithoutItsQuestionsOrViewsTheCommandsAreDisabled) {
  AddLocalDes(Usb);
  AddLocalCopy({"/home/ann/a.txt"});
  SelectShow({ShowIndex(Usb, "/home/ann/a.txt")});
  EXPECT_TRUE(Form.tbtnRestoreSelected->isEnabled());
  // One missing asker is enough to disable the command, even though this file would need only the
  // target question; the password and explorer askers are still there.
  Page.SetAskers({&Ask, nullptr, &Ask});
  EXPECT_FALSE(Form.tbtnRestoreSelected->isEnabled());
  Page.SetSpeedAsker(nullptr);
  EXPECT_FALSE(Form.tbtnRestoreSpeed->isEnabled());
  // The fixture's destructor calls Release again, so a second call must do no harm.
  Page.Release();
  for (QAction *button : {Form.tbtnRestoreSelected, Form.tbtnRestoreRemove,
                          Form.tbtnRestoreExplorer, Form.tbtnRestoreDownClear,
                          Form.tbtnRestoreDownExplorer, Form.tbtnRestoreDownAgain})
    EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
  // After the release the tree keeps a model with its five columns, so the page still shows its
  // headers with nothing attached.
  EXPECT_NE(Form.vstRestoreShow->model(), nullptr);
  EXPECT_EQ(Form.vstRestoreShow->model()->columnCount(), 5);
}

// ---- the running program ------------------------------------------------------------------

TEST(RestorePageOfTheProgram, ShowsTheProgramsViewsAndDeletesALocalCopyThroughItsEvents) {
  EnsureQApplication();
  TTempFolder home;
  // Points the program at a temporary home before it is created, so it reads its settings there
  // and not in the user's own folder.
  TScopedEnvironment environment("VAULTMOOR_HOME", home.Path());
  WriteFileText(home / "MyInfo.dat", "<vm/>");
  const std::string des = home / "usb";
  std::filesystem::create_directories(des);
  auto steps = TVaultmoorCreate::Steps();
  // Without this step no timer starts work by itself. With the manual dispatcher and clock, things
  // move only when the test says so.
  std::erase_if(steps, [](const TVaultmoorStep &step) { return step.Name == "StartTimer"; });
  TManualUiDispatcher dispatcher;
  TManualClock clock;
  clock.SetSystemNow(std::chrono::system_clock::now());
  TVaultmoor vaultmoor(dispatcher, clock, TVaultmoorStores::Program(), steps);
  ASSERT_TRUE(vaultmoor.Create());
  TList boxes;
  MyMessageBox::SetAnswerer(std::make_unique<TYesAnswerer>(boxes));
  {
    TfrmMainForm form;
    TMainFormRestore page(form);
    TRestorePageLinks links = TMainFormRestore::ProgramLinks(vaultmoor);
    ASSERT_TRUE(links.IsComplete());
    page.Attach(links);
    ASSERT_TRUE(page.IsAttached());

    // A job that stays, whose copy and kept edition lie on the destination.
    const std::string source = home / "docs";
    std::filesystem::create_directories(source);
    DesItemUserApi::AddLocalItem(des);
    BackupItemUserApi::AddItem(des, source, {});
    const std::string copies = MyFilePath::getLocalBackupPath(des, source);
    const std::string editions = MyFilePath::getLocalRecyclePath(des, source);
    std::filesystem::create_directories(copies);
    std::filesystem::create_directories(editions);
    WriteFileText(copies + "/a.txt", "copy");
    WriteFileText(editions + "/a.txt.d_1", "edition");
    // Its run completed.
    BackupItemAppApi::SetSpaceInfo({des, source, 2, 11, 11});
    BackupItemAppApi::SetLocalBackupCompleted(des, source);
    // Changes to the model reach the views through the dispatcher. Until its queue has run, the
    // tree has no rows to look at.
    dispatcher.RunAll();
    ASSERT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(des, source));
    QTreeView *tree = form.vstRestoreShow;
    ASSERT_EQ(tree->model()->rowCount(), 1);
    QModelIndex desRow = tree->model()->index(0, 0);
    ASSERT_EQ(tree->model()->rowCount(desRow), 1);
    QModelIndex copy = tree->model()->index(0, 0, desRow);
    EXPECT_EQ(copy.data().toString().toStdString(), source);

    tree->selectionModel()->setCurrentIndex(copy, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
    EXPECT_TRUE(form.tbtnRestoreRemove->isEnabled());
    EXPECT_FALSE(form.tbtnRestoreSelected->isEnabled()) << "its questions are not set";
    form.tbtnRestoreRemove->trigger();
    dispatcher.RunAll();
    EXPECT_EQ(tree->model()->rowCount(desRow), 0);
    auto *remover =
        vaultmoor.Objects().Get<TMyBackupCopyRemoveHandler>("MyBackupCopyRemoveHandler");
    ASSERT_NE(remover, nullptr);
    // Files are deleted by the handler apart from the views, so the row can be gone while the
    // folders are still there. Waiting for it comes before the checks on the disk.
    remover->WaitIdle();
    EXPECT_FALSE(std::filesystem::exists(copies)) << "the copy is deleted";
    EXPECT_FALSE(std::filesystem::exists(editions)) << "and its kept editions";
    EXPECT_EQ(DesItemInfoReadUtil::ReadBackupList(des), TList{source}) << "the job stays";
    // and no longer claims the protection it had: not completed, 0 %.
    EXPECT_FALSE(BackupItemInfoReadUtil::ReadIsCompleted(des, source));
    TMyBackupFaceInfo *backupViews = TMyBackupFaceInfo::Installed();
    ASSERT_NE(backupViews, nullptr);
    auto &backupTree = backupViews->VstBackup;
    // Looks the row up level by level, destination first and then source, in the backup tree,
    // which is a different view from the restore tree used above.
    const TVstBackupData *row = backupTree.Data(
        backupTree.FindChild(backupTree.FindChild(backupTree.Root(), des), source));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Percentage, 0);
    EXPECT_EQ(VstBackupUtil::getBackupStatus(*row), "Incompleted ( 0 % )");
    // Releases the page while the program's views are still alive; the program itself is shut down
    // after the block.
    page.Release();
  }
  // The answerer refers to the local list of boxes, so it is removed before that list goes out of
  // scope.
  MyMessageBox::SetAnswerer(nullptr);
  vaultmoor.Exit();
}

} // namespace
} // namespace vm
