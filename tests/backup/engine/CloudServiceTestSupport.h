#pragma once
// A storage service of one computer on loopback for the tests: its
// storage folders in temporary folders, an owner online in its computer
// model, and a client that speaks the storage exchange in raw lines.

#include "backup/engine/CloudFileHandler.h"

#include "foundation/MyFilePath.h"
#include "network/Listener.h"
#include "network/MySocketUtil.h"
#include "network/NetworkPcApi.h"
#include "network/TcpConn.h"

#include "tests/network/NetworkTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vm::test {

// Storage folders over a set of folders: the owner's folder is the
// storage folder and the owner's ID, copies lie below it by their copy
// path, editions below its "Recycled"; anything not strictly inside
// answers empty.
class TTestCloudFolders final : public TCloudStorageFolders {
public:
  void Add(const std::string &CloudPath) {
    std::lock_guard guard(Lock);
    Folders.insert(CloudPath);
  }
  bool ReadCloudPathExist(const std::string &CloudPath) override {
    std::lock_guard guard(Lock);
    return Folders.count(CloudPath) > 0 && std::filesystem::is_directory(CloudPath);
  }
  std::string ReadCloudPcPath(const std::string &CloudPath, const std::string &OwnerID) override {
    if (!ReadCloudPathExist(CloudPath) || !getIsPlainPcID(OwnerID))
      return {};
    return MyFilePath::getPath(CloudPath) + OwnerID;
  }
  std::string ReadCloudFilePath(const std::string &CloudPath, const std::string &OwnerID,
                                const std::string &FilePath) override {
    if (!ThrowFor.empty() && FilePath == ThrowFor)
      throw std::runtime_error("the storage model failed");
    if (OnFilePath)
      OnFilePath(FilePath);
    return Below(ReadCloudPcPath(CloudPath, OwnerID), FilePath);
  }
  std::string ReadCloudRecyclePath(const std::string &CloudPath, const std::string &OwnerID,
                                   const std::string &FilePath) override {
    if (OnRecyclePath)
      OnRecyclePath(FilePath);
    if (!NoRecycleFor.empty() && FilePath == NoRecycleFor)
      return {};
    const std::string pcPath = ReadCloudPcPath(CloudPath, OwnerID);
    return pcPath.empty() ? std::string() : Below(pcPath + "/Recycled", FilePath);
  }

  // A path whose copy path raises, as a failing model would.
  std::string ThrowFor;
  // A path that has no recycle area.
  std::string NoRecycleFor;
  // Sees every copy path asked for, on the service's thread; it may wait
  // or raise.
  std::function<void(const std::string &FilePath)> OnFilePath;
  // Sees every recycle path asked for, on the service's thread. A request
  // asks for it after its copy path was checked, before it acts.
  std::function<void(const std::string &FilePath)> OnRecyclePath;

private:
  static std::string Below(const std::string &Folder, const std::string &FilePath) {
    if (Folder.empty() || FilePath.empty())
      return {};
    return MyFilePath::ResolveBelow(Folder, MyFilePath::getDownloadPath(FilePath)).value_or("");
  }
  std::mutex Lock;
  std::set<std::string> Folders;
};

class TRecordingCloudBackConn final : public TCloudBackConnEvent {
public:
  void BackupConnBusy(const std::string &PcID) override { Add("backup busy " + PcID); }
  void BackupConnError(const std::string &PcID) override { Add("backup error " + PcID); }
  void RestoreConnBusy(const std::string &PcID) override { Add("restore busy " + PcID); }
  void RestoreConnError(const std::string &PcID) override { Add("restore error " + PcID); }
  std::vector<std::string> Lines() {
    std::lock_guard guard(Lock);
    return Journal;
  }

private:
  void Add(std::string Line) {
    std::lock_guard guard(Lock);
    Journal.push_back(std::move(Line));
  }
  std::mutex Lock;
  std::vector<std::string> Journal;
};

inline const std::string OwnerID = "OWNER001";

// Where a storage folder keeps the owner's copy of an owner-side POSIX
// path, and its editions.
inline std::string CopyPathIn(const std::string &Store, const std::string &Path) {
  return Store + "/" + OwnerID + "/" +
         MyFilePath::getNativePath(MyFilePath::getDownloadPath(Path));
}
inline std::string RecyclePathIn(const std::string &Store, const std::string &Path) {
  return Store + "/" + OwnerID + "/Recycled/" +
         MyFilePath::getNativePath(MyFilePath::getDownloadPath(Path));
}

// One computer's storage service listening on 127.0.0.1, with one storage
// folder (a new one, or the one given) and its owner online at 127.0.0.1.
struct TCloudService {
  explicit TCloudService(TNetworkTimings Timings = ShortTimings(),
                         const std::string &StoreFolder = {},
                         const TClock &Clock = TClock::System())
      : ServiceClock(Clock), Sockets() {
    if (!StoreFolder.empty())
      Store = StoreFolder;
    Sockets.Timings = Timings;
    std::filesystem::create_directories(Store);
    Folders.Add(Store);
    NetworkPcApi::AddItem(Ops.Ops, OwnerID, "Owner");
    NetworkPcApi::SetSocketInfo(Ops.Ops, OwnerID, "127.0.0.1", true, "1");
    NetworkPcApi::PcOnline(Ops.Ops, OwnerID);
    RegisterCloudFileRequest(Dispatch, Handler);
    EXPECT_TRUE(Listener.StartListenLan("0"));
  }
  ~TCloudService() {
    Listener.StopListen();
    Handler.StopRun();
    Listener.StopRun();
  }
  std::string OwnerFolder() const { return Store + "/" + OwnerID; }
  // The copy path of an owner-side POSIX path.
  std::string CopyOf(const std::string &Path) const { return CopyPathIn(Store, Path); }
  std::string RecycleOf(const std::string &Path) const { return RecyclePathIn(Store, Path); }

  // What the service's exchanges time their work by.
  const TClock &ServiceClock;
  TLoopbackSockets Sockets;
  // The storage folder lies two levels below a temporary folder, so
  // whatever a peer makes climb out of it stays in sight.
  TTempFolder Cloud;
  std::string Store = Cloud / "disk/storage";
  TTestOps Ops;
  TTestCloudFolders Folders;
  TRecordingCloudBackConn BackConn;
  TConnDispatch Dispatch;
  TMyCloudFileHandler Handler{
      {Sockets.Setup, Ops.Model.NetPcInfo, Folders, BackConn, ServiceClock}};
  TMyListener Listener{Sockets.Setup, Dispatch};
};

// A client of the storage exchange in raw lines, from the address its
// settings bind to.
class TCloudClient {
public:
  explicit TCloudClient(TCloudService &Service, const std::string &FromAddress = "127.0.0.1")
      : Service(Service), Settings(LoopbackSettings(FromAddress)) {}

  // Connects with the type "CloudFileRequest"; the busy answer.
  std::string Connect() {
    TMyTcpConn conn(Socket);
    conn.SetConnSocket("127.0.0.1", std::to_string(Service.Listener.getLanPort()));
    conn.SetConnType(ConnType::CloudFileRequest);
    if (!conn.Conn())
      return "no connection";
    return MySocketUtil::RevJsonStr(Socket);
  }
  // The access answer to a header.
  std::string Header(const std::string &CloudPath, const std::string &Owner = OwnerID,
                     const std::string &Source = "/home/ann") {
    MySocketUtil::SendJsonStr(Socket, CloudFileKey::CloudPath, CloudPath);
    MySocketUtil::SendJsonStr(Socket, CloudFileKey::PcID_Cloud, Owner);
    MySocketUtil::SendJsonStr(Socket, CloudFileKey::SourcePath, Source);
    return MySocketUtil::RevJsonStr(Socket);
  }
  // Connected and "OK".
  void Open() {
    ASSERT_EQ(Connect(), "0");
    ASSERT_EQ(Header(Service.Store), CloudAccessResult::OK);
  }
  void Lines(const std::vector<std::string> &Lines) {
    for (const auto &line : Lines)
      MySocketUtil::SendData(Socket, line);
  }
  // A bare request: code, path, IsDeleted.
  void Request(const std::string &Code, const std::string &Path, bool IsDeleted = false) {
    Lines({Code, Path, IsDeleted ? "-1" : "0"});
  }
  // The key/value form.
  void JsonRequest(const std::string &Code, const std::string &Path, bool IsDeleted = false) {
    MySocketUtil::SendJsonStr(Socket, CloudFileKey::CloudReqType, "Json");
    MySocketUtil::SendJsonStr(Socket, CloudFileKey::FileReq, Code);
    MySocketUtil::SendJsonStr(Socket, CloudFileKey::FilePath, Path);
    MySocketUtil::SendJsonStr(Socket, CloudFileKey::IsDeleted, IsDeleted);
  }
  std::string Read() { return MySocketUtil::RevData(Socket); }
  std::string ReadKv() { return MySocketUtil::RevJsonStr(Socket); }
  // The service closed the connection: a request that would be answered
  // finds its end instead of the answer.
  bool IsClosedByService() {
    Request(CloudFileReq::RemoveFile, "/home/ann/no such file");
    std::string line;
    return Socket.ReadLine(line, std::chrono::seconds(5)) == TTcpSocket::TRead::Lost;
  }

private:
  TCloudService &Service;

public:
  TNetworkSettings Settings;
  TSocketSetup Setup{Settings, Service.Sockets.Timings, Service.Sockets.LineLog,
                     Service.Sockets.Notices.Notices};
  TTcpSocket Socket{Setup};
};

} // namespace vm::test
