// The version reader of program files.

#include "foundation/VersionInfo.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/PeSeeds.h"

namespace vm::fuzz::pe_version {

int FuzzOne(const uint8_t *Data, size_t Size) {
  static TFuzzFile file("program.exe");
  const std::string &path = file.Write(Data, Size);
  try {
    TVerInfoRes info(path);
    for (int kind = -1; kind <= TVerInfoRes::kKindCount; ++kind) {
      // A string is read from the block: UTF-8 of at most its UTF-16 units.
      FuzzCheck(info.GetPreDefKeyString(kind).size() <= TVerInfoRes::kMaxVersionBlockBytes * 2,
                "a version string larger than its block");
    }
    FuzzCheck(info.getFileFlags().size() <= 4, "more file flags than there are");
  } catch (const EVerInfoError &) {
  }
  return 0;
}

std::vector<std::string> SeedCorpus() { return PeSeedFiles(); }

} // namespace vm::fuzz::pe_version
