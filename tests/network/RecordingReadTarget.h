#pragma once
// A start-up read target for tests: one line per value it is handed, in
// the order handed. First values are written back through a store when it
// is given one, as the network's own target does.

#include "network/NetworkStore.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace vm::test {

using TLines = std::vector<std::string>;

class TRecordingTarget final : public TNetworkStoreReadTarget {
public:
  explicit TRecordingTarget(TNetworkStore *WriteBack = nullptr) : WriteBack(WriteBack) {}

  void ReadMyPcInfo(const TMyPcInfoSetParams &p) override {
    if (IsMyPcInfoFailing)
      throw std::runtime_error("the model refused this computer");
    Add("pc " + Params(p));
  }
  void FirstSetMyPcInfo(const TMyPcInfoSetParams &p) override {
    Add("first pc " + Params(p));
    if (WriteBack)
      WriteBack->SetMyPcInfo(p);
  }
  void ReadIsPortMapOK(bool value) override { Add("port map " + Bool(value)); }
  void ReadNetPc(const std::string &id, const std::string &name) override {
    if (FailingPcID == id)
      throw std::runtime_error("the model refused " + id);
    Add("net pc " + id + " " + name);
  }
  void ReadNetPcSocket(const std::string &id, const std::string &ip, const std::string &port,
                       bool isLanConn) override {
    Add("socket " + id + " " + ip + ":" + port + " lan " + Bool(isLanConn));
  }
  void ReadGroup(const std::string &name, const std::string &password) override {
    Add("group " + name + " [" + password + "]");
  }
  void ReadPcConn(const std::string &domain, const std::string &port) override {
    Add("conn " + domain + ":" + port);
  }
  void ReadNetworkMode(const std::string &type, const std::string &value1,
                       const std::string &value2) override {
    Add("mode " + type + " [" + value1 + "] [" + value2 + "]");
  }

  TLines Lines;
  // What fails, as a model that refuses a value would.
  bool IsMyPcInfoFailing = false;
  std::string FailingPcID;

private:
  static std::string Bool(bool value) { return value ? "true" : "false"; }
  static std::string Params(const TMyPcInfoSetParams &p) {
    return p.PcID + " " + p.PcName + " " + p.LanIp + " " + p.LanPort + " " + p.InternetPort;
  }
  void Add(std::string line) { Lines.push_back(std::move(line)); }
  TNetworkStore *WriteBack;
};

} // namespace vm::test
