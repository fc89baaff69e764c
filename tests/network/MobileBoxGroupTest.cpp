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

#include "tests/network/MobileDeviceSupport.h"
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
      : Node(LoopbackSettings("127.0.0.2"), WithMobileBox(Links.Links(), Switch), MobileDeviceTimings()) {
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

TEST(MobileBoxGroup, AMobileDeviceThatComesOnlineHearsOfEachSharedPathAndNoOtherDeviceDoes) {
  TTempFolder folder;
  test::WriteFileText(folder / "a.txt", "abc");
  MyFileSetTime::SetTime(folder / "a.txt", TDateTime::Encode(2024, 5, 6, 7, 8, 10));
  TScopedTimeZone zone("UTC");

  TSharingNode sharing;
  ASSERT_TRUE(sharing.Serve());
  MobileBoxApi::AddItem(sharing.Parts, folder / "a.txt", true);
  MobileBoxApi::AddItem(sharing.Parts, folder.Path(), false);

  TMobileDevice other("127.0.0.2", sharing.Node.Listener.getLanPort(), "X8");
  ASSERT_TRUE(other.IsJoined);
  ASSERT_TRUE(other.Announce(sharing.Node, "iosx"));
  ASSERT_TRUE(Eventually(
      [&] { return MyNetPcInfoReadUtil::ReadIsOnline(sharing.Node.Model.NetPcInfo, "X8"); }));

  TMobileDevice phone("127.0.0.2", sharing.Node.Listener.getLanPort(), "P7");
  ASSERT_TRUE(phone.IsJoined);
  ASSERT_TRUE(phone.Announce(sharing.Node, "ios"));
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
