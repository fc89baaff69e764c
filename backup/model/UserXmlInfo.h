#pragma once
// The per-path file-type statistics of the XML store, "mui" under the
// document element: for each backup path its most frequent file types
// with their file counts and its largest types with their byte sizes.
// The writers are XML changes, run on the XML thread under the XML lock;
// an amount for a path without an entry writes nothing. The start-up
// reader sums the amounts over every path into one summary text.

#include "foundation/ChangeInfo.h"
#include "foundation/MyXmlUtil.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vm {

namespace UserXml {
inline constexpr const char *Section = "mui";
inline constexpr const char *PathList = "mbpl";
inline constexpr const char *FilePath = "fp";
inline constexpr const char *CountList = "mbcl";
inline constexpr const char *SizeList = "mbsl";
inline constexpr const char *TypeName = "tn";
inline constexpr const char *FileCount = "fc";
inline constexpr const char *FileSize = "fs";
} // namespace UserXml

class TMaxBackupPathChangeXml : public TXmlChangeInfo {
protected:
  // Finds or creates "mui" and "mbpl"; false without a store.
  bool FindPathList();
  TXmlNode MyUserNode, MaxBackupPathNodeList;
};

class TMaxBackupPathWriteXml : public TMaxBackupPathChangeXml {
public:
  explicit TMaxBackupPathWriteXml(std::string FilePath) : FilePath(std::move(FilePath)) {}

protected:
  // The entry whose "fp" is FilePath; false when the path has none.
  bool FindPath();
  std::string FilePath;
  TXmlNode MaxBackupPathNode;
};

// Adds an entry for the path unless it has one.
class TMaxBackupPathAddXml final : public TMaxBackupPathWriteXml {
public:
  using TMaxBackupPathWriteXml::TMaxBackupPathWriteXml;
  void Update() override;
};

// The path's entry goes with all its types.
class TMaxBackupPathRemoveXml final : public TMaxBackupPathWriteXml {
public:
  using TMaxBackupPathWriteXml::TMaxBackupPathWriteXml;
  void Update() override;
};

// Adds an amount to one type of a path's list: the type's entry (found by
// its exact name) is made when missing, and its value becomes the old one
// (0 when missing) plus the amount.
class TMaxBackupTypeAddXml : public TMaxBackupPathWriteXml {
public:
  void Update() override;

protected:
  TMaxBackupTypeAddXml(std::string FilePath, std::string TypeName, const char *ListName,
                       const char *ValueName, int64_t Amount, int64_t MaxValue)
      : TMaxBackupPathWriteXml(std::move(FilePath)), TypeName(std::move(TypeName)),
        ListName(ListName), ValueName(ValueName), Amount(Amount), MaxValue(MaxValue) {}

private:
  std::string TypeName;
  const char *ListName;
  const char *ValueName;
  int64_t Amount;
  // The largest value the type's field holds; a sum beyond stays there.
  int64_t MaxValue;
};

// A type's file count under the path ("mbcl", "fc").
class TMaxBackupCountAddXml final : public TMaxBackupTypeAddXml {
public:
  TMaxBackupCountAddXml(std::string FilePath, std::string TypeName, int32_t FileCount);
};

// A type's byte size under the path ("mbsl", "fs").
class TMaxBackupSizeAddXml final : public TMaxBackupTypeAddXml {
public:
  TMaxBackupSizeAddXml(std::string FilePath, std::string TypeName, int64_t FileSize);
};

// A total that stays at the largest number rather than wrapping.
inline void SaturatedAdd(int64_t &Total, int64_t Amount) {
  if (__builtin_add_overflow(Total, Amount, &Total))
    Total = Amount > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// One type's total over all paths.
struct TMaxBackupCountInfo {
  std::string TypeName;
  int64_t FileCount = 0;
  void AddFileCount(int64_t Count) { SaturatedAdd(FileCount, Count); }
};
struct TMaxBackupSizeInfo {
  std::string TypeName;
  int64_t FileSize = 0;
  void AddFileSize(int64_t Size) { SaturatedAdd(FileSize, Size); }
};
using TMaxBackupCountList = std::vector<TMaxBackupCountInfo>;
using TMaxBackupSizeList = std::vector<TMaxBackupSizeInfo>;

// The summary of the installed store (the caller holds the XML lock):
// the three types with the most files over all paths joined by "_", a
// "|", and the three with the most bytes joined by "_". Types with equal
// totals keep the order in which the store first names them. "|" when
// the store holds no statistics; empty when the store cannot be read.
class TBackupMaxAnalyzeReadXml {
public:
  static constexpr size_t TopCount = 3;

  std::string get();

private:
  void ReadPath(TXmlNode PathNode);
  std::string getSummary();

  TMaxBackupCountList MaxBackupCountList;
  TMaxBackupSizeList MaxBackupSizeList;
};

} // namespace vm
