/*
 * Holds the settings values of the running program and keeps their network fields in step with the
 * network views. The constructor attaches the network page and a listener to those views, and the
 * destructor takes both back. Warnings raised before a window exists wait in the shell until
 * SetWarner hands them over.
 */
#include "app/ProgramSettings.h"

#include "foundation/DayLog.h"

namespace vm {

// ---- the shell ----------------------------------------------------------------

void TSettingShell::ShowWarnning(const std::string &ShowStr) {
  TXmlStoreWarner *warner = nullptr;
  {
    std::lock_guard guard(Lock);
    if (!Warner) {
      Waiting.push_back(ShowStr);
      return;
    }
    // The pointer is copied under the lock and called after it is released, so a warner that calls
    // back into the shell does not block on the mutex.
    warner = Warner;
  }
  warner->ShowWarnning(ShowStr);
}

void TSettingShell::SetShowHintTime(int Seconds) {
  if (SetHintTime)
    SetHintTime(Seconds);
  else
    MyDayLog::WriteDayLog("hints show for " + std::to_string(Seconds) + " s");
}

void TSettingShell::SetWarner(TXmlStoreWarner *NewWarner) {
  std::vector<std::string> waiting;
  {
    std::lock_guard guard(Lock);
    Warner = NewWarner;
    // Null keeps the waiting texts for the next warner and leaves the local list empty, so the
    // loop below never calls through null. With two texts waiting, a real warner gets both in the
    // order given.
    if (Warner)
      waiting.swap(Waiting);
  }
  for (const std::string &text : waiting)
    NewWarner->ShowWarnning(text);
}

// ---- the settings -------------------------------------------------------------------

TProgramSettings::TProgramSettings(TProgramSettingParts P)
    : NetworkViews(P.NetworkViews), Shell(std::move(P.SetShowHintTime)),
      NetworkLink(P.Network, P.Environment), StorageLink(P.Cloud), AutostartLink(P.ProgramPath),
      Parts{P.ApplicationSetting,
            P.CloudSafeSetting,
            P.HintSetting,
            NetworkLink,
            StorageLink,
            AutostartLink,
            Shell,
            P.IniPath},
      Api(Form, Parts), NetworkPage(P.NetworkViews.Settings, Form, NetworkLink, {}) {
  P.NetworkViews.Page.Attach(&NetworkPage);
  ViewListener = P.NetworkViews.AddSettingsListener([this] { NetworkPage.CopyView(); });
  // The address list as it is when the program starts; the network's
  // changes of the LAN address load it again.
  P.NetworkViews.Settings.IpList = NetworkLink.getIpList();
  // The listener reports later changes only, so this first copy brings in what the views already
  // hold, the address list included.
  NetworkPage.CopyView();
}

TProgramSettings::~TProgramSettings() {
  // The listener captures this object and would reach a destroyed NetworkPage if it stayed.
  NetworkViews.RemoveSettingsListener(ViewListener);
  NetworkViews.Page.Attach(nullptr);
}

void TProgramSettings::LoadAtStart() {
  Api.LoadIni();
  Api.SetFirstApplySettings();
}

} // namespace vm
