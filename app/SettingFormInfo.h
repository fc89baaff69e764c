#pragma once
// The values of the settings dialog, without a window: the step objects
// read and write them and the widgets bind to them. Members carry the
// names of the controls they stand for. Everything here runs on the UI
// thread.

#include "network/MyNetworkConnInfo.h"
#include "network/NetworkStore.h"

#include <map>
#include <string>
#include <vector>

namespace vm {

// The pages of the dialog, in their order; "Hints" and "Email" keep their
// tabs hidden.
enum class TSettingPage { Genernal, Network, Security, Share, Hints, Email };

// The entries of "Connect to", in their order.
enum class TSettingNetworkMode { LocalNetwork = 0, AGroup = 1, AComputer = 2 };

struct TfrmSettingValues {
  // "Genernal"
  bool chkShowAppExistDialog = false;
  bool chkRunAppStartup = false;
  bool ShowHintCheckbox = true;
  bool chkSendReport = false;
  std::string edtPcName;
  std::string edtPcID;

  // "Network"
  TSettingNetworkMode cbbNetworkMode = TSettingNetworkMode::LocalNetwork;
  std::string cbbGroup;
  std::string edtGroupPassword;
  bool btnDeleteGroupVisible = false;
  // The remembered groups, as the network views fill them.
  std::vector<TNetworkGroupInfo> cbbGroupItems;
  std::string cbbConnToPc;
  std::string edtConnToPcPort;
  bool btnDeleteConnToPcVisible = false;
  // The remembered computers, as the network views fill them.
  std::vector<TNetworkPcConnInfo> cbbConnToPcItems;
  std::vector<std::string> cbbIPItems;
  std::string cbbIP;
  std::string edtPort;
  std::string edtInternetPort;
  std::string edtInternetIp;

  // "Security"
  bool chkIsCloudID = false;
  std::string edtCloudIDNum;
  bool lbReqCloudIDNumVisible = false;

  // "Share": the folders shown, in their order, and the "Avaliable Space"
  // text of each folder measured when the form was last shown.
  std::vector<std::string> lvSharePath;
  std::map<std::string, std::string> SharePathSpace;
  // The folders the user removed from the list since it was last loaded
  // or applied; an apply withdraws no other folder.
  std::vector<std::string> SharePathRemoved;

  // "Hints"
  bool chkBackupingHint = false;
  bool chkBackupedHint = false;
  bool chkRestoringHint = false;
  bool chkRestoredHint = false;
  int seHintTime = 15;

  // "Email"
  bool CheckBoxEmail = false;
  std::string EditEmail;

  // The form itself.
  bool IsApplyEnabled = false;
  TSettingPage ActivePage = TSettingPage::Genernal;
  // The name of the control that has the focus; empty for none asked.
  std::string FocusControl;
  bool IsShown = false;

  // The computer fields as the computer operations take them.
  TMyPcInfoSetParams getPcInfo() const {
    return {edtPcID, edtPcName, cbbIP, edtPort, edtInternetPort};
  }
  // The mode chosen, as the network-mode record holds it.
  TNetworkModeInfo getNetworkMode() const;
};

} // namespace vm
