#include "foundation/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace vm {
namespace {

namespace fs = std::filesystem;

void put16(std::string &b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string &b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void set32(std::string &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void set16(std::string &b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void pad4(std::string &b) {
  while (b.size() % 4) b.push_back('\0');
}
std::string wide(const std::string &ascii) {
  std::string out;
  for (const char c : ascii) put16(out, static_cast<unsigned char>(c));
  return out;
}

// One node of a version block; `text` nodes count their value in characters.
std::string versionNode(const std::string &key, const std::string &value, bool text,
                        const std::vector<std::string> &children) {
  std::string b(6, '\0');
  b += wide(key);
  put16(b, 0);
  pad4(b);
  b += value;
  for (const auto &child : children) {
    pad4(b);
    b += child;
  }
  set16(b, 0, static_cast<uint32_t>(b.size()));
  set16(b, 2, static_cast<uint32_t>(text ? value.size() / 2 : value.size()));
  set16(b, 4, text ? 1 : 0);
  return b;
}

std::string stringNode(const std::string &key, const std::string &text) {
  std::string value = wide(text);
  put16(value, 0);
  return versionNode(key, value, true, {});
}

struct Translation {
  uint16_t language, codePage;
  std::map<std::string, std::string> strings;
};

std::string versionBlock(const std::vector<Translation> &translations, uint32_t flags,
                         uint32_t fixedBytes = 52) {
  std::string fixed;
  put32(fixed, 0xFEEF04BD);
  put32(fixed, 0x10000);
  for (int i = 0; i < 4; ++i) put32(fixed, 0x10002 + i);
  put32(fixed, 0x3F); // flags mask
  put32(fixed, flags);
  while (fixed.size() < 52) put32(fixed, 0);
  fixed.resize(fixedBytes);
  std::vector<std::string> tables;
  std::string pairs;
  for (const auto &t : translations) {
    std::vector<std::string> strings;
    for (const auto &[k, v] : t.strings) strings.push_back(stringNode(k, v));
    char name[16];
    std::snprintf(name, sizeof name, "%04x%04x", unsigned{t.language}, unsigned{t.codePage});
    tables.push_back(versionNode(name, "", true, strings));
    put16(pairs, t.language);
    put16(pairs, t.codePage);
  }
  const std::string stringInfo = versionNode("StringFileInfo", "", true, tables);
  const std::string varInfo =
      versionNode("VarFileInfo", "", true, {versionNode("Translation", pairs, false, {})});
  return versionNode("VS_VERSION_INFO", fixed, false, {stringInfo, varInfo});
}

constexpr uint32_t kSectionRva = 0x1000;
constexpr uint32_t kSectionFileAt = 0x200;

// A program file with one resource section: type -> name -> language(0x409).
struct PeImage {
  std::string bytes;
  size_t rsrcAt = kSectionFileAt; // file offset of the resource section
  size_t resourceDirField = 0;    // file offset of the resource directory's address
  std::map<uint32_t, size_t> typeDirAt; // section offsets of each type's name directory
  std::map<std::pair<uint32_t, uint32_t>, size_t> dataEntryAt;
};

using ResourceTree = std::map<uint32_t, std::map<uint32_t, std::string>>;

PeImage buildPe(const ResourceTree &tree, bool plus = false) {
  PeImage image;
  // Directories first, then data entries, then data.
  std::string rsrc;
  size_t at = 16 + 8 * tree.size();
  std::map<uint32_t, size_t> nameDirAt;
  std::map<std::pair<uint32_t, uint32_t>, size_t> langDirAt;
  for (const auto &[type, names] : tree) {
    nameDirAt[type] = at;
    at += 16 + 8 * names.size();
  }
  for (const auto &[type, names] : tree)
    for (const auto &[name, data] : names) {
      langDirAt[{type, name}] = at;
      at += 24;
    }
  std::map<std::pair<uint32_t, uint32_t>, size_t> entryAt;
  for (const auto &[type, names] : tree)
    for (const auto &[name, data] : names) {
      entryAt[{type, name}] = at;
      at += 16;
    }
  auto directory = [](std::string &b, size_t count) {
    b += std::string(12, '\0');
    put16(b, 0);
    put16(b, static_cast<uint32_t>(count));
  };
  directory(rsrc, tree.size());
  for (const auto &[type, names] : tree) {
    put32(rsrc, type);
    put32(rsrc, 0x80000000u | static_cast<uint32_t>(nameDirAt[type]));
  }
  for (const auto &[type, names] : tree) {
    directory(rsrc, names.size());
    for (const auto &[name, data] : names) {
      put32(rsrc, name);
      put32(rsrc, 0x80000000u | static_cast<uint32_t>(langDirAt[{type, name}]));
    }
  }
  for (const auto &[type, names] : tree)
    for (const auto &[name, data] : names) {
      directory(rsrc, 1);
      put32(rsrc, 0x409);
      put32(rsrc, static_cast<uint32_t>(entryAt[{type, name}]));
    }
  std::string payload;
  size_t dataAt = at;
  for (const auto &[type, names] : tree)
    for (const auto &[name, data] : names) {
      put32(rsrc, static_cast<uint32_t>(kSectionRva + dataAt + payload.size()));
      put32(rsrc, static_cast<uint32_t>(data.size()));
      put32(rsrc, 0);
      put32(rsrc, 0);
      payload += data;
      pad4(payload);
    }
  rsrc += payload;

  std::string &b = image.bytes;
  b = std::string(64, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  set32(b, 0x3C, 0x40);
  b += std::string("PE\0\0", 4);
  const uint32_t optionalSize = plus ? 240 : 224;
  put16(b, plus ? 0x8664 : 0x14C);
  put16(b, 1);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put16(b, optionalSize);
  put16(b, 0x102);
  const size_t optionalAt = b.size();
  b += std::string(optionalSize, '\0');
  set16(b, optionalAt, plus ? 0x20B : 0x10B);
  const size_t countAt = optionalAt + (plus ? 108 : 92);
  set32(b, countAt, 16);
  image.resourceDirField = countAt + 4 + 16;
  set32(b, image.resourceDirField, kSectionRva);
  set32(b, image.resourceDirField + 4, static_cast<uint32_t>(rsrc.size()));
  std::string section(".rsrc\0\0\0", 8);
  put32(section, static_cast<uint32_t>(rsrc.size()));
  put32(section, kSectionRva);
  put32(section, static_cast<uint32_t>(rsrc.size()));
  put32(section, kSectionFileAt);
  section += std::string(16, '\0');
  b += section;
  b.resize(kSectionFileAt, '\0');
  b += rsrc;
  image.typeDirAt = nameDirAt;
  image.dataEntryAt = entryAt;
  return image;
}

std::string iconGroup(const std::vector<std::pair<int, uint16_t>> &sizesAndIds,
                      const std::vector<size_t> &byteCounts) {
  std::string g;
  put16(g, 0);
  put16(g, 1);
  put16(g, static_cast<uint32_t>(sizesAndIds.size()));
  for (size_t i = 0; i < sizesAndIds.size(); ++i) {
    g.push_back(static_cast<char>(sizesAndIds[i].first));
    g.push_back(static_cast<char>(sizesAndIds[i].first));
    g.push_back(0);
    g.push_back(0);
    put16(g, 1);
    put16(g, 32);
    put32(g, static_cast<uint32_t>(byteCounts[i]));
    put16(g, sizesAndIds[i].second);
  }
  return g;
}

const Translation kEnglish{0x0409, 0x04B0,
                           {{"CompanyName", "Vaultmoor Test Ltd"},
                            {"FileDescription", "Sample program"},
                            {"FileVersion", "1.2.3.4"},
                            {"ProductName", "Caf\xE9 Tools"}}}; // U+00E9 in the block
const Translation kGerman{0x0407, 0x04E4, {{"CompanyName", "Andere GmbH"}}};

ResourceTree sampleTree() {
  return {{16, {{1, versionBlock({kEnglish, kGerman}, 0x2A)}}},
          {14, {{1, iconGroup({{16, 1}, {32, 2}}, {40, 60})}}},
          {3, {{1, std::string(40, 'a')}, {2, std::string(60, 'b')}}}};
}

class VersionInfoTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vm-verinfo-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string &bytes) {
    const std::string path = (dir_ / ("p" + std::to_string(count_++) + ".exe")).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string errorOf(const std::string &bytes) {
    try {
      TVerInfoRes info(write(bytes));
    } catch (const EVerInfoError &e) {
      return e.what();
    }
    return "";
  }
  fs::path dir_;
  int count_ = 0;
};

TEST_F(VersionInfoTest, ReadsTheStringsOfTheFirstTranslationInPe32AndPe32Plus) {
  for (const bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    TVerInfoRes info(write(buildPe(sampleTree(), plus).bytes));
    EXPECT_EQ(info.getLanguage(), 0x0409);
    EXPECT_EQ(info.getCodePage(), 0x04B0);
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoRes::CompanyName), "Vaultmoor Test Ltd");
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoRes::FileDescription), "Sample program");
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoRes::FileVersion), "1.2.3.4");
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoRes::ProductName), "Caf\xC3\xA9 Tools");
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoRes::LegalCopyright), "");
    EXPECT_EQ(info.GetPreDefKeyString(-1), "");
    EXPECT_EQ(info.GetPreDefKeyString(10), "");
    // 0x2A: private build, special build, pre-release; in the fixed order.
    EXPECT_EQ(info.getFileFlags(),
              (std::vector<std::string>{"Pre-release", "Private build", "Special build"}));
  }
}

TEST_F(VersionInfoTest, MissingOrBrokenPartsRaiseTheirTexts) {
  ResourceTree noVersion = sampleTree();
  noVersion.erase(16);
  ResourceTree noLanguage = sampleTree();
  noLanguage[16][1] = versionNode("VS_VERSION_INFO", versionBlock({kEnglish}, 0).substr(40, 52),
                                  false, {});
  ResourceTree shortFixed = sampleTree();
  shortFixed[16][1] = versionBlock({kEnglish}, 0, 48);
  ResourceTree oversized = sampleTree();
  oversized[16][1] = versionBlock({kEnglish}, 0) +
                     std::string(TVerInfoRes::kMaxVersionBlockBytes, 'x');

  const struct {
    const char *name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"no version resource", buildPe(noVersion).bytes, "No Version Info Available."},
      {"not a program", std::string(4096, 'z'), "No Version Info Available."},
      {"empty file", "", "No Version Info Available."},
      {"no translation", buildPe(noLanguage).bytes, "No language info."},
      {"short fixed info", buildPe(shortFixed).bytes, "No fixed file info"},
      {"oversized block", buildPe(oversized).bytes, "Cannot obtain version info."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf(c.bytes), c.error);
  }
  EXPECT_THROW(TVerInfoRes(write(buildPe(noVersion).bytes)), ENoVerInfoError);
  EXPECT_THROW(TVerInfoRes(write(buildPe(shortFixed).bytes)), ENoFixeVerInfo);
}

TEST_F(VersionInfoTest, MalformedFilesGiveTheErrorWithoutReadingPastTheirEnd) {
  const PeImage good = buildPe(sampleTree());
  std::vector<std::pair<std::string, std::string>> cases;
  auto patched = [&](const char *name, auto change) {
    std::string b = good.bytes;
    change(b);
    cases.emplace_back(name, b);
  };
  patched("e_lfanew past the end", [](std::string &b) { set32(b, 0x3C, 0x7FFFFFF0); });
  patched("resource outside every section",
          [&](std::string &b) { set32(b, good.resourceDirField, 0x50000); });
  patched("type directory loops to the root", [&](std::string &b) {
    // The version type's entry is the last of the root's three entries.
    set32(b, good.rsrcAt + 16 + 2 * 8 + 4, 0x80000000u);
  });
  patched("name directory points at itself", [&](std::string &b) {
    const size_t dirAt = good.rsrcAt + good.typeDirAt.at(16);
    set32(b, dirAt + 16 + 4, 0x80000000u | static_cast<uint32_t>(good.typeDirAt.at(16)));
  });
  patched("data entry past the section", [&](std::string &b) {
    set32(b, good.rsrcAt + good.dataEntryAt.at({16, 1}) + 4, 0x00FFFFFF);
  });
  patched("huge directory entry count",
          [&](std::string &b) { set16(b, good.rsrcAt + 14, 0xFFFF); });
  patched("section raw data past the end with the resource cut off", [&](std::string &b) {
    const size_t sectionAt = 0x40 + 24 + 224;
    set32(b, sectionAt + 16, 0x7FFFFFFF);
    b.resize(good.rsrcAt + good.dataEntryAt.at({16, 1}) + 16);
  });
  for (size_t cut : {size_t{10}, size_t{0x50}, size_t{kSectionFileAt + 8},
                     good.bytes.size() - 60})
    cases.emplace_back("cut at " + std::to_string(cut), good.bytes.substr(0, cut));
  for (const auto &[name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(errorOf(bytes).empty());
    EXPECT_NO_THROW(TExeIconRes::getIconStream(write(bytes)));
  }
}

TEST_F(VersionInfoTest, DataOutsideTheResourceSectionIsNotRead) {
  // The version data entry points at the section's end, where a sound
  // block has been appended to the file.
  PeImage image = buildPe(sampleTree());
  const std::string block = versionBlock({kEnglish}, 0);
  const uint32_t pastSection = static_cast<uint32_t>(image.bytes.size() - image.rsrcAt);
  image.bytes += block;
  set32(image.bytes, image.rsrcAt + image.dataEntryAt.at({16, 1}), kSectionRva + pastSection);
  set32(image.bytes, image.rsrcAt + image.dataEntryAt.at({16, 1}) + 4,
        static_cast<uint32_t>(block.size()));
  EXPECT_EQ(errorOf(image.bytes), "No Version Info Available.");
}

TEST_F(VersionInfoTest, RandomlyMutatedFilesNeverCrash) {
  const std::string good = buildPe(sampleTree()).bytes;
  std::mt19937 random(2028);
  const std::string path = write(good);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i)
      bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
    if (round % 5 == 0) bytes.resize(random() % bytes.size());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    try {
      TVerInfoRes info(path);
      for (int kind = 0; kind < TVerInfoRes::kKindCount; ++kind)
        EXPECT_LE(info.GetPreDefKeyString(kind).size(), TVerInfoRes::kMaxVersionBlockBytes * 2);
    } catch (const EVerInfoError &) {
    }
    EXPECT_LE(TExeIconRes::getIconStream(path).size(), TExeIconRes::kMaxIconStreamBytes);
  }
}

TEST_F(VersionInfoTest, OverlongNodeLengthsInsideTheBlockGiveTheErrorOrEmptyTexts) {
  ResourceTree tree = sampleTree();
  std::string block = versionBlock({kEnglish}, 0);
  set16(block, 0, 0xFFFF); // root longer than the block
  tree[16][1] = block;
  EXPECT_EQ(errorOf(buildPe(tree).bytes), "Cannot obtain version info.");

  // A key that runs to the block's end without its terminating zero.
  block = versionBlock({kEnglish}, 0).substr(0, 36);
  set16(block, 0, 36);
  tree[16][1] = block;
  EXPECT_EQ(errorOf(buildPe(tree).bytes), "Cannot obtain version info.");

  // A string node claiming more than its table: the table walk stops there.
  block = versionBlock({kEnglish}, 0);
  const size_t companyAt = block.find(wide("CompanyName"));
  ASSERT_NE(companyAt, std::string::npos);
  set16(block, companyAt - 6, 0xFFF0);
  tree[16][1] = block;
  TVerInfoRes info(write(buildPe(tree).bytes));
  EXPECT_EQ(info.GetPreDefKeyString(TVerInfoRes::CompanyName), "");
}

TEST_F(VersionInfoTest, IconStreamIsOneIcoWithThe32By32Picture) {
  const std::string ico = TExeIconRes::getIconStream(write(buildPe(sampleTree()).bytes));
  ASSERT_EQ(ico.size(), 6u + 16u + 60u);
  EXPECT_EQ(ico.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
  EXPECT_EQ(static_cast<unsigned char>(ico[6]), 32);
  EXPECT_EQ(static_cast<unsigned char>(ico[7]), 32);
  EXPECT_EQ(ico.substr(14, 4), std::string("\x3C\0\0\0", 4)); // bytes in the picture
  EXPECT_EQ(ico.substr(18, 4), std::string("\x16\0\0\0", 4)); // picture offset 22
  EXPECT_EQ(ico.substr(22), std::string(60, 'b'));
}

TEST_F(VersionInfoTest, IconStreamWithout32By32HoldsTheWholeGroupAndKeepsItsBound) {
  ResourceTree tree = sampleTree();
  tree[14][1] = iconGroup({{16, 1}, {48, 2}}, {40, 60});
  const std::string ico = TExeIconRes::getIconStream(write(buildPe(tree).bytes));
  ASSERT_EQ(ico.size(), 6u + 32u + 100u);
  EXPECT_EQ(ico[4], 2);
  EXPECT_EQ(ico.substr(18, 4), std::string("\x26\0\0\0", 4));
  EXPECT_EQ(ico.substr(34, 4), std::string("\x4E\0\0\0", 4));
  EXPECT_EQ(ico.substr(38), std::string(40, 'a') + std::string(60, 'b'));

  tree[3][2] = std::string(TExeIconRes::kMaxIconStreamBytes, 'c');
  EXPECT_EQ(TExeIconRes::getIconStream(write(buildPe(tree).bytes)), "");
  tree.erase(14);
  EXPECT_EQ(TExeIconRes::getIconStream(write(buildPe(tree).bytes)), "");
}

} // namespace
} // namespace vm
