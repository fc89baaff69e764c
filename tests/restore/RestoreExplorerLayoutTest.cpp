// Where the restore explorer and its preview window stand, and the search
// texts the explorer remembers in the INI file.

#include "restore/RestoreExplorerLayout.h"

#include "foundation/MyIniFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vm {
namespace {

using Texts = std::vector<std::string>;

// In each expected pair the preview comes first and the dialog second. In the 1920 wide area two
// windows of 500 leave 920 spare, so the dialog starts at 460 and the preview where the dialog
// ends, at 960. Top and height stay those of the dialog.
TEST(RestoreExplorerPlacement, TheDialogAndThePreviewStandSideBySideCentred) {
  struct TCase {
    TWindowRect WorkArea;
    TWindowRect Dialog;
    TPreviewPlacement Expected;
  };
  // In the third case 1009 / 2 is 504, less 20 gives both windows a width of 484, and the preview
  // begins at 10 + 484 = 494. In the fourth, 400 spare pixels put 200 on the left, added to the
  // area's own left of 100.
  const TCase cases[] = {
      // Room to spare: the pair is centred, the dialog keeps its width.
      {{0, 0, 1920, 1040}, {700, 100, 500, 400}, {{960, 100, 500, 400}, {460, 100, 500, 400}}},
      // 10 spare pixels still fit: 5 on each side.
      {{0, 0, 1010, 700}, {10, 50, 500, 400}, {{505, 50, 500, 400}, {5, 50, 500, 400}}},
      // 9 spare pixels do not: half the width less 20, 10 pixels in.
      {{0, 0, 1009, 700}, {10, 50, 500, 400}, {{494, 50, 484, 400}, {10, 50, 484, 400}}},
      // A work area that does not start at 0 (a panel on the left).
      {{100, 30, 1200, 800}, {0, 60, 400, 300}, {{700, 60, 400, 300}, {300, 60, 400, 300}}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(RestoreExplorerPlacement::ShowPreview(c.WorkArea, c.Dialog), c.Expected)
        << "work area width " << c.WorkArea.Width << ", dialog width " << c.Dialog.Width;
  }
}

// The dialog's old left plays no part: (1920 - 500) / 2 gives 710, and in the second check 100 +
// (1000 - 400) / 2 gives 400. The top is kept.
TEST(RestoreExplorerPlacement, ClosingThePreviewCentresTheDialogAgain) {
  EXPECT_EQ(RestoreExplorerPlacement::ClosePreview({0, 0, 1920, 1040}, {960, 100, 500, 400}),
            (TWindowRect{710, 100, 500, 400}));
  EXPECT_EQ(RestoreExplorerPlacement::ClosePreview({100, 0, 1000, 800}, {0, 7, 400, 300}),
            (TWindowRect{400, 7, 400, 300}));
}

TEST(SearchHistory, ARepeatStaysWhereItIsAndTheEleventhDropsTheOldest) {
  TSearchHistory history;
  for (int i = 1; i <= 10; ++i)
    history.Add("t" + std::to_string(i));
  EXPECT_EQ(history.Texts(), (Texts{"t10", "t9", "t8", "t7", "t6", "t5", "t4", "t3", "t2", "t1"}));
  // The text is already held, so neither its place nor the count changes and t10 stays in front.
  history.Add("t3");
  EXPECT_EQ(history.Texts().front(), "t10");
  EXPECT_EQ(history.Texts().size(), 10u);
  // A new text goes in front, and with ten held already t1 falls off the end.
  history.Add("t11");
  EXPECT_EQ(history.Texts(), (Texts{"t11", "t10", "t9", "t8", "t7", "t6", "t5", "t4", "t3", "t2"}));
}

TEST(SearchHistory, IsKeptInTheFormsSectionOfTheIniFile) {
  test::TTempFolder folder;
  const std::string path = folder / "MyConfig.dat";
  {
    TMyIniFile ini(path);
    ini.WriteInteger("frmRestoreExplorer", "cbbSearchNameCount", 3);
    ini.WriteString("frmRestoreExplorer", "cbbSearchName0", "old0");
    ini.WriteString("frmRestoreExplorer", "cbbSearchName1", "old1");
    ini.WriteString("frmRestoreExplorer", "cbbSearchName2", "old2");
    ASSERT_TRUE(ini.UpdateFile());
  }
  TSearchHistory history;
  history.Load(TMyIniFile(path), "frmRestoreExplorer", "cbbSearchName");
  EXPECT_EQ(history.Texts(), (Texts{"old0", "old1", "old2"}));

  // The file still holds three texts, so saving two has to lower the count and also remove the
  // third key. Add puts the newest first, which is why "a" ends up under number 0.
  TSearchHistory shorter;
  shorter.Add("b");
  shorter.Add("a");
  {
    TMyIniFile ini(path);
    shorter.Save(ini, "frmRestoreExplorer", "cbbSearchName");
    ASSERT_TRUE(ini.UpdateFile());
  }
  const TMyIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("frmRestoreExplorer", "cbbSearchNameCount", -1), 2);
  EXPECT_EQ(ini.ReadString("frmRestoreExplorer", "cbbSearchName0", ""), "a");
  EXPECT_EQ(ini.ReadString("frmRestoreExplorer", "cbbSearchName1", ""), "b");
  EXPECT_FALSE(ini.ValueExists("frmRestoreExplorer", "cbbSearchName2"));
}

TEST(SearchHistory, ALongListInTheFileIsCutAtTenAndEmptyTextsAreSkipped) {
  test::TTempFolder folder;
  const std::string path = folder / "MyConfig.dat";
  {
    TMyIniFile ini(path);
    // The empty second text takes no place among the ten: the list runs from s0 past the gap to
    // s10, and s11 to s13 are left out.
    ini.WriteInteger("frmRestoreExplorer", "cbbSearchNameCount", 14);
    for (int i = 0; i < 14; ++i)
      ini.WriteString("frmRestoreExplorer", "cbbSearchName" + std::to_string(i),
                      i == 1 ? "" : "s" + std::to_string(i));
    ASSERT_TRUE(ini.UpdateFile());
  }
  TSearchHistory history;
  history.Load(TMyIniFile(path), "frmRestoreExplorer", "cbbSearchName");
  EXPECT_EQ(history.Texts(),
            (Texts{"s0", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10"}));
}

} // namespace
} // namespace vm

namespace vm {
namespace {

TEST(RestoreExplorerPlacementInside, AWindowPastAnEdgeMovesBackInsideTheWorkArea) {
  // The area ends at 1280 across and at 30 + 690 = 720 down. The third window would end at 1462
  // and 903, so it moves to 1280 - 462 = 818 and 720 - 403 = 317. Sizes are kept even where the
  // window cannot fit.
  const TWindowRect area{0, 30, 1280, 690};
  struct TCase {
    TWindowRect Window, Inside;
  };
  const TCase cases[] = {
      {{100, 100, 462, 403}, {100, 100, 462, 403}},
      {{-200, 100, 462, 403}, {0, 100, 462, 403}},
      {{1000, 500, 462, 403}, {818, 317, 462, 403}},
      {{10, 0, 462, 403}, {10, 30, 462, 403}},
      // Larger than the area: its top left corner stays inside.
      {{-50, -50, 2000, 900}, {0, 30, 2000, 900}},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(RestoreExplorerPlacement::KeepInside(area, c.Window), c.Inside)
        << c.Window.Left << "," << c.Window.Top;
}

} // namespace
} // namespace vm
