// A Qt generic plugin that tests load into the real program
// (QT_QPA_GENERIC_PLUGINS=vaultmoortestdriver) to use its window as a user
// would, offscreen. It knows the window only by its widgets' object names
// and reports on standard error with lines starting "driver".
//
// VAULTMOOR_TEST_DRIVE says what to do once the backup tree shows a
// destination:
//   add:<path>  drop the path on the window and press OK in the dialog
//               that opens ("driver: job added");
//   list        one line "driver row: <key>" per row of the backup tree,
//               then "driver: listed".
// or, once the main window's "Settings" button can be used:
//   connect:<address>:<port>  open Settings, choose "a Computer" with that
//               address and port and press OK ("driver: settings
//               applied"), then open "Network Status" and report its
//               computer rows whenever they change ("driver status: <name>
//               <status>" per row, then "driver: status listed"), until the
//               program ends;
// or, whatever the backup tree shows, once "Restore Confirm" is up:
//   confirm     "driver: confirm shown: <rows>" and the question is left
//               waiting;
//   confirm:ok  the same line, then OK is pressed ("driver: confirm
//               answered").
//
// VAULTMOOR_TEST_DRIVE_INBOX names a file to which the test appends
// commands, one a line, fields separated by tabs; they run one after
// another, each waiting (at most a minute) for what it acts on, and end
// with "driver: done <n>" or "driver: failed <n>: <why>", <n> counting
// the commands from 1:
//   watch <window> <view>     report the rows of a tree whenever they
//               change ("driver tree <view>: <row>" per row, a ">" for
//               each level below the top, the columns separated by
//               " | " and the row's key in braces after them, then
//               "driver tree <view> listed"), until
//               "unwatch <view>";
//   trigger <window> <action> an enabled action of the window is
//               triggered (queued, so that a dialog it opens runs its own
//               loop while this one goes on);
//   click <window> <button>   the same for an enabled push button;
//   text <window> <field> <text>  typed into a line edit or an editable
//               combo box;
//   select <window> <view> <name>...  the row reached by these first
//               column texts from the top becomes the current row, each
//               row on the way opened (and its rows waited for);
//   check <window> <view> <name>...  the same row is ticked;
//   windows     "driver window: <name> | <title>" for every window shown;
//   bar <window> <toolbar>  "driver bar <toolbar>: <action> shown |
//               <caption>", with "hidden" (only behind the bar's "»") or
//               "off" (not shown at all) in place of "shown", for every
//               named action of a tool bar, then "driver bar <toolbar>
//               listed";
//   preview     the preview window is reported whenever it changes
//               ("driver preview path: ", "page: ", "status: ", "text: "
//               per line, "zip: " per entry, "picture: <width>x<height>
//               #rrggbb" with the colour at its centre, then "driver
//               preview listed").

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QGenericPlugin>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>

namespace {

// The view models' key role (TViewModelAdapter::KeyRole).
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int TickMs = 50;
constexpr int MaxTicks = 1200;

void Say(const QString &text) {
  std::fprintf(stderr, "driver%s\n", text.toUtf8().constData());
  std::fflush(stderr);
}

class TDriver : public QObject {
public:
  TDriver() : Task(QString::fromLocal8Bit(qgetenv("VAULTMOOR_TEST_DRIVE"))) {
    if (Task.isEmpty())
      Step = TStep::Done;
    else if (Task == "confirm" || Task == "confirm:ok")
      Step = TStep::WaitForConfirm;
    else if (Task.startsWith("connect:"))
      Step = TStep::WaitForSettingsButton;
    connect(&Timer, &QTimer::timeout, this, [this] { Tick(); });
    Timer.start(TickMs);
  }

private:
  enum class TStep {
    WaitForTree,
    WaitForDialog,
    WaitForDialogToClose,
    WaitForConfirm,
    WaitForSettingsButton,
    WaitForSettings,
    WatchStatus,
    Done
  };

  static QWidget *TopLevel(const char *name) {
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (widget->objectName() == name)
        return widget;
    return nullptr;
  }

  // "connect:<address>:<port>", split at the last ":".
  void FillConnection(QWidget *settings) {
    const QString target = Task.mid(8);
    const int colon = target.lastIndexOf(':');
    auto *mode = settings->findChild<QComboBox *>("cbbNetworkMode");
    auto *address = settings->findChild<QComboBox *>("cbbConnToPc");
    auto *port = settings->findChild<QLineEdit *>("edtConnToPcPort");
    auto *ok = settings->findChild<QPushButton *>("btnOK");
    if (!mode || !address || !address->lineEdit() || !port || !ok || colon < 0) {
      Say(": settings window without its connection controls");
      Finish();
      return;
    }
    // As a user does it: the signals of choosing and typing.
    mode->setCurrentIndex(2);
    emit mode->activated(2);
    address->lineEdit()->setText(target.left(colon));
    emit address->lineEdit()->textEdited(target.left(colon));
    port->setText(target.mid(colon + 1));
    emit port->textEdited(target.mid(colon + 1));
    ok->click();
    Say(settings->isVisible() ? ": settings refused" : ": settings applied");
  }

  void ListStatus() {
    QWidget *status = TopLevel("frmNeworkStatus");
    auto *tree = status ? status->findChild<QTreeView *>("vstNetworkStatus") : nullptr;
    if (!tree || !tree->model())
      return;
    QAbstractItemModel *model = tree->model();
    const int statusColumn = model->columnCount() - 1;
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
      rows << model->index(row, 0).data().toString() + " " +
                  model->index(row, statusColumn).data().toString();
    if (rows == LastStatus)
      return;
    LastStatus = rows;
    for (const QString &row : rows)
      Say(" status: " + row);
    Say(": status listed");
  }

  QTreeView *BackupTree() const {
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (widget->objectName() == "Tarnwhisk")
        return widget->findChild<QTreeView *>("VstBackup");
    return nullptr;
  }

  int CountRows(QAbstractItemModel *model, const QModelIndex &parent) {
    int count = model->rowCount(parent);
    for (int row = 0; row < model->rowCount(parent); ++row)
      count += CountRows(model, model->index(row, 0, parent));
    return count;
  }

  void ListRows(QAbstractItemModel *model, const QModelIndex &parent) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
      QModelIndex index = model->index(row, 0, parent);
      Say(" row: " + index.data(KeyRole).toString());
      ListRows(model, index);
    }
  }

  void Tick() {
    if (Step == TStep::WatchStatus) {
      ListStatus();
      return;
    }
    if (++Ticks > MaxTicks) {
      Say(": gave up");
      Finish();
      return;
    }
    switch (Step) {
    case TStep::WaitForTree: {
      QTreeView *tree = BackupTree();
      if (!tree || !tree->model() || tree->model()->rowCount() == 0)
        return;
      if (Task == "list") {
        // The tree fills in slices: it is listed once it has stood still
        // for a few ticks.
        const int count = CountRows(tree->model(), QModelIndex());
        StillTicks = count == LastCount ? StillTicks + 1 : 0;
        LastCount = count;
        if (StillTicks < 4)
          return;
        ListRows(tree->model(), QModelIndex());
        Say(": listed");
        Finish();
      } else if (Task.startsWith("add:")) {
        Drop(tree->window(), Task.mid(4));
        Step = TStep::WaitForDialog;
      } else {
        Say(": unknown task " + Task);
        Finish();
      }
      return;
    }
    case TStep::WaitForDialog: {
      QWidget *modal = QApplication::activeModalWidget();
      if (!modal)
        return;
      auto *ok = modal->findChild<QPushButton *>("btnOK");
      if (modal->objectName() != "frmSelectBackupItem" || !ok) {
        Say(": unexpected window " + modal->windowTitle());
        Finish();
        return;
      }
      ok->click();
      Step = TStep::WaitForDialogToClose;
      return;
    }
    case TStep::WaitForDialogToClose:
      if (QWidget *modal = QApplication::activeModalWidget()) {
        Say(": unexpected window " + modal->windowTitle());
        Finish();
        return;
      }
      Say(": job added");
      Finish();
      return;
    case TStep::WaitForConfirm: {
      QWidget *modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible() || modal->objectName() != "frmUserConfirm")
        return;
      auto *rows = modal->findChild<QTreeView *>("lvConfirm");
      Say(": confirm shown: " +
          QString::number(rows && rows->model() ? rows->model()->rowCount() : -1));
      if (Task == "confirm:ok") {
        if (auto *ok = modal->findChild<QPushButton *>("btnOK")) {
          ok->click();
          Say(": confirm answered");
        }
      }
      Finish();
      return;
    }
    case TStep::WaitForSettingsButton: {
      QWidget *main = TopLevel("Tarnwhisk");
      auto *settings = main ? main->findChild<QAction *>("tbtnSettings") : nullptr;
      if (!settings || !settings->isEnabled())
        return;
      settings->trigger();
      Step = TStep::WaitForSettings;
      return;
    }
    case TStep::WaitForSettings: {
      QWidget *settings = TopLevel("frmSetting");
      if (!settings || !settings->isVisible())
        return;
      FillConnection(settings);
      if (Step == TStep::Done)
        return;
      QWidget *main = TopLevel("Tarnwhisk");
      if (auto *status = main ? main->findChild<QAction *>("NetworkStatus2") : nullptr)
        status->trigger();
      Step = TStep::WatchStatus;
      return;
    }
    case TStep::WatchStatus:
    case TStep::Done:
      return;
    }
  }

  void Drop(QWidget *window, const QString &path) {
    Mime = std::make_unique<QMimeData>();
    Mime->setUrls({QUrl::fromLocalFile(path)});
    // A drop reaches only the widget that took the drag when it entered.
    // Posted: the dialog the drop opens runs its own loop, in which this
    // timer goes on ticking.
    QCoreApplication::postEvent(window, new QDragEnterEvent(QPoint(1, 1), Qt::CopyAction,
                                                            Mime.get(), Qt::LeftButton,
                                                            Qt::NoModifier));
    QCoreApplication::postEvent(window, new QDropEvent(QPointF(1, 1), Qt::CopyAction, Mime.get(),
                                                       Qt::LeftButton, Qt::NoModifier));
  }

  void Finish() {
    Step = TStep::Done;
    Timer.stop();
  }

  const QString Task;
  QTimer Timer;
  TStep Step = TStep::WaitForTree;
  int Ticks = 0;
  int LastCount = -1;
  int StillTicks = 0;
  QStringList LastStatus;
  std::unique_ptr<QMimeData> Mime;
};


// The commands of VAULTMOOR_TEST_DRIVE_INBOX.
class TInbox : public QObject {
public:
  explicit TInbox(QString path) : Path(std::move(path)) {
    connect(&Timer, &QTimer::timeout, this, [this] { Tick(); });
    Timer.start(TickMs);
  }

private:
  enum class TResult { Waiting, Done, Failed };

  static QWidget *Window(const QString &name) {
    QWidget *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (widget->objectName() == name && (!found || widget->isVisible()))
        found = widget;
    return found;
  }

  template <class T> static T *Child(const QString &window, const QString &name) {
    QWidget *top = Window(window);
    return top ? top->findChild<T *>(name) : nullptr;
  }

  // New whole lines of the inbox.
  void ReadInbox() {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(Offset))
      return;
    const QByteArray more = file.readAll();
    const qsizetype end = more.lastIndexOf('\n');
    if (end < 0)
      return;
    Offset += end + 1;
    for (const QByteArray &line : more.left(end).split('\n'))
      if (!line.isEmpty())
        Queue.push_back(QString::fromUtf8(line).split('\t'));
  }

  void Tick() {
    ReadInbox();
    for (auto &[name, watch] : Watches)
      ReportTree(name, watch);
    if (IsPreviewWatched)
      ReportPreview();
    if (Queue.empty())
      return;
    const QStringList &command = Queue.front();
    QString why;
    TResult result = TResult::Failed;
    try {
      result = Run(command, why);
    } catch (const std::exception &error) {
      why = error.what();
    }
    if (result == TResult::Waiting && ++Ticks > MaxTicks) {
      result = TResult::Failed;
      why = "gave up waiting" + (why.isEmpty() ? QString() : ": " + why);
    }
    if (result == TResult::Waiting)
      return;
    ++Count;
    Say(result == TResult::Done ? ": done " + QString::number(Count)
                                : ": failed " + QString::number(Count) + ": " + why);
    Queue.pop_front();
    Ticks = 0;
  }

  TResult Run(const QStringList &c, QString &why) {
    const QString &verb = c.value(0);
    if (verb == "watch" && c.size() == 3) {
      Watches[c[2]] = {c[1], {}};
      return TResult::Done;
    }
    if (verb == "unwatch" && c.size() == 2) {
      Watches.erase(c[1]);
      return TResult::Done;
    }
    if (verb == "preview" && c.size() == 1) {
      IsPreviewWatched = true;
      LastPreview.clear();
      return TResult::Done;
    }
    if (verb == "windows" && c.size() == 1) {
      for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
          Say(" window: " + widget->objectName() + " | " + widget->windowTitle());
      return TResult::Done;
    }
    if (verb == "bar" && c.size() == 3) {
      auto *bar = Child<QToolBar>(c[1], c[2]);
      if (!bar || !bar->isVisible()) {
        why = "no tool bar";
        return TResult::Waiting;
      }
      for (QAction *action : bar->actions()) {
        if (action->objectName().isEmpty() || action->isSeparator())
          continue;
        const QWidget *widget = bar->widgetForAction(action);
        const char *place = !action->isVisible()            ? " off"
                            : widget && widget->isVisible() ? " shown"
                                                            : " hidden";
        Say(" bar " + c[2] + ": " + action->objectName() + place + " | " + action->text());
      }
      Say(" bar " + c[2] + " listed");
      return TResult::Done;
    }
    if (verb == "trigger" && c.size() == 3) {
      auto *action = Child<QAction>(c[1], c[2]);
      if (!action || !action->isEnabled()) {
        why = action ? "disabled" : "not found";
        return TResult::Waiting;
      }
      QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
      return TResult::Done;
    }
    if (verb == "click" && c.size() == 3) {
      auto *button = Child<QPushButton>(c[1], c[2]);
      if (!button || !button->isEnabled() || !button->isVisible()) {
        why = button ? "disabled" : "not found";
        return TResult::Waiting;
      }
      QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
      return TResult::Done;
    }
    if (verb == "text" && c.size() == 4) {
      QLineEdit *edit = Child<QLineEdit>(c[1], c[2]);
      if (!edit)
        if (auto *combo = Child<QComboBox>(c[1], c[2]))
          edit = combo->lineEdit();
      if (!edit || !edit->isVisible()) {
        why = "not found";
        return TResult::Waiting;
      }
      edit->setText(c[3]);
      emit edit->textEdited(c[3]);
      return TResult::Done;
    }
    if ((verb == "select" || verb == "check") && c.size() >= 4) {
      auto *view = Child<QTreeView>(c[1], c[2]);
      if (!view || !view->model() || !view->isVisible()) {
        why = "no view";
        return TResult::Waiting;
      }
      const QModelIndex row = Reach(*view, c.mid(3), why);
      if (!row.isValid())
        return TResult::Waiting;
      if (verb == "check") {
        if (!(view->model()->flags(row) & Qt::ItemIsUserCheckable)) {
          why = "not checkable";
          return TResult::Failed;
        }
        view->model()->setData(row, Qt::Checked, Qt::CheckStateRole);
      } else {
        view->setCurrentIndex(row);
        view->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
        view->scrollTo(row);
      }
      return TResult::Done;
    }
    why = "unknown command " + c.join(' ');
    return TResult::Failed;
  }

  // The row that these first-column texts name from the top, opening
  // every row on the way; invalid while a row is not there yet.
  static QModelIndex Reach(QTreeView &view, const QStringList &names, QString &why) {
    QAbstractItemModel *model = view.model();
    QModelIndex parent;
    for (const QString &name : names) {
      if (parent.isValid() && !view.isExpanded(parent))
        view.expand(parent);
      QModelIndex found;
      for (int row = 0; row < model->rowCount(parent) && !found.isValid(); ++row)
        if (model->index(row, 0, parent).data().toString() == name)
          found = model->index(row, 0, parent);
      if (!found.isValid()) {
        why = "no row " + name;
        return {};
      }
      parent = found;
    }
    return parent;
  }

  static void TreeRows(QAbstractItemModel *model, const QModelIndex &parent, const QString &depth,
                       QStringList &rows) {
    for (int row = 0; row < model->rowCount(parent) && rows.size() < MaxRows; ++row) {
      QStringList columns;
      for (int column = 0; column < model->columnCount(parent); ++column)
        columns << model->index(row, column, parent).data().toString();
      const QString key = model->index(row, 0, parent).data(KeyRole).toString();
      rows << depth + columns.join(" | ") + (key.isEmpty() ? QString() : " {" + key + "}");
      TreeRows(model, model->index(row, 0, parent), depth + ">", rows);
    }
  }

  struct TWatch {
    QString Window;
    QStringList Last;
  };

  void ReportTree(const QString &name, TWatch &watch) {
    auto *view = Child<QTreeView>(watch.Window, name);
    if (!view || !view->model())
      return;
    QStringList rows;
    TreeRows(view->model(), QModelIndex(), QString(), rows);
    if (rows == watch.Last)
      return;
    watch.Last = rows;
    for (const QString &row : rows)
      Say(" tree " + name + ": " + row);
    Say(" tree " + name + " listed");
  }

  void ReportPreview() {
    QWidget *window = Window("frmPreView");
    if (!window || !window->isVisible())
      return;
    QStringList lines;
    if (auto *path = window->findChild<QLineEdit *>("edtPreviewPath"))
      lines << "path: " + path->text();
    auto *pages = window->findChild<QStackedWidget *>("PcMain");
    QWidget *page = pages ? pages->currentWidget() : nullptr;
    lines << "page: " + (page ? page->objectName() : QString());
    auto *status = window->findChild<QLabel *>("lbStatus");
    auto *statusPanel = window->findChild<QWidget *>("plStatus");
    if (status && statusPanel && statusPanel->isVisible())
      lines << "status: " + status->text();
    if (page && page->objectName() == "tsText")
      if (auto *memo = page->findChild<QPlainTextEdit *>("mmoPreview"))
        for (const QString &line : memo->toPlainText().split('\n').mid(0, MaxRows))
          lines << "text: " + line;
    if (auto *zip = qobject_cast<QTreeWidget *>(page))
      for (int row = 0; row < zip->topLevelItemCount() && row < MaxRows; ++row)
        lines << "zip: " + zip->topLevelItem(row)->text(0) + " | " +
                     zip->topLevelItem(row)->text(1);
    if (page && page->objectName() == "ilPicture") {
      const QImage shot = page->grab().toImage();
      if (!shot.isNull())
        lines << "picture: " + QString::number(shot.width()) + "x" +
                     QString::number(shot.height()) + " " +
                     shot.pixelColor(shot.width() / 2, shot.height() / 2).name();
    }
    if (lines == LastPreview)
      return;
    LastPreview = lines;
    for (const QString &line : lines)
      Say(" preview " + line);
    Say(" preview listed");
  }

  static constexpr int MaxRows = 500;
  const QString Path;
  qint64 Offset = 0;
  QTimer Timer;
  std::deque<QStringList> Queue;
  int Count = 0;
  int Ticks = 0;
  std::map<QString, TWatch> Watches;
  bool IsPreviewWatched = false;
  QStringList LastPreview;
};

class TTestDriverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "TestDriver.json")
public:
  QObject *create(const QString &key, const QString &) override {
    if (key.toLower() != "vaultmoortestdriver")
      return nullptr;
    auto *driver = new TDriver;
    if (const QString inbox = QString::fromLocal8Bit(qgetenv("VAULTMOOR_TEST_DRIVE_INBOX"));
        !inbox.isEmpty())
      (new TInbox(inbox))->setParent(driver);
    return driver;
  }
};

} // namespace

#include "TestDriver.moc"
