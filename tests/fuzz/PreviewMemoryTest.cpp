// One preview's peak memory, whatever the stored file holds: each crafted
// file goes through its producer in a child process, whose resident peak
// is reset just before and read just after. The bound is what a storage
// computer can give each of the previews it runs for its peers at once.

#include "restore/preview/ArchiveListing.h"
#include "restore/preview/PreviewProducers.h"
#include "tests/fuzz/PreviewMemory.h"
#include "tests/restore/preview/ArchiveFixture.h"
#include "restore/preview/PictureThumb.h"
#include "tests/restore/preview/DocFixture.h"
#include "tests/restore/preview/MetafileFixture.h"
#include "tests/restore/preview/XlsFixture.h"
#include "tests/restore/preview/ZipFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vm::fuzz {
namespace {

using namespace vm::test;

// Write and Preview share nothing but the path, so each can run in a child process of its own.
struct TCrafted {
  std::string Name;
  std::function<void(const std::string &path)> Write;
  std::function<void(const std::string &path)> Preview;
};

// An empty dimension leaves the element out, which the case with no stated range relies on.
std::string SheetXml(const std::string &rows, const std::string &dimension = "") {
  return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
         (dimension.empty() ? "" : "<dimension ref=\"" + dimension + "\"/>") + "<sheetData>" +
         rows + "</sheetData></worksheet>";
}

std::string DocumentXml(const std::string &body) {
  return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
         "<w:body>" + body + "</w:body></w:document>";
}

// Reserves the full length first, so the text grows without being reallocated and copied on the
// way to several megabytes.
std::string Repeated(const std::string &piece, size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// These four wrappers drop the preview's result: the test judges the memory used, not the text or
// picture.
void Word(const std::string &path) { (void)MyPreviewUtil::getWordText(path); }
void Excel(const std::string &path) { (void)MyPreviewUtil::getExcelText(path); }
void Picture(const std::string &path) { (void)MyPictureUtil::getPreviewStream(path); }
void Archive(const std::string &path) { (void)MyPreviewUtil::getCompressText(path); }

// The table is built once, on the first call. Its lambdas build their large inputs only when Write
// runs, so holding the table itself costs little.
const std::vector<TCrafted> &Crafted() {
  static const std::vector<TCrafted> crafted = {
      {"docx of a million empty paragraphs",
       [](const std::string &path) {
         WriteZip(path, {{"word/document.xml", DocumentXml(Repeated("<w:p/>", 1000000))}});
       },
       Word},
      {"docx of empty blocks up to the part bound",
       [](const std::string &path) {
         // Each block is 6 bytes. Leaving out 40 of them frees 240 bytes, enough for the 113 bytes
         // that DocumentXml puts around the body, so the part comes close to kOoxmlPartLimit
         // without passing it.
         WriteZip(path, {{"word/document.xml",
                          DocumentXml(Repeated("<w:x/>", kOoxmlPartLimit / 6 - 40))}});
       },
       Word},
      {"docx nested a million deep",
       [](const std::string &path) {
         // The one visible character sits below a million open elements, so a reader that spends
         // memory on each level has spent all of it before it finds text.
         WriteZip(path, {{"word/document.xml",
                          DocumentXml(Repeated("<w:sdt>", 1000000) + "<w:p><w:r><w:t>x</w:t>" +
                                      "</w:r></w:p>" + Repeated("</w:sdt>", 1000000))}});
       },
       Word},
      {"xlsx with 100,000 shared strings, the last one shown",
       [](const std::string &path) {
         // The cell holds an index counted from 0, so 99999 names the last of the 100,000 strings
         // and the reader cannot stop early in the table.
         std::string strings = "<sst>";
         for (int i = 0; i < 100000; ++i) strings += "<si><t>string " + std::to_string(i) + "</t></si>";
         strings += "</sst>";
         WriteZip(path, {{"xl/worksheets/sheet1.xml",
                          SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99999</v></c></row>")},
                         {"xl/sharedStrings.xml", strings}});
       },
       Excel},
      {"xlsx with a million empty cells and no stated range",
       [](const std::string &path) {
         // 1000 rows of 1000 cells. The cells carry no reference and the sheet no dimension, so
         // the extent can come only from counting them.
         std::string rows;
         for (int r = 1; r <= 1000; ++r)
           rows += "<row r=\"" + std::to_string(r) + "\">" + Repeated("<c/>", 1000) + "</row>";
         WriteZip(path, {{"xl/worksheets/sheet1.xml", SheetXml(rows)}});
       },
       Excel},
      {"xlsx with a million cell formats",
       [](const std::string &path) {
         // The cell's style 999999, counted from 0, is the last of the million xf entries. The
         // 100,000 numFmt entries all repeat the id 200, which none of the xf entries uses.
         WriteZip(path,
                  {{"xl/worksheets/sheet1.xml",
                    SheetXml("<row r=\"1\"><c r=\"A1\" s=\"999999\"><v>45000</v></c></row>", "A1")},
                   {"xl/styles.xml", "<styleSheet><numFmts>" +
                                         Repeated("<numFmt numFmtId=\"200\" formatCode=\"yyyy\"/>",
                                                  100000) +
                                         "</numFmts><cellXfs>" +
                                         Repeated("<xf numFmtId=\"14\"/>", 1000000) +
                                         "</cellXfs></styleSheet>"}});
       },
       Excel},
      {"xls with 100,000 shared strings, the last one shown",
       [](const std::string &path) {
         // As in the xlsx case, the index 99999 counts from 0 and picks the last string, here for
         // a sheet of a single cell.
         TXlsBook book;
         for (int i = 0; i < 100000; ++i) book.SharedStrings.push_back("s" + std::to_string(i));
         book.LastRow = 1;
         book.LastColumn = 1;
         book.Cells = BiffSharedString(0, 0, 99999);
         WriteFileText(path, XlsFile(book));
       },
       Excel},
      {"xls with a million empty cells and a sheet of every row and column",
       [](const std::string &path) {
         TXlsBook book;
         book.LastRow = 65536;
         book.LastColumn = 256;
         // Each record holds its row, the first column 0, 250 two-byte values and the last column
         // 249. 4000 records of 250 make the million cells, far fewer than the 65536 x 256 the
         // sheet states.
         for (uint16_t r = 0; r < 4000; ++r) {
           std::string blanks = Le16(r) + Le16(0);
           for (int c = 0; c < 250; ++c) blanks += Le16(0);
           book.Cells += BiffRecord(0x00BE, blanks + Le16(249));
         }
         WriteFileText(path, XlsFile(book));
       },
       Excel},
      {"doc of one 16-million-character field code",
       [](const std::string &path) {
         TDocBook book;
         // 0x13 opens the field, 0x14 ends its code and 0x15 closes it, so the 16 million
         // characters are code and just the "x" is the field's result.
         book.Pieces = {{"\x13" + std::string(16 * 1024 * 1024, 'f') + "\x14" "x\x15\r", false}};
         WriteFileText(path, DocFile(book));
       },
       Word},
      {"doc of 300,000 pieces",
       [](const std::string &path) {
         TDocBook book;
         // Each piece is a single 0x13, so the document opens 300,000 fields and closes none.
         for (int i = 0; i < 300000; ++i) book.Pieces.push_back({"\x13", false});
         WriteFileText(path, DocFile(book));
       },
       Word},
      {"wmf drawing a bitmap said to be 20,000 x 20,000",
       [](const std::string &path) {
         // The header takes 40 bytes: 16 written out and 24 zeros. At 24 bits a pixel the stated
         // size means 1.2 billion bytes, yet 64 follow, so a reader that allocates by the header
         // goes far over the bound.
         const std::string dib = Le32(40) + Le32(20000) + Le32(20000) + Le16(1) + Le16(24) +
                                 std::string(24, '\0') + std::string(64, '\x7f');
         std::string wmf = WmfRedRectangle();
         // Inserted before the last 6 bytes, the record that ends a metafile; a drawing record
         // after it would not be played.
         wmf.insert(wmf.size() - 6,
                    WmfRecord(0x0B41, Le32(0x00CC0020) + Le16(20000) + Le16(20000) + Le16(0) +
                                          Le16(0) + Le16(50) + Le16(100) + Le16(0) + Le16(0) + dib));
         WriteFileText(path, wmf);
       },
       Picture},
      {"emf drawing a bitmap said to be 20,000 x 20,000",
       [](const std::string &path) {
         const std::string dib = Le32(40) + Le32(20000) + Le32(20000) + Le16(1) + Le16(24) +
                                 std::string(24, '\0') + std::string(16, '\x7f');
         // The offsets count from the start of the record: 8 bytes of type and size and 18 values
         // of 4 bytes put the bitmap header at 80, and its 40 bytes put the 16 pixel bytes at 120.
         const std::string stretch =
             EmfRecord(81, Le32(0) + Le32(0) + Le32(99) + Le32(49) + Le32(0) + Le32(0) + Le32(0) +
                               Le32(0) + Le32(20000) + Le32(20000) + Le32(80) + Le32(40) +
                               Le32(120) + Le32(16) + Le32(0) + Le32(0x00CC0020) + Le32(100) +
                               Le32(50) + dib);
         std::string emf = EmfRedRectangle();
         // The closing record of an emf takes 20 bytes, so the new record has to go in front of
         // it.
         emf.insert(emf.size() - 20, stretch);
         WriteFileText(path, emf);
       },
       Picture},
      {"emf of 4,990 rectangles",
       [](const std::string &path) {
         std::string emf = EmfRedRectangle();
         std::string rectangles;
         // The left edge runs from 0 to 89 and the right edge is 5 further, at most 94; the last
         // one, i = 4989, spans 39 to 44.
         for (int i = 0; i < 4990; ++i)
           rectangles += EmfRecord(43, Le32(i % 90) + Le32(0) + Le32(i % 90 + 5) + Le32(40));
         emf.insert(emf.size() - 20, rectangles);
         WriteFileText(path, emf);
       },
       Picture},
      {"emf of one line through 120,000 points",
       [](const std::string &path) {
         // 8 bytes a point make 960,000 bytes in one record. The points repeat after 100, staying
         // within 0 to 99 across and 0 to 49 down, and the count written before them must match.
         std::string points;
         for (uint32_t i = 0; i < 120000; ++i) points += Le32(i % 100) + Le32(i % 50);
         std::string emf = EmfRedRectangle();
         emf.insert(emf.size() - 20, EmfRecord(4, Le32(0) + Le32(0) + Le32(99) + Le32(49) +
                                                      Le32(120000) + points));
         WriteFileText(path, emf);
       },
       Picture},
      {"zip of 50,000 entries below one folder",
       [](const std::string &path) {
         // The files are empty, so the archive consists almost wholly of names and entry headers,
         // and the listing's cost comes from the number of entries.
         std::vector<TArchiveEntry> entries = {{"docs/", "", true}};
         for (int i = 0; i < 50000; ++i) entries.push_back({"docs/f" + std::to_string(i), ""});
         std::ofstream(path, std::ios::binary) << ArchiveBytes(TArchiveFormat::Zip, entries);
       },
       Archive},
  };
  return crafted;
}

TEST(PreviewMemoryTest, CraftedFilesStayWithinOnePreviewsMemory) {
  TTempFolder folder;
  for (const TCrafted &c : Crafted()) {
    SCOPED_TRACE(c.Name);
    // The cases share one path, so each Write has to replace the file of the case before.
    const std::string path = folder / "crafted";
    // Written in a child of its own as well, so that this process, whose
    // children the other memory tests measure, never holds the big inputs.
    ASSERT_TRUE(MeasurePeakInChild([&] { c.Write(path); }).Ended);
    const TPeakResult peak = MeasurePeakInChild([&] { c.Preview(path); });
    // A child that crashes ends the whole test here, while a case over the bound is reported and
    // the loop goes on.
    ASSERT_TRUE(peak.Ended) << peak.Errors;
    EXPECT_LE(peak.GrowthKiB, kOnePreviewPeakKiB) << c.Name;
    // Printed for passing cases too, so the distance to the bound can be seen.
    std::printf("%s: peak growth %ld KiB\n", c.Name.c_str(), peak.GrowthKiB);
  }
}

} // namespace
} // namespace vm::fuzz
