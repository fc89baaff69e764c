/*
 * Puts backup filter rules to the include and exclude tests, and reads and writes the text form of
 * edition lists. Both halves call static utilities on values built in place, so no store or window
 * is set up and the tests can run in any order. The file and folder tests run tables: a rule list
 * and a path go into an include call and an exclude call, and the two answers are expected
 * separately because they are not opposites. The edition tests go from text to hash and back, with
 * malformed text and paths that contain the separators.
 */
#include "backup/model/FileBaseInfo.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using TList = TFileFilterList;

// Value stays empty for kinds that carry none, such as HiddenFile. Kind is plain text, so a test
// can also pass a kind that the filters do not know.
TFileFilterInfo Rule(const char *kind, std::string value = "") { return {kind, std::move(value)}; }

// One row gives the same rules to both tests. The expected answers need not be opposites: a file
// of 100 bytes under SmallThan 100 is neither kept out by inclusion nor hit by exclusion.
struct TFileCase {
  const char *What;
  TList Rules;
  std::string Path;
  int64_t Size;
  bool Included; // by the include test with these rules
  bool Excluded; // by the exclude test with the same rules
};

// Inclusion has to satisfy the masks, the paths and the size limits together, while exclusion
// needs a single hit. With masks *.doc and *.txt and the path /src/in, /src/out/a.txt matches a
// mask but lies outside the path, so it is not included and yet is excluded. Several masks are
// alternatives to each other. A size equal to its limit passes inclusion and escapes exclusion.
// HiddenFile, SystemFile and unknown kinds leave inclusion alone.
TEST(FileFilter, FilesAgainstRules) {
  const TFileCase cases[] = {
      {"empty list", {}, "/src/a.txt", 10, true, false},
      {"at the Smallthan value", {Rule(FilterType::SmallThan, "100")}, "/src/a", 100, true, false},
      {"above Smallthan", {Rule(FilterType::SmallThan, "100")}, "/src/a", 101, false, false},
      {"below Smallthan", {Rule(FilterType::SmallThan, "100")}, "/src/a", 99, true, true},
      {"at the LargerThan value", {Rule(FilterType::LargerThan, "100")}, "/src/a", 100, true, false},
      {"below LargerThan", {Rule(FilterType::LargerThan, "100")}, "/src/a", 99, false, false},
      {"above LargerThan", {Rule(FilterType::LargerThan, "100")}, "/src/a", 101, true, true},
      {"64-bit size", {Rule(FilterType::LargerThan, "4294967296")}, "/src/a", 4294967297, true, true},
      {"size value not a number", {Rule(FilterType::SmallThan, "abc")}, "/src/a", 1, false, false},
      {"mask matches", {Rule(FilterType::Mask, "*.txt")}, "/src/a.txt", 1, true, true},
      {"mask ignores case", {Rule(FilterType::Mask, "*.TXT")}, "/src/a.txt", 1, true, true},
      {"mask misses", {Rule(FilterType::Mask, "*.doc")}, "/src/a.txt", 1, false, false},
      {"second mask matches",
       {Rule(FilterType::Mask, "*.doc"), Rule(FilterType::Mask, "*.txt")}, "/src/a.txt", 1, true, true},
      {"path equals", {Rule(FilterType::Path, "/data/a.txt")}, "/data/a.txt", 1, true, true},
      {"path below", {Rule(FilterType::Path, "/data")}, "/data/x.txt", 1, true, true},
      {"path is no prefix of a longer name", {Rule(FilterType::Path, "/data")}, "/database/x.txt", 1,
       false, false},
      {"masks and a path: both needed",
       {Rule(FilterType::Mask, "*.doc"), Rule(FilterType::Mask, "*.txt"), Rule(FilterType::Path, "/src/in")},
       "/src/out/a.txt", 1, false, true},
      {"masks and a path: both met",
       {Rule(FilterType::Mask, "*.doc"), Rule(FilterType::Mask, "*.txt"), Rule(FilterType::Path, "/src/in")},
       "/src/in/a.txt", 1, true, true},
      {"SystemFile has no effect on inclusion and never hits here",
       {Rule(FilterType::SystemFile)}, "/src/a", 1, true, false},
      {"HiddenFile skips a dot file", {Rule(FilterType::HiddenFile)}, "/src/.profile", 1, true, true},
      {"HiddenFile keeps a plain file", {Rule(FilterType::HiddenFile)}, "/src/profile", 1, true, false},
      {"hidden file in an entered hidden folder", {Rule(FilterType::HiddenFile)}, "/src/.cache/a",
       1, true, false},
      {"unknown kinds are ignored", {Rule("smallthan", "1"), Rule("Other", "x")}, "/src/a", 5, true,
       false},
  };
  for (const auto &c : cases) {
    // The name is what follows the last slash: /src/.profile gives .profile, while /src/.cache/a
    // gives a. That is why a plain file in a hidden folder is not hit by HiddenFile. A path
    // without a slash would give npos + 1, which is 0, and so the whole path.
    auto name = c.Path.substr(c.Path.find_last_of('/') + 1);
    auto entry = TFilterFileEntry::Of(name, c.Size);
    // The full path serves the Path rules, while the entry supplies the name and the size. The
    // row's text is printed on failure, since the loop shares one source position.
    EXPECT_EQ(FileFilterUtil::IsFileInclude(c.Path, entry, c.Rules), c.Included) << c.What;
    EXPECT_EQ(FileFilterUtil::IsFileExclude(c.Path, entry, c.Rules), c.Excluded) << c.What;
  }
}

// A folder above a Path rule has to be entered to reach the rule, but must not count as excluded.
// For the rule /src/a/b the folder /src/a is entered and not excluded, /src/a/b and what lies
// below it are both, and /src/ab is neither because whole path parts are compared.
TEST(FileFilter, FoldersAgainstPathRules) {
  struct TCase {
    const char *What;
    TList Rules;
    std::string Folder;
    bool Entered;  // IsFolderInclude
    bool Excluded; // IsFolderExclude
  };
  // Shared by several rows and by the two file checks after the loop, so both halves speak of the
  // same rule.
  TList narrow = {Rule(FilterType::Path, "/src/a/b")};
  const TCase cases[] = {
      {"no path rule", {Rule(FilterType::Mask, "*.txt")}, "/src/x", true, false},
      {"on the way down to the rule", narrow, "/src/a", true, false},
      {"the rule's own folder", narrow, "/src/a/b", true, true},
      {"below the rule", narrow, "/src/a/b/c", true, true},
      {"beside the rule", narrow, "/src/c", false, false},
      {"a longer name beside the way down", narrow, "/src/ab", false, false},
      {"excluded folder", {Rule(FilterType::Path, "/data")}, "/data", true, true},
      {"below an excluded folder", {Rule(FilterType::Path, "/data")}, "/data/x", true, true},
      {"not below by prefix alone", {Rule(FilterType::Path, "/data")}, "/database", false, false},
      {"hidden folder is still entered", {Rule(FilterType::HiddenFile)}, "/src/.cache", true, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FileFilterUtil::IsFolderInclude(c.Folder, c.Rules), c.Entered) << c.What;
    EXPECT_EQ(FileFilterUtil::IsFolderExclude(c.Folder, c.Rules), c.Excluded) << c.What;
  }
  // The files of a folder on the way down still have to pass.
  EXPECT_FALSE(FileFilterUtil::IsFileInclude("/src/a/x.txt", TFilterFileEntry::Of("x.txt", 1), narrow));
  // The same name and size pass once the file lies below /src/a/b, so the folder alone decides
  // between this answer and the one before.
  EXPECT_TRUE(FileFilterUtil::IsFileInclude("/src/a/b/x.txt", TFilterFileEntry::Of("x.txt", 1), narrow));
}

// Order must not matter but repetition must. Looking up the rules of one list in the other is not
// enough, so the unequal lists are also tried with their sides swapped.
TEST(FileFilter, ListsCompareAsMultisets) {
  TList a = {Rule(FilterType::Mask, "*.txt"), Rule(FilterType::Path, "/a")};
  TList reordered = {Rule(FilterType::Path, "/a"), Rule(FilterType::Mask, "*.txt")};
  TList extra = {Rule(FilterType::Path, "/a"), Rule(FilterType::Mask, "*.txt"), Rule(FilterType::HiddenFile)};
  // Has the length of the two-rule list but holds one rule twice. Both of its rules are found in
  // that list, although the /a rule there has no partner here.
  TList repeated = {Rule(FilterType::Mask, "*.txt"), Rule(FilterType::Mask, "*.txt")};
  TList changed = {Rule(FilterType::Mask, "*.txt"), Rule(FilterType::Path, "/b")};
  EXPECT_TRUE(FileFilterUtil::getIsEquals(a, reordered));
  EXPECT_FALSE(FileFilterUtil::getIsEquals(a, extra));
  // Same length, every rule of the first found in the second, yet changed:
  EXPECT_FALSE(FileFilterUtil::getIsEquals(repeated, a));
  // Swapped, the missing /a rule would show even to a one-way lookup. The call before this one is
  // the harder direction.
  EXPECT_FALSE(FileFilterUtil::getIsEquals(a, repeated));
  // Length and kinds agree and just one value differs, so values have to take part in the
  // comparison.
  EXPECT_FALSE(FileFilterUtil::getIsEquals(a, changed));
  EXPECT_TRUE(FileFilterUtil::getIsEquals({}, {}));
}

TEST(FileFilter, DisplayTexts) {
  // The texts come back in the order of the rules, one per rule, which lets the checks below go by
  // index.
  TList rules = {Rule(FilterType::SmallThan, "1024"), Rule(FilterType::LargerThan, "2048"),
                 Rule(FilterType::SystemFile), Rule(FilterType::HiddenFile),
                 Rule(FilterType::Mask, "*.tmp"), Rule(FilterType::Path, "/no/such/file")};
  auto texts = FileFilterUtil::getStringList(rules);
  // Stops the test on a wrong count, because the indexing below would otherwise run past the end.
  ASSERT_EQ(texts.size(), 6u);
  // A result of 0 from rfind with start 0 means the text begins with this prefix. The formatted
  // size after the two spaces is left open here.
  EXPECT_EQ(texts[0].rfind("Smaller Than  ", 0), 0u);
  EXPECT_EQ(texts[1].rfind("Larger Than  ", 0), 0u);
  EXPECT_EQ(texts[2], "System Files");
  EXPECT_EQ(texts[3], "Hidden Files");
  EXPECT_EQ(texts[4], "*.tmp");
  EXPECT_EQ(texts[5], "/no/such/file");
  EXPECT_EQ(FileFilterUtil::getStringList({Rule(FilterType::Path, "/tmp")})[0], "/tmp/*.*");
  // The break stands between two texts, with none after the last.
  EXPECT_EQ(FileFilterUtil::getFilterStr({Rule(FilterType::SystemFile), Rule(FilterType::HiddenFile)}),
            "System Files<br />Hidden Files");
}

TEST(FileEdition, TextRoundTripAndReading) {
  TFileEditionHash hash;
  // <f> separates the entries and <i> separates a path from its number, so this text holds two
  // files with the editions 3 and 1.
  FileEditionUtil::SetStr("/a/x.txt<i>3<f>/a/y.txt<i>1", hash);
  ASSERT_EQ(hash.size(), 2u);
  EXPECT_EQ(hash["/a/x.txt"].EditionNum, 3);
  TFileEditionHash again;
  // The written text is read back instead of being compared, which keeps the test independent of
  // the order in which the hash gives its entries.
  FileEditionUtil::SetStr(FileEditionUtil::getStr(hash), again);
  EXPECT_EQ(again.size(), 2u);
  EXPECT_EQ(again["/a/y.txt"].EditionNum, 1);

  TFileEditionHash read;
  // Split at <f>, the pieces are an empty path with 4, /a with 1, /a with 2, /b with x, /c alone,
  // an empty piece and /d with two numbers. What remains is /a and /b.
  FileEditionUtil::SetStr("<i>4<f>/a<i>1<f>/a<i>2<f>/b<i>x<f>/c<f><f>/d<i>1<i>2", read);
  // The size is checked before the lookups because operator[] would insert a missing path and hide
  // its absence.
  EXPECT_EQ(read.size(), 2u) << "empty path, no number and three parts are skipped";
  EXPECT_EQ(read["/a"].EditionNum, 2) << "the same path twice keeps the last";
  EXPECT_EQ(read["/b"].EditionNum, 0) << "a number that is none reads as 0";
  // Empty text adds nothing and also does not clear the hash, so the two entries from the previous
  // call remain.
  FileEditionUtil::SetStr("", read);
  EXPECT_EQ(read.size(), 2u);
  EXPECT_EQ(FileEditionUtil::getStr({}), "");
}

// A path that contains a separator would be cut in the wrong place when the text is read back.
// Such paths are turned away by Add and skipped by getStr.
TEST(FileEdition, PathsWithMarkersAreNeverListed) {
  TFileEditionHash hash;
  EXPECT_FALSE(FileEditionUtil::Add(hash, "/a/odd<f>name", 1));
  EXPECT_FALSE(FileEditionUtil::Add(hash, "/a/odd<i>name", 1));
  EXPECT_TRUE(FileEditionUtil::Add(hash, "/a/plain", 2));
  // Writes into the hash directly and so goes round the check in Add. The writer has to leave the
  // entry out by itself.
  hash["/a/sneaked<f>in"] = {"/a/sneaked<f>in", 5};
  EXPECT_EQ(FileEditionUtil::getStr(hash), "/a/plain<i>2");
}

} // namespace
} // namespace vm
