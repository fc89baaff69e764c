#pragma once
// The network views' settings page told into the settings record: the
// remembered groups and computers, the mode and entry the network selects,
// this computer's fields as the network reads or changes them. The
// network's view changes call it on the UI thread; after each one the
// window shows the record again.

#include "app/SettingHandle.h"
#include "network/NetworkModeViews.h"

#include <functional>
#include <string>
#include <vector>

namespace vm {

class TFrmSettingNetworkPage final : public TNetworkSettingsPage {
public:
  // Show redraws the record's window; empty while there is none.
  TFrmSettingNetworkPage(const TNetworkSettingsView &View, TfrmSettingValues &Values,
                         TSettingNetworkOps &Network, std::function<void()> Show);

  // What the view's listener calls: the lists into the record, and each
  // field of this computer that the view changed since the last call (a
  // field the user is editing stays unless the network changes it).
  void CopyView();
  void SetShow(std::function<void()> Show) { this->Show = std::move(Show); }

  void ResetGroupShow() override;
  void ResetConnToPcShow() override;
  void ReseConntPage() override;
  std::vector<std::string> ReloadIpList() override;

private:
  struct TMyPcFields {
    std::string PcID, PcName, LanIp, LanPort, InternetIp, InternetPort;
    std::vector<std::string> IpList;
  };
  static TMyPcFields ReadMyPc(const TNetworkSettingsView &View);
  void Copy();
  void Shown();

  const TNetworkSettingsView &View;
  TfrmSettingValues &Values;
  TSettingNetworkOps &Network;
  std::function<void()> Show;
  // This computer's fields as last copied.
  TMyPcFields Copied;
};

} // namespace vm
