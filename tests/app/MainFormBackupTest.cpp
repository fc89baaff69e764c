// The Backup page's commands: what they decide (tables), and a new user's
// way through the main window with the whole back end in this process.

#include "app/MainForm.h"
#include "app/MainFormBackup.h"
#include "app/MainFormBackupUtil.h"
#include "app/Vaultmoor.h"
#include "backup/engine/BackupCopyRemove.h"
#include "backup/engine/BackupJob.h"
#include "backup/engine/FileCipher.h"

#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/ui/BackupDialogHooks.h"
#include "backup/model/ui/CheckFileTree.h"
#include "backup/model/ui/FrameFilter.h"
#include "backup/model/ui/FrmSelectBackupItem.h"
#include "foundation/MyFilePath.h"
#include "foundation/UiDispatcher.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyMessageBox.h"
#include "foundation/ui/ViewModelAdapter.h"
#include "tests/app/BackEndTestSupport.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// A destination row carries its id twice, as DesItemID and as ItemID. The device text is empty
// unless a case needs one, as "ios" does in the drop tests.
TBackupRowRef Des(const std::string &id, const std::string &device = "") {
  return {"LocalDes", id, id, false, false, device, ""};
}
// For a job row the ItemID is the source path. The fields after it keep their defaults, so an
// expected row built here says nothing about names or device.
TBackupRowRef Job(const std::string &des, const std::string &path) {
  return {"Backup", des, path};
}

// How many handlers a signal of an object has (the object's own count is
// protected; a pointer to it taken here is not).
class TSignalProbe final : public QObject {
public:
  static int Receivers(const QObject &object, const char *signal) {
    // The pointer is formed through TSignalProbe, where access to the protected member is allowed,
    // but its type is pointer to member of QObject. That is why it can be applied to an object
    // that is no TSignalProbe.
    return (object.*(&TSignalProbe::receivers))(signal);
  }
  // Handlers of an action's "triggered" and "toggled".
  static int ActionReceivers(const QAction &action) {
    // SIGNAL() is needed because receivers() looks a signal up by its text signature. Both signals
    // count, since a checkable action may have its handler on "toggled" alone.
    return Receivers(action, SIGNAL(triggered(bool))) + Receivers(action, SIGNAL(toggled(bool)));
  }
};

// What menus and tool bars connect to an action of their own once it is
// added to them, measured on an action with no handler.
int FrameworkReceivers(const QAction &action) {
  // The probe has no handler of its own, so what is counted here comes from the menu. Measuring it
  // once, instead of writing a number down, keeps the check right when Qt connects more or fewer
  // slots.
  static const int inMenu = [] {
    QMenu menu;
    QAction *probe = menu.addAction("probe");
    return TSignalProbe::ActionReceivers(*probe);
  }();
  // Measured apart from the menu, as a tool bar also makes a button for the action and so may
  // connect a different number of slots.
  static const int inToolBar = [] {
    QToolBar bar;
    QAction *probe = bar.addAction("probe");
    return TSignalProbe::ActionReceivers(*probe);
  }();
  // An action can sit in several places at once, and each adds its share: one in a menu and a tool
  // bar gets inMenu + inToolBar.
  int count = 0;
  for (const QObject *object : action.associatedObjects()) {
    if (qobject_cast<const QMenu *>(object))
      count += inMenu;
    else if (qobject_cast<const QToolBar *>(object))
      count += inToolBar; // with the tool button it makes
  }
  return count;
}

// The enabled actions of a window that do nothing when pressed: no handler
// of its own is connected, nor does a menu with something to choose drop
// down.
TList EnabledActionsWithoutHandler(const QWidget &window) {
  TList found;
  // findChildren() searches all levels below the window, so actions owned by nested widgets and
  // menus are found too.
  for (const QAction *action : window.findChildren<QAction *>()) {
    // A disabled action may lack a handler, because it cannot be pressed. The caller must
    // therefore set the state it wants to check, such as the selection, before calling.
    if (action->isSeparator() || !action->isEnabled())
      continue;
    const QMenu *menu = action->menu();
    if (menu && action->parent() == menu)
      continue; // a menu's own entry, in no menu bar
    std::string name = action->objectName().toStdString() + " \"" +
                       action->text().toStdString() + "\"";
    // An action that drops down a menu needs no handler. It is judged by the menu's entries
    // instead.
    if (menu) {
      const QList<QAction *> items = menu->actions();
      // none_of is true for an empty list as well, so a menu without entries is reported just like
      // one whose entries are all disabled or separators.
      if (std::none_of(items.begin(), items.end(), [](const QAction *item) {
            return !item->isSeparator() && item->isEnabled();
          }))
        found.push_back(name + " drops down nothing to choose");
    } else if (TSignalProbe::ActionReceivers(*action) <= FrameworkReceivers(*action)) {
      // The count did not exceed what the menus and tool bars connect by themselves, so nothing in
      // the program listens to this action.
      found.push_back(name);
    }
  }
  return found;
}

// A target with an empty path stands for the whole destination. With destination /d and its job /s
// both selected, the one target is {"/d", ""}: the job is covered and must not run a second time.
TEST(MainFormBackupUtil, RunningTheSelectionStartsADestinationOnce) {
  struct {
    const char *Name;
    std::vector<TBackupRowRef> Selected;
    std::vector<TBackupRunTarget> Targets;
  } cases[] = {
      {"a destination and one of its jobs", {Des("/d"), Job("/d", "/s")}, {{"/d", ""}}},
      {"two jobs", {Job("/d", "/s"), Job("/e", "/t")}, {{"/d", "/s"}, {"/e", "/t"}}},
      {"a failed file is skipped", {{"ErrorItem", "/d", "/s/x"}, Job("/e", "/t")}, {{"/e", "/t"}}},
      {"a job of another destination", {Des("/d"), Job("/e", "/t")}, {{"/d", ""}, {"/e", "/t"}}},
      {"nothing", {}, {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MainFormBackupUtil::getRunTargets(c.Selected), c.Targets) << c.Name;
}

TEST(MainFormBackupUtil, RemovingAFailedFileRemovesItsJobOnceAndTheQuestionNamesIt) {
  // The failed row's ItemID is the file, /s/x. The job to remove can be found through JobNodeType
  // and JobItemID alone, which is why the later case without them expects no target.
  TBackupRowRef failed{"ErrorItem", "/d", "/s/x"};
  failed.JobNodeType = "Backup";
  failed.JobItemID = "/s";
  TBackupRowRef netFailed{"ErrorItem", "PC1:/box", "/t/y"};
  netFailed.JobNodeType = "NetworkBackup";
  netFailed.JobItemID = "/t";
  // This row has names besides its id, and the question must show those: "Ann's PC /box" and not
  // "PC1:/box". Des("/d") has none, and there the id is shown.
  TBackupRowRef named = Des("PC1:/box");
  named.NodeType = "NetworkDes";
  named.MainName = "Ann's PC";
  named.DesName = "/box";
  struct {
    const char *Name;
    std::vector<TBackupRowRef> Selected;
    std::vector<TBackupRowRef> Targets;
    TList Names;
  } cases[] = {
      {"a failed file: its job", {failed}, {Job("/d", "/s")}, {"Backup job: /s"}},
      {"a network job's failed file",
       {netFailed},
       {{"NetworkBackup", "PC1:/box", "/t"}},
       {"Backup job: /t"}},
      {"the job and its failed file: once", {Job("/d", "/s"), failed}, {Job("/d", "/s")},
       {"Backup job: /s"}},
      {"a destination", {Des("/d")}, {Des("/d")}, {"Destination: /d (with its jobs)"}},
      {"a destination by its names", {named}, {named},
       {"Destination: Ann's PC /box (with its jobs)"}},
      {"a failed file whose job is not known", {{"ErrorItem", "/d", "/s/x"}}, {}, {}},
      {"nothing", {}, {}, {}},
  };
  for (const auto &c : cases) {
    // The names are made from these targets and not from the selection, so the question lists
    // exactly what will be removed, each job once.
    std::vector<TBackupRowRef> targets = MainFormBackupUtil::getRemoveTargets(c.Selected);
    // An ASSERT, since the loop below indexes both lists with the same i and would read past the
    // shorter one.
    ASSERT_EQ(targets.size(), c.Targets.size()) << c.Name;
    for (size_t i = 0; i < targets.size(); ++i) {
      // These three fields identify a row. The others are not compared, as the expected rows leave
      // most of them unset.
      EXPECT_EQ(targets[i].NodeType, c.Targets[i].NodeType) << c.Name;
      EXPECT_EQ(targets[i].DesItemID, c.Targets[i].DesItemID) << c.Name;
      EXPECT_EQ(targets[i].ItemID, c.Targets[i].ItemID) << c.Name;
    }
    EXPECT_EQ(MainFormBackupUtil::getRemoveNames(targets), c.Names) << c.Name;
  }
}

TEST(MainFormBackupUtil, DroppedFilesFindTheirDestination) {
  // "Bios" contains the letters "ios". This row makes sure that a device is recognised by its
  // device type, here "pc", and not by a search through its names.
  TBackupRowRef named = Des("PC1:/box", "pc");
  named.DesName = "( Bios backups )";
  struct {
    const char *Name;
    std::optional<TBackupRowRef> Target;
    TList Visible;
    // The first two values say whether the drop goes to an iOS device and to which one; the list
    // holds the destinations to choose in the dialog. An empty-space drop picks a destination when
    // a single one is visible; with /d and /e both shown nothing is picked.
    TBackupDropTarget Drop;
  } cases[] = {
      {"empty space, one destination", std::nullopt, {"/d"}, {false, "", {"/d"}}},
      {"empty space, two destinations", std::nullopt, {"/d", "/e"}, {}},
      {"on a destination", Des("/e"), {"/d", "/e"}, {false, "", {"/e"}}},
      {"on a job", Job("/e", "/s"), {"/d", "/e"}, {false, "", {"/e"}}},
      {"on a failed file", TBackupRowRef{"ErrorItem", "/e", "/s/x"}, {"/e"}, {}},
      {"on an iOS device", Des("PH1:/box", "ios"), {"PH1:/box"}, {true, "PH1:/box", {}}},
      {"a name holding ios is no device", named, {"PC1:/box"}, {false, "", {"PC1:/box"}}},
      {"IOS in capitals is no device type", Des("PH2:/box", "IOS"), {}, {false, "", {"PH2:/box"}}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MainFormBackupUtil::getDropTarget(c.Target, c.Visible), c.Drop) << c.Name;
  // The same two rows as in the table, asked directly, so a wrong drop result can be told from a
  // wrong device check.
  EXPECT_FALSE(MainFormBackupUtil::IsMobileBoxRow(named));
  EXPECT_TRUE(MainFormBackupUtil::IsMobileBoxRow(Des("PH1:/box", "ios")));
}

TEST(MainFormBackupUtil, OnlyEncryptionAndFiltersMakeAJobRunAgain) {
  // Two include filters are set so that the cases can both swap them, which is no change, and drop
  // one, which is.
  TBackupConfigInfo old;
  old.SetScheduleInfo(2, 0, 0);
  old.SetEncryptInfo(true, "a", "h");
  old.SetIncludeFilterList({{"Mask", "*.a"}, {"Mask", "*.b"}});
  struct {
    const char *Name;
    std::function<void(TBackupConfigInfo &)> Change;
    bool Schedule, Encrypt, Include, RunAgain;
  } cases[] = {
      {"nothing", [](TBackupConfigInfo &) {}, false, false, false, false},
      {"schedule", [](TBackupConfigInfo &c) { c.ScheduleValue1 = 3; }, true, false, false, false},
      {"password", [](TBackupConfigInfo &c) { c.Password = "b"; }, false, true, false, true},
      {"filters in another order",
       [](TBackupConfigInfo &c) { c.SetIncludeFilterList({{"Mask", "*.b"}, {"Mask", "*.a"}}); },
       false, false, false, false},
      {"password and filters",
       [](TBackupConfigInfo &c) {
         c.Password = "b";
         // Leaves *.a alone in the list. Together with the password this sets two flags, and still
         // one IsRunAgain().
         c.IncludeFilterList.pop_back();
       },
       false, true, true, true},
  };
  for (const auto &c : cases) {
    // Each case starts from a fresh copy of the old settings, so no change carries over into the
    // next one.
    TBackupConfigInfo changed = old;
    c.Change(changed);
    TBackupOptionChanges got = MainFormBackupUtil::getOptionChanges(old, changed);
    EXPECT_EQ(got.Schedule, c.Schedule) << c.Name;
    EXPECT_EQ(got.Encrypt, c.Encrypt) << c.Name;
    EXPECT_EQ(got.Include, c.Include) << c.Name;
    // Follows from the encryption and filter flags. The schedule case has its flag set and yet
    // expects false here.
    EXPECT_EQ(got.IsRunAgain(), c.RunAgain) << c.Name;
  }
}

TEST(MainFormBackupUtil, LocalJobsStartAtOnceNetworkJobsAsChosen) {
  // The last argument is the user's choice to start at once. With false the /d items still have it
  // true, so the choice reaches just the network destinations.
  auto items = MainFormBackupUtil::getNewItems({"/d"}, {"PC1:/s"}, {"/a", "/b"}, false);
  std::vector<TNewBackupItem> expected{{"/d", "/a", true, true},
                                       {"/d", "/b", true, true},
                                       {"PC1:/s", "/a", false, false},
                                       {"PC1:/s", "/b", false, false}};
  // The order counts too: each destination is paired with every path before the next destination
  // follows, local ones first.
  EXPECT_EQ(items, expected);
  // The other value of the choice: with true the network job starts at once as well.
  EXPECT_TRUE(MainFormBackupUtil::getNewItems({}, {"PC1:/s"}, {"/a"}, true)[0].IsStartNow);
}

// ---- through the window -------------------------------------------------------------------

class BackupPage : public test::TMainWindowBackEnd {
public:
  // The source files must exist before a test checks or backs them up. Their sizes matter later:
  // "first" has 5 bytes, which the encryption test compares with the stored copy.
  BackupPage() {
    std::filesystem::create_directories(Src + "/sub");
    std::ofstream(Src + "/a.txt") << "first";
    std::ofstream(Src + "/sub/b.txt") << "second";
    Page = std::make_unique<TMainFormBackup>(Form, Recording());
    Page->AttachViews();
  }
  // The order matters. The dialog hooks go first, since they may hold references to locals of a
  // test body that has ended; then the page lets go of the views and is destroyed while the base
  // class's window still exists.
  ~BackupPage() override {
    MyBackupDialogs::SetRunDialog({});
    MyBackupDialogs::SetChooseFolder({});
    Page->ReleaseViews();
    Page.reset();
  }

  TBackupPageCommands Recording() {
    TBackupPageCommands commands;
    commands.BackupSelectDes = [this](const std::string &des) { Ran.push_back("des " + des); };
    commands.BackupSelectItem = [this](const std::string &des, const std::string &path) {
      Ran.push_back("job " + des + " " + path);
    };
    commands.AutoBackupNowCheck = [this] { Ran.push_back("auto check"); };
    return commands;
  }

  // The next dialog that runs is handled by the function.
  template <class TDialog> void Answer(std::function<bool(TDialog &)> answer) {
    // The handler stays in place until another one is set or the fixture ends, so a second dialog
    // would get the same answer. Its return value is the dialog's outcome: true confirms, false
    // cancels. A dialog of another type fails the test and is cancelled.
    MyBackupDialogs::SetRunDialog([answer](QDialog &dialog) {
      auto *typed = dynamic_cast<TDialog *>(&dialog);
      EXPECT_NE(typed, nullptr) << "another dialog was opened";
      return typed && answer(*typed);
    });
  }

  // Searches by key and not by shown text. Without a job the destination's own row is returned; if
  // nothing matches, the index is invalid. Look rows up again after the model has changed, as a
  // QModelIndex is not meant to be kept.
  QModelIndex RowIndex(const std::string &des, const std::string &job = "") {
    QAbstractItemModel *model = Form.VstBackup->model();
    for (int d = 0; d < model->rowCount(); ++d) {
      QModelIndex top = model->index(d, 0);
      if (top.data(TViewModelAdapter::KeyRole).toString().toStdString() != des)
        continue;
      if (job.empty())
        return top;
      for (int i = 0; i < model->rowCount(top); ++i)
        if (model->index(i, 0, top).data(TViewModelAdapter::KeyRole).toString().toStdString() ==
            job)
          return model->index(i, 0, top);
    }
    return {};
  }

  // Selects whole rows, as a user's clicks do, and makes the last one current. NoUpdate keeps
  // setCurrentIndex from replacing the selection just made. An empty list clears the selection but
  // leaves the current row where it was.
  void Select(const std::vector<QModelIndex> &rows) {
    QItemSelectionModel *selection = Form.VstBackup->selectionModel();
    selection->clearSelection();
    for (const QModelIndex &row : rows)
      selection->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!rows.empty())
      selection->setCurrentIndex(rows.back(), QItemSelectionModel::NoUpdate);
  }

  // The worker has run every queued job and the views show its reports.
  void Settle() {
    // One round is not enough: the reports run by the dispatcher may lead to new work for the
    // worker, whose reports come in turn. Each round waits first and dispatches afterwards, so
    // that it sees what the worker has just posted.
    for (int round = 0; round < 3; ++round) {
      // The handler is looked up by name each time and may be absent; then just the dispatcher
      // runs.
      if (auto *handler = Vaultmoor.Objects().Get<TMyBackupHandler>("MyBackupHandler"))
        handler->WaitIdle();
      Dispatcher.RunAll();
    }
  }

  // Files below the folder whose names start with the name, with their
  // contents, deciphered with the password when one is given.
  static TList Copies(const std::string &folder, const std::string &name,
                      const std::string &password) {
    TList found;
    std::error_code error;
    // The key is built in any case, so an empty password is replaced by a filler. It is never used
    // then, as the decryption below is skipped.
    TFileCipherKey key(password.empty() ? "-" : password);
    // If the folder does not exist the iterator starts at its end and the list is empty, which is
    // how tests see that nothing was copied.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      // Matches the start of the file name, so an empty name takes every file. Links to folders
      // are not entered, which is the iterator's default.
      if (!it->is_regular_file() || it->path().filename().string().rfind(name, 0) != 0)
        continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      std::string plain = bytes;
      // Decrypts in place; the text keeps its length.
      if (!password.empty())
        key.Decrypt(reinterpret_cast<uint8_t *>(plain.data()), plain.size(), 0);
      found.push_back(plain);
    }
    // Folders are listed in no fixed order. Expected lists must therefore be written sorted by
    // content, such as "changed!" before "first".
    std::sort(found.begin(), found.end());
    return found;
  }

  // A new user's job: the source folder, a new local destination, a daily
  // schedule, encryption and three kept editions.
  bool FillNewJob(TfrmSelectBackupItem &form) {
    // Answers the folder chooser that the add button opens further down, so it must be set before
    // that button is triggered.
    MyBackupDialogs::SetChooseFolder(
        [this](QWidget *, const QString &, const QString &) { return QString::fromStdString(Dest); });
    form.ShowPage(TfrmSelectBackupItem::FilesPage);
    form.CheckSourcePath(Src);
    form.ShowPage(TfrmSelectBackupItem::BackupToPage);
    form.tbtnAddDes->trigger();
    // Lets the new destination reach the lists and the form before the next page is shown.
    Dispatcher.RunAll();
    form.ShowPage(TfrmSelectBackupItem::SchedulePage);
    // The indexes are what gets stored: the test below reads back ScheduleType 3 and
    // ScheduleValue1 20.
    form.cbbSchedule->setCurrentIndex(3);
    form.cbbDay->setCurrentIndex(20);
    form.ShowPage(TfrmSelectBackupItem::AdvancedPage);
    form.chkIsEncrypt->setChecked(true);
    // The password and its repetition have to agree for the form to be accepted.
    form.edtEncPassword->setText("open sesame");
    form.edtEncPassword2->setText("open sesame");
    form.edtEncPasswordHint->setText("the cave");
    form.chkIsKeepDeleted->setChecked(true);
    form.seKeepEditionCount->setValue(3);
    form.accept();
    // The result tells whether accept() went through. If the form refused its input, the hook
    // returns false and the dialog counts as cancelled.
    return form.result() == QDialog::Accepted;
  }

  // Held by pointer so that the destructor can end it at a chosen moment, after its views are
  // released.
  std::unique_ptr<TMainFormBackup> Page;
  // The commands called so far, in order, as text: "des /d" for a whole destination, "job /d /s"
  // for one job, "auto check" for the schedule check.
  TList Ran;
};

TEST_F(BackupPage, ANewUserMakesAJobWithTheDialogAndItStartsAtOnce) {
  EXPECT_TRUE(Form.tbtnBackupAdd->isEnabled());
  Answer<TfrmSelectBackupItem>([this](TfrmSelectBackupItem &form) {
    EXPECT_EQ(form.windowTitle(), "New Backup Job");
    return FillNewJob(form);
  });
  // trigger() returns after the dialog has been answered. What the answer posted is still waiting
  // and is run by the next line.
  Form.tbtnBackupAdd->trigger();
  Dispatcher.RunAll();
  // Warnings[0] is evaluated only when the assertion fails, so the list is not empty then.
  ASSERT_TRUE(Warnings.empty()) << Warnings[0];

  EXPECT_EQ(DesItemInfoReadUtil::ReadLocaDesList(), TList{Dest});
  EXPECT_EQ(DesItemInfoReadUtil::ReadBackupList(Dest), TList{Src});
  // Read back from the stored data and not from the form, so this covers the whole way from the
  // dialog's fields to the saved job.
  std::optional<TBackupConfigInfo> config = BackupItemInfoReadUtil::ReadConfigInfo(Dest, Src);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->ScheduleType, 3);
  EXPECT_EQ(config->ScheduleValue1, 20);
  EXPECT_TRUE(config->IsEncrypt);
  EXPECT_EQ(config->Password, "open sesame");
  EXPECT_TRUE(config->IsKeepDeleted);
  EXPECT_EQ(config->KeepEditionCount, 3);
  EXPECT_TRUE(config->IncludeFilterList.empty());
  EXPECT_EQ(config->ExcludeFilterList.size(), 2u) << "hidden and system files by default";
  // The commands are recorded here, so no file is copied; the one entry shows that the new job was
  // asked to start, and just once.
  EXPECT_EQ(Ran, TList{"job " + Dest + " " + Src});

  ASSERT_TRUE(RowIndex(Dest, Src).isValid()) << "the tree shows the job below its destination";
  Form.show();
  Form.VstBackup->expandAll();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  Form.grab().save(QString::fromStdString(std::string(VAULTMOOR_ARTEFACT_DIR) +
                                          "/main-backup-job.png"));
}

TEST_F(BackupPage, TheJobRunsCompletesEncryptedAndKeepsTheOldVersionWhenRunAgain) {
  // Replaces the recording commands with the real ones: from here on jobs are run, and Ran stays
  // empty.
  Page->SetCommands(TMainFormBackup::ProgramCommands(Vaultmoor));
  Answer<TfrmSelectBackupItem>([this](TfrmSelectBackupItem &form) { return FillNewJob(form); });
  Form.tbtnBackupAdd->trigger();
  Settle();
  ASSERT_TRUE(Warnings.empty()) << Warnings[0];

  QModelIndex job = RowIndex(Dest, Src);
  ASSERT_TRUE(job.isValid());
  const TVstBackupData *row = TMyBackupFaceInfo::Installed()->VstBackup.Data(
      TMyBackupFaceInfo::Installed()->VstBackup.FindPath({Dest, Src}));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->IsCompleted);
  EXPECT_EQ(VstBackupUtil::getBackupStatus(*row), "Backup Completed");
  EXPECT_EQ(Copies(Dest, "a.txt", "open sesame"), TList{"first"});
  // Without a password the bytes come back as they are on disk.
  TList raw = Copies(Dest, "a.txt", "");
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_NE(raw[0], "first") << "the copy is enciphered";
  // "first" has 5 bytes, and so has its enciphered copy: nothing is put before or after the
  // content.
  EXPECT_EQ(raw[0].size(), 5u) << "of the source's length";
  EXPECT_EQ(Copies(Dest, "b.txt", "open sesame"), TList{"second"});

  std::ofstream(Src + "/a.txt") << "changed!";
  Select({job});
  ASSERT_TRUE(Form.tbtnBackupSelected->isEnabled());
  Form.tbtnBackupSelected->trigger();
  Settle();
  // The edition was made from an enciphered copy and must still open with the job's password.
  EXPECT_EQ(Copies(Dest + "/Recycled", "a.txt", "open sesame"), TList{"first"})
      << "the old version is kept in Recycled";
  // The search starts at the destination and so also enters Recycled: the current copy and the
  // kept edition are both found, in sorted order.
  EXPECT_EQ(Copies(Dest, "a.txt", "open sesame"), (TList{"changed!", "first"}));
  // Fetched again, as the second run has updated the tree and the earlier pointer may no longer be
  // valid.
  row = TMyBackupFaceInfo::Installed()->VstBackup.Data(
      TMyBackupFaceInfo::Installed()->VstBackup.FindPath({Dest, Src}));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->IsCompleted);

  Form.show();
  Form.VstBackup->expandAll();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  Form.grab().save(QString::fromStdString(std::string(VAULTMOOR_ARTEFACT_DIR) +
                                          "/main-backup-completed.png"));
}

// The settings page is visited while A is checked, and then the choice is changed to C. The job
// must be made from what is checked at the end, not from what was checked when that page was
// shown.
TEST_F(BackupPage, ASourceCheckedAfterTheAdvancedPageIsBackedUp) {
  Page->SetCommands(TMainFormBackup::ProgramCommands(Vaultmoor));
  DesItemUserApi::AddLocalItem(Dest);
  Dispatcher.RunAll();
  std::string a = Home / "A", c = Home / "C";
  for (const std::string &folder : {a, c}) {
    std::filesystem::create_directories(folder);
    // The file is named after its folder's last letter, in-A.txt and in-C.txt, so a copy shows
    // which source it came from.
    std::ofstream(folder + "/in-" + folder.substr(folder.size() - 1) + ".txt") << "x";
  }
  Answer<TfrmSelectBackupItem>([&](TfrmSelectBackupItem &form) {
    form.CheckSourcePath(a);
    form.ShowPage(TfrmSelectBackupItem::AdvancedPage);
    form.ShowPage(TfrmSelectBackupItem::FilesPage);
    form.vstSelectPath->UncheckAll();
    form.CheckSourcePath(c);
    // Without encryption the copies can be compared with an empty password.
    form.chkIsEncrypt->setChecked(false);
    form.accept();
    return form.result() == QDialog::Accepted;
  });
  Form.tbtnBackupAdd->trigger();
  Settle();
  EXPECT_EQ(DesItemInfoReadUtil::ReadBackupList(Dest), TList{c});
  EXPECT_EQ(Copies(Dest, "in-C.txt", ""), TList{"x"}) << "C is backed up";
  EXPECT_TRUE(Copies(Dest, "in-A.txt", "").empty());
}

TEST_F(BackupPage, DroppedFilesOpenTheDialogWithTheOneDestinationChosen) {
  DesItemUserApi::AddLocalItem(Dest);
  Dispatcher.RunAll();
  // Filled inside the dialog's handler and checked outside. If no dialog opens they stay empty and
  // the comparisons fail.
  TList shownSources, shownDes;
  Answer<TfrmSelectBackupItem>([&](TfrmSelectBackupItem &form) {
    shownSources = form.getSourcePathList();
    shownDes = form.getLocalDesList();
    // Sources and destination are already known from the drop, so the dialog opens at the page
    // after them.
    EXPECT_EQ(form.PcMain->currentIndex(), TfrmSelectBackupItem::SchedulePage);
    return false;
  });
  // The empty last argument means the files were dropped on no row. With a single destination in
  // the tree, that one is chosen.
  Page->DropFiles({QString::fromStdString(Src + "/a.txt"),
                   QString::fromStdString(Src + "/sub/b.txt")},
                  {});
  EXPECT_EQ(shownSources, (TList{Src + "/a.txt", Src + "/sub/b.txt"}));
  EXPECT_EQ(shownDes, TList{Dest});
  EXPECT_TRUE(DesItemInfoReadUtil::ReadBackupList(Dest).empty()) << "cancelled";
}

TEST_F(BackupPage, RunThisJobStartsTheDestinationOnceAndRemoveAsksFirst) {
  DesItemUserApi::AddLocalItem(Dest);
  BackupItemUserApi::AddItem(Dest, Src, {});
  Dispatcher.RunAll();
  // Both rows are selected, but the destination already includes its job, so a single "des"
  // command is expected.
  Select({RowIndex(Dest), RowIndex(Dest, Src)});
  EXPECT_TRUE(Form.tbtnBackupSelected->isEnabled());
  EXPECT_TRUE(Form.tbtnBackupOptions->isVisible());
  Form.tbtnBackupSelected->trigger();
  EXPECT_EQ(Ran, TList{"des " + Dest});

  Select({RowIndex(Dest, Src)});
  // Starts as false, the failing value, so that the check below also fails when no dialog was
  // opened.
  bool ticked = false;
  Answer<TfrmBackupDelete>([&](TfrmBackupDelete &confirm) {
    ticked = confirm.getIsDelete();
    return false;
  });
  // The Delete key must take the same way as the tool button used further down, question included.
  QTest::keyClick(Form.VstBackup, Qt::Key_Delete);
  EXPECT_TRUE(ticked) << "\"Also delete backuped files\" is ticked when shown";
  Dispatcher.RunAll();
  EXPECT_EQ(DesItemInfoReadUtil::ReadBackupList(Dest), TList{Src}) << "No keeps the job";

  Answer<TfrmBackupDelete>([](TfrmBackupDelete &confirm) {
    confirm.ChkIsDelete->setChecked(false);
    return true;
  });
  Form.tbtnBackupRemove->trigger();
  Dispatcher.RunAll();
  EXPECT_TRUE(DesItemInfoReadUtil::ReadBackupList(Dest).empty());
  EXPECT_FALSE(RowIndex(Dest, Src).isValid());

  // A destination row alone has no copies of its own to delete.
  Select({RowIndex(Dest)});
  // Starts as true for the same reason: if the question is never asked, the check fails.
  bool offered = true;
  Answer<TfrmBackupDelete>([&](TfrmBackupDelete &confirm) {
    offered = confirm.ChkIsDelete->isEnabled() || confirm.ChkIsDelete->isChecked();
    return false;
  });
  Form.tbtnBackupRemove->trigger();
  EXPECT_FALSE(offered) << "\"Also delete backuped files\" is not offered for a destination";

  Select({});
  // Replaces the previous answer with one that fails the test, as an empty selection must not lead
  // to a question.
  MyBackupDialogs::SetRunDialog([](QDialog &) {
    ADD_FAILURE() << "nothing selected: no dialog";
    return false;
  });
  QTest::keyClick(Form.VstBackup, Qt::Key_Delete);
}

// "Remove this job" on a failed file removes the job it failed in, and
// the question says which job that is.
TEST_F(BackupPage, RemoveOnAFailedFileRemovesItsJobNamedInTheQuestion) {
  DesItemUserApi::AddLocalItem(Dest);
  BackupItemUserApi::AddItem(Dest, Src, {});
  Dispatcher.RunAll();
  // The error is reported straight to the views, so the failed row appears without a job that
  // really fails.
  TBackupItemErrorAddFace error(Dest, Src);
  error.SetErrorInfo(Src + "/a.txt", "Read File Error", 5, 0);
  error.Update();
  Form.VstBackup->expandAll();
  QModelIndex job = RowIndex(Dest, Src);
  ASSERT_TRUE(job.isValid());
  ASSERT_EQ(Form.VstBackup->model()->rowCount(job), 1);
  // The failed file is the first child of its job's row, one level deeper than RowIndex reaches.
  Select({Form.VstBackup->model()->index(0, 0, job)});
  ASSERT_TRUE(Form.tbtnBackupRemove->isEnabled());
  QString asked;
  bool offered = false;
  Answer<TfrmBackupDelete>([&](TfrmBackupDelete &confirm) {
    asked = confirm.lbRemoveNames->text();
    // The box is enabled although a file row is selected, because the question is about the job
    // behind it.
    offered = confirm.ChkIsDelete->isEnabled();
    confirm.ChkIsDelete->setChecked(false);
    return true;
  });
  QTest::keyClick(Form.VstBackup, Qt::Key_Delete);
  Dispatcher.RunAll();
  EXPECT_EQ(asked.toStdString(), "Backup job: " + Src);
  EXPECT_TRUE(offered) << "the job's copies may be deleted too";
  EXPECT_TRUE(DesItemInfoReadUtil::ReadBackupList(Dest).empty()) << "the job is removed";
  EXPECT_FALSE(RowIndex(Dest, Src).isValid());
  EXPECT_TRUE(RowIndex(Dest).isValid()) << "its destination stays";
}

TEST_F(BackupPage, RemovingWithAlsoDeleteTickedDeletesTheJobsCopiesAndEditionsOnly) {
  Page->SetCommands(TMainFormBackup::ProgramCommands(Vaultmoor));
  const std::string other = Home / "other";
  // The comma runs create_directories first and then gives the path, so the folder is there when
  // the stream opens the file.
  std::ofstream((std::filesystem::create_directories(other), other + "/c.txt")) << "third";
  TBackupConfigInfo config;
  // Keeps up to three editions, which gives the job something in its recycle folder to delete.
  config.SetDeleteInfo(true, 3);
  DesItemUserApi::AddLocalItem(Dest);
  for (const std::string &source : {Src, other}) {
    BackupItemUserApi::AddItem(Dest, source, config);
    BackupItemUserApi::BackupSelectItem(Dest, source);
  }
  Settle();
  // The second run moves the first version into the editions. Copies and editions are then both
  // filled, and the removal has to clear both.
  std::ofstream(Src + "/a.txt") << "changed!";
  BackupItemUserApi::BackupSelectItem(Dest, Src);
  Settle();
  const std::string copies = MyFilePath::getLocalBackupPath(Dest, Src);
  const std::string editions = MyFilePath::getLocalRecyclePath(Dest, Src);
  ASSERT_EQ(Copies(copies, "", ""), (TList{"changed!", "second"}));
  ASSERT_EQ(Copies(editions, "", ""), TList{"first"});
  // A link in the copies to a folder elsewhere.
  std::filesystem::create_directories(Home / "elsewhere");
  std::ofstream(Home / "elsewhere/keep.txt") << "keep";
  // Made after the last run, so it is part of the copy tree but no copy. Removal must delete the
  // link itself and leave the folder it points to.
  std::filesystem::create_directory_symlink(Home / "elsewhere", copies + "/linked");
  auto *remover =
      Vaultmoor.Objects().Get<TMyBackupCopyRemoveHandler>("MyBackupCopyRemoveHandler");
  ASSERT_NE(remover, nullptr);

  struct TCase {
    std::string Source;
    bool IsDelete;
  };
  // The unticked job goes first. Its copies are checked after both removals, so they have to
  // survive the ticked removal at the same destination as well.
  for (const auto &c : {TCase{other, false}, TCase{Src, true}}) {
    Select({RowIndex(Dest, c.Source)});
    Answer<TfrmBackupDelete>([&c](TfrmBackupDelete &confirm) {
      confirm.ChkIsDelete->setChecked(c.IsDelete);
      return true;
    });
    ::testing::internal::CaptureStderr();
    Form.tbtnBackupRemove->trigger();
    Dispatcher.RunAll();
    // The copies are deleted by a handler of its own, apart from the dispatcher. Without this wait
    // the captured text and the folders could be looked at too early.
    remover->WaitIdle();
    std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(RowIndex(Dest, c.Source).isValid()) << c.Source;
    if (c.IsDelete)
      EXPECT_NE(reported.find("Deleted the backup copies of " + Src + " at " + Dest + "."),
                std::string::npos)
          << reported;
    else
      EXPECT_EQ(reported.find("backup copies"), std::string::npos) << reported;
  }
  // symlink_status() does not follow a link, so even a broken link left at this path would count
  // as existing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(copies)));
  EXPECT_FALSE(std::filesystem::exists(editions));
  EXPECT_EQ(Copies(MyFilePath::getLocalBackupPath(Dest, other), "", ""), TList{"third"})
      << "unticked, nothing is deleted";
  EXPECT_EQ(test::ReadFileText(Home / "elsewhere/keep.txt"), "keep") << "no link is followed";
}

class TRecordingNetworkEvent final : public TNetworkBackupEvent {
public:
  // Takes the place of the current event receiver and puts it back when destroyed. Such objects
  // must therefore end in the reverse order of their making, as locals in a block do.
  TRecordingNetworkEvent() : Before(&TNetworkBackupEvent::Current()) { Install(this); }
  ~TRecordingNetworkEvent() override { Install(Before); }
  void RemoveBackupItem(const std::string &DesItemID, const std::string &SourcePath) override {
    Removed.push_back(DesItemID + " " + SourcePath);
  }
  void BackupCompleted(const TBackupCompletedEventParams &) override {}
  void CopyHeld(const TBackupCompletedEventParams &) override {}
  TList Removed;

private:
  // Not owned; it must outlive this object.
  TNetworkBackupEvent *Before;
};

// The storage computer deletes a network job's copies when asked to; the
// one box asks for local and network jobs alike.
TEST_F(BackupPage, AlsoDeleteBackupedFilesIsOfferedForNetworkJobsAndAsksTheStorageComputer) {
  const std::string net = "PC000001:/srv/storage";
  const std::string other = Home / "other";
  std::filesystem::create_directories(other);
  DesItemUserApi::AddLocalItem(Dest);
  DesItemAppApi::AddNetworkItem(net, 100);
  struct TCase {
    const char *Name;
    std::vector<std::pair<std::string, std::string>> Jobs; // destination, source
    bool IsDelete;
    TList Asked;
  };
  // In the mixed case both jobs are removed, but only the network one may reach the event. The
  // local job's copies are this program's own task.
  const TCase cases[] = {
      {"a network job, ticked", {{net, Src}}, true, {net + " " + Src}},
      {"a network job, unticked", {{net, Src}}, false, {}},
      {"a local and a network job, ticked", {{Dest, other}, {net, Src}}, true, {net + " " + Src}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto &[des, source] : c.Jobs)
      BackupItemUserApi::AddItem(des, source, {});
    Dispatcher.RunAll();
    std::vector<QModelIndex> rows;
    for (const auto &[des, source] : c.Jobs)
      rows.push_back(RowIndex(des, source));
    ASSERT_TRUE(std::all_of(rows.begin(), rows.end(), [](const QModelIndex &row) {
      return row.isValid();
    }));
    Select(rows);
    // A new recorder for each case, so Removed starts empty and holds the requests of this case
    // alone.
    TRecordingNetworkEvent event;
    bool offered = false;
    Answer<TfrmBackupDelete>([&](TfrmBackupDelete &confirm) {
      // Read before the next line changes the box, as this is the state the user is shown.
      offered = confirm.ChkIsDelete->isEnabled() && confirm.ChkIsDelete->isChecked();
      confirm.ChkIsDelete->setChecked(c.IsDelete);
      return true;
    });
    Form.tbtnBackupRemove->trigger();
    Dispatcher.RunAll();
    EXPECT_TRUE(offered) << "\"Also delete backuped files\" is offered, ticked";
    EXPECT_EQ(event.Removed, c.Asked);
    // Both lists are empty after each case, which also lets the next case add the same jobs again.
    EXPECT_TRUE(DesItemInfoReadUtil::ReadBackupList(net).empty());
    EXPECT_TRUE(DesItemInfoReadUtil::ReadBackupList(Dest).empty());
  }
}

TEST_F(BackupPage, JobSettingsApplyOnlyWhatChanged) {
  DesItemUserApi::AddLocalItem(Dest);
  TBackupConfigInfo config;
  config.SetIsBackupNow(true);
  config.SetScheduleInfo(2, 0, 0);
  config.SetEncryptInfo(true, "old", "");
  BackupItemUserApi::AddItem(Dest, Src, config);
  Dispatcher.RunAll();
  Select({RowIndex(Dest, Src)});
  ASSERT_TRUE(Form.tbtnBackupOptions->isEnabled());

  Answer<TfrmSelectBackupItem>([](TfrmSelectBackupItem &form) {
    // The dialog must come up with the job's stored settings; otherwise accepting it would
    // overwrite those that the user did not touch.
    EXPECT_EQ(form.edtEncPassword->text(), "old");
    // Changes the schedule type from 2 to 1 and nothing else.
    form.cbbSchedule->setCurrentIndex(1);
    form.accept();
    return form.result() == QDialog::Accepted;
  });
  Form.tbtnBackupOptions->trigger();
  Dispatcher.RunAll();
  // A new schedule may make the job due, so the check is run, but the job itself is not started
  // directly.
  EXPECT_EQ(Ran, TList{"auto check"}) << "a schedule change does not start the job";
  EXPECT_EQ(BackupItemInfoReadUtil::ReadConfigInfo(Dest, Src)->ScheduleType, 1);

  // Drops the "auto check" entry, so that the next comparison sees the second change alone.
  Ran.clear();
  Answer<TfrmSelectBackupItem>([&](TfrmSelectBackupItem &form) {
    form.edtEncPassword->setText("new");
    form.edtEncPassword2->setText("new");
    form.FrameFilter->FrameInclude->AddRule({"Mask", "*.txt"});
    form.accept();
    return form.result() == QDialog::Accepted;
  });
  Form.tbtnBackupOptions->trigger();
  Dispatcher.RunAll();
  // Two changes that each call for a run lead to one. There is no "auto check" either, as the
  // schedule stayed as it was.
  EXPECT_EQ(Ran, TList{"job " + Dest + " " + Src}) << "password and filters: one run";
  EXPECT_EQ(BackupItemInfoReadUtil::ReadConfigInfo(Dest, Src)->Password, "new");
}

TEST_F(BackupPage, AddBackupDestinationAddsTheChosenFolder) {
  // Unlike the dialog answers, this hook opens no form: it returns the folder as if the user had
  // picked it.
  MyBackupDialogs::SetChooseFolder([this](QWidget *, const QString &title, const QString &) {
    EXPECT_EQ(title.toStdString(), TfrmSelectBackupItem::AddDesTitle);
    return QString::fromStdString(Dest);
  });
  Form.ToolButton12->trigger();
  Dispatcher.RunAll();
  EXPECT_EQ(DesItemInfoReadUtil::ReadLocaDesList(), TList{Dest});
  EXPECT_TRUE(RowIndex(Dest).isValid());
}

TEST_F(BackupPage, CommandsThatAreNotThereLeaveTheirButtonsDisabled) {
  EXPECT_FALSE(Form.tbtnBackupAll->isEnabled());
  EXPECT_FALSE(Form.tbtnBackupStop->isEnabled());
  EXPECT_FALSE(Form.tbtnBackupSpeed->isEnabled());
  // Starts from the recording set and adds the two missing commands, which should bring their
  // buttons to life.
  TBackupPageCommands commands = Recording();
  commands.StopBackup = [this] { Ran.push_back("stop"); };
  commands.BackupAllItem = [this] { Ran.push_back("all"); };
  Page->SetCommands(commands);
  DesItemUserApi::AddLocalItem(Dest);
  BackupItemUserApi::AddItem(Dest, Src, {});
  Dispatcher.RunAll(); // "Run All Jobs" shows once there is a job
  EXPECT_TRUE(Form.tbtnBackupAll->isEnabled());
  Form.tbtnBackupAll->trigger();
  // Set by hand, as the recorded commands never start a job that would enable the button.
  Form.tbtnBackupStop->setEnabled(true); // as while a job runs
  Form.tbtnBackupStop->trigger();
  // Pressing Stop disables the button at once, without waiting for a report that the job has
  // ended.
  EXPECT_FALSE(Form.tbtnBackupStop->isEnabled());
  EXPECT_EQ(Ran, (TList{"all", "stop"}));
}

TEST_F(BackupPage, EveryEnabledActionOfTheMainWindowDoesSomething) {
  Page->SetCommands(TMainFormBackup::ProgramCommands(Vaultmoor));
  DesItemUserApi::AddLocalItem(Dest);
  BackupItemUserApi::AddItem(Dest, Src, {});
  Dispatcher.RunAll();
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  // The rows are looked up once for the whole loop. That works as long as nothing in the loop
  // changes the tree.
  const std::pair<const char *, std::vector<QModelIndex>> selections[] = {
      {"nothing selected", {}},
      {"a destination selected", {RowIndex(Dest)}},
      {"a job selected", {RowIndex(Dest, Src)}},
  };
  for (const auto &[name, rows] : selections) {
    Select(rows);
    // Menus adjust their entries to the selection when they pop up. Doing this by hand before the
    // check makes their enabled state match the rows just selected.
    for (QMenu *menu : Form.findChildren<QMenu *>())
      FormUtil::PmPopup(menu);
    EXPECT_EQ(EnabledActionsWithoutHandler(Form), TList{}) << name;
  }
  // What is not there yet is disabled, and so looks disabled.
  for (QAction *action : {Form.tbtnBackupShowLog, Form.Log1, Form.tbtnSettings})
    EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
  // The tool button is a widget of its own, so it is checked apart from its action.
  EXPECT_FALSE(Form.tbMainForm->widgetForAction(Form.tbtnSettings)->isEnabled());
  EXPECT_FALSE(Form.tbBackup->widgetForAction(Form.tbtnBackupShowLog)->isEnabled());
  // Their images are drawn faded, whatever the icon theme does.
  auto opacity = [](const QIcon &icon, QIcon::Mode mode) {
    // Drawn at a fixed size and pixel ratio, so both modes give images that can be compared.
    QImage image = icon.pixmap(QSize(32, 32), 1.0, mode).toImage();
    // Adds up the alpha of every pixel, 0 for clear and 255 for solid. A fully solid 32 by 32
    // image gives 261120.
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        sum += qAlpha(image.pixel(x, y));
    return sum;
  };
  for (QAction *action : {Form.tbtnBackupShowLog, Form.tbtnSettings}) {
    // Faded means less than half the normal sum. An icon with no image fails too, since 0 is not
    // less than 0.
    EXPECT_LT(opacity(action->icon(), QIcon::Disabled), 0.5 * opacity(action->icon(), QIcon::Normal))
        << action->objectName().toStdString();
  }
}

} // namespace
} // namespace vm
