#pragma once
// The file-type statistics of one backup job. While the job lists its
// source, every listed file is counted under its extension (with the dot,
// exactly as written, so ".JPG" and ".jpg" are two types; empty for a name
// without a dot). When the job completes, the item's stored statistics are
// replaced by the three types with the most files and the three with the
// most bytes. The analyzer belongs to its job's worker thread.

#include "backup/engine/ScanInfo.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vm {

class TBackupJobReporter;

struct TBackupSpaceInfo {
  std::string TypeName;
  int32_t FileCount = 0;
  int64_t FileSize = 0;
  bool operator==(const TBackupSpaceInfo &) const = default;
};
using TBackupSpaceList = std::vector<TBackupSpaceInfo>;

class TBackupAnalyzer {
public:
  // The type's entry, made at the end when it is new, counts one more
  // file of that size.
  void AddSpace(const std::string &TypeName, int64_t FileSize);
  // Every type in the order it was first seen.
  const TBackupSpaceList &getBackupSpaceList() const { return BackupSpaceList; }

  // ".txt" of "a.txt", ".gz" of "a.tar.gz", ".profile" of ".profile";
  // empty for "Makefile".
  static std::string getTypeName(std::string_view FileName);

private:
  TBackupSpaceList BackupSpaceList;
  std::unordered_map<std::string, size_t> TypeIndex;
};

// Counts the files of one listed source folder. The listing has no order
// of its own, so the files are taken in name order: which type is seen
// first, and so which one wins a tie, is the same on every run.
class TAnalyzeReadHandle {
public:
  explicit TAnalyzeReadHandle(const TScanFileHash &SourceFileHash)
      : SourceFileHash(SourceFileHash) {}
  void SetAnalyzer(TBackupAnalyzer *Analyzer) { BackupAnalyzer = Analyzer; }
  void Update();

private:
  const TScanFileHash &SourceFileHash;
  TBackupAnalyzer *BackupAnalyzer = nullptr;
};

// At the end of a completed job: the item's statistics are replaced by its
// top three types by file count and its top three by bytes, largest
// first; types with equal amounts keep the order in which they were first
// seen.
class TAnalyzeResetHandle {
public:
  static constexpr size_t TopCount = 3;

  TAnalyzeResetHandle(const TBackupAnalyzer &Analyzer, TBackupJobReporter &Reporter)
      : BackupAnalyzer(Analyzer), Reporter(Reporter) {}
  void SetBackupPath(const std::string &Path) { BackupPath = Path; }
  void Update();

  static TBackupSpaceList getTopByCount(TBackupSpaceList List);
  static TBackupSpaceList getTopBySize(TBackupSpaceList List);

private:
  const TBackupAnalyzer &BackupAnalyzer;
  TBackupJobReporter &Reporter;
  std::string BackupPath;
};

} // namespace vm
