/*
 * Turns Office Open XML packages, or single parts given as text, into short plain text. A part
 * source feeds one part to a walker, which tracks its place in the element tree, gathers what it
 * needs and calls Finish once it has enough. A document takes one walk over its body. A workbook
 * takes several that build on each other: the workbook part gives a relation id, the relation
 * gives the sheet's part name, and the shown cells decide which shared strings and cell formats
 * are looked up. Internally a passed bound gives nullopt, while a missing or malformed main part
 * gives an empty text.
 */
#include "restore/preview/OoxmlText.h"

#include "restore/preview/PreviewProducers.h"
#include "restore/preview/SpreadsheetText.h"
#include "restore/preview/XmlStream.h"

#include <zip.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vm {
namespace {

// ---- the parts ----------------------------------------------------------------------------

enum class TPartWalk {
  Walked,    // the walker has what it needs, or saw the whole part
  Missing,   // no such part, or it could not be read
  Malformed, // not well-formed XML
  OverBound, // more than kOoxmlPartLimit bytes read, or an XML bound passed
};

// Folds the stream's status into the result the callers act on. A stream that still goes on after
// a whole text was walked never reached its end, so it counts as malformed.
TPartWalk WalkOf(TXmlStream::TStatus status) {
  switch (status) {
  case TXmlStream::TStatus::Done:
  case TXmlStream::TStatus::Ended: return TPartWalk::Walked;
  case TXmlStream::TStatus::OverBound: return TPartWalk::OverBound;
  case TXmlStream::TStatus::Malformed:
  case TXmlStream::TStatus::GoesOn: break;
  }
  return TPartWalk::Malformed;
}

// Where the parts come from: a package, or texts given alone.
class TPartSource {
public:
  virtual ~TPartSource() = default;
  // The walker may hold partial results whatever is returned, so callers use them only after
  // Walked.
  virtual TPartWalk WalkPart(const std::string &Name, TXmlWalker &walker) const = 0;
};

// One opened zip package. A part is streamed through the walker, at most
// kOoxmlPartLimit unpacked bytes of it, and only until the walker is done.
class TOoxmlPackage : public TPartSource {
public:
  static std::unique_ptr<TOoxmlPackage> OpenFile(const std::string &FilePath) {
    int error = 0;
    zip_t *archive = zip_open(FilePath.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) return nullptr;
    return std::unique_ptr<TOoxmlPackage>(new TOoxmlPackage(archive));
  }

  // The package reads straight from Bytes: the 0 passed for the source's free flag leaves the
  // buffer with the caller, so it must outlive the returned object.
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
      // An archive that opens takes over the source. When opening fails the source still belongs
      // to us and has to be freed here.
      zip_source_free(source);
      return nullptr;
    }
    return std::unique_ptr<TOoxmlPackage>(new TOoxmlPackage(archive));
  }

  // The archive is only read, so it is discarded rather than closed, which skips any attempt to
  // write changes back.
  ~TOoxmlPackage() override { zip_discard(Archive); }
  TOoxmlPackage(const TOoxmlPackage &) = delete;
  TOoxmlPackage &operator=(const TOoxmlPackage &) = delete;

  // Part names of a package are compared without case.
  TPartWalk WalkPart(const std::string &Name, TXmlWalker &walker) const override {
    const zip_int64_t index = zip_name_locate(Archive, Name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return TPartWalk::Missing;
    zip_file_t *file = zip_fopen_index(Archive, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) return TPartWalk::Missing;
    TXmlStream stream(walker);
    constexpr size_t kChunk = 64 * 1024;
    const std::unique_ptr<char[]> chunk(new char[kChunk]);
    size_t read = 0;
    TPartWalk result = TPartWalk::Malformed;
    for (;;) {
      const zip_int64_t got = zip_fread(file, chunk.get(), kChunk);
      if (got < 0) {
        result = TPartWalk::Missing;
        break;
      }
      // The total is tested before the chunk is fed, so the walker never sees the chunk that
      // crosses the bound. A part of exactly kOoxmlPartLimit bytes still passes. The unpacked
      // bytes are counted as they come, without relying on a size stated in the package.
      read += static_cast<size_t>(got);
      if (read > static_cast<size_t>(kOoxmlPartLimit)) {
        result = TPartWalk::OverBound;
        break;
      }
      // A read of 0 bytes marks the end of the part. It is fed too, as an empty last piece, so
      // that the parser can tell a complete document from one that was cut off.
      const TXmlStream::TStatus status =
          stream.Feed(std::string_view(chunk.get(), static_cast<size_t>(got)), got == 0);
      if (status != TXmlStream::TStatus::GoesOn) {
        result = WalkOf(status);
        break;
      }
    }
    zip_fclose(file);
    return result;
  }

private:
  explicit TOoxmlPackage(zip_t *archive) : Archive(archive) {}
  zip_t *Archive;
};

// Parts given as texts; any other part is missing.
class TTextParts : public TPartSource {
public:
  // The map holds views only, so the texts must live as long as this object. An empty view is
  // treated like a part that is not there, and names must match exactly here.
  std::map<std::string, std::string_view> Parts;
  TPartWalk WalkPart(const std::string &Name, TXmlWalker &walker) const override {
    const auto it = Parts.find(Name);
    if (it == Parts.end() || it->second.empty()) return TPartWalk::Missing;
    return WalkOf(TXmlStream::Walk(walker, it->second));
  }
};

// Line ends in a text become blanks; nothing past Limit bytes is kept.
void AppendText(std::string &out, std::string_view text, size_t Limit) {
  // The size is tested before each byte is added, so out can end one byte above Limit: with a
  // Limit of 4, five bytes are taken and the sixth is refused. The stop may fall inside a UTF-8
  // character; in the document walk, CutUtf8 trims that afterwards.
  for (const char c : text) {
    if (out.size() > Limit) return;
    out += (c == '\r' || c == '\n') ? ' ' : c;
  }
}

// Cuts a text to at most Limit bytes without splitting a UTF-8 character.
void CutUtf8(std::string &text, size_t Limit) {
  if (text.size() <= Limit) return;
  // Steps back while the first byte to be dropped is a continuation byte. For the bytes 61 C3 A9
  // and a Limit of 2, text[2] is A9, so end moves to 1; C3 starts a character, and only 61 is
  // kept.
  size_t end = Limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

// A Boolean property element: on unless its value says off.
bool IsOn(const char **attributes) {
  const std::string_view value = XmlAttribute(attributes, "val");
  return value != "0" && value != "false" && value != "off";
}

// ---- document -----------------------------------------------------------------------------

// The body's paragraphs up to the first page break, walked as they come.
// Tables, content controls and other blocks are entered; content nested
// deeper than kMaxDepth blocks or runs is left out.
class TDocxWalk : public TXmlWalker {
public:
  std::string Text;

  void Start(std::string_view name, const char **attributes) override {
    // Every element pushes exactly one frame, skipped ones too, so End can pop without looking at
    // names. Children of a skipped element are skipped in turn, because ChildOf gives Skip for a
    // Skip parent.
    const TFrame parent = Frames.empty() ? TFrame{TKind::Top, 0} : Frames.back();
    Frames.push_back(ChildOf(parent, XmlLocalName(name), attributes));
  }

  void End() override {
    const TFrame frame = Frames.back();
    Frames.pop_back();
    if (frame.Kind == TKind::Paragraph) {
      // Add returns false when the text is full or the walk is already done. In both cases there
      // is nothing more to read.
      if (!Add(Line + "\r")) Finish();
    } else if (frame.Kind == TKind::Body) {
      Finish();
    }
  }

  void Characters(std::string_view text) override {
    if (!Frames.empty() && Frames.back().Kind == TKind::RunText)
      AppendText(Line, text, kWordTextLimit);
  }

private:
  static constexpr int kMaxDepth = 64;
  enum class TKind { Top, Root, Body, Block, Paragraph, Properties, Runs, RunText, Skip };
  struct TFrame {
    TKind Kind;
    int Depth;
  };

  std::vector<TFrame> Frames;
  // One line is enough because paragraphs never nest in this walk: below a paragraph RunChild
  // gives only Runs, RunText or Skip, even for another p.
  std::string Line; // the paragraph being read
  bool SeenBody = false;
  bool AnyParagraph = false;
  // Set when a paragraph opens and true only for the first one of the body, including those inside
  // tables and other blocks.
  bool FirstParagraph = true;
  bool SeenProperties = false;

  TFrame ChildOf(const TFrame &parent, std::string_view name, const char **attributes) {
    constexpr TFrame skip{TKind::Skip, 0};
    switch (parent.Kind) {
    case TKind::Top: return {TKind::Root, 0};
    case TKind::Root:
      if (name != "body" || SeenBody) return skip;
      SeenBody = true;
      return {TKind::Body, 0};
    case TKind::Body:
    case TKind::Block:
      if (name == "p") {
        FirstParagraph = !AnyParagraph;
        AnyParagraph = true;
        SeenProperties = false;
        // Blocks do not add text themselves, so whatever is left in Line belongs to an earlier
        // paragraph that End has already stored.
        Line.clear();
        return {TKind::Paragraph, 0};
      }
      // Fallback repeats the content of its sibling Choice for older readers; entering both would
      // show the same text twice.
      if (name == "sectPr" || name == "Fallback" || parent.Depth + 1 > kMaxDepth) return skip;
      return {TKind::Block, parent.Depth + 1};
    case TKind::Paragraph:
      // Only the first pPr is looked into. A second one goes on to RunChild, which skips it.
      if (name == "pPr" && !SeenProperties) {
        SeenProperties = true;
        return {TKind::Properties, 0};
      }
      return RunChild(name, attributes, 0);
    case TKind::Properties:
      // A break before the very first paragraph ends no page, so it is ignored there. For a later
      // paragraph the page is already complete: Line is emptied first so that PageEnds stores
      // nothing of this paragraph, which belongs to the next page.
      if (name == "pageBreakBefore" && !FirstParagraph && IsOn(attributes)) {
        Line.clear();
        PageEnds();
      }
      return skip;
    case TKind::Runs: return RunChild(name, attributes, parent.Depth);
    case TKind::RunText:
    case TKind::Skip: break;
    }
    return skip;
  }

  // A child of a paragraph, a run, a link, a field or an insertion.
  TFrame RunChild(std::string_view name, const char **attributes, int depth) {
    constexpr TFrame skip{TKind::Skip, 0};
    if (name == "t") return {TKind::RunText, 0};
    if (name == "tab") {
      // Tabs and breaks go into Line directly, because AppendText would turn a CR into a blank.
      Line += '\t';
    } else if (name == "br") {
      // Only a break of type "page" ends the page. Any other br, a column break included, becomes
      // a line end inside the paragraph.
      if (XmlAttribute(attributes, "type") == "page") {
        PageEnds();
      } else {
        Line += '\r';
      }
    } else if (name == "cr") {
      Line += '\r';
    } else if (name == "lastRenderedPageBreak") {
      PageEnds();
    } else if (name != "pPr" && name != "rPr" && name != "txbxContent" && name != "Fallback" &&
               name != "delText" && name != "instrText" && depth + 1 <= kMaxDepth) {
      return {TKind::Runs, depth + 1};
    }
    return skip;
  }

  // The first page ends inside the paragraph being read: its text so far
  // is the page's last line.
  void PageEnds() {
    // An empty line is not stored, so a break at the very start of a paragraph does not leave a
    // blank paragraph at the end of the page.
    if (!Line.empty()) Add(Line + "\r");
    Line.clear();
    Finish();
  }

  bool Add(const std::string &paragraph) {
    // After PageEnds has finished the walk, the End of the paragraph that was open must not store
    // anything more.
    if (Done()) return false;
    Text += paragraph;
    // The text may pass the limit by one paragraph before it is cut back to whole characters. The
    // CR of that last paragraph is lost with the cut.
    if (Text.size() > kWordTextLimit) {
      CutUtf8(Text, kWordTextLimit);
      return false;
    }
    return true;
  }
};

// ---- spreadsheet --------------------------------------------------------------------------

// Custom number formats remembered from a styles part at most.
constexpr size_t kMaxDateFormats = 4096;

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

// A count or an index: decimal digits only, else -1.
int64_t ParseIndex(std::string_view text) {
  // Nine digits at most keep the result at or below 999999999, so it also fits an int. An empty
  // text gives -1, the same as a wrong one.
  if (text.empty() || text.size() > 9) return -1;
  int64_t index = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    index = index * 10 + (c - '0');
  }
  return index;
}

// A stated used range ("A1:C20", or one cell).
bool ParseRange(std::string_view ref, TSheetCells &cells) {
  const size_t colon = ref.find(':');
  TCellRef first, last;
  // Without a colon substr takes the whole text, and last stays equal to first: "B2" states a
  // range of that one cell. If either half cannot be read, no range is stated at all.
  if (!ParseCellRef(ref.substr(0, colon), first)) return false;
  last = first;
  if (colon != std::string_view::npos && !ParseCellRef(ref.substr(colon + 1), last)) return false;
  cells.StateUsedRange(first.Row, first.Column, last.Row, last.Column);
  return true;
}

// One pass over the sheet's cells as they come: the used range when the
// sheet does not state it, and the values of the cells that may be shown.
// With a stated range the walk ends past the last row shown. Rows and
// cells without a reference follow the one before.
class TSheetWalk : public TXmlWalker {
public:
  TSheetCells Cells;

  void Start(std::string_view name, const char **attributes) override {
    const TKind parent = Frames.empty() ? TKind::Top : Frames.back();
    Frames.push_back(ChildOf(parent, XmlLocalName(name), attributes));
  }

  void End() override {
    const TKind kind = Frames.back();
    Frames.pop_back();
    // A cell is stored when it closes, since its type comes first and its value only later, as a
    // child element.
    if (kind == TKind::Cell) {
      EndCell();
    } else if (kind == TKind::Data) {
      Finish();
    }
  }

  void Characters(std::string_view text) override {
    if (Frames.empty()) return;
    switch (Frames.back()) {
    // Text is gathered for cells that will not be shown as well. It is bounded for each cell, and
    // EndCell drops it.
    case TKind::Value: AppendText(Cell.Raw, text, kExcelCellTextLimit); break;
    case TKind::InlineText:
    case TKind::InlineRunText: AppendText(Cell.Inline, text, kExcelCellTextLimit); break;
    default: break;
    }
  }

private:
  enum class TKind {
    Top, Root, Data, Row, Cell, Value, Inline, InlineText, InlineRun, InlineRunText, Skip
  };
  // What is known of the open cell. StartCell resets it as a whole, so no value or flag passes
  // from one cell to the next.
  struct TCell {
    bool Shown = false;
    int64_t Row = 0, Column = 0;
    std::string Type, Raw, Inline;
    int64_t Style = 0;
    bool SeenValue = false, SeenInline = false, SeenRunText = false;
  };

  std::vector<TKind> Frames;
  TCell Cell;
  bool SeenDimension = false, SeenData = false;
  int64_t Row = 0, Column = 0;

  TKind ChildOf(TKind parent, std::string_view name, const char **attributes) {
    switch (parent) {
    case TKind::Top: return TKind::Root;
    case TKind::Root:
      // A dimension counts only ahead of the cell data. If its range cannot be parsed, the used
      // range is left to be found from the cells themselves.
      if (name == "dimension" && !SeenDimension && !SeenData) {
        SeenDimension = true;
        ParseRange(XmlAttribute(attributes, "ref"), Cells);
      } else if (name == "sheetData" && !SeenData) {
        SeenData = true;
        return TKind::Data;
      }
      return TKind::Skip;
    case TKind::Data:
      if (name != "row") return TKind::Skip;
      StartRow(attributes);
      return TKind::Row;
    case TKind::Row:
      if (name != "c") return TKind::Skip;
      StartCell(attributes);
      return TKind::Cell;
    case TKind::Cell:
      if (name == "v" && !Cell.SeenValue) {
        Cell.SeenValue = true;
        return TKind::Value;
      }
      if (name == "is" && !Cell.SeenInline) {
        Cell.SeenInline = true;
        return TKind::Inline;
      }
      return TKind::Skip;
    case TKind::Inline:
      // Plain t children and the first t of each run all go to the same Inline text, joined in the
      // order they appear.
      if (name == "t") return TKind::InlineText;
      if (name == "r") {
        Cell.SeenRunText = false;
        return TKind::InlineRun;
      }
      return TKind::Skip;
    case TKind::InlineRun:
      if (name == "t" && !Cell.SeenRunText) {
        Cell.SeenRunText = true;
        return TKind::InlineRunText;
      }
      return TKind::Skip;
    default: break;
    }
    return TKind::Skip;
  }

  void StartRow(const char **attributes) {
    const int64_t stated = ParseIndex(XmlAttribute(attributes, "r"));
    // A missing or out-of-range number continues from the row before: after a row stated as 7, one
    // without a number is row 8. Column goes back to 0 so that the first cell without a reference
    // lands in column 1.
    Row = (stated >= 1 && stated <= kMaxSheetRows) ? stated : Row + 1;
    Column = 0;
    if (Cells.IsPastShownRows(Row)) Finish();
  }

  void StartCell(const char **attributes) {
    Cell = {};
    // Only the letters of the reference are used; the row is that of the enclosing row element. A
    // cell marked "D5" inside row 3 is kept at row 3, column 4.
    const int64_t stated = ParseColumn(XmlAttribute(attributes, "r"));
    Column = (stated >= 1 && stated <= kMaxSheetColumns) ? stated : Column + 1;
    // The cell was reset above, so Shown is still false when Visit refuses it and EndCell keeps
    // nothing. SheetTextOf asks the cells afterwards whether a bound was passed.
    if (!Cells.Visit(Row, Column)) {
      Finish();
      return;
    }
    Cell.Shown = Cells.IsShown(Row, Column);
    Cell.Row = Row;
    Cell.Column = Column;
    Cell.Type = XmlAttribute(attributes, "t").substr(0, 16);
    // A cell without a style attribute gets -1, which SheetTextOf never takes for a date.
    Cell.Style = ParseIndex(XmlAttribute(attributes, "s"));
  }

  void EndCell() {
    if (!Cell.Shown) return;
    TSheetCell cell;
    // A shared string is kept as its index only; the text is filled in by SheetTextOf after its
    // own walk. An index that is not a number becomes -1 and the cell stays without text.
    if (Cell.Type == "s") {
      cell.SharedIndex = ParseIndex(Cell.Raw);
    } else if (Cell.Type == "inlineStr") {
      cell.Value = std::move(Cell.Inline);
    } else if (Cell.Type == "b") {
      if (!Cell.Raw.empty()) cell.Value = Cell.Raw == "0" ? "FALSE" : "TRUE";
    } else {
      cell.Value = std::move(Cell.Raw); // n, str, e, d
      // Only numbers carry their style on, so a text or an error is not turned into a date
      // whatever its cell format.
      if (Cell.Type.empty() || Cell.Type == "n") cell.Style = Cell.Style;
    }
    Cells.Keep(Cell.Row, Cell.Column, std::move(cell));
  }
};

// The shared strings that the shown cells name, read up to the last of
// them: an item's t, or the first t of each of its runs (phonetic runs
// left out).
class TSharedStringsWalk : public TXmlWalker {
public:
  explicit TSharedStringsWalk(std::set<int64_t> wanted) : Wanted(std::move(wanted)) {}
  std::map<int64_t, std::string> Found;

  void Start(std::string_view name, const char **) override {
    const TKind parent = Frames.empty() ? TKind::Top : Frames.back();
    name = XmlLocalName(name);
    TKind kind = TKind::Skip;
    if (parent == TKind::Top) {
      kind = TKind::Root;
    } else if (parent == TKind::Root && name == "si") {
      // Index starts at -1, so the first si is item 0, as the cells count them. Items that are not
      // wanted still have to be counted, though their content is skipped.
      ++Index;
      kind = Wanted.count(Index) != 0 ? TKind::Item : TKind::Skip;
      // Creates the entry at once, so a wanted item without text is found as an empty string.
      if (kind == TKind::Item) Found[Index];
    } else if (parent == TKind::Item && name == "t") {
      kind = TKind::Text;
    } else if (parent == TKind::Item && name == "r") {
      SeenRunText = false;
      kind = TKind::Run;
    } else if (parent == TKind::Run && name == "t" && !SeenRunText) {
      SeenRunText = true;
      kind = TKind::Text;
    }
    Frames.push_back(kind);
  }

  void End() override {
    Frames.pop_back();
    // One frame left means a child of the root has just closed. With items 2 and 5 wanted, the
    // walk ends when item 5 closes; testing at its start would lose its text.
    if (Frames.size() == 1 && Index >= *Wanted.rbegin()) Finish();
  }

  void Characters(std::string_view text) override {
    if (!Frames.empty() && Frames.back() == TKind::Text)
      AppendText(Found[Index], text, kExcelCellTextLimit);
  }

private:
  enum class TKind { Top, Root, Item, Run, Text, Skip };
  std::set<int64_t> Wanted; // never empty
  std::vector<TKind> Frames;
  int64_t Index = -1;
  bool SeenRunText = false;
};

// Which of the wanted cell formats show dates: the number format of each
// cell format (cellXfs) and the custom formats (numFmts) whose code is a
// date or time format.
class TStylesWalk : public TXmlWalker {
public:
  explicit TStylesWalk(std::set<int64_t> wanted) : Wanted(std::move(wanted)) {}
  // Holds wanted cell formats only. A number format that is absent or not a number is kept as -1,
  // which never matches a custom format.
  std::map<int64_t, int64_t> FormatOf; // cell format -> number format

  bool IsDate(int64_t cellFormat) const {
    const auto it = FormatOf.find(cellFormat);
    if (it == FormatOf.end()) return false;
    return IsBuiltInDateFormat(static_cast<int>(it->second)) ||
           DateFormats.count(it->second) != 0;
  }

  void Start(std::string_view name, const char **attributes) override {
    const TKind parent = Frames.empty() ? TKind::Top : Frames.back();
    name = XmlLocalName(name);
    TKind kind = TKind::Skip;
    if (parent == TKind::Top) {
      kind = TKind::Root;
    } else if (parent == TKind::Root && name == "numFmts") {
      kind = TKind::Formats;
    } else if (parent == TKind::Root && name == "cellXfs" && !SeenCellFormats) {
      SeenCellFormats = true;
      kind = TKind::CellFormats;
    } else if (parent == TKind::Formats && name == "numFmt") {
      const int64_t id = ParseIndex(XmlAttribute(attributes, "numFmtId"));
      // The set is bounded, and so is memory, however many formats a package declares. Formats
      // beyond the bound are not remembered, so numbers using them keep their plain form.
      if (id >= 0 && DateFormats.size() < kMaxDateFormats &&
          IsDateFormatCode(XmlAttribute(attributes, "formatCode")))
        DateFormats.insert(id);
    } else if (parent == TKind::CellFormats && name == "xf") {
      ++Index;
      if (Wanted.count(Index) != 0)
        FormatOf[Index] = ParseIndex(XmlAttribute(attributes, "numFmtId"));
      // The walk ends at the last wanted xf, so custom formats count only if numFmts comes before
      // that point in the part.
      if (Index >= *Wanted.rbegin()) Finish();
    }
    Frames.push_back(kind);
  }

  void End() override {
    // Reached when cellXfs holds fewer entries than the cells refer to; the styles not found are
    // then not dates.
    if (Frames.back() == TKind::CellFormats) Finish();
    Frames.pop_back();
  }

private:
  enum class TKind { Top, Root, Formats, CellFormats, Skip };
  std::set<int64_t> Wanted; // never empty
  std::set<int64_t> DateFormats;
  std::vector<TKind> Frames;
  int64_t Index = -1;
  bool SeenCellFormats = false;
};

// The first sheet's relation id and the date system of xl/workbook.xml.
class TWorkbookWalk : public TXmlWalker {
public:
  std::string FirstSheetId;
  bool Date1904 = false;

  void Start(std::string_view name, const char **attributes) override {
    ++Depth;
    name = XmlLocalName(name);
    // Depth 1 is the root, 2 its children and 3 the entries of sheets. Checking the depth keeps
    // elements of the same name elsewhere in the part from being taken.
    if (Depth == 2 && name == "workbookPr") {
      const std::string_view value = XmlAttribute(attributes, "date1904");
      Date1904 = value == "1" || value == "true";
    } else if (Depth == 2 && name == "sheets") {
      InSheets = true;
    } else if (Depth == 3 && InSheets && name == "sheet") {
      FirstSheetId = XmlAttribute(attributes, "id").substr(0, 256);
      Finish();
    }
  }
  void End() override {
    // Back at depth 1 after sheets was seen: the list closed without a sheet, and FirstSheetId
    // stays empty.
    if (--Depth == 1 && InSheets) Finish();
  }

private:
  int Depth = 0;
  bool InSheets = false;
};

// The target of one relationship of xl/_rels/workbook.xml.rels.
class TRelationshipWalk : public TXmlWalker {
public:
  explicit TRelationshipWalk(std::string id) : Id(std::move(id)) {}
  std::string Target;

  void Start(std::string_view name, const char **attributes) override {
    if (++Depth == 2 && XmlLocalName(name) == "Relationship" &&
        XmlAttribute(attributes, "Id") == Id) {
      // The first relationship with the id wins. The target is capped because it is copied out of
      // the package's own data.
      Target = XmlAttribute(attributes, "Target").substr(0, 1024);
      Finish();
    }
  }
  void End() override { --Depth; }

private:
  std::string Id;
  int Depth = 0;
};

const std::string kSheetPart = "xl/worksheets/sheet1.xml";
const std::string kSharedStringsPart = "xl/sharedStrings.xml";
const std::string kStylesPart = "xl/styles.xml";

// Its defaults are what is used when the workbook or its relationships cannot be read or name no
// sheet.
struct TFirstSheet {
  std::string Name = kSheetPart;
  bool Date1904 = false;
  bool OverBound = false;
};

// The part name of the workbook's first sheet, and the date system.
TFirstSheet FirstSheetOf(const TPartSource &package) {
  TFirstSheet first;
  TWorkbookWalk workbook;
  const TPartWalk read = package.WalkPart("xl/workbook.xml", workbook);
  first.OverBound = read == TPartWalk::OverBound;
  if (read != TPartWalk::Walked) return first;
  // Taken before the relation is looked up, so the date system is kept even if the sheet falls
  // back to the default name.
  first.Date1904 = workbook.Date1904;
  if (workbook.FirstSheetId.empty()) return first;
  TRelationshipWalk relation(workbook.FirstSheetId);
  const TPartWalk rels = package.WalkPart("xl/_rels/workbook.xml.rels", relation);
  first.OverBound = rels == TPartWalk::OverBound;
  std::string target = relation.Target;
  if (rels != TPartWalk::Walked || target.empty()) return first;
  // A leading slash means a path from the package root, otherwise the target is relative to the
  // workbook's folder. "/xl/worksheets/a.xml" and "./worksheets/a.xml" both give
  // "xl/worksheets/a.xml".
  if (target.front() == '/') {
    first.Name = target.substr(1);
  } else {
    while (target.rfind("./", 0) == 0) target.erase(0, 2);
    first.Name = "xl/" + target;
  }
  return first;
}

std::optional<std::string> SheetTextOf(const TPartSource &parts, const TFirstSheet &first) {
  TSheetWalk sheet;
  switch (parts.WalkPart(first.Name, sheet)) {
  case TPartWalk::OverBound: return std::nullopt;
  case TPartWalk::Missing:
  case TPartWalk::Malformed: return std::string();
  case TPartWalk::Walked: break;
  }
  if (sheet.Cells.IsOverBound()) return std::nullopt;
  // These are pointers to the cells, null where a place is empty. Texts and dates set through them
  // below are what WriteSpreadsheetText sees, so sheet has to stay alive until then.
  const std::vector<std::vector<TSheetCell *>> shown = sheet.Cells.Shown();

  const std::set<int64_t> strings = SharedIndexesOf(shown);
  // The part is opened only if a shown cell needs it; the walk also relies on a set that is not
  // empty. If the part is missing or malformed, the cells stay without text and the rest is still
  // written.
  if (!strings.empty()) {
    TSharedStringsWalk walk(strings);
    const TPartWalk read = parts.WalkPart(kSharedStringsPart, walk);
    if (read == TPartWalk::OverBound) return std::nullopt;
    for (const auto &row : shown) {
      for (TSheetCell *cell : row) {
        if (read != TPartWalk::Walked || cell == nullptr || cell->SharedIndex < 0) continue;
        const auto it = walk.Found.find(cell->SharedIndex);
        if (it != walk.Found.end()) cell->Value = it->second;
      }
    }
  }
  const std::set<int64_t> styles = StylesOf(shown);
  if (!styles.empty()) {
    TStylesWalk walk(styles);
    const TPartWalk read = parts.WalkPart(kStylesPart, walk);
    if (read == TPartWalk::OverBound) return std::nullopt;
    for (const auto &row : shown) {
      for (TSheetCell *cell : row) {
        // When the styles cannot be read, numbers are written as they stand in the sheet.
        if (read == TPartWalk::Walked && cell != nullptr && cell->Style >= 0 &&
            walk.IsDate(cell->Style))
          ShowAsDate(*cell, first.Date1904);
      }
    }
  }
  return WriteSpreadsheetText(shown);
}

std::optional<std::string> DocxOf(const TPartSource *package) {
  // No package means the file or bytes did not open as a zip, which counts as "not a document" and
  // not as a passed bound.
  if (package == nullptr) return std::string();
  TDocxWalk walk;
  switch (package->WalkPart("word/document.xml", walk)) {
  case TPartWalk::OverBound: return std::nullopt;
  case TPartWalk::Missing:
  case TPartWalk::Malformed: return std::string();
  case TPartWalk::Walked: break;
  }
  return walk.Text;
}

std::optional<std::string> XlsxOf(const TPartSource *package) {
  if (package == nullptr) return std::string();
  const TFirstSheet first = FirstSheetOf(*package);
  if (first.OverBound) return std::nullopt;
  return SheetTextOf(*package, first);
}

} // namespace

// ---- OoxmlText ----------------------------------------------------------------------------

std::string OoxmlText::DocxBodyText(std::string_view DocumentXml) {
  TTextParts parts;
  parts.Parts["word/document.xml"] = DocumentXml;
  // The return type has no room for a passed bound, so that case comes out as an empty text too.
  return DocxOf(&parts).value_or(std::string());
}

std::optional<std::string> OoxmlText::SheetText(std::string_view SheetXml,
                                                std::string_view SharedStringsXml,
                                                std::string_view StylesXml) {
  TTextParts parts;
  parts.Parts[kSheetPart] = SheetXml;
  parts.Parts[kSharedStringsPart] = SharedStringsXml;
  parts.Parts[kStylesPart] = StylesXml;
  // There is no workbook part here, so the default TFirstSheet applies: kSheetPart as the name and
  // Date1904 off.
  return SheetTextOf(parts, TFirstSheet());
}

std::optional<std::string> OoxmlText::DocxFromFile(const std::string &FilePath) {
  // The temporary package lives until the full expression ends, so the pointer stays valid
  // throughout the walk, and the returned text is a copy of its own.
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
