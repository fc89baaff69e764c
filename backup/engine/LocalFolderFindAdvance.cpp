/*
 * Adds a heartbeat check to the folder listers: at each entry the base class's pause step runs
 * first, then the helper, if one is set, is asked.
 */
#include "backup/engine/LocalFolderFindAdvance.h"

namespace vm {

void TLocalFolderFindAdvanceHandle::CheckSleep() {
  TLocalFolderFindHandle::CheckSleep();
  if (HeatBeatHelper)
    HeatBeatHelper->CheckHeartBeat();
}

std::unique_ptr<TLocalFolderFindHandle> TLocalFolderFindAdvanceHandle::CreaterChildFindHandle() {
  auto child = std::make_unique<TLocalFolderFindAdvanceHandle>();
  // Each child gets the same helper; otherwise the checks would stop for as long as a subfolder is
  // being walked.
  child->SetHeatBeatHelper(HeatBeatHelper);
  return child;
}

void TLocalFolderFilterFindAdvanceHandle::CheckSleep() {
  TLocalFolderFilterFindHandle::CheckSleep();
  if (HeatBeatHelper)
    HeatBeatHelper->CheckHeartBeat();
}

std::unique_ptr<TLocalFolderFindHandle>
TLocalFolderFilterFindAdvanceHandle::CreaterChildFindHandle() {
  auto child = std::make_unique<TLocalFolderFilterFindAdvanceHandle>();
  child->SetEncryptedInfo(IsEncrypted, PasswordExt);
  child->SetEditionInfo(IsEdition, FileEditionHash);
  child->SetHeatBeatHelper(HeatBeatHelper);
  return child;
}

} // namespace vm
