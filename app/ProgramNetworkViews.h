#pragma once
// The network's views of one computer's program, without widgets: the
// network menu, the settings dialog's network fields with the mode pane,
// and the status views (status window, warning board, status bar). The
// changes the network operations post reach them through one chain: the
// status views take theirs, the network mode's views the next, and a name
// that neither knows is written to the day log. Every change runs on the
// UI thread through the UI change queue.
//
// The dialogs the changes call (the group dialog, the settings page) are
// the window's; it attaches them once it is made. A change that finds
// none attached is written to the day log.

#include "network/NetworkModeFaces.h"
#include "network/NetworkModeViews.h"
#include "network/NetworkStatusViews.h"

#include <functional>
#include <string>
#include <vector>

namespace vm {

// Writes a posted change whose name no view knows to the day log; the
// values of a password-bearing change never reach it.
class TUnknownNetworkFaceLog final : public TNetworkFacePost {
public:
  void Post(TNetworkFace Face) override;
};

// The settings page the changes call, once the window attached it.
class TNetworkSettingsPageSwitch final : public TNetworkSettingsPage {
public:
  void Attach(TNetworkSettingsPage *Page) { Target = Page; }
  void ResetGroupShow() override;
  void ResetConnToPcShow() override;
  void ReseConntPage() override;
  std::vector<std::string> ReloadIpList() override;

private:
  TNetworkSettingsPage *Target = nullptr;
};

// The error dialogs the changes call, once the window attached them.
class TNetworkErrorDialogsSwitch final : public TNetworkErrorDialogs {
public:
  void Attach(TNetworkErrorDialogs *Dialogs) { Target = Dialogs; }
  void ShowResetPassword(const std::string &AccountName) override;
  void ShowGroupNotExist(const std::string &AccountName, const std::string &Password) override;
  void ShowResetCloudID() override;

private:
  TNetworkErrorDialogs *Target = nullptr;
};

class TProgramNetworkViews {
public:
  using TQueue = TNetworkStatusFacePost::TQueue;
  // The queue runs each change on the UI thread (a test runs it at once).
  explicit TProgramNetworkViews(TQueue Queue = &TFaceChangeInfo::AddChange);
  TProgramNetworkViews(const TProgramNetworkViews &) = delete;
  TProgramNetworkViews &operator=(const TProgramNetworkViews &) = delete;

  // Where the network posts its view changes.
  TNetworkFacePost &Post() { return StatusPost; }

  // The mode pane as the status bar shows it: the mode's caption with the
  // security mark when the security ID is on.
  std::string getNetworkModePane() const;
  // Told after each change of the settings view, in the order added,
  // until removed by the number given.
  int AddSettingsListener(std::function<void()> Listener);
  void RemoveSettingsListener(int Number);

  TNetworkMenuView PmNetwork;
  TNetworkSettingsView Settings;
  TNetworkStatusViews Status;
  TNetworkSettingsPageSwitch Page;
  TNetworkErrorDialogsSwitch Dialogs;

private:
  std::vector<std::pair<int, std::function<void()>>> SettingsListeners;
  int LastListener = 0;
  TUnknownNetworkFaceLog Unknown;
  TNetworkModeFaces ModeFaces;
  TNetworkStatusFacePost StatusPost;
};

} // namespace vm
