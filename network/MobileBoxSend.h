#pragma once
// Sending change lines to the mobile devices of the group: one "nb_fcn"
// per line to every known computer whose device type is exactly "ios",
// and only while this computer is linked to the group server. A line that
// the wire's code page cannot carry whole (a letter it lacks, or a line
// end inside a name) is not sent at all and is logged once, so a device
// never hears of a path with "?" in place of a letter.

#include "network/MobileBox.h"
#include "network/MyNetPcInfo.h"
#include "network/NetworkNodeLinks.h"

#include <functional>
#include <string>

namespace vm {

class TMsgBase;
class TNetworkNode;

// What the sender needs of the group link.
class TMobileChangeClient {
public:
  virtual ~TMobileChangeClient() = default;
  virtual bool getIsConnServer() = 0;
  // This computer's PC ID, the sender of each message.
  virtual std::string getPcID() = 0;
  virtual void SendMsgToPc(const std::string &PcID, TMsgBase &Msg) = 0;
};

// The group link of a node (TMyClient) and the node's own PC ID.
class TNodeMobileChangeClient final : public TMobileChangeClient {
public:
  explicit TNodeMobileChangeClient(TNetworkNode &Node) : Node(Node) {}
  bool getIsConnServer() override;
  std::string getPcID() override;
  void SendMsgToPc(const std::string &PcID, TMsgBase &Msg) override;

private:
  TNetworkNode &Node;
};

class TMobileChangeSender {
public:
  using TLog = std::function<void(const std::string &Text)>;

  // NetPcInfo is the computer model whose device types choose the
  // receivers; WireCodePage that of the wire (empty: UTF-8). The log is
  // the day log's error line when none is given.
  TMobileChangeSender(TMobileChangeClient &Client, TMyNetPcInfo &NetPcInfo,
                      std::string WireCodePage, TLog Log = {});

  // Sends the line (TMyClient.FileChangeHandle).
  void FileChangeHandle(const std::string &Line);

private:
  TMobileChangeClient &Client;
  TMyNetPcInfo &NetPcInfo;
  const std::string WireCodePage;
  TLog Log;
};

class MobileBoxSendUtil {
public:
  // A mobile device came online: per shared path, in order, "CREATE: "
  // with size and time for an existing file, else "MKDIR: ", each to
  // every mobile device (not only to the one that came online).
  static void SendMobileBoxList(TMyMobileBox &MyMobileBox, TMobileChangeSender &Sender);
};

// The mobile-box list as a node's reaction to a mobile device coming
// online.
class TMobileBoxListOnline final : public TMobileBoxOnline {
public:
  TMobileBoxListOnline(TMyMobileBox &MyMobileBox, TMobileChangeSender &Sender)
      : MyMobileBox(MyMobileBox), Sender(Sender) {}
  void MobileDeviceOnline(const std::string &PcID) override;

private:
  TMyMobileBox &MyMobileBox;
  TMobileChangeSender &Sender;
};

} // namespace vm
