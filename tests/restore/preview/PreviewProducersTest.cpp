/*
 * Checks the functions that turn a file into preview text, an icon stream or a placement
 * rectangle. Most tests write a small fixture into a temporary folder, call one function on its
 * path and compare the answer with an exact text. Fields within a text are joined by
 * kPreviewFieldSplit and archive items by kPreviewListSplit, while a missing value shows as a
 * marker such as <Music_Empty>. An empty text and std::nullopt are different answers: an archive
 * preview is empty for a file that is no archive, but has no value when the archive holds too many
 * entries.
 */
#include "restore/preview/PreviewProducers.h"

#include "restore/preview/ArchiveListing.h"
#include "restore/preview/MusicTags.h"
#include "restore/preview/PreviewText.h"
#include "tests/restore/preview/MusicFixtures.h"
#include "tests/restore/preview/ZipFixture.h"
#include "tests/support/PeImageBuilder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vm {
namespace {

using namespace vm::test;

// Binary mode keeps line ends and zeros exactly as given, which the size and content checks below
// rely on.
void WriteBytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Joins the fields the way the producers do, with a split between neighbours and none at either
// end.
std::string Fields(const std::vector<std::string> &fields) {
  std::string text;
  for (const std::string &f : fields) {
    // Compares addresses, not contents: a list of four equal markers must still get its three
    // splits, which a comparison by value would drop.
    if (&f != &fields.front()) text += kPreviewFieldSplit;
    text += f;
  }
  return text;
}

TEST(PreviewProducersTest, OneLineFieldsTurnLineEndsAndZerosIntoBlanks) {
  using namespace std::string_literals;
  // The s suffix keeps the zero inside the string; as a plain literal it would end after "c".
  EXPECT_EQ(PreviewOneLineField("a\rb\nc\0d"s), "a b c d");
  // Each character is replaced on its own, so a CR LF pair becomes two blanks, not one.
  EXPECT_EQ(PreviewOneLineField("\r\n"s), "  ");
  EXPECT_EQ(PreviewOneLineField("tab\tstays"), "tab\tstays");
  EXPECT_EQ(PreviewOneLineField(""), "");
}

TEST(PreviewProducersTest, ExeFieldWithAZeroBecomesABlank) {
  TTempFolder folder;
  using namespace std::string_literals;
  // The literal is split after the zero because "\02" would be read as a single octal escape
  // instead of a zero followed by the digit 2.
  const Translation strings{
      0x0409, 0x04B0, {{"FileVersion", "1\0" "2"s}, {"LegalCopyright", "(c)\rme"}}};
  const std::string path = folder / "zero.exe";
  // The nested braces are resource type, then resource id, then data: type 16 is the version
  // resource, here with id 1.
  WriteBytes(path, buildPe({{16, {{1, versionBlock({strings}, 0)}}}}).bytes);
  const auto text = MyPreviewUtil::getExeText(path);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->find('\0'), std::string::npos);
  EXPECT_EQ(text->find('\r'), std::string::npos);
  EXPECT_NE(text->find("(c) me"), std::string::npos);
}

// ---- kind tests ---------------------------------------------------------------------------

TEST(PreviewProducersTest, KindsFollowTheExtensionInAnyCase) {
  // Flags that a row leaves out are false, so a row lists values only up to its last true one.
  struct Row {
    std::string Path;
    bool Picture, Doc, Excel, Compress, Rar, Exe, Music;
  };
  // None of these paths exists, so the answer can only come from the name. A .rar file counts as
  // Compress and as Rar. The last three rows have no kind: .txt is not among them, a dot in a
  // folder name is no extension, and .d_2 hides the .rar before it.
  const std::vector<Row> rows = {
      {"/a/photo.JPG", true, false, false, false, false, false, false},
      {"/a/scan.tiff", true},
      {"/a/draw.wmf", true},
      {"/a/icon.ico", true},
      {"/a/letter.doc", false, true},
      {"/a/letter.DOCX", false, true},
      {"/a/sheet.xls", false, false, true},
      {"/a/sheet.xlsx", false, false, true},
      {"/a/pack.zip", false, false, false, true, false},
      {"/a/pack.Rar", false, false, false, true, true},
      {"/a/setup.exe", false, false, false, false, false, true},
      {"/a/song.mp3", false, false, false, false, false, false, true},
      {"/a/song.WMA", false, false, false, false, false, false, true},
      {"/a/notes.txt"},
      {"/a.zip/noext"},
      {"/a/pack.rar.d_2"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.Path);
    EXPECT_EQ(MyPictureUtil::getIsPictureFile(r.Path), r.Picture);
    EXPECT_EQ(MyPreviewUtil::getIsDocFile(r.Path), r.Doc);
    EXPECT_EQ(MyPreviewUtil::getIsExcelFile(r.Path), r.Excel);
    EXPECT_EQ(MyPreviewUtil::getIsCompressFile(r.Path), r.Compress);
    EXPECT_EQ(MyPreviewUtil::getIsRarFile(r.Path), r.Rar);
    EXPECT_EQ(MyPreviewUtil::getIsExeFile(r.Path), r.Exe);
    EXPECT_EQ(MyPreviewUtil::getIsMusicFile(r.Path), r.Music);
  }
}

// ---- text ---------------------------------------------------------------------------------

TEST(PreviewProducersTest, TextPreviewIsTheWholeFileUpToTheLimitInclusive) {
  TTempFolder folder;
  const std::string atLimit = folder / "at.txt";
  const std::string overLimit = folder / "over.txt";
  // The file is exactly kTextPreviewLimit bytes long, the largest size still shown; one more byte
  // in the second file must turn the preview off.
  std::string bytes(static_cast<size_t>(kTextPreviewLimit), 'x');
  // Text previews pass zeros and line ends through unchanged, unlike the one-line fields above.
  bytes[0] = '\0';
  bytes[1] = '\r';
  WriteBytes(atLimit, bytes);
  WriteBytes(overLimit, bytes + "y");

  EXPECT_TRUE(MyPreviewUtil::getIsTextPreview(atLimit));
  EXPECT_EQ(MyPreviewUtil::getTextPreview(atLimit), bytes);
  EXPECT_FALSE(MyPreviewUtil::getIsTextPreview(overLimit));
  EXPECT_EQ(MyPreviewUtil::getTextPreview(overLimit), std::nullopt);
  EXPECT_FALSE(MyPreviewUtil::getIsTextPreview(folder / "missing.txt"));
  EXPECT_EQ(MyPreviewUtil::getTextPreview(folder / "missing.txt"), std::nullopt);
  // A folder exists but is no text file, so it has to be told apart from a small file.
  EXPECT_FALSE(MyPreviewUtil::getIsTextPreview(folder.Path()));
}

// ---- placement ----------------------------------------------------------------------------

TEST(PreviewProducersTest, FindPreviewPointFitsKeepsTheAspectAndCentres) {
  struct Row {
    int SourceWidth, SourceHeight, BoxWidth, BoxHeight;
    bool Margin;
    TPreviewRect Expected;
  };
  // Sides are cut to whole numbers and the rest of the box is halved: 3000 x 100 gives a height of
  // 15.47, so 15, at y = (312 - 15) / 2 = 148. With the margin, 464 x 312 loses 10 at each edge
  // and becomes 444 x 292 at 10, 10, while 100 x 50 already lies within it and keeps its size.
  const std::vector<Row> rows = {
      {928, 624, 464, 312, false, {0, 0, 464, 312}},
      {100, 50, 464, 312, false, {182, 131, 100, 50}},
      {3000, 100, 464, 312, false, {0, 148, 464, 15}},
      {100, 3000, 464, 312, false, {227, 0, 10, 312}},
      {5000, 1, 464, 312, false, {0, 155, 464, 1}}, // the side stays at least 1
      {928, 624, 464, 312, true, {10, 10, 444, 292}},
      {100, 50, 464, 312, true, {182, 131, 100, 50}},
      // A box smaller than the margin: the sides shrink to 1, never below.
      {10, 10, 10, 10, true, {4, 4, 1, 1}},
      {30, 30, 5, 5, true, {2, 2, 1, 1}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.SourceWidth) + "x" + std::to_string(r.SourceHeight) + " in " +
                 std::to_string(r.BoxWidth) + "x" + std::to_string(r.BoxHeight));
    EXPECT_EQ(MyPictureUtil::FindPreviewPoint(r.SourceWidth, r.SourceHeight, r.BoxWidth,
                                              r.BoxHeight, r.Margin),
              r.Expected);
  }
}

// The minimum side of 1 holds for real sizes only: a zero in any of the four places gives the
// empty rectangle, not one of 1 x 1.
TEST(PreviewProducersTest, FindPreviewPointOfAnyEmptyOrNegativeSizeIsEmpty) {
  const int sizes[][4] = {{0, 10, 10, 10}, {10, 0, 10, 10},  {10, 10, 0, 10},
                          {10, 10, 10, 0}, {-5, 10, 10, 10}, {10, 10, 10, -1}};
  for (const auto &s : sizes) {
    for (const bool margin : {false, true}) {
      EXPECT_EQ(MyPictureUtil::FindPreviewPoint(s[0], s[1], s[2], s[3], margin), TPreviewRect{});
    }
  }
}

// ---- programs -----------------------------------------------------------------------------

TEST(PreviewProducersTest, ExeTextIsVersionDescriptionAndCopyright) {
  TTempFolder folder;
  const Translation strings{0x0409,
                            0x04B0,
                            {{"FileVersion", "2.5.0.1"},
                             {"FileDescription", "Two\r\nlines\0x"},
                             {"CompanyName", "Someone"}}};
  const std::string path = folder / "tool.exe.d_3";
  WriteBytes(path, buildPe({{16, {{1, versionBlock({strings}, 0)}}}}).bytes);
  // No "LegalCopyright": the empty marker.
  EXPECT_EQ(MyPreviewUtil::getExeText(path),
            Fields({"2.5.0.1", "Two  lines", "<Exe_Empty>"}));
}

TEST(PreviewProducersTest, ExeWithoutVersionResourceGivesTheEmptyText) {
  TTempFolder folder;
  const std::string noVersion = folder / "plain.exe";
  // Type 3 is a single icon image. Without a group of type 14 that refers to it there is no icon
  // stream either.
  WriteBytes(noVersion, buildPe({{3, {{1, std::string(40, 'a')}}}}).bytes);
  const std::string notAProgram = folder / "text.exe";
  WriteBytes(notAProgram, "MZ but nothing more");
  for (const std::string &path : {noVersion, notAProgram, folder / "missing.exe"}) {
    // The optional must hold an empty string here; std::nullopt would fail the comparison. The
    // icon has no such empty form and gives no value.
    EXPECT_EQ(MyPreviewUtil::getExeText(path), std::string()) << path;
    EXPECT_EQ(MyPreviewUtil::getExeIconStream(path), std::nullopt) << path;
  }
}

TEST(PreviewProducersTest, ExeIconStreamIsOneIco) {
  TTempFolder folder;
  const std::string path = folder / "app.exe";
  // The group entry names image 2 and its 60 bytes, and the type 3 resource with id 2 supplies
  // them. The two have to match for the icon to be put together.
  WriteBytes(path, buildPe({{14, {{1, iconGroup({{32, 2}}, {60})}}},
                            {3, {{2, std::string(60, 'b')}}}})
                       .bytes);
  const auto icon = MyPreviewUtil::getExeIconStream(path);
  ASSERT_TRUE(icon.has_value());
  // An ICO has a 6-byte header, 16 bytes for each image entry and then the image data, so one
  // image of 60 bytes needs at least 82.
  ASSERT_GE(icon->size(), 6u + 16u + 60u);
  // The header starts with a reserved zero and the type 1 for icons, both 16-bit. The length 4 is
  // given because of the zeros.
  EXPECT_EQ(icon->substr(0, 4), std::string("\0\0\1\0", 4));
  EXPECT_EQ(icon->substr(icon->size() - 60), std::string(60, 'b'));
}

// ---- music --------------------------------------------------------------------------------

TEST(PreviewProducersTest, MusicTextFollowsTheContentNotTheName) {
  TTempFolder folder;
  const std::string wma = folder / "song.wma.d_1";
  WriteBytes(wma, AsfFile("Title", "Author", "Album", "1999"));
  EXPECT_EQ(MyPreviewUtil::getMusicText(wma), Fields({"Title", "Author", "Album", "1999"}));

  const std::string mp3 = folder / "song.mp3";
  // The line end in the title must become a blank and the empty author the marker, so the text
  // keeps four fields on one line each.
  WriteBytes(mp3, Mp3WithTag("T\nx", "", "Al", "2001"));
  EXPECT_EQ(MyPreviewUtil::getMusicText(mp3), Fields({"T x", "<Music_Empty>", "Al", "2001"}));
}

TEST(PreviewProducersTest, MusicWithoutTagGivesFourEmptyFields) {
  TTempFolder folder;
  const std::string untagged = folder / "raw.mp3";
  // A run of 0x55 bytes begins with neither an ASF header nor an ID3 tag.
  WriteBytes(untagged, std::string(4096, '\x55'));
  const std::string empty =
      Fields({"<Music_Empty>", "<Music_Empty>", "<Music_Empty>", "<Music_Empty>"});
  EXPECT_EQ(MyPreviewUtil::getMusicText(untagged), empty);
  // A missing file gives the same four markers as an untagged one, not an empty text or no value.
  EXPECT_EQ(MyPreviewUtil::getMusicText(folder / "missing.mp3"), empty);
}

// ---- archives -----------------------------------------------------------------------------

TEST(PreviewProducersTest, ArchiveListingIsTopLevelAndToldByContent) {
  TTempFolder folder;
  // A kept edition of an archive: the name no longer ends in its kind.
  const std::string path = folder / "x.rar.d_2";
  // A ZIP under a .rar name. "docs/" and "docs/b.txt" have the same first part and must come out
  // as a single item.
  WriteZip(path, {{"a.txt", "abc"}, {"docs/", ""}, {"docs/b.txt", "b"}});
  const auto text = MyPreviewUtil::getCompressText(path);
  ASSERT_TRUE(text.has_value());
  const auto items = *text;
  // Asserted first because the cuts below would give meaningless parts if there were no split.
  ASSERT_NE(items.find(kPreviewListSplit), std::string::npos);
  const std::string first = items.substr(0, items.find(kPreviewListSplit));
  const std::string second = items.substr(items.find(kPreviewListSplit) + kPreviewListSplit.size());
  EXPECT_EQ(first.substr(0, first.find(kPreviewFieldSplit)), "a.txt");
  // The last field tells the kinds apart: 0 for the file a.txt and -1 for the folder docs.
  EXPECT_EQ(first.substr(first.rfind(kPreviewFieldSplit) + kPreviewFieldSplit.size()), "0");
  EXPECT_EQ(second.substr(0, second.find(kPreviewFieldSplit)), "docs");
  EXPECT_EQ(second.substr(second.rfind(kPreviewFieldSplit) + kPreviewFieldSplit.size()), "-1");
  // No further split after the second item proves that the list has exactly two.
  EXPECT_EQ(second.find(kPreviewListSplit), std::string::npos);
}

TEST(PreviewProducersTest, ArchiveNotAnArchiveIsEmptyAndOverTheBoundIsNothing) {
  TTempFolder folder;
  const std::string plain = folder / "plain.zip";
  WriteBytes(plain, "just some text");
  EXPECT_EQ(MyPreviewUtil::getCompressText(plain), std::string());

  ZipEntries many;
  // The loop includes 10000, which makes 10001 entries.
  for (int i = 0; i <= 10000; ++i) many.push_back({"f" + std::to_string(i), ""});
  const std::string big = folder / "big.zip";
  WriteZip(big, many);
  EXPECT_EQ(MyPreviewUtil::getCompressText(big), std::nullopt);
}

// ---- entries for bytes in memory -------------------------------------------------------

std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators hand over the raw bytes; formatted reading would skip white space and
  // change the archive.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PreviewProducersTest, BytesInMemoryGiveTheSameTextsAsTheirFiles) {
  TTempFolder folder;
  // Covers an ASF file, a tagged MP3, bytes without a tag and no bytes at all. Only agreement
  // between both ways is checked here; the texts themselves are checked in the music tests above.
  const std::vector<std::string> music = {AsfFile("Title", "Author", "Album", "1999"),
                                          Mp3WithTag("T", "A", "B", "2001"),
                                          std::string(300, '\x55'), ""};
  for (const std::string &bytes : music) {
    const std::string path = folder / "song";
    WriteBytes(path, bytes);
    EXPECT_EQ(MyPreviewMusic::getMusicTextFromBytes(bytes), MyPreviewUtil::getMusicText(path));
  }
  const std::string zip = folder / "pack";
  WriteZip(zip, {{"a.txt", "abc"}, {"docs/", ""}, {"docs/b.txt", "b"}});
  EXPECT_EQ(MyPreviewArchive::getCompressTextFromBytes(ReadBytes(zip)),
            MyPreviewUtil::getCompressText(zip));
  EXPECT_EQ(MyPreviewArchive::getCompressTextFromBytes("not an archive"), std::string());
}

} // namespace
} // namespace vm
