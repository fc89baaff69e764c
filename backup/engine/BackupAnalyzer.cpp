/*
 * Adds up files and bytes per extension and reports the leading types. TAnalyzeReadHandle feeds
 * one listed folder into the analyzer it was given, and TAnalyzeResetHandle takes both top lists
 * from the totals at the end. AddSpace only adds, so a folder fed twice is counted twice.
 */
#include "backup/engine/BackupAnalyzer.h"

#include "backup/engine/BackupJobReporter.h"

#include <algorithm>

namespace vm {

void TBackupAnalyzer::AddSpace(const std::string &TypeName, int64_t FileSize) {
  // The index offered is the list's size before the push, which is where a new entry lands: with
  // two types stored, the third gets 2. A known type keeps its old index. Entries must therefore
  // never be reordered or removed.
  auto [found, isNew] = TypeIndex.try_emplace(TypeName, BackupSpaceList.size());
  if (isNew)
    BackupSpaceList.push_back({TypeName, 0, 0});
  TBackupSpaceInfo &space = BackupSpaceList[found->second];
  ++space.FileCount;
  space.FileSize += FileSize;
}

// A name that ends in a dot gives just ".".
std::string TBackupAnalyzer::getTypeName(std::string_view FileName) {
  const size_t dot = FileName.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(FileName.substr(dot));
}

void TAnalyzeReadHandle::Update() {
  if (!BackupAnalyzer)
    return;
  std::vector<const TScanFileInfo *> files;
  // The pointers are borrowed from the hash, which must not change until the loop below ends.
  files.reserve(SourceFileHash.size());
  for (const auto &[name, file] : SourceFileHash)
    files.push_back(file.get());
  std::sort(files.begin(), files.end(), [](const TScanFileInfo *a, const TScanFileInfo *b) {
    return a->FileName < b->FileName;
  });
  for (const TScanFileInfo *file : files)
    BackupAnalyzer->AddSpace(TBackupAnalyzer::getTypeName(file->FileName), file->FileSize);
}

namespace {

// Works on its own copy, so the analyzer's order and indexes stay intact. Amounts 5, 9, 9, 1 come
// out as 9, 9, 5.
template <class TAmount> TBackupSpaceList TopBy(TBackupSpaceList List, TAmount Amount) {
  // Stable: equal amounts stay in the order they were first seen.
  std::stable_sort(List.begin(), List.end(), [&](const TBackupSpaceInfo &a,
                                                 const TBackupSpaceInfo &b) {
    return Amount(a) > Amount(b);
  });
  // A shorter list is left alone, since resize would pad it with empty types.
  if (List.size() > TAnalyzeResetHandle::TopCount)
    List.resize(TAnalyzeResetHandle::TopCount);
  return List;
}

} // namespace

TBackupSpaceList TAnalyzeResetHandle::getTopByCount(TBackupSpaceList List) {
  return TopBy(std::move(List), [](const TBackupSpaceInfo &space) { return space.FileCount; });
}

TBackupSpaceList TAnalyzeResetHandle::getTopBySize(TBackupSpaceList List) {
  return TopBy(std::move(List), [](const TBackupSpaceInfo &space) { return space.FileSize; });
}

void TAnalyzeResetHandle::Update() {
  const TBackupSpaceList &list = BackupAnalyzer.getBackupSpaceList();
  Reporter.ResetBackupAnalyze(BackupPath, getTopByCount(list), getTopBySize(list));
}

} // namespace vm
