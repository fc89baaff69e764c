#include "restore/preview/OoxmlText.h"

#include "restore/preview/PreviewProducers.h"
#include "restore/preview/PreviewText.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vm {
namespace {

constexpr std::string_view kExcelRow = "<Excel_Row>";
constexpr std::string_view kExcelCol = "<Excel_Col>";
constexpr std::string_view kExcelEmpty = "<Excel_Empty>";

// ---- the package --------------------------------------------------------------------------

enum class TPartRead { Read, Missing, OverBound };

// One opened zip package; parts are read whole up to kOoxmlPartLimit.
class TOoxmlPackage {
public:
  static std::unique_ptr<TOoxmlPackage> OpenFile(const std::string &FilePath) {
    int error = 0;
    zip_t *archive = zip_open(FilePath.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) return nullptr;
    return std::unique_ptr<TOoxmlPackage>(new TOoxmlPackage(archive));
  }

  static std::unique_ptr<TOoxmlPackage> OpenBytes(std::string_view Bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(Bytes.data(), Bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (source == nullptr) return nullptr;
    zip_error_init(&error);
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
      zip_source_free(source);
      return nullptr;
    }
    return std::unique_ptr<TOoxmlPackage>(new TOoxmlPackage(archive));
  }

  ~TOoxmlPackage() { zip_discard(Archive); }
  TOoxmlPackage(const TOoxmlPackage &) = delete;
  TOoxmlPackage &operator=(const TOoxmlPackage &) = delete;

  // Part names of a package are compared without case.
  TPartRead ReadPart(const std::string &Name, std::string &Bytes) const {
    Bytes.clear();
    const zip_int64_t index = zip_name_locate(Archive, Name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return TPartRead::Missing;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(Archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
      return TPartRead::Missing;
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > static_cast<zip_uint64_t>(kOoxmlPartLimit))
      return TPartRead::OverBound;
    zip_file_t *file = zip_fopen_index(Archive, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) return TPartRead::Missing;
    // The stated size may lie: read no more than one chunk past the bound.
    constexpr size_t kChunk = 64 * 1024;
    char chunk[kChunk];
    TPartRead result = TPartRead::Read;
    for (;;) {
      const zip_int64_t got = zip_fread(file, chunk, kChunk);
      if (got < 0) {
        result = TPartRead::Missing;
        break;
      }
      if (got == 0) break;
      Bytes.append(chunk, static_cast<size_t>(got));
      if (Bytes.size() > static_cast<size_t>(kOoxmlPartLimit)) {
        result = TPartRead::OverBound;
        break;
      }
    }
    zip_fclose(file);
    if (result != TPartRead::Read) Bytes.clear();
    return result;
  }

private:
  explicit TOoxmlPackage(zip_t *archive) : Archive(archive) {}
  zip_t *Archive;
};

// ---- xml helpers --------------------------------------------------------------------------

// The name of an element without its namespace prefix.
std::string_view LocalName(const pugi::xml_node &node) {
  std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node &node, std::string_view local) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && LocalName(child) == local) return child;
  }
  return {};
}

// An attribute by its name without prefix.
pugi::xml_attribute Attribute(const pugi::xml_node &node, std::string_view local) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string_view name = a.name();
    const size_t colon = name.find(':');
    if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) == local) return a;
  }
  return {};
}

bool Parse(pugi::xml_document &doc, std::string_view xml) {
  // Blank-only texts are kept: a run's single space is text. pugixml reads
  // no document type and expands no entities but the predefined ones.
  return static_cast<bool>(
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata));
}

// A Boolean property element: on unless its value says off.
bool IsOn(const pugi::xml_node &property) {
  if (!property) return false;
  const std::string_view value = Attribute(property, "val").value();
  return value != "0" && value != "false" && value != "off";
}

// Text of a w:t or a cell text with line ends made blanks.
void AppendText(std::string &out, std::string_view text) {
  for (const char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
}

// Cuts a text to at most Limit bytes without splitting a UTF-8 character.
void CutUtf8(std::string &text, size_t Limit) {
  if (text.size() <= Limit) return;
  size_t end = Limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

// ---- document -----------------------------------------------------------------------------

class TDocxWalk {
public:
  std::string Text;

  // Walks the body; false once the first page has ended. Content nested
  // deeper than any real document is left out.
  bool Block(const pugi::xml_node &node, int depth = 0) {
    if (depth > kMaxDepth) return true;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = LocalName(child);
      if (name == "p") {
        if (!Paragraph(child)) return false;
      } else if (name == "sectPr" || name == "Fallback") {
        continue;
      } else if (!Block(child, depth + 1)) { // tables, rows, cells, content controls
        return false;
      }
    }
    return true;
  }

private:
  static constexpr int kMaxDepth = 64;
  bool Full = false;
  bool AnyParagraph = false;

  bool Paragraph(const pugi::xml_node &paragraph) {
    const pugi::xml_node properties = Child(paragraph, "pPr");
    if (AnyParagraph && IsOn(Child(properties, "pageBreakBefore"))) return false;
    AnyParagraph = true;
    std::string line;
    const bool pageGoesOn = Runs(paragraph, line, 0);
    if (!pageGoesOn && line.empty()) return false;
    return Add(line + "\r") && pageGoesOn;
  }

  // Collects the text of a paragraph's runs; false at a page break.
  bool Runs(const pugi::xml_node &node, std::string &line, int depth) {
    if (depth > kMaxDepth) return true;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = LocalName(child);
      if (name == "t") {
        AppendText(line, child.text().get());
      } else if (name == "tab") {
        line += '\t';
      } else if (name == "br") {
        if (std::string_view(Attribute(child, "type").value()) == "page") return false;
        line += '\r';
      } else if (name == "cr") {
        line += '\r';
      } else if (name == "lastRenderedPageBreak") {
        return false;
      } else if (name == "pPr" || name == "rPr" || name == "txbxContent" || name == "Fallback" ||
                 name == "delText" || name == "instrText") {
        continue;
      } else if (!Runs(child, line, depth + 1)) { // runs, hyperlinks, fields, insertions
        return false;
      }
    }
    return true;
  }

  bool Add(const std::string &paragraph) {
    if (Full) return false;
    Text += paragraph;
    if (Text.size() > kWordTextLimit) {
      CutUtf8(Text, kWordTextLimit);
      Full = true;
      return false;
    }
    return true;
  }
};

// ---- spreadsheet --------------------------------------------------------------------------

constexpr int64_t kMaxSheetRows = 1048576;
constexpr int64_t kMaxSheetColumns = 16384;

struct TCellRef {
  int64_t Row = 0;    // from 1
  int64_t Column = 0; // from 1
};

// "B40" -> row 40, column 2; false for anything else.
bool ParseCellRef(std::string_view ref, TCellRef &cell) {
  size_t at = 0;
  int64_t column = 0;
  while (at < ref.size() && at < 3 && ref[at] >= 'A' && ref[at] <= 'Z') {
    column = column * 26 + (ref[at] - 'A' + 1);
    ++at;
  }
  if (at == 0 || at == ref.size()) return false;
  int64_t row = 0;
  for (size_t i = at; i < ref.size(); ++i) {
    if (ref[i] < '0' || ref[i] > '9' || i - at >= 7) return false;
    row = row * 10 + (ref[i] - '0');
  }
  if (row < 1 || row > kMaxSheetRows || column > kMaxSheetColumns) return false;
  cell = {row, column};
  return true;
}

// Only the column part of a reference ("B" of "B40").
int64_t ParseColumn(std::string_view ref) {
  int64_t column = 0;
  for (size_t at = 0; at < ref.size() && at < 3 && ref[at] >= 'A' && ref[at] <= 'Z'; ++at)
    column = column * 26 + (ref[at] - 'A' + 1);
  return column;
}

struct TUsedRange {
  TCellRef First, Last;
  bool Valid = false;
  void Add(const TCellRef &cell) {
    if (!Valid) {
      First = Last = cell;
      Valid = true;
      return;
    }
    First.Row = std::min(First.Row, cell.Row);
    First.Column = std::min(First.Column, cell.Column);
    Last.Row = std::max(Last.Row, cell.Row);
    Last.Column = std::max(Last.Column, cell.Column);
  }
};

bool ParseRange(std::string_view ref, TUsedRange &range) {
  const size_t colon = ref.find(':');
  TCellRef first, last;
  if (!ParseCellRef(ref.substr(0, colon), first)) return false;
  last = first;
  if (colon != std::string_view::npos && !ParseCellRef(ref.substr(colon + 1), last)) return false;
  range = {};
  range.Add(first);
  range.Add(last);
  return true;
}

// The text of an inline string or a shared string item: its t, or the t of
// each of its runs; phonetic runs left out.
std::string StringItemText(const pugi::xml_node &item) {
  std::string text;
  for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling()) {
    const std::string_view name = LocalName(child);
    if (name == "t") {
      text += child.text().get();
    } else if (name == "r") {
      text += Child(child, "t").text().get();
    }
  }
  return text;
}

// A shared string's index: decimal digits only, else -1.
int64_t ParseIndex(std::string_view text) {
  if (text.empty() || text.size() > 9) return -1;
  int64_t index = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    index = index * 10 + (c - '0');
  }
  return index;
}

// The cells that may be shown: up to 30 rows and 5 columns from the first.
bool InWindow(const TUsedRange &used, const std::pair<int64_t, int64_t> &cell) {
  return cell.first >= used.First.Row && cell.first < used.First.Row + kExcelMaxRows &&
         cell.second >= used.First.Column && cell.second < used.First.Column + kExcelMaxColumns;
}

struct TWantedCell {
  std::string Value;
  int64_t SharedIndex = -1; // a shared string still to look up
};

} // namespace

// ---- OoxmlText ----------------------------------------------------------------------------

std::string OoxmlText::DocxBodyText(std::string_view DocumentXml) {
  pugi::xml_document doc;
  if (!Parse(doc, DocumentXml)) return {};
  const pugi::xml_node body = Child(doc.document_element(), "body");
  if (!body) return {};
  TDocxWalk walk;
  walk.Block(body);
  return walk.Text;
}

std::optional<std::string> OoxmlText::SheetText(std::string_view SheetXml,
                                                std::string_view SharedStringsXml) {
  pugi::xml_document sheet;
  if (!Parse(sheet, SheetXml)) return std::string();
  const pugi::xml_node root = sheet.document_element();
  const pugi::xml_node data = Child(root, "sheetData");

  TUsedRange used;
  const bool stated = ParseRange(Attribute(Child(root, "dimension"), "ref").value(), used);

  // One pass over the cells: the used range when the sheet does not state
  // it, and the values of the cells that may be shown. Rows and cells
  // without a reference follow the one before.
  std::map<std::pair<int64_t, int64_t>, TWantedCell> values;
  size_t visited = 0;
  int64_t row = 0;
  for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
    if (LocalName(r) != "row") continue;
    const int64_t stated_row = Attribute(r, "r").as_llong(0);
    row = (stated_row >= 1 && stated_row <= kMaxSheetRows) ? stated_row : row + 1;
    if (stated && row > used.First.Row + kExcelMaxRows) break; // past every shown row
    int64_t column = 0;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
      if (LocalName(c) != "c") continue;
      if (++visited > kExcelMaxCellsVisited) {
        if (!stated) return std::nullopt;
        break;
      }
      const int64_t stated_column = ParseColumn(Attribute(c, "r").value());
      column = (stated_column >= 1 && stated_column <= kMaxSheetColumns) ? stated_column
                                                                         : column + 1;
      if (!stated) {
        const TCellRef before = used.First;
        used.Add({row, column});
        // The first cell only moves up or left, so a cell outside the window
        // below and right of it now is never shown: keep only the window.
        if (used.First.Row != before.Row || used.First.Column != before.Column) {
          std::erase_if(values, [&](const auto &kept) { return !InWindow(used, kept.first); });
        }
      }
      if (!InWindow(used, {row, column})) continue; // never shown
      TWantedCell cell;
      const std::string_view type = Attribute(c, "t").value();
      const pugi::xml_node v = Child(c, "v");
      if (type == "s") {
        cell.SharedIndex = ParseIndex(v.text().get());
      } else if (type == "inlineStr") {
        cell.Value = StringItemText(Child(c, "is"));
      } else if (type == "b") {
        const std::string_view flag = v.text().get();
        if (!flag.empty()) cell.Value = flag == "0" ? "FALSE" : "TRUE";
      } else {
        cell.Value = v.text().get(); // n, str, e, d
      }
      if (cell.Value.empty() && cell.SharedIndex < 0) continue;
      values[{row, column}] = std::move(cell);
    }
    if (visited > kExcelMaxCellsVisited) break;
  }
  if (!used.Valid) used.Add({1, 1}); // an empty sheet's used range is its first cell

  const int64_t columns =
      std::min<int64_t>(used.Last.Column - used.First.Column + 1, kExcelMaxColumns);
  const int64_t rows = std::min<int64_t>(used.Last.Row - used.First.Row + 1, kExcelMaxRows);

  // The shown cells, and the shared strings they need.
  std::vector<TWantedCell *> shown;
  int64_t highestShared = -1;
  for (int64_t r = 0; r < rows; ++r) {
    for (int64_t c = 0; c < columns; ++c) {
      auto it = values.find({used.First.Row + r, used.First.Column + c});
      TWantedCell *cell = it == values.end() ? nullptr : &it->second;
      shown.push_back(cell);
      if (cell != nullptr) highestShared = std::max(highestShared, cell->SharedIndex);
    }
  }
  if (highestShared >= 0 && !SharedStringsXml.empty()) {
    pugi::xml_document strings;
    if (Parse(strings, SharedStringsXml)) {
      std::map<int64_t, std::string> found;
      int64_t index = 0;
      const pugi::xml_node items = strings.document_element();
      for (pugi::xml_node si = items.first_child(); si && index <= highestShared;
           si = si.next_sibling()) {
        if (LocalName(si) != "si") continue;
        found[index++] = StringItemText(si);
      }
      for (TWantedCell *cell : shown) {
        if (cell == nullptr || cell->SharedIndex < 0) continue;
        auto it = found.find(cell->SharedIndex);
        if (it != found.end()) cell->Value = it->second;
      }
    }
  }

  std::string text = std::to_string(columns);
  size_t at = 0;
  for (int64_t r = 0; r < rows; ++r) {
    text += kExcelRow;
    for (int64_t c = 0; c < columns; ++c, ++at) {
      const TWantedCell *cell = shown[at];
      if (cell == nullptr || cell->Value.empty()) {
        text += kExcelEmpty;
      } else {
        text += PreviewOneLineField(cell->Value);
      }
      text += kExcelCol;
    }
  }
  return text;
}

namespace {

std::optional<std::string> DocxOf(const TOoxmlPackage *package) {
  if (package == nullptr) return std::string();
  std::string xml;
  switch (package->ReadPart("word/document.xml", xml)) {
  case TPartRead::OverBound: return std::nullopt;
  case TPartRead::Missing: return std::string();
  case TPartRead::Read: break;
  }
  return OoxmlText::DocxBodyText(xml);
}

// The part name of the workbook's first sheet.
std::string FirstSheetName(const TOoxmlPackage &package, bool &overBound) {
  const std::string fallback = "xl/worksheets/sheet1.xml";
  std::string xml;
  const TPartRead workbook = package.ReadPart("xl/workbook.xml", xml);
  if (workbook == TPartRead::OverBound) overBound = true;
  if (workbook != TPartRead::Read) return fallback;
  pugi::xml_document doc;
  if (!Parse(doc, xml)) return fallback;
  const pugi::xml_node sheet = Child(Child(doc.document_element(), "sheets"), "sheet");
  const std::string id = Attribute(sheet, "id").value();
  if (id.empty()) return fallback;

  const TPartRead rels = package.ReadPart("xl/_rels/workbook.xml.rels", xml);
  if (rels == TPartRead::OverBound) overBound = true;
  if (rels != TPartRead::Read) return fallback;
  pugi::xml_document relations;
  if (!Parse(relations, xml)) return fallback;
  for (pugi::xml_node r = relations.document_element().first_child(); r; r = r.next_sibling()) {
    if (LocalName(r) != "Relationship" || id != Attribute(r, "Id").value()) continue;
    std::string target = Attribute(r, "Target").value();
    if (target.empty()) return fallback;
    if (target.front() == '/') return target.substr(1);
    while (target.rfind("./", 0) == 0) target.erase(0, 2);
    return "xl/" + target;
  }
  return fallback;
}

std::optional<std::string> XlsxOf(const TOoxmlPackage *package) {
  if (package == nullptr) return std::string();
  bool overBound = false;
  const std::string sheetName = FirstSheetName(*package, overBound);
  if (overBound) return std::nullopt;
  std::string sheet;
  switch (package->ReadPart(sheetName, sheet)) {
  case TPartRead::OverBound: return std::nullopt;
  case TPartRead::Missing: return std::string();
  case TPartRead::Read: break;
  }
  std::string strings;
  if (package->ReadPart("xl/sharedStrings.xml", strings) == TPartRead::OverBound)
    return std::nullopt;
  return OoxmlText::SheetText(sheet, strings);
}

} // namespace

std::optional<std::string> OoxmlText::DocxFromFile(const std::string &FilePath) {
  return DocxOf(TOoxmlPackage::OpenFile(FilePath).get());
}

std::optional<std::string> OoxmlText::DocxFromBytes(std::string_view Bytes) {
  return DocxOf(TOoxmlPackage::OpenBytes(Bytes).get());
}

std::optional<std::string> OoxmlText::XlsxFromFile(const std::string &FilePath) {
  return XlsxOf(TOoxmlPackage::OpenFile(FilePath).get());
}

std::optional<std::string> OoxmlText::XlsxFromBytes(std::string_view Bytes) {
  return XlsxOf(TOoxmlPackage::OpenBytes(Bytes).get());
}

} // namespace vm
