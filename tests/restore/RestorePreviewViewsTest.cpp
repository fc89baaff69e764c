// The preview window's model: the page of each kind and what it empties,
// the title, the request generations, the text search with its history and
// the history in the INI file.

#include "restore/RestorePreviewViews.h"

#include "foundation/MyIniFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm {
namespace {

using Texts = std::vector<std::string>;

// Keeps the announced parts in the order they came, so a test can compare the whole sequence and
// notice an extra, missing or swapped announcement.
class TPartRecord final : public PreviewPane {
public:
  void PreviewChanged(TPreviewPart Part) override { Parts.push_back(Part); }
  std::vector<TPreviewPart> Parts;
};

TEST(RestorePreviewViews, EachKindHasItsPage) {
  struct TCase {
    const char *Path;
    TPreviewPage Page;
  };
  // The extension decides, whatever its case: photo.JPG is a picture. A Windows path with
  // backslashes works too, and a name without an extension, such as README, falls to the text
  // page.
  const TCase cases[] = {
      {"/home/me/photo.JPG", TPreviewPage::Picture}, {"C:\\Pics\\a.png", TPreviewPage::Picture},
      {"/d/letter.docx", TPreviewPage::Doc},         {"/d/old.doc", TPreviewPage::Doc},
      {"/d/sums.xlsx", TPreviewPage::Excel},         {"/d/all.zip", TPreviewPage::Zip},
      {"/d/all.rar", TPreviewPage::Zip},             {"/d/setup.exe", TPreviewPage::Exe},
      {"/d/song.mp3", TPreviewPage::Music},          {"/d/song.wma", TPreviewPage::Music},
      {"/d/notes.txt", TPreviewPage::Text},          {"/d/README", TPreviewPage::Text},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TRestorePreviewViews::PageOfFile(c.Path), c.Page) << c.Path;
}

TEST(RestorePreviewViews, SettingAFileGivesTitleGenerationAndAnEmptyPage) {
  TRestorePreviewViews views;
  TPartRecord record;
  views.SetPane(&record);
  EXPECT_EQ(views.getCaption(), "Preview");
  EXPECT_EQ(views.getPage(), TPreviewPage::Text);

  // Generations count from 1 and go up by one with every call of SetPreviewFile, here 1, 2 and
  // then 3.
  EXPECT_EQ(views.SetPreviewFile("/d/all.zip"), 1u);
  views.ShowZip("a<FileInfo>1<FileInfo>45000<FileInfo>0");
  ASSERT_EQ(views.getZipEntries().size(), 1u);

  EXPECT_EQ(views.SetPreviewFile("/d/sums.xlsx"), 2u);
  EXPECT_EQ(views.getCaption(), "sums.xlsx - Preview");
  EXPECT_EQ(views.getPage(), TPreviewPage::Excel);
  EXPECT_EQ(views.getSheet(), TPreviewSheet{});
  // Path and generation must both match. An answer for the right file from request 1, or for the
  // earlier file under number 2, is out of date.
  EXPECT_TRUE(views.IsCurrent("/d/sums.xlsx", 2));
  EXPECT_FALSE(views.IsCurrent("/d/sums.xlsx", 1));
  EXPECT_FALSE(views.IsCurrent("/d/all.zip", 2));
  // Setting the archive announces Title and Page, ShowZip announces Zip, and setting the sheet
  // announces Title and Page again. The emptying of a page has no announcement of its own.
  EXPECT_EQ(record.Parts, (std::vector<TPreviewPart>{TPreviewPart::Title, TPreviewPart::Page,
                                                     TPreviewPart::Zip, TPreviewPart::Title,
                                                     TPreviewPart::Page}));

  // The same file again is a new request.
  EXPECT_EQ(views.SetPreviewFile("/d/sums.xlsx"), 3u);
}

TEST(RestorePreviewViews, ANewFileEmptiesOnlyThePageItShows) {
  TRestorePreviewViews views;
  views.SetPreviewFile("/d/all.zip");
  views.ShowZip("a<FileInfo>1<FileInfo>45000<FileInfo>0");
  views.SetPreviewFile("/d/setup.exe");
  views.ShowExeDetail("1<FileInfo>2<FileInfo>3");
  views.ShowExeIcon("icon bytes");
  // The archive page keeps its rows until an archive is set again; the
  // icon goes with every new file.
  views.SetPreviewFile("/d/notes.txt");
  EXPECT_EQ(views.getZipEntries().size(), 1u);
  EXPECT_EQ(views.getExeLines().size(), 3u);
  EXPECT_EQ(views.getIconStream(), "");
  // Another archive empties the rows at once, before any ShowZip, so the old listing never stands
  // under the new title.
  views.SetPreviewFile("/d/other.zip");
  EXPECT_TRUE(views.getZipEntries().empty());
}

TEST(RestorePreviewViews, ABinaryTextShowsCannotPreview) {
  TRestorePreviewViews views;
  views.SetPreviewFile("/d/a.txt");
  views.StartPreview();
  EXPECT_FALSE(views.IsStatusShown());
  // The length is given because a string built from the bare literal would end at the first zero
  // byte, after "MZ". The 12 bytes are 2 letters, 4 zeros and the 6 of "binary".
  views.ShowText(std::string("MZ\0\0\0\0binary", 12));
  EXPECT_EQ(views.getText(), "");
  EXPECT_TRUE(views.IsStatusShown());
  EXPECT_EQ(views.getStatusText(), "Cannot preview this file");

  // The message was about the file before.
  views.SetPreviewFile("/d/b.txt");
  EXPECT_FALSE(views.IsStatusShown());
  // The first three bytes are the UTF-8 byte order mark. It is dropped from the text and does not
  // make the file count as binary.
  views.ShowText("\xEF\xBB\xBFhello");
  EXPECT_EQ(views.getText(), "hello");
  EXPECT_FALSE(views.IsStatusShown());
}

TEST(RestorePreviewViews, TheBarShowsOnlyWhenTheTimerFiresBeforeTheStop) {
  TRestorePreviewViews views;
  views.StartPreview();
  // StartPreview only arms the timer. The bar waits for the tick, so a preview that ends sooner
  // never shows it.
  EXPECT_TRUE(views.IsProgressTimerEnabled());
  views.StopPreview();
  views.ProgressTimerFired(); // a tick already queued when it stopped
  EXPECT_FALSE(views.IsProgressShown());

  views.StartPreview();
  views.ProgressTimerFired();
  EXPECT_TRUE(views.IsProgressShown());
  // The timer fires once for each start: the tick that shows the bar also disarms it.
  EXPECT_FALSE(views.IsProgressTimerEnabled());
  views.StopPreview();
  EXPECT_FALSE(views.IsProgressShown());
}

TEST(RestorePreviewSearch, FindsWithoutCaseAfterTheSelectionAndWraps) {
  struct TCase {
    std::string Text;
    std::string What;
    // A byte offset into Text, as are the places in Expected, which hold a start and a length. It
    // may fall inside a letter of several bytes.
    size_t From;
    std::optional<TPreviewTextRange> Expected;
  };
  // In "one abc two abc" the matches start at 4 and 12, so a search from 7 gives 12 and one from
  // 15, the end of the text, wraps to 4. In the accented case the first word takes 5 bytes and the
  // space 1, so the second starts at 6.
  const TCase cases[] = {
      {"one abc two abc", "ABC", 0, TPreviewTextRange{4, 3}},
      {"one abc two abc", "abc", 7, TPreviewTextRange{12, 3}},
      // After the last one: the first from the top.
      {"one abc two abc", "abc", 15, TPreviewTextRange{4, 3}},
      {"one abc two abc", "", 0, std::nullopt},
      {"one abc two abc", "xyz", 0, std::nullopt},
      {"", "a", 0, std::nullopt},
      // Places are those of the original text, also after letters of
      // other scripts and when the case differs.
      {"\xC3\x89t\xC3\xA9 \xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", 1,
       TPreviewTextRange{6, 5}},
      {"\xD0\x9C\xD0\xB8\xD1\x80 \xD0\xBC\xD0\x98\xD0\xA0", "\xD0\x9C\xD0\x98\xD0\xA0", 2,
       TPreviewTextRange{7, 6}},
      {"\xE4\xB8\xAD\xE6\x96\x87 ab", "AB", 0, TPreviewTextRange{7, 2}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(RestorePreviewSearch::FindNext(c.Text, c.What, c.From), c.Expected)
        << c.What << " in " << c.Text << " from " << c.From;
  // Lowering these letters keeps their byte length, 8 bytes before and after, so offsets found in
  // the lowered text also fit the original.
  EXPECT_EQ(RestorePreviewSearch::LowerCase("ABC \xC3\x89\xD0\x9C"), "abc \xC3\xA9\xD0\xBC");
}

TEST(RestorePreviewViews, ASearchSelectsAndRemembersOrShowsNotFound) {
  TRestorePreviewViews views;
  views.SetPreviewFile("/d/a.txt");
  views.ShowText("xx abc yy abc");
  auto found = views.SearchNext("ABC", {0, 0});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (TPreviewTextRange{3, 3}));
  // The history keeps the lowered form: "ABC" was searched and "abc" is remembered.
  EXPECT_EQ(views.getSearchHistory(), Texts{"abc"});
  EXPECT_FALSE(views.IsSearchNotFoundShown());
  // The search goes on behind the selection passed in: {3, 3} ends at 6, and the next match starts
  // at 10.
  found = views.SearchNext("abc", *found);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Start, 10u);

  // Not found, and an empty search: the bar shows, the rest stays.
  for (const char *what : {"nothing", ""}) {
    EXPECT_FALSE(views.SearchNext(what, *found));
    EXPECT_TRUE(views.IsSearchNotFoundShown());
    EXPECT_EQ(views.getSelection(), found);
    EXPECT_EQ(views.getSearchHistory(), Texts{"abc"});
  }
  // The selection {10, 3} ends at 13, the end of the text, so this search wraps to the "yy" at 7.
  // Success also takes the not-found bar away.
  ASSERT_TRUE(views.SearchNext("yy", *found));
  EXPECT_FALSE(views.IsSearchNotFoundShown());
  EXPECT_EQ(views.getSearchHistory(), (Texts{"yy", "abc"}));
}

TEST(RestorePreviewViews, TheHistoryHoldsTenNewestFirstAndSurvivesTheIniFile) {
  test::TTempFolder folder;
  const std::string iniPath = folder / "MyConfig.dat";
  TRestorePreviewViews views;
  for (int i = 0; i < 10; ++i)
    views.AddSearchHistory("t" + std::to_string(i));
  views.AddSearchHistory("t5"); // already there: keeps its place
  EXPECT_EQ(views.getSearchHistory().front(), "t9");
  EXPECT_EQ(views.getSearchHistory()[4], "t5");
  // The list was full with t9 down to t0, so this eleventh text pushes out t0 and leaves t1 as the
  // oldest.
  views.AddSearchHistory("new");
  ASSERT_EQ(views.getSearchHistory().size(), 10u);
  EXPECT_EQ(views.getSearchHistory().front(), "new");
  EXPECT_EQ(views.getSearchHistory().back(), "t1");

  ASSERT_TRUE(views.SaveSearchHistory(iniPath));
  // The file is read through an object of its own after the save, so the checks see what reached
  // the disk and not the memory of the model.
  TMyIniFile ini(iniPath);
  EXPECT_EQ(ini.ReadInteger("frmPreView", "cbbSearchNameCount", 0), 10);
  EXPECT_EQ(ini.ReadString("frmPreView", "cbbSearchName0", ""), "new");

  TRestorePreviewViews again;
  // The order has to survive too. Putting the stored texts in one by one with AddSearchHistory,
  // newest first, would turn the list round.
  again.LoadSearchHistory(ini);
  EXPECT_EQ(again.getSearchHistory(), views.getSearchHistory());
}

} // namespace
} // namespace vm
