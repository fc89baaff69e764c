// One preview's peak memory, whatever the stored file holds: each crafted
// file goes through its producer in a child process, whose resident peak
// is reset just before and read just after. The bound is what a storage
// computer can give each of the previews it runs for its peers at once.

#include "restore/preview/ArchiveListing.h"
#include "restore/preview/PreviewProducers.h"
#include "tests/fuzz/PreviewMemory.h"
#include "tests/restore/preview/ArchiveFixture.h"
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

struct TCrafted {
  std::string Name;
  std::function<void(const std::string &path)> Write;
  std::function<void(const std::string &path)> Preview;
};

std::string SheetXml(const std::string &rows, const std::string &dimension = "") {
  return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
         (dimension.empty() ? "" : "<dimension ref=\"" + dimension + "\"/>") + "<sheetData>" +
         rows + "</sheetData></worksheet>";
}

std::string DocumentXml(const std::string &body) {
  return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
         "<w:body>" + body + "</w:body></w:document>";
}

std::string Repeated(const std::string &piece, size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

void Word(const std::string &path) { (void)MyPreviewUtil::getWordText(path); }
void Excel(const std::string &path) { (void)MyPreviewUtil::getExcelText(path); }
void Archive(const std::string &path) { (void)MyPreviewUtil::getCompressText(path); }

const std::vector<TCrafted> &Crafted() {
  static const std::vector<TCrafted> crafted = {
      {"docx of a million empty paragraphs",
       [](const std::string &path) {
         WriteZip(path, {{"word/document.xml", DocumentXml(Repeated("<w:p/>", 1000000))}});
       },
       Word},
      {"docx of empty blocks up to the part bound",
       [](const std::string &path) {
         WriteZip(path, {{"word/document.xml",
                          DocumentXml(Repeated("<w:x/>", kOoxmlPartLimit / 6 - 40))}});
       },
       Word},
      {"docx nested a million deep",
       [](const std::string &path) {
         WriteZip(path, {{"word/document.xml",
                          DocumentXml(Repeated("<w:sdt>", 1000000) + "<w:p><w:r><w:t>x</w:t>" +
                                      "</w:r></w:p>" + Repeated("</w:sdt>", 1000000))}});
       },
       Word},
      {"xlsx with 100,000 shared strings, the last one shown",
       [](const std::string &path) {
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
         std::string rows;
         for (int r = 1; r <= 1000; ++r)
           rows += "<row r=\"" + std::to_string(r) + "\">" + Repeated("<c/>", 1000) + "</row>";
         WriteZip(path, {{"xl/worksheets/sheet1.xml", SheetXml(rows)}});
       },
       Excel},
      {"xlsx with a million cell formats",
       [](const std::string &path) {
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
      {"zip of 50,000 entries below one folder",
       [](const std::string &path) {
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
    const std::string path = folder / "crafted";
    c.Write(path);
    const TPeakResult peak = MeasurePeakInChild([&] { c.Preview(path); });
    ASSERT_TRUE(peak.Ended) << peak.Errors;
    EXPECT_LE(peak.GrowthKiB, kOnePreviewPeakKiB) << c.Name;
    std::printf("%s: peak growth %ld KiB\n", c.Name.c_str(), peak.GrowthKiB);
  }
}

} // namespace
} // namespace vm::fuzz
