// The Storage page, offscreen, fed only through the UI change queue: the
// storage view that takes the place of the page's plain tree, its rows,
// and what "Explorer" and double-clicks open (through a recording opener).

#include "backup/model/ui/VstStorageView.h"
#include "tests/backup/model/BackupTestSupport.h"
#include "tests/support/QtApplication.h"

#include "foundation/MySize.h"

#include <QAction>
#include <QHeaderView>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// The entry paths hold spaces and brackets, and the tests expect them to reach the opener
// unchanged.
constexpr const char *HeldHere = "/data/Vaultmoor.Storage/PC01 (Bob)";
constexpr const char *HeldHere2 = "/data/Vaultmoor.Storage/PC02 (Cy)";
constexpr const char *KeptElsewhere = "/home/ann/Music";

class StoragePageWidget : public ::testing::Test {
public:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  StoragePageWidget() : World(Folder / "MyInfo.dat"), Queue(Dispatcher) {
    // The operations post to the real queue, drained here as the UI thread.
    TBackupChangeSink::Install(nullptr);
    TMyFaceChange::Install(&Queue);
    // The page as the main window builds it: a tool bar and a plain tree.
    Page.setObjectName("tsStorage");
    auto *bar = new QToolBar(&Page);
    Explorer = bar->addAction("Explorer");
    Explorer->setObjectName("tbtnStorageExplorer");
    // Starts disabled so that the first test's check for an enabled action proves something:
    // attaching the view or adding the top rows has to turn it on.
    Explorer->setEnabled(false);
    auto *plain = new QTreeView(&Page);
    plain->setObjectName("vstStorage");
    auto *layout = new QVBoxLayout(&Page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(plain, 1);
    // The opener only records the path it is given. View ends up as a child of Page, which
    // therefore frees it; the fixture keeps a plain pointer.
    View = AttachStorageView(World.Roots.Views, plain, Explorer,
                             [this](const std::string &path) { Opened.push_back(path); });
    Page.resize(700, 300);
    Page.show();
    StorageApi::AddRoots();
    Drain();
  }
  // The destructor body runs before the members are destroyed, so the installed pointer is cleared
  // while Queue still exists.
  ~StoragePageWidget() override { TMyFaceChange::Install(nullptr); }

  void Drain() { Dispatcher.RunAll(); }
  // May run more than once in a test, as in the Explorer cases: the first rows under both top rows
  // must still lead to the same folders afterwards.
  void AddEntries() {
    StorageApi::AddMyComputer(
        {HeldHere, HeldHere, "Bob's Computer", {"PCANN001:/data", "/a"}, 3 * MySize::MB});
    StorageApi::AddMyComputer(
        {HeldHere2, HeldHere2, "Cy's Computer", {"PCANN001:/data", "/b"}, 700});
    StorageApi::AddNetworkComputer({KeptElsewhere, KeptElsewhere, "on Bob's Computer",
                                    {"PCBOB002:/srv", KeptElsewhere}, 5 * MySize::GB});
    Drain();
  }
  QAbstractItemModel &Model() { return *View->model(); }
  QModelIndex Top(int row) { return Model().index(row, 0); }
  // Child rows hang under column 0 of their parent, so Top(top) is the parent whichever column is
  // asked for.
  QModelIndex EntryAt(int top, int row, int column = 0) {
    return Model().index(row, column, Top(top));
  }
  // Replaces any earlier selection with the whole row. It goes through the selection model, which
  // leaves the current index where it was.
  void Select(const QModelIndex &index) {
    View->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                              QItemSelectionModel::Rows);
  }

  // The order of these members matters: World needs a path inside Folder, and Queue needs
  // Dispatcher. Destruction runs backwards, so Page and its view go before the queue and the world
  // they were fed from.
  test::TTempFolder Folder;
  test::TBackupWorld World;
  TManualUiDispatcher Dispatcher;
  TMyFaceChange Queue;
  QWidget Page;
  QAction *Explorer = nullptr;
  TVstStorageView *View = nullptr;
  TList Opened;
};

TEST_F(StoragePageWidget, TheStorageViewTakesThePlainTreesPlaceAndShowsBothTopRowsAndTheirEntries) {
  // findChildren also counts derived classes, so a plain tree left beside the new view would make
  // this 2. The new view must also answer to the old object name.
  EXPECT_EQ(Page.findChildren<QTreeView *>().size(), 1);
  EXPECT_EQ(Page.findChild<QTreeView *>("vstStorage"), View);
  EXPECT_TRUE(Explorer->isEnabled());
  // Rows that differ only at their end still read apart.
  EXPECT_EQ(View->textElideMode(), Qt::ElideMiddle);
  EXPECT_EQ(Model().headerData(0, Qt::Horizontal).toString(), "Storage");
  EXPECT_EQ(Model().headerData(1, Qt::Horizontal).toString(), "Size");

  AddEntries();
  ASSERT_EQ(Model().rowCount(), 2);
  EXPECT_EQ(Model().data(Top(0)).toString(), "Backups stored on My Computer");
  EXPECT_EQ(Model().data(Top(1)).toString(), "My Backups stored on Network Computer");
  for (int top = 0; top < 2; ++top) {
    EXPECT_TRUE(View->IsBoldRow(Top(top)));
    EXPECT_EQ(Model().data(Top(top).siblingAtColumn(1)).toString(), "");
    EXPECT_FALSE(View->IconAt(Top(top)).isNull());
    // The entries' arrival opened the top row.
    EXPECT_TRUE(View->isExpanded(Top(top)));
  }
  ASSERT_EQ(Model().rowCount(Top(0)), 2);
  ASSERT_EQ(Model().rowCount(Top(1)), 1);
  struct TRow {
    // These indexes are taken after the last drain and the model does not change during the loop,
    // so they stay valid.
    QModelIndex Index;
    const char *Name;
    int64_t Size;
  };
  const TRow rows[] = {{EntryAt(0, 0), "Bob's Computer", 3 * MySize::MB},
                       {EntryAt(0, 1), "Cy's Computer", 700},
                       {EntryAt(1, 0), "on Bob's Computer", 5 * MySize::GB}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Model().data(row.Index).toString(), row.Name);
    // The expected text comes from the same formatter, so this checks that the row passes on its
    // size, not how sizes are written.
    EXPECT_EQ(Model().data(row.Index.siblingAtColumn(1)).toString(),
              QString::fromStdString(MySize::getFileSizeStr(row.Size)));
    EXPECT_FALSE(View->IsBoldRow(row.Index));
    EXPECT_FALSE(View->IconAt(row.Index).isNull());
  }
}

TEST_F(StoragePageWidget, ExplorerOpensTheFirstSelectedRowElseTheFirstEntryOfTheFirstTopRow) {
  struct TCase {
    const char *Name;
    bool WithEntries;
    // Top row and row of the selection; -1: none, -2: the top row itself.
    int Top, Row;
    TList Opened;
  };
  // The case without entries must come first, since entries added by a later case stay for the
  // rest of the test. For example, {1, -2} selects the second top row itself and expects nothing
  // to open, while {0, 1} selects the second entry of the first top row.
  const TCase cases[] = {
      {"no entry at all", false, -1, -1, {}},
      {"nothing selected", true, -1, -1, {HeldHere}},
      {"an entry selected", true, 0, 1, {HeldHere2}},
      {"an entry of the other top row", true, 1, 0, {KeptElsewhere}},
      {"a top row selected has no folder", true, 1, -2, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.WithEntries)
      AddEntries();
    View->clearSelection();
    if (c.Top >= 0)
      Select(c.Row == -2 ? Top(c.Top) : EntryAt(c.Top, c.Row));
    // Cleared after the selection is made, so Opened holds just what the trigger adds. A disabled
    // action would ignore trigger(), but Explorer is enabled even before there are entries, so the
    // first case does reach the handler.
    Opened.clear();
    Explorer->trigger();
    EXPECT_EQ(Opened, c.Opened);
  }
}

TEST_F(StoragePageWidget, ADoubleClickPressesExplorerWhileItIsEnabled) {
  AddEntries();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Page));
  // The click needs a point inside the viewport; visualRect gives an invalid rectangle for a row
  // that is not laid out, for instance under a closed parent.
  View->scrollTo(EntryAt(1, 0));
  const QRect rect = View->visualRect(EntryAt(1, 0));
  ASSERT_TRUE(rect.isValid());
  // The first click of the two selects the row.
  QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(View->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_EQ(Opened, TList{KeptElsewhere});

  // The same gesture on the same row now opens nothing, which shows that a double-click goes
  // through the action and not straight to the opener.
  Explorer->setEnabled(false);
  Opened.clear();
  QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(View->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_TRUE(Opened.empty());
}

TEST_F(StoragePageWidget, Screenshot) {
  AddEntries();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Page));
  // Lets pending layout and paint events run before the page is grabbed. The test checks that the
  // picture could be saved, not what it shows.
  QCoreApplication::processEvents();
  const std::string path = std::string(VAULTMOOR_ARTEFACT_DIR) + "/storage-page.png";
  EXPECT_TRUE(Page.grab().save(QString::fromStdString(path))) << path;
}

} // namespace
} // namespace vm
