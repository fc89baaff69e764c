/*
 * Builds small Excel workbooks with the fixture and compares their preview with an exact text.
 * That text starts with the number of columns, opens each row with <Excel_Row> and ends each cell
 * with <Excel_Col>, while a cell without a value shows <Excel_Empty>. The used range set in
 * TXlsBook decides which rows and columns appear, so a test has to set it along with the cells.
 * Workbooks are read from a file through getExcelText or from memory through XlsText::FromBytes.
 */
#include "restore/preview/PreviewProducers.h"
#include "restore/preview/XlsText.h"

#include "tests/restore/preview/XlsFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm {
namespace {

using namespace vm::test;

std::string WriteXls(const TTempFolder &folder, const std::string &name, const TXlsBook &book) {
  const std::string path = folder / name;
  WriteFileText(path, XlsFile(book));
  return path;
}

// A date, a number, a text and an empty cell in one row.
TXlsBook FourCells() {
  TXlsBook book;
  book.SharedStrings = {"first", "text"};
  // A cell's format argument is an index into this list, not a number format itself: the 1 given
  // for 45000 below selects 14, a date format, and the day number shows as 2023-03-15.
  book.CellFormats = {0, 14};
  book.LastRow = 1;
  book.LastColumn = 4;
  // The text cell asks for shared string 1, so a reader that ignored the index would show "first".
  book.Cells = BiffNumber(0, 0, 45000, 1) + BiffNumber(0, 1, 2.5) + BiffSharedString(0, 2, 1) +
               BiffBlank(0, 3);
  return book;
}

TEST(XlsTextTest, DateNumberTextAndEmptyCell) {
  TTempFolder folder;
  const std::string path = WriteXls(folder, "book.xls", FourCells());
  const std::string expected =
      "4<Excel_Row>2023-03-15<Excel_Col>2.5<Excel_Col>text<Excel_Col><Excel_Empty><Excel_Col>";
  EXPECT_EQ(MyPreviewUtil::getExcelText(path), expected);
  EXPECT_EQ(XlsText::FromBytes(XlsFile(FourCells())), expected);
  // A kept edition's stored name is read by its content as well.
  EXPECT_EQ(MyPreviewUtil::getExcelText(WriteXls(folder, "book.xls.d_3", FourCells())), expected);
}

TEST(XlsTextTest, KindsOfCells) {
  TXlsBook book;
  // Index 2 is the built-in date and time format 22; 3 and 4 lead to the custom formats 164 and
  // 165 defined on the next line.
  book.CellFormats = {0, 0, 22, 164, 165};
  book.Formats = {{164, "h:mm"}, {165, "0.0\"kg\""}};
  book.LastRow = 3;
  book.LastColumn = 5;
  // An RK value keeps two flags in its low bits: 2 marks an integer and 1 a division by 100. So
  // 1234 << 2 | 3 reads as 1234 / 100 = 12.34. Without flag 2 the remaining bits are the top of a
  // double, as with 0x3FE00000 for 0.5.
  auto rk = [](uint16_t row, uint16_t column, uint32_t value, uint16_t format) {
    return BiffRecord(0x027E, BiffCell(row, column, format) + Le32(value));
  };
  // A formula result that ends in FF FF is not a number, and its first byte gives the kind. For 0,
  // a string, the value itself follows in a record of its own, here "sum".
  std::string formulaString = BiffCell(1, 0, 0) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) +
                              std::string(6, '\0');
  std::string formulaBool = BiffCell(1, 1, 0) + std::string("\1\0\1\0\0\0\xFF\xFF", 8) +
                            std::string(6, '\0');
  // Kind 2 is an error whose code is in the third byte: 7 is #DIV/0!. In the boolean above, that
  // same byte holds the 1 for TRUE.
  std::string formulaError = BiffCell(1, 2, 0) + std::string("\2\0\x07\0\0\0\xFF\xFF", 8) +
                             std::string(6, '\0');
  book.Cells =
      rk(0, 0, 42u << 2 | 2, 0) +                 // the integer 42
      rk(0, 1, (1234u << 2) | 3, 0) +             // 12.34
      BiffRecord(0x00BD, BiffCell(0, 2, 3) + Le32(0x3FE00000) + Le16(4) + Le32(0x40F5F900) +
                             Le16(4)) + // MULRK: 0.5 as h:mm, 90000 as kg
      BiffRecord(0x0204, BiffCell(0, 4, 0) + BiffString("wide \xe9", true)) +
      BiffRecord(0x0006, formulaString) + BiffRecord(0x0207, BiffString("sum")) +
      BiffRecord(0x0006, formulaBool) + BiffRecord(0x0006, formulaError) +
      BiffRecord(0x0205, BiffCell(1, 3, 0) + std::string("\0\0", 2)) +
      BiffNumber(2, 0, 45000.5, 2) + BiffNumber(2, 1, 0.1 + 0.2);
  // Every row is filled up to five columns with <Excel_Empty>. The unit kg is not shown, and 0.1 +
  // 0.2 appears as 0.3 without its rounding error.
  EXPECT_EQ(XlsText::FromBytes(XlsFile(book)),
            "5<Excel_Row>42<Excel_Col>12.34<Excel_Col>12:00:00<Excel_Col>90000<Excel_Col>wide "
            "\xc3\xa9<Excel_Col>"
            "<Excel_Row>sum<Excel_Col>TRUE<Excel_Col>#DIV/0!<Excel_Col>FALSE<Excel_Col>"
            "<Excel_Empty><Excel_Col>"
            "<Excel_Row>2023-03-15 12:00:00<Excel_Col>0.3<Excel_Col><Excel_Empty><Excel_Col>"
            "<Excel_Empty><Excel_Col><Excel_Empty><Excel_Col>");
}

TEST(XlsTextTest, AtMostFiveColumnsAndThirtyRowsFromTheFirstUsedCell) {
  TXlsBook book;
  book.FirstRow = 39;
  book.LastRow = 100;
  book.FirstColumn = 1;
  book.LastColumn = 9;
  for (uint16_t r = 39; r < 100; ++r) {
    // The value encodes its place, so 3901 is row 39, column 1. The range holds 61 rows and 8
    // columns, of which rows 39 to 68 and columns 1 to 5 may appear.
    for (uint16_t c = 1; c < 9; ++c) book.Cells += BiffNumber(r, c, r * 100 + c);
  }
  std::string expected = "5";
  for (int r = 39; r < 69; ++r) {
    expected += "<Excel_Row>";
    for (int c = 1; c < 6; ++c) expected += std::to_string(r * 100 + c) + "<Excel_Col>";
  }
  EXPECT_EQ(XlsText::FromBytes(XlsFile(book)), expected);
}

TEST(XlsTextTest, SharedStringsRunOnIntoContinueRecords) {
  // One string of 10,000 characters: its first part 8-bit, the rest, after
  // the record's end, UTF-16; then a short string.
  const std::string longText(10000, 'x');
  std::string sst = Le32(2) + Le32(2) + Le16(10000) + std::string(1, '\0') + longText.substr(0, 8000);
  // A string that runs on starts the CONTINUE record with a new flags byte, here 1 for UTF-16,
  // which is not one of its characters.
  std::string continued = std::string(1, '\1') + Utf16(longText.substr(8000)) + BiffString("after");
  TXlsBook book;
  book.LastRow = 1;
  book.LastColumn = 2;
  // The first cell uses the string behind the long one, which is found only if all 10,000
  // characters were counted correctly across the record border.
  book.Cells = BiffSharedString(0, 0, 1) + BiffSharedString(0, 1, 0);
  std::string stream = XlsWorkbookStream(book);
  // The fixture's globals have no shared strings: put them before the EOF
  // of the globals and move the sheet's offset on by their size.
  const std::string records = BiffRecord(0x00FC, sst) + BiffRecord(0x003C, continued);
  // The end record is searched together with the worksheet's opening record, which pins down the
  // end of the globals.
  const size_t globalsEnd = stream.find(BiffRecord(0x000A, "") + BiffBof(0x0010));
  ASSERT_NE(globalsEnd, std::string::npos);
  stream.insert(globalsEnd, records);
  // Skips the four bytes of record type and length to reach the sheet offset. This field lies
  // before the inserted records, so its own place has not moved.
  const size_t offsetAt = stream.find(std::string("\x85\0", 2)) + 4;
  uint32_t offset = 0;
  for (int i = 3; i >= 0; --i) offset = offset << 8 | static_cast<unsigned char>(stream[offsetAt + i]);
  stream.replace(offsetAt, 4, Le32(offset + static_cast<uint32_t>(records.size())));
  const auto text = XlsText::FromBytes(OleFile({{"Workbook", stream}}));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "2<Excel_Row>after<Excel_Col>" + longText + "<Excel_Col>");
}

TEST(XlsTextTest, DatesCountInTheWorkbooksDateSystem) {
  TXlsBook book = FourCells();
  book.Date1904 = true;
  // The 1904 system counts from a day 1462 days later, so 43538 is the same date as 45000 in the
  // other tests.
  book.Cells = BiffNumber(0, 0, 43538, 1);
  book.LastColumn = 1;
  EXPECT_EQ(XlsText::FromBytes(XlsFile(book)), "1<Excel_Row>2023-03-15<Excel_Col>");
}

TEST(XlsTextTest, WhatIsNoWorkbookGivesTheEmptyText) {
  TTempFolder folder;
  const std::string other = folder / "other.xls";
  // A valid compound file, but without a Workbook stream.
  WriteFileText(other, OleFile({{"WordDocument", std::string(600, '\0')}}));
  const std::string broken = folder / "broken.xls";
  WriteFileText(broken, OleFile({{"Workbook", BiffBof(0x0005) + "\x85\0\xff\xff"}}));
  const std::string header = folder / "header.xls";
  // Only the compound file signature is right; zeros follow where the rest of the header should
  // be.
  WriteFileText(header, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'));
  for (const std::string &path : {other, broken, header, folder / "missing.xls"})
    EXPECT_EQ(MyPreviewUtil::getExcelText(path), std::string()) << path;
}

} // namespace
} // namespace vm
