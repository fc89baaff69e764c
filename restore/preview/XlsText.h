#pragma once
// The first cells of the first worksheet of an Excel 97-2003 workbook: the
// BIFF8 records of its "Workbook" stream, read from the compound file with
// libgsf. The records are read one at a time and only the shown cells,
// their shared strings and their formats are kept, so a preview's memory
// stays small whatever the workbook holds. A file that is no such workbook
// gives the empty text; one over a bound gives nothing.

#include <optional>
#include <string>
#include <string_view>

namespace vm {

class XlsText {
public:
  // The spreadsheet text of the first worksheet: up to 5 columns and 30
  // rows from the first cell of its used range; a number whose cell format
  // shows a date or a time is written as that date or time.
  static std::optional<std::string> FromFile(const std::string &FilePath);
  static std::optional<std::string> FromBytes(std::string_view Bytes);
};

} // namespace vm
