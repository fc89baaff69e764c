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
  void ShowWarnning(const std::string &ShowStr) override;
  // The hint windows read the seconds from the hint settings when they
  // show; until they exist the change is only written to the day log.
  void SetShowHintTime(int Seconds) override;
  void SetWarner(TXmlStoreWarner *Warner);

private:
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
};

class TProgramSettings final : public TNetworkSettingsPage {
public:
  explicit TProgramSettings(TProgramSettingParts Parts);
  TProgramSettings(const TProgramSettings &) = delete;
  TProgramSettings &operator=(const TProgramSettings &) = delete;

  // Start-up: the INI values, then their first apply (the autostart entry
  // is left as it is).
  void LoadAtStart();

  TfrmSettingValues &getForm() { return Form; }
  TfrmSettingApi &getApi() { return Api; }
  TSettingShell &getShell() { return Shell; }
  // Told after the network views changed the values (UI thread).
  std::function<void()> OnFormChanged;

  // The network views' calls into the dialog's network page.
  void ResetGroupShow() override;
  void ResetConnToPcShow() override;
  void ReseConntPage() override;
  std::vector<std::string> ReloadIpList() override;

  // The network fields of the values from the network view.
  static void CopyNetworkView(const TNetworkSettingsView &View, TfrmSettingValues &Form);

private:
  void NetworkViewChanged();

  TfrmSettingValues Form;
  TNetworkSettingsView &NetworkView;
  TSettingShell Shell;
  TSettingNetworkLink NetworkLink;
  TSettingStorageLink StorageLink;
  TSettingAutostartLink AutostartLink;
  TSettingParts Parts;
  TfrmSettingApi Api;
};

} // namespace vm
