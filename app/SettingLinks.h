#pragma once
// The settings dialog's operations over the program's own parts: the
// network operations of this computer, its storage-folder operations and
// the session autostart entry.

#include "app/SettingHandle.h"

#include <string>

namespace vm {

struct TNetworkOps;
struct TMyCloudParts;
class TAddressEnvironment;

class TSettingNetworkLink final : public TSettingNetworkOps {
public:
  TSettingNetworkLink(TNetworkOps &Ops, const TAddressEnvironment &Environment)
      : Ops(Ops), Environment(Environment) {}
  // The LAN address is the one chosen, not the one in use for this run.
  TMyPcInfoSetParams getMyPcInfo() override;
  void SetMyPcInfo(const TMyPcInfoSetParams &Params) override;
  TNetworkModeInfo getNetworkMode() override;
  void JoinAGroup(const std::string &GroupName, const std::string &Password) override;
  void ConnToAPc(const std::string &Domain, const std::string &Port) override;
  void EnterLan() override;
  void RemoveGroup(const std::string &GroupName) override;
  void RemoveConnToPc(const std::string &Domain, const std::string &Port) override;
  void RestartNetwork() override;
  std::vector<std::string> getIpList() override;
  std::string getLanIpInUse() override;

private:
  TNetworkOps &Ops;
  const TAddressEnvironment &Environment;
};

class TSettingStorageLink final : public TSettingStorageOps {
public:
  explicit TSettingStorageLink(TMyCloudParts &Parts) : Parts(Parts) {}
  std::vector<std::string> getPathList() override;
  void AddItem(const std::string &CloudPath) override;
  void RemoveItem(const std::string &CloudPath) override;

private:
  TMyCloudParts &Parts;
};

class TSettingAutostartLink final : public TSettingAutostartOps {
public:
  explicit TSettingAutostartLink(std::string ProgramPath) : ProgramPath(std::move(ProgramPath)) {}
  bool getIsEntryExist() override;
  bool Startup(bool IsRun) override;
  // The one-job run does the same work with the user's own rights, so
  // here it is one more try in this process.
  bool StartupElevated(bool IsRun) override;

private:
  std::string ProgramPath;
};

} // namespace vm
