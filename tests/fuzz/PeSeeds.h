#pragma once
// The program files the two program-file targets start from.

#include "tests/support/PeImageBuilder.h"

#include <string>
#include <vector>

namespace vm::fuzz {

inline test::ResourceTree PeSeedTree() {
  using namespace test;
  const Translation english{0x0409, 0x04B0,
                            {{"CompanyName", "Vaultmoor Test Ltd"},
                             {"FileDescription", "Sample program"},
                             {"FileVersion", "1.2.3.4"},
                             {"LegalCopyright", "(c) nobody"}}};
  const Translation german{0x0407, 0x04E4, {{"CompanyName", "Andere GmbH"}}};
  return {{16, {{1, versionBlock({english, german}, 0x2A)}}},
          {14, {{1, iconGroup({{16, 1}, {32, 2}}, {40, 60})}}},
          {3, {{1, std::string(40, 'a')}, {2, std::string(60, 'b')}}}};
}

// PE32 and PE32+ files with the whole tree, with changed icon groups, with
// a short fixed version part and with the version block alone.
inline std::vector<std::string> PeSeedFiles() {
  using namespace test;
  const ResourceTree tree = PeSeedTree();
  ResourceTree without32 = tree;
  without32[14][1] = iconGroup({{16, 1}, {48, 2}}, {40, 60});
  ResourceTree twoGroups = tree;
  twoGroups[14][2] = iconGroup({{32, 1}}, {40});
  ResourceTree shortFixed = tree;
  shortFixed[16][1] = versionBlock({{0x0409, 0x04B0, {{"FileVersion", "2"}}}}, 0, 48);
  ResourceTree versionOnly = tree;
  versionOnly.erase(14);
  versionOnly.erase(3);
  return {buildPe(tree).bytes,       buildPe(tree, true).bytes,
          buildPe(without32).bytes,  buildPe(twoGroups, true).bytes,
          buildPe(shortFixed).bytes, buildPe(versionOnly, true).bytes};
}

} // namespace vm::fuzz
