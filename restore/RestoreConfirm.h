#pragma once
// The question a restore job asks before it replaces files of the save
// folder: which of them may be replaced ("Restore Confirm"). The job asks
// from its worker and waits for the answer; the program's form puts the
// question to the user on the UI thread.

#include "foundation/MyDatetime.h"
#include "foundation/UiDispatcher.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vm {

// One file of the save folder that the restore would replace.
struct TRestoreConfirmInfo {
  // The file in the save folder.
  std::string LocalPath;
  // Its version in the backup copy.
  std::string RestorePath;
  int64_t LocalSize = 0;
  int64_t RestoreSize = 0;
  // UTC file times of the two.
  TDateTime LocalDate;
  TDateTime RestoreDate;
  bool operator==(const TRestoreConfirmInfo &) const = default;
};

// The job that asks: which copy, which edition of it, and where it goes.
struct TRestoreConfirmJob {
  // The file or folder as it was backed up.
  std::string RestorePath;
  // Where the copy lies: the local destination, or the computer that holds
  // it.
  std::string SourceName;
  // A kept edition rather than the current copy; EditionNum 1 is the
  // newest, 0 (a folder of kept editions) means each file's chosen one.
  bool IsDeleted = false;
  int32_t EditionNum = 0;
  // The file or folder restored into.
  std::string SavePath;
  bool operator==(const TRestoreConfirmJob &) const = default;
};

// One question: the job and the files it would replace.
struct TRestoreConfirmQuestion {
  TRestoreConfirmJob Job;
  std::vector<TRestoreConfirmInfo> Rows;
  bool operator==(const TRestoreConfirmQuestion &) const = default;
};

struct TRestoreConfirmAnswer {
  // OK was pressed; Cancel, closing the window, a failure to ask or the
  // end of the wait count as not confirmed.
  bool IsConfirm = false;
  // With OK: the LocalPath of every row the user unticked, in row order.
  std::vector<std::string> CancelList;
  // Not confirmed, and not by the user either: the wait ended first (the
  // job was stopped or lost its connection, the program shuts down) or
  // there was no dialog to ask.
  bool IsStopped = false;
};

class TRestoreUserConfirm {
public:
  virtual ~TRestoreUserConfirm() = default;
  // Asks about the job's rows and waits for the answer. While it waits it calls
  // WhileWaiting about once a second (a network job keeps its connection
  // alive there) and ends the wait unconfirmed as soon as IsRun answers
  // false (the job was stopped, the program shuts down).
  virtual TRestoreConfirmAnswer Confirm(const TRestoreConfirmQuestion &Question,
                                        const std::function<bool()> &IsRun,
                                        const std::function<void()> &WhileWaiting) = 0;
};

// What puts a question to the user on the UI thread: the "Restore Confirm"
// dialog. UI thread only.
class TRestoreConfirmForm {
public:
  using TAnswered = std::function<void(TRestoreConfirmAnswer Answer)>;
  virtual ~TRestoreConfirmForm() = default;
  // Shows the job and its rows in place of any shown before and returns
  // without waiting; Answered runs once, on the UI thread, when the user
  // closes the dialog.
  virtual void ShowQuestion(const TRestoreConfirmQuestion &Question, TAnswered Answered) = 0;
  // Closes the dialog without an answer: its job stopped waiting.
  virtual void WithdrawQuestion() = 0;
};

// The program's question: posted to the UI thread, where the form shows
// one question at a time in the order asked, while the asking worker waits
// on an event of its own in steps (WaitStep), so it never blocks the UI
// thread and notices a stop within one step. A question withdrawn before
// its turn is never shown.
class TRestoreConfirmAsker final : public TRestoreUserConfirm {
public:
  static constexpr std::chrono::milliseconds WaitStep{1000};

  explicit TRestoreConfirmAsker(TUiDispatcher &Ui, std::chrono::milliseconds Step = WaitStep);
  // Shuts down; the dispatcher must still stand.
  ~TRestoreConfirmAsker() override;
  TRestoreConfirmAsker(const TRestoreConfirmAsker &) = delete;
  TRestoreConfirmAsker &operator=(const TRestoreConfirmAsker &) = delete;

  // UI thread. The form that asks from now on; null (before the dialog is
  // made and after it is gone) answers every question Cancel, the one
  // shown included.
  void SetForm(TRestoreConfirmForm *Form);
  // Any thread. Shut-down: every wait ends unconfirmed at once, and so do
  // the questions asked later.
  void Shutdown();

  TRestoreConfirmAnswer Confirm(const TRestoreConfirmQuestion &Question,
                                const std::function<bool()> &IsRun,
                                const std::function<void()> &WhileWaiting) override;

private:
  struct TState;
  struct TQuestion;
  TUiDispatcher &Ui;
  std::chrono::milliseconds Step;
  std::shared_ptr<TState> State;
};

} // namespace vm
