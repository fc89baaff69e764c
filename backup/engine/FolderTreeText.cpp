/*
 * Turns scan dictionaries of files and folders into the one-line listing text and back. Writing is
 * recursive: a folder's entry embeds the text of its files and, one level deeper, of its
 * subfolders. Reading first cuts the whole text into tokens; from then on a list, an entry or a
 * field is a range of token positions, and its text is a view into the caller's string until an
 * entry object is made. Writer and reader share one notion of what a separator is, so a change to
 * the tags must reach the constants, AddTag and IsSeparatorTag together.
 */
#include "backup/engine/FolderTreeText.h"

#include "foundation/DayLog.h"
#include "foundation/MyFilePath.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>
#include <vector>

namespace vm {

namespace FolderTreeText {
// The number keeps nested lists apart: level 2 is joined with "fo2", which a split at level 1
// passes over as content.
std::string FolderSplit(int Level) { return "<fo" + std::to_string(Level) + ">"; }
std::string FolderInfoSplit(int Level) { return "<foi" + std::to_string(Level) + ">"; }
} // namespace FolderTreeText

namespace {

namespace T = FolderTreeText;

constexpr const char *IsReadedText = "-1";
constexpr const char *NotReadedText = "0";

// "fo12" with the prefix "fo": 12, written as the writer writes it.
bool ReadLevel(std::string_view Tag, std::string_view Prefix, int &Level) {
  // A tag shorter than the prefix fails here too, so the substr below cannot start past its end.
  if (Tag.substr(0, Prefix.size()) != Prefix)
    return false;
  const std::string_view digits = Tag.substr(Prefix.size());
  // One tag has one spelling: "fo01" stays text because the writer would produce "fo1". Three
  // digits are enough for MaxLevel, so longer numbers need no parsing.
  if (digits.empty() || digits.size() > 3 || digits[0] == '0')
    return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), Level);
  return error == std::errc() && end == digits.data() + digits.size() && Level >= 1 &&
         Level <= T::MaxLevel;
}

bool IsSeparatorTag(std::string_view Tag) {
  int level = 0;
  return Tag == "t" || Tag == "f" || Tag == "fi" || ReadLevel(Tag, "foi", level) ||
         ReadLevel(Tag, "fo", level);
}

// Called once for each list written, so nested folders log their own counts rather than one total
// for the tree.
void LogLeftOut(int Count) {
  if (Count > 0)
    MyDayLog::WriteErrorLine("a listing for another computer left out " + std::to_string(Count) +
                             " entries whose names hold a separator of the listing text");
}

bool IsUsableName(std::string_view Name, TTreeTextNames Names) {
  if (Names == TTreeTextNames::Name)
    return MyFilePath::getIsPlainName(Name);
  // A relative path: plain names joined by "\".
  size_t start = 0;
  while (true) {
    const size_t cut = Name.find('\\', start);
    // For the last piece cut is npos, and the huge count is clamped to the end of the name. "a\b"
    // is tested as "a" and then "b"; a trailing "\" leaves an empty last piece to be tested.
    if (!MyFilePath::getIsPlainName(Name.substr(start, cut - start)))
      return false;
    if (cut == std::string_view::npos)
      return true;
    start = cut + 1;
  }
}

// ---- reading ----------------------------------------------------------------

enum class TKind { Text, Tree, File, FileInfo, Folder, FolderInfo };

// Begin and End are byte offsets into the text, End exclusive. Level is 0 except for the two
// folder separators.
struct TToken {
  TKind Kind;
  int Level;
  size_t Begin;
  size_t End;
};

using TRange = std::pair<size_t, size_t>;

// The text as tokens, read once; each list is then split only at its own
// separators: the file lists (which never hold one another) by a scan of
// their own tokens, the folder lists of a level through the index of that
// level's separators.
class TTreeTextReader {
public:
  TTreeTextReader(std::string_view Text, TTreeTextNames Names) : Text(Text), Names(Names) {
    Tokenize();
  }

  // One tree separator must leave exactly two non-empty parts, folders first; with none or several
  // of them nothing is read.
  void ReadFull(TScanFileHash &Files, TScanFolderHash &Folders) {
    const auto parts = SplitScan({0, Tokens.size()}, TKind::Tree);
    if (parts.size() != 2)
      return;
    if (PartText(parts[0]) != T::Empty)
      ReadFolders(parts[0], 1, Folders);
    if (PartText(parts[1]) != T::Empty)
      ReadFiles(parts[1], Files);
  }
  void ReadFiles(TScanFileHash &Files) { ReadFiles({0, Tokens.size()}, Files); }
  void ReadFolders(int Level, TScanFolderHash &Folders) {
    ReadFolders({0, Tokens.size()}, Level, Folders);
  }
  int SkipCount = 0;

private:
  // The tokens cover the text without gaps, which PartText relies on. A "<" that meets another "<"
  // before any ">" is plain text, and scanning resumes at the second one: "a<b<f>c" becomes the
  // texts "a" and "<b", the file separator, and the text "c".
  void Tokenize() {
    size_t at = 0;
    while (at < Text.size()) {
      const size_t open = Text.find('<', at);
      if (open == std::string_view::npos) {
        Tokens.push_back({TKind::Text, 0, at, Text.size()});
        break;
      }
      if (open > at)
        Tokens.push_back({TKind::Text, 0, at, open});
      const size_t close = Text.find_first_of("<>", open + 1);
      if (close == std::string_view::npos || Text[close] == '<') {
        const size_t end = close == std::string_view::npos ? Text.size() : close;
        Tokens.push_back({TKind::Text, 0, open, end});
        at = end;
        continue;
      }
      AddTag(Text.substr(open + 1, close - open - 1), open, close + 1);
      at = close + 1;
    }
  }

  // An unknown tag, the empty-list mark included, stays a text token, so it remains part of the
  // name or value around it.
  void AddTag(std::string_view Tag, size_t Begin, size_t End) {
    TToken token{TKind::Text, 0, Begin, End};
    int level = 0;
    if (Tag == "t")
      token.Kind = TKind::Tree;
    else if (Tag == "f")
      token.Kind = TKind::File;
    else if (Tag == "fi")
      token.Kind = TKind::FileInfo;
    else if (ReadLevel(Tag, "foi", level))
      token = {TKind::FolderInfo, level, Begin, End};
    else if (ReadLevel(Tag, "fo", level))
      token = {TKind::Folder, level, Begin, End};
    // The size before the push is the position this token will get. Positions are therefore added
    // in ascending order, which the binary search in SplitIndexed needs.
    if (token.Kind == TKind::Folder)
      FolderAt[level].push_back(Tokens.size());
    else if (token.Kind == TKind::FolderInfo)
      FolderInfoAt[level].push_back(Tokens.size());
    Tokens.push_back(token);
  }

  // Joins the range back into one view from its first to its last byte, so a name that was cut
  // into several text tokens comes out whole.
  std::string_view PartText(TRange Part) const {
    if (Part.first >= Part.second)
      return {};
    return Text.substr(Tokens[Part.first].Begin, Tokens[Part.second - 1].End - Tokens[Part.first].Begin);
  }

  // The non-empty parts of Range between the separators at the sorted
  // token positions At.
  static std::vector<TRange> SplitAt(TRange Range, std::vector<size_t>::const_iterator From,
                                     std::vector<size_t>::const_iterator To) {
    // Separators at 1 and 3 in the range 0 to 5 give the parts 0-1, 2-3 and 4-5. Because empty
    // parts are dropped, an entry with an empty field has too few fields and is skipped by the
    // readers; this is why an empty list needs a mark of its own.
    std::vector<TRange> parts;
    size_t start = Range.first;
    for (auto it = From; it != To && *it < Range.second; ++it) {
      if (*it > start)
        parts.emplace_back(start, *it);
      start = *it + 1;
    }
    if (Range.second > start)
      parts.emplace_back(start, Range.second);
    return parts;
  }

  std::vector<TRange> SplitScan(TRange Range, TKind Kind) const {
    std::vector<size_t> at;
    for (size_t i = Range.first; i < Range.second; ++i)
      if (Tokens[i].Kind == Kind)
        at.push_back(i);
    return SplitAt(Range, at.begin(), at.end());
  }

  std::vector<TRange> SplitIndexed(TRange Range, const std::map<int, std::vector<size_t>> &Index,
                                   int Level) const {
    // A level without any separator in the text still has one part, the range itself: a list with
    // a single entry holds no entry separator.
    const auto found = Index.find(Level);
    if (found == Index.end())
      return Range.first < Range.second ? std::vector<TRange>{Range} : std::vector<TRange>{};
    const auto &at = found->second;
    // Starts at the first separator inside the range, so splitting a small folder does not walk
    // through all separators of that level.
    return SplitAt(Range, std::lower_bound(at.begin(), at.end(), Range.first), at.end());
  }

  void ReadFiles(TRange Range, TScanFileHash &Files) {
    for (const TRange &entry : SplitScan(Range, TKind::File)) {
      const auto fields = SplitScan(entry, TKind::FileInfo);
      if (fields.size() != 3)
        continue;
      const std::string_view name = PartText(fields[0]);
      if (!IsUsableName(name, Names)) {
        ++SkipCount;
        continue;
      }
      const std::string_view sizeText = PartText(fields[1]);
      int64_t size = 0;
      const auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
      // An unreadable or negative size does not cost the entry: "12x" and "-5" both become 0 and
      // the file is kept.
      if (error != std::errc() || end != sizeText.data() + sizeText.size() || size < 0)
        size = 0;
      auto file = std::make_unique<TScanFileInfo>(std::string(name));
      file->SetFileInfo(MyRegionUtil::ReadLocalTime(PartText(fields[2])), size);
      // std::move is only a cast, so the name can still be read for the key; the pointer is handed
      // over by the assignment itself.
      Files[file->FileName] = std::move(file);
    }
  }

  void ReadFolders(TRange Range, int Level, TScanFolderHash &Folders) {
    // Tags above MaxLevel are not separators, so no entry could be found deeper; stopping here
    // also bounds the recursion.
    if (Level > T::MaxLevel)
      return;
    for (const TRange &entry : SplitIndexed(Range, FolderAt, Level)) {
      const auto fields = SplitIndexed(entry, FolderInfoAt, Level);
      // Only this level's separators count, so the fourth field keeps a whole subtree together,
      // with the deeper tags inside it.
      if (fields.size() != 4)
        continue;
      const std::string_view name = PartText(fields[0]);
      // A refused folder takes its subtree with it but counts as one skip.
      if (!IsUsableName(name, Names)) {
        ++SkipCount;
        continue;
      }
      auto folder = std::make_unique<TScanFolderInfo>(std::string(name));
      // Anything but "-1" means not read, and the two lists of such a folder are ignored. An
      // empty-list mark needs no test below: it forms an entry of one field, which is skipped.
      folder->IsReaded = PartText(fields[1]) == IsReadedText;
      if (folder->IsReaded) {
        ReadFiles(fields[2], *folder->ScanFileHash);
        ReadFolders(fields[3], Level + 1, *folder->ScanFolderHash);
      }
      Folders[folder->FolderName] = std::move(folder);
    }
  }

  std::string_view Text;
  TTreeTextNames Names;
  std::vector<TToken> Tokens;
  std::map<int, std::vector<size_t>> FolderAt;
  std::map<int, std::vector<size_t>> FolderInfoAt;
};

void LogSkips(int SkipCount) {
  if (SkipCount > 0)
    MyDayLog::WriteErrorLine("a listing from another computer named " + std::to_string(SkipCount) +
                             " entries that cannot be file names here; they were skipped");
}

} // namespace

// "<" and ">" are ordinary characters of names otherwise.
bool FolderTreeText::getIsCarriedName(std::string_view Name) {
  // Tests every "<" just as Tokenize does, so "a<b>c" passes and "a<<f>" does not. A name ending
  // in an open "<f" passes too: the separator written after it begins with "<", which makes the
  // open part text.
  for (size_t open = Name.find('<'); open != std::string_view::npos;
       open = Name.find('<', open + 1)) {
    const size_t close = Name.find_first_of("<>", open + 1);
    if (close != std::string_view::npos && Name[close] == '>' &&
        IsSeparatorTag(Name.substr(open + 1, close - open - 1)))
      return false;
  }
  return true;
}

// ---- writing ------------------------------------------------------------------

std::string TGetNetworkFileResultStrHandle::get() const {
  std::string text;
  int leftOut = 0;
  for (const auto &[name, file] : ScanFileHash) {
    if (!T::getIsCarriedName(file->FileName)) {
      ++leftOut;
      continue;
    }
    // Testing the text rather than a position avoids a leading separator when the first entries
    // were left out.
    if (!text.empty())
      text += T::FileSplit;
    text += file->FileName + T::FileInfoSplit + std::to_string(file->FileSize) + T::FileInfoSplit +
            MyRegionUtil::ReadRemoteTimeStr(file->FileTime);
  }
  LogLeftOut(leftOut);
  return text.empty() ? std::string(T::Empty) : text;
}

std::string TGetNetworkFolderResultStrHandle::get() const {
  const std::string entrySplit = T::FolderSplit(FolderLevel);
  const std::string fieldSplit = T::FolderInfoSplit(FolderLevel);
  std::string text;
  int leftOut = 0;
  for (const auto &[name, folder] : ScanFolderHash) {
    // Leaving out a folder drops everything below it, though it counts as one entry.
    if (!T::getIsCarriedName(folder->FolderName)) {
      ++leftOut;
      continue;
    }
    if (!text.empty())
      text += entrySplit;
    // All four fields are written even for a folder that was not read, since the reader demands
    // exactly four.
    text += folder->FolderName + fieldSplit + (folder->IsReaded ? IsReadedText : NotReadedText) +
            fieldSplit + TGetNetworkFileResultStrHandle(*folder->ScanFileHash).get() + fieldSplit +
            TGetNetworkFolderResultStrHandle(*folder->ScanFolderHash, FolderLevel + 1).get();
  }
  LogLeftOut(leftOut);
  return text.empty() ? std::string(T::Empty) : text;
}

std::string TGetNetworkFullFolderResultStrHandle::get() const {
  return TGetNetworkFolderResultStrHandle(ScanFolderHash).get() + T::TreeSplit +
         TGetNetworkFileResultStrHandle(ScanFileHash).get();
}

void TFindNetworkFileResultHandle::Update() {
  TTreeTextReader reader(Text, TTreeTextNames::Name);
  reader.ReadFiles(ScanFileHash);
  SkipCount = reader.SkipCount;
  LogSkips(SkipCount);
}

// FolderLevel must be the level the text was written with; at another level the entries do not
// split into four fields and are dropped without being counted as skips.
void TFindNetworkFolderResultHandle::Update() {
  TTreeTextReader reader(Text, TTreeTextNames::Name);
  reader.ReadFolders(FolderLevel, ScanFolderHash);
  SkipCount = reader.SkipCount;
  LogSkips(SkipCount);
}

// The count is taken over from this run's reader, so it covers files and folders at all depths and
// does not add up over repeated calls.
void TFindNetworkFullFolderResultHandle::Update() {
  TTreeTextReader reader(Text, Names);
  reader.ReadFull(ScanFileHash, ScanFolderHash);
  SkipCount = reader.SkipCount;
  LogSkips(SkipCount);
}

} // namespace vm
