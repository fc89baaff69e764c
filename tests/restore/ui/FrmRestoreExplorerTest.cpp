// The restore explorer driven as a user drives it, offscreen: a copy opened
// with and without kept editions, folders opened, entries and kept
// editions ticked, searches with their history, Stop and Cancel. Requests
// are recorded; answers come in through the trees' changes as the workers
// post them.

#include "restore/ui/FrmRestoreExplorer.h"

#include "foundation/MyIniFile.h"
#include "foundation/MySize.h"
#include "restore/ui/ExplorerCheckProxy.h"
#include "restore/ui/ExplorerTreeView.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <set>

namespace vm {
namespace {

using Texts = std::vector<std::string>;

// Nothing runs behind this recorder, so a test decides when an answer arrives and in which order:
// it reads the Generation out of a recorded request and hands it to the object that posts the
// answer.
class TRecordedRequests final : public TRestoreExplorerRequests {
public:
  struct TExplorerRequest {
    TRestoreExplorerParams Params;
    bool IsLocal = false;
  };
  void ReadExplorer(const TRestoreExplorerParams &Params, bool IsLocal) override {
    Explorer.push_back({Params, IsLocal});
  }
  // Search and SearchIsLocal grow together here, so the same index in both belongs to one request.
  void ReadSearch(const TRestoreSearchParams &Params, bool IsLocal) override {
    Search.push_back(Params);
    SearchIsLocal.push_back(IsLocal);
  }
  void StopSearch() override { ++StopCount; }

  std::vector<TExplorerRequest> Explorer;
  std::vector<TRestoreSearchParams> Search;
  std::vector<bool> SearchIsLocal;
  int StopCount = 0;
};

class TRecordedPreviews final : public TRestorePreviewRequests {
public:
  void PreviewLocal(const TRestorePreviewParams &Params) override { Add(false, Params); }
  void PreviewNetwork(const TRestorePreviewParams &Params) override { Add(true, Params); }
  struct TRequest {
    bool IsNetwork;
    TRestorePreviewParams Params;
  };
  std::vector<TRequest> Requests;

private:
  // Both entry points end in this one list, so its order is the order of the calls, and IsNetwork
  // tells which of the two was used.
  void Add(bool IsNetwork, const TRestorePreviewParams &Params) {
    Requests.push_back({IsNetwork, Params});
  }
};

// The open state is a plain flag that the dialog reads through isOpen() and that tests may read or
// change directly, which lets a test close the window or refuse to show it without a window
// system.
class TFakePreviewWindow final : public TRestorePreviewWindow {
public:
  bool IsAvailable() const override { return true; }
  bool isOpen() const override { return IsOpen; }
  // The number returned is the count of files so far: 1 for the first, 2 for the second. Two calls
  // therefore never return the same number, and none returns 0.
  uint64_t SetPreviewFile(const std::string &FilePath) override {
    Files.push_back(FilePath);
    return Files.size();
  }
  // Placing the window also shows it. With IsShowRefused set, Position and OwnerSeen are still
  // recorded but IsOpen ends up false.
  void SetIniPosition(const TWindowRect &Rect, TWindowHandle Owner) override {
    Position = Rect;
    OwnerSeen = Owner;
    Show();
  }
  // A window system that does not show the window leaves it closed.
  void Show() override { IsOpen = !IsShowRefused; }
  // IsOpen is cleared before the notice runs, so a listener that asks isOpen() from inside it
  // already sees a closed window. With no notice set the window closes silently.
  void Close() override {
    IsOpen = false;
    if (Closed)
      Closed();
  }
  // There is one slot for the notice, so whoever sets it last replaces the earlier listener. The
  // preview tests rely on this when they set Closed to null.
  void SetClosedNotice(std::function<void()> Notice) override { Closed = std::move(Notice); }

  bool IsOpen = false;
  bool IsShowRefused = false;
  TWindowHandle OwnerSeen = 0;
  Texts Files;
  TWindowRect Position;
  std::function<void()> Closed;
};

TExplorerResultParams Folder(const std::string &Path) { return {Path, false, 0, {}, 0}; }
// The date is fixed so that nothing depends on the clock. Edition stays 0 for a current file; the
// tests pass 1 or more for a kept edition.
TExplorerResultParams File(const std::string &Path, int64_t Size, int32_t Edition = 0) {
  return {Path, true, Size, TDateTime::Encode(2024, 5, 6, 12, 0, 0), Edition};
}
// A deleted file is given its edition number, while a deleted folder keeps edition 0 and is told
// apart by IsDeleted alone.
TSearchResultParams Hit(const std::string &Path, bool IsFile, bool IsDeleted, int32_t Edition = 0,
                        int64_t Size = 10) {
  return {Path, IsFile, IsDeleted, Edition, Size, TDateTime::Encode(2024, 5, 6, 12, 0, 0)};
}

// HasDeleted is the switch the tests turn: it decides whether prepare() asks for a second listing
// with the kept editions. Tests for a single file or a network copy change the returned value
// before they pass it on.
TRestoreSelectParams FolderCopy(bool HasDeleted) {
  TRestoreSelectParams params;
  params.RestorePath = "/home/ann/docs";
  params.OwnerID = "PCANN001";
  params.OwnerName = "ann";
  params.RestoreFrom = "/srv/backup";
  params.RestoreFromName = "backup";
  params.IsLocal = true;
  params.HasDeleted = HasDeleted;
  params.Password = "secret";
  return params;
}

class FrmRestoreExplorer : public ::testing::Test {
protected:
  // Qt widgets cannot be created before a QApplication exists, so it is ensured once, ahead of the
  // first dialog.
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  // The history test calls this a second time after destroying the dialog. Temp lives on between
  // the two calls, so the new dialog opens the same MyConfig.dat.
  void SetUp() override {
    Form = std::make_unique<TfrmRestoreExplorer>(Shown, Requests, Previews, Window, nullptr,
                                                 Temp / "MyConfig.dat");
  }
  void TearDown() override { Form.reset(); }

  // Search leaves the switch and takes the return after it, so that page gets its tree as well.
  TExplorerTreeView *View(TExplorerPage Page) const {
    switch (Page) {
    case TExplorerPage::Explorer: return Form->vstExplorer;
    case TExplorerPage::Recycled: return Form->vstDeleteFile;
    case TExplorerPage::Search: break;
    }
    return Form->vstSearchFile;
  }
  // Walks down from the invisible root, one row number for each level: {0, 2} is the third child
  // of the first top row. Rows are counted in the order of the view's model, which is not the
  // order the answers were sent in. An empty list gives an invalid index, the root itself.
  QModelIndex Row(TExplorerPage Page, std::initializer_list<int> Rows) const {
    QModelIndex index;
    for (int row : Rows)
      index = View(Page)->model()->index(row, 0, index);
    return index;
  }
  QString Name(TExplorerPage Page, std::initializer_list<int> Rows) const {
    return Row(Page, Rows).data().toString();
  }
  // Writes the check state through the model, without a mouse or a visible window, so it works on
  // a dialog that was never shown. The tests with real clicks cover the way from the box to this
  // call.
  void Tick(TExplorerPage Page, const QModelIndex &Index, bool Checked) {
    View(Page)->model()->setData(Index, Checked ? Qt::Checked : Qt::Unchecked,
                                 Qt::CheckStateRole);
  }
  // An index without a check state gives an invalid variant, which converts to 0, and that is
  // Qt::Unchecked. An unchecked result therefore does not prove that the row exists or has a box.
  Qt::CheckState Check(const QModelIndex &Index) const {
    return static_cast<Qt::CheckState>(Index.data(Qt::CheckStateRole).toInt());
  }
  // Takes the newest listing request, so prepare() must have run first, since back() on an empty
  // vector is undefined. After a folder among the search results was opened, this is the search's
  // generation and no longer the copy's.
  uint64_t Generation() const { return Requests.Explorer.back().Params.Generation; }
  // The click goes straight to the button, even when the dialog was never shown. No answer follows
  // by itself: tests post the start, the results and the stop as they need them.
  void Search(const QString &Text) {
    Form->cbbSearchName->setEditText(Text);
    QTest::mouseClick(Form->btnSearch, Qt::LeftButton);
  }
  // The root listing of the folder copy: two folders and a file.
  void ListRoot() {
    // The entries are sent out of order on purpose. The tree puts folders before files and ignores
    // case, so afterwards {0, 0} is A, {0, 1} is b and {0, 2} is report.txt; many tests address
    // them by these rows.
    TRestoreExplorerAddFace(Form->Views, Generation(),
                            {Folder("/home/ann/docs/b"), Folder("/home/ann/docs/A"),
                             File("/home/ann/docs/report.txt", 1200)})
        .Update();
  }

  test::TTempFolder Temp;
  TRestoreExplorerViews Shown;
  TRecordedRequests Requests;
  TRecordedPreviews Previews;
  TFakePreviewWindow Window;
  std::unique_ptr<TfrmRestoreExplorer> Form;
};

TEST_F(FrmRestoreExplorer, TheDialogShowsItsCaptionPagesAndColumns) {
  EXPECT_EQ(Form->windowTitle(), "Select Files or Folders to Restore");
  EXPECT_EQ(Form->objectName(), "frmRestoreExplorer");
  // The ownerless preview window beside it stays usable.
  EXPECT_EQ(Form->windowModality(), Qt::WindowModal);
  EXPECT_EQ(Form->btnOK->text(), "OK");
  EXPECT_EQ(Form->btnCancel->text(), "Cancel");
  EXPECT_EQ(Form->btnSearch->text(), "Search");
  EXPECT_EQ(Form->btnStopSearch->text(), "Stop");
  EXPECT_EQ(Form->PcMain->count(), 3);
  EXPECT_EQ(Form->tbtnSearch->text(), "Search Files");
  EXPECT_EQ(Form->tbtnRecycle->text(), "Show Deleted Files");
  EXPECT_EQ(Form->tbtnPreview->text(), "Preview");
  QAbstractItemModel *model = Form->vstExplorer->model();
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "File Name");
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "File Size");
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Date Modified");
  EXPECT_EQ(Form->vstExplorer->header()->sectionSize(0), 262);
  EXPECT_EQ(Form->vstExplorer->header()->sectionSize(1), 80);
  // At least 120, wider when the locale's date-time form needs it.
  EXPECT_GE(Form->vstSearchFile->header()->sectionSize(2), 120);
  EXPECT_EQ(Form->vstSearchFile->header()->sectionSize(RestoreExplorerColumn::SearchMark), 20);
  // The three 1500 ms timers hold back the progress display of their page. The 100 ms timer is the
  // pause between closing the dialog and stopping a running search.
  EXPECT_EQ(Form->tmrExploring->interval(), 1500);
  EXPECT_EQ(Form->tmrExploringDeleted->interval(), 1500);
  EXPECT_EQ(Form->tmrSearching->interval(), 1500);
  EXPECT_EQ(Form->tmrStop->interval(), 100);
}

TEST_F(FrmRestoreExplorer, SearchResultsOfOneNameShowTheirFolders) {
  Form->prepare(FolderCopy(true));
  Search("notes.txt");
  TRestoreSearchStartFace(Form->Views).Update();
  TRestoreSearchAddFace(Form->Views, Requests.Search.back().Generation,
                        {Hit("/home/ann/docs/2023/notes.txt", true, false),
                         Hit("/home/ann/docs/2024/notes.txt", true, false),
                         Hit("/home/ann/docs/2024/notes.txt", true, true, 1)})
      .Update();
  QAbstractItemModel *model = Form->vstSearchFile->model();
  EXPECT_EQ(model->headerData(RestoreExplorerColumn::SearchFolder, Qt::Horizontal).toString(),
            "Folder");
  // The current file and the kept edition in 2024 have the same path, yet they stay two rows: a
  // deleted hit is not merged into the current one.
  ASSERT_EQ(model->rowCount(), 3);
  // A set is compared because the order of the two folders does not matter here. Three rows with
  // two different folders leave two entries.
  std::set<QString> folders;
  for (int row = 0; row < model->rowCount(); ++row) {
    EXPECT_EQ(model->index(row, 0).data().toString(), "notes.txt");
    const QString folder =
        model->index(row, RestoreExplorerColumn::SearchFolder).data().toString();
    folders.insert(folder);
    EXPECT_FALSE(Form->vstSearchFile->isColumnHidden(RestoreExplorerColumn::SearchFolder));
  }
  EXPECT_EQ(folders, (std::set<QString>{"/home/ann/docs/2023", "/home/ann/docs/2024"}));
  // The deleted one keeps its mark in the last column.
  EXPECT_FALSE(model->index(2, RestoreExplorerColumn::SearchMark)
                   .data(Qt::DecorationRole)
                   .isNull());
  // A folder too long for its column keeps both its ends.
  EXPECT_EQ(Form->vstSearchFile->textElideMode(), Qt::ElideMiddle);
}

TEST_F(FrmRestoreExplorer, OpeningACopyWithKeptEditionsAsksForBothListings) {
  Form->prepare(FolderCopy(true));
  ASSERT_EQ(Requests.Explorer.size(), 2u);
  const auto &current = Requests.Explorer[0];
  const auto &kept = Requests.Explorer[1];
  EXPECT_EQ(current.Params.RestorePath, "/home/ann/docs");
  EXPECT_EQ(current.Params.OwnerID, "PCANN001");
  EXPECT_EQ(current.Params.RestoreFrom, "/srv/backup");
  EXPECT_FALSE(current.Params.IsDeleted);
  EXPECT_FALSE(current.Params.IsSerach);
  EXPECT_TRUE(current.IsLocal);
  EXPECT_TRUE(kept.Params.IsDeleted);
  // The later checks for outdated answers compare this number, and a listing that carries 0 would
  // look as if it had never been given one.
  EXPECT_NE(current.Params.Generation, 0u);
  // Both listings of one copy share a generation, so opening another copy makes late answers to
  // either of them outdated at once.
  EXPECT_EQ(kept.Params.Generation, current.Params.Generation);
  EXPECT_EQ(Form->Views.Explorer.getGeneration(), current.Params.Generation);

  // The copy's own node heads the Explorer and Recycled trees.
  EXPECT_EQ(Name(TExplorerPage::Explorer, {0}), "/home/ann/docs");
  EXPECT_EQ(Name(TExplorerPage::Recycled, {0}), "/home/ann/docs");
  EXPECT_FALSE(Form->vstSearchFile->isColumnHidden(RestoreExplorerColumn::SearchMark));
  // The dialog has not been shown, so isVisible() would be false for any widget in it; toolbars
  // are therefore asked with isHidden(). An action's isVisible() is its own flag and can be read
  // at this point.
  EXPECT_FALSE(Form->tbExplorer->isHidden());
  EXPECT_TRUE(Form->vstExplorer->rootIsDecorated());
  EXPECT_TRUE(Form->tbtnSearch->isVisible());
  // The copy is known to have kept editions, but the button still waits for the recycled listing
  // and its check to come in. Preview in turn waits until a row is current.
  EXPECT_FALSE(Form->tbtnRecycle->isVisible());
  EXPECT_FALSE(Form->tbtnPreview->isVisible());
  EXPECT_FALSE(Form->btnOK->isEnabled());
  EXPECT_EQ(Form->CurrentPage(), TExplorerPage::Explorer);
}

TEST_F(FrmRestoreExplorer, ACopyWithoutKeptEditionsAsksForNoRecycledListing) {
  Form->prepare(FolderCopy(false));
  ASSERT_EQ(Requests.Explorer.size(), 1u);
  EXPECT_FALSE(Requests.Explorer[0].Params.IsDeleted);
  EXPECT_TRUE(Form->vstSearchFile->isColumnHidden(RestoreExplorerColumn::SearchMark));
  // Without kept editions the Recycled tree does not even get the copy's own node, unlike the
  // Explorer tree.
  EXPECT_EQ(Form->vstDeleteFile->model()->rowCount(), 0);

  Form->cbbSearchName->setEditText("x");
  Form->btnSearchClick();
  ASSERT_EQ(Requests.Search.size(), 1u);
  // The flag of the copy is passed on to the search, so a copy without kept editions is not
  // searched for deleted files.
  EXPECT_FALSE(Requests.Search[0].HasDeleted);
  EXPECT_EQ(Requests.Search[0].RestorePath, "/home/ann/docs");
}

TEST_F(FrmRestoreExplorer, ASingleFileCopyListsTheFileCheckableAtTheTop) {
  TRestoreSelectParams params = FolderCopy(false);
  params.RestorePath = "/home/ann/docs/report.txt";
  params.IsFile = true;
  params.FileSize = 1200;
  Form->prepare(params);
  EXPECT_TRUE(Form->tbExplorer->isHidden());
  EXPECT_TRUE(Form->tbSearch->isHidden());
  EXPECT_FALSE(Form->tbtnSearch->isVisible());
  EXPECT_FALSE(Form->vstExplorer->rootIsDecorated());
  // A single file has no node of the copy above it. The tree stays empty until the answer comes,
  // and the file then takes row {0} itself.
  EXPECT_EQ(Form->vstExplorer->model()->rowCount(), 0);
  ASSERT_EQ(Requests.Explorer.size(), 1u);
  EXPECT_TRUE(Requests.Explorer[0].Params.IsFile);

  TRestoreExplorerAddFace(Form->Views, Generation(), {File("/home/ann/docs/report.txt", 1200)})
      .Update();
  ASSERT_EQ(Form->vstExplorer->model()->rowCount(), 1);
  const QModelIndex file = Row(TExplorerPage::Explorer, {0});
  EXPECT_TRUE(file.flags() & Qt::ItemIsUserCheckable);
  Tick(TExplorerPage::Explorer, file, true);
  EXPECT_TRUE(Form->btnOK->isEnabled());
  // For a file the third value is 1 and the fourth its size, here 1200. A folder gives -1 and 0
  // instead, as the tests that pick folders show. The last two values are the deleted flag and the
  // edition.
  EXPECT_EQ(Form->getSelectPathList(),
            (TRestoreSelectList{{"/home/ann/docs/report.txt", true, 1, 1200, false, 0}}));
}

TEST_F(FrmRestoreExplorer, ASingleFileWithKeptEditionsShowsTheToolbarsAgain) {
  TRestoreSelectParams params = FolderCopy(true);
  params.RestorePath = "/home/ann/docs/report.txt";
  params.IsFile = true;
  Form->prepare(params);
  ASSERT_EQ(Requests.Explorer.size(), 2u);
  EXPECT_TRUE(Requests.Explorer[1].Params.IsDeleted);
  // The kept editions of a single file get no parent node either, so they will be listed as top
  // rows.
  EXPECT_EQ(Form->vstDeleteFile->model()->rowCount(), 0);
  EXPECT_TRUE(Form->tbExplorer->isHidden());
  TRestoreDeleteExplorerAddFace(Form->Views, Generation(),
                                {File("/home/ann/docs/report.txt", 2, 2), File("/home/ann/docs/report.txt", 1, 1)})
      .Update();
  // The toolbars were hidden by prepare() because a single file has nothing to browse. Once the
  // kept editions and this check are in, they are needed to reach the Recycled page.
  TRestoreRecycleEmptyCheckFace(Form->Views, Generation()).Update();
  EXPECT_FALSE(Form->tbExplorer->isHidden());
  EXPECT_FALSE(Form->tbRecycled->isHidden());
  EXPECT_FALSE(Form->tbSearch->isHidden());
  EXPECT_TRUE(Form->tbtnRecycle->isVisible());
  EXPECT_TRUE(Form->tbtnSearchRecycle->isVisible());
  // Searching a single file is not offered.
  EXPECT_FALSE(Form->tbtnSearch->isVisible());
  ASSERT_EQ(Form->vstDeleteFile->model()->rowCount(), 2);
  // Edition 2 was sent first but the rows are sorted by edition, so row 1 is edition 2. Its size
  // is also 2, which gives the pick {path, true, 1, 2, true, 2}.
  Tick(TExplorerPage::Recycled, Row(TExplorerPage::Recycled, {1}), true);
  EXPECT_EQ(Form->getSelectPathList(),
            (TRestoreSelectList{{"/home/ann/docs/report.txt", true, 1, 2, true, 2}}));
}

TEST_F(FrmRestoreExplorer, EachFolderIsAskedForOnceWhenTheUserFirstOpensIt) {
  Form->prepare(FolderCopy(true));
  const uint64_t generation = Generation();
  // The answer opens the copy's node: that asks for nothing more.
  ListRoot();
  // Still the two requests of prepare(). The node is opened by the program when the answer
  // arrives, and if that counted as the user opening it, the same listing would be asked for
  // again.
  ASSERT_EQ(Requests.Explorer.size(), 2u);
  EXPECT_TRUE(Form->vstExplorer->isExpanded(Row(TExplorerPage::Explorer, {0})));
  ASSERT_EQ(Name(TExplorerPage::Explorer, {0, 0}), "A");

  const QModelIndex a = Row(TExplorerPage::Explorer, {0, 0});
  // The folder claims children before any are known. Without that the tree would draw no expander
  // and the user could never open it to trigger the listing.
  EXPECT_TRUE(Form->vstExplorer->model()->hasChildren(a));
  // Opening, closing and opening again must cost one request: the second opening finds the folder
  // already asked for, although no answer has come in yet.
  Form->vstExplorer->expand(a);
  Form->vstExplorer->collapse(a);
  Form->vstExplorer->expand(a);
  Form->vstExplorer->expand(Row(TExplorerPage::Explorer, {0, 1}));
  // A file opens nothing.
  Form->vstExplorer->expand(Row(TExplorerPage::Explorer, {0, 2}));
  // Two requests from prepare(), one for A and one for b. The second opening of A and the file add
  // nothing.
  ASSERT_EQ(Requests.Explorer.size(), 4u);
  EXPECT_EQ(Requests.Explorer[2].Params.RestorePath, "/home/ann/docs/A");
  EXPECT_EQ(Requests.Explorer[3].Params.RestorePath, "/home/ann/docs/b");
  for (size_t i = 2; i < 4; ++i) {
    EXPECT_FALSE(Requests.Explorer[i].Params.IsDeleted);
    EXPECT_FALSE(Requests.Explorer[i].Params.IsSerach);
    EXPECT_EQ(Requests.Explorer[i].Params.Generation, generation);
  }

  // A kept-editions folder on the Recycled page.
  TRestoreDeleteExplorerAddFace(Form->Views, generation, {Folder("/home/ann/docs/old")}).Update();
  Form->vstDeleteFile->expand(Row(TExplorerPage::Recycled, {0, 0}));
  Form->vstDeleteFile->expand(Row(TExplorerPage::Recycled, {0, 0}));
  ASSERT_EQ(Requests.Explorer.size(), 5u);
  EXPECT_EQ(Requests.Explorer[4].Params.RestorePath, "/home/ann/docs/old");
  EXPECT_TRUE(Requests.Explorer[4].Params.IsDeleted);

  // A folder found by a search: a listing for the Search page, with the
  // search's generation and the hit's deleted flag.
  Search("old");
  const uint64_t searchGeneration = Requests.Search.back().Generation;
  // Searches and copies draw rising numbers, so a search started later has a greater generation
  // than the copy it runs in.
  EXPECT_GT(searchGeneration, generation);
  TRestoreSearchStartFace(Form->Views).Update();
  TRestoreSearchAddFace(Form->Views, searchGeneration,
                        {Hit("/home/ann/docs/old", false, true), Hit("/home/ann/docs/A/old", false, false)})
      .Update();
  ASSERT_EQ(Form->vstSearchFile->model()->rowCount(), 2);
  // The current folder sorts before the deleted one although it was sent second, so row 0 is A/old
  // and row 1 is old. The requests checked below follow that order, and the third call adds none.
  Form->vstSearchFile->expand(Row(TExplorerPage::Search, {0}));
  Form->vstSearchFile->expand(Row(TExplorerPage::Search, {1}));
  Form->vstSearchFile->expand(Row(TExplorerPage::Search, {0}));
  ASSERT_EQ(Requests.Explorer.size(), 7u);
  for (size_t i = 5; i < 7; ++i) {
    EXPECT_TRUE(Requests.Explorer[i].Params.IsSerach);
    EXPECT_EQ(Requests.Explorer[i].Params.Generation, searchGeneration);
  }
  EXPECT_EQ(Requests.Explorer[5].Params.RestorePath, "/home/ann/docs/A/old");
  EXPECT_FALSE(Requests.Explorer[5].Params.IsDeleted);
  EXPECT_EQ(Requests.Explorer[6].Params.RestorePath, "/home/ann/docs/old");
  EXPECT_TRUE(Requests.Explorer[6].Params.IsDeleted);
}

TEST_F(FrmRestoreExplorer, OkIsEnabledExactlyWhileSomethingIsChecked) {
  Form->prepare(FolderCopy(true));
  ListRoot();
  const QModelIndex file = Row(TExplorerPage::Explorer, {0, 2});
  EXPECT_FALSE(Form->btnOK->isEnabled());
  Tick(TExplorerPage::Explorer, file, true);
  EXPECT_TRUE(Form->btnOK->isEnabled());
  // One of the three entries below the copy's node is ticked, so the node shows the state in
  // between.
  EXPECT_EQ(Check(Row(TExplorerPage::Explorer, {0})), Qt::PartiallyChecked);
  Tick(TExplorerPage::Explorer, file, false);
  EXPECT_FALSE(Form->btnOK->isEnabled());

  // A search result ticked, then emptied by a new search.
  Search("r");
  TRestoreSearchStartFace(Form->Views).Update();
  TRestoreSearchAddFace(Form->Views, Requests.Search.back().Generation,
                        {Hit("/home/ann/docs/report.txt", true, false)})
      .Update();
  Tick(TExplorerPage::Search, Row(TExplorerPage::Search, {0}), true);
  EXPECT_TRUE(Form->btnOK->isEnabled());
  // Starting a search empties the old results at once, before any answer. The ticked row goes with
  // them, and OK has to follow although nobody unticked anything.
  Search("s");
  EXPECT_FALSE(Form->btnOK->isEnabled());

  // Checking the copy's node checks what is listed below it, and what
  // comes later below it.
  Tick(TExplorerPage::Explorer, Row(TExplorerPage::Explorer, {0}), true);
  EXPECT_TRUE(Form->btnOK->isEnabled());
  // A took its tick from the copy's node and has no listed children yet. The file that arrives
  // below it must take over the tick, or the tree would show a gap in a folder that is picked as a
  // whole.
  Form->vstExplorer->expand(Row(TExplorerPage::Explorer, {0, 0}));
  TRestoreExplorerAddFace(Form->Views, Generation(), {File("/home/ann/docs/A/x.txt", 5)}).Update();
  EXPECT_EQ(Check(Row(TExplorerPage::Explorer, {0, 0, 0})), Qt::Checked);
}

TEST_F(FrmRestoreExplorer, AnEditionsRadioPicksThatEditionForItsFile) {
  Form->prepare(FolderCopy(true));
  const uint64_t generation = Generation();
  // Three editions of x.txt arrive as 3, 1, 2 and are gathered below one file node in the order 1,
  // 2, 3. y.txt has a single edition and gets a row of its own.
  TRestoreDeleteExplorerAddFace(Form->Views, generation,
                                {File("/home/ann/docs/x.txt", 300, 3), File("/home/ann/docs/x.txt", 100, 1),
                                 File("/home/ann/docs/x.txt", 200, 2), File("/home/ann/docs/y.txt", 5, 1)})
      .Update();
  const QModelIndex file = Row(TExplorerPage::Recycled, {0, 0});
  ASSERT_EQ(View(TExplorerPage::Recycled)->model()->rowCount(file), 3);
  // The first edition's radio is the selected one; the file shows it.
  EXPECT_TRUE(Row(TExplorerPage::Recycled, {0, 0, 0}).data(TExplorerCheckProxy::RadioRole).toBool());
  // The preselected radio is checked while its file is not. The radio tells which edition would be
  // taken, the file's box whether it is taken, so OK stays disabled.
  EXPECT_EQ(Check(Row(TExplorerPage::Recycled, {0, 0, 0})), Qt::Checked);
  EXPECT_EQ(Check(file), Qt::Unchecked);
  EXPECT_FALSE(Form->btnOK->isEnabled());

  // Row 1 is edition 2 with 200 bytes. Ticking it ticks the file too, releases the radio of
  // edition 1 and makes the file's row show the size of the chosen edition.
  Tick(TExplorerPage::Recycled, Row(TExplorerPage::Recycled, {0, 0, 1}), true);
  EXPECT_EQ(Check(file), Qt::Checked);
  EXPECT_EQ(Check(Row(TExplorerPage::Recycled, {0, 0, 0})), Qt::Unchecked);
  EXPECT_EQ(View(TExplorerPage::Recycled)->model()->index(0, 1, file.parent()).data().toString(),
            QString::fromStdString(MySize::getFileSizeStr(200)));
  EXPECT_TRUE(Form->btnOK->isEnabled());
  EXPECT_EQ(Form->getSelectPathList(),
            (TRestoreSelectList{{"/home/ann/docs/x.txt", true, 1, 200, true, 2}}));
  EXPECT_EQ(Form->getFileEditionList(), (TFileEditionList{{"/home/ann/docs/x.txt", 2}}));

  // Only while the file node stays checked.
  Tick(TExplorerPage::Recycled, file, false);
  EXPECT_TRUE(Form->getFileEditionList().empty());
  EXPECT_FALSE(Form->btnOK->isEnabled());
  // Unticking the file did not reset the radio, so ticking it again brings back edition 2 and not
  // the preselected edition 1.
  Tick(TExplorerPage::Recycled, file, true);
  EXPECT_EQ(Form->getFileEditionList(), (TFileEditionList{{"/home/ann/docs/x.txt", 2}}));
}

TEST_F(FrmRestoreExplorer, AChosenEditionOfARemovedNodeCountsAsUnchecked) {
  Form->prepare(FolderCopy(true));
  // Both hits have one path and become one file node with two edition rows, so {0, 1} is edition
  // 2. Each call runs a new search, which replaces the nodes of the one before.
  const auto searchFor = [this] {
    Search("x");
    TRestoreSearchStartFace(Form->Views).Update();
    TRestoreSearchAddFace(Form->Views, Requests.Search.back().Generation,
                          {Hit("/home/ann/docs/x.txt", true, true, 1, 100),
                           Hit("/home/ann/docs/x.txt", true, true, 2, 200)})
        .Update();
  };
  searchFor();
  Tick(TExplorerPage::Search, Row(TExplorerPage::Search, {0, 1}), true);
  EXPECT_EQ(Form->getFileEditionList(), (TFileEditionList{{"/home/ann/docs/x.txt", 2}}));

  // The same search again: a new node of the same path, not checked.
  searchFor();
  // Something is picked on another page, so the lists are not empty merely because nothing is
  // ticked. If the choice were remembered by path alone, edition 2 of x.txt would still turn up
  // here.
  Tick(TExplorerPage::Explorer, Row(TExplorerPage::Explorer, {0}), true);
  EXPECT_TRUE(Form->getFileEditionList().empty());
  EXPECT_EQ(Form->getSelectPathList(),
            (TRestoreSelectList{{"/home/ann/docs", false, -1, 0, false, 0}}));
}

TEST_F(FrmRestoreExplorer, ASearchTextBecomesAMask) {
  struct TCase {
    QString Typed;
    std::string Mask;
  };
  // A star is added at each end that lacks one, so "*a" gains only the last one and "*.txt"
  // becomes "*.txt*". Empty text gives a single star, not two. Line breaks are removed:
  // "re\r\nport" ends as "*report*".
  const TCase cases[] = {{"", "*"},       {"a", "*a*"},   {"*a", "*a*"},      {"a*", "*a*"},
                         {"*a*", "*a*"}, {"*.txt", "*.txt*"}, {"re\r\nport", "*report*"}};
  Form->prepare(FolderCopy(true));
  for (const auto &c : cases) {
    Search(c.Typed);
    ASSERT_FALSE(Requests.Search.empty());
    EXPECT_EQ(Requests.Search.back().SerachName, c.Mask) << c.Typed.toStdString();
  }
  // Four of the texts give the same mask, and each still sends its own request: a repeated search
  // is not skipped.
  EXPECT_EQ(Requests.Search.size(), std::size(cases));
  EXPECT_TRUE(Requests.SearchIsLocal.back());
}

TEST_F(FrmRestoreExplorer, TheSearchHistoryKeepsTenTextsNewestFirstInTheIniFile) {
  Form->prepare(FolderCopy(true));
  for (int i = 1; i <= 10; ++i)
    Search(QString("t%1").arg(i));
  // A text already in the history is neither added again nor moved to the front: the list still
  // runs from t10 down to t1, while the edit field keeps t4.
  Search("t4");
  ASSERT_EQ(Form->cbbSearchName->count(), 10);
  EXPECT_EQ(Form->cbbSearchName->itemText(0), "t10");
  EXPECT_EQ(Form->cbbSearchName->itemText(9), "t1");
  EXPECT_EQ(Form->cbbSearchName->currentText(), "t4");
  // The eleventh different text goes to the front and pushes out the oldest, t1, so t2 is now the
  // last of ten.
  Search("t11");
  EXPECT_EQ(Form->cbbSearchName->itemText(0), "t11");
  EXPECT_EQ(Form->cbbSearchName->itemText(9), "t2");

  // The dialog is destroyed before the file is read, so the test does not depend on whether the
  // history is saved after each search or at the end.
  Form.reset();
  const TMyIniFile ini(Temp / "MyConfig.dat");
  EXPECT_EQ(ini.ReadInteger("frmRestoreExplorer", "cbbSearchNameCount", 0), 10);
  EXPECT_EQ(ini.ReadString("frmRestoreExplorer", "cbbSearchName0", ""), "t11");
  EXPECT_EQ(ini.ReadString("frmRestoreExplorer", "cbbSearchName9", ""), "t2");

  // A new dialog on the same file gets the list back but starts with an empty search text.
  SetUp();
  ASSERT_EQ(Form->cbbSearchName->count(), 10);
  EXPECT_EQ(Form->cbbSearchName->itemText(0), "t11");
  EXPECT_EQ(Form->cbbSearchName->currentText(), "");
}

TEST_F(FrmRestoreExplorer, AnswersOfAnEarlierCopyOrSearchAreDropped) {
  Form->prepare(FolderCopy(true));
  const uint64_t copyA = Generation();
  TRestoreSelectParams other = FolderCopy(true);
  other.RestorePath = "/home/ann/music";
  // The same dialog is prepared for a second copy while the answers for the first are still due.
  // It must clear the trees and take a new generation.
  Form->prepare(other);
  const uint64_t copyB = Generation();
  EXPECT_GT(copyB, copyA);
  // Both late answers carry the first copy's number and must leave no trace: the new copy's node
  // stays without children, and no second top row appears.
  TRestoreExplorerAddFace(Form->Views, copyA, {Folder("/home/ann/docs/late")}).Update();
  TRestoreDeleteExplorerAddFace(Form->Views, copyA, {File("/home/ann/docs/x.txt", 1, 1)}).Update();
  EXPECT_EQ(View(TExplorerPage::Explorer)->model()->rowCount(Row(TExplorerPage::Explorer, {0})), 0);
  EXPECT_EQ(View(TExplorerPage::Explorer)->model()->rowCount(), 1);
  EXPECT_EQ(View(TExplorerPage::Recycled)->model()->rowCount(Row(TExplorerPage::Recycled, {0})), 0);
  TRestoreExplorerAddFace(Form->Views, copyB, {Folder("/home/ann/music/jazz")}).Update();
  EXPECT_EQ(Name(TExplorerPage::Explorer, {0, 0}), "jazz");

  // A search stopped and another started at once: the first one's late
  // results are dropped, the second one's kept.
  Search("a");
  const uint64_t first = Requests.Search.back().Generation;
  TRestoreSearchStartFace(Form->Views).Update();
  QTest::mouseClick(Form->btnStopSearch, Qt::LeftButton);
  EXPECT_EQ(Requests.StopCount, 1);
  // The button is disabled by the click itself, before the search has reported its end, so a
  // second click cannot ask for another stop.
  EXPECT_FALSE(Form->btnStopSearch->isEnabled());
  // The second search starts without waiting for the first to report that it stopped. From here on
  // the generation alone tells their results apart.
  Search("b");
  const uint64_t second = Requests.Search.back().Generation;
  TRestoreSearchStartFace(Form->Views).Update();
  TRestoreSearchAddFace(Form->Views, first, {Hit("/home/ann/music/a.mp3", true, false)}).Update();
  TRestoreSearchAddFace(Form->Views, second, {Hit("/home/ann/music/b.mp3", true, false)}).Update();
  ASSERT_EQ(View(TExplorerPage::Search)->model()->rowCount(), 1);
  EXPECT_EQ(Name(TExplorerPage::Search, {0}), "b.mp3");
}

TEST_F(FrmRestoreExplorer, ClosingTheDialogStopsARunningSearchShortlyAfter) {
  Form->prepare(FolderCopy(true));
  Form->show();
  Search("a");
  TRestoreSearchStartFace(Form->Views).Update();
  EXPECT_FALSE(Form->btnStopSearch->isHidden());
  EXPECT_TRUE(Form->btnSearch->isHidden());
  QTest::mouseClick(Form->btnCancel, Qt::LeftButton);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Form->result(), QDialog::Rejected);
  EXPECT_TRUE(Form->tmrStop->isActive());
  // The dialog is hidden at once, while the stop is left to tmrStop. Right after the click nothing
  // has been asked for yet.
  EXPECT_EQ(Requests.StopCount, 0);
  // qWaitFor keeps the event loop running so that the timer can fire, and returns as soon as the
  // condition holds. The 5000 ms are a limit for slow machines, not the usual wait.
  EXPECT_TRUE(QTest::qWaitFor([this] { return Requests.StopCount == 1; }, 5000));
  // The flag is cleared together with the stop request, without waiting for the search to confirm
  // it. The confirmation posted below comes later and must do no harm.
  EXPECT_FALSE(Form->Views.IsSearchRunning);
  EXPECT_FALSE(Form->tmrStop->isActive());

  // Closing again without a running search asks for no stop.
  TRestoreSearchStopFace(Form->Views).Update();
  Form->prepare(FolderCopy(true));
  Form->show();
  Form->reject();
  // The timer starts on every close, with or without a search. Whether a stop is sent is decided
  // when it fires, so the count has to stay at 1.
  ASSERT_TRUE(Form->tmrStop->isActive());
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->tmrStop->isActive(); }, 5000));
  EXPECT_EQ(Requests.StopCount, 1);
}

TEST_F(FrmRestoreExplorer, PicksComeExplorerFirstThenRecycledThenSearch) {
  Form->prepare(FolderCopy(true));
  const uint64_t generation = Generation();
  ListRoot();
  TRestoreDeleteExplorerAddFace(Form->Views, generation,
                                {File("/home/ann/docs/old.txt", 7, 1), File("/home/ann/docs/z.txt", 7, 1)})
      .Update();
  Search("a");
  TRestoreSearchStartFace(Form->Views).Update();
  TRestoreSearchAddFace(Form->Views, Requests.Search.back().Generation,
                        {Hit("/home/ann/docs/A/a.txt", true, true, 4, 9), Hit("/home/ann/docs/b.txt", true, false)})
      .Update();
  // Current results come before kept editions.
  ASSERT_EQ(Name(TExplorerPage::Search, {1}), "a.txt");
  // The ticks are set in the order Search, Recycled, Explorer, the reverse of the expected list.
  // The order of the picks thus comes from the pages and not from the clicks.
  Tick(TExplorerPage::Search, Row(TExplorerPage::Search, {1}), true);
  Tick(TExplorerPage::Recycled, Row(TExplorerPage::Recycled, {0, 0}), true);
  Tick(TExplorerPage::Explorer, Row(TExplorerPage::Explorer, {0, 0}), true);
  // a.txt lies in folder A, which is picked as well, and still keeps its own entry: the kept
  // edition 4 is not covered by the current folder.
  EXPECT_EQ(Form->getSelectPathList(),
            (TRestoreSelectList{{"/home/ann/docs/A", false, -1, 0, false, 0},
                                {"/home/ann/docs/old.txt", true, 1, 7, true, 1},
                                {"/home/ann/docs/A/a.txt", true, 1, 9, true, 4}}));
}

TEST_F(FrmRestoreExplorer, AClickOnANameSelectsItAndOnlySpaceOrTheBoxTicksIt) {
  Form->prepare(FolderCopy(false));
  Form->show();
  ListRoot();
  QTreeView *vst = Form->vstExplorer;
  const QModelIndex folder = Row(TExplorerPage::Explorer, {0, 0});
  const QModelIndex file = Row(TExplorerPage::Explorer, {0, 2});
  // A point 10 pixels in from the right end of the row's first column, far from the check box and
  // the icon at its left. The row must be visible, since visualRect() is empty otherwise.
  auto nameAt = [vst](const QModelIndex &Index) {
    const QRect rect = vst->visualRect(Index);
    return QPoint(rect.right() - 10, rect.center().y());
  };
  // Looks at the copy's node as well as its three entries. A partly checked state also fails, so a
  // tick that was only passed upwards does not go unnoticed.
  auto noneChecked = [&] {
    for (int row = 0; row < 3; ++row)
      if (Check(Row(TExplorerPage::Explorer, {0, row})) != Qt::Unchecked)
        return false;
    return Check(Row(TExplorerPage::Explorer, {0})) == Qt::Unchecked;
  };

  // A click on a name, a right-click and the arrow keys select rows only.
  QTest::mouseClick(vst->viewport(), Qt::LeftButton, {}, nameAt(file));
  EXPECT_EQ(vst->currentIndex(), file);
  EXPECT_TRUE(noneChecked());
  EXPECT_FALSE(Form->btnOK->isEnabled());
  // A file with the preview window closed offers its preview.
  EXPECT_TRUE(Form->tbtnPreview->isVisible());
  EXPECT_TRUE(Form->tbtnPreview->isEnabled());
  QTest::mouseClick(vst->viewport(), Qt::RightButton, {}, nameAt(folder));
  EXPECT_EQ(vst->currentIndex(), folder);
  // The right-click made A current, so one step down leads to b in row 1.
  QTest::keyClick(vst, Qt::Key_Down);
  EXPECT_EQ(vst->currentIndex().row(), 1);
  EXPECT_TRUE(noneChecked());
  EXPECT_FALSE(Form->btnOK->isEnabled());

  // Space ticks and unticks the current row, whichever column is current.
  vst->setCurrentIndex(file.siblingAtColumn(2));
  // The current index is in the date column, but the tick is looked for in the first one, where
  // the check state is kept. Space has to act on the row, not on the current cell.
  QTest::keyClick(vst, Qt::Key_Space);
  EXPECT_EQ(Check(file), Qt::Checked);
  EXPECT_TRUE(Form->btnOK->isEnabled());
  QTest::keyClick(vst, Qt::Key_Space);
  EXPECT_EQ(Check(file), Qt::Unchecked);
  EXPECT_FALSE(Form->btnOK->isEnabled());
}

TEST_F(FrmRestoreExplorer, ARightClickOffersThePagesUsableButtons) {
  Form->prepare(FolderCopy(false));
  Form->show();
  ListRoot();
  TExplorerTreeView *vst = Form->vstExplorer;
  const QModelIndex file = Row(TExplorerPage::Explorer, {0, 2});
  const QRect rect = vst->visualRect(file);
  const QPoint at(rect.right() - 10, rect.center().y());
  QTest::mouseClick(vst->viewport(), Qt::RightButton, {}, at);
  // The simulated right-click consists of a press and a release and brings no context menu event,
  // so that event is sent by hand at the same point.
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, vst->viewport()->mapToGlobal(at));
  QApplication::sendEvent(vst->viewport(), &menuEvent);
  ASSERT_NE(vst->getMenu(), nullptr);
  EXPECT_TRUE(vst->getMenu()->isVisible());
  QStringList items;
  for (const QAction *item : vst->getMenu()->actions())
    items << item->text();
  // "Show Deleted Files" waits for the recycled check; it is not offered.
  EXPECT_EQ(items, (QStringList{"Preview", "Search Files"}));
  EXPECT_EQ(Check(file), Qt::Unchecked) << "a right-click ticks nothing";
  // Calling front() on an empty list is undefined, so the test ends here if the menu has no
  // entries. The first one is Preview.
  ASSERT_FALSE(vst->getMenu()->actions().isEmpty());
  vst->getMenu()->actions().front()->trigger();
  EXPECT_TRUE(Window.IsOpen) << "the item does what its button does";
  ASSERT_EQ(Previews.Requests.size(), 1u);
  EXPECT_EQ(Previews.Requests[0].Params.RestorePath, "/home/ann/docs/report.txt");
  vst->getMenu()->close();
}

TEST_F(FrmRestoreExplorer, AClickOnTheCheckBoxOfAnotherRowTicksItOnce) {
  Form->prepare(FolderCopy(false));
  Form->show();
  ListRoot();
  QTreeView *vst = Form->vstExplorer;
  const QModelIndex file = Row(TExplorerPage::Explorer, {0, 2});
  // The style is asked where it would draw the box, with the same features the row has. Without
  // HasCheckIndicator it would lay out no box, and a fixed offset would break with another style.
  QStyleOptionViewItem option;
  option.initFrom(vst);
  option.rect = vst->visualRect(file);
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                    QStyleOptionViewItem::HasDisplay;
  const QRect box = vst->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, vst);
  // The row is not current yet, so this one click both selects and ticks. If both steps toggled
  // the box, it would end unchecked again.
  QTest::mouseClick(vst->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_EQ(Check(file), Qt::Checked);
  QTest::mouseClick(vst->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_EQ(Check(file), Qt::Unchecked);
  EXPECT_FALSE(Form->btnOK->isEnabled());
}

TEST_F(FrmRestoreExplorer, EnterInTheSearchTextSearchesAndHintsTellWhereAResultLies) {
  Form->prepare(FolderCopy(true));
  Form->show();
  // The Search page has to be in front before a key is sent to the edit field on it.
  Form->tbtnSearch->trigger();
  Form->cbbSearchName->setEditText("report");
  QTest::keyClick(Form->cbbSearchName->lineEdit(), Qt::Key_Return);
  ASSERT_EQ(Requests.Search.size(), 1u);
  EXPECT_EQ(Requests.Search[0].SerachName, "*report*");
  EXPECT_FALSE(Form->isHidden()) << "Enter must not press OK";
  // While it runs, Enter starts no second search.
  TRestoreSearchStartFace(Form->Views).Update();
  QTest::keyClick(Form->cbbSearchName->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(Requests.Search.size(), 1u);

  TRestoreSearchAddFace(Form->Views, Requests.Search[0].Generation,
                        {Hit("/home/ann/docs/report.txt", true, false),
                         Hit("/home/ann/docs/old/report.txt", true, true, 2)})
      .Update();
  const QString current = Row(TExplorerPage::Search, {0}).data(Qt::ToolTipRole).toString();
  const QString deleted = Row(TExplorerPage::Search, {1}).data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(current.contains("File Path")) << current.toStdString();
  EXPECT_TRUE(current.contains("/home/ann/docs/report.txt"));
  EXPECT_FALSE(current.contains("Deleted File"));
  EXPECT_TRUE(deleted.contains("/home/ann/docs/old/report.txt"));
  EXPECT_TRUE(deleted.contains("File Type"));
  EXPECT_TRUE(deleted.contains("Deleted File"));

  // Answers for the Recycled page are matched with the copy's generation, not the search's, so the
  // number is taken from the first listing request.
  TRestoreDeleteExplorerAddFace(Form->Views, Requests.Explorer[0].Params.Generation,
                                {Folder("/home/ann/docs/old"), File("/home/ann/docs/x.txt", 1, 3)})
      .Update();
  // x.txt has one kept edition and therefore no edition rows below it, so the hint on the file
  // itself is where its number can be read. The folder sorts before it in row 0 and has no hint.
  EXPECT_EQ(Row(TExplorerPage::Recycled, {0, 1}).data(Qt::ToolTipRole).toString(), "Edition: 3");
  EXPECT_FALSE(Row(TExplorerPage::Recycled, {0, 0}).data(Qt::ToolTipRole).isValid());
}

TEST_F(FrmRestoreExplorer, ADoubleClickPreviewsWhenThePreviewButtonIsOffered) {
  Form->prepare(FolderCopy(true));
  Form->show();
  ListRoot();
  QTreeView *vst = Form->vstExplorer;
  // A folder offers no preview while the preview window is closed.
  vst->setCurrentIndex(Row(TExplorerPage::Explorer, {0, 0}));
  EXPECT_FALSE(Form->tbtnPreview->isEnabled());
  const QRect file = vst->visualRect(Row(TExplorerPage::Explorer, {0, 2}));
  const QPoint at(file.right() - 10, file.center().y());
  // A real double click begins with an ordinary click. That first click makes the file current and
  // so enables Preview, which the folder selected before had disabled; the double click then finds
  // the button usable.
  QTest::mousePress(vst->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(vst->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(vst->viewport(), Qt::LeftButton, {}, at);
  // One request in all: the double click must not preview the file once for each of its clicks.
  ASSERT_EQ(Previews.Requests.size(), 1u);
  EXPECT_FALSE(Previews.Requests[0].IsNetwork);
  EXPECT_EQ(Previews.Requests[0].Params.RestorePath, "/home/ann/docs/report.txt");
  EXPECT_TRUE(Window.IsOpen);
  // Closing the dialog closes the preview window.
  Form->accept();
  EXPECT_FALSE(Window.IsOpen);
}

TEST_F(FrmRestoreExplorer, StatusStatesShowOnTheirPage) {
  Form->prepare(FolderCopy(true));
  TRestoreExplorerStartFace(Form->Views).Update();
  EXPECT_TRUE(Form->tmrExploring->isActive());
  // The start of a listing only starts the timer. The bar stays away until the timer fires, so a
  // short listing does not make it flash.
  EXPECT_TRUE(Form->pbExplorer->isHidden());
  // Called directly so that the test need not wait 1500 ms for the timer.
  Form->StatusTimerFired(TExplorerPage::Explorer);
  EXPECT_FALSE(Form->tmrExploring->isActive());
  EXPECT_FALSE(Form->pbExplorer->isHidden());
  // With minimum and maximum both 0 a QProgressBar shows a moving busy indicator, as the length of
  // a listing is not known. When the listing stops the range goes back to 100.
  EXPECT_EQ(Form->pbExplorer->maximum(), 0);
  TRestoreExplorerStopFace(Form->Views).Update();
  EXPECT_TRUE(Form->pbExplorer->isHidden());
  EXPECT_EQ(Form->pbExplorer->maximum(), 100);

  TRestoreDeleteExplorerBusyFace(Form->Views).Update();
  EXPECT_FALSE(Form->plDeletedStatus->isHidden());
  EXPECT_EQ(Form->lbDeleteStatus->text(), "Restore From PC Busy");
  // Each page has its own status panel, so a busy answer for the kept editions leaves the Explorer
  // page alone.
  EXPECT_TRUE(Form->plStatus->isHidden());
  TRestoreSearchNotConnFace(Form->Views).Update();
  EXPECT_EQ(Form->lbSearchStatus->text(), "Cannot Connect to Restore From PC");
}

TEST_F(FrmRestoreExplorer, PageButtonsSwitchPages) {
  Form->prepare(FolderCopy(true));
  Form->tbtnSearch->trigger();
  EXPECT_EQ(Form->CurrentPage(), TExplorerPage::Search);
  EXPECT_TRUE(Form->tbtnSearchSearch->isChecked());
  // The pressed button of the page in front leads back to the Explorer page, while the button of
  // another page leads straight there, as the next step shows.
  Form->tbtnSearchSearch->trigger();
  EXPECT_EQ(Form->CurrentPage(), TExplorerPage::Explorer);
  Form->tbtnSearchRecycle->trigger();
  EXPECT_EQ(Form->CurrentPage(), TExplorerPage::Recycled);
  Form->tbtnRecycleRecycle->trigger();
  EXPECT_EQ(Form->CurrentPage(), TExplorerPage::Explorer);
  // Triggering a checkable action flips it, so the button would be released after leaving its
  // page. It has to be pressed again, or it would look wrong the next time the page is opened.
  EXPECT_TRUE(Form->tbtnRecycleRecycle->isChecked());
}

TEST_F(FrmRestoreExplorer, ThePreviewStandsBesideTheDialogAndFollowsTheFocus) {
  TRestoreSelectParams params = FolderCopy(true);
  params.IsLocal = false;
  Form->prepare(params);
  Form->show();
  ListRoot();
  Form->vstExplorer->setCurrentIndex(Row(TExplorerPage::Explorer, {0, 2}));
  // The backup-log window showed the preview window last and let go of
  // its closing notice.
  Window.Closed = nullptr;
  // With the notice cleared just before, the dialog cannot count on the listener it set earlier
  // and must work with a window that others have used in the meantime.
  Form->tbtnPreview->trigger();
  ASSERT_TRUE(Window.IsOpen);
  EXPECT_EQ(Window.Files, Texts{"/home/ann/docs/report.txt"});
  ASSERT_EQ(Previews.Requests.size(), 1u);
  // The copy is not local, so the preview goes through the network call, and it needs the password
  // of the copy.
  EXPECT_TRUE(Previews.Requests[0].IsNetwork);
  EXPECT_EQ(Previews.Requests[0].Params.RestorePath, "/home/ann/docs/report.txt");
  EXPECT_EQ(Previews.Requests[0].Params.Password, "secret");
  EXPECT_FALSE(Previews.Requests[0].Params.IsDeleted);
  EXPECT_TRUE(Form->tbtnPreview->isChecked());
  EXPECT_TRUE(Form->tbtnSearchPreview->isChecked());
  const QRect frame = Form->frameGeometry();
  // The preview takes the size of the dialog's frame and stands directly to its left. A frame at
  // left 700 and 600 wide puts it at 100; at left 300 it would start at -300, as the position is
  // not limited to the screen.
  EXPECT_EQ(Window.Position, (TWindowRect{frame.left() - frame.width(), frame.top(), frame.width(),
                                          frame.height()}));
  EXPECT_EQ(Window.OwnerSeen, static_cast<TWindowHandle>(Form->winId()))
      << "it stands by the dialog";

  // A kept edition focused while the window is open is previewed at once.
  TRestoreDeleteExplorerAddFace(Form->Views, Generation(),
                                {File("/home/ann/docs/x.txt", 1, 2), File("/home/ann/docs/x.txt", 1, 5)})
      .Update();
  // x.txt has the editions 2 and 5 as rows 0 and 1, so this focuses edition 5. No button is
  // pressed: while the window is open, a change of the current row is enough.
  Form->vstDeleteFile->setCurrentIndex(Row(TExplorerPage::Recycled, {0, 0, 1}));
  ASSERT_EQ(Previews.Requests.size(), 2u);
  EXPECT_TRUE(Previews.Requests[1].Params.IsDeleted);
  EXPECT_EQ(Previews.Requests[1].Params.EditionNum, 5);
  // Focus with the window open checks nothing.
  EXPECT_EQ(Check(Row(TExplorerPage::Recycled, {0, 0})), Qt::Unchecked);

  // Any Preview button closes it; the buttons are released.
  Form->tbtnRecyclePreview->trigger();
  EXPECT_FALSE(Window.IsOpen);
  EXPECT_FALSE(Form->tbtnPreview->isChecked());
}

// The Preview buttons are pressed exactly while the preview window shows:
// the user closing it releases all three, even when another window took
// its closing notice meanwhile, and a window that did not open leaves
// them released.
TEST_F(FrmRestoreExplorer, ThePreviewButtonsShowWhetherThePreviewWindowShows) {
  Form->prepare(FolderCopy(true));
  Form->show();
  ListRoot();
  Form->vstExplorer->setCurrentIndex(Row(TExplorerPage::Explorer, {0, 2}));
  // Reads the three buttons together, because a fault in passing the state on could leave one
  // page's button different from the others.
  auto pressed = [this] {
    return QList<bool>{Form->tbtnPreview->isChecked(), Form->tbtnRecyclePreview->isChecked(),
                       Form->tbtnSearchPreview->isChecked()};
  };
  const QList<bool> all{true, true, true}, none{false, false, false};

  QTest::mouseClick(Form->tbExplorer->widgetForAction(Form->tbtnPreview), Qt::LeftButton);
  ASSERT_TRUE(Window.IsOpen);
  EXPECT_EQ(pressed(), all);
  // The user closes it.
  Window.Close();
  EXPECT_EQ(pressed(), none);

  QTest::mouseClick(Form->tbExplorer->widgetForAction(Form->tbtnPreview), Qt::LeftButton);
  EXPECT_EQ(pressed(), all);
  Window.Closed = nullptr; // the backup-log window took the notice and let go of it
  // This time the dialog closes the window and no notice comes back. The buttons must then be set
  // from the window's own state, or they would stay pressed.
  QTest::mouseClick(Form->tbExplorer->widgetForAction(Form->tbtnPreview), Qt::LeftButton);
  EXPECT_FALSE(Window.IsOpen);
  EXPECT_EQ(pressed(), none);

  Window.IsShowRefused = true;
  // The click has already flipped the button when the window fails to open, so the dialog has to
  // look at isOpen() afterwards and release it again.
  QTest::mouseClick(Form->tbExplorer->widgetForAction(Form->tbtnPreview), Qt::LeftButton);
  EXPECT_FALSE(Window.IsOpen);
  EXPECT_EQ(pressed(), none);
}

TEST_F(FrmRestoreExplorer, WithoutAPreviewWindowThePreviewButtonsStayHidden) {
  TRestorePreviewWindowNotYet none;
  TRestoreExplorerViews own;
  // A second dialog beside the fixture's, with its own views so that answers reach this one alone.
  // The recorders are shared, but only this dialog is prepared, so the last listing request is its
  // own.
  TfrmRestoreExplorer form(own, Requests, Previews, none, nullptr, Temp / "MyConfig.dat");
  form.prepare(FolderCopy(false));
  form.show();
  TRestoreExplorerAddFace(form.Views, Requests.Explorer.back().Params.Generation,
                          {File("/home/ann/docs/report.txt", 5)})
      .Update();
  const QModelIndex file = form.vstExplorer->model()->index(0, 0, form.vstExplorer->model()->index(0, 0));
  const QRect rect = form.vstExplorer->visualRect(file);
  // In the other tests this click makes Preview appear. Here the file becomes current in the same
  // way and the button must still stay hidden.
  QTest::mouseClick(form.vstExplorer->viewport(), Qt::LeftButton, {},
                    QPoint(rect.right() - 10, rect.center().y()));
  EXPECT_EQ(form.vstExplorer->currentIndex(), file);
  EXPECT_FALSE(form.tbtnPreview->isVisible());
  EXPECT_TRUE(Previews.Requests.empty());
}

// The pictures are for people to look at. The test checks that they can be saved and compares
// nothing in them.
TEST_F(FrmRestoreExplorer, Screenshot) {
  Form->prepare(FolderCopy(true));
  Form->show();
  ListRoot();
  const uint64_t generation = Generation();
  Form->vstExplorer->expand(Row(TExplorerPage::Explorer, {0, 0}));
  TRestoreExplorerAddFace(Form->Views, generation,
                          {File("/home/ann/docs/A/notes.txt", 5300), File("/home/ann/docs/A/photo.jpg", 2400000)})
      .Update();
  Tick(TExplorerPage::Explorer, Row(TExplorerPage::Explorer, {0, 0, 1}), true);
  TRestoreDeleteExplorerAddFace(Form->Views, generation,
                                {File("/home/ann/docs/x.txt", 300, 3), File("/home/ann/docs/x.txt", 100, 1),
                                 File("/home/ann/docs/x.txt", 200, 2)})
      .Update();
  // Must come before the Recycled page is opened below, since its button on the Explorer page
  // appears only after this check.
  TRestoreRecycleEmptyCheckFace(Form->Views, generation).Update();
  // Layout and paint events still waiting are handled first, so that grab() shows the finished
  // state.
  QApplication::processEvents();
  const std::string dir = VAULTMOOR_ARTEFACT_DIR;
  EXPECT_TRUE(Form->grab().save(QString::fromStdString(dir + "/restore-explorer.png")));
  Form->tbtnRecycle->trigger();
  Form->vstDeleteFile->expand(Row(TExplorerPage::Recycled, {0, 0}));
  Tick(TExplorerPage::Recycled, Row(TExplorerPage::Recycled, {0, 0, 1}), true);
  QApplication::processEvents();
  EXPECT_TRUE(Form->grab().save(QString::fromStdString(dir + "/restore-explorer-recycled.png")));
  Form->tbtnRecycleSearch->trigger();
  Search("o");
  TRestoreSearchStartFace(Form->Views).Update();
  // One row of each kind for the picture: a current file, a deleted folder and a kept edition.
  TRestoreSearchAddFace(Form->Views, Requests.Search.back().Generation,
                        {Hit("/home/ann/docs/A/notes.txt", true, false), Hit("/home/ann/docs/old", false, true),
                         Hit("/home/ann/docs/x.txt", true, true, 1)})
      .Update();
  QApplication::processEvents();
  EXPECT_TRUE(Form->grab().save(QString::fromStdString(dir + "/restore-explorer-search.png")));
}

} // namespace
} // namespace vm
