#pragma once
// Excel 97-2003 workbooks (BIFF8 records in a compound file) written byte
// by byte for tests: a globals part with its formats, cell formats and
// shared strings, and one worksheet of cells.

#include "tests/restore/preview/OleFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace vm::test {

inline std::string BiffRecord(uint16_t type, const std::string &payload) {
  return Le16(type) + Le16(static_cast<uint32_t>(payload.size())) + payload;
}

// A short string: 16-bit count, a flags byte (1: UTF-16), the characters.
inline std::string BiffString(const std::string &latin1, bool wide = false) {
  return Le16(static_cast<uint32_t>(latin1.size())) + std::string(1, wide ? '\1' : '\0') +
         (wide ? Utf16(latin1) : latin1);
}

inline std::string BiffCell(uint16_t row, uint16_t column, uint16_t format) {
  return Le16(row) + Le16(column) + Le16(format);
}

inline std::string BiffNumber(uint16_t row, uint16_t column, double value, uint16_t format = 0) {
  std::string bits(8, '\0');
  std::memcpy(bits.data(), &value, 8);
  return BiffRecord(0x0203, BiffCell(row, column, format) + bits);
}

inline std::string BiffSharedString(uint16_t row, uint16_t column, uint32_t index) {
  return BiffRecord(0x00FD, BiffCell(row, column, 0) + Le32(index));
}

inline std::string BiffBlank(uint16_t row, uint16_t column) {
  return BiffRecord(0x0201, BiffCell(row, column, 0));
}

struct TXlsBook {
  std::vector<std::string> SharedStrings;
  // Custom number formats (id, code) and the cell formats' number formats.
  std::vector<std::pair<uint16_t, std::string>> Formats;
  std::vector<uint16_t> CellFormats = {0};
  bool Date1904 = false;
  // The worksheet: its used range (rows and columns from 0, last ones
  // past the end) and its cell records.
  uint32_t FirstRow = 0, LastRow = 0;
  uint16_t FirstColumn = 0, LastColumn = 0;
  std::string Cells;
  bool Wide = false; // the shared strings as UTF-16
};

inline std::string BiffBof(uint16_t kind) {
  return BiffRecord(0x0809, Le16(0x0600) + Le16(kind) + Le16(0x0DBB) + Le16(0x07CC) +
                                std::string(8, '\0'));
}

// The Workbook stream.
inline std::string XlsWorkbookStream(const TXlsBook &book) {
  std::string globals = BiffBof(0x0005);
  if (book.Date1904) globals += BiffRecord(0x0022, Le16(1));
  for (const auto &[id, code] : book.Formats)
    globals += BiffRecord(0x041E, Le16(id) + BiffString(code));
  for (const uint16_t format : book.CellFormats)
    globals += BiffRecord(0x00E0, Le16(0) + Le16(format) + std::string(16, '\0'));
  const size_t sheetAt = globals.size() + 4; // where the sheet's offset goes
  globals += BiffRecord(0x0085, Le32(0) + std::string(2, '\0') + "\x06" + std::string(1, '\0') +
                                    "Sheet1");
  if (!book.SharedStrings.empty()) {
    std::string sst = Le32(static_cast<uint32_t>(book.SharedStrings.size())) +
                      Le32(static_cast<uint32_t>(book.SharedStrings.size()));
    // Records of at most 8,224 bytes: a string that does not fit starts
    // the next CONTINUE record.
    uint16_t type = 0x00FC;
    for (const std::string &s : book.SharedStrings) {
      const std::string item = BiffString(s, book.Wide);
      if (sst.size() + item.size() > 8224) {
        globals += BiffRecord(type, sst);
        type = 0x003C;
        sst.clear();
      }
      sst += item;
    }
    globals += BiffRecord(type, sst);
  }
  globals += BiffRecord(0x000A, "");
  const std::string offset = Le32(static_cast<uint32_t>(globals.size()));
  globals.replace(sheetAt, 4, offset);
  std::string sheet = BiffBof(0x0010);
  sheet += BiffRecord(0x0200, Le32(book.FirstRow) + Le32(book.LastRow) + Le16(book.FirstColumn) +
                                  Le16(book.LastColumn) + Le16(0));
  sheet += book.Cells;
  sheet += BiffRecord(0x000A, "");
  return globals + sheet;
}

inline std::string XlsFile(const TXlsBook &book) {
  return OleFile({{"Workbook", XlsWorkbookStream(book)}});
}

} // namespace vm::test
