#include "restore/preview/DocText.h"

#include "foundation/Utf16.h"
#include "restore/preview/CompoundFile.h"
#include "restore/preview/PreviewProducers.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace vm {
namespace {

// The piece table and the paragraph property index are read whole up to
// these sizes: far more than the pieces of any document saved fast.
constexpr uint32_t kMaxPieceTableBytes = 4 * 1024 * 1024;
constexpr uint32_t kMaxParagraphIndexBytes = 1024 * 1024;
// Characters walked at most, shown or not (field codes are not shown).
constexpr uint64_t kMaxCharactersWalked = 16 * 1024 * 1024;
constexpr size_t kPageBytes = 512;

uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t *p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }

// The characters 0x80 to 0x9F of an 8-bit piece (code page 1252).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// What the file information block at the start of WordDocument says.
struct TFib {
  bool UsesTable1 = false;
  uint32_t TextCharacters = 0; // ccpText
  uint32_t PieceTableAt = 0, PieceTableBytes = 0;         // fcClx, lcbClx
  uint32_t ParagraphIndexAt = 0, ParagraphIndexBytes = 0; // fcPlcfBtePapx, lcbPlcfBtePapx
};

enum class TFibRead { Read, NotADocument, Encrypted };

TFibRead ReadFib(TCompoundStream &stream, TFib &fib) {
  std::array<uint8_t, 1024> head{};
  const size_t size = static_cast<size_t>(std::min<uint64_t>(stream.Size(), head.size()));
  if (size < 34 || !stream.Seek(0) || !stream.Read(head.data(), size)) return TFibRead::NotADocument;
  const uint8_t *p = head.data();
  // Word 97 and later (nFib 193 and up; 101 to 192 are its betas).
  if (Le16(p) != 0xA5EC || Le16(p + 2) < 101) return TFibRead::NotADocument;
  const uint16_t flags = Le16(p + 10);
  if (flags & 0x0100) return TFibRead::Encrypted;
  fib.UsesTable1 = flags & 0x0200;
  size_t at = 32;
  const size_t shorts = Le16(p + at);
  at += 2 + 2 * shorts;
  if (at + 2 > size) return TFibRead::NotADocument;
  const size_t longs = Le16(p + at);
  at += 2;
  if (longs < 4 || at + 4 * longs + 2 > size) return TFibRead::NotADocument;
  fib.TextCharacters = Le32(p + at + 4 * 3);
  at += 4 * longs;
  const size_t pairs = Le16(p + at);
  at += 2;
  if (pairs < 34 || at + 8 * 34 > size) return TFibRead::NotADocument;
  fib.ParagraphIndexAt = Le32(p + at + 8 * 13);
  fib.ParagraphIndexBytes = Le32(p + at + 8 * 13 + 4);
  fib.PieceTableAt = Le32(p + at + 8 * 33);
  fib.PieceTableBytes = Le32(p + at + 8 * 33 + 4);
  return TFibRead::Read;
}

bool ReadBlock(TCompoundStream &stream, uint32_t at, uint32_t bytes, std::vector<uint8_t> &out) {
  out.resize(bytes);
  return stream.Seek(at) && stream.Read(out.data(), bytes);
}

struct TPiece {
  uint32_t FirstCharacter = 0, EndCharacter = 0; // CPs, the end not included
  uint64_t Offset = 0;                           // in WordDocument
  bool Wide = false;
};

// The pieces of the piece table (the Pcdt of the Clx), in text order.
bool ParsePieces(const std::vector<uint8_t> &clx, std::vector<TPiece> &pieces) {
  size_t at = 0;
  while (at < clx.size()) {
    if (clx[at] == 0x01) { // a Prc: properties of fast-saved pieces
      if (at + 3 > clx.size()) return false;
      const int16_t bytes = static_cast<int16_t>(Le16(&clx[at + 1]));
      if (bytes < 0) return false;
      at += 3 + static_cast<size_t>(bytes);
      continue;
    }
    if (clx[at] != 0x02 || at + 5 > clx.size()) return false;
    const uint32_t bytes = Le32(&clx[at + 1]);
    at += 5;
    if (bytes < 4 || bytes > clx.size() - at) return false;
    const size_t count = (bytes - 4) / 12;
    const uint8_t *cps = &clx[at];
    const uint8_t *pcds = cps + 4 * (count + 1);
    for (size_t i = 0; i < count; ++i) {
      TPiece piece;
      piece.FirstCharacter = Le32(cps + 4 * i);
      piece.EndCharacter = Le32(cps + 4 * (i + 1));
      if (piece.EndCharacter < piece.FirstCharacter) return false;
      const uint32_t fc = Le32(pcds + 8 * i + 2);
      piece.Wide = (fc & 0x40000000u) == 0;
      piece.Offset = piece.Wide ? (fc & 0x3FFFFFFFu) : (fc & 0x3FFFFFFFu) / 2;
      pieces.push_back(piece);
    }
    return true;
  }
  return false;
}

// Whether a paragraph mark ends a table row rather than a cell: the row's
// paragraph properties (in the formatted disk pages of WordDocument, found
// through the paragraph index of the table stream) carry the row-end flag.
class TRowEnds {
public:
  TRowEnds(TCompoundStream &document, std::vector<uint8_t> index)
      : Document(document), Index(std::move(index)) {}

  bool IsRowEnd(uint64_t offset) {
    if (Index.size() < 12) return false;
    // The pages' first offsets, in order: the last one at or before.
    const size_t count = (Index.size() - 4) / 8;
    size_t low = 0, high = count; // the page is below high
    while (high - low > 1) {
      const size_t middle = low + (high - low) / 2;
      (offset < Le32(&Index[4 * middle]) ? high : low) = middle;
    }
    if (offset < Le32(&Index[4 * low]) || offset >= Le32(&Index[4 * (low + 1)])) return false;
    const uint32_t pageNumber = Le32(&Index[4 * (count + 1) + 4 * low]) & 0x3FFFFF;
    return Page(pageNumber) && IsRowEndIn(offset);
  }

private:
  TCompoundStream &Document;
  std::vector<uint8_t> Index;
  std::array<uint8_t, kPageBytes> Loaded{};
  int64_t LoadedNumber = -1;

  bool Page(uint32_t number) {
    if (LoadedNumber == number) return true;
    LoadedNumber = -1;
    if (!Document.Seek(uint64_t{number} * kPageBytes) || !Document.Read(Loaded.data(), kPageBytes))
      return false;
    LoadedNumber = number;
    return true;
  }

  bool IsRowEndIn(uint64_t offset) const {
    const size_t runs = Loaded[kPageBytes - 1];
    if (4 * (runs + 1) + 13 * runs > kPageBytes - 1) return false;
    for (size_t j = 0; j < runs; ++j) {
      if (offset < Le32(&Loaded[4 * j]) || offset >= Le32(&Loaded[4 * (j + 1)])) continue;
      const size_t at = 2 * size_t{Loaded[4 * (runs + 1) + 13 * j]};
      if (at == 0 || at + 2 > kPageBytes) return false;
      size_t start = at + 1, size = 2 * size_t{Loaded[at]} - 1;
      if (Loaded[at] == 0) {
        start = at + 2;
        size = 2 * size_t{Loaded[at + 1]};
      }
      if (start + size > kPageBytes || size < 2) return false;
      return HasRowEndFlag(&Loaded[start + 2], size - 2); // past the style
    }
    return false;
  }

  // The property list: each a 16-bit code whose top three bits give the
  // size of its operand.
  static bool HasRowEndFlag(const uint8_t *p, size_t size) {
    size_t at = 0;
    while (at + 2 <= size) {
      const uint16_t code = Le16(p + at);
      at += 2;
      size_t operand = 0;
      switch (code >> 13) {
      case 0:
      case 1: operand = 1; break;
      case 2:
      case 4:
      case 5: operand = 2; break;
      case 3: operand = 4; break;
      case 7: operand = 3; break;
      case 6:
        if (at >= size) return false;
        if (code == 0xD608) { // a table definition: a 16-bit size
          if (at + 2 > size) return false;
          operand = 2 + Le16(p + at) - 1;
        } else if (code == 0xC615 && p[at] == 255) {
          return false; // tab changes of their own form; nothing follows that matters
        } else {
          operand = 1 + p[at];
        }
        break;
      }
      if (at + operand > size) return false;
      if ((code == 0x2417 || code == 0x244C) && p[at] != 0) return true; // fTtp, fInnerTtp
      at += operand;
    }
    return false;
  }
};

// The text as the characters come: paragraphs, line breaks and tabs,
// fields' results without their codes, up to the first page break.
class TDocumentText {
public:
  std::string Text;
  bool Done = false;

  // A character and where its paragraph mark would be found.
  void Character(char32_t c, const std::function<bool()> &isRowEnd) {
    if (c == 0x13) { // field start: its code follows
      Fields.push_back(true);
      ++InCode;
      return;
    }
    if (c == 0x14) { // field separator: its result follows
      if (!Fields.empty() && Fields.back()) {
        Fields.back() = false;
        --InCode;
      }
      return;
    }
    if (c == 0x15) { // field end
      if (!Fields.empty()) {
        if (Fields.back()) --InCode;
        Fields.pop_back();
      }
      return;
    }
    if (InCode > 0) return;
    switch (c) {
    case 0x0D: EndParagraph(); return;
    case 0x07: // a cell's end, or a row's
      if (!isRowEnd()) EndParagraph();
      return;
    case 0x0C: // page or section break
      if (!Line.empty()) EndParagraph();
      Done = true;
      return;
    case 0x0B: // line break
    case 0x0E: // column break
      Line += '\r';
      return;
    case 0x09: Line += '\t'; return;
    case 0x1E: Line += '-'; return; // non-breaking hyphen
    default: break;
    }
    if (c < 0x20) return; // pictures, objects, notes' marks, optional hyphens
    if (Line.size() <= kWordTextLimit) MyUtf16::AppendUtf8(Line, c);
  }

  // The text read when the pieces end without a page break.
  void End() {
    if (Done) return;
    if (!Line.empty()) EndParagraph();
    Done = true;
  }

private:
  std::string Line;
  std::vector<bool> Fields; // open fields, true while in their code
  size_t InCode = 0;        // open fields in their code

  void EndParagraph() {
    Text += Line;
    Text += '\r';
    Line.clear();
    if (Text.size() > kWordTextLimit) {
      size_t end = kWordTextLimit;
      while (end > 0 && (static_cast<unsigned char>(Text[end]) & 0xC0) == 0x80) --end;
      Text.resize(end);
      Done = true;
    }
  }
};

std::optional<std::string> TextOf(const TCompoundFile *file) {
  if (file == nullptr) return std::string();
  std::unique_ptr<TCompoundStream> document = file->Stream("WordDocument");
  if (!document) return std::string();
  TFib fib;
  if (ReadFib(*document, fib) != TFibRead::Read) return std::string();
  std::unique_ptr<TCompoundStream> table = file->Stream(fib.UsesTable1 ? "1Table" : "0Table");
  if (!table) return std::string();
  if (fib.PieceTableBytes > kMaxPieceTableBytes || fib.ParagraphIndexBytes > kMaxParagraphIndexBytes)
    return std::nullopt;
  std::vector<uint8_t> clx, paragraphIndex;
  std::vector<TPiece> pieces;
  if (!ReadBlock(*table, fib.PieceTableAt, fib.PieceTableBytes, clx) || !ParsePieces(clx, pieces))
    return std::string();
  clx.clear();
  if (!ReadBlock(*table, fib.ParagraphIndexAt, fib.ParagraphIndexBytes, paragraphIndex))
    paragraphIndex.clear();
  TRowEnds rowEnds(*document, std::move(paragraphIndex));

  TDocumentText text;
  uint64_t walked = 0;
  std::array<uint8_t, 8192> chunk{};
  char16_t highSurrogate = 0;
  for (const TPiece &piece : pieces) {
    if (text.Done || piece.FirstCharacter >= fib.TextCharacters) break;
    const uint32_t end = std::min(piece.EndCharacter, fib.TextCharacters);
    const size_t width = piece.Wide ? 2 : 1;
    for (uint32_t cp = piece.FirstCharacter; cp < end && !text.Done;) {
      const size_t count = std::min<size_t>(end - cp, chunk.size() / width);
      const uint64_t offset = piece.Offset + uint64_t{cp - piece.FirstCharacter} * width;
      if (!document->Seek(offset) || !document->Read(chunk.data(), count * width)) {
        text.End();
        break;
      }
      for (size_t i = 0; i < count && !text.Done; ++i) {
        if (++walked > kMaxCharactersWalked) return std::nullopt;
        char32_t c;
        if (!piece.Wide) {
          c = chunk[i] >= 0x80 && chunk[i] < 0xA0 ? kCp1252High[chunk[i] - 0x80] : chunk[i];
        } else {
          const char16_t unit = Le16(&chunk[2 * i]);
          if (unit >= 0xD800 && unit < 0xDC00) {
            highSurrogate = unit;
            continue;
          }
          if (unit >= 0xDC00 && unit < 0xE000) {
            c = highSurrogate != 0 ? 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00)
                                   : 0xFFFD;
          } else {
            c = unit;
          }
          highSurrogate = 0;
        }
        const uint64_t at = offset + i * width;
        text.Character(c, [&] { return rowEnds.IsRowEnd(at); });
      }
      cp += static_cast<uint32_t>(count);
    }
  }
  text.End();
  return text.Text;
}

} // namespace

std::optional<std::string> DocText::FromFile(const std::string &FilePath) {
  return TextOf(TCompoundFile::OpenFile(FilePath).get());
}

std::optional<std::string> DocText::FromBytes(std::string_view Bytes) {
  return TextOf(TCompoundFile::OpenBytes(Bytes).get());
}

} // namespace vm
