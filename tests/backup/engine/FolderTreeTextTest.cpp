// The folder tree text of listings between computers: written as the
// other side reads it, read back the same, and read safely when it is
// malformed or hostile.

#include "backup/engine/FolderTreeText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace vm {
namespace {


// The hash owns the entry, and a second file of the same name replaces the first.
void AddFile(TScanFileHash &files, const std::string &name, int64_t size, double time) {
  auto file = std::make_unique<TScanFileInfo>(name);
  file->SetFileInfo(TDateTime(time), size);
  files[name] = std::move(file);
}

TScanFolderInfo &AddFolder(TScanFolderHash &folders, const std::string &name, bool isReaded) {
  auto folder = std::make_unique<TScanFolderInfo>(name);
  folder->IsReaded = isReaded;
  // Taken before the move. It stays valid because the folder itself does not move, only its owning
  // pointer, until an entry of the same name replaces it.
  auto &added = *folder;
  folders[name] = std::move(folder);
  return added;
}

// The tree as lines "path size time" and "path/ readed", sorted.
void Describe(const TScanFileHash &files, const TScanFolderHash &folders, const std::string &prefix,
              std::vector<std::string> &lines) {
  for (const auto &[name, file] : files)
    lines.push_back(prefix + name + " " + std::to_string(file->FileSize) + " " +
                    MyRegionUtil::ReadRemoteTimeStr(file->FileTime));
  for (const auto &[name, folder] : folders) {
    lines.push_back(prefix + name + "/ " + (folder->IsReaded ? "readed" : "unread"));
    // Descends into unread folders too, so contents that were wrongly kept there would show up in
    // the lines.
    Describe(*folder->ScanFileHash, *folder->ScanFolderHash, prefix + name + "/", lines);
  }
}
std::vector<std::string> Describe(const TScanFileHash &files, const TScanFolderHash &folders) {
  std::vector<std::string> lines;
  Describe(files, folders, "", lines);
  // Sorted once over the whole tree, so two trees compare equal whatever the order of their
  // hashes.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Reads in the default name mode, in which a name is a single part without separators.
std::vector<std::string> Read(const std::string &text, int *skips = nullptr) {
  TScanFileHash files;
  TScanFolderHash folders;
  TFindNetworkFullFolderResultHandle reader(text, files, folders);
  reader.Update();
  if (skips)
    *skips = reader.getSkipCount();
  return Describe(files, folders);
}

TEST(FolderTreeText, AnEmptyFolderIsEmptyTwiceAndReadsBackEmpty) {
  TScanFileHash files;
  TScanFolderHash folders;
  const std::string text = TGetNetworkFullFolderResultStrHandle(files, folders).get();
  EXPECT_EQ(text, "<Empty><t><Empty>");
  EXPECT_TRUE(Read(text).empty());
}

TEST(FolderTreeText, ATreeIsWrittenWithItsLevelsSeparators) {
  TScanFileHash files;
  TScanFolderHash folders;
  AddFile(files, "a.txt", 12, 45000.5);
  auto &sub = AddFolder(folders, "sub", true);
  AddFile(*sub.ScanFileHash, "b.txt", 0, 45001.25);
  AddFolder(*sub.ScanFolderHash, "deep", false);
  // Folders come before "<t>" and files after it. A folder entry has four fields: name, read flag
  // (-1 or 0), files and subfolders. The number in the separator rises with the depth, so "deep"
  // is split by "<foi2>" inside the "<foi1>" fields of "sub".
  EXPECT_EQ(TGetNetworkFullFolderResultStrHandle(files, folders).get(),
            "sub<foi1>-1<foi1>b.txt<fi>0<fi>45001.25<foi1>deep<foi2>0<foi2><Empty><foi2><Empty>"
            "<t>a.txt<fi>12<fi>45000.5");
}

TEST(FolderTreeText, RandomTreesComeBackAsTheyWere) {
  // A fixed seed gives the same sequence of numbers in each run.
  std::mt19937 random(2026);
  for (int round = 0; round < 50; ++round) {
    TScanFileHash files;
    TScanFolderHash folders;
    // A std::function, because the lambda has to call itself.
    std::function<void(TScanFileHash &, TScanFolderHash &, int)> fill =
        [&](TScanFileHash &f, TScanFolderHash &d, int depth) {
          // Adds up to four files. Sizes go far beyond 32 bits, and times are multiples of an
          // eighth of a day, which a double holds exactly.
          for (int i = 0, n = static_cast<int>(random() % 5); i < n; ++i)
            AddFile(f, "file " + std::to_string(random() % 1000) + ".ü",
                    static_cast<int64_t>(random()) * 1000, 40000 + (random() % 100000) / 8.0);
          // Filling starts at depth 1, so folders nest at most three deep and the lowest ones hold
          // only files.
          if (depth >= 4)
            return;
          for (int i = 0, n = static_cast<int>(random() % 4); i < n; ++i) {
            auto &folder = AddFolder(d, "dir" + std::to_string(random() % 100), random() % 4 != 0);
            // An unread folder is left empty, because the reader would drop its contents and the
            // trees could not match.
            if (folder.IsReaded)
              fill(*folder.ScanFileHash, *folder.ScanFolderHash, depth + 1);
          }
        };
    fill(files, folders, 1);
    EXPECT_EQ(Read(TGetNetworkFullFolderResultStrHandle(files, folders).get()),
              Describe(files, folders))
        << "round " << round;
  }
}

TEST(FolderTreeText, MalformedEntriesAreSkippedAndTheRestIsRead) {
  struct TCase {
    std::string Text;
    std::vector<std::string> Read;
  };
  // A wrong number of fields drops the entry, but a size that cannot be used does not: both "big"
  // and "-5" are read as 0 and the file is kept. An entry that is dropped does not disturb its
  // neighbours.
  const TCase cases[] = {
      // Not exactly two parts around "<t>".
      {"a<fi>1<fi>45000", {}},
      {"<Empty><t>a<fi>1<fi>45000<t>b<fi>1<fi>45000", {}},
      // A file entry with two fields, one with four, and an unreadable size.
      {"<Empty><t>a<fi>1<f>b<fi>1<fi>45000<fi>x<f>c<fi>big<fi>45000<f>d<fi>-5<fi>45000",
       {"c 0 45000", "d 0 45000"}},
      // A folder read as not read keeps none of what its parts hold.
      {"s<foi1>0<foi1>a<fi>1<fi>45000<foi1><Empty><t><Empty>", {"s/ unread"}},
      // A folder entry with three fields; a level that does not match.
      {"s<foi1>-1<foi1><Empty><fo1>u<foi2>-1<foi2><Empty><foi2><Empty><t><Empty>", {}},
      // The same name twice: the later one stands.
      {"<Empty><t>a<fi>1<fi>45000<f>a<fi>2<fi>45000", {"a 2 45000"}},
      // Unknown tags are text: here in a name.
      {"<Empty><t>a<x>b<fi>1<fi>45000<f>c<fi>3<fi>45000", {"a<x>b 1 45000", "c 3 45000"}},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(Read(c.Text), c.Read) << c.Text;
}

TEST(FolderTreeText, NamesThatCannotBeFileNamesHereAreSkipped) {
  // The length 3 is needed for the name with a zero character, which would otherwise end after
  // "a".
  const std::string bad[] = {"", ".", "..", "a/b", "a\\b", std::string("a\0b", 3), "a\rb",
                             "a\nb"};
  std::string files;
  std::string folders;
  // Each bad name is tried once as a file and once as a folder, all in a single text.
  for (const std::string &name : bad) {
    files += name + "<fi>1<fi>45000<f>";
    folders += name + "<foi1>-1<foi1><Empty><foi1><Empty><fo1>";
  }
  int skips = 0;
  // The valid entries come last on each side, so they are found only if reading goes on past the
  // bad ones.
  const auto read = Read(folders + "ok<foi1>-1<foi1><Empty><foi1><Empty><t>" + files +
                             "fine<fi>1<fi>45000",
                         &skips);
  EXPECT_EQ(read, (std::vector<std::string>{"fine 1 45000", "ok/ readed"}));
  // The empty name is an empty part, dropped by the split; the others
  // are counted.
  EXPECT_GE(skips, 14);
}

TEST(FolderTreeText, NamesWithAngleBracketsTravelAndNamesHoldingASeparatorAreLeftOut) {
  TScanFileHash files;
  TScanFolderHash folders;
  // None of these is a separator: "<fo>" has no number, 0 is not a level, and "<foi1" is not
  // closed.
  for (const char *name : {"a<b>&c.txt", "x>y", "<b>", "<", "a<fo>b", "a<fo0>b", "a<foi1"})
    AddFile(files, name, 5, 45000.5);
  auto &folder = AddFolder(folders, "<i> & <p>", true);
  AddFile(*folder.ScanFileHash, "in<side>.txt", 7, 45000.5);
  // Each of these would be split where its separator stands.
  for (const char *name : {"x<f>y", "x<fi>y", "x<t>y", "x<fo1>y", "x<foi2>y", "<fo513>"})
    AddFile(*folder.ScanFileHash, name, 1, 45000.5);
  AddFolder(folders, "d<fo2>e", true);
  AddFolder(*folder.ScanFolderHash, "only<t>", true);

  const std::string text = TGetNetworkFullFolderResultStrHandle(files, folders).get();
  // Starts at -1 so that the 0 expected below can only have come from the reader.
  int skips = -1;
  const auto read = Read(text, &skips);
  // No skips means that the writer itself left the names out; had they been written, the reader
  // would have met broken entries.
  EXPECT_EQ(skips, 0) << text;
  TScanFileHash expectedFiles;
  TScanFolderHash expectedFolders;
  for (const char *name : {"a<b>&c.txt", "x>y", "<b>", "<", "a<fo>b", "a<fo0>b", "a<foi1"})
    AddFile(expectedFiles, name, 5, 45000.5);
  auto &expectedFolder = AddFolder(expectedFolders, "<i> & <p>", true);
  AddFile(*expectedFolder.ScanFileHash, "in<side>.txt", 7, 45000.5);
  EXPECT_EQ(read, Describe(expectedFiles, expectedFolders)) << text;
}

TEST(FolderTreeText, ADeepChainOfFoldersIsReadToItsBottom) {
  TScanFileHash files;
  TScanFolderHash folders;
  // Walks down the chain as it is built. The pointer stays good because each folder owns its
  // subfolder hash on the heap.
  TScanFolderHash *level = &folders;
  for (int depth = 0; depth < 300; ++depth) {
    auto &folder = AddFolder(*level, "d", true);
    // The size equals the depth, so a level that was lost or swapped would change the description.
    AddFile(*folder.ScanFileHash, "f", depth, 45000);
    level = folder.ScanFolderHash.get();
  }
  const std::string text = TGetNetworkFullFolderResultStrHandle(files, folders).get();
  TScanFileHash readFiles;
  TScanFolderHash readFolders;
  TFindNetworkFullFolderResultHandle(text, readFiles, readFolders).Update();
  EXPECT_EQ(Describe(readFiles, readFolders), Describe(files, folders));
}

} // namespace
} // namespace vm
