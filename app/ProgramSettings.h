#pragma once
// The settings dialog's values and operations in one computer's program.
// Start-up loads the INI values into them and applies them once, without a
// window; the settings window shows and edits them later. The network
// fields follow the network views (this computer's name, ports and
// addresses, the mode, the remembered groups and computers), as the
// network's changes edit those views on the UI thread.

#include "app/SettingHandle.h"
#include "app/SettingLinks.h"
#include "foundation/XmlStoreWarner.h"
#include "app/FrmSettingNetworkPage.h"
#include "app/ProgramNetworkViews.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

// The dialog's warnings go to the main window once it is there; those
// given before wait for it.
class TSettingShell final : public TSettingShellOps {
public:
  using TSetShowHintTime = std::function<void(int Seconds)>;
  // SetShowHintTime is the hints' own setter of how long a hint stays;
  // without one the change is only written to the day log, and the hint
  // windows read the seconds from the hint settings when they show.
  explicit TSettingShell(TSetShowHintTime SetShowHintTime = {})
      : SetHintTime(std::move(SetShowHintTime)) {}
  void ShowWarnning(const std::string &ShowStr) override;
  void SetShowHintTime(int Seconds) override;
  void SetWarner(TXmlStoreWarner *Warner);

private:
  TSetShowHintTime SetHintTime;
  std::mutex Lock;
  TXmlStoreWarner *Warner = nullptr;
  std::vector<std::string> Waiting;
};

struct TProgramSettingParts {
  TApplicationSettingInfo &ApplicationSetting;
  TCloudSafeSettingInfo &CloudSafeSetting;
  THintSettingInfo &HintSetting;
  TNetworkOps &Network;
  const TAddressEnvironment &Environment;
  TMyCloudParts &Cloud;
  // The network's views, whose settings view holds the dialog's network
  // fields; they outlive these settings.
  TProgramNetworkViews &NetworkViews;
  // "MyConfig.dat".
  std::string IniPath;
  // What the autostart entry starts.
  std::string ProgramPath;
  // The hints' setter of how long the restore pop-up stays.
  TSettingShell::TSetShowHintTime SetShowHintTime;
};

class TProgramSettings {
public:
  explicit TProgramSettings(TProgramSettingParts Parts);
  // The network views let go of the dialog's values.
  ~TProgramSettings();
  TProgramSettings(const TProgramSettings &) = delete;
  TProgramSettings &operator=(const TProgramSettings &) = delete;

  // Start-up: the INI values, then their first apply (the autostart entry
  // is left as it is).
  void LoadAtStart();

  TfrmSettingValues &getForm() { return Form; }
  TSettingParts &getParts() { return Parts; }
  TfrmSettingApi &getApi() { return Api; }
  TSettingShell &getShell() { return Shell; }
  // Show is told after the network views or the storage folders' rows
  // changed the values (UI thread); empty while there is no window.
  void SetShowValues(std::function<void()> Show) {
    ShowWindow = Show;
    NetworkPage.SetShow(std::move(Show));
  }
  // The window shows the values again, when there is one.
  void ShowValues() {
    if (ShowWindow)
      ShowWindow();
  }

private:
  TProgramNetworkViews &NetworkViews;
  int ViewListener = 0;
  TfrmSettingValues Form;
  TSettingShell Shell;
  TSettingNetworkLink NetworkLink;
  TSettingStorageLink StorageLink;
  TSettingAutostartLink AutostartLink;
  TSettingParts Parts;
  TfrmSettingApi Api;
  TFrmSettingNetworkPage NetworkPage;
  std::function<void()> ShowWindow;
};

} // namespace vm
