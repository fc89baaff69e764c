// What the preview window makes of the preview texts and of a text file's
// bytes.

#include "restore/PreviewTextParsers.h"

#include "foundation/MyDatetime.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vm {

void PrintTo(const TPreviewDecodedText &Decoded, std::ostream *Out) {
  *Out << (Decoded.IsBinary ? "binary" : "text") << " \"" << Decoded.Text << "\"";
}

namespace {

using namespace std::string_literals;
using Cells = std::vector<std::vector<std::string>>;

TEST(PreviewTextParsers, ASpreadsheetTextGivesItsColumnsAndRows) {
  struct TCase {
    std::string Text;
    TPreviewSheet Expected;
  };
  const TCase cases[] = {
      {"2<Excel_Row>a<Excel_Col>b<Excel_Row>c<Excel_Col><Excel_Empty>",
       {2, Cells{{"a", "b"}, {"c", ""}}}},
      // No number, zero or below: an empty page.
      {"x<Excel_Row>a<Excel_Col>b", {}},
      {"0<Excel_Row>a", {}},
      {"-3<Excel_Row>a", {}},
      {"", {}},
      // A count and no rows: the columns alone.
      {"3", {3, {}}},
      // Empty parts are dropped; a row longer than the columns is cut.
      {"<Excel_Row>1<Excel_Row><Excel_Row>a<Excel_Col>b<Excel_Col>c", {1, Cells{{"a"}}}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PreviewTextParsers::ParseExcelText(c.Text), c.Expected) << c.Text;
}

TEST(PreviewTextParsers, AShownSheetStaysWithin64ColumnsAnd1000Rows) {
  std::string text = "100000";
  for (int row = 0; row < 1500; ++row) {
    text += "<Excel_Row>";
    for (int col = 0; col < 80; ++col)
      text += "v<Excel_Col>";
  }
  const TPreviewSheet sheet = PreviewTextParsers::ParseExcelText(text);
  EXPECT_EQ(sheet.ColumnCount, kPreviewSheetShownColumns);
  ASSERT_EQ(sheet.Rows.size(), static_cast<size_t>(kPreviewSheetShownRows));
  EXPECT_EQ(sheet.Rows.back().size(), static_cast<size_t>(kPreviewSheetShownColumns));
}

TEST(PreviewTextParsers, AnArchiveListingKeepsEntriesOfFourParts) {
  TManualClock clock;
  const std::string text = "a.txt<FileInfo>12<FileInfo>45000.5<FileInfo>0<FileList>"
                           "docs<FileInfo>0<FileInfo>45001<FileInfo>-1<FileList>"
                           "odd<FileInfo>7<FileInfo>45000<FileList>"
                           "big folder<FileInfo>30<FileInfo>45000<FileInfo>True<FileList>"
                           "junk<FileInfo>many<FileInfo>45000<FileInfo>what<FileList>"
                           "neg<FileInfo>-5<FileInfo>45000<FileInfo>0";
  const auto entries = PreviewTextParsers::ParseZipText(text, clock);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0], (TPreviewZipEntry{"a.txt", 12, TDateTime(45000.5), false}));
  EXPECT_FALSE(entries[0].ShowsAsFolder());
  // A folder without a size shows as a folder; one with a size as a file.
  EXPECT_EQ(entries[1].Name, "docs");
  EXPECT_TRUE(entries[1].ShowsAsFolder());
  EXPECT_TRUE(entries[2].IsFolder);
  EXPECT_FALSE(entries[2].ShowsAsFolder());
  // A size that is no number is 0; an unreadable flag is a folder.
  EXPECT_EQ(entries[3].Size, 0);
  EXPECT_TRUE(entries[3].ShowsAsFolder());
  EXPECT_EQ(entries[4].Size, 0);
}

TEST(PreviewTextParsers, AnArchiveListingIsShownUpTo10000Entries) {
  std::string text;
  for (int i = 0; i < kPreviewListingShownEntries + 50; ++i)
    text += "f<FileInfo>1<FileInfo>45000<FileInfo>0<FileList>";
  TManualClock clock;
  EXPECT_EQ(PreviewTextParsers::ParseZipText(text, clock).size(),
            static_cast<size_t>(kPreviewListingShownEntries));
}

TEST(PreviewTextParsers, ProgramDetailsAndMusicTagsAlwaysGiveAllTheirLines) {
  using Lines = std::vector<TPreviewValueLine>;
  EXPECT_EQ(PreviewTextParsers::ParseExeText("1.2<FileInfo><Exe_Empty><FileInfo>(c) Me"),
            (Lines{{"File version", "1.2"}, {"Description", ""}, {"Copyright", "(c) Me"}}));
  // Without version details, or with the wrong number of fields: empty values.
  for (const char *text : {"", "1.2<FileInfo>x", "a<FileInfo>b<FileInfo>c<FileInfo>d"})
    EXPECT_EQ(PreviewTextParsers::ParseExeText(text),
              (Lines{{"File version", ""}, {"Description", ""}, {"Copyright", ""}}))
        << text;

  EXPECT_EQ(PreviewTextParsers::ParseMusicText(
                "Song<FileInfo>Band<FileInfo><Music_Empty><FileInfo>1999"),
            (Lines{{"Title", "Song"}, {"Artist", "Band"}, {"Album Title", ""}, {"Year", "1999"}}));
  EXPECT_EQ(PreviewTextParsers::ParseMusicText("Song<FileInfo>Band"),
            (Lines{{"Title", ""}, {"Artist", ""}, {"Album Title", ""}, {"Year", ""}}));
}

TEST(PreviewTextParsers, TextBytesAreDecodedByMarkThenUtf8ThenLatin1) {
  struct TCase {
    std::string Bytes;
    TPreviewDecodedText Expected;
  };
  const TCase cases[] = {
      {"abc", {false, "abc"}},
      {"\xEF\xBB\xBF"
       "abc",
       {false, "abc"}},
      {"\xFF\xFE"
       "a\0b\0c\0"s,
       {false, "abc"}},
      {"\xFE\xFF\0a\0b\0c"s, {false, "abc"}},
      // UTF-16 text of other scripts: "日本" little and big endian.
      {"\xFF\xFE\xE5\x65\x2C\x67"s, {false, "\xE6\x97\xA5\xE6\x9C\xAC"}},
      {"\xFE\xFF\x65\xE5\x67\x2C"s, {false, "\xE6\x97\xA5\xE6\x9C\xAC"}},
      // CJK in UTF-8 without a mark.
      {"\xE4\xB8\xAD\xE6\x96\x87 text", {false, "\xE4\xB8\xAD\xE6\x96\x87 text"}},
      // Not UTF-8: Latin-1 ("café" as Windows wrote it).
      {"caf\xE9", {false, "caf\xC3\xA9"}},
      {"", {false, ""}},
      // A NUL early on: binary.
      {"MZ\0\0\x90\x01\x02\x03"s, {true, ""}},
      {"\0abc"s, {true, ""}},
      // UTF-16 without its mark reads as text with NULs: binary.
      {"a\0b\0c\0"s, {true, ""}},
      // A NUL in the second half shows as a blank.
      {"abcd\0e"s, {false, "abcd e"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PreviewTextParsers::DecodePreviewText(c.Bytes), c.Expected)
        << "bytes of length " << c.Bytes.size() << ": " << c.Expected.Text;
}

TEST(PreviewTextParsers, Utf8IsCheckedStrictly) {
  EXPECT_TRUE(PreviewTextParsers::IsValidUtf8("plain \xC3\xA9 \xF0\x9F\x98\x80"));
  for (const char *bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97", "\x80"})
    EXPECT_FALSE(PreviewTextParsers::IsValidUtf8(bad)) << bad;
}

} // namespace
} // namespace vm
