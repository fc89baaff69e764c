// The overwrite question of a restore job: the dialog's list (rows, local
// times, ticks, the cancel list).

#include "restore/RestoreConfirmInfo.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace vm {
namespace {

using Texts = std::vector<std::string>;

TRestoreConfirmInfo Replacement(const std::string &LocalPath, TDateTime LocalDate = {},
                                TDateTime RestoreDate = {}) {
  return {LocalPath, "/srv/Storage/copy" + LocalPath, 10, 20, LocalDate, RestoreDate};
}

const std::vector<TRestoreConfirmInfo> ThreeRows = {Replacement("/home/ann/Restored/a.txt"),
                                                    Replacement("/home/ann/Restored/sub/b.odt"),
                                                    Replacement("/home/ann/Restored/c")};

Texts Column(const TRestoreConfirmList &List, int ColumnIndex) {
  Texts texts;
  for (int row = 0; row < List.Count(); ++row)
    texts.push_back(List.LvConfirm.Cell(List.LvConfirm.Root()->Child(row), ColumnIndex).Text);
  return texts;
}

// ---- the list
// ---------------------------------------------------------------------------

TEST(RestoreConfirmList, RowsShowNamesAndLocalTimesTickedAndKeepTheirValues) {
  test::TScopedTimeZone zone("Etc/GMT-2"); // two hours east of UTC
  TRestoreConfirmList list;
  list.SetItems({Replacement("/home/ann/Restored/a.txt", TDateTime::Encode(2024, 5, 6, 12, 0, 0),
                             TDateTime::Encode(2024, 12, 31, 23, 30, 5)),
                 Replacement("/home/ann/Restored/sub/b.odt")});

  EXPECT_EQ(list.LvConfirm.ColumnCaption(0), "File Name");
  EXPECT_EQ(list.LvConfirm.ColumnCaption(1), "Date Modify");
  EXPECT_EQ(list.LvConfirm.ColumnCaption(2), "Restore to");
  EXPECT_EQ(Column(list, 0), (Texts{"a.txt", "b.odt"}));
  EXPECT_EQ(Column(list, 1), (Texts{"2024-05-06 14:00:00", "1899-12-30 02:00:00"}));
  EXPECT_EQ(Column(list, 2)[0], "2025-01-01 01:30:05") << "the replacing version's time";
  ASSERT_NE(list.Row(0), nullptr);
  EXPECT_TRUE(list.Row(0)->IsChecked && list.Row(1)->IsChecked);
  EXPECT_EQ(list.Row(0)->LocalSize, 10);
  EXPECT_EQ(list.Row(0)->RestoreSize, 20);
  EXPECT_EQ(list.Row(0)->RestorePath, "/srv/Storage/copy/home/ann/Restored/a.txt");
  EXPECT_TRUE(list.getCancelList().empty());
}

TEST(RestoreConfirmList, TheCancelListHoldsTheUntickedRowsInRowOrder) {
  struct TCase {
    const char *Name;
    std::function<void(TRestoreConfirmList &)> Clicks;
    Texts Cancelled;
  };
  const std::string a = ThreeRows[0].LocalPath, b = ThreeRows[1].LocalPath,
                    c = ThreeRows[2].LocalPath;
  const std::vector<TCase> cases = {
      {"nothing unticked", [](TRestoreConfirmList &) {}, {}},
      {"the last, then the first",
       [](TRestoreConfirmList &l) {
         l.SetChecked(2, false);
         l.SetChecked(0, false);
       },
       {a, c}},
      {"ticked again",
       [](TRestoreConfirmList &l) {
         l.SetChecked(1, false);
         l.SetChecked(1, true);
       },
       {}},
      {"Unselect All", [](TRestoreConfirmList &l) { l.UnselectAll(); }, {a, b, c}},
      {"Select All after unticking",
       [](TRestoreConfirmList &l) {
         l.SetChecked(0, false);
         l.SetChecked(2, false);
         l.SelectAll();
       },
       {}},
  };
  for (const TCase &test : cases) {
    TRestoreConfirmList list;
    list.SetItems(ThreeRows);
    test.Clicks(list);
    EXPECT_EQ(list.getCancelList(), test.Cancelled) << test.Name;
  }
}

TEST(RestoreConfirmList, ANewQuestionShowsOnlyItsOwnRowsAndRowsNeverMerge) {
  TRestoreConfirmList list;
  list.SetItems(ThreeRows);
  list.SetChecked(1, false);
  list.SetItems({Replacement("/x/same"), Replacement("/x/same")});
  EXPECT_EQ(Column(list, 0), (Texts{"same", "same"}));
  EXPECT_TRUE(list.getCancelList().empty()) << "no tick of the last question stays";
  EXPECT_FALSE(list.SetChecked(5, false));
  list.ClearItems();
  EXPECT_EQ(list.Count(), 0);
}

} // namespace
} // namespace vm
