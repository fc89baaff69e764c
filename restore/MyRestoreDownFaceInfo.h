#pragma once
// The restore-job list of the Restore page without its widgets: one root
// row per restore job (newest on top) with the files that failed in its
// last run below it, the texts, icons and hints those rows show, and the
// page's run buttons and speed hint. One TMyRestoreDownFaceInfo belongs
// to one computer's Restore page; only the UI changes below edit it, on
// the UI thread, in the order they were posted. Every change finds its job
// row by the job's key and does nothing when the row is missing.
//
// A posted change holds the views by reference: whoever owns the views
// stops the UI change queue before freeing them.

#include "foundation/ChangeInfo.h"
#include "foundation/ViewModel.h"
#include "restore/MyRestoreDataInfo.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vm {

namespace RestoreDownNodeType {
inline constexpr const char *Local = "Local";
inline constexpr const char *Network = "Network";
inline constexpr const char *Error = "Error";
} // namespace RestoreDownNodeType

// The status words a run goes through; the empty word ends a run.
namespace RestoreDownStatus {
inline constexpr const char *Waiting = "Waiting";
inline constexpr const char *Analyzing = "Analyzing";
inline constexpr const char *Restoreing = "Restoreing";
} // namespace RestoreDownStatus

// One row of the restore-job list. On an error row RestorePath is the
// failed file and NodeStatus the error text.
struct TVstRestoreDownData {
  std::string RestorePath;
  std::string OwnerPcID;
  std::string RestoreFrom;
  std::string OwnerPcName;
  // The local destination path, or the holding computer's name and its
  // storage path.
  std::string RestoreFromName;
  bool IsFile = false;
  bool IsCompleted = false;
  bool IsRestoring = false;
  bool IsOnline = true;
  bool IsRestoreExist = true;
  bool IsDesBusy = false;
  bool IsWrite = true;
  bool IsLackSpace = false;
  bool IsConnected = true;
  int32_t FileCount = -1;
  int64_t FileSize = 0;
  int64_t CompletedSize = 0;
  int32_t Percentage = 0;
  int64_t Speed = 0;
  int32_t AnalyzeCount = 0;
  bool IsDeleted = false;
  bool IsEncrypt = false;
  std::string SavePath;
  int32_t MainIcon = 0;
  std::string NodeStatus;
  std::string NodeType;

  TRestoreKeyItemInfo getKey() const { return {RestorePath, OwnerPcID, RestoreFrom, SavePath}; }
};

// The Restore page's controls that the job list's changes drive. The main
// window implements it; the views hold it from their creation on.
class TRestorePageControls {
public:
  virtual ~TRestorePageControls() = default;
  // "Run this job again".
  virtual void SetRunAgainEnabled(bool Enabled) = 0;
  // "Start Restore".
  virtual void SetStartVisible(bool Visible) = 0;
  // "Stop Restore": shown enabled while the restore worker runs.
  virtual void SetStopShown(bool Shown) = 0;
  // The separator beside the start and stop buttons.
  virtual void SetRunSplitVisible(bool Visible) = 0;
  // "clear success records".
  virtual void EnableClearCompleted() = 0;
  // Shows the job list's panel and splitter and presses "History".
  virtual void ShowHistory() = 0;
  // The job list's panel is shrunk to its title bar ("Show >>").
  virtual bool getIsHistoryShrunk() const = 0;
  // Gives the shrunk panel its height back ("<< Hide").
  virtual void UnshrinkHistory() = 0;
  // Opens a job row of the list so that its error rows show.
  virtual void ExpandRow(const TViewNode *JobRow) = 0;
  // At least one row of the job list is selected.
  virtual bool getHasJobSelection() const = 0;
  // The hint of the restore speed button.
  virtual void SetSpeedHint(const std::string &Hint) = 0;
};

// The owner of the restore-job list ("restore job views" of start-up).
class TMyRestoreDownFaceInfo {
public:
  explicit TMyRestoreDownFaceInfo(TRestorePageControls &Controls);

  TRestorePageControls &Controls;
  TViewTree<TVstRestoreDownData> VstRestoreDown;

  // The job row of the key; null when there is none.
  TViewNode *FindJob(const TRestoreKeyItemInfo &Key) const;
  // The row key of a job: the parts of its key, each with its length in
  // front, so no two keys run together.
  static std::string getJobRowKey(const TRestoreKeyItemInfo &Key);
};

// Texts, icons and hints of the job list's rows.
class RestoreDownFaceReadUtil {
public:
  // The status column: for a job row the first of the run's failures, its
  // progress or how it ended; for an error row the error.
  static std::string ReadStatusText(const TVstRestoreDownData &Data);
  static int32_t ReadStatusImg(const TVstRestoreDownData &Data);
  // The HTML hint of a job row; empty for an error row.
  static std::string ReadHintStr(const TVstRestoreDownData &Data);
};

// ---- job rows ------------------------------------------------------------------

// A change of the restore-job list or of the page around it.
class TRestoreDownChangeFace : public TFaceChangeInfo {
public:
  explicit TRestoreDownChangeFace(TMyRestoreDownFaceInfo &Views) : Views(Views) {}

protected:
  TMyRestoreDownFaceInfo &Views;
};

// A change of one job row.
class TRestoreDownWriteFace : public TRestoreDownChangeFace {
public:
  TRestoreDownWriteFace(TMyRestoreDownFaceInfo &Views, TRestoreKeyItemInfo Key)
      : TRestoreDownChangeFace(Views), Key(std::move(Key)) {}

protected:
  // Edits the job row, recomputes its percentage and repaints it; false
  // (nothing done) when the row is missing.
  bool EditJob(const std::function<void(TVstRestoreDownData &)> &Edit);
  TRestoreKeyItemInfo Key;
};

// Adds a job row on top of the list, or refreshes the job's row.
class TRestoreDownAddFace : public TRestoreDownWriteFace {
public:
  using TRestoreDownWriteFace::TRestoreDownWriteFace;
  void SetIsFile(bool Value) { IsFile = Value; }
  void SetIsCompleted(bool Value) { IsCompleted = Value; }
  void SetOwnerPcName(std::string Value) { OwnerPcName = std::move(Value); }
  void SetFromPcName(std::string Value) { FromPcName = std::move(Value); }
  void SetSpaceInfo(int32_t Count, int64_t Size, int64_t Completed) {
    FileCount = Count;
    FileSize = Size;
    CompletedSize = Completed;
  }
  void SetIsDeleted(bool Value) { IsDeleted = Value; }
  void SetIsEncrypt(bool Value) { IsEncrypt = Value; }
  void Update() override;

protected:
  virtual void SetDownNodeType(TVstRestoreDownData &Data) = 0;

private:
  bool IsFile = false, IsCompleted = false;
  std::string OwnerPcName, FromPcName;
  int32_t FileCount = -1;
  int64_t FileSize = 0, CompletedSize = 0;
  bool IsDeleted = false, IsEncrypt = false;
};

class TRestoreDownAddLocalFace final : public TRestoreDownAddFace {
public:
  using TRestoreDownAddFace::TRestoreDownAddFace;

protected:
  void SetDownNodeType(TVstRestoreDownData &Data) override;
};

class TRestoreDownAddNtworkFace final : public TRestoreDownAddFace {
public:
  using TRestoreDownAddFace::TRestoreDownAddFace;
  void SetIsOnline(bool Value) { IsOnline = Value; }

protected:
  void SetDownNodeType(TVstRestoreDownData &Data) override;

private:
  bool IsOnline = true;
};

// Deletes the job row with its error rows.
class TRestoreDownRemoveFace final : public TRestoreDownWriteFace {
public:
  using TRestoreDownWriteFace::TRestoreDownWriteFace;
  void Update() override;
};

// Sets one field of a job row.
template <class TValue, TValue TVstRestoreDownData::*Field>
class TRestoreDownSetFieldFace final : public TRestoreDownWriteFace {
public:
  TRestoreDownSetFieldFace(TMyRestoreDownFaceInfo &Views, TRestoreKeyItemInfo Key, TValue Value)
      : TRestoreDownWriteFace(Views, std::move(Key)), Value(std::move(Value)) {}
  void Update() override {
    EditJob([this](TVstRestoreDownData &Data) { Data.*Field = Value; });
  }

private:
  TValue Value;
};

using TRestoreDownSetStautsFace =
    TRestoreDownSetFieldFace<std::string, &TVstRestoreDownData::NodeStatus>;
using TRestoreDownSetIsExistFace =
    TRestoreDownSetFieldFace<bool, &TVstRestoreDownData::IsRestoreExist>;
using TRestoreDownSetIsWriteFace = TRestoreDownSetFieldFace<bool, &TVstRestoreDownData::IsWrite>;
using TRestoreDownSetIsLackSpaceFace =
    TRestoreDownSetFieldFace<bool, &TVstRestoreDownData::IsLackSpace>;
using TRestoreDownSetIsDesBusyFace =
    TRestoreDownSetFieldFace<bool, &TVstRestoreDownData::IsDesBusy>;
using TRestoreDownSetIsConnectedFace =
    TRestoreDownSetFieldFace<bool, &TVstRestoreDownData::IsConnected>;
using TRestoreDownSetIsRestoringFace =
    TRestoreDownSetFieldFace<bool, &TVstRestoreDownData::IsRestoring>;
using TRestoreDownSetSpeedFace = TRestoreDownSetFieldFace<int64_t, &TVstRestoreDownData::Speed>;
using TRestoreDownSetAnalyzeCountFace =
    TRestoreDownSetFieldFace<int32_t, &TVstRestoreDownData::AnalyzeCount>;
using TRestoreDownSetCompletedSizeFace =
    TRestoreDownSetFieldFace<int64_t, &TVstRestoreDownData::CompletedSize>;

// Sets the completed flag; a completed job makes the completed jobs
// clearable.
class TRestoreDownSetIsCompletedFace final : public TRestoreDownWriteFace {
public:
  TRestoreDownSetIsCompletedFace(TMyRestoreDownFaceInfo &Views, TRestoreKeyItemInfo Key,
                                 bool IsCompleted)
      : TRestoreDownWriteFace(Views, std::move(Key)), IsCompleted(IsCompleted) {}
  void Update() override;

private:
  bool IsCompleted;
};

class TRestoreDownSetSpaceInfoFace final : public TRestoreDownWriteFace {
public:
  using TRestoreDownWriteFace::TRestoreDownWriteFace;
  void SetSpaceInfo(int32_t Count, int64_t Size, int64_t Completed) {
    FileCount = Count;
    FileSize = Size;
    CompletedSize = Completed;
  }
  void Update() override;

private:
  int32_t FileCount = -1;
  int64_t FileSize = 0, CompletedSize = 0;
};

class TRestoreDownSetAddCompletedSpaceFace final : public TRestoreDownWriteFace {
public:
  TRestoreDownSetAddCompletedSpaceFace(TMyRestoreDownFaceInfo &Views, TRestoreKeyItemInfo Key,
                                       int64_t AddCompletedSpace)
      : TRestoreDownWriteFace(Views, std::move(Key)), AddCompletedSpace(AddCompletedSpace) {}
  void Update() override;

private:
  int64_t AddCompletedSpace;
};

// ---- error rows ----------------------------------------------------------------

// A file that failed in the job's run, shown below the job.
class TRestoreDownErrorAddFace final : public TRestoreDownWriteFace {
public:
  using TRestoreDownWriteFace::TRestoreDownWriteFace;
  void SetFilePath(std::string Value) { FilePath = std::move(Value); }
  void SetSpaceInfo(int64_t Size, int64_t Completed) {
    FileSize = Size;
    CompletedSpace = Completed;
  }
  void SetErrorStatus(std::string Value) { ErrorStatus = std::move(Value); }
  void Update() override;

private:
  std::string FilePath, ErrorStatus;
  int64_t FileSize = 0, CompletedSpace = 0;
};

class TRestoreDownErrorClearFace final : public TRestoreDownWriteFace {
public:
  using TRestoreDownWriteFace::TRestoreDownWriteFace;
  void Update() override;
};

// ---- changes of several rows and of the page -------------------------------------

// The online flag of every network job held by one computer.
class TRestoreDownSetPcIsOnlineFace final : public TRestoreDownChangeFace {
public:
  TRestoreDownSetPcIsOnlineFace(TMyRestoreDownFaceInfo &Views, std::string DesPcID, bool IsOnline)
      : TRestoreDownChangeFace(Views), DesPcID(std::move(DesPcID)), IsOnline(IsOnline) {}
  void Update() override;

private:
  std::string DesPcID;
  bool IsOnline;
};

// The restore worker started.
class TRestoreDownStartFace final : public TRestoreDownChangeFace {
public:
  using TRestoreDownChangeFace::TRestoreDownChangeFace;
  void Update() override;
};

// The restore worker ended on its own.
class TRestoreDownStopFace final : public TRestoreDownChangeFace {
public:
  using TRestoreDownChangeFace::TRestoreDownChangeFace;
  void Update() override;
};

// The restore worker ended because the user stopped restoring.
class TRestoreDownPauseFace final : public TRestoreDownChangeFace {
public:
  using TRestoreDownChangeFace::TRestoreDownChangeFace;
  void Update() override;
};

// The hint of the restore speed button.
class TRestoreSpeedLimitFace final : public TRestoreDownChangeFace {
public:
  TRestoreSpeedLimitFace(TMyRestoreDownFaceInfo &Views, bool IsLimit, int64_t LimitSpeed)
      : TRestoreDownChangeFace(Views), IsLimit(IsLimit), LimitSpeed(LimitSpeed) {}
  void Update() override;
  // "Limit to" and the speed in bytes per second, or "Unlimited", as one
  // hint row.
  static std::string getSpeedHint(bool IsLimit, int64_t LimitSpeed);

private:
  bool IsLimit;
  int64_t LimitSpeed;
};

} // namespace vm
