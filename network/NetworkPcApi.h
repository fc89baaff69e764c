#pragma once
// The operations that are the only writers of the known computers. Each
// runs a short-lived handle whose Update runs its steps in a fixed order on
// the caller's thread. The model step is built; the store, view and
// online/offline event steps come with the network persistence, the status
// views and the network events, in the same handles.

#include "network/NetworkModel.h"

#include <string>

namespace vm {

class TNetPcChangeHandle {
public:
  TNetPcChangeHandle(TNetworkModel &Model, std::string PcID)
      : Model(Model), PcID(std::move(PcID)) {}

protected:
  TNetworkModel &Model;
  std::string PcID;
};

class TNetPcAddHandle final : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  void SetPcName(std::string Value) { PcName = std::move(Value); }
  void Update();

private:
  void AddToInfo();
  std::string PcName;
};

class TNetPcSetSocketHandle final : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  void SetSocketInfo(std::string Ip, std::string Port, bool IsLanConn);
  void Update();

private:
  void SetToInfo();
  std::string Ip, Port;
  bool IsLanConn = false;
};

class TNetPcSetCanConnectToHandle final : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  void SetCanConnectTo(bool Value) { CanConnectTo = Value; }
  void Update();

private:
  void SetToInfo();
  bool CanConnectTo = true;
};

class TNetPcSetCanConnectFromHandle final : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  void SetCanConnectFrom(bool Value) { CanConnectFrom = Value; }
  void Update();

private:
  void SetToInfo();
  bool CanConnectFrom = true;
};

class TNetPcOnlineHandle final : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  void Update();

private:
  void SetToInfo();
};

class TNetPcOfflineHandle final : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  void Update();

private:
  void SetToInfo();
};

class TNetPcBeServerHandle final : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  void Update();

private:
  void SetToInfo();
};

// Run by the network run loop before each new search: every computer seen
// since the last reset goes offline, in table order.
class TNetworkPcResetHandle final {
public:
  explicit TNetworkPcResetHandle(TNetworkModel &Model) : Model(Model) {}
  void Update();

private:
  TNetworkModel &Model;
};

class NetworkPcApi {
public:
  // Adds an unknown computer; names it and marks it seen.
  static void AddItem(TNetworkModel &Model, const std::string &PcID, const std::string &PcName);
  // The address at which it answered.
  static void SetSocketInfo(TNetworkModel &Model, const std::string &PcID, const std::string &Ip,
                            bool IsLanConn, const std::string &Port);
  static void PcOnline(TNetworkModel &Model, const std::string &PcID);
  static void PcOffline(TNetworkModel &Model, const std::string &PcID);
  static void BeServer(TNetworkModel &Model, const std::string &PcID);
  static void SetCanConnectTo(TNetworkModel &Model, const std::string &PcID, bool Value);
  static void SetCanConnectFrom(TNetworkModel &Model, const std::string &PcID, bool Value);
  static void SetDeviceType(TNetworkModel &Model, const std::string &PcID,
                            const std::string &DeviceType);
};

} // namespace vm
