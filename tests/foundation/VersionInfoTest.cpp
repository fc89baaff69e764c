/*
 * Reads version texts and icons from Windows program files that are built in memory and written to
 * a temporary directory. Damage is done either to the resource tree before buildPe lays it out, or
 * to single bytes of the finished image, at positions that PeImage reports. TVerInfoRes reads in
 * its constructor and reports failure by an exception derived from EVerInfoError, whose text the
 * tests compare. TExeIconRes::getIconStream answers damage with an empty or bounded stream and
 * must not throw. Many cases therefore run both readers over the same file.
 */
#include "foundation/VersionInfo.h"

#include "tests/support/PeImageBuilder.h"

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

using namespace vm::test;

// It has no LegalCopyright entry, which the tests use to see that an absent text reads as empty.
const Translation kEnglish{0x0409, 0x04B0,
                           {{"CompanyName", "Vaultmoor Test Ltd"},
                            {"FileDescription", "Sample program"},
                            {"FileVersion", "1.2.3.4"},
                            {"ProductName", "Caf\xE9 Tools"}}}; // U+00E9 in the block
const Translation kGerman{0x0407, 0x04E4, {{"CompanyName", "Andere GmbH"}}};

// The outer numbers are the resource types: 16 for version, 14 for an icon group and 3 for single
// pictures. The group refers to pictures 1 and 2 with lengths of 40 and 60 bytes, which have to
// agree with the pictures stored under type 3. The different fill letters show which picture ended
// up in a stream.
ResourceTree sampleTree() {
  return {{16, {{1, versionBlock({kEnglish, kGerman}, 0x2A)}}},
          {14, {{1, iconGroup({{16, 1}, {32, 2}}, {40, 60})}}},
          {3, {{1, std::string(40, 'a')}, {2, std::string(60, 'b')}}}};
}

class VersionInfoTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The test's name is part of the path, so different tests do not write into each other's
    // directory or remove it.
    dir_ = fs::temp_directory_path() /
           ("vm-verinfo-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string &bytes) {
    const std::string path = (dir_ / ("p" + std::to_string(count_++) + ".exe")).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // anyone opens the path. Binary mode keeps line-end bytes as they are.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Returns an empty text when reading succeeds. Any other kind of exception passes through and
  // fails the test.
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
    // The single unit 0xE9 comes back as two bytes, since texts are returned in UTF-8.
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoRes::ProductName), "Caf\xC3\xA9 Tools");
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoRes::LegalCopyright), "");
    // Kinds below and above the valid range give an empty text and no exception.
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
  // The root node's header and key fill 40 bytes: 6 for three 16-bit fields, 32 for the key with
  // its zero, and 2 of padding. The 52 bytes after that are the fixed info, so this node has valid
  // fixed info but no children and thus no translation.
  noLanguage[16][1] = versionNode("VS_VERSION_INFO", versionBlock({kEnglish}, 0).substr(40, 52),
                                  false, {});
  ResourceTree shortFixed = sampleTree();
  // 48 bytes are four fewer than the full fixed info of 52.
  shortFixed[16][1] = versionBlock({kEnglish}, 0, 48);
  ResourceTree oversized = sampleTree();
  // The block in front is sound, so size alone is the reason for the refusal.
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
  // errorOf keeps only the text, so the exact exception types are checked separately.
  EXPECT_THROW(TVerInfoRes(write(buildPe(noVersion).bytes)), ENoVerInfoError);
  EXPECT_THROW(TVerInfoRes(write(buildPe(shortFixed).bytes)), ENoFixeVerInfo);
}

TEST_F(VersionInfoTest, MalformedFilesGiveTheErrorWithoutReadingPastTheirEnd) {
  const PeImage good = buildPe(sampleTree());
  std::vector<std::pair<std::string, std::string>> cases;
  // Each case changes its own copy of the good image, so one kind of damage cannot hide another.
  auto patched = [&](const char *name, auto change) {
    std::string b = good.bytes;
    change(b);
    cases.emplace_back(name, b);
  };
  // The field at 0x3C holds the position of the PE header, here far beyond the file.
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
    // The data entry's second field is its size. The start stays valid, so only a check of start
    // plus size finds the damage.
    set32(b, good.rsrcAt + good.dataEntryAt.at({16, 1}) + 4, 0x00FFFFFF);
  });
  patched("huge directory entry count",
          [&](std::string &b) { set16(b, good.rsrcAt + 14, 0xFFFF); });
  patched("section raw data past the end with the resource cut off", [&](std::string &b) {
    // The PE header starts at 0x40, its signature and file header take 24 bytes and the optional
    // header of PE32 takes 224. That puts the section header at 312, with the raw size 16 bytes
    // into it.
    const size_t sectionAt = 0x40 + 24 + 224;
    set32(b, sectionAt + 16, 0x7FFFFFFF);
    // The data entry stays whole while everything after it is gone. The section claims far more
    // bytes than exist, so reads have to be bounded by the real end of the file.
    b.resize(good.rsrcAt + good.dataEntryAt.at({16, 1}) + 16);
  });
  // The cuts fall in the first header, just after the start of the PE header, in the resource
  // directory and near the end of the data.
  for (size_t cut : {size_t{10}, size_t{0x50}, size_t{kSectionFileAt + 8},
                     good.bytes.size() - 60})
    cases.emplace_back("cut at " + std::to_string(cut), good.bytes.substr(0, cut));
  for (const auto &[name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(errorOf(bytes).empty());
    // Some of these files still hold intact icons, so the stream may or may not be empty.
    EXPECT_NO_THROW(TExeIconRes::getIconStream(write(bytes)));
  }
}

TEST_F(VersionInfoTest, DataOutsideTheResourceSectionIsNotRead) {
  // The version data entry points at the section's end, where a sound
  // block has been appended to the file.
  PeImage image = buildPe(sampleTree());
  const std::string block = versionBlock({kEnglish}, 0);
  // Taken before the block is appended, so it is the distance from the section's start to its end
  // and therefore to the new block.
  const uint32_t pastSection = static_cast<uint32_t>(image.bytes.size() - image.rsrcAt);
  image.bytes += block;
  set32(image.bytes, image.rsrcAt + image.dataEntryAt.at({16, 1}), kSectionRva + pastSection);
  set32(image.bytes, image.rsrcAt + image.dataEntryAt.at({16, 1}) + 4,
        static_cast<uint32_t>(block.size()));
  EXPECT_EQ(errorOf(image.bytes), "No Version Info Available.");
}

TEST_F(VersionInfoTest, RandomlyMutatedFilesNeverCrash) {
  const std::string good = buildPe(sampleTree()).bytes;
  // A fixed seed gives the same mutations on every run, so a failing round can be repeated.
  std::mt19937 random(2028);
  const std::string path = write(good);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i)
      bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
    // Every fifth round also shortens the file, possibly to nothing.
    if (round % 5 == 0) bytes.resize(random() % bytes.size());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    try {
      TVerInfoRes info(path);
      // A unit of two bytes becomes at most three bytes of UTF-8, so twice the block limit leaves
      // room for any text.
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
  // A node starts with its own length in 16 bits.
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
  // The three 16-bit header fields stand directly before the key, so the node's length is 6 bytes
  // in front of it.
  set16(block, companyAt - 6, 0xFFF0);
  tree[16][1] = block;
  // Construction succeeds because the root, the fixed info and the translation are untouched; only
  // the lookup of the text comes back empty.
  TVerInfoRes info(write(buildPe(tree).bytes));
  EXPECT_EQ(info.GetPreDefKeyString(TVerInfoRes::CompanyName), "");
}

TEST_F(VersionInfoTest, IconStreamIsOneIcoWithThe32By32Picture) {
  const std::string ico = TExeIconRes::getIconStream(write(buildPe(sampleTree()).bytes));
  // One file header of 6 bytes, one entry of 16 and the 60 bytes of picture 2. The 16 by 16
  // picture is left out because the group has one of 32 by 32.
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
  // Two entries put the first picture at 6 + 2 * 16 = 38, or 0x26, and the second 40 bytes later
  // at 78, or 0x4E. An offset stands 12 bytes into its entry, hence positions 18 and 34.
  EXPECT_EQ(ico.substr(18, 4), std::string("\x26\0\0\0", 4));
  EXPECT_EQ(ico.substr(34, 4), std::string("\x4E\0\0\0", 4));
  EXPECT_EQ(ico.substr(38), std::string(40, 'a') + std::string(60, 'b'));

  // This picture alone fills the limit, so the headers push the stream over it. The result is then
  // empty, not a shortened icon.
  tree[3][2] = std::string(TExeIconRes::kMaxIconStreamBytes, 'c');
  EXPECT_EQ(TExeIconRes::getIconStream(write(buildPe(tree).bytes)), "");
  // The pictures remain, but without a group nothing leads to them.
  tree.erase(14);
  EXPECT_EQ(TExeIconRes::getIconStream(write(buildPe(tree).bytes)), "");
}

} // namespace
} // namespace vm
