#pragma once
// The text of the first page of a docx document and the first cells of the
// first sheet of an xlsx workbook, read from their zip package with libzip
// and streamed through expat: a part is read only as far as the first page
// or the shown cells need, and never past its bound, so what a preview
// keeps in memory stays small whatever the package holds. A package over a
// bound gives nothing, a package that is not a document (or workbook) of
// its kind gives the empty text.

#include <optional>
#include <string>
#include <string_view>

namespace vm {

class OoxmlText {
public:
  // Paragraphs of the body up to the first page break (an explicit page
  // break, the break last rendered by the word processor, or a paragraph
  // that starts a page), each ending in CR. Without a break the whole body,
  // up to kWordTextLimit.
  static std::optional<std::string> DocxFromFile(const std::string &FilePath);
  static std::optional<std::string> DocxFromBytes(std::string_view Bytes);

  // The spreadsheet text of the first sheet: up to 5 columns and 30 rows,
  // counted from the used range's first cell. A number whose cell format
  // shows a date or a time is written as that date or time.
  static std::optional<std::string> XlsxFromFile(const std::string &FilePath);
  static std::optional<std::string> XlsxFromBytes(std::string_view Bytes);

  // The text of one document.xml, and the spreadsheet text of one sheet
  // with the shared strings and styles parts ("" when there is none): the
  // same walks without the package around them.
  static std::string DocxBodyText(std::string_view DocumentXml);
  static std::optional<std::string> SheetText(std::string_view SheetXml,
                                              std::string_view SharedStringsXml,
                                              std::string_view StylesXml = {});
};

} // namespace vm
