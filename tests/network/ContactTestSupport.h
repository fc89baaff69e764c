#pragma once
// What the contact tests share: a group link whose state the test sets
// and whose join halves record that they ran (and, when asked, take the
// socket with a one-line exchange of their own, so both ends see it
// taken), a status sink that keeps its rows, a line sink that lets a test
// wait for a line, and one computer with both contact handlers on a
// loopback address.

#include "network/ContactContext.h"
#include "network/MasterReceiveHandler.h"
#include "network/MasterSendHandler.h"
#include "network/MySocketUtil.h"
#include "network/NetworkNode.h"

#include "tests/network/NetworkTestSupport.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm::test {

class TFakeLinkHalves final : public TGroupLinkHalves {
public:
  bool IsBeServer = false;
  int ClientCount = 0;
  bool IsConnServer = false;
  // The halves really join (a line each way) and keep the socket.
  bool IsTakeSocket = false;
  TServerAddress Server;

  bool getIsBeServer() override { return IsBeServer; }
  int getClientCount() override { return ClientCount; }
  bool getIsConnServer() override { return IsConnServer; }

  bool ConnectClient(std::unique_ptr<TTcpSocket> &Socket) override {
    bool isTaken = false;
    if (IsTakeSocket) {
      MySocketUtil::SendData(*Socket, "join");
      isTaken = MySocketUtil::RevData(*Socket) == "joined";
    }
    return Ran("server", Socket, isTaken);
  }
  bool ConnectServer(std::unique_ptr<TTcpSocket> &Socket) override {
    bool isTaken = false;
    if (IsTakeSocket && MySocketUtil::RevData(*Socket) == "join")
      isTaken = MySocketUtil::SendData(*Socket, "joined");
    return Ran("client", Socket, isTaken);
  }
  TServerAddress getServer() override { return Server; }
  void SendAdvancePcConn(const std::string &ServerPcID, const TAdvancePcConnInfo &Info) override {
    std::lock_guard guard(Lock);
    Advanced.push_back(ServerPcID + " " + Info.ConnPcID + " " + Info.ConnPcName + " " + Info.LanIp +
                       ":" + Info.LanPort + " " + Info.InternetIp + ":" + Info.InternetPort);
  }

  // "server taken", "client failed", ...
  std::vector<std::string> Halves() {
    std::lock_guard guard(Lock);
    return HalvesRun;
  }
  bool WaitHalves(size_t count, std::chrono::milliseconds wait) {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, wait, [&] { return HalvesRun.size() >= count; });
  }
  std::vector<std::string> AdvancedPcs() {
    std::lock_guard guard(Lock);
    return Advanced;
  }

private:
  bool Ran(const std::string &half, std::unique_ptr<TTcpSocket> &Socket, bool isTaken) {
    std::lock_guard guard(Lock);
    HalvesRun.push_back(half + (isTaken ? " taken" : " failed"));
    if (isTaken)
      Links.push_back(std::move(Socket));
    Changed.notify_all();
    return isTaken;
  }

  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<std::string> HalvesRun;
  std::vector<std::string> Advanced;
  std::vector<std::unique_ptr<TTcpSocket>> Links;
};

// The status rows of contacts, as the view changes posted give them: a
// computer reached or not at an address, and this computer's own LAN or
// Internet socket reached by another one.
class TRecordingStatus {
public:
  explicit TRecordingStatus(TRecordingOutlets &Outlets) : Outlets(Outlets) {}

  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (const TNetworkFace &face : Outlets.Faces()) {
      const auto &v = face.Values;
      if (face.Name == "TNetworkStatusSetConnectInfoFace" && v.size() == 5)
        rows.push_back(v[0] + (v[3] == "true" ? " LAN " : " Internet ") + v[1] + ":" + v[2] +
                       (v[4] == "true" ? " reached" : " failed"));
      else if (face.Name == "TMyPcStatusLanSuccessFace")
        rows.push_back("LAN socket reached");
      else if (face.Name == "TMyPcStatusInternetSuccessFace")
        rows.push_back("Internet socket reached");
    }
    return rows;
  }
  bool WaitRows(size_t count, std::chrono::milliseconds wait) {
    return Eventually([&] { return Rows().size() >= count; }, wait);
  }

private:
  TRecordingOutlets &Outlets;
};

// Keeps the lines a computer sends and receives, and wakes a test waiting
// for one of them.
class TWaitingLineSink final : public TLineLogSink {
public:
  void AddReceive(const std::string &Line) override { Add("received " + Line); }
  void AddSend(const std::string &Line) override { Add("sent " + Line); }

  // Lines that hold `part`.
  size_t Count(const std::string &part) {
    std::lock_guard guard(Lock);
    return CountLocked(part);
  }
  bool WaitCount(const std::string &part, size_t count, std::chrono::milliseconds wait) {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, wait, [&] { return CountLocked(part) >= count; });
  }

private:
  size_t CountLocked(const std::string &part) {
    size_t count = 0;
    for (const auto &line : Seen)
      count += line.find(part) != std::string::npos;
    return count;
  }
  void Add(const std::string &line) {
    std::lock_guard guard(Lock);
    Seen.push_back(line);
    Changed.notify_all();
  }
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<std::string> Seen;
};

inline std::string JLine(const std::string &key, const std::string &value) {
  return R"({"MsgType":")" + key + R"(","MsgStr":")" + value + R"("})";
}

// One computer on a loopback address with both contact handlers serving
// its listener.
class TContactNode {
public:
  TContactNode(const std::string &address, const std::string &pcID, TNetworkTimings timings)
      : Node(LoopbackSettings(address), Links.Links(), timings) {
    Node.LineLog.SetSink(&Lines);
    Node.LineLog.IsMarkSend = true;
    Node.LineLog.IsMarkReceive = true;
    RegisterSearchServerConn(Node.Dispatch, Receiver);
    if (!Node.Listener.StartListenLan("0"))
      throw std::runtime_error("cannot listen on " + address);
    TPcInfo &self = Node.Model.PcInfo;
    self.PcID.Set(pcID);
    self.PcName.Set("name-" + pcID);
    self.LanIp.Set(address);
    self.LanPort.Set(Port());
    self.InternetIp.Set("198.51.100.7");
    self.InternetPort.Set("7582");
  }
  ~TContactNode() { Stop(); }

  void Stop() {
    Node.StopRun();
    Sender.StopRun();
    Receiver.StopRun();
  }
  std::string Port() { return std::to_string(Node.Listener.getLanPort()); }
  std::string Ip() { return Node.Settings.ListenAddress; }
  std::string PcID() { return Node.Model.PcInfo.PcID.get(); }

  TTestLinks Links;
  TNetworkNode Node;
  TFakeLinkHalves Halves;
  TRecordingStatus Status{Links.Outlets};
  TWaitingLineSink Lines;
  std::string Digest;
  uint32_t Challenge = 123456789;
  // The bound on new computers from contacts runs on a clock of the test.
  TManualClock Clock;
  TRateLimit NewPcs{Clock, TContactContext::MaxNewPcsPerMinute, std::chrono::minutes(1)};
  TContactContext Context{Node.Ops, Node.SocketSetup, Halves, NewPcs, [this] { return Digest; },
                          [this] { return Challenge; }};
  TMyMasterSendHandler Sender{Context};
  TMyMasterReceiveHandler Receiver{Context};
};

} // namespace vm::test
