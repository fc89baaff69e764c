#pragma once
// LAN discovery datagrams: the announcement every computer broadcasts on
// the discovery port, the answer that mobile devices get, and the handling
// of a received datagram.
//
// A datagram is the envelope of a message whose type is the protocol
// edition ("26"). The body names its sender, but nothing proves it, so
// what a datagram may make this computer do is bounded: an action that
// contacts a computer ("StartLan", "SearchPc", "MacSearch") runs only when
// the body's LAN address is the datagram's own source address, at most 32
// computers a minute are newly recorded from datagrams, each only heard of
// (in memory, not stored or shown, until it is reached or announced
// online) within the model's bounds, and mobile answers go out at most
// once a second as a broadcast and ten times a second to single senders.

#include "foundation/Clock.h"
#include "foundation/MsgInfo.h"
#include "network/NetworkOps.h"
#include "network/RateLimit.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vm {

namespace BroadcastType {
inline constexpr const char *StartLan = "StartLan";
inline constexpr const char *SearchPc = "SearchPc";
inline constexpr const char *MobileSearch = "MobileSearch";
inline constexpr const char *MacSearch = "MacSearch";
} // namespace BroadcastType

class TLanBroadcastMsg final : public TMsgBase {
public:
  std::string PcID, PcName, LanIp, LanPort, CloudIDNumMD5, BroadcastType;

  std::string getMsgType() const override;
  void PublishFields(TPublishedFields &Fields) override;
};

class TMobileBroadcastReturnMsg final : public TMsgBase {
public:
  static constexpr const char *MsgType = "MobileBroadcastReturnMsg";
  std::string Ip, Port, ServerName, EditionNumber, InternetIp, InternetPort, PcID;

  std::string getMsgType() const override { return MsgType; }
  void PublishFields(TPublishedFields &Fields) override;
};

class MobileMsgUtil {
public:
  // The answer to mobile devices: this computer's LAN and Internet
  // addresses, name, edition and PC ID.
  static std::string getMsg(const TPcInfo &PcInfo);
};

// Datagrams are 7-bit text: each character above 127 travels as "?".
std::string ToDatagramText(std::string_view Text);

// What a datagram may make this computer do.
class TLanDiscoveryActions {
public:
  virtual ~TLanDiscoveryActions() = default;
  // Whether this computer is the group's server now, and its links.
  virtual bool getIsServer() = 0;
  virtual int getClientCount() = 0;
  // The network mode is the LAN one.
  virtual bool getIsLocalMode() = 0;
  // The security-ID digest of this computer; empty without a security ID.
  virtual std::string getCloudIDNumMD5() = 0;
  // Queues a contact to a computer at its LAN address.
  virtual void QueueLanPing(const std::string &PcID, const std::string &Ip,
                            const std::string &Port) = 0;
  // Whether a computer of this edition answers there.
  virtual bool TestConnect(const std::string &Ip, const std::string &Port) = 0;
  virtual void RestartNetwork() = 0;
  // A host runs another edition (newer or older).
  virtual void ShowExistOldEdition(const std::string &Ip, bool IsNewEdition) = 0;
  // A LAN contact to a computer failed.
  virtual void ShowConnFailed(const std::string &PcID, const std::string &Ip,
                              const std::string &Port) = 0;
  // Sends a datagram to every broadcast address, and to one address.
  virtual void Broadcast(const std::string &Datagram) = 0;
  virtual void SendTo(const std::string &Ip, const std::string &Port,
                      const std::string &Datagram) = 0;
};

struct TBroadcastInfo {
  std::string Ip;
  std::string Port;
  std::string MsgStr;
};

// The handling of received datagrams on one computer.
class TRevBroadcastMsgHandle {
public:
  static constexpr size_t MaxNewPcsPerMinute = 32;
  static constexpr size_t MaxMobileBroadcastsPerSecond = 1;
  static constexpr size_t MaxMobileUnicastsPerSecond = 10;

  TRevBroadcastMsgHandle(TNetworkOps &Ops, TLanDiscoveryActions &Actions,
                          const TClock &Clock = TClock::System());

  void Handle(const TBroadcastInfo &Info);

private:
  void HandleOtherEdition(const TBroadcastInfo &Info, int Edition);
  void HandleEdition(const TBroadcastInfo &Info, const TLanBroadcastMsg &Msg);
  void HandleSearchPc(const TLanBroadcastMsg &Msg);
  void SendMobileAnswer(const TBroadcastInfo &Info);
  // Records the sender as heard of, within the bounds on new computers;
  // false when the datagram is dropped for them.
  bool AddSender(const TBroadcastInfo &Info, const TLanBroadcastMsg &Msg);

  TNetworkOps &Ops;
  TLanDiscoveryActions &Actions;
  TRateLimit NewPcs;
  TRateLimit MobileBroadcasts;
  TRateLimit MobileUnicasts;
};

} // namespace vm

namespace vm {

// Received datagrams wait here, at most MaxQueued of them (later ones are
// dropped), and one thread hands them to the handler in order.
class TBroadcastReceiveQueue {
public:
  static constexpr size_t MaxQueued = 256;

  explicit TBroadcastReceiveQueue(TRevBroadcastMsgHandle &Handler);
  ~TBroadcastReceiveQueue();
  TBroadcastReceiveQueue(const TBroadcastReceiveQueue &) = delete;
  TBroadcastReceiveQueue &operator=(const TBroadcastReceiveQueue &) = delete;

  // The UDP listener's read event: one day-log line (secrets as "***"),
  // then the datagram is queued. False when it was dropped.
  bool ReceiveBroadcast(const std::string &MsgStr, const std::string &Ip, const std::string &Port);
  // Datagrams are queued or being handled.
  bool getIsBusy();
  // Ends the thread; datagrams still queued are dropped.
  void StopRun();

  // The day-log line of a received datagram.
  static std::string getLogLine(const std::string &MsgStr, const std::string &Ip,
                                const std::string &Port);

private:
  void Run();

  TRevBroadcastMsgHandle &Handler;
  std::mutex MsgLock;
  std::condition_variable Changed;
  std::deque<TBroadcastInfo> BroadcastList;
  bool IsHandling = false;
  bool IsStopped = false;
  std::thread Thread;
};

} // namespace vm
