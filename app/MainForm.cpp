#include "app/MainForm.h"

#include "app/AppTrace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>

namespace vm {

TfrmMainForm::TfrmMainForm(QWidget *parent) : QMainWindow(parent) {
  setObjectName(WindowClass);
  setWindowTitle("Vaultmoor");
  setWindowIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
  resize(900, 600);

  PageStack = new QStackedWidget(this);
  auto *welcome = new QLabel(tr("Vaultmoor"), PageStack);
  welcome->setAlignment(Qt::AlignCenter);
  PageStack->addWidget(welcome);
  setCentralWidget(PageStack);
  statusBar()->showMessage(QString());

  CreateMenus();
}

TfrmMainForm::~TfrmMainForm() = default;

void TfrmMainForm::CreateMenus() {
  ExitAction = new QAction(tr("Exit"), this);
  connect(ExitAction, &QAction::triggered, this, &TfrmMainForm::ExitApp);
  QMenu *file = menuBar()->addMenu(tr("&File"));
  file->addAction(ExitAction);
}

void TfrmMainForm::CreateTray() {
  if (TrayIcon || !QSystemTrayIcon::isSystemTrayAvailable())
    return;
  TrayMenu = new QMenu(this);
  QAction *show = TrayMenu->addAction(tr("Show"));
  connect(show, &QAction::triggered, this, &TfrmMainForm::ShowYourself);
  TrayMenu->addAction(ExitAction);

  TrayIcon = new QSystemTrayIcon(windowIcon(), this);
  TrayIcon->setToolTip("Vaultmoor");
  TrayIcon->setContextMenu(TrayMenu);
  connect(TrayIcon, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
              ShowYourself();
          });
  TrayIcon->show();
}

void TfrmMainForm::CreateVaultmoor() { CreateTray(); }

void TfrmMainForm::ShowYourself() {
  MyAppTrace::Line("show requested");
  if (IsExiting)
    return;
  if (isMinimized())
    setWindowState(windowState() & ~Qt::WindowMinimized);
  showNormal();
  raise();
  activateWindow();
  MyAppTrace::Line("window shown");
}

void TfrmMainForm::ShowWarnning(const std::string &ShowStr) {
  QString text = QString::fromStdString(ShowStr);
  QMetaObject::invokeMethod(
      this,
      [this, text] {
        auto *box = new QMessageBox(QMessageBox::Warning, "Warning", text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        MyAppTrace::Line("warning shown");
      },
      Qt::QueuedConnection);
}

void TfrmMainForm::ExitApp() { RunExit(true); }

void TfrmMainForm::ExitWithoutAsking() { RunExit(false); }

void TfrmMainForm::RunExit(bool ask) {
  if (IsExiting) {
    // An exit that nobody may refuse, while the user is being asked: it
    // goes on whatever the answer.
    if (!ask && IsConfirming)
      IsExitForced = true;
    return;
  }
  IsExiting = true;
  if (ask && ConfirmExit) {
    IsConfirming = true;
    IsExitForced = false;
    bool confirmed = ConfirmExit();
    IsConfirming = false;
    if (!confirmed && !IsExitForced) {
      IsExiting = false;
      return;
    }
  }
  MyAppTrace::Line("exit requested");
  hide();
  emit ExitRequested();
}

void TfrmMainForm::closeEvent(QCloseEvent *event) {
  if (IsExiting) {
    event->accept();
    return;
  }
  event->ignore();
  if (TrayIcon) {
    hide();
    MyAppTrace::Line("window hidden to tray");
  } else {
    showMinimized();
    MyAppTrace::Line("window minimized");
  }
}

} // namespace vm
