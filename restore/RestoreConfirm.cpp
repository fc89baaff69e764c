/*
 * Lets a worker put a question to the user and wait for the answer. Confirm shares a question
 * object with the UI thread, posts it there and waits in steps; the state queues it, shows one
 * question at a time through the form and writes the reply back, which wakes the worker. A worker
 * that gives up marks its question withdrawn and posts its removal. A question ends either
 * answered or withdrawn, since both marks are tested and set under one lock.
 */
#include "restore/RestoreConfirm.h"

#include "foundation/DayLog.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace vm {

namespace {

// No answer of the user's.
TRestoreConfirmAnswer Unasked() {
  TRestoreConfirmAnswer answer;
  answer.IsStopped = true;
  return answer;
}

} // namespace

struct TRestoreConfirmAsker::TQuestion {
  TRestoreConfirmQuestion Asked;
  // Under the state's lock.
  bool IsAnswered = false;
  bool IsWithdrawn = false;
  TRestoreConfirmAnswer Answer;
};

// Shared with the work posted to the UI thread, which holds it weakly: work
// that runs after the asker is gone does nothing.
struct TRestoreConfirmAsker::TState {
  using TQuestionPtr = std::shared_ptr<TQuestion>;

  std::mutex Lock;
  std::condition_variable Changed;
  bool IsShutdown = false;

  // UI thread only.
  TRestoreConfirmForm *Form = nullptr;
  TQuestionPtr Shown;
  std::deque<TQuestionPtr> Waiting;

  void Answer(const TQuestionPtr &Question, TRestoreConfirmAnswer Answer) {
    {
      std::lock_guard guard(Lock);
      // A reply that comes after the worker gave up is dropped, and a second one cannot overwrite
      // an answer the worker may be moving out.
      if (Question->IsAnswered || Question->IsWithdrawn)
        return;
      Question->IsAnswered = true;
      Question->Answer = std::move(Answer);
    }
    // The waiting workers share this condition and each tests its own question, so waking just one
    // could wake the wrong one.
    Changed.notify_all();
  }

  bool IsWithdrawn(const TQuestionPtr &Question) {
    std::lock_guard guard(Lock);
    return Question->IsWithdrawn;
  }

  // UI thread: the question takes its turn.
  void Ask(const TQuestionPtr &Question) {
    Waiting.push_back(Question);
    if (!Shown)
      ShowNext();
  }

  void ShowNext() {
    while (!Shown && !Waiting.empty()) {
      TQuestionPtr next = Waiting.front();
      Waiting.pop_front();
      if (IsWithdrawn(next))
        continue;
      if (!Form) {
        MyDayLog::WriteDayLog("restore: no dialog to ask which files to replace; not confirmed");
        Answer(next, Unasked());
        continue;
      }
      // Set before the call, because Answered ignores a reply to a question that is not Shown.
      Shown = next;
      std::weak_ptr<TState> weak = Self;
      try {
        Form->ShowQuestion(next->Asked, [weak, next](TRestoreConfirmAnswer Answer) {
          if (auto state = weak.lock())
            state->Answered(next, std::move(Answer));
        });
      } catch (const std::exception &error) {
        MyDayLog::WriteDayLog(std::string("restore: the confirm dialog failed: ") + error.what());
        Shown.reset();
        Answer(next, Unasked());
      }
    }
  }

  void Answered(const TQuestionPtr &Question, TRestoreConfirmAnswer Reply) {
    if (Shown != Question)
      return; // a late close of a question withdrawn meanwhile
    Shown.reset();
    Answer(Question, std::move(Reply));
    ShowNext();
  }

  // UI thread: the question's job stopped waiting.
  void Withdraw(const TQuestionPtr &Question) {
    if (Shown == Question) {
      // Emptied before the form closes, so that a reply sent while closing is ignored.
      Shown.reset();
      if (Form)
        Form->WithdrawQuestion();
    }
    std::erase(Waiting, Question);
    ShowNext();
  }

  void SetForm(TRestoreConfirmForm *NewForm) {
    if (Shown && NewForm != Form) {
      // The dialog that shows it goes: the question ends unconfirmed.
      TQuestionPtr shown = std::move(Shown);
      if (Form)
        Form->WithdrawQuestion();
      Answer(shown, Unasked());
    }
    Form = NewForm;
    // Questions still queued go to the new form, or all end unconfirmed when it is null.
    ShowNext();
  }

  std::weak_ptr<TState> Self;
};

TRestoreConfirmAsker::TRestoreConfirmAsker(TUiDispatcher &Ui, std::chrono::milliseconds Step)
    : Ui(Ui), Step(Step), State(std::make_shared<TState>()) {
  State->Self = State;
}

TRestoreConfirmAsker::~TRestoreConfirmAsker() { Shutdown(); }

void TRestoreConfirmAsker::SetForm(TRestoreConfirmForm *Form) { State->SetForm(Form); }

void TRestoreConfirmAsker::Shutdown() {
  {
    // Under the lock, so that a worker about to sleep cannot miss the wake-up.
    std::lock_guard guard(State->Lock);
    State->IsShutdown = true;
  }
  State->Changed.notify_all();
}

TRestoreConfirmAnswer TRestoreConfirmAsker::Confirm(const TRestoreConfirmQuestion &Question,
                                                    const std::function<bool()> &IsRun,
                                                    const std::function<void()> &WhileWaiting) {
  auto question = std::make_shared<TQuestion>();
  question->Asked = Question;
  {
    std::lock_guard guard(State->Lock);
    if (State->IsShutdown)
      return Unasked();
  }
  if (!IsRun())
    return Unasked();

  std::weak_ptr<TState> weak = State;
  Ui.Post([weak, question] {
    if (auto state = weak.lock())
      state->Ask(question);
  });

  for (;;) {
    {
      std::unique_lock guard(State->Lock);
      State->Changed.wait_for(guard, Step,
                              [&] { return question->IsAnswered || State->IsShutdown; });
      if (question->IsAnswered)
        return std::move(question->Answer);
      if (State->IsShutdown)
        break;
    }
    // IsRun and WhileWaiting run with the lock released, so a slow one does not hold up the UI
    // thread.
    if (!IsRun())
      break;
    WhileWaiting();
  }

  // The job no longer waits: the question leaves the dialog, or never
  // reaches it.
  {
    std::lock_guard guard(State->Lock);
    // The reply may have come since the last wait; it still counts.
    if (question->IsAnswered)
      return std::move(question->Answer);
    question->IsWithdrawn = true;
  }
  Ui.Post([weak, question] {
    if (auto state = weak.lock())
      state->Withdraw(question);
  });
  return Unasked();
}

} // namespace vm
