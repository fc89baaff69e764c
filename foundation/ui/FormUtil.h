#pragma once
// Small services every window uses: context menus made from tool bars,
// bringing a window to the front, focus, keys of the main lists, folder
// choosers, dropped files, opening files, folders and web pages, and the
// dialog settings in the INI file. UI thread only.
//
// A tool bar's buttons are its actions. Their "caption" is the action's
// text (empty for a button that shows only its image), their "hint" the
// tool tip, and their "tag" the integer property "tag" (0 when unset).

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolBar>
#include <QUrl>

#include <functional>
#include <initializer_list>
#include <string>

class QMimeData;

namespace vm {

class TMyIniFile;

// The tool bar a menu was made from; a child of the menu.
class TTbMapping final : public QObject {
  Q_OBJECT
public:
  TTbMapping(QMenu *pm, QToolBar *toolBar) : QObject(pm), pmName(pm->objectName()), tb(toolBar) {}
  QString pmName;
  QPointer<QToolBar> tb;
};

class FormUtil {
public:
  static constexpr const char *TagProperty = "tag";
  static int getTag(const QAction *Action);
  static void SetTag(QAction *Action, int Tag);

  // A new menu owned by the tool bar's owner, named "Pm" + the tool bar's
  // name, filled from the tool bar.
  static QMenu *getPopMenu(QToolBar *tb);
  // Fills pm from the tool bar: one item per button (separators stay
  // separators, buttons tagged -1 are left out), each doing what its
  // button does. Hints keep only their first word's case.
  static QMenu *getPopMenu(QToolBar *tb, QMenu *pm);
  // Before the menu shows: an item is visible exactly when its button is
  // enabled; a button tagged 1 also lends its current image and caption.
  static void PmPopup(QMenu *pm);
  // "Run This Job" -> "Run this job"; one word stays as it is.
  static QString getHintText(const QString &Hint);

  // Esc closes the window.
  static void BindEseClose(QWidget *frm);
  // Restores, shows, raises and activates the window; true when it ended
  // up as the active window.
  static bool ForceForegroundWindow(QWidget *hwnd);
  // Gives the control the focus when it can take it.
  static void SetFocuse(QWidget *c);
  // A tool bar of captioned small-icon buttons, of a fixed height when
  // one is given.
  static QToolBar *NewToolBar(QWidget *Parent, const char *Name, int Height = 0);
  // A dialog button that Enter does not press unless it has the focus.
  static QPushButton *NewButton(QWidget *Parent, const char *Name, const char *Caption);
  // A dialog's buttons in one row: centred in their own panel, or kept
  // to the right in a row the caller places.
  static void CentreButtons(QWidget *Panel, std::initializer_list<QWidget *> Buttons);
  static QHBoxLayout *RightButtons(std::initializer_list<QWidget *> Buttons);
  // Shrinks a window that would not fit on the available area of its
  // screen, its frame included (before it is shown, room for a usual
  // frame is left), never below its minimum size.
  static void FitToScreen(QWidget *Form);
  // The icon with a faded form of its own for the disabled state: the
  // generated one of some icon themes looks like the normal one.
  static QIcon getFadedWhenDisabled(const QIcon &Icon);
};

class MyKeyBorad {
public:
  // Delete triggers tbtnDel, Enter or Return tbtnEnter, each only when
  // enabled. True when the key was one of them.
  static bool CheckDeleteAndEnter(QAction *tbtnDel, QAction *tbtnEnter, int Key);
};

class MyButton {
public:
  static void Click(QAction *tbtn);
};

class MyHintUtil {
public:
  // Shows the hint of the widget under the mouse again.
  static void RefreshHint();
};

// Opening files, folders and web pages: never through a command line. Files
// and folders go to the desktop's handler for their address; a file to be
// shown in its folder goes to the file manager's D-Bus service, else its
// folder is opened.
class MyExplore {
public:
  using TOpenUrl = std::function<bool(const QUrl &)>;
  using TShowItem = std::function<bool(const QString &FilePath)>;

  // An existing file, with its associated program; nothing otherwise.
  static bool OpenFile(const std::string &FilePath);
  // An existing folder is opened; an existing file is shown selected in
  // its folder; nothing otherwise.
  static bool OpenFolder(const std::string &FilePath);
  // The same for a command of the user's: when the path is missing or the
  // desktop has nothing that opens it, a warning over Owner (the main
  // window when none) names the path and says so. Nothing is asked for an
  // empty path.
  static bool OpenFileOrWarn(const std::string &FilePath, QWidget *Owner = nullptr);
  static bool OpenFolderOrWarn(const std::string &FilePath, QWidget *Owner = nullptr);
  // The warning for a path that was not opened.
  static QString getNotOpenedText(const std::string &FilePath, bool IsFolder);

  // Replaces how addresses are opened (tests); empty brings back the
  // desktop's.
  static void SetOpeners(TOpenUrl OpenUrl, TShowItem ShowItem);
  static bool OpenUrl(const QUrl &Url);
  static bool ShowItem(const QString &FilePath);
};

class MyInternetExplorer {
public:
  // Only http and https addresses with a host are opened.
  static bool IsWebUrl(const QString &Url);
  static bool OpenWeb(const QString &Url);
};

class MySelectFolderDialog {
public:
  // The folder shown first: IniPath, or nothing for a network share.
  static QString getStartFolder(const QString &IniPath);
  // The folder chooser with the title ShowStr; all other windows wait.
  static bool Select(const QString &ShowStr, const QString &IniPath, QString &OutPath,
                     QWidget *Owner = nullptr);
  static bool SelectNormal(const QString &ShowStr, const QString &IniPath, QString &OutPath,
                           QWidget *Owner = nullptr);
};

// The paths of a drop, links replaced by their targets; addresses that are
// not local files are left out.
class TDropFileHandle {
public:
  explicit TDropFileHandle(const QMimeData *Msg);
  QStringList FilePathList;
};

// Dialog settings in the INI file: section = the form's name (its object
// name for most dialogs), key = the control's object name. Check boxes and checkable buttons as "1"/"0",
// line edits as text, spin boxes as numbers, combo boxes, tab widgets and
// page stacks as the current index, splitters as their sizes ("200,100").
class MyFormIni {
public:
  static void Save(TMyIniFile &Ini, const std::string &Section,
                   std::initializer_list<const QObject *> Controls);
  static void Load(const TMyIniFile &Ini, const std::string &Section,
                   std::initializer_list<QObject *> Controls);
  static std::string getSection(const QWidget *Form) { return Form->objectName().toStdString(); }
  // The size of the form under the plain keys "Width" and "Height".
  static void SaveSize(TMyIniFile &Ini, const std::string &Section, const QWidget *Form);
  static void LoadSize(const TMyIniFile &Ini, const std::string &Section, QWidget *Form);
};

} // namespace vm
