// A mobile device joins the group on loopback and announces itself: the
// computer that shares the mobile box sends it one change line per shared
// path through the group server's relay; a computer of another device type
// hears none.

#include "foundation/JsonUtil.h"
#include "foundation/MyFileUtil.h"
#include "network/MobileBoxApi.h"
#include "network/MobileBoxSend.h"
#include "network/MySocketUtil.h"
#include "network/NetworkBackupMsg.h"
#include "network/NetworkNode.h"
#include "network/PcStatusMsg.h"
#include "network/ServerMsg.h"
#include "network/TcpConn.h"
#include "network/WireJson.h"

#include "tests/network/NetworkTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vm {
namespace {

using namespace test;

// Runs each change at once.
class TRunningPosts final : public TMobileBoxPosts {
public:
  void PostFace(std::unique_ptr<TFaceChangeInfo> Change) override { Change->Update(); }
  void PostXml(std::unique_ptr<TXmlChangeInfo>) override {}
};

// The node's reaction to a mobile device, set once the mobile box's
// sender over the node exists.
class TMobileOnlineSwitch final : public TMobileBoxOnline {
public:
  std::atomic<TMobileBoxOnline *> Target{nullptr};
  void MobileDeviceOnline(const std::string &PcID) override {
    if (TMobileBoxOnline *target = Target.load())
      target->MobileDeviceOnline(PcID);
  }
};

TNetworkTimings GroupTimings() {
  TNetworkTimings timings = ShortTimings();
  timings.ReadWait = 2s;
  timings.WriteWait = 2s;
  timings.LinkStopPoll = 10ms;
  return timings;
}

TNetworkNodeLinks WithMobileBox(TNetworkNodeLinks Links, TMobileBoxOnline &MobileBox) {
  return {Links.Timer,   Links.CloudPaths,     MobileBox,    Links.Host,
          Links.Store,   Links.Faces,          Links.Events, Links.Ask,
          Links.Restart, Links.ConfirmConnect, Links.Trace};
}

// The computer that shares the mobile box; it serves the group and is
// joined to itself.
class TSharingNode {
public:
  TSharingNode()
      : Node(LoopbackSettings("127.0.0.2"), WithMobileBox(Links.Links(), Switch), GroupTimings()) {
    Node.Model.PcInfo.PcID.Set("A1");
    Node.Model.PcInfo.PcName.Set("Ann");
    Node.Model.PcInfo.LanIp.Set("127.0.0.2");
    Switch.Target.store(&Online);
  }
  ~TSharingNode() {
    Switch.Target.store(nullptr);
    Node.StopRun();
  }
  bool Serve() {
    if (!Node.Listener.StartListenLan("0"))
      return false;
    Node.Model.PcInfo.LanPort.Set(std::to_string(Node.Listener.getLanPort()));
    Node.Server.BeServer();
    auto socket = std::make_unique<TTcpSocket>(Node.SocketSetup);
    TMyTcpConn conn(*socket);
    conn.SetConnSocket(Node.Settings.ListenAddress, std::to_string(Node.Listener.getLanPort()));
    conn.SetConnType(ConnType::Server);
    return conn.Conn() && Node.Client.ConnectServer(socket);
  }

  TTestLinks Links;
  TMobileOnlineSwitch Switch;
  TNetworkNode Node;
  TMyMobileBox Info;
  TMobileBoxFaceInfo Faces;
  TMobileBoxExist Exist;
  TRunningPosts Posts;
  TMobileBoxParts Parts{Info, Faces, Exist, Posts};
  TNodeMobileChangeClient Client{Node};
  TMobileChangeSender Sender{Client, Node.Model.NetPcInfo, Node.Settings.WireCodePage};
  TMobileBoxListOnline Online{Info, Sender};
};

// A member that joins on a plain socket and announces its device type.
class TDevice {
public:
  TDevice(TSharingNode &Server, const std::string &PcID) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Server.Node.Listener.getLanPort());
    ::inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
      ::close(fd);
      return;
    }
    Socket = std::make_unique<TTcpSocket>(Setup, fd);
    TTcpConnInfo info;
    info.ConnType = ConnType::Server;
    if (MySocketUtil::RevJsonStr(*Socket) != "OK" ||
        !MySocketUtil::SendData(*Socket, info.getMsg()) ||
        MySocketUtil::RevJsonStr(*Socket) != "OK" || !MySocketUtil::RevJsonBool(*Socket))
      return;
    MySocketUtil::SendJsonStr(*Socket, "IsConnectToServer", false);
    MySocketUtil::SendJsonStr(*Socket, "PcID_Check", PcID);
    if (MySocketUtil::RevJsonBool(*Socket))
      return;
    MySocketUtil::SendJsonStr(*Socket, "PcID_Enter", PcID);
    IsJoined = MySocketUtil::RevData(*Socket).find("ServerInfo") != std::string::npos;
  }

  bool Announce(TSharingNode &Server, const std::string &PcID, const std::string &DeviceType) {
    TPcOnlineMsg online(Server.Node);
    online.SetPcID(PcID);
    online.SetPcName("Phone " + PcID);
    online.SetLanSocket("127.0.0.9", "9595");
    online.SetDeviceType(DeviceType);
    const std::string all = MyWireJson::getMsg(
        ServerMsgType::SendAll, MyWireJson::getObject({{"SendMsgStr", online.getMsg()}}));
    return MySocketUtil::SendString(*Socket, all) > 0;
  }

  // The change lines received until one equals Last (or the wait ends).
  std::vector<std::string> LinesUntil(const std::string &Last) {
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string line = MySocketUtil::RevData(*Socket, 1s);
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
      lines.push_back(body.PcID + " " + body.FileChangeStr);
      if (body.FileChangeStr == Last)
        break;
    }
    return lines;
  }

  bool IsJoined = false;
  std::unique_ptr<TTcpSocket> Socket;

private:
  TNetworkSettings Settings;
  TNetworkTimings Timings = GroupTimings();
  TLineLog LineLog;
  TTestEditionNotices Notices;
  TSocketSetup Setup{Settings, Timings, LineLog, Notices.Notices};
};

TEST(MobileBoxGroup, AMobileDeviceThatComesOnlineHearsOfEachSharedPathAndNoOtherDeviceDoes) {
  TTempFolder folder;
  test::WriteFileText(folder / "a.txt", "abc");
  MyFileSetTime::SetTime(folder / "a.txt", TDateTime::Encode(2024, 5, 6, 7, 8, 10));
  TScopedTimeZone zone("UTC");

  TSharingNode sharing;
  ASSERT_TRUE(sharing.Serve());
  MobileBoxApi::AddItem(sharing.Parts, folder / "a.txt", true);
  MobileBoxApi::AddItem(sharing.Parts, folder.Path(), false);

  TDevice other(sharing, "X8");
  ASSERT_TRUE(other.IsJoined);
  ASSERT_TRUE(other.Announce(sharing, "X8", "iosx"));
  ASSERT_TRUE(Eventually(
      [&] { return MyNetPcInfoReadUtil::ReadIsOnline(sharing.Node.Model.NetPcInfo, "X8"); }));

  TDevice phone(sharing, "P7");
  ASSERT_TRUE(phone.IsJoined);
  ASSERT_TRUE(phone.Announce(sharing, "P7", "ios"));
  const std::string folderLine = "MKDIR: " + folder.Path();
  EXPECT_EQ(phone.LinesUntil(folderLine),
            (std::vector<std::string>{"A1 CREATE: " + folder / "a.txt" + "|3|2024-05-06 07:08:10",
                                      "A1 " + folderLine}));

  // What reaches the other device after the phone was told: only the mark.
  TFileChangeNotifyMsg mark;
  mark.SetPcID("A1");
  mark.SetFileChangeStr("MARK");
  sharing.Node.Client.SendMsgToPc("X8", mark);
  EXPECT_EQ(other.LinesUntil("MARK"), (std::vector<std::string>{"A1 MARK"}));
}

} // namespace
} // namespace vm
