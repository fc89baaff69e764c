/*
 * Helpers that windows and dialogs share: menus that mirror a tool bar, window size and focus,
 * opening files and web pages, folder choosers, dropped files, and control values kept in an ini
 * file. A mirrored menu is built once and brought up to date each time it opens, with the tags on
 * the tool bar's actions steering both steps. Files, folders and pages are opened through two
 * replaceable functions, and the OrWarn variants add a message on failure. The ini helpers use a
 * control's object name as its key, so saving and loading must see the same names.
 */
#include "foundation/ui/FormUtil.h"

#include "foundation/MyFileUtil.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyIniFile.h"
#include "foundation/ui/MyMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolTip>

namespace vm {

// ---- tool-bar menus ----

int FormUtil::getTag(const QAction *Action) {
  // An action that was never tagged reads as 0, the same as one tagged 0.
  QVariant tag = Action->property(TagProperty);
  return tag.isValid() ? tag.toInt() : 0;
}

void FormUtil::SetTag(QAction *Action, int Tag) { Action->setProperty(TagProperty, Tag); }

QString FormUtil::getHintText(const QString &Hint) {
  // Only the words after the first are lowered: "Open File Folder" becomes "Open file folder".
  // Double spaces survive, because split keeps the empty parts and join puts the spaces back.
  QStringList words = Hint.split(' ');
  if (words.size() <= 1)
    return Hint;
  for (qsizetype i = 1; i < words.size(); ++i)
    words[i] = words[i].toLower();
  return words.join(' ');
}

namespace {

QString CaptionOf(const QAction *button) {
  return button->text().isEmpty() ? button->toolTip() : button->text();
}

} // namespace

QMenu *FormUtil::getPopMenu(QToolBar *tb) {
  auto *pm = new QMenu(tb->parentWidget());
  pm->setObjectName("Pm" + tb->objectName());
  return getPopMenu(tb, pm);
}

// Builds one menu item for each button not tagged -1, in tool-bar order. PmPopup later pairs items
// and buttons by position alone, so pm must be empty on entry and nothing may be inserted among
// its items afterwards.
QMenu *FormUtil::getPopMenu(QToolBar *tb, QMenu *pm) {
  // As a child of pm, the mapping is what PmPopup finds to get from the menu back to its tool bar.
  new TTbMapping(pm, tb);
  QObject::connect(pm, &QMenu::aboutToShow, pm, [pm] { PmPopup(pm); });
  for (QAction *button : tb->actions()) {
    if (!button->toolTip().isEmpty())
      button->setToolTip(getHintText(button->toolTip()));
    if (getTag(button) == -1)
      continue;
    if (button->isSeparator()) {
      // Separators take a place in the menu too, which keeps the positions in step with the tool
      // bar.
      pm->addSeparator();
      continue;
    }
    QAction *item = pm->addAction(button->icon(), CaptionOf(button));
    // The menu can outlive a button, so the button is held by a QPointer and checked before use.
    QObject::connect(item, &QAction::triggered, button, [button = QPointer<QAction>(button)] {
      if (button && button->isEnabled())
        button->trigger();
    });
  }
  return pm;
}

// Brings the menu in line with its tool bar just before it shows: items of disabled buttons are
// hidden, and buttons tagged 1 pass on their present icon and caption.
void FormUtil::PmPopup(QMenu *pm) {
  auto *mapping = pm->findChild<TTbMapping *>(QString(), Qt::FindDirectChildrenOnly);
  if (!mapping || !mapping->tb)
    return;
  QList<QAction *> items = pm->actions();
  qsizetype next = 0;
  for (QAction *button : mapping->tb->actions()) {
    // Must skip the same buttons as getPopMenu did. Were a tag changed to or from -1 after the
    // menu was built, each later item would be paired with the wrong button.
    if (getTag(button) == -1)
      continue;
    // Buttons added at the end of the tool bar after the menu was built have no item.
    if (next >= items.size())
      break;
    QAction *item = items[next++];
    item->setVisible(button->isEnabled());
    if (getTag(button) == 1) {
      item->setIcon(button->icon());
      item->setText(CaptionOf(button));
    }
  }
}

void FormUtil::FitToScreen(QWidget *Form) {
  QScreen *screen = Form->screen();
  if (!screen)
    return;
  // A usual title bar and border, while the window's own are not known.
  QMargins frame(8, 40, 8, 8);
  // Frame and client geometry differ by the real title bar and borders, which the window system
  // supplies only once the window is shown.
  if (Form->isVisible()) {
    QRect outer = Form->frameGeometry(), inner = Form->geometry();
    frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                     outer.right() - inner.right(), outer.bottom() - inner.bottom());
  }
  // resize() sets the size without the frame, so the frame comes off the room first: 1920 x 1080
  // with the assumed margins leaves 1904 x 1032.
  QSize room = screen->availableGeometry().size().shrunkBy(frame);
  // The minimum size is applied last and so wins, even on a screen too small for it.
  QSize size = Form->size().boundedTo(room).expandedTo(Form->minimumSize());
  if (size != Form->size())
    Form->resize(size);
}

// Builds an icon whose disabled look is the normal picture at 30 percent opacity instead of the
// style's own disabled look. Sizes for which the icon gives no pixmap are left out, and if none is
// left the icon comes back unchanged.
QIcon FormUtil::getFadedWhenDisabled(const QIcon &Icon) {
  constexpr qreal Opacity = 0.3;
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  QIcon faded;
  for (int side : {16, 24, 32, 48}) {
    QPixmap normal = Icon.pixmap(QSize(side, side), ratio);
    if (normal.isNull())
      continue;
    QPixmap disabled(normal.size());
    // Both pixmaps need the same ratio, or the picture would be drawn at the wrong scale on
    // high-density screens.
    disabled.setDevicePixelRatio(normal.devicePixelRatio());
    // A new pixmap has undefined contents, so it is cleared before anything is blended onto it.
    disabled.fill(Qt::transparent);
    QPainter painter(&disabled);
    painter.setOpacity(Opacity);
    painter.drawPixmap(0, 0, normal);
    painter.end();
    faded.addPixmap(normal, QIcon::Normal);
    faded.addPixmap(disabled, QIcon::Disabled);
  }
  return faded.isNull() ? Icon : faded;
}

void FormUtil::BindEseClose(QWidget *frm) {
  auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), frm);
  QObject::connect(esc, &QShortcut::activated, frm, &QWidget::close);
}

bool FormUtil::ForceForegroundWindow(QWidget *hwnd) {
  if (!hwnd)
    return false;
  // Only the minimized flag is removed, so a maximized window comes back maximized.
  if (hwnd->isMinimized())
    hwnd->setWindowState(hwnd->windowState() & ~Qt::WindowMinimized);
  if (!hwnd->isVisible())
    hwnd->show();
  hwnd->raise();
  hwnd->activateWindow();
  // The window system may grant activation later or refuse it, so false here does not mean the
  // window will stay inactive.
  return hwnd->isActiveWindow();
}

QToolBar *FormUtil::NewToolBar(QWidget *Parent, const char *Name, int Height) {
  auto *tb = new QToolBar(Parent);
  tb->setObjectName(Name);
  // A height of zero or less leaves the height to the layout.
  if (Height > 0)
    tb->setFixedHeight(Height);
  tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tb->setIconSize(QSize(16, 16));
  return tb;
}

QPushButton *FormUtil::NewButton(QWidget *Parent, const char *Name, const char *Caption) {
  auto *button = new QPushButton(Caption, Parent);
  button->setObjectName(Name);
  // In a dialog, push buttons are auto-default and could answer the Enter key; this one does so
  // only if made the default explicitly.
  button->setAutoDefault(false);
  return button;
}

void FormUtil::CentreButtons(QWidget *Panel, std::initializer_list<QWidget *> Buttons) {
  // The row becomes the panel's own layout, so the panel must not have one already. Equal
  // stretches on both sides keep the buttons in the middle.
  auto *row = new QHBoxLayout(Panel);
  row->addStretch();
  for (QWidget *button : Buttons)
    row->addWidget(button);
  row->addStretch();
}

QHBoxLayout *FormUtil::RightButtons(std::initializer_list<QWidget *> Buttons) {
  // Made without a parent: the caller has to add the row to a layout or widget, which then owns
  // it.
  auto *row = new QHBoxLayout;
  row->addStretch();
  for (QWidget *button : Buttons)
    row->addWidget(button);
  return row;
}

void FormUtil::SetFocuse(QWidget *c) {
  if (c && c->isVisible() && c->isEnabled())
    c->setFocus();
}

// Returns whether the key was Delete, Return or Enter, not whether a button was triggered: with a
// null or disabled button it still returns true.
bool MyKeyBorad::CheckDeleteAndEnter(QAction *tbtnDel, QAction *tbtnEnter, int Key) {
  QAction *button = nullptr;
  if (Key == Qt::Key_Delete)
    button = tbtnDel;
  else if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
    button = tbtnEnter;
  else
    return false;
  MyButton::Click(button);
  return true;
}

void MyButton::Click(QAction *tbtn) {
  if (tbtn && tbtn->isEnabled())
    tbtn->trigger();
}

void MyHintUtil::RefreshHint() {
  QPoint at = QCursor::pos();
  QWidget *under = QApplication::widgetAt(at);
  // No widget is found when the pointer is outside this application's windows.
  if (!under || under->toolTip().isEmpty())
    return;
  QToolTip::showText(at, under->toolTip(), under);
}

// ---- opening files, folders and web pages ----

namespace {

bool DesktopOpenUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

// The file manager's own interface selects the file in its folder. It is
// asked only when it runs or can be started; the call is not waited for.
bool DesktopShowItem(const QString &filePath) {
  const QString service = "org.freedesktop.FileManager1";
  QDBusConnection bus = QDBusConnection::sessionBus();
  bool reachable = false;
  if (bus.isConnected() && bus.interface()) {
    // A service that is not running but can be started by the bus counts as reachable, since the
    // call itself starts it.
    reachable = bus.interface()->isServiceRegistered(service).value() ||
                bus.interface()->activatableServiceNames().value().contains(service);
  }
  // Without such a service the containing folder is opened, with the file not selected.
  if (!reachable)
    return DesktopOpenUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
  QDBusMessage call = QDBusMessage::createMethodCall(service, "/org/freedesktop/FileManager1",
                                                     service, "ShowItems");
  // ShowItems takes a list of URIs and a start-up id; both must be passed for the signature to
  // match.
  call << QStringList{QUrl::fromLocalFile(filePath).toString()} << QString();
  // True means the message was queued, not that the file manager showed the file.
  return bus.send(call);
}

MyExplore::TOpenUrl &UrlOpener() {
  static MyExplore::TOpenUrl opener = DesktopOpenUrl;
  return opener;
}

MyExplore::TShowItem &ItemShower() {
  static MyExplore::TShowItem shower = DesktopShowItem;
  return shower;
}

} // namespace

void MyExplore::SetOpeners(TOpenUrl OpenUrl, TShowItem ShowItem) {
  // An empty function brings the desktop's own one back, so the stored openers stay callable and
  // OpenUrl and ShowItem need no check.
  UrlOpener() = OpenUrl ? std::move(OpenUrl) : TOpenUrl(DesktopOpenUrl);
  ItemShower() = ShowItem ? std::move(ShowItem) : TShowItem(DesktopShowItem);
}

bool MyExplore::OpenUrl(const QUrl &Url) { return UrlOpener()(Url); }

bool MyExplore::ShowItem(const QString &FilePath) { return ItemShower()(FilePath); }

bool MyExplore::OpenFile(const std::string &FilePath) {
  QFileInfo info(QString::fromStdString(FilePath));
  // The path is tested by itself as well; folders and missing files are turned down before the
  // desktop is asked.
  if (FilePath.empty() || !info.isFile())
    return false;
  return OpenUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

// Takes a folder or a file: a folder is opened itself, a file is shown within its folder.
bool MyExplore::OpenFolder(const std::string &FilePath) {
  QFileInfo info(QString::fromStdString(FilePath));
  if (FilePath.empty() || !info.exists())
    return false;
  if (info.isDir())
    return OpenUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
  return ShowItem(info.absoluteFilePath());
}

// Works out the reason by looking at the disk again after the failed attempt, so it describes the
// state at that moment.
QString MyExplore::getNotOpenedText(const std::string &FilePath, bool IsFolder) {
  const QString path = QString::fromStdString(FilePath);
  const QFileInfo info(path);
  // OpenFolder also accepts files, so an existing file is called a file even when a folder was
  // asked for; a missing path is named after what was asked.
  const QString kind = IsFolder && !info.isFile() ? "folder" : "file";
  if (!info.exists())
    return "The " + kind + " \"" + path + "\" does not exist.";
  if (!IsFolder && !info.isFile())
    return "\"" + path + "\" is not a file.";
  return "The " + kind + " \"" + path +
         "\" could not be opened: the desktop has no program that opens it.";
}

namespace {

bool WarnUnlessOpened(bool IsOpened, const std::string &FilePath, bool IsFolder, QWidget *Owner) {
  // An empty path returns false without a message, as there is no name to show.
  if (!IsOpened && !FilePath.empty()) {
    const QString text = MyExplore::getNotOpenedText(FilePath, IsFolder);
    if (Owner)
      MyMessageBox::ShowWarnning(Owner, text);
    else
      MyMessageBox::ShowWarnning(text);
  }
  return IsOpened;
}

} // namespace

bool MyExplore::OpenFileOrWarn(const std::string &FilePath, QWidget *Owner) {
  return WarnUnlessOpened(OpenFile(FilePath), FilePath, false, Owner);
}

bool MyExplore::OpenFolderOrWarn(const std::string &FilePath, QWidget *Owner) {
  return WarnUnlessOpened(OpenFolder(FilePath), FilePath, true, Owner);
}

bool MyInternetExplorer::IsWebUrl(const QString &Url) {
  QUrl url(Url, QUrl::StrictMode);
  // A host is required, so text such as "http:" alone is not taken for a web address.
  if (!url.isValid() || url.host().isEmpty())
    return false;
  QString scheme = url.scheme().toLower();
  return scheme == "http" || scheme == "https";
}

bool MyInternetExplorer::OpenWeb(const QString &Url) {
  if (!IsWebUrl(Url))
    return false;
  // Parsed in the same strict mode as the check, so what is opened is exactly what was checked.
  return MyExplore::OpenUrl(QUrl(Url, QUrl::StrictMode));
}

// ---- folder choosers ----

QString MySelectFolderDialog::getStartFolder(const QString &IniPath) {
  // For an empty or network path the chooser gets no start folder and picks its own.
  if (IniPath.isEmpty() || MyNetworkFolderUtil::IsNetworkFolder(IniPath.toStdString()))
    return {};
  return IniPath;
}

bool MySelectFolderDialog::Select(const QString &ShowStr, const QString &IniPath,
                                  QString &OutPath, QWidget *Owner) {
  if (!Owner)
    Owner = QApplication::activeWindow();
  // OutPath is overwritten even on cancel and is then empty; SelectNormal leaves it as it was.
  OutPath = QFileDialog::getExistingDirectory(Owner, ShowStr, getStartFolder(IniPath),
                                              QFileDialog::ShowDirsOnly);
  return !OutPath.isEmpty();
}

bool MySelectFolderDialog::SelectNormal(const QString &ShowStr, const QString &IniPath,
                                        QString &OutPath, QWidget *Owner) {
  // OutPath is input as well here: the folder chosen before is the first choice for the start, and
  // IniPath is used only when that gives none.
  QString first = getStartFolder(OutPath);
  if (first.isEmpty())
    first = getStartFolder(IniPath);
  QString chosen =
      QFileDialog::getExistingDirectory(Owner, ShowStr, first, QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty())
    return false;
  OutPath = chosen;
  return true;
}

// ---- dropped files ----

TDropFileHandle::TDropFileHandle(const QMimeData *Msg) {
  // Null or data without URLs leaves the list empty.
  if (!Msg || !Msg->hasUrls())
    return;
  for (const QUrl &url : Msg->urls()) {
    // Web addresses and other remote URLs in the drop are skipped; local paths keep their order.
    if (!url.isLocalFile())
      continue;
    QString path = url.toLocalFile();
    if (path.isEmpty())
      continue;
    FilePathList << QString::fromStdString(MyFilePath::getLinkPath(path.toStdString()));
  }
}

// ---- dialog settings ----

namespace {

QString SizesText(const QList<int> &sizes) {
  QStringList parts;
  for (int size : sizes)
    parts << QString::number(size);
  return parts.join(',');
}

} // namespace

// Writes each control's value under its object name, in a form set by its type: a bool, a text, a
// number or an index. Null or unnamed controls and types not listed here are skipped silently.
// Renaming a control makes its saved value unreachable.
void MyFormIni::Save(TMyIniFile &Ini, const std::string &section,
                     std::initializer_list<const QObject *> Controls) {
  for (const QObject *control : Controls) {
    if (!control || control->objectName().isEmpty())
      continue;
    const std::string key = control->objectName().toStdString();
    if (auto *button = qobject_cast<const QAbstractButton *>(control))
      Ini.WriteBool(section, key, button->isChecked());
    else if (auto *edit = qobject_cast<const QLineEdit *>(control))
      Ini.WriteString(section, key, edit->text().toStdString());
    else if (auto *spin = qobject_cast<const QSpinBox *>(control))
      Ini.WriteInteger(section, key, spin->value());
    else if (auto *combo = qobject_cast<const QComboBox *>(control))
      Ini.WriteInteger(section, key, combo->currentIndex());
    else if (auto *tabs = qobject_cast<const QTabWidget *>(control))
      Ini.WriteInteger(section, key, tabs->currentIndex());
    else if (auto *stack = qobject_cast<const QStackedWidget *>(control))
      Ini.WriteInteger(section, key, stack->currentIndex());
    else if (auto *splitter = qobject_cast<const QSplitter *>(control)) {
      // A splitter never laid out has no sizes worth keeping.
      QList<int> sizes = splitter->sizes();
      int total = 0;
      for (int size : sizes)
        total += size;
      // Sizes are kept as one text, for example "200,600".
      if (total > 0)
        Ini.WriteString(section, key, SizesText(sizes).toStdString());
    }
  }
}

// Reads back what Save wrote, with the same type tests. A control with no saved value keeps its
// present one. Changing a value emits the control's usual signals, so slots already connected run
// during the load.
void MyFormIni::Load(const TMyIniFile &Ini, const std::string &section,
                     std::initializer_list<QObject *> Controls) {
  for (QObject *control : Controls) {
    if (!control || control->objectName().isEmpty())
      continue;
    const std::string key = control->objectName().toStdString();
    if (!Ini.ValueExists(section, key))
      continue;
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
      button->setChecked(Ini.ReadBool(section, key, button->isChecked()));
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
      edit->setText(QString::fromStdString(Ini.ReadString(section, key, {})));
    } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
      // A number outside the spin box's range is clamped by setValue.
      spin->setValue(Ini.ReadInteger(section, key, spin->value()));
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
      int index = Ini.ReadInteger(section, key, combo->currentIndex());
      // The list may be shorter than when the index was saved; an index that no longer fits, or
      // the -1 of an empty selection, leaves the present choice.
      if (index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
    } else if (auto *tabs = qobject_cast<QTabWidget *>(control)) {
      int index = Ini.ReadInteger(section, key, tabs->currentIndex());
      if (index >= 0 && index < tabs->count())
        tabs->setCurrentIndex(index);
    } else if (auto *stack = qobject_cast<QStackedWidget *>(control)) {
      int index = Ini.ReadInteger(section, key, stack->currentIndex());
      if (index >= 0 && index < stack->count())
        stack->setCurrentIndex(index);
    } else if (auto *splitter = qobject_cast<QSplitter *>(control)) {
      QList<int> sizes;
      int total = 0;
      for (const QString &part : QString::fromStdString(Ini.ReadString(section, key, {}))
                                     .split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        int size = part.trimmed().toInt(&ok);
        if (!ok || size < 0) {
          // One bad part spoils the whole text: the cleared list no longer matches the splitter's
          // count below, so no sizes are applied.
          sizes.clear();
          break;
        }
        sizes << size;
        total += size;
      }
      // The count must match the panes now present, so "200,600" is ignored by a splitter with
      // three panes; sizes that are all zero are ignored too.
      if (sizes.size() == splitter->count() && total > 0)
        splitter->setSizes(sizes);
    }
  }
}

void MyFormIni::SaveSize(TMyIniFile &Ini, const std::string &section, const QWidget *Form) {
  // A maximized or minimized window saves the size it would be restored to, not the one it has
  // now.
  QSize size = Form->isMaximized() || Form->isMinimized() ? Form->normalGeometry().size()
                                                           : Form->size();
  Ini.WriteInteger(section, "Width", size.width());
  Ini.WriteInteger(section, "Height", size.height());
}

void MyFormIni::LoadSize(const TMyIniFile &Ini, const std::string &section, QWidget *Form) {
  // A missing value reads as -1, which fails the tests below, so the window keeps its size unless
  // both numbers are there.
  int width = Ini.ReadInteger(section, "Width", -1);
  int height = Ini.ReadInteger(section, "Height", -1);
  // A size no screen could show is not taken.
  constexpr int Largest = 16384;
  // The tests against zero still matter after those against the minimum, as a window without a
  // minimum size would let 0 through.
  if (width < Form->minimumWidth() || height < Form->minimumHeight() || width > Largest ||
      height > Largest || width <= 0 || height <= 0)
    return;
  Form->resize(width, height);
  // Saved on a bigger screen, it still fits on this one.
  FormUtil::FitToScreen(Form);
}

} // namespace vm
