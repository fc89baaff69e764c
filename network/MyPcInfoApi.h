#pragma once
// The operations that write this computer's identity, addresses and ports
// in the computer model. Each runs the model step, then the change of the
// settings dialog's fields, then the store step, where it has them. The
// start-up read applies the stored values with TMyPcInfoReadHandle (no
// store step) and first values with TMyPcInfoFirstSetHandle (which
// writes them back); the settings dialog's own change, TMyPcInfoSetHandle,
// leaves its fields alone.

#include "network/NetworkOps.h"

#include <string>

namespace vm {

// The view changes of this computer's settings fields, by name.
namespace MyPcInfoFace {
inline constexpr const char *Read = "TMyPcInfoRaadFace";
inline constexpr const char *SetLanIp = "TMyPcInfoSetLanIpFace";
inline constexpr const char *SetLanPort = "TMyPcInfoSetLanPortFace";
inline constexpr const char *SetInternetPort = "TMyPcInfoSetInternetPortFace";
inline constexpr const char *InternetSocketChange = "TInternetSocketChangeInfo";
} // namespace MyPcInfoFace

class TMyPcInfoReadHandle {
public:
  TMyPcInfoReadHandle(TNetworkOps &Ops, TMyPcInfoSetParams Params)
      : Ops(Ops), Params(std::move(Params)) {}
  virtual ~TMyPcInfoReadHandle() = default;
  virtual void Update();

protected:
  // The five values, and the chosen LAN address is the one in use.
  void SetToInfo();
  virtual void SetToFace();
  TNetworkOps &Ops;
  TMyPcInfoSetParams Params;
};

class TMyPcInfoFirstSetHandle : public TMyPcInfoReadHandle {
public:
  using TMyPcInfoReadHandle::TMyPcInfoReadHandle;
  void Update() override;

protected:
  void SetToXml();
};

class TMyPcInfoSetHandle final : public TMyPcInfoFirstSetHandle {
public:
  using TMyPcInfoFirstSetHandle::TMyPcInfoFirstSetHandle;

protected:
  void SetToFace() override {}
};

class MyPcInfoApi {
public:
  // The settings dialog's values, applied and stored.
  static void SetItem(TNetworkOps &Ops, const TMyPcInfoSetParams &Params);
  // The LAN address in use in this run; the chosen one (RealLanIp) stays,
  // and nothing is stored.
  static void SetTempLanIp(TNetworkOps &Ops, const std::string &LanIp);
  static void SetLanPort(TNetworkOps &Ops, const std::string &LanPort);
  // Found at each network start; not stored.
  static void SetInternetIp(TNetworkOps &Ops, const std::string &InternetIp);
  static void SetInternetPort(TNetworkOps &Ops, const std::string &InternetPort);
  // Whether the router mapped the Internet port: the flag, its status row
  // and the store.
  static void SetIsPortMapOK(TNetworkOps &Ops, bool IsPortMapOK);
};

} // namespace vm
