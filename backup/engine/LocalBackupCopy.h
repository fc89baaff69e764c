#pragma once
// One file of a backup job copied to a local or shared destination: written
// under its unfinished name, then moved into place in one rename. With
// kept editions on, the move never replaces a file (the old copy must have
// become an edition first); otherwise it replaces the old copy atomically.

#include <cstdint>
#include <string>

namespace vm {

class TBackupParamsData;

class MyLocalBackupCopyUtil {
public:
  // Copies SourceFilePath to DesFilePath, continuing the unfinished copy
  // from Position (0: from the start). True when the whole copy is in
  // place; every failure is told through the job's copy operator.
  static bool CopyFile(const TBackupParamsData &Params, const std::string &SourceFilePath,
                       const std::string &DesFilePath, int64_t Position);
};

} // namespace vm
