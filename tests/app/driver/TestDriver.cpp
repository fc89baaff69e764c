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

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

// The view models' key role (TViewModelAdapter::KeyRole).
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int TickMs = 50;
constexpr int MaxTicks = 1200;

void Say(const QString &text) {
  std::fprintf(stderr, "driver%s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

class TDriver : public QObject {
public:
  TDriver() : Task(QString::fromLocal8Bit(qgetenv("VAULTMOOR_TEST_DRIVE"))) {
    if (Task == "confirm" || Task == "confirm:ok")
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

class TTestDriverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "TestDriver.json")
public:
  QObject *create(const QString &key, const QString &) override {
    return key.toLower() == "vaultmoortestdriver" ? new TDriver : nullptr;
  }
};

} // namespace

#include "TestDriver.moc"
