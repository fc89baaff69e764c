#pragma once
// Two computers of a group in one process for the network benchmarks: a
// storage computer whose storage service listens on 127.0.0.1 with one
// storage folder, and a backup computer whose connection handler reaches
// it there. What the network operations would show or store goes nowhere:
// nothing here has views or a store. An rsync daemon on 127.0.0.1 as the
// reference, and whole first runs of a backup item on both.

#include "BenchSupport.h"

#include "backup/engine/BackupApiReporter.h"
#include "backup/engine/BackupFileConnect.h"
#include "backup/engine/BackupJob.h"
#include "backup/engine/CloudFileHandler.h"
#include "backup/engine/CloudFileRequest.h"
#include "backup/engine/CopyFileHandle.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupEventInfo.h"
#include "foundation/MyFilePath.h"
#include "network/Listener.h"
#include "network/MyNetPcInfo.h"
#include "network/NetworkModel.h"
#include "network/NetworkSettings.h"
#include "network/NetworkTimings.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace vm::bench {

// The network operations' steps after the computer model, for computers
// that have neither views nor a store.
class TNoNetworkOutlets final : public TNetworkFacePost,
                                public TNetworkStore,
                                public TNetworkPcBackupEvents,
                                public TNetworkPcRestoreEvents,
                                public TNetworkPcCloudEvents,
                                public TNetworkRestart,
                                public TNetworkAskUser,
                                public TNetworkHostInfo,
                                public TEditionNotices,
                                public TCloudBackConnEvent {
public:
  void Post(TNetworkFace) override {}
  void SetMyPcInfo(const TMyPcInfoSetParams &) override {}
  void SetLanPort(const std::string &) override {}
  void SetInternetPort(const std::string &) override {}
  void AddNetPc(const std::string &, const std::string &) override {}
  void SetNetPcSocket(const std::string &, const std::string &, const std::string &,
                      bool) override {}
  void SetPortMap(bool) override {}
  void AddGroup(const std::string &, const std::string &) override {}
  void SetGroupPassword(const std::string &, const std::string &) override {}
  void RemoveGroup(const std::string &) override {}
  void AddPcConn(const std::string &, const std::string &) override {}
  void RemovePcConn(const std::string &, const std::string &) override {}
  void SetNetworkMode(const std::string &, const std::string &, const std::string &) override {}
  void SetNetworkPcIsOnline(const std::string &, bool) override {}
  void PcOnlineBackup(const std::string &) override {}
  void LocalOnlineBackup() override {}
  void SetPcOnline(const std::string &, bool) override {}
  void CheckPcOnlineRestore(const std::string &) override {}
  void SetPcOffline(const std::string &) override {}
  void PcOnline(const std::string &) override {}
  void RestartNetwork() override {}
  bool AskYesNo(const std::string &) override { return false; }
  void ShowError(const std::string &) override {}
  void ShowWarning(const std::string &) override {}
  bool getIsCloudSafe() override { return false; }
  std::string getCloudIDNumMD5() override { return {}; }
  bool getIsExistLocalBackup() override { return false; }
  void ShowExistOldEdition(const std::string &, bool) override {}
  void RemoveItem(const std::string &) override {}
  // A storage computer that is reached directly is never asked to connect
  // back; a benchmark that gets here has failed.
  void BackupConnBusy(const std::string &) override { IsBackConnAsked = true; }
  void BackupConnError(const std::string &) override { IsBackConnAsked = true; }
  void RestoreConnBusy(const std::string &) override { IsBackConnAsked = true; }
  void RestoreConnError(const std::string &) override { IsBackConnAsked = true; }
  std::atomic<bool> IsBackConnAsked{false};
};

// Adds a computer online at 127.0.0.1:Port to a computer model.
inline void AddOnlinePc(TMyNetPcInfo &Model, const std::string &PcID, const std::string &Port) {
  TNetPcAddInfo add(Model, PcID);
  add.SetPcName(PcID);
  add.Update();
  TNetPcSocketInfo socket(Model, PcID);
  socket.SetSocket(TNetworkSettings::LoopbackAddress, Port);
  socket.SetIsLanConn(true);
  socket.Update();
  TNetPcOnlineInfo(Model, PcID).Update();
}

// The sockets of one computer on loopback with the program's own timings.
struct TLoopbackSetup {
  TLoopbackSetup() {
    Settings.ListenAddress = TNetworkSettings::LoopbackAddress;
    Settings.LanPort = "0";
  }
  TNetworkSettings Settings;
  TNetworkTimings Timings;
  TLineLog LineLog;
  TNoNetworkOutlets Outlets;
  TSocketSetup Sockets{Settings, Timings, LineLog, Outlets};
};

// One storage folder, Store; the owner's folder is Store/<owner ID> and
// the copies lie below it by their copy paths.
class TOneStorageFolder final : public TCloudStorageFolders {
public:
  explicit TOneStorageFolder(std::string Store) : Store(std::move(Store)) {}
  bool ReadCloudPathExist(const std::string &CloudPath) override {
    return CloudPath == Store && std::filesystem::is_directory(Store);
  }
  std::string ReadCloudPcPath(const std::string &CloudPath, const std::string &OwnerID) override {
    if (!ReadCloudPathExist(CloudPath) || !getIsPlainPcID(OwnerID))
      return {};
    return MyFilePath::getPath(CloudPath) + OwnerID;
  }
  std::string ReadCloudFilePath(const std::string &CloudPath, const std::string &OwnerID,
                                const std::string &FilePath) override {
    return Below(ReadCloudPcPath(CloudPath, OwnerID), FilePath);
  }
  std::string ReadCloudRecyclePath(const std::string &CloudPath, const std::string &OwnerID,
                                   const std::string &FilePath) override {
    const std::string pcPath = ReadCloudPcPath(CloudPath, OwnerID);
    return pcPath.empty() ? std::string() : Below(pcPath + "/Recycled", FilePath);
  }

private:
  static std::string Below(const std::string &Folder, const std::string &FilePath) {
    if (Folder.empty() || FilePath.empty())
      return {};
    return MyFilePath::ResolveBelow(Folder, MyFilePath::getDownloadPath(FilePath)).value_or("");
  }
  std::string Store;
};

// The storage computer: its storage service on 127.0.0.1, with the owner
// online at 127.0.0.1.
struct TStorageComputer {
  TStorageComputer(const std::string &Store, const std::string &OwnerID) : Folders(Store) {
    std::filesystem::create_directories(Store);
    AddOnlinePc(Model, OwnerID, "1");
    RegisterCloudFileRequest(Dispatch, Handler);
    if (!Listener.StartListenLan("0"))
      std::abort();
  }
  ~TStorageComputer() {
    Listener.StopListen();
    Handler.StopRun();
    Listener.StopRun();
  }
  std::string Port() { return std::to_string(Listener.getLanPort()); }

  TLoopbackSetup Setup;
  TMyNetPcInfo Model;
  TOneStorageFolder Folders;
  TConnDispatch Dispatch;
  TMyCloudFileHandler Handler{
      {Setup.Sockets, Model, Folders, Setup.Outlets, TClock::System()}};
  TMyListener Listener{Setup.Sockets, Dispatch};
};

// The backup computer: its computer model with the storage computer
// online at 127.0.0.1:StoragePort, and its network operations.
struct TBackupComputer : TNetworkBackConnEvent, TBackupDesConnReporter, TBackupLogAppStates {
  TBackupComputer(const std::string &PcID, const std::string &StorageID,
                  const std::string &StoragePort) {
    Model.PcInfo.PcID.Set(PcID);
    AddOnlinePc(Model.NetPcInfo, StorageID, StoragePort);
  }
  // Any of these means the storage computer was not reached at once.
  void AddItem(const std::string &) override { IsNotReached = true; }
  void SetIsDesBusy(const std::string &, const std::string &) override { IsNotReached = true; }
  void SetNotConnected(const std::string &) override { IsNotReached = true; }
  void CloudPcBusy() override { IsNotReached = true; }
  void CloudPcNotConn() override { IsNotReached = true; }

  // A connection handler of this computer; a new one holds no idle
  // connection.
  std::unique_ptr<TMyBackupFileConnectHandler> NewConnectHandler() {
    return std::make_unique<TMyBackupFileConnectHandler>(TBackupFileConnectParts{
        Ops, Setup.Sockets, Model.PcInfo.PcID, *this, [] { return true; }, *this, *this});
  }

  TLoopbackSetup Setup;
  TNetworkModel Model;
  TNoNetworkOutlets &Outlets = Setup.Outlets;
  TNetworkStatusApis Status{Outlets, Model.NetPcInfo};
  TNetworkOps Ops{Model,   Status, Outlets, Outlets, {Outlets, Outlets, Outlets},
                  Outlets, Outlets, Outlets};
  std::atomic<bool> IsNotReached{false};
};

// A free TCP port on 127.0.0.1 at the time of asking.
inline int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

inline bool CanConnectLoopback(int Port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(Port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
  ::close(fd);
  return ok;
}

// An rsync daemon on 127.0.0.1 with its own configuration in Folder and
// one writable module "bench" at ModulePath, without authentication;
// stopped when this ends.
class TRsyncDaemon {
public:
  TRsyncDaemon(const std::string &Folder, const std::string &ModulePath) {
    std::filesystem::create_directories(ModulePath);
    const std::string config = Folder + "/rsyncd.conf";
    {
      std::ofstream out(config);
      out << "use chroot = no\nreverse lookup = no\nnumeric ids = yes\n"
          << "log file = " << Folder << "/rsyncd.log\n"
          << "[bench]\npath = " << ModulePath << "\nread only = no\n"
          << "hosts allow = 127.0.0.1\n";
      if (::geteuid() == 0)
        out << "uid = 0\ngid = 0\n";
    }
    // The port was free when asked; another program may take it before
    // the daemon binds it, so a daemon that ends at once is tried again.
    for (int attempt = 0; attempt < 5 && Pid <= 0; ++attempt) {
      Port = FreeLoopbackPort();
      const std::string portArg = "--port=" + std::to_string(Port);
      const std::string configArg = "--config=" + config;
      std::vector<std::string> args{"rsync",   "--daemon",  "--no-detach",
                                    "--address=127.0.0.1", portArg, configArg};
      std::vector<char *> argv;
      for (auto &arg : args)
        argv.push_back(arg.data());
      argv.push_back(nullptr);
      pid_t pid = 0;
      if (::posix_spawnp(&pid, "rsync", nullptr, nullptr, argv.data(), environ) != 0)
        break;
      if (WaitListening(pid))
        Pid = pid;
    }
    if (Pid <= 0) {
      std::fprintf(stderr, "the rsync daemon did not start\n");
      std::exit(1);
    }
  }
  ~TRsyncDaemon() {
    ::kill(Pid, SIGTERM);
    ::waitpid(Pid, nullptr, 0);
  }
  TRsyncDaemon(const TRsyncDaemon &) = delete;
  TRsyncDaemon &operator=(const TRsyncDaemon &) = delete;

  // The rsync address of a folder below the module.
  std::string Url(const std::string &Below = {}) const {
    return "rsync://127.0.0.1:" + std::to_string(Port) + "/bench/" + Below;
  }

private:
  // True once the daemon accepts connections; false when it ended (it is
  // reaped) or did not listen within ten seconds (it is stopped).
  bool WaitListening(pid_t pid) const {
    for (int look = 0; look < 1000; ++look) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid)
        return false;
      if (CanConnectLoopback(Port))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return false;
  }
  int Port = 0;
  pid_t Pid = 0;
};

// Reports as the program does and counts what went wrong.
class TCountingReporter final : public TBackupApiReporter {
public:
  void JobError(const std::string &DesItemID, const std::string &Path,
                const std::string &Message) override {
    TBackupApiReporter::JobError(DesItemID, Path, Message);
    ++Errors;
  }
  void ReadFileError(const TBackupErrorAddParams &Params) override {
    TBackupApiReporter::ReadFileError(Params);
    ++Errors;
  }
  void WriteFileError(const TBackupErrorAddParams &Params) override {
    TBackupApiReporter::WriteFileError(Params);
    ++Errors;
  }
  void SendFileError(const TBackupErrorAddParams &Params) override {
    TBackupApiReporter::SendFileError(Params);
    ++Errors;
  }
  void LostConnectError(const TBackupErrorAddParams &Params) override {
    TBackupApiReporter::LostConnectError(Params);
    ++Errors;
  }
  void SetNetworkBackupCompleted(const std::string &DesItemID, const std::string &Path) override {
    TBackupApiReporter::SetNetworkBackupCompleted(DesItemID, Path);
    IsCompleted = true;
  }
  std::atomic<int> Errors{0};
  std::atomic<bool> IsCompleted{false};
};

// The computer model as the backup computer's network reads it: every
// computer is online on the LAN.
class TBenchPcReader final : public TNetPcInfoReader {
public:
  explicit TBenchPcReader(std::string MyPcID) : MyPcID(std::move(MyPcID)) {}
  std::string ReadName(const std::string &PcID) override { return PcID; }
  bool ReadIsLanPc(const std::string &) override { return true; }
  bool ReadIsIos(const std::string &) override { return false; }
  bool ReadIsMac(const std::string &) override { return false; }
  std::string ReadMyPcID() override { return MyPcID; }
  bool ReadIsOnline(const std::string &) override { return true; }

private:
  std::string MyPcID;
};

// A backup computer and a storage computer with its storage folder Store,
// for the life of the benchmark program.
struct TBenchGroup {
  TBenchGroup(const std::string &Store, const std::string &BackupID,
              const std::string &StorageID)
      : Store(Store), OwnerFolder(Store + "/" + BackupID), PcReader(BackupID),
        Storage(Store, BackupID), Backup(BackupID, StorageID, Storage.Port()),
        DesItemID(NetworkDesItemUtil::getDesItemID(StorageID, Store)) {
    TNetPcInfoReader::Install(&PcReader);
  }
  ~TBenchGroup() { TNetPcInfoReader::Install(nullptr); }
  std::string Store;
  // Where the backup computer's copies lie.
  std::string OwnerFolder;
  TBenchPcReader PcReader;
  TStorageComputer Storage;
  TBackupComputer Backup;
  std::string DesItemID;
};

// An empty folder, with the removal of what it held flushed.
inline void EmptyFolder(const std::string &path) {
  RemoveAll(path);
  std::filesystem::create_directories(path);
  MyFileSyncUtil::SyncFileSystem(path);
}

// One first run of the item Source to the storage computer (encrypted when
// Password is not empty): a new backup model with that one item, a new
// connection handler and a new backup handler, made with the run; Run is
// the job from its queueing to its end.
class TNetworkBackupRun {
public:
  TNetworkBackupRun(TBenchGroup &Group, const std::string &Source, const std::string &Password)
      : Group(Group), Source(Source) {
    RemoveAll(Group.OwnerFolder);
    MyFileSyncUtil::SyncFileSystem(Group.Store);
    TMyBackupInfo::Install(&Model);
    TDesItemAddNetworkInfo(Group.DesItemID).Update();
    {
      TBackupItemAddInfo add(Group.DesItemID, Source);
      add.SetEncryptInfo(!Password.empty(), Password, "");
      add.Update();
    }
    Connect = Group.Backup.NewConnectHandler();
    Handler = std::make_unique<TMyBackupHandler>(Reporter);
    Handler->SetConnectLookup([this] { return Connect.get(); });
  }
  ~TNetworkBackupRun() { Finish(); }
  TNetworkBackupRun(const TNetworkBackupRun &) = delete;
  TNetworkBackupRun &operator=(const TNetworkBackupRun &) = delete;

  void Run() {
    auto job = std::make_unique<TNetworkBackupPathInfo>();
    job->SetItemInfo(Group.DesItemID, Source);
    Handler->AddBackupJob(std::move(job));
    Handler->WaitIdle();
  }
  // Ends the handlers; true when the job completed without an error and
  // reached the storage computer directly.
  bool Finish() {
    if (!Handler)
      return IsCompleted;
    Handler.reset();
    Connect->StopRun();
    Connect.reset();
    TMyBackupInfo::Install(nullptr);
    IsCompleted = Reporter.Errors == 0 && Reporter.IsCompleted && !Group.Backup.IsNotReached &&
                  !Group.Storage.Setup.Outlets.IsBackConnAsked;
    return IsCompleted;
  }

private:
  TBenchGroup &Group;
  std::string Source;
  TMyBackupInfo Model;
  TCountingReporter Reporter;
  std::unique_ptr<TMyBackupFileConnectHandler> Connect;
  std::unique_ptr<TMyBackupHandler> Handler;
  bool IsCompleted = false;
};

// First runs of the item Source to the storage computer, set up and
// checked untimed. The last run must have stored every file.
inline void NetworkFirstRun(benchmark::State &state, TBenchGroup &group,
                            const std::string &source, const std::string &Password) {
  for (auto _ : state) {
    state.PauseTiming();
    TNetworkBackupRun run(group, source, Password);
    state.ResumeTiming();

    run.Run();

    state.PauseTiming();
    if (!run.Finish())
      state.SkipWithError("the job reported an error or did not complete");
    state.ResumeTiming();
  }
  // Enciphered copies are at least as large as their sources.
  if (FileCount(group.OwnerFolder) != FileCount(source) ||
      TreeBytes(group.OwnerFolder) < TreeBytes(source))
    state.SkipWithError(("incomplete copy in " + group.OwnerFolder).c_str());
}

// rsync -a of Source into the daemon's module (at Module on disk), from
// an empty module each time.
inline void RsyncFirstRun(benchmark::State &state, const TRsyncDaemon &daemon,
                          const std::string &Module, const std::string &source) {
  const std::string command = "rsync -a " + Quote(source + "/") + " " + Quote(daemon.Url());
  for (auto _ : state) {
    state.PauseTiming();
    EmptyFolder(Module);
    state.ResumeTiming();
    Shell(command, state);
  }
  if (FileCount(Module) != FileCount(source) || TreeBytes(Module) != TreeBytes(source))
    state.SkipWithError(("incomplete copy in " + Module).c_str());
}

} // namespace vm::bench
