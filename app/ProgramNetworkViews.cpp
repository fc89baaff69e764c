/*
 * Receives the network's view changes and spreads them over widget-free views. StatusPost gets a
 * change first, hands on what it does not take to ModeFaces, and that one ends at the day log.
 * Changes that need a dialog go through the two switches, which forward to the attached target or
 * else log an error line and carry on. Settings.OnChanged fans out to the numbered listeners, by
 * which the settings values follow the view.
 */
#include "app/ProgramNetworkViews.h"

#include "foundation/DayLog.h"
#include "network/NetworkStandIns.h"

namespace vm {

namespace {

void NotAttached(const std::string &What) {
  MyDayLog::WriteErrorLine("network view change for " + What + " before its window exists");
}

} // namespace

void TUnknownNetworkFaceLog::Post(TNetworkFace Face) {
  MyDayLog::WriteErrorLine("network view change " + Face.Name + " is not known (" +
                        TNetworkFaceTrace::getTraceText(Face) + ")");
}

// ---- the dialogs, once attached ---------------------------------------------------

void TNetworkSettingsPageSwitch::ResetGroupShow() {
  if (Target)
    Target->ResetGroupShow();
  else
    NotAttached("the settings' group");
}

void TNetworkSettingsPageSwitch::ResetConnToPcShow() {
  if (Target)
    Target->ResetConnToPcShow();
  else
    NotAttached("the settings' computer address");
}

void TNetworkSettingsPageSwitch::ReseConntPage() {
  if (Target)
    Target->ReseConntPage();
  else
    NotAttached("the settings' network page");
}

std::vector<std::string> TNetworkSettingsPageSwitch::ReloadIpList() {
  if (Target)
    return Target->ReloadIpList();
  NotAttached("the settings' address list");
  // The caller gets an empty list here, the same answer as from a page that found no address, so
  // only the log line tells the two apart.
  return {};
}

void TNetworkErrorDialogsSwitch::ShowResetPassword(const std::string &AccountName) {
  if (Target)
    Target->ShowResetPassword(AccountName);
  else
    NotAttached("the group password of " + AccountName);
}

// The password goes to the dialog only; the line logged without a target names the account and
// leaves the password out.
void TNetworkErrorDialogsSwitch::ShowGroupNotExist(const std::string &AccountName,
                                                   const std::string &Password) {
  if (Target)
    Target->ShowGroupNotExist(AccountName, Password);
  else
    NotAttached("the missing group " + AccountName);
}

void TNetworkErrorDialogsSwitch::ShowResetCloudID() {
  if (Target)
    Target->ShowResetCloudID();
  else
    NotAttached("the security ID");
}

// ---- the views ------------------------------------------------------------------

TProgramNetworkViews::TProgramNetworkViews(TQueue Queue)
    : ModeFaces({PmNetwork, Settings, Page, Dialogs}, Unknown, Queue),
      StatusPost(Status, ModeFaces, Queue) {
  Settings.OnChanged = [this] {
    // A copy: a listener may remove itself.
    const auto listeners = SettingsListeners;
    // As the loop runs over the copy, a listener added during the round waits for the next change,
    // and one removed during it is still called this time.
    for (const auto &listener : listeners)
      listener.second();
  };
}

int TProgramNetworkViews::AddSettingsListener(std::function<void()> Listener) {
  // Counting up before use makes the first number 1, so 0 never stands for a listener. Numbers are
  // not given again after a removal.
  SettingsListeners.emplace_back(++LastListener, std::move(Listener));
  return LastListener;
}

void TProgramNetworkViews::RemoveSettingsListener(int Number) {
  // A number that is not in the list removes nothing.
  std::erase_if(SettingsListeners, [Number](const auto &listener) { return listener.first == Number; });
}

std::string TProgramNetworkViews::getNetworkModePane() const {
  // Two views are combined: the mark is searched anywhere in the status bar's text, while the
  // caption comes from the settings view.
  const bool isSecurity =
      Status.StatusBar.NetworkMode.find(NetworkSecurityMark::Mark) != std::string::npos;
  return NetworkSecurityMark::Apply(Settings.ModePaneCaption, isSecurity);
}

} // namespace vm
