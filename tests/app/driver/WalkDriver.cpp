// A Qt generic plugin that walks the real program as a new user would
// (QT_QPA_GENERIC_PLUGINS=vaultmoorwalkdriver): it opens every page of
// the main window, every menu, and every window that the menu items and
// buttons open, takes a picture of each and closes it again, then ends
// the program with its Exit button. It knows the windows only by their
// widgets' object names and reports on standard error, one line each:
//
//   walk opened: <item> | <window caption>   a window, menu or page shown
//   walk closed: <item>                       and gone again
//   walk done: <item>                         a command without a window
//   walk url: <address>                       what the program asked the
//                                             desktop to open (nothing is
//                                             opened)
//   walk item: <item> | enabled|disabled      before each command
//   walk state: <where> | <control> | ...     the state of every control
//   walk control: <item> | <control> | ...    the controls of a window
//   walk shot: <item> | <file>                a picture saved
//   walk failed: <item>: <why>
//   walk finished                             before the last Exit
//
// VAULTMOOR_WALK_SHOTS names the folder of the pictures (none without
// it), VAULTMOOR_WALK_SOURCE the backed-up folder whose job the walk
// uses, VAULTMOOR_WALK_TARGET the folder a restore goes to;
// VAULTMOOR_WALK_SCREEN=1 adds a picture of the whole screen to each.
//
// The walk is a coroutine resumed by a timer. Everything that may open a
// modal window is posted, so the modal loop runs outside the timer's
// call, and the timer goes on ticking inside it.

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <coroutine>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace {

// The view models' key role (TViewModelAdapter::KeyRole).
constexpr int KeyRole = Qt::UserRole + 1;
// The period of the timer that drives the walk. A condition being waited for is tested once a
// tick, so an effect is noticed up to about 50 ms after it happens.
constexpr int TickMs = 50;
// How long a window may take to show or to go.
constexpr int WindowWaitMs = 20000;
// How long a shown window is given to lay itself out and fill.
constexpr int SettleMs = 300;
// The main window's pages.
constexpr int BackupPage = 0, RestorePage = 1, MobilePage = 2, StoragePage = 3;

// The clock starts at the first call, which comes from the first line Say writes, so that line
// shows about 0.0 s. It is separate from the walker's own Clock, which measures waits and
// deadlines.
QElapsedTimer &Started() {
  static QElapsedTimer clock;
  if (!clock.isValid())
    clock.start();
  return clock;
}

// Each line ends with the seconds since the walk began.
void Say(const QString &text) {
  std::fprintf(stderr, "walk %s  [%.1f s]\n", text.toLocal8Bit().constData(),
               static_cast<double>(Started().elapsed()) / 1000);
  // Flushed line by line, so that a reader of standard error has the last step even if the program
  // hangs or ends right after it.
  std::fflush(stderr);
}

// ---- the coroutine of the walk ----

class TTask {
public:
  // The promise of a lazy task: calling a step only builds its frame, awaiting it runs it, and its
  // end hands control back to the step that awaited it. No value or exception travels back; steps
  // pass results through references to their caller's variables.
  struct promise_type {
    // The step that awaits this one, to be resumed at its end. It stays null for the outermost
    // task, which Start() resumes and nobody awaits.
    std::coroutine_handle<> Continuation;
    TTask get_return_object() {
      return TTask(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    // Nothing of the body runs until the task is awaited or started. The walker relies on this: it
    // creates Main while it is still being constructed, and Walk must not touch anything before
    // the first tick.
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct TFinal {
      bool await_ready() noexcept { return false; }
      // Control passes straight to the awaiting step by returning its handle, so a long chain of
      // finished steps does not pile up on the stack. With no awaiting step the no-op handle makes
      // the resume() call return, for the outermost task back into Tick.
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> done) noexcept {
        std::coroutine_handle<> next = done.promise().Continuation;
        return next ? next : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    // The frame stays suspended at its end instead of freeing itself, because the TTask that owns
    // the handle destroys it. If it freed itself, the destructor would destroy it a second time.
    TFinal final_suspend() noexcept { return {}; }
    void return_void() {}
    // An exception that leaves a step ends the whole program; it is not carried to the awaiting
    // step.
    void unhandled_exception() { std::terminate(); }
  };

  explicit TTask(std::coroutine_handle<promise_type> handle) : Handle(handle) {}
  // The moved-from task is left with a null handle, so exactly one object destroys the frame.
  // Declaring this constructor also rules out copies, which would share the handle.
  TTask(TTask &&other) noexcept : Handle(std::exchange(other.Handle, {})) {}
  TTask &operator=(TTask &&) = delete;
  // Destroying a task that is still suspended destroys its locals too, and among them the task it
  // is awaiting. Dropping the outermost task therefore unwinds the whole chain of steps.
  ~TTask() {
    if (Handle)
      Handle.destroy();
  }

  bool await_ready() const noexcept { return false; }
  // Awaiting a task notes the caller as its continuation and returns the child's own handle, so
  // the child starts at once within the same resume. Control returns to the tick's caller when
  // some step in the chain reaches a wait that is not yet met.
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
    Handle.promise().Continuation = caller;
    return Handle;
  }
  void await_resume() const noexcept {}
  // For the outermost task alone: it runs the body up to its first unmet wait. Steps inside the
  // walk are awaited instead, or their caller would never be resumed.
  void Start() { Handle.resume(); }

private:
  std::coroutine_handle<promise_type> Handle;
};

// ---- finding things ----

QString Plain(QString text) { return text.remove('&').simplified(); }

// Gives the text without its mnemonic mark and the object name after it, so "E&xit" on tbtnExit
// becomes "Exit [tbtnExit]". A command without text falls back on its tool tip.
QString LabelOf(const QAction *action) {
  QString text = Plain(action->text());
  if (text.isEmpty())
    text = Plain(action->toolTip());
  return text + " [" + action->objectName() + "]";
}

QString LabelOf(const QAbstractButton *button) {
  QString text = Plain(button->text());
  if (text.isEmpty())
    text = Plain(button->toolTip());
  return text + " [" + button->objectName() + "]";
}

// Visibility here is the action's own flag, not whether a tool bar or menu showing it is on the
// screen. A disabled and hidden action gives "disabled, hidden".
QString StateOf(const QAction *action) {
  return QString(action->isEnabled() ? "enabled" : "disabled") +
         (action->isVisible() ? "" : ", hidden") + (action->isChecked() ? ", checked" : "");
}

// Hidden windows are passed over, because a window that was closed but not deleted still counts
// among the top-level widgets and would otherwise be taken for one just opened.
QWidget *Top(const QString &name) {
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (widget->objectName() == name && widget->isVisible())
      return widget;
  return nullptr;
}

// Unlike Top, this finds the main window while it is hidden too. CloseWindow depends on that: it
// looks up the tray menu's command after the window has gone from the screen.
QWidget *MainWindow() {
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (widget->objectName() == "Tarnwhisk")
      return widget;
  return nullptr;
}

// Searches all descendants of the main window by type and object name. The result is null when the
// window, the name or the type does not match, and callers have to expect that.
template <class T> T *InMain(const char *name) {
  QWidget *main = MainWindow();
  return main ? main->findChild<T *>(name) : nullptr;
}

QAction *Act(const char *name) { return InMain<QAction>(name); }

// A message box showing, whose text holds `part`, or whose caption is
// `part` when `isCaption`.
QWidget *Box(const QString &part, bool isCaption = false) {
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
      if (isCaption ? box->windowTitle() == part : box->text().contains(part))
        return box;
  return nullptr;
}

// A modal window other than `except`: a chooser or prompt just opened.
QWidget *ModalBesides(QWidget *except) {
  // When a chooser opens over a window that is itself modal, the active modal widget is normally
  // the chooser. If it is still `except`, or there is none, the loop below looks for a shown file
  // or input dialog. With a null `except` any modal window will do.
  QWidget *modal = QApplication::activeModalWidget();
  if (modal && modal != except && modal->isVisible())
    return modal;
  for (QWidget *widget : QApplication::topLevelWidgets())
    if ((qobject_cast<QFileDialog *>(widget) || qobject_cast<QInputDialog *>(widget)) &&
        widget != except && widget->isVisible())
      return widget;
  return nullptr;
}

// The tool button that shows an action.
QWidget *ButtonOf(QAction *action) {
  // One action may sit on several widgets; the first visible tool button is taken. Null is a
  // usable answer, since Menu then opens the menu at a fixed place.
  if (!action)
    return nullptr;
  for (QObject *object : action->associatedObjects())
    if (auto *button = qobject_cast<QToolButton *>(object); button && button->isVisible())
      return button;
  return nullptr;
}

// Searches depth first through column 0, a row before its children, and returns an invalid index
// when nothing matches. An empty key would match the first row that has no key at all, which is
// why JobIndex treats an empty Source on its own.
QModelIndex FindKey(QAbstractItemModel *model, const QModelIndex &parent, const QString &key) {
  for (int row = 0; row < model->rowCount(parent); ++row) {
    QModelIndex index = model->index(row, 0, parent);
    if (index.data(KeyRole).toString() == key)
      return index;
    if (QModelIndex below = FindKey(model, index, key); below.isValid())
      return below;
  }
  return {};
}

// The same depth-first search as FindKey, by the end of the shown text: "picture.png" finds a row
// showing a full path to that file as well as one showing the bare name. The first match wins, so
// another file whose name ends the same way would be taken if it came earlier.
QModelIndex FindText(QAbstractItemModel *model, const QModelIndex &parent, const QString &end) {
  for (int row = 0; row < model->rowCount(parent); ++row) {
    QModelIndex index = model->index(row, 0, parent);
    if (index.data().toString().endsWith(end))
      return index;
    if (QModelIndex below = FindText(model, index, end); below.isValid())
      return below;
  }
  return {};
}

// An invalid index is ignored, so the result of a failed search can be passed in unchecked; the
// old selection then stays as it was.
void Focus(QTreeView *tree, const QModelIndex &index) {
  if (!tree || !index.isValid())
    return;
  tree->setFocus();
  tree->scrollTo(index);
  // Clearing and selecting by rows leaves exactly this row selected across all its columns, as a
  // click would, and makes it the current one.
  tree->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The events are posted, not sent, so what the key sets off runs later from the event loop. They
// have to be allocated with new because the event queue takes ownership and deletes them.
void PostKey(QWidget *widget, int key) {
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

QPushButton *Button(QWidget *window, const char *name) {
  if (!window)
    return nullptr;
  // A window may hold several buttons of one name, on pages or frames of which some are hidden, so
  // all are looked through for a visible one. Whether it is enabled is left to the caller.
  for (QPushButton *button : window->findChildren<QPushButton *>(name))
    if (button->isVisible())
      return button;
  return nullptr;
}

// Closes a window the way its user would: the No, Cancel or Close button,
// else Escape on a dialog, else the close box.
void CloseAsUser(QWidget *window) {
  if (auto *menu = qobject_cast<QMenu *>(window)) {
    menu->hide();
    return;
  }
  if (auto *box = qobject_cast<QMessageBox *>(window)) {
    // The order matters: an answer that refuses is preferred to one that accepts. A Yes/No
    // question gets No, and OK is pressed only on a box that has none of the other three.
    for (auto which : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Close, QMessageBox::Ok})
      if (QAbstractButton *button = box->button(which)) {
        button->click();
        return;
      }
    PostKey(box, Qt::Key_Escape);
    return;
  }
  // Tried in this order, and a hidden or disabled button is passed over. A window whose only
  // button is btnOK matches none of them and gets Escape or its close box, so a caller that wants
  // OK pressed passes its own way of closing.
  for (const char *name : {"btnCancel", "btnNo", "btnSignCancel", "btnClose"})
    if (QPushButton *button = Button(window, name); button && button->isEnabled()) {
      button->click();
      return;
    }
  if (qobject_cast<QDialog *>(window))
    PostKey(window, Qt::Key_Escape);
  else
    window->close();
}

// ---- the walker ----

class TWalker : public QObject {
  Q_OBJECT
public:
  // Starts both timers but takes no step itself; the first one comes with the first tick, once the
  // event loop runs. VAULTMOOR_WALK_SEED=1 makes the walker only create the first job, by Seed, in
  // place of the whole walk. Variables that are not set give empty strings, which mean no pictures
  // or the first job found.
  TWalker()
      : ShotDir(QString::fromLocal8Bit(qgetenv("VAULTMOOR_WALK_SHOTS"))),
        Source(QString::fromLocal8Bit(qgetenv("VAULTMOOR_WALK_SOURCE"))),
        Target(QString::fromLocal8Bit(qgetenv("VAULTMOOR_WALK_TARGET"))),
        IsScreenShots(qgetenv("VAULTMOOR_WALK_SCREEN") == "1"),
        IsSeed(qgetenv("VAULTMOOR_WALK_SEED") == "1") {
    // Nothing leaves the program: what it asks the desktop to open is
    // only noted.
    for (const char *scheme : {"file", "http", "https"})
      QDesktopServices::setUrlHandler(scheme, this, "OpenUrl");
    Clock.start();
    connect(&Timer, &QTimer::timeout, this, [this] { Tick(); });
    Timer.start(TickMs);
    // The watchdog has a timer of its own, because the walk's timer stands still while a step it
    // called is stuck in a nested event loop.
    connect(&Watchdog, &QTimer::timeout, this, [this] { Watch(); });
    Watchdog.start(1000);
  }
  // The handlers name this object as their receiver, so they must be taken back before it goes.
  ~TWalker() override {
    for (const char *scheme : {"file", "http", "https"})
      QDesktopServices::unsetUrlHandler(scheme);
  }

  // Called by name by QDesktopServices, hence the invokable mark and the name given as a string in
  // the constructor. The count, not the address, tells a waiting step that something was opened,
  // so the same address twice in a row is noticed twice.
  Q_INVOKABLE void OpenUrl(const QUrl &url) {
    LastUrl = url.toString();
    ++UrlCount;
    Say("url: " + LastUrl);
  }

private:
  // ---- waiting ----

  struct TWaiting {
    // The one wait in progress. A single slot is enough because the steps form one chain in which
    // each awaits the next, so no two of them wait at the same time.
    std::function<bool()> Test;
    qint64 Deadline = 0;
    // The innermost step, to be resumed when the wait ends. Null means that no step is waiting.
    std::coroutine_handle<> Handle;
    // Points into the awaiter, which lives in the suspended step's frame. It is valid until that
    // step is resumed, so Tick writes through it first.
    bool *Result = nullptr;
  };

  struct TWaitAwaiter {
    TWalker *Walker;
    std::function<bool()> Test;
    int Ms;
    bool Result = false;
    // The condition is tried before suspending; if it holds already, the step goes on without
    // losing a tick. This also means that it is tested before anything just posted has had a
    // chance to run.
    bool await_ready() {
      Result = Test();
      return Result;
    }
    // Moves the condition into the walker's slot and turns the length of the wait into a point on
    // Clock: a wait of 3000 ms begun at 12000 has its deadline at 15000. Tick does the rest.
    void await_suspend(std::coroutine_handle<> handle) {
      Walker->Waiting = {std::move(Test), Walker->Clock.elapsed() + Ms, handle, &Result};
    }
    bool await_resume() const { return Result; }
  };

  // True once `test` holds, false when `ms` have passed first.
  TWaitAwaiter Wait(std::function<bool()> test, int ms = WindowWaitMs) {
    // The condition may refer to the waiting step's locals, since the step's frame stays alive
    // while it is suspended. It must not refer to anything that a window's closing can delete,
    // unless through a QPointer that it checks.
    return TWaitAwaiter{this, std::move(test), ms};
  }
  TWaitAwaiter Pause(int ms) {
    const qint64 until = Clock.elapsed() + ms;
    // The deadline lies a second beyond the time asked for, so that the condition ends the wait
    // and not the timeout: Pause(300) begun at 1000 is met from 1300 on, while its deadline is
    // 2300.
    return Wait([this, until] { return Clock.elapsed() >= until; }, ms + 1000);
  }

  void Tick() {
    // The first tick starts the walk instead of testing a wait. By then the event loop is running,
    // so posted work will be delivered.
    if (!IsStarted) {
      IsStarted = true;
      StepSince = Clock.elapsed();
      Main.Start();
      StepSince = -1;
      return;
    }
    // Nothing waits before the walk's first wait, after the walk has ended, or while a step is
    // still running; the tick then has nothing to do.
    if (!Waiting.Handle)
      return;
    // The condition is tested even when the deadline has passed, so one that comes true by the
    // last tick still counts as met. Otherwise the step is resumed with false and decides for
    // itself what that means.
    const bool isMet = Waiting.Test();
    if (!isMet && Clock.elapsed() < Waiting.Deadline)
      return;
    std::coroutine_handle<> handle = Waiting.Handle;
    *Waiting.Result = isMet;
    // The slot is emptied before the step is resumed, because the step usually fills it with its
    // next wait before resume() returns. Emptying it afterwards would lose that wait and stop the
    // walk for good.
    Waiting = {};
    // Marks a step as running for the watchdog. The time is reset to -1 as soon as the step
    // suspends or ends, so time spent in ordinary waits does not count.
    StepSince = Clock.elapsed();
    handle.resume();
    StepSince = -1;
  }

  // A step that has opened a modal window itself waits inside it, and the
  // walk's timer with it: the window is named and closed.
  void Watch() {
    // Acts only when a step has kept control for 20 seconds: with a step begun at 5000, the first
    // check at or after 25000 reports it.
    if (StepSince < 0 || Clock.elapsed() - StepSince < WindowWaitMs)
      return;
    // Counting starts afresh, so that if the step stays stuck after this window is closed, the
    // next report and closing come another 20 seconds later, not at the next second.
    StepSince = Clock.elapsed();
    QWidget *modal = QApplication::activeModalWidget();
    Fail("walk", "a step waits in " + (modal ? modal->windowTitle() : QString("a loop")));
    if (modal)
      CloseAsUser(modal);
  }

  // The zero timer fires from the event loop after the current step has suspended. If the action
  // runs a modal window, that loop nests inside this call and not inside Tick, so the walk can go
  // on and close the window.
  void Post(std::function<void()> act) { QTimer::singleShot(0, this, std::move(act)); }
  // A press is posted too: what it opens runs outside the walk's step.
  void Press(QAction *action) {
    // The guarded pointer covers the time between posting and running, in which the control may be
    // deleted. A null control is accepted too and nothing is pressed, so the caller notices by the
    // missing effect.
    QPointer<QAction> pressed = action;
    Post([pressed] {
      if (pressed)
        pressed->trigger();
    });
  }
  void Press(QAbstractButton *button) {
    QPointer<QAbstractButton> pressed = button;
    Post([pressed] {
      if (pressed)
        pressed->click();
    });
  }

  // ---- reporting ----

  void Fail(const QString &item, const QString &why) {
    // A failure is only reported; the step that calls this decides whether to return or go on. The
    // list of visible windows, with the text of message boxes, shows what stood in the way.
    Say("failed: " + item + ": " + why);
    QStringList shown;
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (widget->isVisible())
        shown << widget->metaObject()->className() + QString(":") + widget->objectName() + " \"" +
                     widget->windowTitle() + "\"" +
                     (qobject_cast<QMessageBox *>(widget)
                          ? " (" + qobject_cast<QMessageBox *>(widget)->text() + ")"
                          : QString());
    Say("windows: " + shown.join(", "));
  }

  // Says whether the command can be used; a disabled or hidden one is not
  // tried.
  bool Usable(QAction *action, const QString &item) {
    // A missing control is a failure, whereas a disabled or hidden one is only reported and makes
    // the caller skip the command. Some callers ignore the answer and call this just to have the
    // state on record.
    if (!action) {
      Fail(item, "no such control");
      return false;
    }
    Say("item: " + item + " | " + StateOf(action));
    return action->isEnabled() && action->isVisible();
  }

  void Controls(const QString &item, QWidget *window) {
    if (auto *menu = qobject_cast<QMenu *>(window)) {
      for (QAction *action : menu->actions())
        if (!action->isSeparator())
          Say("control: " + item + " | " + LabelOf(action) + " | " + StateOf(action) +
              (action->menu() ? ", submenu" : ""));
      return;
    }
    // Tool bars are reported by their actions. The test of visibility is relative to the window,
    // so bars on a page that is not shown are left out.
    for (QToolBar *bar : window->findChildren<QToolBar *>())
      if (bar->isVisibleTo(window))
        for (QAction *action : bar->actions())
          if (!action->isSeparator())
            Say("control: " + item + " | " + LabelOf(action) + " | " + StateOf(action));
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
      // The buttons of a tool bar are skipped, as their actions have been reported above and would
      // appear twice. Buttons on hidden pages are skipped as well, so each page is reported with
      // its own.
      if (!button->isVisibleTo(window) || qobject_cast<QToolBar *>(button->parentWidget()))
        continue;
      Say("control: " + item + " | " + LabelOf(button) + " | " +
          (button->isEnabled() ? "enabled" : "disabled") +
          (button->isCheckable() && button->isChecked() ? ", checked" : ""));
    }
  }

  void Shot(const QString &item, QWidget *window) {
    if (!window)
      return;
    // The controls are reported even when no folder for pictures is set, so a walk without
    // pictures still gives the full list.
    Controls(item, window);
    if (ShotDir.isEmpty())
      return;
    // The item becomes part of the file name: lower case, with a dash for everything that is not a
    // letter or digit. As the fifth picture, "page Backup" is saved as "005-page-backup.png"; the
    // running number keeps the pictures in the walk's order and their names distinct.
    QString name = item.toLower();
    for (QChar &c : name)
      if (!c.isLetterOrNumber())
        c = '-';
    const QString file =
        QString("%1/%2-%3.png").arg(ShotDir).arg(++ShotCount, 3, 10, QChar('0')).arg(name);
    const bool isSaved = window->grab().save(file);
    // The whole screen goes into a second file beside the first: dropping the four characters
    // ".png" gives, for example, "005-page-backup-screen.png".
    if (IsScreenShots)
      if (QScreen *screen = window->screen())
        screen->grabWindow(0).save(file.chopped(4) + "-screen.png");
    Say("shot: " + item + " | " + file + (isSaved ? "" : " (not saved)"));
  }

  // Reports the same bars, menus and board at each call, hidden controls included, so the states
  // at "start", "job selected" or "end" can be compared line by line. Names that are not found are
  // passed over in silence.
  void DumpStates(const QString &where) {
    QWidget *main = MainWindow();
    if (!main)
      return;
    for (const char *name :
         {"tbMainForm", "tbBackup", "tbRestore", "tbRestoreDown", "tbMobileBox", "tbStorage"})
      if (auto *bar = main->findChild<QToolBar *>(name))
        for (QAction *action : bar->actions())
          if (!action->isSeparator())
            Say("state: " + where + " | " + name + " | " + LabelOf(action) + " | " +
                StateOf(action));
    for (const char *name : {"pmHelp", "PmNetwork", "pmBackupPcFilter", "pmRestorePcFilter",
                             "pmNewRestore", "pmTrayIcon"})
      if (auto *menu = main->findChild<QMenu *>(name))
        for (QAction *action : menu->actions())
          if (!action->isSeparator())
            Say("state: " + where + " | " + name + " | " + LabelOf(action) + " | " +
                StateOf(action));
    if (auto *board = main->findChild<QWidget *>("plBackupBoard"))
      for (QAbstractButton *button : board->findChildren<QAbstractButton *>())
        Say("state: " + where + " | plBackupBoard | " + LabelOf(button) + " | " +
            (button->isEnabled() ? "enabled" : "disabled") +
            (button->isVisibleTo(main) ? "" : ", hidden"));
  }

  // ---- steps ----

  // Does `act` and waits for the window `find` gives; shown, it is
  // reported with a picture and left open in `shown`.
  TTask Open(QString item, std::function<void()> act, std::function<QWidget *()> find,
             QPointer<QWidget> &shown) {
    // Cleared first, so that after any failure below the caller finds null and its later Close or
    // Tabs can tell that there is no window. The reference is to a local of the awaiting step,
    // which lives on while it is suspended.
    shown = nullptr;
    // Callers pass an empty action for a window that opens by itself or from something already
    // posted; then this only waits for it.
    Post(std::move(act));
    if (!co_await Wait([&find] {
          QWidget *window = find();
          return window && window->isVisible();
        })) {
      Fail(item, "no window");
      co_return;
    }
    co_await Pause(SettleMs);
    // Looked up again, because during the pause the window may have closed or given way to
    // another. Keeping the pointer from the first search could leave it dangling.
    QWidget *window = find();
    if (!window) {
      Fail(item, "the window went at once");
      co_return;
    }
    shown = window;
    Shot(item, window);
    Say("opened: " + item + " | " + Plain(window->windowTitle()));
  }

  // Closes the window with `how` (as its user would, by default) and waits
  // until it is gone.
  TTask Close(QString item, QPointer<QWidget> window, std::function<void(QWidget *)> how = {}) {
    // A window that never opened has been reported by Open already, so nothing more is said. This
    // lets callers put Close after Open without a check between them.
    if (!window)
      co_return;
    // The pointer is copied into the posted action and checked again there, as the window may go
    // by itself before the action runs.
    Post([window, how] {
      if (!window)
        return;
      if (how)
        how(window);
      else
        CloseAsUser(window);
    });
    // A window counts as closed when it is deleted or merely hidden, since not every window is
    // destroyed on closing.
    if (co_await Wait([&window] { return !window || !window->isVisible(); }))
      Say("closed: " + item);
    else
      Fail(item, "did not close");
  }

  // Opens a window, takes its picture and closes it. If it does not open, the pointer stays null
  // and Close does nothing, so there is one failure line and not two.
  TTask Visit(QString item, std::function<void()> act, std::function<QWidget *()> find,
              std::function<void(QWidget *)> how = {}) {
    QPointer<QWidget> shown;
    co_await Open(item, std::move(act), std::move(find), shown);
    co_await Close(item, shown, std::move(how));
  }

  // A command of the main window that opens a window by its name.
  TTask VisitCommand(QString item, const char *action, const char *window,
                     std::function<void(QWidget *)> how = {}) {
    // The command is checked before it is triggered, so a disabled one is reported and skipped
    // instead of waiting 20 seconds for a window that cannot come.
    QAction *command = Act(action);
    if (!Usable(command, item))
      co_return;
    co_await Visit(
        item, [command] { command->trigger(); }, [window] { return Top(window); },
        std::move(how));
  }

  // A command that opens a chooser or prompt over `over`.
  TTask VisitModal(QString item, std::function<void()> act, QPointer<QWidget> over) {
    // The window that the chooser opens over has to be excluded, because it may be modal itself
    // and would be taken for the chooser before that appears.
    co_await Visit(item, std::move(act), [&over] { return ModalBesides(over); });
  }

  TTask Menu(QString item, QMenu *menu, QWidget *at) {
    if (!menu) {
      Fail(item, "no such menu");
      co_return;
    }
    QPointer<QMenu> shown = menu;
    QPointer<QWidget> place = at;
    co_await Visit(
        item,
        [&shown, &place] {
          // Uses popup() and not exec(), so the call returns while the menu is open. The menu
          // opens at the lower left corner of `place`: below a button 24 pixels high that is its
          // point (0, 24). Without a place it opens at (200, 200) on the screen.
          if (shown)
            shown->popup(place ? place->mapToGlobal(QPoint(0, place->height())) : QPoint(200, 200));
        },
        [&shown]() -> QWidget * { return shown; });
  }

  // A command whose effect is a web page or folder handed to the desktop.
  TTask Url(QString item, QAction *action) {
    if (!Usable(action, item))
      co_return;
    // Noted before the command is posted, so that an address handed over at once is not missed.
    const int before = UrlCount;
    Post([action] { action->trigger(); });
    if (co_await Wait([this, before] { return UrlCount > before; }))
      Say("opened: " + item + " | " + LastUrl);
    else
      Fail(item, "nothing was opened");
  }

  // A command without a window, and what shows it took effect.
  TTask Command(QString item, QAction *action, std::function<bool()> effect) {
    if (!Usable(action, item))
      co_return;
    Post([action] { action->trigger(); });
    // The effect is tested once before the posted command has run, so it must be something that
    // does not hold yet. A condition that is true beforehand is reported as done right away and
    // says nothing about the command.
    if (co_await Wait(std::move(effect)))
      Say("done: " + item);
    else
      Fail(item, "no effect");
  }

  // Every shown page of a window's tab widget, each with a picture.
  TTask Tabs(QString item, QPointer<QWidget> window, const char *name = nullptr) {
    QTabWidget *tabs = nullptr;
    // Without a name the first tab widget found in the window is taken, which suits windows that
    // have a single one.
    if (window)
      tabs = name ? window->findChild<QTabWidget *>(name) : window->findChild<QTabWidget *>();
    if (!tabs) {
      Fail(item, "no pages");
      co_return;
    }
    QPointer<QTabWidget> pages = tabs;
    // Both the page count and the pointer are read anew each round, because the window can close
    // during the pause.
    for (int i = 0; pages && i < pages->count(); ++i) {
      const QString page = item + " page " + Plain(pages->tabText(i));
      // A page hidden by the program is named in the report but never made current, as a user
      // could not reach it either.
      if (!pages->isTabVisible(i)) {
        Say("hidden: " + page);
        continue;
      }
      pages->setCurrentIndex(i);
      co_await Pause(SettleMs);
      if (!window)
        co_return;
      Shot(page, window);
      Say("opened: " + page + " | " + Plain(window->windowTitle()));
    }
    // Leaves the window on its first page, whatever page was shown before.
    if (pages)
      pages->setCurrentIndex(0);
  }

  TTask Page(QString item, const char *button, int index) {
    QAction *action = Act(button);
    // A page whose button is hidden is visited all the same: the button is made visible, and stays
    // so, because Usable would otherwise turn it down. The line in the report keeps this apart
    // from a button that was visible by itself.
    if (action && !action->isVisible()) {
      Say("hidden: " + item + " button, made visible");
      action->setVisible(true);
    }
    if (!Usable(action, item))
      co_return;
    Post([action] { action->trigger(); });
    QPointer<QStackedWidget> pages = InMain<QStackedWidget>("PcMain");
    if (!co_await Wait([&pages, index] { return pages && pages->currentIndex() == index; })) {
      Fail(item, "the page did not show");
      co_return;
    }
    co_await Pause(SettleMs);
    Shot(item, MainWindow());
    Say("opened: " + item + " | " + Plain(MainWindow()->windowTitle()));
  }

  // Switches the page without a picture or a report, for steps that need to start from a known
  // page. If the page is shown already, the wait is met at once.
  TTask GoTo(const char *button, int index) {
    Press(Act(button));
    QPointer<QStackedWidget> pages = InMain<QStackedWidget>("PcMain");
    if (!co_await Wait([&pages, index] { return pages && pages->currentIndex() == index; }))
      Fail(button, "its page did not show");
  }

  QTreeView *BackupTree() const { return InMain<QTreeView>("VstBackup"); }

  QModelIndex JobIndex() const {
    QTreeView *tree = BackupTree();
    // The invalid index stands for "no job yet". Walk uses this as a condition while the program
    // is still loading, so the tree, its model and its rows may all be missing here.
    if (!tree || !tree->model() || tree->model()->rowCount() == 0)
      return {};
    QAbstractItemModel *model = tree->model();
    if (!Source.isEmpty())
      return FindKey(model, {}, Source);
    // Without a source folder the job is the first row below the first top-level row.
    return model->index(0, 0, model->index(0, 0));
  }

  // Opens the job's parent row before selecting, so that the job is on view in the pictures. Does
  // nothing when the job is gone, which leaves the selection as it is.
  void FocusJob() {
    QTreeView *tree = BackupTree();
    QModelIndex job = JobIndex();
    if (tree && job.isValid()) {
      tree->expand(job.parent());
      Focus(tree, job);
    }
  }

  // The menu is shown directly below the tree's viewport. No context menu event is sent, so
  // whatever the tree itself does on a right click is not part of this step.
  TTask ContextMenu(QString item, const char *menu, const char *tree) {
    auto *view = InMain<QTreeView>(tree);
    co_await Menu(item, InMain<QMenu>(menu), view ? view->viewport() : nullptr);
  }

  // ---- the walk ----

  // The new user's first job: the folder dropped on the window, and OK in
  // the window that opens. The test then waits for the job's end.
  TTask Seed() {
    Say("seeding");
    if (!co_await Wait([] {
          auto *tree = InMain<QTreeView>("VstBackup");
          return tree && tree->model() && tree->model()->rowCount() > 0;
        }, 60000)) {
      Fail("seed", "no destination");
      co_return;
    }
    QWidget *main = MainWindow();
    // Kept in a member because the drag and drop events only point to the data and are delivered
    // after this step has suspended.
    Dropped = std::make_unique<QMimeData>();
    Dropped->setUrls({QUrl::fromLocalFile(Source)});
    // The enter event goes first, as in a real drag; posted events of equal priority arrive in the
    // order they were posted, so the drop follows it.
    QCoreApplication::postEvent(main, new QDragEnterEvent(QPoint(1, 1), Qt::CopyAction,
                                                          Dropped.get(), Qt::LeftButton,
                                                          Qt::NoModifier));
    QCoreApplication::postEvent(main, new QDropEvent(QPointF(1, 1), Qt::CopyAction,
                                                     Dropped.get(), Qt::LeftButton,
                                                     Qt::NoModifier));
    QPointer<QWidget> job;
    // The action is empty because the drop posted above opens the window.
    co_await Open("New Backup Job dropped", [] {}, [] { return Top("frmSelectBackupItem"); }, job);
    if (QPushButton *ok = Button(job, "btnOK"))
      co_await Close("New Backup Job dropped", job, [ok](QWidget *) { ok->click(); });
    Say("seeded");
  }

  // The order of the parts matters. Settings turns on the question that ExitQuestion then expects,
  // RestoreJob makes the history row that HistoryCommands works on, and CloseWindow brings the
  // window back for the last exit.
  TTask Walk() {
    if (IsSeed) {
      co_await Seed();
      co_return;
    }
    Say("started");
    // The program counts as started when its window is visible, its settings can be opened and the
    // job is in the tree. Without them the walk ends here, and "finished" is never reported.
    const bool isStarted = co_await Wait(
        [this] {
          QWidget *main = MainWindow();
          QAction *settings = Act("tbtnSettings");
          return main && main->isVisible() && settings && settings->isEnabled() &&
                 JobIndex().isValid();
        },
        60000);
    if (!isStarted) {
      Fail("start", "no window with its job");
      co_return;
    }
    co_await Pause(500);
    DumpStates("start");
    // With the maker's web service the check at start has its say first.
    if (QAction *upgrade = Act("Upgrade1"); upgrade && upgrade->isEnabled()) {
      QPointer<QWidget> notice;
      co_await Open("update notice at start", [] {},
                    [] { return Box("Check For Updates", true); }, notice);
      co_await Close("update notice at start", notice);
    }
    co_await Pages();
    co_await HelpMenu();
    co_await Settings();
    co_await ExitQuestion(false);
    co_await DebugWindow();
    co_await BackupCommands();
    co_await BackupMenus();
    co_await RestoreCommands();
    co_await RestoreJob();
    co_await HistoryCommands();
    co_await MobileAndStorage();
    co_await CloseWindow();
    DumpStates("end");
    // Has to come last, since Yes ends the program and the walk with it.
    co_await ExitQuestion(true);
  }

  TTask Pages() {
    co_await Page("page Backup", "tbtnBackupPage", BackupPage);
    co_await Page("page Restore", "tbtnRestorePage", RestorePage);
    co_await Page("page Mobile", "tbtnMobileBox", MobilePage);
    co_await Page("page Storage", "tbtnStorage", StoragePage);
    co_await GoTo("tbtnBackupPage", BackupPage);
  }

  TTask HelpMenu() {
    QAction *help = Act("tbtnHelp");
    if (Usable(help, "Help"))
      co_await Menu("menu Help", InMain<QMenu>("pmHelp"), ButtonOf(help));
    if (QAction *upgrade = Act("Upgrade1"); Usable(upgrade, "Check For Updates")) {
      QPointer<QWidget> notice;
      co_await Open("Check For Updates", [upgrade] { upgrade->trigger(); },
                    [] { return Box("Check For Updates", true); }, notice);
      // "Open Page" hands the published page to the browser.
      const int before = UrlCount;
      // The box is closed by its own button here, and that is expected to hand over an address.
      // `before` was read earlier, so an address opened during the closing counts.
      if (auto *box = qobject_cast<QMessageBox *>(notice.data()))
        if (auto *open = box->findChild<QPushButton *>("btnOpenPage")) {
          co_await Close("Check For Updates", notice, [open](QWidget *) { open->click(); });
          if (co_await Wait([this, before] { return UrlCount > before; }))
            Say("opened: Open Page | " + LastUrl);
          else
            Fail("Open Page", "nothing was opened");
        }
      // Closes a notice that has no such button. If it was closed and deleted above, the pointer
      // is null and this does nothing.
      co_await Close("Check For Updates", notice);
    }
    co_await Url("Online Manual", Act("OnlineManual1"));
    co_await Url("Contact Us", Act("ContactUs1"));
    co_await Url("Home Page", Act("HomePage1"));
    // Closed with its OK, which CloseAsUser would not look for in a window that is no message box.
    co_await VisitCommand("About", "miAbout1", "frmAbout",
                          [](QWidget *about) { Button(about, "btnOK")->click(); });
    // Only the state is reported; the command is not run.
    Usable(Act("Log1"), "Log");
  }

  TTask Settings() {
    QAction *command = Act("tbtnSettings");
    if (!Usable(command, "Settings"))
      co_return;
    QPointer<QWidget> window;
    co_await Open("Settings", [command] { command->trigger(); }, [] { return Top("frmSetting"); },
                  window);
    if (!window)
      co_return;
    co_await Tabs("Settings", window, "PcMain");
    auto *tabs = window->findChild<QTabWidget *>("PcMain");

    // Each way of connecting shows its own fields.
    tabs->setCurrentWidget(window->findChild<QWidget *>("tsNetwork"));
    if (auto *mode = window->findChild<QComboBox *>("cbbNetworkMode")) {
      // The mode in force is remembered, skipped in the loop because the page's picture shows it
      // already, and put back afterwards. The window is later closed with OK, so a mode left over
      // from the loop would be accepted with it.
      const int was = mode->currentIndex();
      for (int i = 0; i < mode->count(); ++i) {
        if (i == was)
          continue;
        QPointer<QComboBox> choice = mode;
        Post([choice, i] {
          if (!choice)
            return;
          choice->setCurrentIndex(i);
          // Changing the index from code does not emit activated(); only a user's choice does. It
          // is emitted by hand so that slots connected to that signal run as well.
          emit choice->activated(i);
        });
        co_await Pause(SettleMs);
        const QString item = "Settings network mode " + Plain(mode->itemText(i));
        Shot(item, window);
        Say("opened: " + item + " | " + Plain(window->windowTitle()));
      }
      QPointer<QComboBox> choice = mode;
      Post([choice, was] {
        if (!choice)
          return;
        choice->setCurrentIndex(was);
        emit choice->activated(was);
      });
      co_await Pause(SettleMs);
    }

    // The shared folders' commands.
    tabs->setCurrentWidget(window->findChild<QWidget *>("tsShare"));
    co_await Pause(SettleMs);
    if (QAction *add = window->findChild<QAction *>("tbtnAddFolder"); Usable(add, "Add Folder"))
      co_await VisitModal("Settings Add Folder chooser", [add] { add->trigger(); }, window);
    if (auto *list = window->findChild<QWidget *>("lvSharePath"))
      co_await Menu("context menu Settings shared folders", window->findChild<QMenu *>("PmSharePath"),
                    list);
    if (QAction *input = window->findChild<QAction *>("tbtnManuallyInput");
        Usable(input, "Manually Input (Settings)"))
      co_await VisitModal("Settings Manually Input prompt", [input] { input->trigger(); },
                          window);

    // The question before exiting is asked from now on.
    tabs->setCurrentIndex(0);
    // A press toggles the box, so it is pressed only when unticked; otherwise it would turn the
    // question off.
    if (auto *ask = window->findChild<QCheckBox *>("chkShowAppExistDialog"); ask && !ask->isChecked())
      Press(ask);
    co_await Pause(SettleMs);
    Shot("Settings with the exit question on", window);
    // OK is pressed explicitly, because CloseAsUser prefers Cancel and would drop the tick that
    // the exit steps rely on.
    if (QPushButton *ok = Button(window, "btnOK"))
      co_await Close("Settings", window, [ok](QWidget *) { ok->click(); });
    else
      Fail("Settings", "no OK");
  }

  TTask ExitQuestion(bool isYes) {
    QAction *exit = Act("tbtnExit");
    const QString item = isYes ? "exit confirmation Yes" : "exit confirmation";
    if (!Usable(exit, item))
      co_return;
    QPointer<QWidget> question;
    co_await Open(item, [exit] { exit->trigger(); }, [] { return Top("frmExitConfirm"); },
                  question);
    if (!question)
      co_return;
    // The refused question must leave the program running and its window visible; both are checked
    // once the question has closed.
    if (!isYes) {
      co_await Close(item, question);
      if (!MainWindow() || !MainWindow()->isVisible())
        Fail(item, "No ended the program");
      co_return;
    }
    // Said before the button is pressed, as there may be no chance afterwards. Nothing waits for
    // the click's effect.
    Say("finished");
    if (QPushButton *yes = Button(question, "btnYes"))
      Post([yes] { yes->click(); });
  }

  TTask DebugWindow() {
    auto *status = InMain<QLabel>("sbMyStatus");
    if (!status) {
      Fail("debug window", "no status pane");
      co_return;
    }
    QPointer<QWidget> window;
    // Ctrl with the right mouse button on "My Computer Status".
    co_await Open(
        "debug window",
        [status] {
          // The event carries the local and the screen position of a point just inside the label,
          // with the right button and Ctrl held, so the label gets what it would get from a real
          // press.
          const QPointF at(5, 5);
          QCoreApplication::postEvent(
              status, new QMouseEvent(QEvent::MouseButtonPress, at, status->mapToGlobal(at),
                                      Qt::RightButton, Qt::RightButton, Qt::ControlModifier));
        },
        [] { return Top("frmDebug"); }, window);
    co_await Tabs("debug window", window);
    if (QPushButton *refresh = Button(window, "btnRefresh")) {
      Press(refresh);
      co_await Pause(SettleMs);
      Say("done: debug window Refresh");
    }
    co_await Close("debug window", window);
  }

  // ---- the Backup page ----

  TTask BackupCommands() {
    co_await GoTo("tbtnBackupPage", BackupPage);
    FocusJob();
    co_await Pause(SettleMs);
    Shot("page Backup job selected", MainWindow());
    DumpStates("job selected");
    co_await ContextMenu("context menu backup tree", "PmtbBackup", "VstBackup");

    FocusJob();
    if (QAction *options = Act("tbtnBackupOptions"); Usable(options, "Job Settings")) {
      QPointer<QWidget> window;
      co_await Open("Job Settings", [options] { options->trigger(); },
                    [] { return Top("frmSelectBackupItem"); }, window);
      co_await Tabs("Job Settings", window, "PcMain");
      co_await AdvancedPages("Job Settings", window);
      // Closed without OK, so what was chosen on the Advanced page is not confirmed for the job
      // that later steps use.
      co_await Close("Job Settings", window);
    }

    if (QAction *add = Act("tbtnBackupAdd"); Usable(add, "New Backup Job")) {
      QPointer<QWidget> window;
      co_await Open("New Backup Job", [add] { add->trigger(); },
                    [] { return Top("frmSelectBackupItem"); }, window);
      co_await Tabs("New Backup Job", window, "PcMain");
      if (window) {
        window->findChild<QTabWidget *>("PcMain")->setCurrentIndex(0);
        for (const char *name : {"tbtnNetworkFolder", "tbtnSelectFile", "tbtnSelectFolder",
                                 "tbtnManuallyInput"}) {
          // Looked up again on each round, since the window may have gone during the visit before.
          // A missing action makes Usable report a failure under the raw name, and the loop goes
          // on with the next.
          QAction *action = window ? window->findChild<QAction *>(name) : nullptr;
          if (Usable(action, QString("New Backup Job ") + Plain(action ? LabelOf(action) : name)))
            co_await VisitModal("New Backup Job " + Plain(action->text().isEmpty()
                                                              ? action->toolTip()
                                                              : action->text()),
                                [action] { action->trigger(); }, window);
        }
        window->findChild<QTabWidget *>("PcMain")->setCurrentIndex(1);
        if (QAction *addDes = window->findChild<QAction *>("tbtnAddDes");
            Usable(addDes, "New Backup Job Add Destination") && addDes->menu())
          co_await Menu("menu New Backup Job Add Destination", addDes->menu(), ButtonOf(addDes));
      }
      // Without a Cancel button: Escape.
      co_await Close("New Backup Job", window, [](QWidget *w) { PostKey(w, Qt::Key_Escape); });
    }

    FocusJob();
    // With no other way of closing given, the confirmation is left by Cancel or No if it has them,
    // else by Escape. The job has to survive, as the following steps select it again.
    co_await VisitCommand("Remove confirmation", "tbtnBackupRemove", "frmBackupDelete");
    FocusJob();
    co_await Url("Explorer (Backup page)", Act("tbtnBackupExplorer"));
    co_await VisitCommand("Speed (backup)", "tbtnBackupSpeed", "frmBackupSpeedLimit");

    QPointer<QTreeView> tree = BackupTree();
    const QModelIndex job = JobIndex();
    // A persistent index follows its row when others are inserted or removed during the waits; a
    // plain one could point to the wrong row by then.
    QPersistentModelIndex des = job.parent();
    // Collapsing comes first so that expanding has something to change. The tree ends up expanded.
    co_await Command("Collapse All (Backup page)", Act("tbtnBackupCollapse"),
                     [&tree, &des] { return tree && !tree->isExpanded(des); });
    co_await Command("Expand All (Backup page)", Act("tbtnBackupExpandAll"),
                     [&tree, &des] { return tree && tree->isExpanded(des); });

    FocusJob();
    co_await Pause(SettleMs);
    if (QAction *logs = Act("tbtnBackupShowLog"); Usable(logs, "Show Logs"))
      co_await LogWindow(logs);

    // The command is looked up when the posted action runs. If it is missing, nothing happens and
    // the visit ends in "no window".
    co_await Visit(
        "Add Backup Destination chooser",
        [] {
          if (QAction *add = Act("ToolButton12"))
            add->trigger();
        },
        [] { return ModalBesides(nullptr); });

    // Running by hand: a small job is over quickly, so Stop may never be
    // there to press.
    FocusJob();
    co_await Pause(SettleMs);
    if (QAction *run = Act("tbtnBackupSelected"); Usable(run, "Run This Job")) {
      Post([run] { run->trigger(); });
      QAction *stop = Act("tbtnBackupStop");
      // The short wait is no failure when it runs out: within 3 seconds Stop was not seen enabled,
      // which is reported as a job already over, and only the state of Stop is noted.
      if (co_await Wait([stop] { return stop->isEnabled(); }, 3000)) {
        Say("done: Run This Job (Stop enabled)");
        co_await Command("Stop", stop, [stop] { return !stop->isEnabled(); });
      } else {
        Say("done: Run This Job (over before Stop could be pressed)");
        Usable(stop, "Stop");
      }
    }
    co_await Pause(1000);
    if (QAction *all = Act("tbtnBackupAll"); Usable(all, "Run All Jobs")) {
      // There is no effect here to wait for, so "done" means that the command was pressed and the
      // program went on.
      Press(all);
      co_await Pause(SettleMs);
      Say("done: Run All Jobs");
    }
    co_await Pause(1000);
    if (QAction *start = Act("tbtnBackupStart"); Usable(start, "Start")) {
      Press(start);
      co_await Pause(SettleMs);
      Say("done: Start");
    }
  }

  // The Advanced page's sub-pages, and the filter editor's own windows.
  TTask AdvancedPages(QString item, QPointer<QWidget> window) {
    if (!window)
      co_return;
    window->findChild<QTabWidget *>("PcMain")->setCurrentIndex(3);
    co_await Pause(SettleMs);
    for (const QString text : {"Encryption", "Save Deleted Files", "Filter",
                               "Send Email When Job is Finished"}) {
      QRadioButton *choice = nullptr;
      // The choices are found by their visible text and not by name. A hidden one with the same
      // text is passed over, and a text without a match is reported as hidden and skipped.
      for (QRadioButton *radio : window->findChildren<QRadioButton *>())
        if (Plain(radio->text()) == text && radio->isVisible())
          choice = radio;
      const QString page = item + " Advanced " + text;
      if (!choice) {
        Say("hidden: " + page);
        continue;
      }
      Press(choice);
      co_await Pause(SettleMs);
      Shot(page, window);
      Say("opened: " + page + " | " + Plain(window->windowTitle()));
      // Only the filter page has windows of its own to open; for the others the picture is all.
      if (text != "Filter")
        continue;
      QWidget *include = window->findChild<QWidget *>("FrameInclude");
      QWidget *exclude = window->findChild<QWidget *>("FrameExclude");
      if (!include || !exclude) {
        Fail("filter editor", "no frames");
        continue;
      }
      // Each button is searched inside its frame, so that a button of the same name in the other
      // frame cannot be taken for it.
      QPointer<QPushButton> files = Button(include, "btnSelectFile");
      QPointer<QPushButton> types = Button(include, "btnSelectType");
      QPointer<QPushButton> size = Button(include, "btnSelectSize");
      QPointer<QPushButton> more = Button(exclude, "btnExcludeMore");
      if (files)
        co_await Visit("filter editor Files Select", [&files] { files->click(); },
                       [] { return Top("frmFileSelect"); });
      if (types)
        co_await Visit("filter editor Enter a File Type", [&types] { types->click(); },
                       [] { return Top("FrmEnterMask"); });
      // The button's menu is shown by Menu instead of by a click, because a click on a button with
      // a menu may block until the menu closes.
      if (size && size->menu()) {
        QPointer<QMenu> menu = size->menu();
        co_await Menu("menu filter editor size", menu, size);
        if (menu && !menu->actions().isEmpty()) {
          // The first entry stands for the whole menu; it is triggered after the menu has been
          // closed again.
          QAction *smaller = menu->actions().first();
          co_await Visit("filter editor Space Limit", [smaller] { smaller->trigger(); },
                         [] { return Top("frmSpaceLimit"); });
        }
      }
      if (more && more->menu())
        co_await Menu("menu filter editor exclude more", more->menu(), more);
    }
  }

  TTask LogWindow(QAction *logs) {
    QPointer<QWidget> window;
    co_await Open("Show Logs", [logs] { logs->trigger(); }, [] { return Top("frmBackupLog"); },
                  window);
    if (!window)
      co_return;
    co_await Tabs("backup-log window", window, "PcMain");
    QPointer<QTreeView> tree = window->findChild<QTreeView *>("vstBackupLog");
    if (QAction *expand = window->findChild<QAction *>("tbtnExpand");
        Usable(expand, "Expand All (backup log)")) {
      Press(expand);
      co_await Pause(SettleMs);
      Say("done: Expand All (backup log)");
    }
    if (QAction *search = window->findChild<QAction *>("tbtnSearch");
        Usable(search, "Search (backup log)")) {
      Press(search);
      co_await Pause(SettleMs);
      Shot("backup-log window Search", window);
      Say("opened: backup-log window Search | " + Plain(window->windowTitle()));
      if (auto *name = window->findChild<QComboBox *>("cbbFileName"))
        name->setEditText("picture");
      if (QPushButton *find = Button(window, "btnSearch")) {
        Press(find);
        co_await Pause(1000);
        Shot("backup-log window Search results", window);
      }
      // The search command is a toggle: it is pressed again only while checked, to leave the
      // search page without opening it anew.
      if (window)
        if (QAction *again = window->findChild<QAction *>("tbtnSearch"); again && again->isChecked())
          Press(again);
      co_await Pause(SettleMs);
      if (QAction *expand = window ? window->findChild<QAction *>("tbtnExpand") : nullptr)
        Press(expand);
    }
    co_await Pause(SettleMs);
    if (!window)
      co_return;
    co_await Menu("context menu backup log", window->findChild<QMenu *>("PmtbCompleted"),
                  tree ? tree->viewport() : nullptr);
    // A logged picture: previewed, its folder opened, a restore offered
    // only when it differs from the file on disk.
    if (tree && tree->model())
      Focus(tree, FindText(tree->model(), {}, "picture.png"));
    co_await Pause(SettleMs);
    if (!window)
      co_return;
    Shot("backup-log window file selected", window);
    if (QAction *preview = window->findChild<QAction *>("tbtnPreview");
        Usable(preview, "Preview (backup log)"))
      co_await Preview("preview window (backup log)", preview);
    if (QAction *explorer = window ? window->findChild<QAction *>("tbtnExplorer") : nullptr)
      co_await Url("Explorer (backup log)", explorer);
    // Only the state is noted; no restore is begun from the log.
    if (QAction *restore = window ? window->findChild<QAction *>("tbtnRestore") : nullptr)
      Usable(restore, "Restore (backup log)");
    if (QAction *collapse = window ? window->findChild<QAction *>("tbtnCollapse") : nullptr;
        Usable(collapse, "Collapse All (backup log)")) {
      Press(collapse);
      co_await Pause(SettleMs);
      Say("done: Collapse All (backup log)");
    }
    co_await Close("Show Logs", window);
  }

  TTask Preview(QString item, QAction *button) {
    QPointer<QWidget> window;
    co_await Open(item, [button] { button->trigger(); }, [] { return Top("frmPreView"); },
                  window);
    // The picture comes from the preview worker.
    co_await Pause(1500);
    if (window) {
      // A second picture of the same window, taken after the wait, so that the empty and the
      // filled preview can both be seen.
      Shot(item + " filled", window);
      Say("opened: " + item + " filled | " + Plain(window->windowTitle()));
    }
    co_await Close(item, window);
  }

  TTask BackupMenus() {
    co_await GoTo("tbtnBackupPage", BackupPage);
    QAction *view = Act("tbtnBackupPcFilter");
    if (Usable(view, "View"))
      co_await Menu("menu View", InMain<QMenu>("pmBackupPcFilter"), ButtonOf(view));
    QAction *online = Act("OnlineComputers1"), *all = Act("AllComputers1");
    // The two commands are taken in turn so that each has a change to make, and the page is left
    // on Online Computers.
    co_await Command("All Computers", all, [all] { return all->isChecked(); });
    co_await Command("Online Computers", online, [online] { return online->isChecked(); });
    co_await VisitCommand("Select directories you want to show", "GroupComputers1",
                          "frmSendPcFilter");
    {
      QAction *status = Act("NetworkStatus2");
      if (Usable(status, "Network Status")) {
        QPointer<QWidget> window;
        co_await Open("Network Status", [status] { status->trigger(); },
                      [] { return Top("frmNeworkStatus"); }, window);
        co_await Tabs("Network Status", window);
        co_await Close("Network Status", window);
      }
    }

    QAction *network = Act("tbtnBackupNetwork");
    if (Usable(network, "Network"))
      co_await Menu("menu Network", InMain<QMenu>("PmNetwork"), ButtonOf(network));
    // The mode in force: choosing it again restarts the network, after a
    // question.
    if (QAction *local = Act("miLocalNetwork"); Usable(local, "Local Network"))
      co_await Visit("Local Network restart question", [local] { local->trigger(); },
                     [] { return Box("restart network"); });
    co_await VisitCommand("Sign Up a Group", "SignupaGroup1", "frmJoinGroup");
    // Opens a window of the same name as the step before. That works because VisitCommand waits
    // until the first is gone before it returns.
    co_await VisitCommand("Join a Group", "JoinaGroup1", "frmJoinGroup");
    if (QAction *connect = Act("ConnecttoaComputer1"); Usable(connect, "Connect to a Computer")) {
      QPointer<QWidget> window;
      co_await Open("Connect to a Computer", [connect] { connect->trigger(); },
                    [] { return Top("frmConnComputer"); }, window);
      co_await Tabs("Connect to a Computer", window);
      co_await Close("Connect to a Computer", window);
    }
  }

  // ---- the Restore page ----

  QTreeView *ShowTree() const { return InMain<QTreeView>("vstRestoreShow"); }
  QTreeView *DownTree() const { return InMain<QTreeView>("vstRestoreDown"); }

  TTask RestoreCommands() {
    co_await GoTo("tbtnRestorePage", RestorePage);
    co_await Pause(SettleMs);
    DumpStates("restore page");
    QAction *filter = Act("tbtnRestorePcFilter");
    if (Usable(filter, "Owner Filter"))
      co_await Menu("menu Owner Filter", InMain<QMenu>("pmRestorePcFilter"), ButtonOf(filter));
    QAction *mine = Act("ShowMyFiles1"), *all = Act("ShowAllFiles1");
    // As on the Backup page, the wider choice comes first and the narrower one is left in force,
    // here My Computer.
    co_await Command("All Computer", all, [all] { return all->isChecked(); });
    co_await Command("My Computer", mine, [mine] { return mine->isChecked(); });
    co_await VisitCommand("Select computers you want to show", "ShowGroupFiles1",
                          "frmRestorePcFilter");

    QPointer<QTreeView> tree = ShowTree();
    // Judged by the first top-level row alone. An empty tree never satisfies either condition and
    // is reported as "no effect".
    co_await Command("Expand All (Restore page)", Act("tbtnRestoreExpand"), [&tree] {
      return tree && tree->model()->rowCount() > 0 && tree->isExpanded(tree->model()->index(0, 0));
    });
    co_await Command("Collapse All (Restore page)", Act("tbtnRestoreCollapse"), [&tree] {
      return tree && tree->model()->rowCount() > 0 && !tree->isExpanded(tree->model()->index(0, 0));
    });
    if (tree)
      tree->expandAll();

    QWidget *history = InMain<QWidget>("plRestoreDown");
    if (QAction *toggle = Act("tbtnRestoreHistory"); Usable(toggle, "History")) {
      // The command is a toggle and the panel is expected to be open at first. Two presses hide it
      // and bring it back, so the history is on view for later steps.
      co_await Command("History hidden", toggle, [history] { return !history->isVisible(); });
      Shot("page Restore without History", MainWindow());
      co_await Command("History shown", toggle, [history] { return history->isVisible(); });
    }
    if (auto *hide = InMain<QToolButton>("btnHide")) {
      Post([hide] { hide->click(); });
      // The button's text tells the state: it begins with "Show" when the history is shrunk and
      // with "<<" when it is open. The second press restores the open state.
      if (co_await Wait([hide] { return hide->text().startsWith("Show"); })) {
        co_await Pause(SettleMs);
        Shot("page Restore History shrunk", MainWindow());
        Say("done: Hide (History)");
      } else {
        Fail("Hide (History)", "no effect");
      }
      Post([hide] { hide->click(); });
      if (co_await Wait([hide] { return hide->text().startsWith("<<"); }))
        Say("done: Show (History)");
      else
        Fail("Show (History)", "no effect");
    }
    co_await ContextMenu("context menu restorable copies", "PmtbRestore", "vstRestoreShow");
    co_await ContextMenu("context menu restore history", "PmtbRestoreDown", "vstRestoreDown");

    // The copy of the job: what can be done with it.
    // A copy's row is known by its path and owner: its text is the path.
    if (tree && tree->model())
      Focus(tree, FindText(tree->model(), {}, Source));
    co_await Pause(SettleMs);
    Shot("page Restore copy selected", MainWindow());
    DumpStates("copy selected");
    co_await Visit(
        "Delete Backuped Files confirmation",
        [] {
          // Checked at the moment of pressing: a command that is missing or disabled is not
          // triggered, and the visit reports that no window came. The question itself is answered
          // with No where it has that button, so the copy stays for RestoreJob.
          if (QAction *remove = Act("tbtnRestoreRemove"); remove && remove->isEnabled())
            remove->trigger();
        },
        [] { return Box("Are you sure to delete backuped files"); });
    co_await Url("Explorer (Restore page)", Act("tbtnRestoreExplorer"));
    if (QAction *restore = Act("tbtnRestoreSelected");
        Usable(restore, "New Restore Job on the selection"))
      co_await Visit("New Restore Job on the selection", [restore] { restore->trigger(); },
                     [] { return Top("frmRestoreExplorer"); });
  }

  // A restore through the "New Restore Job" menu: the copy's explorer, a
  // preview, "Restore to..." and the job in the history.
  TTask RestoreJob() {
    co_await GoTo("tbtnRestorePage", RestorePage);
    if (QTreeView *tree = ShowTree()) {
      // The same command opens the restore explorer at once when a copy is selected, as in
      // RestoreCommands, and the menu of copies when none is. The selection and the current row
      // are both cleared to get the menu.
      tree->clearSelection();
      tree->selectionModel()->clearCurrentIndex();
    }
    co_await Pause(SettleMs);
    QAction *restore = Act("tbtnRestoreSelected");
    if (!Usable(restore, "New Restore Job"))
      co_return;
    QPointer<QWidget> menu;
    co_await Open("menu New Restore Job", [restore] { restore->trigger(); },
                  [] { return InMain<QMenu>("pmNewRestore"); }, menu);
    QAction *copy = nullptr;
    if (auto *newRestore = qobject_cast<QMenu *>(menu.data())) {
      // Takes the first destination whose submenu has entries, and its first copy. Empty submenus
      // are passed over, and if all are empty `copy` stays null and the step ends.
      for (QAction *des : newRestore->actions())
        if (des->menu() && !des->menu()->actions().isEmpty()) {
          QPointer<QMenu> copies = des->menu();
          copy = copies->actions().first();
          QPointer<QWidget> shown;
          co_await Open(
              "menu New Restore Job copies",
              [&copies, newRestore] {
                // The submenu is opened by hand at the upper right corner of its parent menu,
                // where it would appear under the mouse.
                if (copies)
                  copies->popup(newRestore->geometry().topRight());
              },
              [&copies]() -> QWidget * { return copies; }, shown);
          co_await Close("menu New Restore Job copies", shown);
          break;
        }
    }
    co_await Close("menu New Restore Job", menu);
    if (!copy) {
      Fail("menu New Restore Job", "no copy offered");
      co_return;
    }

    QPointer<QWidget> explorer;
    // The copy is triggered only now, after both menus have been closed, so the explorer does not
    // open beneath an open menu.
    co_await Open("Restore explorer", [copy] { copy->trigger(); },
                  [] { return Top("frmRestoreExplorer"); }, explorer);
    if (!explorer)
      co_return;
    QPointer<QTreeView> files = explorer->findChild<QTreeView *>("vstExplorer");
    if (!co_await Wait([&files] { return files && files->model() && files->model()->rowCount() > 0; })) {
      Fail("Restore explorer", "no rows");
    }
    co_await Pause(SettleMs);
    Shot("Restore explorer listed", explorer);
    co_await ExplorerPage("Restore explorer page Recycled", explorer, "tbtnRecycle",
                          "tsDeletedFile", "tbtnRecycleRecycle");
    co_await ExplorerSearch(explorer);

    // A picture previewed beside the explorer.
    if (files && files->model() && files->model()->rowCount() > 0) {
      const QModelIndex root = files->model()->index(0, 0);
      files->expand(root);
      // The rows below the root may arrive only after it is expanded, so the file is awaited. The
      // answer is not used: if the wait runs out, the search below gives an invalid index and
      // Focus ignores it.
      co_await Wait([&files] {
        return files && FindText(files->model(), {}, "picture.png").isValid();
      });
      if (files)
        Focus(files, FindText(files->model(), {}, "picture.png"));
      co_await Pause(SettleMs);
    }
    if (QAction *preview = explorer ? explorer->findChild<QAction *>("tbtnPreview") : nullptr;
        Usable(preview, "Preview (restore explorer)"))
      co_await Preview("preview window (restore explorer)", preview);

    // Everything ticked, then where to.
    if (files && files->model() && files->model()->rowCount() > 0)
      files->model()->setData(files->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    QPointer<QPushButton> ok = Button(explorer, "btnOK");
    if (!co_await Wait([&ok] { return ok && ok->isEnabled(); })) {
      Fail("Restore explorer", "OK stays disabled with everything ticked");
      // Without an enabled OK there is nothing to restore; the explorer is closed here so that it
      // does not stand in the way of the steps that follow.
      co_await Close("Restore explorer", explorer);
      co_return;
    }
    Shot("Restore explorer ticked", explorer);
    QPointer<QWidget> to;
    co_await Open("Restore to...", [&ok] { ok->click(); }, [] { return Top("frmSelectRestore"); },
                  to);
    if (!to)
      co_return;
    if (QPushButton *browse = Button(to, "btnBrows"))
      co_await VisitModal("Restore to Browse chooser", [browse] { browse->click(); }, to);
    if (auto *place = to ? to->findChild<QComboBox *>("cbbRestoreTo") : nullptr)
      place->setEditText(Target);
    co_await Pause(SettleMs);
    Shot("Restore to... with the target", to);
    if (QPushButton *toOk = Button(to, "btnOK"))
      co_await Close("Restore to...", to, [toOk](QWidget *) { toOk->click(); });
    // The explorer is expected to close by itself once the target is confirmed, so this only waits
    // and does not use Close.
    if (co_await Wait([&explorer] { return !explorer || !explorer->isVisible(); }))
      Say("closed: Restore explorer");
    else
      Fail("Restore explorer", "did not close");

    // The job runs to its end in the history.
    QAction *clear = Act("tbtnRestoreDownClear");
    // The command that clears finished records serves as the sign that the job is done: it is
    // awaited until enabled, for up to 60 seconds, as copying takes longer than opening a window.
    if (co_await Wait([clear] { return clear->isEnabled(); }, 60000)) {
      co_await Pause(SettleMs);
      Shot("page Restore job completed", MainWindow());
      Say("done: restore job completed");
    } else {
      Fail("restore job", "not completed");
    }
  }

  // Presses `open`, waits until the page named `sheet` is the current one, takes its picture and
  // then presses `back` to leave it. A missing `back` is not reported.
  TTask ExplorerPage(QString item, QPointer<QWidget> explorer, const char *open,
                     const char *sheet, const char *back) {
    QAction *button = explorer ? explorer->findChild<QAction *>(open) : nullptr;
    if (!Usable(button, item))
      co_return;
    Press(button);
    auto *pages = explorer->findChild<QStackedWidget *>("PcMain");
    QWidget *page = explorer->findChild<QWidget *>(sheet);
    if (!co_await Wait([pages, page] { return pages->currentWidget() == page; })) {
      Fail(item, "the page did not show");
      co_return;
    }
    co_await Pause(SettleMs);
    if (!explorer)
      co_return;
    Shot(item, explorer);
    Say("opened: " + item + " | " + Plain(explorer->windowTitle()));
    if (QAction *home = explorer->findChild<QAction *>(back))
      Press(home);
    co_await Pause(SettleMs);
  }

  TTask ExplorerSearch(QPointer<QWidget> explorer) {
    co_await ExplorerPage("Restore explorer page Search", explorer, "tbtnSearch", "tsSearchFile",
                          "tbtnRecycle");
    // The back button of the search page is its own.
    if (!explorer)
      co_return;
    // The search page was left at the end of ExplorerPage, so it is opened again, this time to run
    // a search.
    Press(explorer->findChild<QAction *>("tbtnSearch"));
    co_await Pause(SettleMs);
    if (auto *name = explorer->findChild<QComboBox *>("cbbSearchName"))
      name->setEditText("picture");
    if (QPushButton *search = Button(explorer, "btnSearch")) {
      Press(search);
      QPointer<QTreeView> found = explorer->findChild<QTreeView *>("vstSearchFile");
      // Rows in the result list are the sign of success. They may come in over time, so a further
      // pause precedes the picture.
      if (co_await Wait([&found] { return found && found->model() && found->model()->rowCount() > 0; })) {
        co_await Pause(SettleMs);
        Shot("Restore explorer search results", explorer);
        Say("done: Search (restore explorer)");
      } else {
        Fail("Search (restore explorer)", "nothing found");
      }
    }
    if (QAction *home = explorer ? explorer->findChild<QAction *>("tbtnSearchSearch") : nullptr)
      Press(home);
    co_await Pause(SettleMs);
  }

  TTask HistoryCommands() {
    co_await GoTo("tbtnRestorePage", RestorePage);
    // The row for the first history job comes from RestoreJob; with an empty history nothing is
    // selected and the commands below report themselves as they are.
    QPointer<QTreeView> tree = DownTree();
    if (tree && tree->model() && tree->model()->rowCount() > 0)
      Focus(tree, tree->model()->index(0, 0));
    co_await Pause(SettleMs);
    Shot("page Restore history job selected", MainWindow());
    DumpStates("history job selected");
    co_await Url("Explorer (History)", Act("tbtnRestoreDownExplorer"));
    co_await Url("Run (History)", Act("tbtnRestoreDownRun"));
    // Both confirmations here are refused where the box has a No or Cancel button, because the
    // record is still needed for running the job again.
    if (QAction *remove = Act("tbtnRestoreDownRemove"); Usable(remove, "Remove this job"))
      co_await Visit("Remove this job confirmation", [remove] { remove->trigger(); },
                     [] { return Box("Are you sure to remove?"); });
    if (QAction *clear = Act("tbtnRestoreDownClear"); Usable(clear, "clear success records"))
      co_await Visit("clear success records confirmation", [clear] { clear->trigger(); },
                     [] { return Box("Are you sure to clear all success records?"); });
    co_await VisitCommand("Speed (restore)", "tbtnRestoreSpeed", "frmRestoreSpeedLimit");
    Usable(Act("tbtnRestoreStop"), "Stop Restore");
    Usable(Act("tbtnRestoreStart"), "Start Restore");
    // Again: the files are there now, so the restore asks before it
    // replaces them.
    if (tree && tree->model() && tree->model()->rowCount() > 0)
      Focus(tree, tree->model()->index(0, 0));
    co_await Pause(SettleMs);
    if (QAction *again = Act("tbtnRestoreDownAgain"); Usable(again, "Run this job again")) {
      Press(again);
      // Files that differ from their copies would be asked about first.
      if (co_await Wait([] { return Top("frmUserConfirm") != nullptr; }, 5000)) {
        QPointer<QWidget> confirm = Top("frmUserConfirm");
        co_await Pause(SettleMs);
        Shot("Restore Confirm (again)", confirm);
        Say("opened: Restore Confirm (again) | " + Plain(confirm->windowTitle()));
        co_await Close("Restore Confirm (again)", confirm);
      } else {
        Say("done: Run this job again (nothing to ask: the files are the same)");
      }
    }
  }

  // ---- the Mobile and Storage pages ----

  TTask MobileAndStorage() {
    co_await GoTo("tbtnMobileBox", MobilePage);
    co_await Pause(SettleMs);
    if (QAction *file = Act("tbtnShareMobileFile"); Usable(file, "Share File"))
      co_await VisitModal("Share File chooser", [file] { file->trigger(); }, MainWindow());
    // The main window is passed as the one to exclude; a chooser is recognised by being another
    // window than this.
    if (QAction *folder = Act("tbtnShareMobileFolder"); Usable(folder, "Share Folder"))
      co_await VisitModal("Share Folder chooser", [folder] { folder->trigger(); }, MainWindow());
    Usable(Act("tbtnRemoveMobile"), "Remove (Mobile page)");
    co_await ContextMenu("context menu Mobile", "PmtbMobileBox", "vstMobileBox");

    co_await GoTo("tbtnStorage", StoragePage);
    co_await Pause(SettleMs);
    QPointer<QTreeView> tree = InMain<QTreeView>("vstStorage");
    // The first row below "Backups stored on My Computer".
    if (co_await Wait([&tree] {
          return tree && tree->model() && tree->model()->rowCount(tree->model()->index(0, 0)) > 0;
        }))
      Focus(tree, tree->model()->index(0, 0, tree->model()->index(0, 0)));
    co_await Pause(SettleMs);
    Shot("page Storage row selected", MainWindow());
    co_await Url("Explorer (Storage page)", Act("tbtnStorageExplorer"));
    co_await ContextMenu("context menu Storage", "PmtbStorage", "vstStorage");
    co_await GoTo("tbtnBackupPage", BackupPage);
  }

  // The window's close box: to the tray, or without one the question.
  TTask CloseWindow() {
    QPointer<QWidget> main = MainWindow();
    // The tray menu's existence decides which behaviour to expect. With it the window must vanish
    // on closing and come back through the menu; without it a message box appears and the window
    // is minimized.
    if (QMenu *tray = InMain<QMenu>("pmTrayIcon")) {
      // The posted action refers to a local of this step. That holds because the step is suspended
      // in the wait below until the window has reacted or the time is up.
      Post([&main] { main->close(); });
      if (co_await Wait([&main] { return !main->isVisible(); }))
        Say("done: window hidden to the tray");
      else
        Fail("close box", "the window stays");
      co_await Menu("tray menu", tray, nullptr);
      co_await Command("tray Restore", Act("miShow1"), [&main] { return main->isVisible(); });
      co_return;
    }
    co_await Visit("close question", [&main] { main->close(); },
                   [] { return Box("There is no system tray"); });
    // Closing the box is expected to minimize the window instead of ending the program. It is then
    // restored from here, so that the last exit starts from a visible window.
    if (co_await Wait([&main] { return main->isMinimized(); }))
      Say("done: window minimized");
    else
      Fail("close question", "the window was not minimized");
    main->showNormal();
    co_await Wait([&main] { return main->isVisible() && !main->isMinimized(); });
    co_await Pause(SettleMs);
  }

  const QString ShotDir, Source, Target;
  const bool IsScreenShots, IsSeed;
  std::unique_ptr<QMimeData> Dropped;
  QElapsedTimer Clock;
  QTimer Timer, Watchdog;
  // The time on Clock at which the running step was resumed, or -1 between steps. Tick sets it and
  // Watch reads it, also from inside a nested event loop.
  qint64 StepSince = -1;
  TWaiting Waiting;
  bool IsStarted = false;
  int ShotCount = 0;
  int UrlCount = 0;
  QString LastUrl;
  // Declared last on purpose of order: it is created after, and destroyed before, the members that
  // the steps use through `this`. Its frame is built suspended and runs from the first tick on.
  TTask Main = Walk();
};

class TWalkDriverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "WalkDriver.json")
public:
  QObject *create(const QString &key, const QString &) override {
    // The key is compared without regard to case. For any other key the result is null and no
    // walker is created.
    return key.toLower() == "vaultmoorwalkdriver" ? new TWalker : nullptr;
  }
};

} // namespace

#include "WalkDriver.moc"
