#pragma once
// The confirmation of this computer's addresses and ports that every
// network cycle runs before it listens: the LAN address in use, a LAN port
// that can be bound, the Internet address (from the router, the address
// lookup of the web service, or the LAN address), an Internet port that
// can be bound and differs from the LAN port, and the router's port
// mapping. What it finds is written through MyPcInfoApi. A port "0" stays:
// the listener then takes any free port and the run loop stores the one
// it got.

#include "network/Addresses.h"
#include "network/NetworkOps.h"

#include <chrono>
#include <functional>
#include <string>

namespace vm {

// The router of one network cycle, as the router search left it.
class TRouterPortMapping {
public:
  virtual ~TRouterPortMapping() = default;
  // A router that maps ports was found.
  virtual bool getIsPortMapable() const = 0;
  virtual std::string getControlUrl() const = 0;
  // The router's external address; empty when it does not tell.
  virtual std::string getInternetIp() = 0;
  virtual bool AddMapping(const std::string &LocalIp, const std::string &InternetPort) = 0;
  virtual void RemoveMapping(const std::string &InternetPort) = 0;
};

// No router: the cycles of a run loop that is given no router search.
class TRouterNotFound final : public TRouterPortMapping {
public:
  bool getIsPortMapable() const override { return false; }
  std::string getControlUrl() const override { return {}; }
  std::string getInternetIp() override { return {}; }
  bool AddMapping(const std::string &, const std::string &) override { return false; }
  void RemoveMapping(const std::string &) override {}
};

// The web service's lookup of this computer's public address.
class TPublicIpLookup {
public:
  virtual ~TPublicIpLookup() = default;
  // False when no web-service address is set: then nothing is asked.
  virtual bool getIsConfigured() const = 0;
  // One request; the first line of the answer, empty on any failure.
  virtual std::string RequestIp() = 0;
};

class TConfirmNetworkInfoHandle {
public:
  static constexpr int DefaultLanPort = 9595;
  static constexpr int DefaultInternetPort = 16954;
  static constexpr int DefaultMappingPort = 26954;
  static constexpr int PortSearchCount = 10001;
  static constexpr int MappingSearchCount = 101;
  static constexpr int LookupTries = 5;
  static constexpr const char *AnyPort = "0";

  struct TParts {
    // What is found goes through the operations on this computer; the
    // router search and the mapping are shown in the status rows.
    TNetworkOps &Ops;
    const TAddressEnvironment &Environment;
    TRouterPortMapping &Router;
    TPublicIpLookup &IpLookup;
    // Whether a port can be bound now.
    std::function<bool(int Port)> IsPortAvailable;
    // The pause between two tries of an address lookup.
    std::chrono::milliseconds LookupPause{100};
    // The address the listeners bind; a computer that listens on one
    // address only is known by that one.
    std::string BoundAddress = "0.0.0.0";
  };

  explicit TConfirmNetworkInfoHandle(TParts Parts) : Parts(std::move(Parts)) {}
  void Update();

private:
  void ConfirmLanIp();
  void ConfirmLanPort();
  void ConfirmInternetIp();
  void ConfirmInternetPort();
  void MapRouterPort();

  // From Start upwards, the first port that can be bound and is not
  // Taken; after the whole search the last port tried.
  int FindFreePort(int Start, int Taken) const;
  // This computer's addresses, or the one it listens on.
  std::vector<std::string> OwnIpList() const;
  int LanPort() const;

  TParts Parts;
};

} // namespace vm
