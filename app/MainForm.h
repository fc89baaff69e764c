#pragma once
// The main window shell: menus, a page area, the status bar and the tray
// icon. Closing the window hides it to the tray; where the desktop has no
// tray, it is minimised instead, so the program always stays reachable.

#include "foundation/XmlStoreWarner.h"

#include <QMainWindow>

#include <functional>

class QSystemTrayIcon;
class QMenu;
class QAction;
class QStackedWidget;

namespace vm {

class TfrmMainForm : public QMainWindow, public TXmlStoreWarner {
  Q_OBJECT
public:
  static constexpr const char *WindowClass = "Tarnwhisk";

  explicit TfrmMainForm(QWidget *parent = nullptr);
  ~TfrmMainForm() override;

  // Shows the tray icon; the back end is started by the caller.
  void CreateVaultmoor();
  bool HasTray() const { return TrayIcon != nullptr; }
  QStackedWidget *Pages() const { return PageStack; }
  // Asked before a user's Exit goes on; false keeps the program running.
  // Without one, Exit goes on at once.
  void SetConfirmExit(std::function<bool()> confirm) { ConfirmExit = std::move(confirm); }
  bool IsExitRunning() const { return IsExiting; }

  // The warning of a damaged store: a box captioned "Warning" that does
  // not wait for an answer, posted to the UI thread from any thread.
  void ShowWarnning(const std::string &ShowStr) override;

public slots:
  // The show-yourself message of a second start.
  void ShowYourself();
  // Exit from the menu or the tray: asks first when a confirmation is set.
  void ExitApp();
  // Exit that nobody is asked about: the session's end, SIGTERM.
  void ExitWithoutAsking();

signals:
  void ExitRequested();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void CreateMenus();
  void CreateTray();
  void RunExit(bool ask);

  QStackedWidget *PageStack = nullptr;
  QSystemTrayIcon *TrayIcon = nullptr;
  QMenu *TrayMenu = nullptr;
  QAction *ExitAction = nullptr;
  std::function<bool()> ConfirmExit;
  bool IsExiting = false;
  bool IsConfirming = false;
  bool IsExitForced = false;
};

} // namespace vm
