#pragma once
// One contact attempt: a "SearchServer" connection to the computer of a
// job, at its LAN address and, when that fails and the job has one, at its
// Internet address; then the job's exchange.
//
//   R: J "PcID_Connect" R's own PC ID
//   S: J "PcIDConfirm" whether that is the computer it meant; false: the
//      address counts as not answering (another computer has it now)
//   R: J "IsBusy"; true: the job is tried again later
//   S: the exchange of the job

#include "network/ContactContext.h"
#include "network/ContactSockets.h"
#include "network/MasterSendInfo.h"

#include <memory>
#include <string>

namespace vm {

class TMasterSendHandle {
public:
  enum class TResult { Done, Busy };

  TMasterSendHandle(const TContactContext &Context, TContactSockets &Sockets,
                    TMasterSendConnInfo &MasterSendInfo)
      : Context(Context), Sockets(Sockets), MasterSendInfo(MasterSendInfo),
        PcID(MasterSendInfo.PcID) {}

  TResult Update();
  // Records that the computer answered at none of the job's addresses.
  void SetConnFailed();

private:
  // The connection stands and the computer there is the one meant.
  bool ConnTo(const std::string &ConnIp, const std::string &ConnPort, bool IsLan);
  void RunExchange();

  const TContactContext &Context;
  TContactSockets &Sockets;
  TMasterSendConnInfo &MasterSendInfo;
  const std::string PcID;
  // The address that worked.
  std::string Ip;
  std::string Port;
  bool IsLanConn = false;
  std::unique_ptr<TWatchedSocket> TcpSocket;
};

} // namespace vm
