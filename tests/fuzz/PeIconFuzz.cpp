// The icon reader of program files.

#include "foundation/VersionInfo.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/PeSeeds.h"

namespace vm::fuzz::pe_icon {

int FuzzOne(const uint8_t *Data, size_t Size) {
  // Static, so a single file object serves the inputs of the whole run.
  static TFuzzFile file("program.exe");
  const std::string ico = TExeIconRes::getIconStream(file.Write(Data, Size));
  FuzzCheck(ico.size() <= TExeIconRes::kMaxIconStreamBytes, "an icon stream over its bound");
  if (!ico.empty()) {
    // An empty stream is a valid answer. Otherwise 6 bytes hold the icon header, and the explicit
    // length 4 keeps the literal's NUL bytes.
    FuzzCheck(ico.size() >= 6 && ico.compare(0, 4, std::string("\0\0\1\0", 4)) == 0,
              "an icon stream without the icon header");
  }
  return 0;
}

std::vector<std::string> SeedCorpus() { return PeSeedFiles(); }

} // namespace vm::fuzz::pe_icon
