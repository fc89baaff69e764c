#pragma once
// The view changes of the network mode, run on the UI thread: they keep the
// network menu, the settings dialog's network page and the mode pane equal
// to the network model, and send the group and security-ID errors to their
// dialogs. TNetworkModeFaces turns the named changes the network
// operations post into these changes.

#include "foundation/ChangeInfo.h"
#include "network/NetworkModeViews.h"
#include "network/NetworkOps.h"
#include "network/NetworkStatusApi.h"

#include <functional>
#include <memory>
#include <string>

namespace vm {

// ---- the network menu's groups ------------------------------------------------

class TPmGroupChangeFace : public TFaceChangeInfo {
public:
  explicit TPmGroupChangeFace(TNetworkMenuView &PmNetwork) : PmNetwork(PmNetwork) {}

protected:
  TNetworkMenuView &PmNetwork;
};

class TPmGroupWriteFace : public TPmGroupChangeFace {
public:
  TPmGroupWriteFace(TNetworkMenuView &PmNetwork, std::string GroupName)
      : TPmGroupChangeFace(PmNetwork), GroupName(std::move(GroupName)) {}

protected:
  // Finds the group's entry (GroupIndex, -1 when absent) and the place for
  // a new one (InseartIndex: the second separator).
  bool FindGroupItem();
  std::string GroupName;
  int GroupIndex = -1;
  int InseartIndex = -1;
};

class TPmGroupAddFace final : public TPmGroupWriteFace {
public:
  using TPmGroupWriteFace::TPmGroupWriteFace;
  void Update() override;
};

class TPmGroupRemoveFace final : public TPmGroupWriteFace {
public:
  using TPmGroupWriteFace::TPmGroupWriteFace;
  void Update() override;
};

// ---- the network menu's addresses ---------------------------------------------

class TPmPcConnChangeFace : public TFaceChangeInfo {
public:
  explicit TPmPcConnChangeFace(TNetworkMenuView &PmNetwork) : PmNetwork(PmNetwork) {}

protected:
  TNetworkMenuView &PmNetwork;
};

class TPmPcConnWriteFace : public TPmPcConnChangeFace {
public:
  TPmPcConnWriteFace(TNetworkMenuView &PmNetwork, std::string Domain, std::string Port)
      : TPmPcConnChangeFace(PmNetwork), Domain(std::move(Domain)), Port(std::move(Port)),
        ShowConnPcStr(this->Domain + ":" + this->Port) {}

protected:
  bool FindConnPcItem();
  std::string Domain;
  std::string Port;
  std::string ShowConnPcStr;
  int ConnPcIndex = -1;
  int InseartIndex = -1;
};

class TPmPcConnAddFace final : public TPmPcConnWriteFace {
public:
  using TPmPcConnWriteFace::TPmPcConnWriteFace;
  void Update() override;
};

class TPmPcConnRemoveFace final : public TPmPcConnWriteFace {
public:
  using TPmPcConnWriteFace::TPmPcConnWriteFace;
  void Update() override;
};

// ---- the settings dialog's group combo ------------------------------------------

class TCbbGroupChangeFace : public TFaceChangeInfo {
public:
  TCbbGroupChangeFace(TNetworkSettingsView &Settings, TNetworkSettingsPage &Page)
      : Settings(Settings), Page(Page) {}

protected:
  TComboView<TCbbGroupItemData> &CbbGroup() { return Settings.CbbGroup; }
  TNetworkSettingsView &Settings;
  TNetworkSettingsPage &Page;
};

class TCbbGroupWriteFace : public TCbbGroupChangeFace {
public:
  TCbbGroupWriteFace(TNetworkSettingsView &Settings, TNetworkSettingsPage &Page,
                     std::string GroupName)
      : TCbbGroupChangeFace(Settings, Page), GroupName(std::move(GroupName)) {}

protected:
  bool FindGroupItem();
  std::string GroupName;
  int GroupIndex = -1;
  TCbbGroupItemData *ItemData = nullptr;
};

class TCbbGroupAddFace final : public TCbbGroupWriteFace {
public:
  TCbbGroupAddFace(TNetworkSettingsView &Settings, TNetworkSettingsPage &Page,
                   std::string GroupName, std::string Password)
      : TCbbGroupWriteFace(Settings, Page, std::move(GroupName)), Password(std::move(Password)) {}
  void Update() override;

private:
  std::string Password;
};

class TCbbGroupSetPasswordFace final : public TCbbGroupWriteFace {
public:
  TCbbGroupSetPasswordFace(TNetworkSettingsView &Settings, TNetworkSettingsPage &Page,
                           std::string GroupName, std::string Password)
      : TCbbGroupWriteFace(Settings, Page, std::move(GroupName)), Password(std::move(Password)) {}
  void Update() override;

private:
  std::string Password;
};

class TCbbGroupSelectFace final : public TCbbGroupWriteFace {
public:
  using TCbbGroupWriteFace::TCbbGroupWriteFace;
  void Update() override;
};

class TCbbGroupRemoveFace final : public TCbbGroupWriteFace {
public:
  using TCbbGroupWriteFace::TCbbGroupWriteFace;
  void Update() override;
};

// ---- the settings dialog's address combo ----------------------------------------

class TCbbConnToPcChangeFace : public TFaceChangeInfo {
public:
  TCbbConnToPcChangeFace(TNetworkSettingsView &Settings, TNetworkSettingsPage &Page)
      : Settings(Settings), Page(Page) {}

protected:
  TComboView<TCbbConnToPcItemData> &CbbConnToPc() { return Settings.CbbConnToPc; }
  TNetworkSettingsView &Settings;
  TNetworkSettingsPage &Page;
};

class TCbbConnToPcWriteFace : public TCbbConnToPcChangeFace {
public:
  TCbbConnToPcWriteFace(TNetworkSettingsView &Settings, TNetworkSettingsPage &Page, std::string Ip,
                        std::string Port)
      : TCbbConnToPcChangeFace(Settings, Page), Ip(std::move(Ip)), Port(std::move(Port)) {}

protected:
  bool FindConnToPcItem();
  std::string Ip;
  std::string Port;
  int ConnToPcIndex = -1;
  TCbbConnToPcItemData *ItemData = nullptr;
};

class TCbbConnToPcAddFace final : public TCbbConnToPcWriteFace {
public:
  using TCbbConnToPcWriteFace::TCbbConnToPcWriteFace;
  void Update() override;
};

class TCbbConnToPcSelectFace final : public TCbbConnToPcWriteFace {
public:
  using TCbbConnToPcWriteFace::TCbbConnToPcWriteFace;
  void Update() override;
};

class TCbbConnToPcRemoveFace final : public TCbbConnToPcWriteFace {
public:
  using TCbbConnToPcWriteFace::TCbbConnToPcWriteFace;
  void Update() override;
};

// ---- the selected mode -------------------------------------------------------------

class TNetworkModeSelectFace : public TFaceChangeInfo {
public:
  TNetworkModeSelectFace(std::string SelectType, std::string SelectValue1, std::string SelectValue2)
      : SelectType(std::move(SelectType)), SelectValue1(std::move(SelectValue1)),
        SelectValue2(std::move(SelectValue2)) {}

protected:
  std::string SelectType;
  std::string SelectValue1;
  std::string SelectValue2;
};

// The selected entry's mark and the toolbar button's caption.
class TPmNetworkModeSelectFace final : public TNetworkModeSelectFace {
public:
  TPmNetworkModeSelectFace(TNetworkMenuView &PmNetwork, std::string SelectType,
                           std::string SelectValue1, std::string SelectValue2)
      : TNetworkModeSelectFace(std::move(SelectType), std::move(SelectValue1),
                               std::move(SelectValue2)),
        PmNetwork(PmNetwork) {}
  void Update() override;

private:
  TNetworkMenuView &PmNetwork;
};

// The settings dialog's mode, group and address combos and the mode pane.
class TCbbNetworkModeSelectFace final : public TNetworkModeSelectFace {
public:
  TCbbNetworkModeSelectFace(TNetworkSettingsView &CbbNetwork, TNetworkSettingsPage &Page,
                            std::string SelectType, std::string SelectValue1,
                            std::string SelectValue2)
      : TNetworkModeSelectFace(std::move(SelectType), std::move(SelectValue1),
                               std::move(SelectValue2)),
        CbbNetwork(CbbNetwork), Page(Page) {}
  void Update() override;

  static constexpr int LocalImage = 1;
  static constexpr int OnlineImage = 8;

private:
  TNetworkSettingsView &CbbNetwork;
  TNetworkSettingsPage &Page;
};

// ---- this computer's fields ----------------------------------------------------------

class TMyPcInfoRaadFace final : public TFaceChangeInfo {
public:
  TMyPcInfoRaadFace(TNetworkSettingsView &Settings, std::string PcID, std::string PcName,
                    std::string LanIp, std::string LanPort, std::string InternetPort)
      : Settings(Settings), PcID(std::move(PcID)), PcName(std::move(PcName)),
        LanIp(std::move(LanIp)), LanPort(std::move(LanPort)),
        InternetPort(std::move(InternetPort)) {}
  void Update() override;

private:
  TNetworkSettingsView &Settings;
  std::string PcID, PcName, LanIp, LanPort, InternetPort;
};

class TMyPcInfoSetLanIpFace final : public TFaceChangeInfo {
public:
  TMyPcInfoSetLanIpFace(TNetworkSettingsView &Settings, TNetworkSettingsPage &Page,
                        std::string LanIp)
      : Settings(Settings), Page(Page), LanIp(std::move(LanIp)) {}
  void Update() override;

private:
  TNetworkSettingsView &Settings;
  TNetworkSettingsPage &Page;
  std::string LanIp;
};

class TMyPcInfoSetLanPortFace final : public TFaceChangeInfo {
public:
  TMyPcInfoSetLanPortFace(TNetworkSettingsView &Settings, std::string LanPort)
      : Settings(Settings), LanPort(std::move(LanPort)) {}
  void Update() override;

private:
  TNetworkSettingsView &Settings;
  std::string LanPort;
};

class TMyPcInfoSetInternetPortFace final : public TFaceChangeInfo {
public:
  TMyPcInfoSetInternetPortFace(TNetworkSettingsView &Settings, std::string InternetPort)
      : Settings(Settings), InternetPort(std::move(InternetPort)) {}
  void Update() override;

private:
  TNetworkSettingsView &Settings;
  std::string InternetPort;
};

class TInternetSocketChangeInfo final : public TFaceChangeInfo {
public:
  TInternetSocketChangeInfo(TNetworkSettingsView &Settings, std::string InternetIp)
      : Settings(Settings), InternetIp(std::move(InternetIp)) {}
  void Update() override;

private:
  TNetworkSettingsView &Settings;
  std::string InternetIp;
};

// ---- errors for the dialogs ----------------------------------------------------------

class TStandardError : public TFaceChangeInfo {
public:
  TStandardError(TNetworkErrorDialogs &Dialogs, std::string AccountName)
      : Dialogs(Dialogs), AccountName(std::move(AccountName)) {}

protected:
  TNetworkErrorDialogs &Dialogs;
  std::string AccountName;
};

class TStandardPasswordError final : public TStandardError {
public:
  using TStandardError::TStandardError;
  void Update() override;
};

class TStandardAccountError final : public TStandardError {
public:
  TStandardAccountError(TNetworkErrorDialogs &Dialogs, std::string AccountName,
                        std::string Password)
      : TStandardError(Dialogs, std::move(AccountName)), Password(std::move(Password)) {}
  void Update() override;

private:
  std::string Password;
};

class TAdvanceSecurityIDError final : public TFaceChangeInfo {
public:
  explicit TAdvanceSecurityIDError(TNetworkErrorDialogs &Dialogs) : Dialogs(Dialogs) {}
  void Update() override;

private:
  TNetworkErrorDialogs &Dialogs;
};

// ---- from the posted names to the changes --------------------------------------------

// The views the changes edit and the dialogs they call.
struct TNetworkModeViews {
  TNetworkMenuView &PmNetwork;
  TNetworkSettingsView &Settings;
  TNetworkSettingsPage &Page;
  TNetworkErrorDialogs &Dialogs;
};

// Turns each posted change of the network mode into its change object and
// hands it to the UI queue (a test runs it at once). The changes that are
// not the network mode's (the status pane's security mark) go on to the
// next post, unchanged.
class TNetworkModeFaces final : public TNetworkFacePost {
public:
  using TRun = std::function<void(std::unique_ptr<TFaceChangeInfo>)>;

  TNetworkModeFaces(TNetworkModeViews Views, TNetworkFacePost &Others,
                    TRun Run = &TFaceChangeInfo::AddChange)
      : Views(Views), Others(Others), Run(std::move(Run)) {}

  void Post(TNetworkFace Face) override;
  // The change object of a posted change; null for a name that is not the
  // network mode's, or for too few values.
  std::unique_ptr<TFaceChangeInfo> MakeFace(const TNetworkFace &Face) const;

private:
  TNetworkModeViews Views;
  TNetworkFacePost &Others;
  TRun Run;
};

// A click on an entry of the network menu, on the UI thread: the group and
// address entries select their mode (NetworkModeApi); the fixed entries
// are the main window's.
void NetworkMenuClick(TNetworkOps &Ops, const TNetworkMenuEntry &Entry);

} // namespace vm
