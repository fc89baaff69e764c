#pragma once
// The program's one main window: the Backup, Restore, Mobile and Storage
// pages with their tool bars and trees, the main tool bar, the status bar,
// the tray icon and the menus of the frame. Closing the window hides it to
// the tray; where the desktop has no tray, the user is asked whether to
// exit or to keep a minimised window, so the program always stays
// reachable. Only the exit path ends the program.
//
// The page commands are wired by their own parts of the program; a page
// button whose command is not there yet stays disabled.

#include "app/FrmAbout.h"
#include "app/FrmDebug.h"
#include "app/MainFormUtil.h"

#include "foundation/XmlStoreWarner.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;

namespace vm {

class MyProductUrl;

class TMyBackupFaceInfo;
class TBackupToolbarBinder;
struct TBackupToolbarActions;

class TMyIniFile;
class TViewModelAdapter;

// Which commands of the Backup page's tool bar are connected.
struct TBackupCommandsConnected {
  bool IsRun = false;
  bool IsShowLog = false;
};

class TfrmMainForm : public QMainWindow, public TXmlStoreWarner {
  Q_OBJECT
public:
  static constexpr const char *WindowClass = "Tarnwhisk";
  // The section of the window's INI keys.
  static constexpr const char *FormName = "frmMainForm";
  static constexpr const char *CaptionText = "Vaultmoor  P2P     V";
  static constexpr int HintPause = 30000;
  static constexpr int RefreshHintTime = 1000;
  enum TPage { BackupPage = 0, RestorePage = 1, MobilePage = 2, StoragePage = 3 };

  explicit TfrmMainForm(QWidget *parent = nullptr);
  ~TfrmMainForm() override;

  // Shows the tray icon; the back end is started by the caller.
  void CreateVaultmoor();
  bool HasTray() const { return tiApp != nullptr; }
  // The tray icon's place on the screen; an empty rectangle without one.
  QRect getTrayArea() const;
  // Said in the tray the first time in a session that closing the window
  // hides it there.
  static constexpr const char *KeepsRunningText = "Vaultmoor keeps running in the tray";
  // Shows a message at the tray icon (by default the icon's own message).
  using TTrayMessenger = std::function<void(const QString &Title, const QString &Text)>;
  void SetTrayMessenger(TTrayMessenger Messenger) { TrayMessenger = std::move(Messenger); }
  // Whether the desktop has a tray to keep the window in; the system's
  // answer unless a test gives another before CreateVaultmoor.
  static void SetTrayAvailable(std::function<bool()> IsAvailable);
  QStackedWidget *Pages() const { return PcMain; }
  // Asked before a user's Exit goes on; false keeps the program running.
  // Without one, Exit goes on at once.
  void SetConfirmExit(std::function<bool()> confirm) { ConfirmExit = std::move(confirm); }
  bool IsExitRunning() const { return IsExiting; }

  // The program starts without showing the window.
  void StartHidden() { IsHideForm = true; }
  // Shows the window when the program starts, unless it starts hidden;
  // a hidden start where the desktop has no tray shows it minimised, so it
  // can always be reached. Call after CreateVaultmoor.
  void ShowAtStart();
  // Asked when the window is closed where the desktop has no tray: Yes
  // exits, No minimises.
  static constexpr const char *NoTrayCloseText =
      "There is no system tray here to keep Vaultmoor in.\n\n"
      "Exit Vaultmoor? No keeps it running, minimized.";
  bool getIsHideForm() const { return IsHideForm; }
  // Pop-up hints appear only while the window is out of sight.
  bool getIsShowHint() const;
  // Restarts the one-second timer after which the hint under the mouse is
  // shown again.
  void OpenRefreshHint();

  // Presses the page's button (making the Mobile and Storage buttons
  // visible) and selects the page; an index outside the pages is 0.
  void EnterMainPage(int Index);
  int getPageIndex() const;

  // The INI keys of the window.
  void LoadIni(const TMyIniFile &Ini);
  void SaveIni(TMyIniFile &Ini) const;
  // The same on "MyConfig.dat"; errors are swallowed. Saving writes
  // nothing when the file may not be written.
  void LoadIniFile();
  void SaveIniFile() const;

  // Computer filters of the Backup and Restore pages.
  int getBackupPcFilter() const;
  int getRestorePcFilter() const;
  void SetBackupPcFilter(int Index);
  void SetRestorePcFilter(int Index);
  const std::string &getBackupPcFilterText() const { return BackupPcFilter; }
  const std::string &getRestorePcFilterText() const { return RestorePcFilter; }
  // The filters' "Group Computers" first asks which destinations or owners
  // (true when the user confirms) and changes the filter only then;
  // without a chooser the item stays disabled.
  void SetBackupPcGroupChooser(std::function<bool()> Choose);
  void SetRestorePcGroupChooser(std::function<bool()> Choose);

  // Button states from the selection of a page's tree. (The Backup page's
  // buttons follow the backup views.)
  void ApplyRestoreShowSelection(const TRestoreShowSelection &Selection);
  void ApplyRestoreDownSelection(const TRestoreDownSelection &Selection);
  void ApplyMobileSelection(bool IsSelected);
  // The History panel is shrunk to its title ("Show >>").
  bool IsHistoryShrunk() const { return HistoryHeight != 0; }

  // Shows the backup views on the Backup page (its tree and the tool bar's
  // states) until detached; detach before the views are freed. The run
  // buttons and "Show Logs" follow the views only when their commands are
  // connected; otherwise they stay disabled.
  void AttachBackupViews(TMyBackupFaceInfo &Views, TBackupCommandsConnected Connected = {});
  bool IsBackupViewsAttached() const { return BackupViews != nullptr; }
  void DetachBackupViews();

  // The network's warning board takes the place below the backup tree;
  // null gives the place back to the empty board.
  void SetNetworkBoard(QWidget *Board);

  // Shows a view tree in one of the page trees with the shared icon list.
  void SetTreeModel(QTreeView *Tree, TViewModelAdapter *Model);

  // The maker's web pages of the Help menu; an empty address leaves the
  // item disabled.
  enum class TWebPage { OnlineManual, ContactUs, Home };
  void SetWebPages(std::function<QString(TWebPage)> pages);
  // The page of a set of web addresses; empty without a set.
  static QString WebPageOf(const MyProductUrl *Urls, TWebPage Page);

  // The debug window that Ctrl with the right mouse button shows; it is
  // the caller's and outlives the use.
  void SetDebugWindow(TfrmDebugForm *Window);
  TfrmDebugForm *getDebugWindow() const { return DebugWindow; }
  // Made when first shown.
  TfrmAbout *getAboutWindow() const { return AboutWindow; }

  // Where the last drop fell on the backup tree, in its viewport; null
  // when it fell elsewhere.
  QPoint getBackupDropPos() const { return BackupDropPos; }

  // ---- controls, by their names in the window's layout ----
  QStackedWidget *PcMain = nullptr;
  QWidget *tsBackup = nullptr, *tsRestore = nullptr, *tsMoblie = nullptr, *tsStorage = nullptr;

  QToolBar *tbMainForm = nullptr;
  QAction *tbtnBackupPage = nullptr, *tbtnRestorePage = nullptr, *tbtnMobileBox = nullptr,
          *tbtnStorage = nullptr, *tbtnSettings = nullptr, *tbtnHelp = nullptr,
          *tbtnExit = nullptr;

  QLabel *sbNetworkMode = nullptr, *sbDownSpeed = nullptr, *sbUpSpeed = nullptr,
         *sbMyStatus = nullptr;
  // The pictures before the two network panes.
  QLabel *sbNetworkModeIcon = nullptr, *sbMyStatusIcon = nullptr;

  QSystemTrayIcon *tiApp = nullptr;
  QMenu *pmTrayIcon = nullptr;
  TTrayMessenger TrayMessenger;
  bool IsKeepsRunningTold = false;
  QAction *miShow1 = nullptr, *Exit1 = nullptr;

  QMenu *pmHelp = nullptr;
  QAction *Upgrade1 = nullptr, *OnlineManual1 = nullptr, *ContactUs1 = nullptr,
          *HomePage1 = nullptr, *miAbout1 = nullptr, *Log1 = nullptr;

  QMenu *PmNetwork = nullptr;
  QAction *miLocalNetwork = nullptr, *SignupaGroup1 = nullptr, *JoinaGroup1 = nullptr,
          *ConnecttoaComputer1 = nullptr;

  QMenu *pmBackupPcFilter = nullptr;
  QAction *OnlineComputers1 = nullptr, *GroupComputers1 = nullptr, *AllComputers1 = nullptr,
          *NetworkStatus2 = nullptr;
  QMenu *pmRestorePcFilter = nullptr;
  QAction *ShowMyFiles1 = nullptr, *ShowGroupFiles1 = nullptr, *ShowAllFiles1 = nullptr;

  // Backup page.
  QToolBar *tbBackup = nullptr;
  QAction *tbtnBackupOptions = nullptr, *tbtnBackupSelected = nullptr,
          *tbtnJobSetSplit = nullptr, *tbtnBackupAdd = nullptr, *tbtnBackupAll = nullptr,
          *tbtnBackupStop = nullptr, *tbtnBackupStart = nullptr, *tbtnBackupRemove = nullptr,
          *tbtnBackupExplorer = nullptr, *tbtnBackupSpeed = nullptr,
          *tbtnBackupCollapse = nullptr, *tbtnBackupExpandAll = nullptr,
          *tbtnBackupShowLog = nullptr, *tbtnBackupPcFilter = nullptr,
          *tbtnBackupNetwork = nullptr, *ToolButton12 = nullptr;
  QTreeView *VstBackup = nullptr;
  // The place of the network's warning board.
  QWidget *plBackupBoard = nullptr;

  // Restore page.
  QSplitter *splRestoreDown = nullptr;
  QToolBar *tbRestore = nullptr;
  QAction *tbtnRestoreSelected = nullptr, *tbtnRestorePcFilter = nullptr,
          *tbtnRestoreRemove = nullptr, *tbtnRestoreExplorer = nullptr,
          *tbtnRestoreCollapse = nullptr, *tbtnRestoreExpand = nullptr,
          *tbtnRestoreHistory = nullptr;
  QMenu *pmNewRestore = nullptr;
  QTreeView *vstRestoreShow = nullptr;
  QWidget *plRestoreDown = nullptr, *plMyDownloadTitle = nullptr;
  QToolButton *btnHide = nullptr;
  QToolBar *tbRestoreDown = nullptr;
  QAction *tbtnRestoreStop = nullptr, *tbtnRestoreStart = nullptr,
          *tbtnRestoreDownSplit = nullptr, *tbtnRestoreDownExplorer = nullptr,
          *tbtnRestoreDownRun = nullptr, *tbtnRestoreDownRemove = nullptr,
          *tbtnRestoreDownAgain = nullptr, *tbtnRestoreDownClear = nullptr,
          *tbtnRestoreSpeed = nullptr;
  QTreeView *vstRestoreDown = nullptr;

  // Mobile page.
  QToolBar *tbMobileBox = nullptr;
  QAction *tbtnShareMobileFile = nullptr, *tbtnShareMobileFolder = nullptr,
          *tbtnRemoveMobile = nullptr;
  QTreeView *vstMobileBox = nullptr;

  // Storage page.
  QToolBar *tbStorage = nullptr;
  QAction *tbtnStorageExplorer = nullptr;
  QTreeView *vstStorage = nullptr;

  // The warning of a damaged store: a box captioned "Warning" that does
  // not wait for an answer, posted to the UI thread from any thread.
  void ShowWarnning(const std::string &ShowStr) override;

public slots:
  // The show-yourself message of a second start.
  void ShowYourself();
  // Hides the window to the tray.
  void HideToTray();
  // Exit from the tool bar or the tray: asks first when a confirmation is
  // set.
  void ExitApp();
  // Exit that nobody is asked about: the session's end, SIGTERM.
  void ExitWithoutAsking();
  void ShowDebugWindow();
  // "About", window-modal; the call returns at once.
  void ShowAbout();
  // The History panel of the Restore page shows while "History" is down.
  void SetHistoryVisible(bool Visible);
  // Shrinks the History panel to its title, or gives it its height back.
  void ToggleHistoryHeight();

signals:
  void ExitRequested();
  // Files dropped on the window, links replaced by their targets.
  void FilesDropped(const QStringList &FilePaths);
  // The filter changed: the page shows its rows anew.
  void BackupPcFilterChanged();
  void RestorePcFilterChanged();

protected:
  // No menu to hide the main tool bar: its buttons are the only way to
  // the pages, the settings and the exit.
  QMenu *createPopupMenu() override { return nullptr; }
  void closeEvent(QCloseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void CreateMainToolBar();
  void CreateStatusBar();
  void CreateMenus();
  void CreatePages();
  QWidget *CreateBackupPage();
  QWidget *CreateRestorePage();
  QWidget *CreateMobilePage();
  QWidget *CreateStoragePage();
  void BindTree(QTreeView *Tree, QToolBar *ToolBar);
  void CreateTray();
  void RunExit(bool ask);
  void RefreshWebPages();
  static void MarkFilterItem(QMenu *Menu, int Index, bool KeepTagged);
  // "Group Computers" of a filter menu: the filter becomes the group only
  // when the chooser confirms.
  static void ChooseGroupFilter(QMenu *Menu, QAction *GroupItem,
                                const std::function<bool()> &Choose, int CurrentIndex,
                                bool KeepTagged, const std::function<void(int)> &SetFilter);
  static int getMarkedItem(const QMenu *Menu);

  void SetBackupTree(QTreeView *Tree);
  // The Storage page's tree, with its menu and hint.
  void SetStorageTree(QTreeView *Tree);
  TBackupToolbarActions BackupToolbarActions(TBackupCommandsConnected Connected) const;
  // Widens the window for every button of the Backup page's tool bar,
  // within the screen, until the user gives it a width of their own.
  void FitBackupToolBar();

  QActionGroup *PageGroup = nullptr;
  TMyBackupFaceInfo *BackupViews = nullptr;
  std::unique_ptr<TBackupToolbarBinder> BackupToolbarBinder;
  QTimer *tmrRefreshHint = nullptr;
  QPointer<TfrmDebugForm> DebugWindow;
  QPointer<TfrmAbout> AboutWindow;
  std::function<QString(TWebPage)> WebPages;
  std::string BackupPcFilter = "Online";
  std::string RestorePcFilter = "MyPc";
  std::function<bool()> BackupPcGroupChooser;
  std::function<bool()> RestorePcGroupChooser;
  int HistoryHeight = 0;
  // The width FitBackupToolBar gave the window last; -1 before the first.
  int FittedWidth = -1;
  QPoint BackupDropPos;
  std::function<bool()> ConfirmExit;
  bool IsHideForm = false;
  bool IsExiting = false;
  bool IsConfirming = false;
  bool IsExitForced = false;
};

} // namespace vm
