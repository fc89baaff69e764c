#pragma once
// The UI changes of a backup run: an item's run flags, status values,
// sizes and error rows in the backup tree, the refresh of the shown next
// run times and the run buttons of the backup tool bar. Like every backup
// face they find their row by key and do nothing when it is missing.

#include "backup/model/MyBackupFaceInfo.h"

#include <cstdint>
#include <string>

namespace vm {

// Sets one flag of an item node.
class TBackupItemSetFlagFace : public TBackupItemWriteFace {
public:
  void Update() override;

protected:
  TBackupItemSetFlagFace(std::string desItemID, std::string backupPath,
                         bool TVstBackupData::*flag, bool value)
      : TBackupItemWriteFace(std::move(desItemID), std::move(backupPath)), Flag(flag),
        Value(value) {}

private:
  bool TVstBackupData::*Flag;
  bool Value;
};

#define VM_ITEM_FLAG_FACE(Name, Field)                                                    \
  class Name final : public TBackupItemSetFlagFace {                                      \
  public:                                                                                 \
    Name(std::string desItemID, std::string backupPath, bool value)                       \
        : TBackupItemSetFlagFace(std::move(desItemID), std::move(backupPath),             \
                                 &TVstBackupData::Field, value) {}                        \
  };
VM_ITEM_FLAG_FACE(TBackupItemSetIsExistFace, IsExist)
VM_ITEM_FLAG_FACE(TBackupItemSetIsCompletedFace, IsCompleted)
VM_ITEM_FLAG_FACE(TBackupItemSetIsDesBusyFace, IsDesBusy)
VM_ITEM_FLAG_FACE(TBackupItemSetIsBackupingFace, IsBackuping)
#undef VM_ITEM_FLAG_FACE

class TBackupItemSetSpeedFace final : public TBackupItemWriteFace {
public:
  TBackupItemSetSpeedFace(std::string desItemID, std::string backupPath, int64_t speed)
      : TBackupItemWriteFace(std::move(desItemID), std::move(backupPath)), Speed(speed) {}
  void Update() override;

private:
  int64_t Speed;
};

class TBackupItemSetAnalyizeCountFace final : public TBackupItemWriteFace {
public:
  TBackupItemSetAnalyizeCountFace(std::string desItemID, std::string backupPath, int32_t count)
      : TBackupItemWriteFace(std::move(desItemID), std::move(backupPath)), AnalyizeCount(count) {}
  void Update() override;

private:
  int32_t AnalyizeCount;
};

class TBackupItemSetLastSyncTimeFace final : public TBackupItemWriteFace {
public:
  TBackupItemSetLastSyncTimeFace(std::string desItemID, std::string backupPath, TDateTime time)
      : TBackupItemWriteFace(std::move(desItemID), std::move(backupPath)), LastSyncTime(time) {}
  void Update() override;

private:
  TDateTime LastSyncTime;
};

class TBackupItemSetSpaceInfoFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void SetSpaceInfo(int32_t fileCount, int64_t itemSize, int64_t completedSize) {
    FileCount = fileCount;
    ItemSize = itemSize;
    CompletedSize = completedSize;
  }
  void Update() override;

private:
  int32_t FileCount = 0;
  int64_t ItemSize = 0, CompletedSize = 0;
};

class TBackupItemSetAddCompletedSpaceFace final : public TBackupItemWriteFace {
public:
  TBackupItemSetAddCompletedSpaceFace(std::string desItemID, std::string backupPath,
                                      int64_t addCompletedSpace)
      : TBackupItemWriteFace(std::move(desItemID), std::move(backupPath)),
        AddCompletedSpace(addCompletedSpace) {}
  void Update() override;

private:
  int64_t AddCompletedSpace;
};

// A failed file under its item: a child row of type "ErrorItem".
class TBackupItemErrorAddFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void SetErrorInfo(std::string filePath, std::string errorStatus, int64_t fileSize,
                    int64_t completedSpace) {
    FilePath = std::move(filePath);
    ErrorStatus = std::move(errorStatus);
    FileSize = fileSize;
    CompletedSpace = completedSpace;
  }
  void Update() override;

private:
  std::string FilePath, ErrorStatus;
  int64_t FileSize = 0, CompletedSpace = 0;
};

class TBackupItemErrorClearFace final : public TBackupItemWriteFace {
public:
  using TBackupItemWriteFace::TBackupItemWriteFace;
  void Update() override;
};

// Recomputes the shown next run time of every item.
class TDesItemRefreshSyncFace final : public TFaceChangeInfo {
public:
  void Update() override;
};

// The run buttons of the backup tool bar.
class TStartBackupFace final : public TFaceChangeInfo {
public:
  void Update() override;
};

class TPauseBackupFace final : public TFaceChangeInfo {
public:
  void Update() override;
};

class TStopBackupFace final : public TFaceChangeInfo {
public:
  void Update() override;
};

} // namespace vm
