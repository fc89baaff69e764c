/*
 * Ties the settings window to the main form's Settings button and to the settings object for this
 * object's lifetime; the destructor takes the hooks back in reverse order.
 */
#include "app/ProgramSettingsWindow.h"

#include "app/MainForm.h"
#include "app/ProgramSettings.h"

#include <QAction>

namespace vm {

TProgramSettingsWindow::TProgramSettingsWindow(TfrmMainForm &Form, TProgramSettings &Settings,
                                               TShowSignUpGroup ShowSignUpGroup)
    : Form(Form), Settings(Settings),
      Window(Settings.getForm(), Settings.getParts(), Settings.getApi(),
             std::move(ShowSignUpGroup), &Form) {
  Settings.getShell().SetWarner(&Warner);
  Settings.SetShowValues([this] { Window.ShowValues(); });
  // Window is the context object, so Qt drops this connection when Window is destroyed.
  QObject::connect(Form.tbtnSettings, &QAction::triggered, &Window, [this] { ShowSetting(); });
  Form.tbtnSettings->setEnabled(true);
}

TProgramSettingsWindow::~TProgramSettingsWindow() {
  Form.tbtnSettings->setEnabled(false);
  Settings.SetShowValues({});
  Settings.getShell().SetWarner(nullptr);
}

} // namespace vm
