#pragma once
// The commands of the main window's Restore page: new restore jobs (on the
// selection, or from the "New Restore Job" menu of every shown copy),
// deleting backup copies, opening where a copy is kept, and the history
// panel's commands on the restore jobs (stop, start, explorer, run,
// remove, again, clear, speed), with the trees' keys, double-clicks and
// the buttons' states.
//
// The page's questions (password, restore explorer, target, speed limit)
// come through the faces of RestoreSelectDialogs.h, set by the program; a
// command whose question is not set stays disabled.

#include "app/MainFormUtil.h"
#include "restore/RestoreSelectHandle.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QModelIndex;

namespace vm {

class TfrmMainForm;
class TVaultmoor;
class TMyCloudInfo;
class TMyRestoreDownFaceInfo;
class TRestorePageState;
class TVstRestoreShowBinder;
class TVstRestoreDownBinder;

// What the page works on: the views it shows and the operations behind
// them. All of them outlive the page's attachment.
struct TRestorePageLinks {
  TMyRestoreFaceInfo *ShowViews = nullptr;
  TMyRestoreDownFaceInfo *DownViews = nullptr;
  TRestorePageState *PageState = nullptr;
  const TRestoreDownOps *DownOps = nullptr;
  // This computer's storage folders.
  TMyCloudInfo *Cloud = nullptr;
  std::function<std::string()> MyPcID;
  // Tells the restore-job worker to stop the running jobs.
  std::function<void()> StopRestore;

  bool IsComplete() const {
    return ShowViews && DownViews && PageState && DownOps && MyPcID && StopRestore;
  }
};

class TMainFormRestore final : public QObject {
public:
  static constexpr const char *DeleteText = "Are you sure to delete backuped files";
  // The question before "Delete Backuped Files": DeleteText, then each
  // copy to delete with its size, one a line.
  static std::string DeleteQuestion(const std::vector<TRestoreCopyRef> &Copies);

  explicit TMainFormRestore(TfrmMainForm &Form);
  ~TMainFormRestore() override;

  // The views and operations of the running program.
  static TRestorePageLinks ProgramLinks(TVaultmoor &Vaultmoor);
  // Shows the views on the page and enables its commands.
  void Attach(TRestorePageLinks Links);
  // Before the views go: the trees let go of them, the commands are
  // disabled.
  void Release();
  bool IsAttached() const { return static_cast<bool>(ShowBinder); }

  void SetAskers(TRestoreSelectAskers Value);
  void SetSpeedAsker(TRestoreSpeedAsker *Value);

  // ---- the restorable copies ----
  // "New Restore Job": the selection when it acts on it, else its menu.
  void NewRestoreJob();
  // Rebuilds the menu of every shown copy; the entries are its items' tags.
  void RefreshRestoreBtn();
  const TRestoreTempList &getTempList() const { return TempList; }
  // A menu item of a copy; false when it was cancelled or its copy is gone.
  bool NewRestoreMenuItemClick(int Tag);
  void DeleteBackupFiles();
  void ExploreRestoreShow();

  // ---- the restore jobs ----
  void StopRestore();
  void StartRestore();
  void ExploreRestoreDown();
  // "Run": the file of a completed file job is opened; a job that has not
  // completed is started, as by "Run this job again".
  void RunRestoreDown();
  void RemoveRestoreDown();
  void AgainRestoreDown();
  void ClearRestoreDown();
  void SpeedRestoreDown();

  void RefreshShowButtons();
  void RefreshDownButtons();

  TVstRestoreShowBinder *getShowBinder() const { return ShowBinder.get(); }
  TVstRestoreDownBinder *getDownBinder() const { return DownBinder.get(); }

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  void DisableCommands();
  void ShowDoubleClick(const QModelIndex &Index);
  void DownDoubleClick();
  void FollowPage(int Change);
  std::vector<TRestoreCopyRef> getSelectedCopies() const;
  // The job of a row: the row itself or, for a failed file, its job.
  const TViewNode *getJobNode(const TViewNode *Node) const;
  // The jobs of the selected rows, in tree order, each once.
  std::vector<const TVstRestoreDownData *> getSelectedJobs() const;
  // The focused row's job.
  const TVstRestoreDownData *getFocusedJob() const;

  TfrmMainForm &Form;
  TRestorePageLinks Links;
  TRestoreSelectAskers Askers;
  TRestoreSpeedAsker *SpeedAsker = nullptr;
  TRestoreTempList TempList;
  std::unique_ptr<TVstRestoreShowBinder> ShowBinder;
  std::unique_ptr<TVstRestoreDownBinder> DownBinder;
  std::vector<QMetaObject::Connection> MenuLinks;
  size_t ExpandedSeen = 0;
};

} // namespace vm
