// The restore explorer's three trees: where listings, kept editions and
// search results go, their checks, and the changes that fill them.

#include "foundation/MyDatetime.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyIconUtil.h"
#include "foundation/MySize.h"
#include "restore/RestoreExplorerFaces.h"
#include "restore/RestoreExplorerTrees.h"
#include "tests/restore/RestoreWorkTraces.h"
#include "tests/restore/RestoreChangeRecord.h"
#include "tests/restore/RestoreWorkRecord.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>

namespace vm {
namespace {

// Most test paths are built under this root with In, which adds its own backslash, so the constant
// ends without one.
const std::string Copy = "C:\\data";

std::string In(const std::string &Folder, const std::string &Name) { return Folder + "\\" + Name; }

// The write time is fixed rather than read from the clock, so two entries for the same path differ
// only in the values a test passes.
TExplorerResultParams Entry(const std::string &Path, bool IsFile, int64_t Size = 0,
                            int32_t Edition = 0) {
  TExplorerResultParams entry;
  entry.FilePath = Path;
  entry.IsFile = IsFile;
  entry.FileSize = Size;
  entry.FileTime = TDateTime::Encode(2024, 5, 6, 7, 8, 9);
  entry.EditionNum = Edition;
  return entry;
}

// A kept edition is described by IsDeleted together with an edition number; a current result
// leaves both at their defaults. The size comes last because few tests need it.
TSearchResultParams Hit(const std::string &Path, bool IsFile, bool IsDeleted = false,
                        int32_t Edition = 0, int64_t Size = 0) {
  TSearchResultParams hit;
  hit.FilePath = Path;
  hit.IsFile = IsFile;
  hit.IsDeleted = IsDeleted;
  hit.EditionNum = Edition;
  hit.FileSize = Size;
  return hit;
}

// Reads the direct children only, in row order, and copies the names, so the result stays usable
// after the tree changes. For search results, pass Vst.Root() as the node, because they stand at
// the top level.
template <class TTree> std::vector<std::string> ShownBelow(const TTree &Tree, const TViewNode *Node) {
  std::vector<std::string> names;
  for (int row = 0; row < Node->ChildCount(); ++row)
    names.emplace_back(Tree.Data(Node->Child(row))->ShowName);
  return names;
}

// Works like ShownBelow, but for editions. The node is usually a file, or Vst.Root() when a
// single-file copy lists its editions at the top.
template <class TTree> std::vector<int32_t> EditionsBelow(const TTree &Tree, const TViewNode *Node) {
  std::vector<int32_t> editions;
  for (int row = 0; row < Node->ChildCount(); ++row)
    editions.push_back(Tree.Data(Node->Child(row))->EditionNum);
  return editions;
}

// ---- the reference order: the scans of the insertion rules, one by one -----------------

// CompareText written another way: upper-case copies compared bytewise.
int ReferenceCompare(const std::string &A, const std::string &B) {
  // The copy is taken by value so it can be changed in place. The cast to unsigned char is needed
  // because toupper is undefined for negative values, which bytes above 0x7F have where char is
  // signed. In the C locale such bytes stay as they are, so \xe9 and \xc9 compare as different.
  auto upper = [](std::string s) {
    for (char &c : s)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  // Only the sign of this result has a meaning, which is why the comparing tests reduce both sides
  // with a sign helper first.
  return upper(A).compare(upper(B));
}

// Holds just what the position of a node depends on: its name without case, folder or file, and
// current or deleted.
struct TRefNode {
  std::string Name;
  bool IsFile = false;
  bool IsDeleted = false;
};

// A current entry below a parent.
void ReferenceInsert(std::vector<TRefNode> &List, const TRefNode &Node) {
  // A file scans backwards over files with a greater or equal name and stops at the first folder
  // or smaller name. It therefore lands before its equals: A.TXT added to [b, a.txt], where b is a
  // folder, gives [b, A.TXT, a.txt].
  if (Node.IsFile) {
    int i = static_cast<int>(List.size()) - 1;
    for (; i >= 0; --i)
      if (!List[i].IsFile || ReferenceCompare(List[i].Name, Node.Name) < 0)
        break;
    // If nothing stops the scan, i is -1 and the file goes to the front, which also covers the
    // empty list.
    List.insert(List.begin() + (i + 1), Node);
    return;
  }
  // A folder scans forwards over folders with a smaller or equal name, so unlike a file it lands
  // after its equals. Adding folder A to [a, B, x.txt] stops at B and gives [a, A, B, x.txt].
  size_t i = 0;
  for (; i < List.size(); ++i)
    if (List[i].IsFile || ReferenceCompare(List[i].Name, Node.Name) > 0)
      break;
  List.insert(List.begin() + i, Node);
}

// A search result at the top level.
void ReferenceSearchInsert(std::vector<TRefNode> &List, const TRefNode &Node) {
  // ReferenceInsert does not look at IsDeleted, so current entries must be inserted before the
  // first deleted one. A current file added later would be scanned into the deleted files at the
  // end of the list.
  if (!Node.IsDeleted) {
    ReferenceInsert(List, Node);
    return;
  }
  // Deleted entries form their own block behind the current ones, folders before files, so the
  // scan starts at the end. A deleted file passes deleted files with a greater or equal name and
  // stops at a deleted folder or a current entry.
  int i = static_cast<int>(List.size()) - 1;
  if (Node.IsFile) {
    for (; i >= 0; --i)
      if (!List[i].IsDeleted || !List[i].IsFile || ReferenceCompare(List[i].Name, Node.Name) < 0)
        break;
  } else {
    // A deleted folder first skips the deleted files, then deleted folders with a greater or equal
    // name. It lands before its equals, the opposite of a current folder in ReferenceInsert.
    for (; i >= 0; --i) {
      if (List[i].IsDeleted && List[i].IsFile)
        continue;
      if (!List[i].IsDeleted || ReferenceCompare(List[i].Name, Node.Name) < 0)
        break;
    }
  }
  List.insert(List.begin() + (i + 1), Node);
}

// Names from a small alphabet, so many are equal but for case; some
// share a stem that ends within the first 16 characters or beyond them.
std::vector<TRefNode> RandomEntries(std::mt19937 &Random, size_t Count) {
  // The underscore lies between the upper-case and lower-case letters in ASCII. Upper-casing puts
  // it after the letters and lower-casing would put it before them, so names with it tell the two
  // kinds of folding apart.
  const std::string letters = "aAbB_1";
  const std::string stems[] = {"", "Quarterly ", "quarterly REPORT "};
  // With 1 to 4 of 6 letters there are 6 + 36 + 216 + 1296 = 1554 endings, and 4662 names over the
  // three stems. Count must not exceed that, or the loop below would never end.
  std::uniform_int_distribution<size_t> letter(0, letters.size() - 1), length(1, 4), stem(0, 2);
  // The set compares with case, so aB and Ab are both kept. Only exact repeats are drawn again,
  // since those would be the same path and would refresh a node instead of adding one.
  std::set<std::string> used;
  std::vector<TRefNode> entries;
  while (entries.size() < Count) {
    std::string name = stems[stem(Random)];
    for (size_t n = length(Random); n > 0; --n)
      name += letters[letter(Random)];
    if (!used.insert(name).second)
      continue;
    entries.push_back({name, Random() % 2 == 0, false});
  }
  return entries;
}

// Splits the entries into batches of random sizes.
template <class TEntry>
std::vector<std::vector<TEntry>> RandomBatches(std::mt19937 &Random, const std::vector<TEntry> &All) {
  // The order of the entries is kept across the batches. This matters because the place of names
  // that are equal without case depends on which came first.
  std::vector<std::vector<TEntry>> batches;
  std::uniform_int_distribution<size_t> size(1, 40);
  for (size_t at = 0; at < All.size();) {
    // The last batch is cut to what is left: at 390 of 400 entries, a drawn size of 25 takes 10.
    const size_t take = std::min(size(Random), All.size() - at);
    batches.emplace_back(All.begin() + at, All.begin() + at + take);
    at += take;
  }
  return batches;
}

std::vector<std::string> NamesOf(const std::vector<TRefNode> &List) {
  std::vector<std::string> names;
  for (const auto &node : List)
    names.push_back(node.Name);
  return names;
}

// The same entries go one by one into the reference list and in random batches into the trees, and
// the resulting rows must agree. However a tree merges a batch, it has to match inserting the
// entries singly in order of arrival.
TEST(RestoreExplorerTrees, EntriesInAnyOrderAndBatchesGiveTheOrderOfTheInsertionRules) {
  for (unsigned seed : {1u, 7u, 2024u}) {
    SCOPED_TRACE(seed);
    // One generator supplies the names, the kinds and the batch sizes, so an added or moved draw
    // changes everything drawn after it for that seed.
    std::mt19937 random(seed);
    const auto entries = RandomEntries(random, 400);
    std::vector<TRefNode> reference;
    for (const auto &entry : entries)
      ReferenceInsert(reference, entry);

    std::vector<TExplorerResultParams> results;
    for (const auto &entry : entries)
      results.push_back(Entry(In(Copy, entry.Name), entry.IsFile, 1));

    TRestoreExplorerTree explorer;
    const TViewNode *root = explorer.AddCopyRoot(Copy, 0);
    TRestoreRecycleTree recycle;
    const TViewNode *recycleRoot = recycle.AddCopyRoot(Copy);
    // Both trees get identical batches, so a difference between them cannot come from how the
    // entries were split.
    for (const auto &batch : RandomBatches(random, results)) {
      explorer.AddResults(batch);
      recycle.AddResults(batch);
    }
    EXPECT_EQ(ShownBelow(explorer, root), NamesOf(reference));
    EXPECT_EQ(ShownBelow(recycle, recycleRoot), NamesOf(reference));

    // Search: the backup area first, then the kept editions.
    const auto deleted = RandomEntries(random, 300);
    // The deleted names come from the same alphabet as the current ones, so a name can occur in
    // both groups. Such a pair has to stay two nodes, one in each block.
    std::vector<TRefNode> searchReference;
    std::vector<TSearchResultParams> hits;
    for (const auto &entry : entries) {
      ReferenceSearchInsert(searchReference, entry);
      hits.push_back(Hit(In(Copy, entry.Name), entry.IsFile));
    }
    // Each entry is copied because the list is const and the deleted mark is set here. Files get
    // edition 1 and folders 0, so a deleted file arrives with a single edition.
    for (auto entry : deleted) {
      entry.IsDeleted = true;
      ReferenceSearchInsert(searchReference, entry);
      hits.push_back(Hit(In(Copy, entry.Name), entry.IsFile, true, entry.IsFile ? 1 : 0));
    }
    TRestoreSearchTree search;
    // Batches are cut without regard to the groups, so one may hold the last current hits together
    // with the first deleted ones.
    for (const auto &batch : RandomBatches(random, hits))
      search.AddResults(batch);
    EXPECT_EQ(ShownBelow(search, search.Vst.Root()), NamesOf(searchReference));
  }
}

// Every node below Parent stands at the row it reports, and its id finds it.
template <class TTree> void ExpectNodesInStep(const TTree &Tree, const TViewNode *Parent) {
  // Only direct children are looked at. A fatal failure returns from this helper alone, so the
  // calling test goes on to its next statement.
  for (int row = 0; row < Parent->ChildCount(); ++row) {
    const TViewNode *node = Parent->Child(row);
    ASSERT_EQ(node->Row(), row);
    ASSERT_EQ(Tree.ReadNode(Tree.ReadNodeId(node)), node);
  }
}

// Portions of 300 are merged into a growing tree, and after each one the ids handed out earlier
// must still lead to the same paths. Merging may move rows but must not replace nodes.
TEST(RestoreExplorerTrees, LargeSearchPortionsMergeInOrderAndKeepTheIdsOfEarlierResults) {
  std::mt19937 random(51);
  auto entries = RandomEntries(random, 1200);
  // The backup area's hits first, then the kept editions', as a search
  // sends them.
  for (size_t i = 0; i < entries.size(); i += 3)
    entries[i].IsDeleted = true;
  // Every third of the 1200 entries is deleted, which leaves 800 current entries in front and 400
  // deleted ones behind. The split has to come before the reference is built, because
  // ReferenceInsert relies on current entries arriving first.
  std::stable_partition(entries.begin(), entries.end(),
                        [](const TRefNode &entry) { return !entry.IsDeleted; });
  std::vector<TRefNode> reference;
  std::vector<TSearchResultParams> hits;
  for (const auto &entry : entries) {
    ReferenceSearchInsert(reference, entry);
    hits.push_back(Hit(In(Copy, entry.Name), entry.IsFile, entry.IsDeleted,
                       entry.IsDeleted && entry.IsFile ? 1 : 0));
  }
  TRestoreSearchTree search;
  // The path is stored as a copy, so the later comparison does not depend on memory owned by the
  // tree.
  std::vector<std::pair<uint64_t, std::string>> seen;
  // The third portion, entries 600 to 899, crosses from current to deleted at 800. Merges of
  // purely current, mixed and purely deleted portions are therefore all met.
  for (size_t at = 0; at < hits.size(); at += 300) {
    search.AddResults({hits.begin() + at, hits.begin() + std::min(at + 300, hits.size())});
    ExpectNodesInStep(search, search.Vst.Root());
    // The rows are recorded again after each portion, so an early hit is checked repeatedly: 300
    // pairs in the second round, 900 in the third and 1800 in the last.
    for (const auto &[id, path] : seen) {
      const TViewNode *node = search.ReadNode(id);
      ASSERT_NE(node, nullptr) << path;
      EXPECT_EQ(search.Data(node)->FilePath, path);
    }
    for (int row = 0; row < search.TopCount(); ++row)
      seen.emplace_back(search.ReadNodeId(search.TopNode(row)),
                        std::string(search.Data(search.TopNode(row))->FilePath));
  }
  EXPECT_EQ(ShownBelow(search, search.Vst.Root()), NamesOf(reference));
}

// A search whose rows and names take many MiB: the tree's nodes and texts
// go to large pages, and what came first stays where its views point.
TEST(RestoreExplorerTrees, AResultTreeOfManyMiBKeepsEveryEarlierNodeAndText) {
  // Hits must be a multiple of Portion, because the inner loop fills a whole portion without
  // checking for the end of the names.
  constexpr size_t Hits = 24000, Portion = 1000;
  const std::string tail(100, 'x');
  std::vector<std::string> names;
  // 7919 and 24000 have no common factor, so the remainders give each number from 0 to 23999
  // exactly once, in scattered order: 0, 7919, 15838, 23757, 7676. Each portion thus spreads over
  // the whole range instead of being appended at the end.
  for (size_t i = 0; i < Hits; ++i)
    names.push_back("report " + std::to_string((i * 7919) % Hits) + " " + tail + ".txt");
  TRestoreSearchTree search;
  std::vector<std::pair<uint64_t, std::string>> first;
  for (size_t at = 0; at < Hits; at += Portion) {
    std::vector<TSearchResultParams> portion;
    for (size_t i = at; i < at + Portion; ++i)
      portion.push_back(Hit(In(Copy, names[i]), true));
    search.AddResults(portion);
    // Only the first portion is remembered. Its nodes live through the 23 later merges, so they
    // would show it if growth moved or overwrote something.
    if (at == 0)
      for (int row = 0; row < search.TopCount(); ++row)
        first.emplace_back(search.ReadNodeId(search.TopNode(row)),
                           std::string(search.Data(search.TopNode(row))->FilePath));
  }
  ASSERT_EQ(first.size(), Portion);
  for (const auto &[id, path] : first) {
    const TViewNode *node = search.ReadNode(id);
    ASSERT_NE(node, nullptr) << path;
    EXPECT_EQ(search.Data(node)->FilePath, path);
    // ShowName is checked apart from FilePath, since both texts have to survive the growth of the
    // tree.
    EXPECT_EQ(search.Data(node)->ShowName, MyFilePath::getLastName(path));
  }
  // A plain bytewise sort is enough here. Two names first differ at a digit or at the space that
  // ends the number, and changing case affects neither.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(ShownBelow(search, search.Vst.Root()), names);
}

// One tree goes through the cases in turn, so each expected list includes what the cases before it
// left behind. Reordering them changes the expected rows.
TEST(RestoreExplorerTrees, AHitSeenAgainRefreshesItsNodeInAnyPortion) {
  TRestoreSearchTree search;
  const std::string file = In(Copy, "a.txt"), other = In(Copy, "A.TXT");
  search.AddResults({Hit(file, true, false, 0, 1), Hit(In(Copy, "b"), false)});
  // Folder b takes row 0, so the file is at row 1. The id is kept instead of the row because the
  // last case moves the file to row 2.
  const uint64_t id = search.ReadNodeId(search.TopNode(1));
  // The size tells which hit was applied last: 5 from a later portion, 7 when 6 and 7 come
  // together, and 8 when the file follows A.TXT in its portion.
  const struct {
    const char *What;
    std::vector<TSearchResultParams> Portion;
    std::vector<std::string> Shown;
    int64_t Size;
  } cases[] = {
      {"again in a later portion", {Hit(file, true, false, 0, 5)}, {"b", "a.txt"}, 5},
      {"twice in one portion",
       {Hit(file, true, false, 0, 6), Hit(file, true, false, 0, 7)},
       {"b", "a.txt"},
       7},
      {"a name equal without case is another path: it goes before its equal",
       {Hit(other, true), Hit(file, true, false, 0, 8)},
       {"b", "A.TXT", "a.txt"},
       8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    search.AddResults(c.Portion);
    EXPECT_EQ(ShownBelow(search, search.Vst.Root()), c.Shown);
    const TViewNode *node = search.ReadNode(id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(search.Data(node)->FilePath, file);
    EXPECT_EQ(search.Data(node)->FileSize, c.Size);
    ExpectNodesInStep(search, search.Vst.Root());
  }
}

// Removing a node from the middle of the top level moves up the rows behind it. Whatever the tree
// keeps about rows and ids must follow, or later hits would be merged at wrong places.
TEST(RestoreExplorerTrees, AfterARemovedDuplicateTheOthersKeepTheirIdsAndLaterHitsTheirOrder) {
  TRestoreSearchTree search;
  const std::string a = In(Copy, "a"), sub = In(a, "sub");
  // Search hits are not nested on arrival, so sub gets a top-level node of its own although its
  // parent a is also a hit. That makes 202 rows, with a at 0 and sub at 1.
  std::vector<TSearchResultParams> portion = {Hit(a, false), Hit(sub, false)};
  for (int i = 0; i < 200; ++i)
    portion.push_back(Hit(In(Copy, "f" + std::to_string(i) + ".txt"), true));
  search.AddResults(portion);
  std::vector<uint64_t> ids;
  for (int row = 0; row < search.TopCount(); ++row)
    if (search.Data(search.TopNode(row))->FilePath != sub)
      ids.push_back(search.ReadNodeId(search.TopNode(row)));
  // A listing is placed below opened results only, so a has to be expanded before its listing
  // arrives.
  search.SetExpanded(search.TopNode(0), true);
  // The listing brings sub as a child of a, which makes the separate top-level node of sub a
  // duplicate. Removing it leaves 201 rows.
  search.AddExplorerResults({Entry(sub, false)}, false);
  ASSERT_EQ(search.TopCount(), 201) << "the top-level node of sub is gone";
  ExpectNodesInStep(search, search.Vst.Root());
  for (uint64_t id : ids)
    EXPECT_NE(search.ReadNode(id), nullptr);

  // Two of these hits are new and f99.txt only refreshes its node, so 201 rows become 203.
  search.AddResults({Hit(In(Copy, "f0a.txt"), true), Hit(In(Copy, "c"), false),
                     Hit(In(Copy, "f99.txt"), true, false, 0, 3)});
  ExpectNodesInStep(search, search.Vst.Root());
  const std::vector<std::string> shown = ShownBelow(search, search.Vst.Root());
  ASSERT_EQ(shown.size(), 203u);
  EXPECT_EQ(shown[0], "a");
  EXPECT_EQ(shown[1], "c");
  // The dot sorts before letters and digits, so f0.txt comes before f0a.txt, and both come before
  // f1.txt.
  EXPECT_EQ(shown[2], "f0.txt");
  EXPECT_EQ(shown[3], "f0a.txt");
  // The two folders a and c are skipped because names are ordered within a group only, and the
  // files begin at row 2.
  EXPECT_TRUE(std::is_sorted(shown.begin() + 2, shown.end(), [](const auto &x, const auto &y) {
    return ReferenceCompare(x, y) < 0;
  }));
}

TEST(RestoreExplorerTrees, FoldersComeFirstAndNamesCompareWithoutCase) {
  TRestoreExplorerTree explorer;
  const TViewNode *root = explorer.AddCopyRoot(Copy, 0);
  explorer.AddResults({Entry(In(Copy, "b.txt"), true), Entry(In(Copy, "A.txt"), true),
                       Entry(In(Copy, "zeta"), false), Entry(In(Copy, "Alpha"), false)});
  EXPECT_EQ(ShownBelow(explorer, root),
            (std::vector<std::string>{"Alpha", "zeta", "A.txt", "b.txt"}));
  EXPECT_EQ(RestoreExplorerTextUtil::CompareText("abc", "ABC"), 0);
  EXPECT_LT(RestoreExplorerTextUtil::CompareText("A", "b"), 0);
}

TEST(RestoreExplorerTrees, LongNamesCompareWithoutCaseAtEveryPlace) {
  // Differences before, at and after each eight-byte step, in case only
  // or in letters, and one name the start of the other.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"report 000123.txt", "REPORT 000123.TXT"}, {"report 000123.txt", "report 000124.txt"},
      {"reporT 1", "report 2"},                   {"abcdefgh", "abcdefgH"},
      {"abcdefghijklmnop", "abcdefghijklmnoq"},   {"abcdefghIjklmnop", "abcdefghijklmnop"},
      {"abcdefgh", "abcdefghi"},                  {"Folder 99999999", "folder 100000000"},
      {"a_b", "A[B"},                             {"\xe9t\xe9 2024 photos", "\xc9T\xc9 2024 Photos"},
      {"", "x"},                                  {"same name, long enough", "same name, long enough"},
  };
  // The two comparisons may return different magnitudes, so only negative, zero and positive are
  // compared.
  const auto sign = [](int c) { return (c > 0) - (c < 0); };
  // Each pair is compared in both directions, so a result that is right one way and wrong the
  // other is found. Digits count as text: Folder 99999999 sorts after folder 100000000, because 9
  // is greater than 1 at the first difference.
  for (const auto &[a, b] : pairs) {
    EXPECT_EQ(sign(RestoreExplorerTextUtil::CompareText(a, b)), sign(ReferenceCompare(a, b)))
        << a << " / " << b;
    EXPECT_EQ(sign(RestoreExplorerTextUtil::CompareText(b, a)), sign(ReferenceCompare(b, a)))
        << b << " / " << a;
  }
}

// A row's sort key orders it as its group and then CompareText do, unless
// it is equal; then the first 15 upper-case bytes are too.
TEST(RestoreExplorerTrees, SortKeysOrderNamesAsTheComparisonDoes) {
  // The bytes around each letter range and above ASCII, in names shorter
  // and longer than the key's 15 bytes.
  const std::string bytes = std::string("@AZ[`az{09 ._~") + "\x7f\x80\xc1\xe1\xfa\xff";
  std::mt19937 random(15);
  // Lengths up to 20 give names that end before, at and after the 15 bytes a key covers, including
  // empty ones. Five groups are drawn.
  std::uniform_int_distribution<size_t> length(0, 20), pick(0, bytes.size() - 1), group(0, 4);
  const auto sign = [](int c) { return (c > 0) - (c < 0); };
  // Builds a three-way result from operator< alone. Equality is tested separately below with
  // operator==, so the two operators have to agree as well.
  const auto keySign = [](const TRestoreSortKey &a, const TRestoreSortKey &b) {
    return a < b ? -1 : b < a ? 1 : 0;
  };
  // b takes a prefix of a and adds up to 10 bytes, so the pairs include equal names, names that
  // are the start of the other, and names that differ only late.
  for (int round = 0; round < 20000; ++round) {
    std::string a, b;
    for (size_t n = length(random); n > 0; --n)
      a += bytes[pick(random)];
    // Often the same start, to reach the later bytes.
    b = a.substr(0, std::min(a.size(), length(random)));
    for (size_t n = length(random) / 2; n > 0; --n)
      b += bytes[pick(random)];
    // Every third round forces the same group. Otherwise most pairs would be decided by the group
    // and the name part of the key would hardly be reached.
    const int ga = static_cast<int>(group(random)), gb = round % 3 == 0 ? ga : static_cast<int>(group(random));
    const TRestoreSortKey ka = TRestoreSortKey::Of(ga, a), kb = TRestoreSortKey::Of(gb, b);
    // The group outranks the name: a name in group 1 comes before one in group 3, whatever the
    // letters are.
    const int expected = ga != gb ? sign(ga - gb) : sign(ReferenceCompare(a, b));
    // Equal keys do not prove equal names, because two names may first differ after byte 15. Code
    // that orders by keys therefore needs CompareText to settle a tie.
    if (ka == kb) {
      ASSERT_EQ(ga, gb);
      std::string ua = a.substr(0, 15), ub = b.substr(0, 15);
      ASSERT_EQ(sign(ReferenceCompare(ua, ub)), 0) << a << " / " << b;
    } else {
      // Different keys must give the full order on their own. This also requires equal keys for
      // names that differ only in case within one group, since expected would be 0 there and
      // keySign would not.
      ASSERT_EQ(keySign(ka, kb), expected) << a << " / " << b;
    }
  }
}

TEST(RestoreExplorerTrees, AListingGoesBelowItsFolderAndOpensIt) {
  TRestoreExplorerTree explorer;
  std::vector<const TViewNode *> opened;
  // The callback is set before the first node is added, so the opening of the root is recorded as
  // well.
  explorer.OnExpand = [&](const TViewNode *node) { opened.push_back(node); };
  const TViewNode *root = explorer.AddCopyRoot(Copy, 0);
  explorer.AddResults({Entry(In(Copy, "docs"), false)});
  const TViewNode *docs = root->Child(0);
  // A folder counts as having children before its listing has arrived. That is what lets the user
  // open it and so cause the request.
  EXPECT_TRUE(explorer.Data(docs)->HasChildren);
  EXPECT_FALSE(explorer.IsRequested(docs));
  // MarkRequested both tests and sets: the first call returns true and tells the caller to send
  // the request, and later calls return false.
  EXPECT_TRUE(explorer.MarkRequested(docs));
  EXPECT_FALSE(explorer.MarkRequested(docs)) << "each folder is asked for once";

  explorer.AddResults({Entry(In(In(Copy, "docs"), "a.txt"), true, 1536)});
  ASSERT_EQ(docs->ChildCount(), 1);
  const auto *file = explorer.Data(docs->Child(0));
  EXPECT_EQ(file->ShowName, "a.txt");
  EXPECT_FALSE(file->HasChildren);
  EXPECT_EQ(explorer.Vst.Cell(docs->Child(0), 1).Text, MySize::getFileSizeStr(1536));
  // The size column stays empty for folders; only the file row shows a formatted size.
  EXPECT_EQ(explorer.Vst.Cell(docs, 1).Text, "");
  EXPECT_EQ(explorer.Vst.ColumnCaption(2), "Date Modified");
  // Each folder is reported once, in the order opened, although the root received its listing
  // before docs did.
  EXPECT_EQ(opened, (std::vector<const TViewNode *>{root, docs}));
}

TEST(RestoreExplorerTrees, FileTimesOfAnyYearShowInLocalTime) {
  // In a POSIX time zone string the sign counts west of Greenwich, so -3 means three hours ahead
  // of UTC: 07:08:09 UTC shows as 10:08:09.
  test::TScopedTimeZone zone("EAT-3");
  TRestoreExplorerTree explorer;
  const TViewNode *root = explorer.AddCopyRoot(Copy, 0);
  // 2526 is where a peer's unreadable time lands: 500 years ahead.
  const struct {
    const char *Name;
    TDateTime Utc;
    const char *Local;
  } cases[] = {
      {"a.txt", TDateTime::Encode(2024, 5, 6, 7, 8, 9), "2024-05-06 10:08:09"},
      {"b.txt", TDateTime::Encode(1601, 1, 1), "1601-01-01 03:00:00"},
      {"c.txt", TDateTime::Encode(2526, 7, 1, 22, 30), "2526-07-02 01:30:00"},
      {"d.txt", TDateTime::Encode(9999, 12, 31, 20), "9999-12-31 23:00:00"},
  };
  for (const auto &c : cases) {
    TExplorerResultParams entry = Entry(In(Copy, c.Name), true);
    entry.FileTime = c.Utc;
    explorer.AddResults({entry});
  }
  ASSERT_EQ(root->ChildCount(), static_cast<int>(std::size(cases)));
  // The names a.txt to d.txt sort in the order of the table, so the row can serve as the index
  // into cases.
  for (int row = 0; row < root->ChildCount(); ++row) {
    const auto *file = explorer.Data(root->Child(row));
    EXPECT_EQ(MyDatetime::getLocalTimeText(file->FileTime), cases[row].Local) << file->ShowName;
  }
}

TEST(RestoreExplorerTrees, AListingWhoseFolderNodeIsMissingGoesToTheTopLevel) {
  TRestoreExplorerTree explorer;
  explorer.AddCopyRoot(Copy, 0);
  // No node exists for the folder gone, so the entry cannot be placed below its parent. Row 0 is
  // the copy's root and the entry follows it at row 1, findable by its full path.
  explorer.AddResults({Entry(In(In(Copy, "gone"), "x.txt"), true)});
  ASSERT_EQ(explorer.TopCount(), 2);
  EXPECT_EQ(explorer.Data(explorer.TopNode(1))->FilePath, In(In(Copy, "gone"), "x.txt"));
}

TEST(RestoreExplorerTrees, ARepeatedListingAddsNoSecondNode) {
  TRestoreExplorerTree explorer;
  const TViewNode *root = explorer.AddCopyRoot(Copy, 0);
  const std::vector<TExplorerResultParams> listing = {Entry(In(Copy, "d"), false),
                                                      Entry(In(Copy, "a.txt"), true, 5)};
  explorer.AddResults(listing);
  const uint64_t id = explorer.ReadNodeId(root->Child(1));
  auto again = listing;
  // The changed size makes a refresh visible: an ignored repeat would leave 5, and a replaced node
  // would get another id.
  again[1].FileSize = 9;
  explorer.AddResults(again);
  // The same folder twice within one batch must also fall on the existing node. Repeats inside a
  // batch and against the tree are separate situations.
  explorer.AddResults({listing[0], listing[0]});
  EXPECT_EQ(ShownBelow(explorer, root), (std::vector<std::string>{"d", "a.txt"}));
  EXPECT_EQ(explorer.ReadNodeId(root->Child(1)), id) << "the node is refreshed, not replaced";
  EXPECT_EQ(explorer.Data(root->Child(1))->FileSize, 9);

  TRestoreRecycleTree recycle;
  const TViewNode *recycleRoot = recycle.AddCopyRoot(Copy);
  // Two entries share a path and differ in edition, so they are one file with two editions, not a
  // repeat. Sending both again must add neither a file node nor an edition node.
  const std::vector<TExplorerResultParams> kept = {Entry(In(Copy, "r.txt"), true, 1, 2),
                                                   Entry(In(Copy, "r.txt"), true, 1, 1)};
  recycle.AddResults(kept);
  recycle.AddResults(kept);
  ASSERT_EQ(recycleRoot->ChildCount(), 1);
  EXPECT_EQ(EditionsBelow(recycle, recycleRoot->Child(0)), (std::vector<int32_t>{1, 2}));
}

// ---- kept editions ---------------------------------------------------------------------

TEST(RestoreExplorerTrees, KeptEditionsGoBelowTheirFileWhichShowsTheNewest) {
  const std::string path = In(Copy, "r.txt");
  const std::vector<std::vector<int>> deliveries = {{3, 1, 2}, {3}, {1}, {2}};
  // The editions arrive as 3, 1, 2 both ways, so each new one goes to a different place: alone, in
  // front, and then in the middle.
  for (bool oneBatch : {true, false}) {
    SCOPED_TRACE(oneBatch ? "one listing" : "one listing each");
    TRestoreRecycleTree recycle;
    const TViewNode *root = recycle.AddCopyRoot(Copy);
    if (oneBatch)
      recycle.AddResults({Entry(path, true, 30, 3), Entry(path, true, 10, 1),
                          Entry(path, true, 20, 2)});
    else
      for (int edition : {3, 1, 2})
        recycle.AddResults({Entry(path, true, edition * 10, edition)});
    ASSERT_EQ(root->ChildCount(), 1);
    const TViewNode *file = root->Child(0);
    // Edition 1 is the newest and takes over the file node although edition 3 came first. Sizes
    // are ten times the edition number, so 10 shows that the other values were taken over too.
    EXPECT_EQ(recycle.Data(file)->EditionNum, 1);
    EXPECT_EQ(recycle.Data(file)->FileSize, 10);
    EXPECT_EQ(EditionsBelow(recycle, file), (std::vector<int32_t>{1, 2, 3}));
    for (int row = 0; row < 3; ++row) {
      EXPECT_TRUE(recycle.Data(file->Child(row))->IsRadio);
      EXPECT_EQ(recycle.getCheckState(file->Child(row)),
                row == 0 ? TExplorerCheck::Checked : TExplorerCheck::Unchecked)
          << "the radio of the edition the file shows is the selected one";
    }
  }
}

TEST(RestoreExplorerTrees, ChoosingAnEditionChecksItsFileAndThePickCarriesIt) {
  const std::string path = In(Copy, "r.txt");
  TRestoreRecycleTree recycle;
  const TViewNode *root = recycle.AddCopyRoot(Copy);
  recycle.AddResults({Entry(path, true, 10, 1), Entry(path, true, 20, 2),
                      Entry(In(Copy, "s.txt"), true, 5, 1)});
  const TViewNode *file = root->Child(0);
  // The radio of the shown edition is already selected at this point, yet nothing counts as
  // checked. A radio only says which edition would be restored, not that the file is picked.
  EXPECT_FALSE(recycle.HasChecked());
  // Row 1 is edition 2. SelectEdition copies its values to the file node, checks that file and
  // returns it, so the caller knows which node changed.
  EXPECT_EQ(recycle.SelectEdition(file->Child(1)), file);
  EXPECT_EQ(recycle.Data(file)->EditionNum, 2);
  EXPECT_EQ(recycle.Data(file)->FileSize, 20);
  EXPECT_EQ(recycle.getCheckState(file), TExplorerCheck::Checked);
  EXPECT_EQ(recycle.getCheckState(file->Child(0)), TExplorerCheck::Unchecked);
  // s.txt is still unchecked, so the root can only be mixed.
  EXPECT_EQ(recycle.getCheckState(root), TExplorerCheck::Mixed);
  EXPECT_TRUE(recycle.HasChecked());
  TRestoreSelectList picks;
  recycle.ReadSelectList(picks);
  // The pick names the file once, with the size and number of the chosen edition, 20 and 2. The
  // edition rows add no picks of their own.
  EXPECT_EQ(picks, (TRestoreSelectList{{path, true, 1, 20, true, 2}}));
  EXPECT_EQ(recycle.SelectEdition(file), nullptr) << "a file node is no edition";
}

TEST(RestoreExplorerTrees, ASingleFileCopyListsItsEditionsAtTheTopAndShowsTheToolbars) {
  TExplorerPageRecord controls;
  // The toolbars start hidden so that the expectation at the end proves the results turned them
  // on.
  controls.IsToolbarsVisible = false;
  TRestoreExplorerFaceInfo views(controls);
  test::TRunningRestoreChanges post;
  TRestoreWorkConnStandIn preview;
  TRestoreExplorerAppLinks links(views, post, preview);
  TLocalRestoreExplorerInfo job;
  job.SetItemInfo("C:\\data\\one.txt", "My Computer", "/backup");
  // The second flag marks the job as one for kept editions, which sends its listings to the
  // recycle tree.
  job.SetExplorerInfo(true, true);

  links.RecycleEmptyCheck(job);
  EXPECT_FALSE(controls.IsRecycleButtonsVisible) << "nothing to show yet";

  links.ShowExplorerResults(job, {Entry("C:\\data\\one.txt", true, 5, 2)});
  // Editions 1 and 3 arrive around the existing 2, so one has to be inserted before it and the
  // other after it.
  links.ShowExplorerResults(job, {Entry("C:\\data\\one.txt", true, 6, 1),
                                  Entry("C:\\data\\one.txt", true, 7, 3)});
  links.RecycleEmptyCheck(job);
  // With a single-file copy there is no file node above the editions, so they are read directly
  // below the invisible root.
  EXPECT_EQ(EditionsBelow(views.Recycle, views.Recycle.Vst.Root()),
            (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(controls.IsRecycleButtonsVisible);
  EXPECT_TRUE(controls.IsToolbarsVisible);
  EXPECT_EQ(views.Explorer.TopCount(), 0);
}

// ---- search ----------------------------------------------------------------------------

TEST(RestoreExplorerTrees, SearchResultsKeepTheirGroupsAndDeletedFilesTheirEditions) {
  TRestoreSearchTree search;
  search.AddResults({Hit(In(Copy, "b.txt"), true), Hit(In(Copy, "sub"), false),
                     Hit(In(Copy, "a.txt"), true)});
  // The deleted a.txt arrives with editions 3 and 1 in one portion and 2 in the next. Its path
  // equals that of a current hit, which must stay a separate node.
  search.AddResults({Hit(In(Copy, "a.txt"), true, true, 3, 30),
                     Hit(In(Copy, "old"), false, true),
                     Hit(In(Copy, "a.txt"), true, true, 1, 10)});
  search.AddResults({Hit(In(Copy, "a.txt"), true, true, 2, 20)});
  const TViewNode *root = search.Vst.Root();
  EXPECT_EQ(ShownBelow(search, root),
            (std::vector<std::string>{"sub", "a.txt", "b.txt", "old", "a.txt"}));
  // Rows 0 to 2 are the current hits, row 3 is the deleted folder old, and row 4 is the deleted
  // file.
  const TViewNode *deleted = root->Child(4);
  EXPECT_TRUE(search.Data(deleted)->IsDeleted);
  EXPECT_EQ(search.Data(deleted)->EditionNum, 1);
  EXPECT_EQ(search.Data(deleted)->StatusIcon, MyShellTransActionIconUtil::getRecycle());
  EXPECT_EQ(search.Vst.Cell(deleted, RestoreExplorerColumn::SearchMark).ImageIndex, MyShellTransActionIconUtil::getRecycle());
  EXPECT_EQ(EditionsBelow(search, deleted), (std::vector<int32_t>{1, 2, 3}));
  // The recycle icon marks the file node alone. Its edition rows carry -1 instead, as current
  // results do, but still count as deleted.
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(search.Data(deleted->Child(row))->StatusIcon, -1);
    EXPECT_TRUE(search.Data(deleted->Child(row))->IsDeleted);
  }
  EXPECT_EQ(search.Data(root->Child(1))->StatusIcon, -1);
}

TEST(RestoreExplorerTrees, OpeningAHitFolderRemovesTheSeparateNodeOfItsSubfolder) {
  TRestoreSearchTree search;
  const std::string a = In(Copy, "a"), sub = In(a, "sub");
  search.AddResults({Hit(a, false), Hit(sub, false), Hit(sub, false, true)});
  ASSERT_EQ(search.TopCount(), 3);
  // The pointer is kept over the later changes on purpose: removing a neighbouring row must leave
  // this node where it is.
  const TViewNode *hitA = search.TopNode(0);
  const uint64_t hitSub = search.ReadNodeId(search.TopNode(1));
  // Only sub is opened, so the listing of its content has one place to go.
  search.SetExpanded(search.TopNode(1), true);
  search.AddExplorerResults({Entry(In(sub, "deep.txt"), true)}, false);
  ASSERT_EQ(search.TopNode(1)->ChildCount(), 1) << "a is closed: the listing goes below sub";
  const uint64_t deep = search.ReadNodeId(search.TopNode(1)->Child(0));
  // This check sits inside the subtree that is about to be removed, so the tree's record of
  // checked nodes has to drop it too.
  search.SetChecked(search.TopNode(1)->Child(0), true);
  search.SetExpanded(hitA, true);
  // Now a lists sub as its own child, so the separate current hit of sub goes, together with
  // deep.txt below it.
  search.AddExplorerResults({Entry(sub, false), Entry(In(a, "f.txt"), true)}, false);
  EXPECT_EQ(search.ReadNode(hitSub), nullptr);
  EXPECT_EQ(search.ReadNode(deep), nullptr);
  EXPECT_EQ(search.getCheckState(deep), TExplorerCheck::Unchecked)
      << "a removed node counts as unchecked";
  // A check left behind by the removed node would keep this true, and the page would offer to
  // restore something no longer shown.
  EXPECT_FALSE(search.HasChecked());

  ASSERT_EQ(search.TopCount(), 2) << "the current hit of sub is gone, the deleted one stays";
  EXPECT_EQ(search.TopNode(0), hitA);
  EXPECT_TRUE(search.Data(search.TopNode(1))->IsDeleted);
  EXPECT_EQ(ShownBelow(search, hitA), (std::vector<std::string>{"sub", "f.txt"}));
  EXPECT_EQ(search.Data(hitA->Child(0))->StatusIcon, -1);
}

TEST(RestoreExplorerTrees, AListingBelowAVanishedResultShowsFilesWholeAndDropsFolders) {
  TRestoreSearchTree search;
  const std::string a = In(Copy, "a");
  search.AddResults({Hit(a, false)});
  search.SetExpanded(search.TopNode(0), true);
  search.Clear(); // a new search emptied the tree
  search.AddResults({Hit(In(Copy, "other.txt"), true)});
  // The listing was asked for before the tree was emptied, so its folder has no node. The file is
  // still a useful result and goes to the top level, while the folder entry is dropped.
  search.AddExplorerResults({Entry(In(a, "sub"), false), Entry(In(a, "f.txt"), true)}, false);
  // The same file delivered again must find the node placed there before, so the count stays at
  // two.
  search.AddExplorerResults({Entry(In(a, "f.txt"), true)}, false);

  ASSERT_EQ(search.TopCount(), 2);
  // The file is put after other.txt and not merged by name, since its full path would sort before
  // it. It shows the whole path because no parent row tells where it lies.
  const auto *orphan = search.Data(search.TopNode(1));
  EXPECT_EQ(orphan->ShowName, In(a, "f.txt"));
  EXPECT_EQ(orphan->StatusIcon, -1);
}

TEST(RestoreExplorerTrees, AListingOnlyGoesBelowOpenedResultsOfItsOwnKind) {
  TRestoreSearchTree search;
  const std::string a = In(Copy, "a");
  // Both hits have the same path, so the path alone cannot decide which of them a listing belongs
  // to.
  search.AddResults({Hit(a, false), Hit(a, false, true)});
  search.SetExpanded(search.TopNode(1), true);
  // The last argument says that the listing comes from the kept editions. It therefore matches
  // only the deleted result, which is also the one that is open.
  search.AddExplorerResults({Entry(In(a, "k.txt"), true, 1, 1)}, true);
  EXPECT_EQ(search.TopNode(0)->ChildCount(), 0);
  ASSERT_EQ(search.TopNode(1)->ChildCount(), 1);
  EXPECT_TRUE(search.Data(search.TopNode(1)->Child(0))->IsDeleted);
}

// ---- checks ----------------------------------------------------------------------------

TEST(RestoreExplorerTrees, ChecksGoDownAndUpAndARemovedNodeReadsUnchecked) {
  TRestoreExplorerTree explorer;
  const TViewNode *root = explorer.AddCopyRoot(Copy, 0);
  explorer.AddResults({Entry(In(Copy, "d"), false), Entry(In(Copy, "a.txt"), true, 3),
                       Entry(In(Copy, "b.txt"), true, 4)});
  // Checking the root passes the state down to its three children.
  EXPECT_TRUE(explorer.SetChecked(root, true));
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(explorer.getCheckState(root->Child(row)), TExplorerCheck::Checked);
  // The new file takes the state of its folder. If it came in unchecked, opening a checked folder
  // would silently turn it into a partial pick.
  explorer.AddResults({Entry(In(In(Copy, "d"), "new.txt"), true)});
  EXPECT_EQ(explorer.getCheckState(root->Child(0)->Child(0)), TExplorerCheck::Checked)
      << "a new node below a checked one is checked";

  const uint64_t aId = explorer.ReadNodeId(root->Child(1));
  explorer.SetChecked(root->Child(2), false);
  EXPECT_EQ(explorer.getCheckState(root), TExplorerCheck::Mixed);
  TRestoreSelectList picks;
  explorer.ReadSelectList(picks);
  // A fully checked folder is reported as one pick that stands for its content, so new.txt is not
  // listed. The mixed root is not a pick itself; only its checked children are.
  EXPECT_EQ(picks, (TRestoreSelectList{{In(Copy, "d"), false, -1, 0, false, 0},
                                       {In(Copy, "a.txt"), true, 1, 3, false, 0}}));
  EXPECT_EQ(explorer.getCheckState(aId), TExplorerCheck::Checked);

  explorer.SetChecked(root, false);
  EXPECT_FALSE(explorer.HasChecked());
  explorer.SetChecked(root->Child(1), true);
  EXPECT_TRUE(explorer.HasChecked());
  // Emptying the tree drops the checks as well, and an id taken before no longer finds a node.
  explorer.Clear();
  EXPECT_EQ(explorer.getCheckState(aId), TExplorerCheck::Unchecked);
  EXPECT_EQ(explorer.ReadNode(aId), nullptr);
  EXPECT_FALSE(explorer.HasChecked());
}

TEST(RestoreExplorerTrees, TheSearchMaskOfATypedText) {
  // Line breaks are removed first, then a star is added at each end that has none. Typing *.txt
  // therefore gives *.txt*, and text with nothing left in it becomes a single star.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "*"},       {"a", "*a*"},   {"*a", "*a*"}, {"a*", "*a*"},
      {"*a*", "*a*"},  {"*", "*"},     {"a\r\nb", "*ab*"}, {"\r\n", "*"},
      {"*.txt", "*.txt*"},
  };
  for (const auto &[text, mask] : cases)
    EXPECT_EQ(RestoreExplorerTextUtil::getSearchMask(text), mask) << text;
}

// ---- the changes and the answers ---------------------------------------------------------

class RestoreExplorerAnswers : public ::testing::Test {
protected:
  // The order of these members matters: Links is built from Views, Post and Preview, and Views
  // from Controls. Members are constructed in the order they are declared.
  TExplorerPageRecord Controls;
  TRestoreExplorerFaceInfo Views{Controls};
  test::TRunningRestoreChanges Post;
  TRestoreWorkConnStandIn Preview;
  TRestoreExplorerAppLinks Links{Views, Post, Preview};

  // The generation ties an answer to the request that caused it; the trees compare it with their
  // own to drop late answers.
  static TNetworkRestoreSearchInfo SearchJob(uint64_t Generation) {
    TNetworkRestoreSearchInfo job;
    job.SetItemInfo(Copy, "PC000001", "PC000002:/store");
    job.SetGeneration(Generation);
    return job;
  }
  static TNetworkRestoreExplorerInfo BrowseJob(uint64_t Generation, bool IsDeleted = false,
                                               bool IsSearch = false) {
    TNetworkRestoreExplorerInfo job;
    job.SetItemInfo(Copy, "PC000001", "PC000002:/store");
    job.SetExplorerInfo(false, IsDeleted);
    job.SetIsSearch(IsSearch);
    job.SetGeneration(Generation);
    return job;
  }
};

TEST_F(RestoreExplorerAnswers, EachListingGoesToTheTreeItsRequestNamed) {
  Views.Explorer.AddCopyRoot(Copy, 0);
  Views.Recycle.AddCopyRoot(Copy);
  // The flag is set directly, without StartSearch, so the search tree keeps the generation it
  // started with, which the jobs below carry as 0.
  Views.IsSearchRunning = true;
  Views.Search.AddResults({Hit(Copy, false)});
  Views.Search.SetExpanded(Views.Search.TopNode(0), true);
  // The job's flags alone pick the tree: neither flag leads to Explorer, the deleted flag to
  // Recycle and the search flag to Search.
  Links.ShowExplorerResults(BrowseJob(0), {Entry(In(Copy, "e.txt"), true)});
  Links.ShowExplorerResults(BrowseJob(0, true), {Entry(In(Copy, "r.txt"), true, 1, 1)});
  Links.ShowExplorerResults(BrowseJob(0, false, true), {Entry(In(Copy, "s.txt"), true)});
  EXPECT_EQ(ShownBelow(Views.Explorer, Views.Explorer.TopNode(0)),
            std::vector<std::string>{"e.txt"});
  EXPECT_EQ(ShownBelow(Views.Recycle, Views.Recycle.TopNode(0)),
            std::vector<std::string>{"r.txt"});
  EXPECT_EQ(ShownBelow(Views.Search, Views.Search.TopNode(0)), std::vector<std::string>{"s.txt"});
  EXPECT_EQ(Post.FaceCount, 3) << "one change per listing";
}

TEST_F(RestoreExplorerAnswers, AnswersOfAnOlderRequestAreDropped) {
  // Copy A was open (generation 1); the user opened copy B (generation 2).
  Views.Explorer.SetGeneration(2);
  // Each tree has a generation of its own, so both have to be moved on when another copy is
  // opened.
  Views.Recycle.SetGeneration(2);
  Views.Explorer.AddCopyRoot(Copy, 0);
  Links.ShowExplorerResults(BrowseJob(1), {Entry(In(Copy, "fromA.txt"), true)});
  // This path has no folder node, so if it were accepted it would show at the top level, where the
  // count below would reveal it.
  Links.ShowExplorerResults(BrowseJob(1, true), {Entry("C:\\x.txt", true, 1, 1)});
  Links.RecycleEmptyCheck(BrowseJob(1, true));
  EXPECT_EQ(Views.Explorer.TopNode(0)->ChildCount(), 0);
  EXPECT_EQ(Views.Recycle.TopCount(), 0);
  EXPECT_FALSE(Controls.IsRecycleButtonsVisible);
  Links.ShowExplorerResults(BrowseJob(2), {Entry(In(Copy, "fromB.txt"), true)});
  EXPECT_EQ(ShownBelow(Views.Explorer, Views.Explorer.TopNode(0)),
            std::vector<std::string>{"fromB.txt"});
}

TEST_F(RestoreExplorerAnswers, ResultsAfterStopAreDroppedAndANewSearchKeepsItsOwn) {
  Views.StartSearch(1);
  Links.SearchReporter().StartExplorer();
  EXPECT_TRUE(Views.IsSearchRunning);
  EXPECT_FALSE(Controls.IsSearchShown);
  EXPECT_TRUE(Controls.IsStopShown);
  Links.ShowSearchResults(SearchJob(1), {Hit(In(Copy, "one.txt"), true)});
  Views.StopSearch(); // the Stop button
  // The generation still matches here. The hit is dropped because the search is no longer running.
  Links.ShowSearchResults(SearchJob(1), {Hit(In(Copy, "late.txt"), true)});
  EXPECT_EQ(ShownBelow(Views.Search, Views.Search.Vst.Root()),
            std::vector<std::string>{"one.txt"});

  // A search started right after: the first one's worker ends, the new one
  // starts; late answers of the first stay out.
  Views.StartSearch(2);
  // The end of the first worker is reported only after the second search began. It must not stop
  // that search for good: the hits of generation 2 that follow are still accepted.
  Links.SearchReporter().StopExplorer();
  Links.SearchReporter().StartExplorer();
  // Here the search is running and only the generation gives the hit away, so both conditions are
  // needed.
  Links.ShowSearchResults(SearchJob(1), {Hit(In(Copy, "stale.txt"), true)});
  Links.ShowSearchResults(SearchJob(2), {Hit(In(Copy, "two.txt"), true)});
  Links.SearchReporter().StopExplorer();
  Links.ShowSearchResults(SearchJob(2), {Hit(In(Copy, "after.txt"), true)});
  // one.txt is gone as well, because starting the second search emptied the tree.
  EXPECT_EQ(ShownBelow(Views.Search, Views.Search.Vst.Root()),
            std::vector<std::string>{"two.txt"});
  EXPECT_TRUE(Controls.IsSearchShown);
  EXPECT_FALSE(Controls.IsStopShown);
}

TEST_F(RestoreExplorerAnswers, TooManyResultsShowInTheSearchStatus) {
  Views.StartSearch(3);
  // A report from an older search must not put its message on the page of the current one.
  Links.SearchTooMany(SearchJob(2));
  EXPECT_FALSE(Controls.Search.IsStatusPanelShown);
  Links.SearchTooMany(SearchJob(3));
  EXPECT_TRUE(Controls.Search.IsStatusPanelShown);
  EXPECT_EQ(Controls.Search.StatusText, "Too many results, refine the search");
  // The end of the worker leaves the message in place, since the user still has to read it once
  // the search is over.
  Links.SearchReporter().StopExplorer();
  EXPECT_EQ(Controls.Search.StatusText, "Too many results, refine the search");
}

TEST_F(RestoreExplorerAnswers, PageStatesFollowTheWorkers) {
  Links.StartExplorer();
  Links.StartDeleteExplorer();
  EXPECT_TRUE(Controls.Explorer.IsTimerEnabled);
  EXPECT_TRUE(Controls.Recycled.IsTimerEnabled);
  Controls.SetProgressShown(TExplorerPage::Explorer, true); // the timer fired
  // Stopping one worker touches only its own page: its timer and progress are switched off and it
  // is refreshed once, while the Recycled page keeps waiting.
  Links.StopExplorer();
  EXPECT_FALSE(Controls.Explorer.IsTimerEnabled);
  EXPECT_FALSE(Controls.Explorer.IsProgressShown);
  EXPECT_EQ(Controls.Explorer.RefreshCount, 1);
  EXPECT_TRUE(Controls.Recycled.IsTimerEnabled);

  struct TCase {
    TRestoreConnKind Kind;
    bool IsDeleted;
    bool IsBusy;
    TExplorerPage Page;
    const char *Text;
  };
  const std::vector<TCase> cases = {
      {TRestoreConnKind::Explorer, false, true, TExplorerPage::Explorer, "Restore From PC Busy"},
      {TRestoreConnKind::Explorer, true, false, TExplorerPage::Recycled,
       "Cannot Connect to Restore From PC"},
      {TRestoreConnKind::Search, false, true, TExplorerPage::Search, "Restore From PC Busy"},
      {TRestoreConnKind::Search, false, false, TExplorerPage::Search,
       "Cannot Connect to Restore From PC"},
  };
  const TRestoreKeyItemInfo key{Copy, "PC000001", "PC000002:/store"};
  for (const auto &c : cases) {
    // The three pages are reset before each case, so a message from the case before cannot satisfy
    // the expectation.
    Controls.Explorer = Controls.Recycled = Controls.Search = {};
    if (c.IsBusy)
      Links.CloudPcBusy(c.Kind, key, c.IsDeleted);
    else
      Links.CloudPcNotConn(c.Kind, key, c.IsDeleted);
    EXPECT_EQ(Controls.Page(c.Page).StatusText, c.Text);
    EXPECT_TRUE(Controls.Page(c.Page).IsStatusPanelShown);
  }
  Links.StartExplorer();
  EXPECT_FALSE(Controls.Explorer.IsStatusPanelShown);

  // Another copy's report, and a preview's, leave the pages alone.
  Views.SetCopy("PC000009", "PC000002:/store");
  Controls.Explorer = {};
  // The key still names PC000001 while the views now show PC000009, so the report belongs to a
  // copy that is no longer open.
  Links.CloudPcBusy(TRestoreConnKind::Explorer, key, false);
  EXPECT_FALSE(Controls.Explorer.IsStatusPanelShown);
  // Preview reports go to the preview side, which counts one dropped connection, instead of to a
  // page.
  Links.CloudPcBusy(TRestoreConnKind::Preview, key, false);
  EXPECT_EQ(Preview.getDroppedCount(), 1);
}

// ---- the requests ------------------------------------------------------------------------

TEST(RestoreExplorerRequests, RequestsQueueFilledJobsAndStopTurnsTheSearchOff) {
  test::TWorkRecord record;
  test::TRecordingJobs jobs(record);
  // OnJob runs while the handlers work through their queues, so the list it shares with this
  // function is guarded.
  std::mutex lock;
  std::vector<std::string> seen;
  // Each job is turned into one line of text, which lets a single comparison cover its type and
  // its fields. The common base is tried first, and a second cast tells local from network.
  jobs.OnJob = [&](const TRestoreJobInfo &Job) {
    std::string text;
    if (const auto *browse = dynamic_cast<const TRestoreExplorerInfo *>(&Job))
      text = std::string(dynamic_cast<const TLocalRestoreExplorerInfo *>(&Job) ? "local" : "net") +
             " browse " + browse->RestorePath + " " + browse->OwnerID + " " + browse->RestoreFrom +
             (browse->IsFile ? " file" : "") + (browse->IsDeleted ? " deleted" : "") +
             (browse->IsSearch ? " search" : "") + (browse->IsEncrypted ? " enc" : "") + " " +
             browse->PasswordExt + " g" + std::to_string(browse->Generation);
    else if (const auto *search = dynamic_cast<const TRestoreSearchInfo *>(&Job))
      text = std::string(dynamic_cast<const TLocalRestoreSearchInfo *>(&Job) ? "local" : "net") +
             " search " + search->RestorePath + " " + search->SearchName +
             (search->HasDeleted ? " deleted" : "") + " g" + std::to_string(search->Generation);
    {
      std::lock_guard guard(lock);
      seen.push_back(text);
    }
    // Recorded only after the text is stored, so once three records have been seen, the list holds
    // three texts.
    record.Add("seen");
  };
  TRestoreStandIns standIns;
  TMyRestoreExplorerHandler explorer(jobs, standIns.ExplorerApp);
  TMyRestoreSearchHandler search(jobs, standIns.SearchApp);
  TRestoreExplorerUserRequests requests(explorer, search);

  TRestoreExplorerParams browse{Copy, "PC1", "PC2:/s", false, true, true, false, ".e_abc", 4};
  requests.ReadExplorer(browse, false);
  // The same parameters are reused with the deleted flag off and the search flag on, after the
  // first job was handed over. The first job must keep the values it was filled with.
  browse.IsDeleted = false;
  browse.IsSerach = true;
  requests.ReadExplorer(browse, true);
  TRestoreSearchParams find{Copy, "PC1", "PC2:/s", false, true, false, "", "*a*", 5};
  requests.ReadSearch(find, true);
  ASSERT_TRUE(record.WaitFor("seen", 3));
  {
    std::lock_guard guard(lock);
    // The texts are looked up without regard to position, because browsing and searching have
    // separate handlers and their order is not fixed.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_NE(std::find(seen.begin(), seen.end(),
                        "net browse C:\\data PC1 PC2:/s deleted enc .e_abc g4"),
              seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(),
                        "local browse C:\\data PC1 PC2:/s search enc .e_abc g4"),
              seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "local search C:\\data *a* deleted g5"),
              seen.end());
  }
  requests.StopSearch();
  EXPECT_FALSE(search.ReadIsRestoreRun());
  // Both handlers are stopped while the locals that OnJob captured by reference still exist.
  explorer.StopRun();
  search.StopRun();
}

} // namespace
} // namespace vm
