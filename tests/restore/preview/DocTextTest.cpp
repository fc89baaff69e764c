/*
 * Checks the plain text taken from the first page of binary Word documents. Each test describes a
 * document as a TDocBook, has DocFile turn it into bytes, and reads it through DocText::FromBytes
 * or, from a file, through MyPreviewUtil::getWordText. The expected text is UTF-8 with \r ending
 * each paragraph, and input that can't be read as a document gives an empty string.
 */
#include "restore/preview/DocText.h"
#include "restore/preview/PreviewProducers.h"

#include "tests/restore/preview/DocFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm {
namespace {

using namespace vm::test;

// Two pages: the first in an 8-bit piece and a UTF-16 one, the page break
// inside the UTF-16 piece.
TDocBook TwoPages() {
  TDocBook book;
  // The bytes 0x93 and 0x94 are curly quotes in code page 1252 but control codes in Latin-1, so
  // they belong in the 8-bit piece.
  book.Pieces = {{"First page\rcaf\xE9 \x93quoted\x94\r", false},
                 {"wide \xE9 piece\x0CSecond page\r", true}};
  return book;
}

// The page break ends the text and also closes the paragraph it interrupts, hence the \r after the
// last "piece".
const std::string kTwoPagesFirst =
    "First page\rcaf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D\rwide \xC3\xA9 piece\r";

TEST(DocTextTest, TwoPagesGiveTheFirstPagesText) {
  TTempFolder folder;
  const std::string path = folder / "letter.doc";
  WriteFileText(path, DocFile(TwoPages()));
  EXPECT_EQ(MyPreviewUtil::getWordText(path), kTwoPagesFirst);
  EXPECT_EQ(DocText::FromBytes(DocFile(TwoPages())), kTwoPagesFirst);
  const std::string edition = folder / "letter.doc.d_2";
  WriteFileText(edition, DocFile(TwoPages()));
  EXPECT_EQ(MyPreviewUtil::getWordText(edition), kTwoPagesFirst);
}

TEST(DocTextTest, FastSavedPiecesAreReadInTextOrder) {
  TDocBook book;
  book.Pieces = {{"One ", false}, {"two ", true}, {"three\r", false}};
  // The stream holds "three\r" at 1024, "One " at 1030 and "two " at 1034, so reading by offset
  // would put "three" first.
  book.StoredOrder = {2, 0, 1};
  EXPECT_EQ(DocText::FromBytes(DocFile(book)), "One two three\r");
}

TEST(DocTextTest, TableCellsAreParagraphsAndRowEndsAreLeftOut) {
  TDocBook book;
  // Two rows of two cells, the second row's first cell empty.
  book.Pieces = {{"Table:\ra\x07" "b\x07\x07", false}, {"\x07" "d\x07\x07" "after\r", true}};
  // Positions count characters across both pieces: the first piece fills 0 to 11 and ends with its
  // row mark, the second starts at 12 with the empty cell's mark and has its row mark at 15. Cell
  // and row marks are the same character, 0x07; the paragraph properties written for these
  // positions tell them apart.
  book.RowEnds = {11, 15};
  EXPECT_EQ(DocText::FromBytes(DocFile(book)), "Table:\ra\rb\r\rd\rafter\r");
}

TEST(DocTextTest, MarksFieldsAndBreaks) {
  struct Row {
    std::string Name, Text, Expected;
  };
  // In a field, 0x13 opens, 0x14 divides code from result and 0x15 closes. In the nested case the
  // inner result 1 is still part of the outer code, so just "yes" remains. A page break directly
  // after a paragraph mark adds no empty paragraph.
  const std::vector<Row> rows = {
      {"tabs, line and column breaks", "a\tb\x0B" "c\x0E" "d\r", "a\tb\rc\rd\r"},
      {"a field's code is left out, its result kept",
       "Page \x13 PAGE \\* MERGEFORMAT \x14" "7\x15 of \x13NUMPAGES\x14" "9\x15\r",
       "Page 7 of 9\r"},
      {"nested fields", "\x13 IF \x13 PAGE \x14" "1\x15 = 1 \x14yes\x15\r", "yes\r"},
      {"pictures, objects and hyphens", "x\x01y\x08z\x1Eq\x1Fr\r", "xyz-qr\r"},
      {"a page break alone in its paragraph", "One\r\x0CTwo\r", "One\r"},
      {"no final paragraph mark", "tail", "tail\r"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.Name);
    TDocBook book;
    book.Pieces = {{r.Text, false}};
    EXPECT_EQ(DocText::FromBytes(DocFile(book)), r.Expected);
  }
}

TEST(DocTextTest, TextIsCutAtItsLimit) {
  TDocBook book;
  std::string text;
  while (text.size() < kWordTextLimit + 5000) text += std::string(999, 'w') + "\r";
  book.Pieces = {{text, false}};
  const auto cut = DocText::FromBytes(DocFile(book));
  ASSERT_TRUE(cut.has_value());
  // The text is plain ASCII, so bytes and characters count the same and the cut falls exactly on
  // the limit.
  EXPECT_EQ(cut->size(), kWordTextLimit);
}

TEST(DocTextTest, WhatIsNoReadableDocumentGivesTheEmptyText) {
  TTempFolder folder;
  TDocBook encrypted = TwoPages();
  encrypted.Encrypted = true;
  const std::string locked = folder / "locked.doc";
  WriteFileText(locked, DocFile(encrypted));
  const std::string workbook = folder / "book.doc";
  // A well-formed container, but without a WordDocument stream.
  WriteFileText(workbook, OleFile({{"Workbook", std::string(600, '\0')}}));
  std::string table;
  const std::string noTable = folder / "notable.doc";
  // DocWordStream fills table, which is then left out of the container, so the piece table can't
  // be found.
  WriteFileText(noTable, OleFile({{"WordDocument", DocWordStream(TwoPages(), table)}}));
  const std::string header = folder / "header.doc";
  // Just the container's eight-byte signature followed by zeros, so the file starts correctly but
  // has no usable header.
  WriteFileText(header, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(900, '\0'));
  for (const std::string &path : {locked, workbook, noTable, header, folder / "missing.doc"})
    EXPECT_EQ(MyPreviewUtil::getWordText(path), std::string()) << path;
}

} // namespace
} // namespace vm
