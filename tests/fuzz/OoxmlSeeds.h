/*
 * Builds small well-formed Office XML strings and packs them into zips. The part functions give
 * XML alone, and the package functions put one such part beside the fixed parts that lead to it.
 * The sheets, shared strings and styles refer to each other by position, so a change to one of
 * them has to be carried into the others.
 */
#pragma once
// The docx and xlsx parts and packages the document and workbook targets
// start from. A package is a zip; its parts are also given alone, so the
// XML walks are reached without the package around them.

#include "tests/restore/preview/ArchiveFixture.h"

#include <string>
#include <vector>

namespace vm::fuzz {

// The body is put in unescaped, so it must be well-formed and use only the w prefix declared here.
inline std::string DocxSeedXml(const std::string &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "<w:sectPr/></w:body></w:document>";
}

// The three parts differ in how they break and nest text. The first has an explicit page break
// between two runs, the second a break before its first paragraph and a rendered break at its end.
// The third holds a hyperlink inside a table cell, then deleted text and a field instruction.
inline std::vector<std::string> DocxSeedParts() {
  const std::string run = "<w:r><w:t xml:space=\"preserve\">One two</w:t></w:r>";
  return {
      DocxSeedXml("<w:p>" + run + "</w:p><w:p><w:r><w:br w:type=\"page\"/></w:r>" + run +
                  "</w:p>"),
      DocxSeedXml("<w:p><w:pPr><w:pageBreakBefore/></w:pPr>" + run + "</w:p><w:p>" + run +
                  "<w:r><w:tab/><w:br/><w:lastRenderedPageBreak/></w:r></w:p>"),
      DocxSeedXml("<w:tbl><w:tr><w:tc><w:p><w:hyperlink>" + run +
                  "</w:hyperlink></w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:delText>x</w:delText>"
                  "<w:instrText>PAGE</w:instrText></w:r></w:p>"),
  };
}

inline std::string XlsxSeedSheet(const std::string &dimension, const std::string &rows) {
  return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<dimension ref=\"" +
         dimension + "\"/><sheetData>" + rows + "</sheetData></worksheet>";
}

// Cells of type "s" hold a zero-based index into this list: 0 is "first", and 1 is "rich text",
// which is split over two runs that have to be joined.
inline const std::string &XlsxSeedStrings() {
  static const std::string strings =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>first</t>"
      "</si><si><r><t>rich</t></r><r><t> text</t></r></si></sst>";
  return strings;
}

// The first sheet leaves out B1 and A2, so a column must come from the cell reference and not from
// counting cells. Its C1 has s="1", the second cell format in the package's styles, which shows
// 45000.5 as a date and time at noon. The second sheet starts at B40, away from the top left
// corner.
inline std::vector<std::string> XlsxSeedSheets() {
  return {
      XlsxSeedSheet("A1:C2", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" s=\"1\"><v>45000.5</v>"
                             "</c></row><row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>in</t>"
                             "</is></c><c r=\"C2\" t=\"b\"><v>1</v></c></row>"),
      XlsxSeedSheet("B40:D41", "<row r=\"40\"><c r=\"B40\" t=\"s\"><v>1</v></c></row><row "
                               "r=\"41\"><c r=\"D41\" t=\"str\"><v>x</v></c></row>"),
  };
}

inline std::string DocxSeedPackage(const std::string &documentXml) {
  using namespace test;
  return ArchiveBytes(TArchiveFormat::Zip,
                      {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", documentXml}});
}

// The sheet is reached in steps: the workbook names rId1, the relationships turn rId1 into
// worksheets/sheet1.xml, and that target is relative to xl/. If the id or the path is changed in
// one place only, the sheet can no longer be found through them.
inline std::string XlsxSeedPackage(const std::string &sheetXml) {
  using namespace test;
  return ArchiveBytes(
      TArchiveFormat::Zip,
      {{"[Content_Types].xml", "<Types/>"},
       {"xl/workbook.xml",
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
       {"xl/worksheets/sheet1.xml", sheetXml},
       {"xl/sharedStrings.xml", XlsxSeedStrings()},
       {"xl/styles.xml",
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd h:mm\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>"}});
}

} // namespace vm::fuzz
