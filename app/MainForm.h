#pragma once
// The main window shell: menus, a page area, the status bar and the tray
// icon. Closing the window hides it to the tray; where the desktop has no
// tray, it is minimised instead, so the program always stays reachable.

#include <QMainWindow>

class QSystemTrayIcon;
class QMenu;
class QAction;
class QStackedWidget;

namespace vm {

class TfrmMainForm : public QMainWindow {
  Q_OBJECT
public:
  static constexpr const char *WindowClass = "Tarnwhisk";

  explicit TfrmMainForm(QWidget *parent = nullptr);
  ~TfrmMainForm() override;

  // Shows the tray icon; the back end is started by the caller.
  void CreateVaultmoor();
  bool HasTray() const { return TrayIcon != nullptr; }
  QStackedWidget *Pages() const { return PageStack; }

public slots:
  // The show-yourself message of a second start.
  void ShowYourself();
  // Exit from the menu, the tray or the session's end.
  void ExitApp();

signals:
  void ExitRequested();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void CreateMenus();
  void CreateTray();

  QStackedWidget *PageStack = nullptr;
  QSystemTrayIcon *TrayIcon = nullptr;
  QMenu *TrayMenu = nullptr;
  QAction *ExitAction = nullptr;
  bool IsExiting = false;
};

} // namespace vm
