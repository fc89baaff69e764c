#pragma once
// The operations that are the only writers of the known computers. Each
// runs a short-lived handle whose Update runs its steps in a fixed order on
// the caller's thread: the model, then the store, then the view; a
// computer going online or offline runs the other parts' reactions after
// the model and before the view. No lock is held while a step after the
// model runs.
//
// The "Read" handles are what the start-up read applies stored computers
// with: the model step only.

#include "network/NetworkOps.h"

#include <string>

namespace vm {

class TNetPcChangeHandle {
public:
  TNetPcChangeHandle(TNetworkOps &Ops, std::string PcID) : Ops(Ops), PcID(std::move(PcID)) {}
  virtual ~TNetPcChangeHandle() = default;

protected:
  TNetworkOps &Ops;
  std::string PcID;
};

// A stored computer: known, seen, named.
class TNetPcReadHandle : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  void SetPcName(std::string Value) { PcName = std::move(Value); }
  virtual void Update();

protected:
  void AddToInfo();
  std::string PcName;
};

class TNetPcAddHandle final : public TNetPcReadHandle {
public:
  using TNetPcReadHandle::TNetPcReadHandle;
  void Update() override;

private:
  void AddToXml();
  void AddToFace();
};

// The stored address of a computer.
class TNetPcSocketReadHandle : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  void SetSocketInfo(std::string Ip, std::string Port, bool IsLanConn);
  virtual void Update();

protected:
  void SetToInfo();
  std::string Ip, Port;
  bool IsLanConn = false;
};

class TNetPcSetSocketHandle final : public TNetPcSocketReadHandle {
public:
  using TNetPcSocketReadHandle::TNetPcSocketReadHandle;
  void Update() override;

private:
  void SetToXml();
  void SetToFace();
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
  void SetToEvent();
  void SetToFace();
};

class TNetPcOfflineHandle final : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  void Update();

private:
  void SetToInfo();
  void SetToEvent();
  void SetToFace();
};

class TNetPcBeServerHandle final : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  void Update();

private:
  void SetToInfo();
  void SetToFace();
};

// Run by the network run loop before each new search: every computer seen
// since the last reset goes offline in turn (each with its offline
// reactions), then the computer rows are emptied, the security mark is
// shown afresh and the list of hosts of another edition is emptied.
class TNetworkPcResetHandle final {
public:
  explicit TNetworkPcResetHandle(TNetworkOps &Ops) : Ops(Ops) {}
  void Update();

private:
  TNetworkOps &Ops;
};

class NetworkPcApi {
public:
  // Adds an unknown computer; names it and marks it seen.
  static void AddItem(TNetworkOps &Ops, const std::string &PcID, const std::string &PcName);
  // The address at which it answered.
  static void SetSocketInfo(TNetworkOps &Ops, const std::string &PcID, const std::string &Ip,
                            bool IsLanConn, const std::string &Port);
  static void PcOnline(TNetworkOps &Ops, const std::string &PcID);
  static void PcOffline(TNetworkOps &Ops, const std::string &PcID);
  static void BeServer(TNetworkOps &Ops, const std::string &PcID);
  static void SetCanConnectTo(TNetworkOps &Ops, const std::string &PcID, bool Value);
  static void SetCanConnectFrom(TNetworkOps &Ops, const std::string &PcID, bool Value);
  static void SetDeviceType(TNetworkOps &Ops, const std::string &PcID,
                            const std::string &DeviceType);
  // The "Connect Now" buttons: a new network cycle.
  static void RestartNetwork(TNetworkOps &Ops);
};

// ---- the reactions of the other parts ---------------------------------------

class TNetworkPcEventBase {
public:
  TNetworkPcEventBase(TNetworkOps &Ops, std::string PcID) : Ops(Ops), PcID(std::move(PcID)) {}

protected:
  TNetworkOps &Ops;
  std::string PcID;
};

// Its backup destinations go online and the items due there start (for
// this computer itself every unfinished local item too); restores from
// it go online and unfinished ones start again; it learns of this
// computer's storage folders.
class TNetworkPcOnlineEvent final : public TNetworkPcEventBase {
public:
  using TNetworkPcEventBase::TNetworkPcEventBase;
  void Update();
};

// Its backup destinations and the restores from it go offline, and its
// copies leave the restore tree.
class TNetworkPcOfflineEvent final : public TNetworkPcEventBase {
public:
  using TNetworkPcEventBase::TNetworkPcEventBase;
  void Update();
};

class NetworkPcEvent {
public:
  static void PcOnline(TNetworkOps &Ops, const std::string &PcID);
  static void PcOffline(TNetworkOps &Ops, const std::string &PcID);
};

} // namespace vm
