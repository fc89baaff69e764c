// The first-page text of a Word 97-2003 document: a compound file (input
// starting with its signature), or a WordDocument stream whose piece table
// follows it after the first NUL pair of bytes "\0\xFF", put into a
// compound file here.

#include "restore/preview/DocText.h"
#include "restore/preview/PreviewProducers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/restore/preview/DocFixture.h"

namespace vm::fuzz::doc_text {

namespace {

const std::string kSplit("\0\xFF\0\xFF", 4);

void CheckText(const std::optional<std::string> &text) {
  FuzzCheck(!text || text->size() <= kWordTextLimit, "a document text over its limit");
}

} // namespace

int FuzzOne(const uint8_t *Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char *>(Data), Size);
  if (!bytes.starts_with("\xD0\xCF\x11\xE0")) {
    const size_t split = std::min(bytes.find(kSplit), bytes.size());
    const std::string_view table = bytes.substr(std::min(split + kSplit.size(), bytes.size()));
    CheckText(DocText::FromBytes(test::OleFile(
        {{"WordDocument", std::string(bytes.substr(0, split))}, {"1Table", std::string(table)}})));
    return 0;
  }
  static TFuzzFile file("letter.doc.d_2");
  const std::optional<std::string> text = DocText::FromBytes(bytes);
  CheckText(text);
  FuzzCheck(MyPreviewUtil::getWordText(file.Write(Data, Size)) == text,
            "the document text of the file differs from the bytes'");
  return 0;
}

std::vector<std::string> SeedCorpus() {
  using namespace test;
  TDocBook pages;
  pages.Pieces = {{"First \x13 PAGE \x14" "1\x15\rcaf\xE9\r", false}, {"wide\x0CSecond\r", true}};
  TDocBook table;
  table.Pieces = {{"a\x07" "b\x07\x07", false}, {"after\r", true}};
  table.RowEnds = {4};
  table.StoredOrder = {1, 0};
  std::vector<std::string> seeds;
  for (const TDocBook &book : {pages, table}) {
    std::string tableStream;
    const std::string document = DocWordStream(book, tableStream);
    seeds.push_back(document + kSplit + tableStream);
    seeds.push_back(DocFile(book));
  }
  return seeds;
}

} // namespace vm::fuzz::doc_text
