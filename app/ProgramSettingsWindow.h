#pragma once
// The settings window of one computer's program over the settings the
// back end loaded at start-up: the main window's "Settings" button shows
// it, the network's security-ID error opens it on its ID, its warnings
// are message boxes over it, and the network's changes show in it. Made
// once the back end runs, freed before it goes. UI thread only.

#include "app/FrmSetting.h"

#include <functional>
#include <memory>
#include <string>

namespace vm {

class TfrmMainForm;
class TProgramSettings;

class TProgramSettingsWindow {
public:
  using TShowSignUpGroup = TfrmSetting::TShowSignUpGroup;
  TProgramSettingsWindow(TfrmMainForm &Form, TProgramSettings &Settings,
                         TShowSignUpGroup ShowSignUpGroup);
  // The settings let go of the window first.
  ~TProgramSettingsWindow();
  TProgramSettingsWindow(const TProgramSettingsWindow &) = delete;
  TProgramSettingsWindow &operator=(const TProgramSettingsWindow &) = delete;

  void ShowSetting() { Window.ShowSetting(); }
  void ShowResetCloudID() { Window.ShowResetCloudID(); }
  TfrmSetting &getWindow() { return Window; }

private:
  TfrmMainForm &Form;
  TProgramSettings &Settings;
  TfrmSetting Window;
  TfrmSettingWarner Warner{&Window};
};

} // namespace vm
