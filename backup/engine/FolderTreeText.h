#pragma once
// A listed folder tree as one line of text, as listings travel between
// computers:
//   files    name "<fi>" size "<fi>" time, entries joined by "<f>"
//   folders  of level L: name "<foiL>" -1|0 "<foiL>" files "<foiL>"
//            folders of level L + 1, entries joined by "<foL>"
//   tree     folders of level 1 "<t>" files
// An empty list is "<Empty>".
//
// The text comes from another computer, so the reader trusts none of it:
// it reads the whole text in one pass and splits each list only at its
// own separators, so a deep or hostile text costs time in proportion to
// its length; an entry of the wrong shape is skipped and the rest read; a
// name that could not be a file name here (empty, "." or "..", or holding
// "/", "\", NUL, CR or LF) is skipped, and the skips are logged. "<" and
// ">" are characters of names like any other; a name that holds one of
// the separators themselves cannot travel, and the writer leaves it out
// (logged) rather than have the reader split it.
// Search results travel in the same text with relative paths for names:
// those are read with TTreeTextNames::RelativePath, which takes plain
// names joined by "\" and nothing else.

#include "backup/engine/ScanInfo.h"

#include <string>
#include <string_view>

namespace vm {

namespace FolderTreeText {
inline constexpr const char *Empty = "<Empty>";
inline constexpr const char *TreeSplit = "<t>";
inline constexpr const char *FileSplit = "<f>";
inline constexpr const char *FileInfoSplit = "<fi>";
// Levels of folder lists beyond this are text.
inline constexpr int MaxLevel = 513;
std::string FolderSplit(int Level);
std::string FolderInfoSplit(int Level);
// False for a name that holds one of the separators: it cannot travel in
// the text, so a writer leaves it out.
bool getIsCarriedName(std::string_view Name);
} // namespace FolderTreeText

enum class TTreeTextNames { Name, RelativePath };

class TGetNetworkFileResultStrHandle {
public:
  explicit TGetNetworkFileResultStrHandle(const TScanFileHash &ScanFileHash)
      : ScanFileHash(ScanFileHash) {}
  std::string get() const;

private:
  const TScanFileHash &ScanFileHash;
};

class TGetNetworkFolderResultStrHandle {
public:
  TGetNetworkFolderResultStrHandle(const TScanFolderHash &ScanFolderHash, int FolderLevel = 1)
      : ScanFolderHash(ScanFolderHash), FolderLevel(FolderLevel) {}
  std::string get() const;

private:
  const TScanFolderHash &ScanFolderHash;
  int FolderLevel;
};

class TGetNetworkFullFolderResultStrHandle {
public:
  TGetNetworkFullFolderResultStrHandle(const TScanFileHash &ScanFileHash,
                                       const TScanFolderHash &ScanFolderHash)
      : ScanFileHash(ScanFileHash), ScanFolderHash(ScanFolderHash) {}
  std::string get() const;

private:
  const TScanFileHash &ScanFileHash;
  const TScanFolderHash &ScanFolderHash;
};

// Readers: each fills its dictionaries from a text, replacing entries of
// the same name; getSkipCount tells how many names were refused.
class TFindNetworkFileResultHandle {
public:
  TFindNetworkFileResultHandle(std::string_view Text, TScanFileHash &ScanFileHash)
      : Text(Text), ScanFileHash(ScanFileHash) {}
  void Update();
  int getSkipCount() const { return SkipCount; }

private:
  std::string_view Text;
  TScanFileHash &ScanFileHash;
  int SkipCount = 0;
};

class TFindNetworkFolderResultHandle {
public:
  TFindNetworkFolderResultHandle(std::string_view Text, TScanFolderHash &ScanFolderHash,
                                 int FolderLevel = 1)
      : Text(Text), ScanFolderHash(ScanFolderHash), FolderLevel(FolderLevel) {}
  void Update();
  int getSkipCount() const { return SkipCount; }

private:
  std::string_view Text;
  TScanFolderHash &ScanFolderHash;
  int FolderLevel;
  int SkipCount = 0;
};

class TFindNetworkFullFolderResultHandle {
public:
  TFindNetworkFullFolderResultHandle(std::string_view Text, TScanFileHash &ScanFileHash,
                                     TScanFolderHash &ScanFolderHash,
                                     TTreeTextNames Names = TTreeTextNames::Name)
      : Text(Text), ScanFileHash(ScanFileHash), ScanFolderHash(ScanFolderHash), Names(Names) {}
  void Update();
  int getSkipCount() const { return SkipCount; }

private:
  std::string_view Text;
  TScanFileHash &ScanFileHash;
  TScanFolderHash &ScanFolderHash;
  TTreeTextNames Names;
  int SkipCount = 0;
};

} // namespace vm
