// The first-sheet text of an Excel 97-2003 workbook: a compound file
// (input starting with its signature), or the records of a Workbook
// stream, put into a compound file here.

#include "restore/preview/PreviewProducers.h"
#include "restore/preview/XlsText.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/restore/preview/XlsFixture.h"

namespace vm::fuzz::xls_text {

int FuzzOne(const uint8_t *Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char *>(Data), Size);
  if (!bytes.starts_with("\xD0\xCF\x11\xE0")) {
    CheckSheetText(XlsText::FromBytes(test::OleFile({{"Workbook", std::string(bytes)}})));
    return 0;
  }
  static TFuzzFile file("book.xls.d_2");
  const std::optional<std::string> text = XlsText::FromBytes(bytes);
  CheckSheetText(text);
  FuzzCheck(MyPreviewUtil::getExcelText(file.Write(Data, Size)) == text,
            "the sheet text of the file differs from the bytes'");
  return 0;
}

std::vector<std::string> SeedCorpus() {
  using namespace test;
  TXlsBook book;
  book.SharedStrings = {"first", "second"};
  book.CellFormats = {0, 14, 164};
  book.Formats = {{164, "h:mm"}};
  book.LastRow = 2;
  book.LastColumn = 4;
  book.Cells = BiffNumber(0, 0, 45000, 1) + BiffNumber(0, 1, 0.25, 2) + BiffSharedString(0, 2, 1) +
               BiffBlank(0, 3) + BiffRecord(0x027E, BiffCell(1, 0, 0) + Le32(42u << 2 | 2)) +
               BiffRecord(0x0204, BiffCell(1, 1, 0) + BiffString("wide", true));
  TXlsBook wide = book;
  wide.Wide = true;
  wide.Date1904 = true;
  return {XlsWorkbookStream(book), XlsFile(book), XlsWorkbookStream(wide), XlsFile(wide)};
}

} // namespace vm::fuzz::xls_text
