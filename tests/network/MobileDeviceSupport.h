/*
 * Plays the device's side of the join handshake in the constructor, whose outcome is left in
 * IsJoined, and later turns what arrives on the same connection into plain strings. A test builds
 * the device, checks IsJoined, calls Announce, and then collects lines with LinesUntilMatch or
 * LinesUntil. Announce and the reading methods use Socket without testing it, so they need a
 * constructor that got its connection.
 */
#pragma once
// A mobile device for tests: it joins a group server on a plain socket,
// announces itself with a device type and reads the change lines ("nb_fcn")
// the group's computers send it.

#include "foundation/JsonUtil.h"
#include "network/MySocketUtil.h"
#include "network/NetworkBackupMsg.h"
#include "network/NetworkNode.h"
#include "network/PcStatusMsg.h"
#include "network/ServerMsg.h"
#include "network/TcpConn.h"
#include "network/WireJson.h"
#include "tests/network/NetworkTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vm::test {

inline TNetworkTimings MobileDeviceTimings() {
  TNetworkTimings timings = ShortTimings();
  timings.ReadWait = std::chrono::seconds(2);
  timings.WriteWait = std::chrono::seconds(2);
  timings.LinkStopPoll = std::chrono::milliseconds(10);
  return timings;
}

class TMobileDevice {
public:
  // Joins the group server listening at Ip:Port as PcID.
  TMobileDevice(const std::string &Ip, int Port, const std::string &PcID) : PcID(PcID) {
    // SOCK_CLOEXEC keeps a child process started by a test from inheriting the descriptor and
    // holding the connection open.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(Port));
    ::inet_pton(AF_INET, Ip.c_str(), &address.sin_addr);
    // No TTcpSocket exists yet, so a failed connect closes the descriptor by hand and leaves
    // Socket null and IsJoined false.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
      ::close(fd);
      return;
    }
    Socket = std::make_unique<TTcpSocket>(Setup, fd);
    TTcpConnInfo info;
    info.ConnType = ConnType::Server;
    // The short-circuit keeps the exchange in step: "OK" read, information sent, "OK" read, then a
    // boolean that must be true. The first step to fail ends the join, with Socket set but
    // IsJoined false.
    if (MySocketUtil::RevJsonStr(*Socket) != "OK" ||
        !MySocketUtil::SendData(*Socket, info.getMsg()) ||
        MySocketUtil::RevJsonStr(*Socket) != "OK" || !MySocketUtil::RevJsonBool(*Socket))
      return;
    MySocketUtil::SendJsonStr(*Socket, "IsConnectToServer", false);
    MySocketUtil::SendJsonStr(*Socket, "PcID_Check", PcID);
    // Here true ends the join, the reverse of the boolean above; PcID_Enter goes out only after
    // false.
    if (MySocketUtil::RevJsonBool(*Socket))
      return;
    MySocketUtil::SendJsonStr(*Socket, "PcID_Enter", PcID);
    IsJoined = MySocketUtil::RevData(*Socket).find("ServerInfo") != std::string::npos;
  }

  // Tells the group that this device is online; MsgNode only builds the
  // message.
  bool Announce(TNetworkNode &MsgNode, const std::string &DeviceType) {
    TPcOnlineMsg online(MsgNode);
    online.SetPcID(PcID);
    online.SetPcName("Phone " + PcID);
    online.SetLanSocket("127.0.0.9", "9595");
    online.SetDeviceType(DeviceType);
    const std::string all = MyWireJson::getMsg(
        ServerMsgType::SendAll, MyWireJson::getObject({{"SendMsgStr", online.getMsg()}}));
    // The online message travels as a string inside the SendAll message. True means that bytes
    // were sent, not that anyone answered.
    return MySocketUtil::SendString(*Socket, all) > 0;
  }

  // The change lines received (sender ID, blank, line) until one for
  // which IsLast holds, or until the wait ends.
  std::vector<std::string> LinesUntilMatch(const std::function<bool(const std::string &)> &IsLast,
                                           std::chrono::seconds Wait = std::chrono::seconds(10)) {
    std::vector<std::string> lines;
    // The deadline is tested only between reads, so a read begun just before it can make the call
    // last longer than Wait.
    const auto deadline = std::chrono::steady_clock::now() + Wait;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string line = MySocketUtil::RevData(*Socket, std::chrono::seconds(1));
      TMsgInfo envelope;
      envelope.SetMsg(line);
      if (envelope.getMsgType() != TFileChangeNotifyMsg::MsgType)
        continue;
      struct TBody : TPublished {
        std::string PcID, FileChangeStr;
        void PublishFields(TPublishedFields &Fields) override {
          Fields.Add("PcID", PcID);
          Fields.Add("FileChangeStr", FileChangeStr);
        }
      } body;
      JsonUtil::SetJsobStr(body, envelope.getMsgStr());
      // Stored before the test, so a match is the last element; after a time-out the list simply
      // lacks it. IsLast sees the line without its sender.
      lines.push_back(body.PcID + " " + body.FileChangeStr);
      if (IsLast(body.FileChangeStr))
        break;
    }
    return lines;
  }
  std::vector<std::string> LinesUntil(const std::string &Last) {
    return LinesUntilMatch([&Last](const std::string &Line) { return Line == Last; });
  }

  bool IsJoined = false;
  std::unique_ptr<TTcpSocket> Socket;

private:
  std::string PcID;
  TNetworkSettings Settings;
  TNetworkTimings Timings = MobileDeviceTimings();
  TLineLog LineLog;
  TTestEditionNotices Notices;
  // Members are built in declaration order, so this stays below the four it is made from.
  TSocketSetup Setup{Settings, Timings, LineLog, Notices.Notices};
};

} // namespace vm::test
