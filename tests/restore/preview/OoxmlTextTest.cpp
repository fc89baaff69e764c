/*
 * Checks the preview text taken from docx and xlsx packages, with small builders that put XML
 * parts together from fragments. The fragments either go straight to DocxBodyText and SheetText or
 * are zipped into a temporary folder and read back by path or as bytes. Package reads have three
 * outcomes to tell apart: text, an empty text for input that is no such document, and nullopt for
 * input that is refused, such as a part over kOoxmlPartLimit. Sheet text starts with the column
 * count, then has <Excel_Row> before each row and <Excel_Col> after each cell.
 */
#include "restore/preview/OoxmlText.h"
#include "restore/preview/PreviewProducers.h"
#include "restore/preview/SpreadsheetText.h"

#include "tests/restore/preview/ZipFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vm {
namespace {

using namespace vm::test;

const std::string kWordNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
// The r prefix is declared for the r:id attributes, which tie a workbook's sheets to its
// relationships.
const std::string kSheetNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                             "relationships\"";

// The body goes in unescaped, so callers can pass markup as well as character references such as
// &#13;. The closing w:sectPr holds no text and must add nothing to the result.
std::string DocumentXml(const std::string &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document " + kWordNs +
         "><w:body>" + body + "<w:sectPr/></w:body></w:document>";
}

// Properties come before the runs, so a w:pageBreakBefore is met before the paragraph's text.
// Without properties the w:pPr element is left out altogether.
std::string P(const std::string &runs, const std::string &properties = "") {
  return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + runs +
         "</w:p>";
}

// The xml:space attribute marks blanks as significant, which matters for a run that is a single
// blank.
std::string R(const std::string &text) {
  return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// Gives the bytes of a written package, so that the path and the in-memory entry points can be
// compared on the same archive.
std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The content types part is a stub without entries, so the document part has to be found by its
// name, word/document.xml.
std::string Docx(const TTempFolder &folder, const std::string &name, const std::string &xml) {
  const std::string path = folder / name;
  WriteZip(path, {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", xml}});
  return path;
}

TEST(OoxmlTextTest, DocxFirstPageEndsAtTheFirstPageBreak) {
  struct Row {
    std::string Name, Body, Expected;
  };
  // A paragraph ends in \r, even an empty one, and a break inside a paragraph still closes it:
  // One, then Two with a break, gives "One\rTwo\r". A paragraph whose break comes before any text
  // adds nothing, so the result is "One\r" and not "One\r\r". A page start on the first paragraph
  // cuts nothing, as no text precedes it.
  const std::vector<Row> rows = {
      {"no break: the whole body", P(R("One")) + P(R("Two")) + P(""), "One\rTwo\r\r"},
      {"explicit page break",
       P(R("One")) + P(R("Two") + "<w:r><w:br w:type=\"page\"/></w:r>" + R("Three")) +
           P(R("Four")),
       "One\rTwo\r"},
      {"page break alone in its paragraph",
       P(R("One")) + P("<w:r><w:br w:type=\"page\"/></w:r>") + P(R("Two")), "One\r"},
      {"last rendered page break",
       P(R("One")) + P("<w:r><w:lastRenderedPageBreak/><w:t>Two</w:t></w:r>"), "One\r"},
      {"paragraph that starts a page",
       P(R("One")) + P(R("Two"), "<w:pageBreakBefore/>") + P(R("Three")), "One\r"},
      {"page start switched off",
       P(R("One")) + P(R("Two"), "<w:pageBreakBefore w:val=\"0\"/>"), "One\rTwo\r"},
      {"page start on the first paragraph", P(R("One"), "<w:pageBreakBefore/>") + P(R("Two")),
       "One\rTwo\r"},
      {"tabs, line breaks and blanks",
       P(R("a") + "<w:r><w:tab/></w:r>" + R(" ") + "<w:r><w:br/></w:r>" + R("b")),
       "a\t \rb\r"},
      {"runs inside links and tables",
       P("<w:hyperlink>" + R("link") + "</w:hyperlink>") +
           "<w:tbl><w:tr><w:tc>" + P(R("cell")) + "</w:tc></w:tr></w:tbl>",
       "link\rcell\r"},
      {"deleted text and field codes are left out",
       P("<w:r><w:delText>gone</w:delText></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>" +
         R("kept")),
       "kept\r"},
      {"line ends inside a text become blanks", P(R("x&#13;&#10;y")), "x  y\r"},
      {"an empty body", "", ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(OoxmlText::DocxBodyText(DocumentXml(r.Body)), r.Expected);
  }
}

TEST(OoxmlTextTest, WordTextIsToldByThePackageNotTheName) {
  TTempFolder folder;
  const std::string docx = Docx(folder, "letter.docx.d_2", DocumentXml(P(R("Hello"))));
  // The name ends in .d_2, so the extension cannot be what selects the reader.
  EXPECT_EQ(MyPreviewUtil::getWordText(docx), "Hello\r");
  EXPECT_EQ(OoxmlText::DocxFromBytes(ReadBytes(docx)), "Hello\r");

  // An older binary document, a zip that is no document, a broken part.
  const std::string doc = folder / "old.doc";
  // A valid ZIP without word/document.xml, to be told apart from a file that is no ZIP at all.
  WriteZip(folder / "other.docx", {{"a.txt", "a"}});
  const std::string broken = Docx(folder, "broken.docx", "<w:document><w:body><w:p>");
  // The eight bytes are the compound file signature that old Word files start with. The temporary
  // stream closes at the end of the statement, before the file is read.
  std::ofstream(doc, std::ios::binary) << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)
                                       << std::string(1000, '\0');
  for (const std::string &path : {doc, folder / "other.docx", broken, folder / "missing.docx"}) {
    // Comparing with a string requires a value that is present and empty; nullopt would fail here.
    EXPECT_EQ(MyPreviewUtil::getWordText(path), std::string()) << path;
  }
  // Starts with a ZIP local header signature but has no archive behind it.
  EXPECT_EQ(OoxmlText::DocxFromBytes("PK\3\4 not really"), std::string());
}

TEST(OoxmlTextTest, DocxPartOverTheBoundGivesNothing) {
  TTempFolder folder;
  // As many blanks as the limit go in front of the body. With the markup around them the part is
  // longer than the bound, although its text is just x.
  std::string xml = DocumentXml(P(R("x")));
  xml.insert(xml.find("<w:body>"), static_cast<size_t>(kOoxmlPartLimit), ' ');
  const std::string path = Docx(folder, "big.docx", xml);
  EXPECT_EQ(MyPreviewUtil::getWordText(path), std::nullopt);
  EXPECT_EQ(OoxmlText::DocxFromBytes(ReadBytes(path)), std::nullopt);
}

TEST(OoxmlTextTest, DocxWhoseStatedSizeLiesIsReadOnlyUpToTheBound) {
  TTempFolder folder;
  std::string xml = DocumentXml(P(R("x")));
  xml.insert(xml.find("<w:body>"), static_cast<size_t>(kOoxmlPartLimit), ' ');
  std::string zip = ReadBytes(Docx(folder, "big.docx", xml));
  // Both headers of the part now claim 100 unpacked bytes.
  auto patch = [&](const std::string &signature, size_t sizeAt) {
    // Patches each place where the signature occurs, so the headers of the content types part
    // change too. The size is a 4-byte little-endian field: 100, 0, 0, 0. The search resumes 4
    // bytes on, past the signature just found.
    for (size_t at = zip.find(signature); at != std::string::npos;
         at = zip.find(signature, at + 4)) {
      for (int i = 0; i < 4; ++i) zip[at + sizeAt + i] = static_cast<char>(i == 0 ? 100 : 0);
    }
  };
  // The unpacked size lies at offset 24 of a central directory header and at offset 22 of a local
  // one. Both are changed so that the two agree on the false value.
  patch(std::string("PK\1\2", 4), 24);
  patch(std::string("PK\3\4", 4), 22);
  const auto text = OoxmlText::DocxFromBytes(zip);
  // Refusing the package and giving an empty text are both accepted; what must not come back is
  // text from a part that lies about its size.
  EXPECT_TRUE(!text.has_value() || text->empty());
}

TEST(OoxmlTextTest, DocxNestedDeeperThanAnyDocumentGivesNothing) {
  // The depth counts only the w:sdt wrappers; w:document and w:body come on top. The paragraph
  // before them shows how much text survives when the nesting goes too deep.
  auto nested = [](int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "<w:sdt>";
      close += "</w:sdt>";
    }
    return DocumentXml(P(R("first")) + open + P(R("deep")) + close);
  };
  TTempFolder folder;
  // Three outcomes by depth: 60 levels are read in full, at 100 the text before the nesting is
  // kept and the deep paragraph is lost, and at 100000 there is no result at all.
  EXPECT_EQ(MyPreviewUtil::getWordText(Docx(folder, "fine.docx", nested(60))), "first\rdeep\r");
  EXPECT_EQ(MyPreviewUtil::getWordText(Docx(folder, "deep.docx", nested(100))), "first\r");
  EXPECT_EQ(MyPreviewUtil::getWordText(Docx(folder, "deeper.docx", nested(100000))),
            std::nullopt);
}

TEST(OoxmlTextTest, DocxTextIsCutAtItsLimit) {
  std::string body;
  const std::string word(1000, 'w');
  // Runs until the words alone hold at least 10000 characters more than the limit, not counting
  // the \r after each paragraph, so the cut is sure to be reached.
  for (size_t i = 0; i * word.size() < kWordTextLimit + 10000; ++i) body += P(R(word));
  const std::string text = OoxmlText::DocxBodyText(DocumentXml(body));
  // The size must match exactly: the cut may fall inside a word and does not wait for the end of a
  // paragraph.
  EXPECT_EQ(text.size(), kWordTextLimit);
}

// ---- workbooks ----------------------------------------------------------------------------

std::string SheetXml(const std::string &dimension, const std::string &rows) {
  // An empty dimension leaves the element out, and the reader then has to work out the used range
  // from the cells themselves.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet " + kSheetNs + ">" +
         (dimension.empty() ? "" : "<dimension ref=\"" + dimension + "\"/>") + "<sheetData>" +
         rows + "</sheetData></worksheet>";
}

// Inline text sits in is/t, while the other kinds use v. With type "s" the value is an index into
// the shared strings, not the text itself.
std::string Cell(const std::string &ref, const std::string &value, const std::string &type = "") {
  if (type == "inlineStr")
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
  return "<c r=\"" + ref + "\"" + (type.empty() ? "" : " t=\"" + type + "\"") + "><v>" + value +
         "</v></c>";
}

// Column letters have no zero digit, hence the 1 taken off before each division. For 28, 27 % 26 =
// 1 gives B and 27 / 26 = 1 goes on to give A, so the name is AB; 26 gives Z and stops.
std::string ColumnName(int column) {
  std::string name;
  for (; column > 0; column = (column - 1) / 26) name.insert(name.begin(), 'A' + (column - 1) % 26);
  return name;
}

// Rows first..first+rowCount-1 and columns firstColumn.. of numbers r*100+c.
std::string NumberRows(int first, int rowCount, int firstColumn, int columnCount) {
  // The value tells where a cell came from: C2 holds 203. A shifted window therefore shows up as
  // wrong numbers.
  std::string rows;
  for (int r = first; r < first + rowCount; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = firstColumn; c < firstColumn + columnCount; ++c)
      rows += Cell(ColumnName(c) + std::to_string(r), std::to_string(r * 100 + c));
    rows += "</row>";
  }
  return rows;
}

// Takes the same arguments as NumberRows but describes the part that is shown, so 8 x 50 cells are
// compared with 30 rows of 5. For (3, 1, 3, 1) it gives "1<Excel_Row>303<Excel_Col>".
std::string ExpectedNumbers(int first, int rowCount, int firstColumn, int columnCount) {
  std::string text = std::to_string(columnCount);
  for (int r = first; r < first + rowCount; ++r) {
    text += "<Excel_Row>";
    for (int c = firstColumn; c < firstColumn + columnCount; ++c)
      text += std::to_string(r * 100 + c) + "<Excel_Col>";
  }
  return text;
}

TEST(OoxmlTextTest, SheetShowsAtMostFiveColumnsAndThirtyRowsFromItsFirstUsedCell) {
  struct Row {
    std::string Name, Xml, Expected;
  };
  // The first used cell is the smallest row and the smallest column, which need not belong to one
  // cell. A stated dimension and a computed one must give the same window, and an unreadable one
  // is computed. Cells without a value and cells missing from the XML both show as <Excel_Empty>,
  // and an empty sheet still has one cell. Cells and rows without a reference take the next
  // position.
  const std::vector<Row> rows = {
      {"8 x 50 stated", SheetXml("A1:H50", NumberRows(1, 50, 1, 8)), ExpectedNumbers(1, 30, 1, 5)},
      {"8 x 50 computed", SheetXml("", NumberRows(1, 50, 1, 8)), ExpectedNumbers(1, 30, 1, 5)},
      {"from row 40 stated", SheetXml("B40:C41", NumberRows(40, 2, 2, 2)),
       ExpectedNumbers(40, 2, 2, 2)},
      {"from row 40 computed", SheetXml("", NumberRows(40, 2, 2, 2)), ExpectedNumbers(40, 2, 2, 2)},
      {"rows out of order move the first cell", SheetXml("", NumberRows(100, 1, 1, 8) +
                                                             NumberRows(5, 1, 3, 1) +
                                                             NumberRows(6, 1, 2, 1)),
       [] {
         // Row 5 holds just C5 and row 6 just B6, but row 100 starts in column A, so the window is
         // A5 to E34. The numbers of row 100 lie below it and do not appear.
         std::string text = "5<Excel_Row><Excel_Empty><Excel_Col><Excel_Empty><Excel_Col>503"
                            "<Excel_Col><Excel_Empty><Excel_Col><Excel_Empty><Excel_Col>"
                            "<Excel_Row><Excel_Empty><Excel_Col>602<Excel_Col>";
         text += "<Excel_Empty><Excel_Col><Excel_Empty><Excel_Col><Excel_Empty><Excel_Col>";
         // Rows 7 to 34 are empty but still shown: 2 + 28 = 30 rows, since the used range runs on
         // to row 100.
         for (int r = 0; r < 28; ++r) {
           text += "<Excel_Row>";
           for (int c = 0; c < 5; ++c) text += "<Excel_Empty><Excel_Col>";
         }
         return text;
       }()},
      {"a broken dimension is computed", SheetXml("nonsense", NumberRows(3, 1, 3, 1)),
       ExpectedNumbers(3, 1, 3, 1)},
      {"an empty sheet is its first cell", SheetXml("A1", ""),
       "1<Excel_Row><Excel_Empty><Excel_Col>"},
      {"an empty sheet without dimension", SheetXml("", ""),
       "1<Excel_Row><Excel_Empty><Excel_Col>"},
      {"gaps are empty cells",
       SheetXml("A1:C2", "<row r=\"1\">" + Cell("A1", "1") + Cell("C1", "3") +
                             "</row><row r=\"2\"><c r=\"B2\"/></row>"),
       "3<Excel_Row>1<Excel_Col><Excel_Empty><Excel_Col>3<Excel_Col>"
       "<Excel_Row><Excel_Empty><Excel_Col><Excel_Empty><Excel_Col><Excel_Empty><Excel_Col>"},
      {"cells without reference follow the one before",
       SheetXml("", "<row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row>"),
       "2<Excel_Row>1<Excel_Col>2<Excel_Col><Excel_Row>3<Excel_Col><Excel_Empty><Excel_Col>"},
      {"kinds of values and line ends",
       SheetXml("A1:E1", "<row r=\"1\">" + Cell("A1", "in&#13;&#10;line", "inlineStr") +
                             Cell("B1", "1", "b") + Cell("C1", "0", "b") +
                             Cell("D1", "formula text", "str") + Cell("E1", "#DIV/0!", "e") +
                             "</row>"),
       "5<Excel_Row>in  line<Excel_Col>TRUE<Excel_Col>FALSE<Excel_Col>formula "
       "text<Excel_Col>#DIV/0!<Excel_Col>"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.Name);
    // The empty second argument stands for a workbook without shared strings.
    EXPECT_EQ(OoxmlText::SheetText(r.Xml, ""), r.Expected);
  }
}

TEST(OoxmlTextTest, SharedStringsAreLookedUpWithTheirRuns) {
  // Index 1 is made of two runs that are joined to "rich text". The phonetic text in rPh belongs
  // to the same item but must stay out.
  const std::string strings =
      "<sst " + kSheetNs + " count=\"3\"><si><t>plain</t></si>"
      "<si><r><t>rich </t></r><r><rPr><b/></rPr><t>text</t></r><rPh><t>kana</t></rPh></si>"
      "<si><t>third</t></si></sst>";
  // C1 asks for index 7 of a table of three and D1 for an index that is no number; both become
  // empty cells and the row goes on.
  const std::string sheet =
      SheetXml("A1:D1", "<row r=\"1\">" + Cell("A1", "1", "s") + Cell("B1", "0", "s") +
                            Cell("C1", "7", "s") + Cell("D1", "x", "s") + "</row>");
  EXPECT_EQ(OoxmlText::SheetText(sheet, strings),
            "4<Excel_Row>rich text<Excel_Col>plain<Excel_Col><Excel_Empty><Excel_Col>"
            "<Excel_Empty><Excel_Col>");
}

TEST(OoxmlTextTest, NumbersInDateFormatsShowAsDatesAndOtherNumbersKeepTheirDigits) {
  // A cell's s attribute is a position in cellXfs, not a format id: s=2 leads to id 164 and s=4 to
  // id 21. Format 165 has the letters d, y and s only inside quotes, so it remains a number
  // format.
  const std::string styles =
      "<styleSheet " + kSheetNs + "><numFmts count=\"3\">"
      "<numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\\ hh:mm\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot;days&quot;\"/>"
      "<numFmt numFmtId=\"166\" formatCode=\"[$-409]d\\ mmmm\\ yyyy;@\"/></numFmts>"
      "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
      "<xf numFmtId=\"165\"/><xf numFmtId=\"21\"/><xf numFmtId=\"166\"/></cellXfs></styleSheet>";
  auto cell = [](const std::string &ref, const std::string &style, const std::string &value) {
    return "<c r=\"" + ref + "\" s=\"" + style + "\"><v>" + value + "</v></c>";
  };
  // In the second row, A2 has the general format, C2 is text despite its date style, D2 does not
  // parse as a number and E2 names style 9 where there are six. These keep their content as
  // written; B2 is a true date, serial 1.
  const std::string sheet =
      SheetXml("A1:E2", "<row r=\"1\">" + cell("A1", "1", "45000") + cell("B1", "2", "45000.75") +
                            cell("C1", "4", "0.5") + cell("D1", "5", "45000") +
                            cell("E1", "3", "45000") + "</row><row r=\"2\">" +
                            cell("A2", "0", "45000.25") + cell("B2", "1", "1") +
                            "<c r=\"C2\" s=\"1\" t=\"str\"><v>45000</v></c>" +
                            cell("D2", "1", "not a number") + cell("E2", "9", "45000") + "</row>");
  EXPECT_EQ(OoxmlText::SheetText(sheet, "", styles),
            "5<Excel_Row>2023-03-15<Excel_Col>2023-03-15 18:00:00<Excel_Col>12:00:00<Excel_Col>"
            "2023-03-15<Excel_Col>45000<Excel_Col>"
            "<Excel_Row>45000.25<Excel_Col>1900-01-01<Excel_Col>45000<Excel_Col>not a "
            "number<Excel_Col>45000<Excel_Col>");
  // Without the styles part every number keeps its digits.
  EXPECT_EQ(OoxmlText::SheetText(sheet, "", "").value().substr(0, 30),
            "5<Excel_Row>45000<Excel_Col>45");
}

TEST(OoxmlTextTest, DateSerialsAndFormatCodes) {
  struct Row {
    double Serial;
    bool Date1904;
    std::string Text;
  };
  // Serials below 1 show a time only, whole ones a date only. The 1900 count includes a 29
  // February 1900 that never was, so 59 is 28 February and 61 is 1 March. The 1904 system starts
  // 1462 days later: 45000 - 1462 = 43538 is the same day. A fraction of .99999999 is under a
  // millisecond from midnight and rounds up to the next day. Serials outside the range give an
  // empty text.
  const std::vector<Row> serials = {
      {45000, false, "2023-03-15"},     {45000.5, false, "2023-03-15 12:00:00"},
      {0.75, false, "18:00:00"},        {61, false, "1900-03-01"},
      {59, false, "1900-02-28"},        {1, false, "1900-01-01"},
      {0, true, "1904-01-01"},          {43538, true, "2023-03-15"},
      {45000.99999999, false, "2023-03-16"},
      {-700000, false, ""},             {3000000, false, ""},
  };
  for (const Row &r : serials) {
    SCOPED_TRACE(r.Serial);
    EXPECT_EQ(SpreadsheetDateText(r.Serial, r.Date1904), r.Text);
  }
  // Brackets, quotes and backslashes are the hard part: [h] counts as hours, while a locale tag
  // like [$-409] or the quoted "at" must not hide the date letters around it.
  for (const char *date : {"yyyy-mm-dd", "d/m/yy h:mm", "[h]:mm:ss", "mmm d, yyyy \"at\" h AM/PM",
                           "[$-409]dddd, mmmm dd, yyyy;@", "hh:mm:ss.000", "yyyy\\-mm"})
    EXPECT_TRUE(IsDateFormatCode(date)) << date;
  // Near misses: the E of an exponent and a quoted "yy" are not date letters, and an empty code is
  // no date either.
  for (const char *number : {"General", "0.00", "#,##0", "0%", "@", "0.00E+00", "\"yy\"0", ""})
    EXPECT_FALSE(IsDateFormatCode(number)) << number;
  // The ids checked lie at and around the edges of two ranges, 14 to 22 and 45 to 47. Id 164 is a
  // custom format, which can be judged only by its code.
  for (const int id : {14, 17, 22, 45, 47}) EXPECT_TRUE(IsBuiltInDateFormat(id)) << id;
  for (const int id : {0, 2, 13, 23, 44, 48, 164}) EXPECT_FALSE(IsBuiltInDateFormat(id)) << id;
}

// The parts of a test workbook. Sheets pairs a part name with its XML; for the other members an
// empty text means that the package lacks the part.
struct Workbook {
  std::string WorkbookXml, RelsXml;
  std::vector<std::pair<std::string, std::string>> Sheets;
  std::string SharedStrings;
  std::string Styles;
};

std::string WriteWorkbook(const TTempFolder &folder, const std::string &name, const Workbook &w) {
  ZipEntries entries = {{"[Content_Types].xml", "<Types/>"}};
  if (!w.WorkbookXml.empty()) entries.push_back({"xl/workbook.xml", w.WorkbookXml});
  if (!w.RelsXml.empty()) entries.push_back({"xl/_rels/workbook.xml.rels", w.RelsXml});
  for (const auto &sheet : w.Sheets) entries.push_back(sheet);
  if (!w.SharedStrings.empty()) entries.push_back({"xl/sharedStrings.xml", w.SharedStrings});
  if (!w.Styles.empty()) entries.push_back({"xl/styles.xml", w.Styles});
  const std::string path = folder / name;
  WriteZip(path, entries);
  return path;
}

TEST(OoxmlTextTest, FirstSheetIsTheWorkbooksFirstThroughItsRelationship) {
  TTempFolder folder;
  Workbook book;
  // Front comes first in the list although its sheetId is higher and its part is written second,
  // so the order of the list has to decide. The way goes from rId7 to /xl/worksheets/front.xml and
  // from there to shared string 1, "front". That target is absolute, whereas the other one is
  // relative to the xl folder.
  book.WorkbookXml = "<workbook " + kSheetNs +
                     "><sheets><sheet name=\"Front\" sheetId=\"2\" r:id=\"rId7\"/>"
                     "<sheet name=\"Back\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  book.RelsXml = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                 "relationships\"><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                 "<Relationship Id=\"rId7\" Target=\"/xl/worksheets/front.xml\"/></Relationships>";
  auto oneCell = [](const std::string &index) {
    return SheetXml("A1", "<row r=\"1\">" + Cell("A1", index, "s") + "</row>");
  };
  book.Sheets = {{"xl/worksheets/sheet1.xml", oneCell("0")},
                 {"xl/worksheets/front.xml", oneCell("1")}};
  book.SharedStrings = "<sst " + kSheetNs + "><si><t>back</t></si><si><t>front</t></si></sst>";
  const std::string path = WriteWorkbook(folder, "book.xlsx.d_4", book);
  EXPECT_EQ(MyPreviewUtil::getExcelText(path), "1<Excel_Row>front<Excel_Col>");
  EXPECT_EQ(OoxmlText::XlsxFromBytes(ReadBytes(path)), "1<Excel_Row>front<Excel_Col>");

  // Without a workbook part: the first sheet's usual name.
  Workbook bare;
  // Holds sheet1.xml alone, whose cell names string 0, so the expected text is "back".
  bare.Sheets = {book.Sheets[0]};
  bare.SharedStrings = book.SharedStrings;
  EXPECT_EQ(MyPreviewUtil::getExcelText(WriteWorkbook(folder, "bare.xlsx", bare)),
            "1<Excel_Row>back<Excel_Col>");
}

TEST(OoxmlTextTest, DatesOfAWorkbookCountInItsDateSystem) {
  TTempFolder folder;
  Workbook book;
  book.WorkbookXml = "<workbook " + kSheetNs + "><workbookPr date1904=\"1\"/><sheets>"
                     "<sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  book.RelsXml = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                 "relationships\"><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                 "</Relationships>";
  // Both cells hold 43538. A1 has the date style and shows 43538 + 1462 = 45000 in the 1900 count,
  // 2023-03-15; B1 has no style and keeps its digits.
  book.Sheets = {{"xl/worksheets/sheet1.xml",
                  SheetXml("A1:B1", "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>43538</v></c>"
                                    "<c r=\"B1\"><v>43538</v></c></row>")}};
  book.Styles = "<styleSheet " + kSheetNs + "><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
                "</cellXfs></styleSheet>";
  EXPECT_EQ(MyPreviewUtil::getExcelText(WriteWorkbook(folder, "mac.xlsx", book)),
            "2<Excel_Row>2023-03-15<Excel_Col>43538<Excel_Col>");
}

TEST(OoxmlTextTest, WorkbookOverTheBoundGivesNothingAndNonWorkbooksTheEmptyText) {
  TTempFolder folder;
  Workbook big;
  // Larger than the bound through blanks before sheetData; used only in the last of the three size
  // checks.
  std::string sheet = SheetXml("A1", "");
  sheet.insert(sheet.find("<sheetData>"), static_cast<size_t>(kOoxmlPartLimit), ' ');
  // The shared strings are read only when a shown cell names one.
  big.Sheets = {{"xl/worksheets/sheet1.xml", SheetXml("A1", "")}};
  // Too large as well, but harmless as long as no cell refers to a string.
  big.SharedStrings = "<sst>" + std::string(static_cast<size_t>(kOoxmlPartLimit), ' ') + "</sst>";
  EXPECT_EQ(MyPreviewUtil::getExcelText(WriteWorkbook(folder, "unread.xlsx", big)),
            "1<Excel_Row><Excel_Empty><Excel_Col>");
  // The same strings part, now named by A1, so it has to be read and the whole text is refused.
  big.Sheets = {{"xl/worksheets/sheet1.xml",
                 SheetXml("A1", "<row r=\"1\">" + Cell("A1", "0", "s") + "</row>")}};
  EXPECT_EQ(MyPreviewUtil::getExcelText(WriteWorkbook(folder, "strings.xlsx", big)),
            std::nullopt);
  big.Sheets = {{"xl/worksheets/sheet1.xml", sheet}};
  // Without the oversized strings, the sheet part is the only reason left for a refusal.
  big.SharedStrings.clear();
  EXPECT_EQ(MyPreviewUtil::getExcelText(WriteWorkbook(folder, "sheet.xlsx", big)), std::nullopt);

  const std::string xls = folder / "old.xls";
  // The signature of an old binary workbook and nothing more; this gives an empty text, not
  // nullopt.
  std::ofstream(xls, std::ios::binary) << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  WriteZip(folder / "other.xlsx", {{"a.txt", "a"}});
  for (const std::string &path : {xls, folder / "other.xlsx", folder / "missing.xlsx"})
    EXPECT_EQ(MyPreviewUtil::getExcelText(path), std::string()) << path;
}

} // namespace
} // namespace vm
