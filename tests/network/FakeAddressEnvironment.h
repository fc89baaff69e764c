/*
 * Answers every address question from public fields that a test fills in, directly or through Add,
 * and does no real lookup. Each call reads the fields afresh, so a change made between two calls
 * shows in the next answer.
 */
#pragma once
// A computer's name, adapters, gateway and resolver as a test sets them.

#include "network/Addresses.h"

#include <map>
#include <string>
#include <vector>

namespace vm::test {

class TFakeAddressEnvironment final : public TAddressEnvironment {
public:
  std::string Host = "ann-desktop";
  std::vector<TNetworkAdapter> AdapterList;
  std::string GatewayIp;
  std::map<std::string, std::vector<std::string>> Names;

  void Add(const std::string &name, const std::string &ip, const std::string &mask = "255.255.255.0",
           bool isUp = true, bool isLoopback = false) {
    AdapterList.push_back({name, ip, mask, isUp, isLoopback});
  }

  std::string HostName() const override { return Host; }
  std::vector<TNetworkAdapter> Adapters() const override { return AdapterList; }
  std::string Gateway() const override { return GatewayIp; }
  // A host that is not in Names resolves to an empty list, not an error.
  std::vector<std::string> Resolve(const std::string &host) const override {
    auto found = Names.find(host);
    return found == Names.end() ? std::vector<std::string>{} : found->second;
  }
};

} // namespace vm::test
