#pragma once
// Recording stand-ins for what the settings dialog's operations reach: the
// network, the storage folders, the autostart entry and the shell.

#include "app/SettingHandle.h"

#include <string>
#include <vector>

namespace vm::test {

class TRecordingNetwork final : public TSettingNetworkOps {
public:
  TMyPcInfoSetParams getMyPcInfo() override { return MyPc; }
  void SetMyPcInfo(const TMyPcInfoSetParams &Params) override {
    MyPc = Params;
    Calls.push_back("SetMyPcInfo " + Params.PcName);
  }
  TNetworkModeInfo getNetworkMode() override { return Mode; }
  void JoinAGroup(const std::string &GroupName, const std::string &Password) override {
    Calls.push_back("JoinAGroup " + GroupName + " " + Password);
  }
  void ConnToAPc(const std::string &Domain, const std::string &Port) override {
    Calls.push_back("ConnToAPc " + Domain + " " + Port);
  }
  void EnterLan() override { Calls.push_back("EnterLan"); }
  void RemoveGroup(const std::string &GroupName) override {
    Calls.push_back("RemoveGroup " + GroupName);
  }
  void RemoveConnToPc(const std::string &Domain, const std::string &Port) override {
    Calls.push_back("RemoveConnToPc " + Domain + " " + Port);
  }
  void RestartNetwork() override { ++RestartCount; }
  std::vector<std::string> getIpList() override { return {"192.168.1.5", "192.0.2.2"}; }
  std::string getLanIpInUse() override { return LanIpInUse; }

  TMyPcInfoSetParams MyPc{"AB12CD34", "Ann", "192.168.1.5", "9595", "9596"};
  std::string LanIpInUse = "192.168.1.5";
  TNetworkModeInfo Mode;
  std::vector<std::string> Calls;
  int RestartCount = 0;
};

// This computer's fields and the network mode put into the record as the
// network views put them in the program.
inline void CopyNetworkViews(TfrmSettingValues &Form, TRecordingNetwork &Network) {
  Form.edtPcID = Network.MyPc.PcID;
  Form.edtPcName = Network.MyPc.PcName;
  Form.cbbIP = Network.MyPc.LanIp;
  Form.edtPort = Network.MyPc.LanPort;
  Form.edtInternetPort = Network.MyPc.InternetPort;
  NetworkConnChangeUtil::ShowNetworkMode(Form, Network.getNetworkMode());
}

class TRecordingStorage final : public TSettingStorageOps {
public:
  std::vector<std::string> getPathList() override { return Live; }
  void AddItem(const std::string &CloudPath) override {
    Live.push_back(CloudPath);
    Calls.push_back("AddItem " + CloudPath);
  }
  void RemoveItem(const std::string &CloudPath) override {
    std::erase(Live, CloudPath);
    Calls.push_back("RemoveItem " + CloudPath);
  }
  std::vector<std::string> Live;
  std::vector<std::string> Calls;
};

class TRecordingAutostart final : public TSettingAutostartOps {
public:
  bool getIsEntryExist() override { return IsEntryExist; }
  bool Startup(bool IsRun) override {
    Calls.push_back(std::string("Startup ") + (IsRun ? "1" : "0"));
    return IsStartupOk;
  }
  bool StartupElevated(bool IsRun) override {
    Calls.push_back(std::string("StartupElevated ") + (IsRun ? "1" : "0"));
    return IsElevatedOk;
  }
  bool IsEntryExist = false;
  bool IsStartupOk = true;
  bool IsElevatedOk = true;
  std::vector<std::string> Calls;
};

class TRecordingShell final : public TSettingShellOps {
public:
  void ShowWarnning(const std::string &ShowStr) override { Warnings.push_back(ShowStr); }
  void SetShowHintTime(int Seconds) override { HintTime = Seconds; }
  std::vector<std::string> Warnings;
  int HintTime = 0;
};

} // namespace vm::test
