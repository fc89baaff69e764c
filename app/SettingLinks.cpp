/*
 * Forwards the settings dialog's calls to the network, storage and autostart code, keeping no copy
 * of the settings, so each read asks the live model again. The links hold references to the
 * network operations, the address environment and the storage parts, which must outlive them; only
 * the program path is owned. Results of the forwarded changes are not passed on, except for the
 * autostart calls, which return a bool.
 */
#include "app/SettingLinks.h"

#include "app/AppAdminRunas.h"
#include "backup/model/MyCloudApiInfo.h"
#include "network/Addresses.h"
#include "network/MyPcInfoApi.h"
#include "network/NetworkModeApi.h"
#include "network/NetworkOps.h"
#include "platform/AutostartFile.h"

#include <filesystem>
#include <system_error>

namespace vm {

TMyPcInfoSetParams TSettingNetworkLink::getMyPcInfo() {
  // The braces fill the record by position, so this order must match the fields of
  // TMyPcInfoSetParams.
  const TPcInfo &pc = Ops.Model.PcInfo;
  return {pc.PcID.get(), pc.PcName.get(), pc.RealLanIp.get(), pc.LanPort.get(),
          pc.InternetPort.get()};
}

void TSettingNetworkLink::SetMyPcInfo(const TMyPcInfoSetParams &Params) {
  MyPcInfoApi::SetItem(Ops, Params);
}

TNetworkModeInfo TSettingNetworkLink::getNetworkMode() {
  return NetworkModeInfoReadUtil::ReadNetworkMode(Ops.Model.NetworkConnInfo);
}

void TSettingNetworkLink::JoinAGroup(const std::string &GroupName, const std::string &Password) {
  NetworkModeApi::JoinAGroup(Ops, GroupName, Password);
}

void TSettingNetworkLink::ConnToAPc(const std::string &Domain, const std::string &Port) {
  NetworkModeApi::ConnToAPc(Ops, Domain, Port);
}

void TSettingNetworkLink::EnterLan() { NetworkModeApi::EnterLan(Ops); }

void TSettingNetworkLink::RemoveGroup(const std::string &GroupName) {
  NetworkModeApi::RemoveGroup(Ops, GroupName);
}

void TSettingNetworkLink::RemoveConnToPc(const std::string &Domain, const std::string &Port) {
  NetworkModeApi::RemoveConnToPc(Ops, Domain, Port);
}

void TSettingNetworkLink::RestartNetwork() { NetworkModeApi::RestartNetwork(Ops); }

std::vector<std::string> TSettingNetworkLink::getIpList() { return MyIpList::get(Environment); }

// Reads LanIp, while getMyPcInfo reads RealLanIp; the two can differ, so they must not be swapped.
std::string TSettingNetworkLink::getLanIpInUse() { return Ops.Model.PcInfo.LanIp.get(); }

std::vector<std::string> TSettingStorageLink::getPathList() {
  return MyCloudInfoReadUtil::ReadCloudPathList(Parts.Info);
}

void TSettingStorageLink::AddItem(const std::string &CloudPath) {
  MyCloudPathUserApi::AddItem(Parts, CloudPath);
}

void TSettingStorageLink::RemoveItem(const std::string &CloudPath) {
  MyCloudPathUserApi::RemoveItem(Parts, CloudPath);
}

bool TSettingAutostartLink::getIsEntryExist() {
  std::error_code error;
  // With an error code passed in, exists does not throw on a failed lookup but returns false, so
  // an entry that cannot be examined counts as absent.
  return std::filesystem::exists(MyAutostartFile::getPath(), error);
}

bool TSettingAutostartLink::Startup(bool IsRun) {
  return RunAppStartupUtil::Startup(IsRun, ProgramPath);
}

bool TSettingAutostartLink::StartupElevated(bool IsRun) {
  return RunAppStartupUtil::Startup(IsRun, ProgramPath);
}

} // namespace vm
