#pragma once
// What a receiving computer learns from a computer that contacted it: the
// computer itself, the address it says it was reached at, and that this
// computer's own socket is reachable.
//
// Nothing proves who contacted, so a computer new to this one is only
// heard of (kept in memory, not stored or shown, until it is reached or
// announced online), and contacts bring at most
// TContactContext::MaxNewPcsPerMinute new computers a minute and the
// model's bound of unconfirmed ones from one remote address; a contact
// past a bound is dropped and the drop logged.
//
// A claimed LAN address is recorded only when it is the address the
// connection really came from; a computer that names another one is
// refused (and the refusal logged), so nobody can point the others at a
// third computer.

#include "network/ContactContext.h"

#include <string>

namespace vm {

struct TContactClaim {
  std::string PcID;
  std::string PcName;
  std::string Ip;
  std::string Port;
  bool IsLanConn = false;
};

class TContactArrivalHandle {
public:
  TContactArrivalHandle(const TContactContext &Context, std::string RemoteIp, TContactClaim Claim)
      : Context(Context), RemoteIp(std::move(RemoteIp)), Claim(std::move(Claim)) {}

  // Adds the computer and records its address; false when the contact is
  // dropped for the bounds.
  bool AddPc();
  // This computer's socket was reached, unless the contact was its own.
  void NoteReached();

private:
  bool IsClaimTrue() const;

  const TContactContext &Context;
  std::string RemoteIp;
  TContactClaim Claim;
};

} // namespace vm
