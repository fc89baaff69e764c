// The first-page text of a docx document: the package (input starting
// with "PK") or its document part alone.

#include "restore/preview/OoxmlText.h"
#include "restore/preview/PreviewProducers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/OoxmlSeeds.h"

namespace vm::fuzz::docx_text {

int FuzzOne(const uint8_t *Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char *>(Data), Size);
  // Bare XML goes straight to the body walk, so mutations reach that code without having to keep a
  // zip intact; nothing is written to disk on this way.
  if (!bytes.starts_with("PK")) {
    FuzzCheck(OoxmlText::DocxBodyText(bytes).size() <= kWordTextLimit + 4,
              "a body text over its limit");
    return 0;
  }
  static TFuzzFile file("letter.docx.d_2");
  const std::optional<std::string> text = OoxmlText::DocxFromBytes(bytes);
  FuzzCheck(!text || text->size() <= kWordTextLimit + 4, "a document text over its limit");
  // This also fails when one way gives a text and the other gives none.
  FuzzCheck(MyPreviewUtil::getWordText(file.Write(Data, Size)) == text,
            "the document text of the file differs from the bytes'");
  return 0;
}

std::vector<std::string> SeedCorpus() {
  std::vector<std::string> seeds = DocxSeedParts();
  // Bare parts come first, then each one packed: three parts make six seeds, so both branches of
  // FuzzOne have a start.
  for (const std::string &part : DocxSeedParts()) seeds.push_back(DocxSeedPackage(part));
  return seeds;
}

} // namespace vm::fuzz::docx_text
