/*
 * Gathers the top left window of a sheet while a workbook reader walks its cells, then writes it
 * as one line of text. For a cell the reader calls Visit, which counts it and may grow the used
 * range, then Keep, which stores it if it lies in the window. After the last cell, Shown gives
 * pointers into the store, through which shared strings are filled in and ShowAsDate rewrites date
 * numbers before WriteSpreadsheetText joins the values. The date functions hold no state: they
 * judge a number format or turn a serial number into text.
 */
#include "restore/preview/SpreadsheetText.h"

#include "foundation/MyDatetime.h"
#include "restore/preview/PreviewText.h"

#include "restore/preview/PreviewProducers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vm {

// The corners may come in either order. From here on Visit only counts cells and leaves the range
// as stated.
void TSheetCells::StateUsedRange(int64_t FirstRow, int64_t FirstColumn, int64_t LastRow,
                                 int64_t LastColumn) {
  Used = {std::min(FirstRow, LastRow), std::min(FirstColumn, LastColumn),
          std::max(FirstRow, LastRow), std::max(FirstColumn, LastColumn)};
  Valid = Stated = true;
}

bool TSheetCells::IsPastShownRows(int64_t Row) const {
  return Stated && Row > Used.FirstRow + kExcelMaxRows;
}

// The window depends on the first cell alone, not on the last row or column: from row 10, column 3
// it covers rows 10 to 39 and columns 3 to 7.
bool TSheetCells::IsShown(int64_t Row, int64_t Column) const {
  return Valid && Row >= Used.FirstRow && Row < Used.FirstRow + kExcelMaxRows &&
         Column >= Used.FirstColumn && Column < Used.FirstColumn + kExcelMaxColumns;
}

bool TSheetCells::Visit(int64_t Row, int64_t Column) {
  if (++Visited > kExcelMaxCellsVisited) {
    // With a stated range the window is already fixed, so the cells kept so far still make a text.
    // Without one, an unseen cell could still move the first cell, so no text can be given.
    OverBound = !Stated;
    return false;
  }
  if (Stated) return true;
  if (!Valid) {
    Used = {Row, Column, Row, Column};
    Valid = true;
    return true;
  }
  // With the first cell at row 10, a cell in row 5 moves the window from rows 10 to 39 up to rows
  // 5 to 34, and a kept cell in row 36 is dropped.
  const bool firstMoves = Row < Used.FirstRow || Column < Used.FirstColumn;
  Used.FirstRow = std::min(Used.FirstRow, Row);
  Used.FirstColumn = std::min(Used.FirstColumn, Column);
  Used.LastRow = std::max(Used.LastRow, Row);
  Used.LastColumn = std::max(Used.LastColumn, Column);
  // The first cell only moves up or left, so a cell outside the window
  // below and right of it now is never shown: keep only the window.
  if (firstMoves)
    std::erase_if(Values, [&](const auto &kept) { return !IsShown(kept.first.first, kept.first.second); });
  return true;
}

// Call Visit for the cell first, as the window may move to take it in. A cell with a shared index
// is kept though its Value is still empty, because its text is looked up later; a blank one only
// counts toward the used range. A second cell at the same place replaces the first.
void TSheetCells::Keep(int64_t Row, int64_t Column, TSheetCell Cell) {
  if (!IsShown(Row, Column) || (Cell.Value.empty() && Cell.SharedIndex < 0)) return;
  Values[{Row, Column}] = std::move(Cell);
}

// Call this after the last Visit: the pointers lead into Values, and a later Visit may erase cells
// they point to. A sheet without cells becomes a single empty one, written as
// "1<Excel_Row><Excel_Empty><Excel_Col>".
std::vector<std::vector<TSheetCell *>> TSheetCells::Shown() {
  if (!Valid) {
    Used = {1, 1, 1, 1};
    Valid = true;
  }
  const int64_t columns = std::min<int64_t>(Used.LastColumn - Used.FirstColumn + 1, kExcelMaxColumns);
  const int64_t rows = std::min<int64_t>(Used.LastRow - Used.FirstRow + 1, kExcelMaxRows);
  std::vector<std::vector<TSheetCell *>> shown(static_cast<size_t>(rows));
  for (int64_t r = 0; r < rows; ++r) {
    for (int64_t c = 0; c < columns; ++c) {
      const auto it = Values.find({Used.FirstRow + r, Used.FirstColumn + c});
      shown[static_cast<size_t>(r)].push_back(it == Values.end() ? nullptr : &it->second);
    }
  }
  return shown;
}

std::string WriteSpreadsheetText(const std::vector<std::vector<TSheetCell *>> &Shown) {
  std::vector<std::vector<std::string>> rows;
  for (const auto &row : Shown) {
    rows.emplace_back();
    for (const TSheetCell *cell : row) rows.back().push_back(cell == nullptr ? "" : cell->Value);
  }
  return WriteSpreadsheetText(rows);
}

// The set is ordered and free of duplicates, so a reader that must walk the string table from its
// start can stop at the largest index.
std::set<int64_t> SharedIndexesOf(const std::vector<std::vector<TSheetCell *>> &Shown) {
  std::set<int64_t> indexes;
  for (const auto &row : Shown) {
    for (const TSheetCell *cell : row) {
      if (cell != nullptr && cell->SharedIndex >= 0) indexes.insert(cell->SharedIndex);
    }
  }
  return indexes;
}

std::set<int64_t> StylesOf(const std::vector<std::vector<TSheetCell *>> &Shown) {
  std::set<int64_t> styles;
  for (const auto &row : Shown) {
    for (const TSheetCell *cell : row) {
      if (cell != nullptr && cell->Style >= 0) styles.insert(cell->Style);
    }
  }
  return styles;
}

void ShowAsDate(TSheetCell &Cell, bool Date1904) {
  double serial = 0;
  const std::string &value = Cell.Value;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), serial);
  // The whole value must parse as a number; an empty text or one with characters left over stays
  // as it is, and so does a serial outside the date range.
  if (error != std::errc() || end != value.data() + value.size()) return;
  std::string date = SpreadsheetDateText(serial, Date1904);
  if (!date.empty()) Cell.Value = std::move(date);
}

std::string WriteSpreadsheetText(const std::vector<std::vector<std::string>> &Rows) {
  // The column count is taken from the first row alone, so the rows must be equally wide. One row
  // holding A and an empty cell gives "2<Excel_Row>A<Excel_Col><Excel_Empty><Excel_Col>".
  std::string text = std::to_string(Rows.empty() ? 0 : Rows.front().size());
  for (const std::vector<std::string> &row : Rows) {
    text += "<Excel_Row>";
    for (const std::string &cell : row) {
      text += cell.empty() ? std::string("<Excel_Empty>") : PreviewOneLineField(cell);
      text += "<Excel_Col>";
    }
  }
  return text;
}

bool IsBuiltInDateFormat(int FormatId) {
  return (FormatId >= 14 && FormatId <= 22) || (FormatId >= 45 && FormatId <= 47);
}

// One character that belongs to no date format refuses the whole section, and at least one date
// letter must turn up: "yyyy-mm-dd" and "[h]:mm" pass, while "General" fails at its G.
bool IsDateFormatCode(std::string_view FormatCode) {
  const std::string_view section = FormatCode.substr(0, FormatCode.find(';'));
  bool anyLetter = false;
  for (size_t at = 0; at < section.size(); ++at) {
    const char c = section[at];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == '"') { // a quoted literal
      const size_t end = section.find('"', at + 1);
      if (end == std::string_view::npos) return false;
      at = end;
    } else if (c == '[') { // a colour, a locale, or elapsed hours [h]
      const size_t end = section.find(']', at + 1);
      if (end == std::string_view::npos) return false;
      const std::string_view inside = section.substr(at + 1, end - at - 1);
      // Only elapsed time such as [h] or [mm] counts as a date letter; a colour like [Red] is
      // skipped without deciding anything.
      if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos)
        anyLetter = true;
      at = end;
    } else if (c == '\\' || c == '_' || c == '*') { // an escaped, padded or repeated char
      // The character after the mark is skipped unread, so a letter shown literally does not count
      // as a date letter.
      ++at;
    } else if (section.substr(at, 5) == "AM/PM" || section.substr(at, 5) == "am/pm") {
      at += 4;
    } else if (section.substr(at, 3) == "A/P" || section.substr(at, 3) == "a/p") {
      at += 2;
    } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's') {
      anyLetter = true;
    } else if (std::string_view(" -/:.,0").find(c) == std::string_view::npos) {
      // "0" only counts after seconds (ss.000), which the letters before it
      // show; anything else (#, @, E, %, ?) is a number or a text format.
      return false;
    } else if (c == '0' && (at == 0 || (section[at - 1] != '.' && section[at - 1] != '0'))) {
      // "0.00" fails at its first zero, while in "ss.00" each zero follows a point or another
      // zero.
      return false;
    }
  }
  return anyLetter;
}

std::string SpreadsheetDateText(double Serial, bool Date1904) {
  if (!std::isfinite(Serial)) return {};
  // Taken before the serial is shifted below, since 0.5 becomes 1.5 and would no longer look like
  // a time alone.
  const bool timeAlone = Serial >= 0 && Serial < 1;
  if (Date1904) {
    // Day 0 of the 1904 system is day 1462 of the 1900 count, 1904-01-01.
    Serial += 1462;
  } else if (Serial < 60) {
    // TDateTime counts from 1899-12-30, so serial 1 must become 2 to give 1900-01-01. From 61,
    // which is 1900-03-01, both counts agree; 59 and 60 both give 1900-02-28.
    Serial += 1; // the 1900 leap day that never was
  }
  constexpr double kFirstDay = -693593; // 0001-01-01
  constexpr double kLastDay = 2958466;  // 10000-01-01
  if (Serial < kFirstDay || Serial >= kLastDay) return {};
  const double seconds = std::round(Serial * 86400.0);
  // Rounding can carry the last half second of 9999-12-31 into the year 10000, so the bound is
  // tested again.
  if (seconds / 86400.0 >= kLastDay) return {};
  const TDateParts p = TDateTime(seconds / 86400.0).Decode();
  // Both sides are whole seconds by now, so the comparison is exact and a serial a fraction of a
  // second off midnight counts as a whole day.
  const bool timeOfDay = seconds != std::floor(seconds / 86400.0) * 86400.0;
  char text[40];
  if (!timeOfDay) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
  } else if (timeAlone) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", p.Hour, p.Minute, p.Second);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day,
                  p.Hour, p.Minute, p.Second);
  }
  return text;
}

} // namespace vm
