// The first-sheet text of an xlsx workbook: the package (input starting
// with "PK") or a sheet part and a shared-strings part, split at the first
// NUL.

#include "restore/preview/OoxmlText.h"
#include "restore/preview/PreviewProducers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/OoxmlSeeds.h"

#include <algorithm>

namespace vm::fuzz::xlsx_text {

int FuzzOne(const uint8_t *Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char *>(Data), Size);
  if (!bytes.starts_with("PK")) {
    const size_t split = std::min(bytes.find('\0'), bytes.size());
    CheckSheetText(OoxmlText::SheetText(bytes.substr(0, split),
                                        bytes.substr(std::min(split + 1, bytes.size()))));
    return 0;
  }
  static TFuzzFile file("book.xlsx.d_4");
  const std::optional<std::string> text = OoxmlText::XlsxFromBytes(bytes);
  CheckSheetText(text);
  FuzzCheck(MyPreviewUtil::getExcelText(file.Write(Data, Size)) == text,
            "the sheet text of the file differs from the bytes'");
  return 0;
}

std::vector<std::string> SeedCorpus() {
  std::vector<std::string> seeds;
  for (const std::string &sheet : XlsxSeedSheets()) {
    seeds.push_back(sheet + std::string(1, '\0') + XlsxSeedStrings());
    seeds.push_back(XlsxSeedPackage(sheet));
  }
  return seeds;
}

} // namespace vm::fuzz::xlsx_text
