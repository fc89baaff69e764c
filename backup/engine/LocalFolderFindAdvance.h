#pragma once
// The listers that keep a waiting peer's connection alive: while they
// work (in every subfolder too) they send "<23>" on the connection of the
// exchange they serve after each 10 s of work.

#include "backup/engine/LocalFolderFind.h"
#include "network/HeartBeat.h"

#include <memory>

namespace vm {

class TLocalFolderFindAdvanceHandle final : public TLocalFolderFindHandle {
public:
  // Not owned.
  void SetHeatBeatHelper(THeatBeatHelper *Helper) { HeatBeatHelper = Helper; }

protected:
  void CheckSleep() override;
  std::unique_ptr<TLocalFolderFindHandle> CreaterChildFindHandle() override;

private:
  THeatBeatHelper *HeatBeatHelper = nullptr;
};

class TLocalFolderFilterFindAdvanceHandle final : public TLocalFolderFilterFindHandle {
public:
  // Not owned.
  void SetHeatBeatHelper(THeatBeatHelper *Helper) { HeatBeatHelper = Helper; }

protected:
  void CheckSleep() override;
  std::unique_ptr<TLocalFolderFindHandle> CreaterChildFindHandle() override;

private:
  THeatBeatHelper *HeatBeatHelper = nullptr;
};

} // namespace vm
