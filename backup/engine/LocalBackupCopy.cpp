#include "backup/engine/LocalBackupCopy.h"

#include "backup/engine/BackupParams.h"
#include "backup/engine/RecycleHandle.h"

#include <cstdio>
#include <unistd.h>

namespace vm {

bool MyLocalBackupCopyUtil::CopyFile(const TBackupParamsData &Params,
                                     const std::string &SourceFilePath,
                                     const std::string &DesFilePath, int64_t Position) {
  const std::string part = MyPartCopyUtil::getPartPath(DesFilePath);
  TBackupCopyFileOperator op;
  op.SetParams(Params);
  TCopyFileHandle copy;
  copy.SetPathInfo(SourceFilePath, part);
  copy.SetPosition(Position);
  copy.SetEncryptInfo(Params.IsEncrypted, Params.CipherKey);
  copy.SetCopyFileOperator(&op);
  if (!copy.Update())
    return false;
  const bool moved = Params.IsSaveDeleted ? MyRenameUtil::RenameNoReplace(part, DesFilePath)
                                          : ::rename(part.c_str(), DesFilePath.c_str()) == 0;
  if (!moved) {
    op.WriteFileError();
    ::unlink(part.c_str());
  }
  return moved;
}

} // namespace vm
