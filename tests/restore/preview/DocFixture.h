#pragma once
// Word 97-2003 documents written byte by byte for tests: a WordDocument
// stream holding the file information block, the text pieces (8-bit or
// UTF-16) and the paragraph property pages that mark table rows' ends, and
// a 1Table stream holding the piece table and the index of those pages.

#include "tests/restore/preview/OleFixture.h"

#include <string>
#include <vector>

namespace vm::test {

struct TDocPiece {
  std::string Text; // Latin-1 (code page 1252 for an 8-bit piece)
  bool Wide = false;
};

struct TDocBook {
  std::vector<TDocPiece> Pieces;
  // The pieces' bytes stand in the stream in this order of pieces (fast
  // saved documents keep them out of text order); empty: text order.
  std::vector<size_t> StoredOrder;
  // Character positions of the marks that end a table row.
  std::vector<uint32_t> RowEnds;
  bool Encrypted = false;
};

inline std::string DocWordStream(const TDocBook &book, std::string &table) {
  constexpr size_t kTextAt = 1024;
  std::string text;
  std::vector<uint32_t> offsets(book.Pieces.size());
  std::vector<size_t> order = book.StoredOrder;
  if (order.empty()) {
    for (size_t i = 0; i < book.Pieces.size(); ++i) order.push_back(i);
  }
  for (const size_t i : order) {
    const TDocPiece &piece = book.Pieces[i];
    if (text.size() % 2 != 0) text += '\0';
    offsets[i] = static_cast<uint32_t>(kTextAt + text.size());
    text += piece.Wide ? Utf16(piece.Text) : piece.Text;
  }
  // Character positions and where each character's byte stands.
  std::vector<uint32_t> cps = {0};
  for (const TDocPiece &piece : book.Pieces)
    cps.push_back(cps.back() + static_cast<uint32_t>(piece.Text.size()));
  auto pieceOf = [&](uint32_t cp) {
    size_t i = 0;
    while (i + 1 < book.Pieces.size() && cp >= cps[i + 1]) ++i;
    return i;
  };
  auto widthOf = [&](uint32_t cp) { return book.Pieces[pieceOf(cp)].Wide ? 2u : 1u; };
  auto offsetOf = [&](uint32_t cp) {
    const size_t i = pieceOf(cp);
    return offsets[i] + (cp - cps[i]) * widthOf(cp);
  };

  std::string stream(kTextAt, '\0');
  stream += text;
  stream.resize((stream.size() + 511) / 512 * 512, '\0');

  // Pages of paragraph properties: runs of one character for the row ends
  // (the row-end flag set), runs without properties between them.
  std::string index;
  if (!book.RowEnds.empty()) {
    const uint32_t page = static_cast<uint32_t>(stream.size() / 512);
    std::vector<uint32_t> bounds = {static_cast<uint32_t>(kTextAt)};
    std::vector<bool> flagged;
    for (const uint32_t cp : book.RowEnds) {
      const uint32_t at = offsetOf(cp);
      const uint32_t next = at + widthOf(cp);
      if (at > bounds.back()) {
        bounds.push_back(at);
        flagged.push_back(false);
      }
      bounds.push_back(next);
      flagged.push_back(true);
    }
    const uint32_t textEnd = static_cast<uint32_t>(kTextAt + text.size());
    if (textEnd > bounds.back()) {
      bounds.push_back(textEnd);
      flagged.push_back(false);
    }
    // A page for each run, so that the index has many pages.
    const std::string papx = std::string(1, '\3') + Le16(0) + Le16(0x2417) + std::string(1, '\1');
    std::string pages;
    for (size_t j = 0; j < flagged.size(); ++j) {
      std::string fkp(512, '\0');
      fkp.replace(0, 8, Le32(bounds[j]) + Le32(bounds[j + 1]));
      // The properties: size byte, style 0, fTtp = 1 (sprm 0x2417), at 480.
      fkp.replace(480, papx.size(), papx);
      fkp[8] = flagged[j] ? static_cast<char>(480 / 2) : '\0';
      fkp[511] = 1;
      pages += fkp;
    }
    stream += pages;
    for (const uint32_t bound : bounds) index += Le32(bound);
    for (size_t j = 0; j < flagged.size(); ++j) index += Le32(page + static_cast<uint32_t>(j));
  }

  // The piece table.
  std::string plc;
  for (const uint32_t cp : cps) plc += Le32(cp);
  for (size_t i = 0; i < book.Pieces.size(); ++i) {
    const uint32_t fc = book.Pieces[i].Wide ? offsets[i] : (offsets[i] * 2) | 0x40000000u;
    plc += Le16(0) + Le32(fc) + Le16(0);
  }
  const std::string clx = std::string(1, '\1') + Le16(2) + Le16(0) + std::string(1, '\2') +
                          Le32(static_cast<uint32_t>(plc.size())) + plc;
  table = clx + index;

  // The file information block.
  std::string fib = Le16(0xA5EC) + Le16(0x00C1) + Le16(0) + Le16(0) + Le16(0) +
                    Le16(0x0200 | 0x0004 | (book.Encrypted ? 0x0100 : 0)) + std::string(20, '\0');
  fib += Le16(14) + std::string(28, '\0');
  std::string longs(88, '\0');
  longs.replace(12, 4, Le32(cps.back()));
  fib += Le16(22) + longs;
  std::string pairs(93 * 8, '\0');
  if (!index.empty()) {
    pairs.replace(13 * 8, 4, Le32(static_cast<uint32_t>(clx.size())));
    pairs.replace(13 * 8 + 4, 4, Le32(static_cast<uint32_t>(index.size())));
  }
  pairs.replace(33 * 8, 4, Le32(0));
  pairs.replace(33 * 8 + 4, 4, Le32(static_cast<uint32_t>(clx.size())));
  fib += Le16(93) + pairs + Le16(0);
  stream.replace(0, fib.size(), fib);
  return stream;
}

inline std::string DocFile(const TDocBook &book) {
  std::string table;
  const std::string document = DocWordStream(book, table);
  return OleFile({{"WordDocument", document}, {"1Table", table}});
}

} // namespace vm::test
