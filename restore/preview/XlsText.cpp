#include "restore/preview/XlsText.h"

#include "foundation/Utf16.h"
#include "restore/preview/CompoundFile.h"
#include "restore/preview/PreviewProducers.h"
#include "restore/preview/SpreadsheetText.h"

#include <array>
#include <charconv>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace vm {
namespace {

// Record types of the Workbook stream.
enum : uint16_t {
  kBof = 0x0809,
  kEof = 0x000A,
  kBoundSheet = 0x0085,
  kDateMode = 0x0022,
  kFormat = 0x041E,
  kCellFormat = 0x00E0, // XF
  kSharedStrings = 0x00FC,
  kContinue = 0x003C,
  kDimension = 0x0200,
  kLabelSst = 0x00FD,
  kNumber = 0x0203,
  kRk = 0x027E,
  kMulRk = 0x00BD,
  kLabel = 0x0204,
  kFormula = 0x0006,
  kString = 0x0207,
  kBoolErr = 0x0205,
  kBlank = 0x0201,
  kMulBlank = 0x00BE,
};

constexpr size_t kMaxRecordBytes = 8224;
// Records read from one part of the stream at most.
constexpr size_t kMaxRecords = 4000000;
// Cell formats and custom number formats remembered at most.
constexpr size_t kMaxCellFormats = 65536;
constexpr size_t kMaxDateFormats = 4096;

uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t *p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }

// The records of the Workbook stream, one at a time.
class TRecordReader {
public:
  explicit TRecordReader(TCompoundStream &stream) : Stream(stream) {}

  uint16_t Type = 0;
  size_t Length = 0;
  std::array<uint8_t, kMaxRecordBytes> Data{};
  uint64_t Start = 0; // the offset of the record's header

  bool Seek(uint64_t offset) {
    Records = 0;
    return Stream.Seek(offset);
  }

  // The next record; false at the end of the stream, on a broken record
  // or past the record bound.
  bool Next() {
    uint8_t header[4];
    Start = Stream.Position();
    if (++Records > kMaxRecords || !Stream.Read(header, 4)) return false;
    Type = Le16(header);
    Length = Le16(header + 2);
    return Length <= kMaxRecordBytes && Stream.Read(Data.data(), Length);
  }

private:
  TCompoundStream &Stream;
  size_t Records = 0;
};

// Characters of a string, 8-bit (the low bytes of UTF-16) or UTF-16, to
// UTF-8, kept up to the cell text bound.
void AppendCharacters(std::string &out, const uint8_t *p, size_t count, bool wide) {
  for (size_t i = 0; i < count && out.size() <= kExcelCellTextLimit; ++i) {
    if (!wide) {
      MyUtf16::AppendUtf8(out, p[i]);
      continue;
    }
    const char16_t unit = Le16(p + 2 * i);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
      const char16_t low = Le16(p + 2 * i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        MyUtf16::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    MyUtf16::AppendUtf8(out, (unit >= 0xD800 && unit < 0xE000) ? 0xFFFD : unit);
  }
}

// A string within one record: a 16-bit count, a flags byte, the
// characters (rich text and phonetic parts after them are not needed).
bool ReadString(const uint8_t *p, size_t length, std::string &out) {
  if (length < 3) return false;
  const size_t count = Le16(p);
  const uint8_t flags = p[2];
  size_t at = 3;
  if (flags & 0x08) at += 2; // rich text runs
  if (flags & 0x04) at += 4; // phonetic data
  const bool wide = flags & 0x01;
  const size_t bytes = count * (wide ? 2 : 1);
  if (at > length || bytes > length - at) return false;
  AppendCharacters(out, p + at, count, wide);
  return true;
}

// An RK number: 30 bits of a double's top or of an integer, maybe / 100.
double RkValue(uint32_t rk) {
  double value;
  if (rk & 0x02) {
    value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 0x01) ? value / 100 : value;
}

// A number as the cell's value text: up to 15 significant digits.
std::string NumberText(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value,
                                          std::chars_format::general, 15);
  return error == std::errc() ? std::string(text, end) : std::string();
}

std::string ErrorText(uint8_t code) {
  switch (code) {
  case 0x00: return "#NULL!";
  case 0x07: return "#DIV/0!";
  case 0x0F: return "#VALUE!";
  case 0x17: return "#REF!";
  case 0x1D: return "#NAME?";
  case 0x24: return "#NUM!";
  case 0x2A: return "#N/A";
  default: return "#N/A";
  }
}

// What the globals part says: where the first worksheet starts, where the
// shared strings are, the date system and which cell formats show dates.
struct TGlobals {
  uint64_t SheetOffset = 0;
  bool HasSheet = false;
  uint64_t SharedStringsOffset = 0;
  bool HasSharedStrings = false;
  bool Date1904 = false;
  std::vector<uint16_t> CellFormats; // number format of each cell format
  std::set<uint16_t> DateFormats;    // custom number formats of dates

  bool IsDate(int64_t cellFormat) const {
    if (cellFormat < 0 || static_cast<size_t>(cellFormat) >= CellFormats.size()) return false;
    const uint16_t format = CellFormats[static_cast<size_t>(cellFormat)];
    return IsBuiltInDateFormat(format) || DateFormats.count(format) != 0;
  }
};

// A BOF of BIFF8 of the kind wanted (5 globals, 0x10 worksheet).
bool IsBof(const TRecordReader &r, uint16_t kind) {
  return r.Type == kBof && r.Length >= 4 && Le16(r.Data.data()) == 0x0600 &&
         Le16(r.Data.data() + 2) == kind;
}

bool ReadGlobals(TRecordReader &r, TGlobals &globals) {
  if (!r.Seek(0) || !r.Next() || !IsBof(r, 0x0005)) return false;
  while (r.Next() && r.Type != kEof) {
    const uint8_t *p = r.Data.data();
    switch (r.Type) {
    case kBoundSheet:
      if (!globals.HasSheet && r.Length >= 6 && p[5] == 0) { // the first worksheet
        globals.SheetOffset = Le32(p);
        globals.HasSheet = true;
      }
      break;
    case kDateMode: globals.Date1904 = r.Length >= 2 && Le16(p) == 1; break;
    case kFormat: {
      std::string code;
      if (r.Length >= 2 && globals.DateFormats.size() < kMaxDateFormats &&
          ReadString(p + 2, r.Length - 2, code) && IsDateFormatCode(code))
        globals.DateFormats.insert(Le16(p));
      break;
    }
    case kCellFormat:
      if (r.Length >= 4 && globals.CellFormats.size() < kMaxCellFormats)
        globals.CellFormats.push_back(Le16(p + 2));
      break;
    case kSharedStrings:
      if (!globals.HasSharedStrings) {
        globals.SharedStringsOffset = r.Start;
        globals.HasSharedStrings = true;
      }
      break;
    default: break;
    }
  }
  return globals.HasSheet;
}

// The cells of the first worksheet, one record at a time.
class TSheetReader {
public:
  TSheetCells Cells;

  bool Read(TRecordReader &r, uint64_t offset) {
    if (!r.Seek(offset) || !r.Next() || !IsBof(r, 0x0010)) return false;
    while (r.Next() && r.Type != kEof) {
      if (!Record(r)) break;
    }
    return true;
  }

private:
  // A formula whose string result follows in a STRING record.
  bool PendingString = false;
  int64_t PendingRow = 0, PendingColumn = 0;

  // False once the reading can end.
  bool Record(const TRecordReader &r) {
    const uint8_t *p = r.Data.data();
    const size_t n = r.Length;
    if (r.Type == kString) {
      TSheetCell cell;
      if (PendingString && ReadString(p, n, cell.Value))
        Cells.Keep(PendingRow, PendingColumn, std::move(cell));
      PendingString = false;
      return true;
    }
    PendingString = false;
    switch (r.Type) {
    case kDimension:
      // Rows and columns from 0, the last ones past the end.
      if (n >= 12 && Le32(p + 4) > Le32(p) && Le16(p + 10) > Le16(p + 8))
        Cells.StateUsedRange(Le32(p) + 1, Le16(p + 8) + 1, Le32(p + 4), Le16(p + 10));
      return true;
    case kLabelSst:
      if (n < 10) return true;
      return Cell(p, [&](TSheetCell &cell) { cell.SharedIndex = Le32(p + 6); });
    case kNumber:
      if (n < 14) return true;
      return Cell(p, [&](TSheetCell &cell) {
        double value;
        std::memcpy(&value, p + 6, sizeof value);
        Number(cell, value, Le16(p + 4));
      });
    case kRk:
      if (n < 10) return true;
      return Cell(p, [&](TSheetCell &cell) { Number(cell, RkValue(Le32(p + 6)), Le16(p + 4)); });
    case kMulRk: {
      if (n < 6) return true;
      const size_t count = (n - 6) / 6;
      for (size_t i = 0; i < count; ++i) {
        const uint8_t *item = p + 4 + 6 * i;
        if (!Visit(Le16(p), Le16(p + 2) + i, [&](TSheetCell &cell) {
              Number(cell, RkValue(Le32(item + 2)), Le16(item));
            }))
          return false;
      }
      return true;
    }
    case kLabel:
      if (n < 6) return true;
      return Cell(p, [&](TSheetCell &cell) { ReadString(p + 6, n - 6, cell.Value); });
    case kFormula:
      if (n < 14) return true;
      return Cell(p, [&](TSheetCell &cell) {
        if (Le16(p + 12) != 0xFFFF) {
          double value;
          std::memcpy(&value, p + 6, sizeof value);
          Number(cell, value, Le16(p + 4));
        } else if (p[6] == 0) { // a string, in the next record
          PendingString = true;
          PendingRow = Le16(p) + 1;
          PendingColumn = Le16(p + 2) + 1;
        } else if (p[6] == 1) {
          cell.Value = p[8] != 0 ? "TRUE" : "FALSE";
        } else if (p[6] == 2) {
          cell.Value = ErrorText(p[8]);
        }
      });
    case kBoolErr:
      if (n < 8) return true;
      return Cell(p, [&](TSheetCell &cell) {
        cell.Value = p[7] != 0 ? ErrorText(p[6]) : (p[6] != 0 ? "TRUE" : "FALSE");
      });
    case kBlank:
      if (n < 6) return true;
      return Cell(p, [](TSheetCell &) {});
    case kMulBlank: {
      if (n < 6) return true;
      const size_t count = (n - 6) / 2;
      for (size_t i = 0; i < count; ++i) {
        if (!Visit(Le16(p), Le16(p + 2) + i, [](TSheetCell &) {})) return false;
      }
      return true;
    }
    default: return true;
    }
  }

  static void Number(TSheetCell &cell, double value, uint16_t format) {
    cell.Value = NumberText(value);
    cell.Style = format;
  }

  template <typename Fill> bool Cell(const uint8_t *p, Fill fill) {
    return Visit(Le16(p), Le16(p + 2), fill);
  }

  // A cell at a row and column from 0.
  template <typename Fill> bool Visit(uint32_t row, size_t column, Fill fill) {
    const int64_t r = static_cast<int64_t>(row) + 1, c = static_cast<int64_t>(column) + 1;
    if (!Cells.Visit(r, c)) return false;
    if (!Cells.IsShown(r, c)) return true;
    TSheetCell cell;
    fill(cell);
    Cells.Keep(r, c, std::move(cell));
    return true;
  }
};

// The shared strings the shown cells name. A string may run on into the
// CONTINUE records after its own, where its characters go on after a new
// flags byte.
class TSharedStringsReader {
public:
  explicit TSharedStringsReader(TRecordReader &r) : R(r) {}

  std::map<int64_t, std::string> Read(uint64_t offset, const std::set<int64_t> &wanted) {
    std::map<int64_t, std::string> found;
    if (!R.Seek(offset) || !R.Next() || R.Type != kSharedStrings || R.Length < 8) return found;
    const uint32_t unique = Le32(R.Data.data() + 4);
    At = 8;
    const int64_t last = *wanted.rbegin();
    for (int64_t index = 0; index <= last && index < static_cast<int64_t>(unique); ++index) {
      std::string *text = wanted.count(index) != 0 ? &found[index] : nullptr;
      if (!String(text)) break;
    }
    return found;
  }

private:
  TRecordReader &R;
  size_t At = 0;

  // Moves into the next CONTINUE record when this one is used up.
  bool Available() {
    while (At >= R.Length) {
      if (!R.Next() || R.Type != kContinue) return false;
      At = 0;
    }
    return true;
  }

  bool Bytes(uint8_t *out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (!Available()) return false;
      out[i] = R.Data[At++];
    }
    return true;
  }

  bool Skip(uint64_t count) {
    while (count > 0) {
      if (!Available()) return false;
      const size_t step = static_cast<size_t>(std::min<uint64_t>(count, R.Length - At));
      At += step;
      count -= step;
    }
    return true;
  }

  bool String(std::string *text) {
    uint8_t head[3];
    if (!Bytes(head, 3)) return false;
    size_t count = Le16(head);
    uint8_t flags = head[2];
    uint8_t extra[4];
    uint16_t runs = 0;
    uint32_t phonetic = 0;
    if (flags & 0x08) {
      if (!Bytes(extra, 2)) return false;
      runs = Le16(extra);
    }
    if (flags & 0x04) {
      if (!Bytes(extra, 4)) return false;
      phonetic = Le32(extra);
    }
    bool wide = flags & 0x01;
    while (count > 0) {
      if (At >= R.Length) { // the characters go on in a CONTINUE record
        if (!Available()) return false;
        wide = R.Data[At++] & 0x01;
        continue;
      }
      const size_t size = wide ? 2 : 1;
      const size_t here = std::min(count, (R.Length - At) / size);
      if (here == 0) return false;
      if (text != nullptr) AppendCharacters(*text, R.Data.data() + At, here, wide);
      At += here * size;
      count -= here;
    }
    return Skip(4ull * runs + phonetic);
  }
};

std::optional<std::string> SheetTextOf(const TCompoundFile *file) {
  if (file == nullptr) return std::string();
  std::unique_ptr<TCompoundStream> stream = file->Stream("Workbook");
  if (!stream) return std::string();
  TRecordReader records(*stream);
  TGlobals globals;
  if (!ReadGlobals(records, globals)) return std::string();
  TSheetReader sheet;
  if (!sheet.Read(records, globals.SheetOffset)) return std::string();
  if (sheet.Cells.IsOverBound()) return std::nullopt;
  const std::vector<std::vector<TSheetCell *>> shown = sheet.Cells.Shown();

  const std::set<int64_t> wanted = SharedIndexesOf(shown);
  std::map<int64_t, std::string> strings;
  if (!wanted.empty() && globals.HasSharedStrings)
    strings = TSharedStringsReader(records).Read(globals.SharedStringsOffset, wanted);
  for (const auto &row : shown) {
    for (TSheetCell *cell : row) {
      if (cell == nullptr) continue;
      if (cell->SharedIndex >= 0) {
        const auto it = strings.find(cell->SharedIndex);
        if (it != strings.end()) cell->Value = it->second;
      } else if (globals.IsDate(cell->Style)) {
        ShowAsDate(*cell, globals.Date1904);
      }
    }
  }
  return WriteSpreadsheetText(shown);
}

} // namespace

std::optional<std::string> XlsText::FromFile(const std::string &FilePath) {
  return SheetTextOf(TCompoundFile::OpenFile(FilePath).get());
}

std::optional<std::string> XlsText::FromBytes(std::string_view Bytes) {
  return SheetTextOf(TCompoundFile::OpenBytes(Bytes).get());
}

} // namespace vm
