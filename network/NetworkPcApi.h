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
//
// Only a confirmed computer (reached, announced online, or stored) goes to
// the store and the view; a computer only heard of stays in the model.

#include "network/NetworkOps.h"
#include "network/RateLimit.h"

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

// A stored computer: known, seen, named, confirmed.
class TNetPcReadHandle : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  void SetPcName(std::string Value) { PcName = std::move(Value); }
  virtual void Update();

protected:
  void AddToInfo();
  std::string PcName;
};

// A computer this one may keep: it is confirmed too.
class TNetPcAddHandle final : public TNetPcReadHandle {
public:
  using TNetPcReadHandle::TNetPcReadHandle;
  void Update() override;

private:
  void AddToXml();
  void AddToFace();
};

// A computer heard of from an address, within a rate of computers new to
// the model and the model's bounds on computers not confirmed; one
// confirmed before is added as by the add.
class TNetPcHeardAddHandle final : public TNetPcChangeHandle {
public:
  TNetPcHeardAddHandle(TNetworkOps &Ops, std::string PcID, TRateLimit &NewPcs)
      : TNetPcChangeHandle(Ops, std::move(PcID)), NewPcs(NewPcs) {}
  void SetPcName(std::string Value) { PcName = std::move(Value); }
  void SetHeardFrom(std::string Value) { HeardFrom = std::move(Value); }
  // False when it was refused for those bounds.
  bool Update();

private:
  TNetPcHeardAddInfo::TResult AddToInfo();
  TRateLimit &NewPcs;
  std::string PcName, HeardFrom;
};

// A computer reached or announced online is confirmed; one confirmed only
// now goes to the store and the view with its name and any address it
// holds.
class TNetPcConfirmHandle final : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  // True when it was confirmed only now.
  bool Update();

private:
  void AddToXml(const TNetPcInfo &Pc);
  void AddToFace(const TNetPcInfo &Pc);
};

// The stored address of a computer.
class TNetPcSocketReadHandle : public TNetPcChangeHandle {
public:
  using TNetPcChangeHandle::TNetPcChangeHandle;
  void SetSocketInfo(std::string Ip, std::string Port, bool IsLanConn);
  virtual void Update();

protected:
  // Whether the computer is confirmed.
  bool SetToInfo();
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

// Confirmed first, then online.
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
  // Adds an unknown computer; names it, marks it seen and confirms it.
  static void AddItem(TNetworkOps &Ops, const std::string &PcID, const std::string &PcName);
  // A computer that contacted this one or that a datagram named, heard of
  // from FromIp: kept in the model alone until it is reached or announced
  // online, unless it is confirmed already. One new to the model takes
  // NewPcs once. False when it is refused for that rate or the model's
  // bounds on computers not confirmed.
  static bool AddHeardItem(TNetworkOps &Ops, TRateLimit &NewPcs, const std::string &PcID,
                           const std::string &PcName, const std::string &FromIp);
  // The address at which it answered, or that it claims.
  static void SetSocketInfo(TNetworkOps &Ops, const std::string &PcID, const std::string &Ip,
                            bool IsLanConn, const std::string &Port);
  // This computer reached it there: it is confirmed, at that address.
  static void SetReachedSocketInfo(TNetworkOps &Ops, const std::string &PcID,
                                   const std::string &Ip, bool IsLanConn,
                                   const std::string &Port);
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
