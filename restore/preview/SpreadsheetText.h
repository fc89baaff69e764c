#pragma once
// What the workbook readers share: the spreadsheet text of a sheet's shown
// cells, and the text of a cell whose number format shows a date or time.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

inline constexpr int64_t kMaxSheetRows = 1048576;
inline constexpr int64_t kMaxSheetColumns = 16384;
// A cell's text is kept up to this many bytes (a cell holds at most 32,767
// characters).
inline constexpr size_t kExcelCellTextLimit = 32 * 1024;

struct TSheetCell {
  std::string Value;
  int64_t SharedIndex = -1; // a shared string still to look up
  int64_t Style = -1;       // the cell format of a number, -1 for other kinds
};

// The cells a sheet's text shows, gathered while the sheet is read: the
// used range as the sheet states it, or as the cells seen make it, and
// the cells of the window of 30 rows and 5 columns from its first cell.
// Rows and columns count from 1.
class TSheetCells {
public:
  // The used range a sheet states, its last row and column included.
  void StateUsedRange(int64_t FirstRow, int64_t FirstColumn, int64_t LastRow, int64_t LastColumn);
  bool IsStated() const { return Stated; }
  // A row below every row that can be shown (of a stated range only).
  bool IsPastShownRows(int64_t Row) const;
  // One cell seen, with or without a value; false once more cells than
  // kExcelMaxCellsVisited were seen: the reading ends there.
  bool Visit(int64_t Row, int64_t Column);
  // Past the visit bound without a stated range: no text can be given.
  bool IsOverBound() const { return OverBound; }
  bool IsShown(int64_t Row, int64_t Column) const;
  void Keep(int64_t Row, int64_t Column, TSheetCell Cell);

  // The window, row by row, every row as wide as the used range (at most
  // 5 columns, 30 rows); nullptr for a cell without a value. An empty
  // sheet is its first cell.
  std::vector<std::vector<TSheetCell *>> Shown();

private:
  struct TRange {
    int64_t FirstRow = 0, FirstColumn = 0, LastRow = 0, LastColumn = 0;
  };
  TRange Used;
  bool Valid = false, Stated = false, OverBound = false;
  size_t Visited = 0;
  std::map<std::pair<int64_t, int64_t>, TSheetCell> Values;
};

// The sheet text of the shown cells once their shared strings are looked
// up and their dates written.
std::string WriteSpreadsheetText(const std::vector<std::vector<TSheetCell *>> &Shown);

// The spreadsheet text: the column count, then per row "<Excel_Row>" and
// each cell's text followed by "<Excel_Col>"; an empty cell is
// "<Excel_Empty>". Every row holds the same count of cells; line ends in
// a cell become blanks.
std::string WriteSpreadsheetText(const std::vector<std::vector<std::string>> &Rows);

// The shared string indexes and the number cell formats that the shown
// cells need.
std::set<int64_t> SharedIndexesOf(const std::vector<std::vector<TSheetCell *>> &Shown);
std::set<int64_t> StylesOf(const std::vector<std::vector<TSheetCell *>> &Shown);

// A number format that shows a date or a time: the built-in formats 14 to
// 22 and 45 to 47, or a format code (its first section) made only of the
// letters y, m, d, h and s, AM/PM, separators, bracketed and quoted parts.
bool IsBuiltInDateFormat(int FormatId);
bool IsDateFormatCode(std::string_view FormatCode);

// The text of a date serial number: "yyyy-mm-dd" for a whole day,
// "hh:mm:ss" for a time of day alone, else both joined by a blank, to the
// nearest second. Excel's 1900 leap day is allowed for; with Date1904 the
// days count from 1904-01-01. A number outside the years 1 to 9999 (or
// no number) gives nothing.
std::string SpreadsheetDateText(double Serial, bool Date1904);
// Writes a number cell's value as its date when it is a date serial.
void ShowAsDate(TSheetCell &Cell, bool Date1904);

} // namespace vm
