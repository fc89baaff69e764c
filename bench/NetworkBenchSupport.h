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
#include "backup/engine/BackupPackage.h"
#include "backup/engine/CopyFileHandle.h"
#include "backup/engine/MyZipUtil.h"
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
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// A module of an rsync daemon: its name and the folder it serves.
struct TRsyncModule {
  std::string Name;
  std::string Path;
  bool IsReadOnly = false;
};

// An rsync daemon on 127.0.0.1 with its own configuration in Folder and
// its modules, without authentication; stopped, by the process ID it was
// started with, when this ends.
class TRsyncDaemon {
public:
  // One writable module "bench" at ModulePath.
  TRsyncDaemon(const std::string &Folder, const std::string &ModulePath)
      : TRsyncDaemon(Folder, std::vector<TRsyncModule>{{"bench", ModulePath, false}}) {}
  TRsyncDaemon(const std::string &Folder, const std::vector<TRsyncModule> &Modules) {
    const std::string config = Folder + "/rsyncd.conf";
    {
      std::ofstream out(config);
      out << "use chroot = no\nreverse lookup = no\nnumeric ids = yes\n"
          << "log file = " << Folder << "/rsyncd.log\n";
      if (::geteuid() == 0)
        out << "uid = 0\ngid = 0\n";
      for (const auto &module : Modules) {
        std::filesystem::create_directories(module.Path);
        out << "[" << module.Name << "]\npath = " << module.Path
            << "\nread only = " << (module.IsReadOnly ? "yes" : "no")
            << "\nhosts allow = 127.0.0.1\n";
      }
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

  // The rsync address of a folder below the module "bench".
  std::string Url(const std::string &Below = {}) const { return ModuleUrl("bench", Below); }
  std::string ModuleUrl(const std::string &Module, const std::string &Below) const {
    return "rsync://127.0.0.1:" + std::to_string(Port) + "/" + Module + "/" + Below;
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

// When the socket reference makes its files durable, as the receiving
// side of the program does: a file larger than MaxSmall by itself
// (fdatasync before its rename); smaller ones up to MaxFiles files and
// MaxBytes bytes under their temporary names at once (one syncfs, then
// their renames), as the small files of one package are kept. The
// default keeps every file by itself.
struct TSyncRule {
  uintmax_t MaxSmall = 0;
  size_t MaxFiles = 1;
  uintmax_t MaxBytes = 0;
};

// The rule of the program's packages: the files they take, and as many as
// one holds.
inline TSyncRule PackageSyncRule() {
  return {uintmax_t(MyZipUtil::MaxEntrySize), size_t(TBackupPackageHandler::MaxZipCount),
          uintmax_t(TBackupPackageHandler::MaxZipSize)};
}

// The raw reference for moving files between computers: a plain TCP
// stream on 127.0.0.1 from one folder into another, read and written
// with 512 KiB buffers. Each file goes as a line "<size> <relative
// path>\n" and its bytes; an empty line ends the tree. The receiver
// writes each file under "<name>.part" and renames it once durable by
// its sync rule.
class TSocketTreeCopy {
public:
  static constexpr size_t BufferSize = 512 * 1024;
  static constexpr size_t MaxLine = 4096;

  // Copies the regular files below From to the same paths below To; true
  // when every file arrived and took its name.
  static bool Copy(const std::string &From, const std::string &To, TSyncRule Rule) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
      if (listener >= 0)
        ::close(listener);
      return false;
    }
    bool isReceived = false;
    std::thread receiver([&] {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        isReceived = TReceiver(fd, To, Rule).Run();
        ::close(fd);
      }
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool isConnected =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    const bool isSent = isConnected && SendTree(fd, From);
    if (isConnected)
      ::shutdown(fd, SHUT_WR);
    else
      ::shutdown(listener, SHUT_RDWR); // the receiver waits in accept
    receiver.join();
    if (fd >= 0)
      ::close(fd);
    ::close(listener);
    return isSent && isReceived;
  }

private:
  static bool SendAll(int Fd, const char *Data, size_t Size) {
    while (Size > 0) {
      const ssize_t put = ::send(Fd, Data, Size, MSG_NOSIGNAL);
      if (put <= 0)
        return false;
      Data += put;
      Size -= size_t(put);
    }
    return true;
  }

  static bool SendTree(int Fd, const std::string &From) {
    std::vector<char> buffer(BufferSize);
    std::error_code error;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(From, error)) {
      if (!entry.is_regular_file(error))
        continue;
      const int file = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
      struct stat info {};
      if (file < 0 || ::fstat(file, &info) != 0) {
        if (file >= 0)
          ::close(file);
        return false;
      }
      const std::string header = std::to_string(info.st_size) + " " +
                                 entry.path().lexically_relative(From).string() + "\n";
      bool ok = SendAll(Fd, header.data(), header.size());
      for (off_t left = info.st_size; ok && left > 0;) {
        const ssize_t got = ::read(file, buffer.data(), std::min<size_t>(buffer.size(), size_t(left)));
        ok = got > 0 && SendAll(Fd, buffer.data(), size_t(got));
        left -= got > 0 ? got : 0;
      }
      ::close(file);
      if (!ok)
        return false;
    }
    return !error && SendAll(Fd, "\n", 1);
  }

  // One connection's files into To.
  class TReceiver {
  public:
    TReceiver(int Fd, std::string To, TSyncRule Rule)
        : Fd(Fd), To(std::move(To)), Rule(Rule), Buffer(BufferSize) {}

    bool Run() {
      std::filesystem::create_directories(To);
      Root = ::open(To.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      bool ok = Root >= 0;
      std::string line;
      while (ok && (ok = ReadLine(line)) && !line.empty())
        ok = ReceiveFile(line);
      ok = ok && FinishPending();
      if (Root >= 0)
        ::close(Root);
      return ok;
    }

  private:
    // A line of at most MaxLine bytes, without its "\n".
    bool ReadLine(std::string &Line) {
      Line.clear();
      while (Line.size() <= MaxLine) {
        if (At == End && !Fill())
          return false;
        const char c = Buffer[At++];
        if (c == '\n')
          return true;
        Line += c;
      }
      return false;
    }
    bool Fill() {
      const ssize_t got = ::recv(Fd, Buffer.data(), Buffer.size(), 0);
      At = 0;
      End = got > 0 ? size_t(got) : 0;
      return got > 0;
    }
    bool ReceiveFile(const std::string &Line) {
      const size_t space = Line.find(' ');
      if (space == std::string::npos)
        return false;
      char *end = nullptr;
      const unsigned long long size = std::strtoull(Line.c_str(), &end, 10);
      const std::filesystem::path relative = Line.substr(space + 1);
      if (end != Line.c_str() + space || relative.empty() || relative.is_absolute())
        return false;
      for (const auto &part : relative)
        if (part == "..")
          return false;
      const std::filesystem::path path = std::filesystem::path(To) / relative;
      if (path.parent_path() != Folder) {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        Folder = path.parent_path();
      }
      const std::string part = path.string() + ".part";
      const int file = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      bool ok = file >= 0;
      for (uintmax_t left = size; ok && left > 0;) {
        if (At == End && !Fill()) {
          ok = false;
          break;
        }
        const size_t n = size_t(std::min<uintmax_t>(left, End - At));
        ok = ::write(file, Buffer.data() + At, n) == ssize_t(n);
        At += n;
        left -= n;
      }
      const bool isAlone = size > Rule.MaxSmall;
      if (ok && isAlone)
        ok = ::fdatasync(file) == 0;
      if (file >= 0)
        ::close(file);
      if (!ok)
        return false;
      if (isAlone)
        return ::rename(part.c_str(), path.c_str()) == 0;
      Pending.push_back(path.string());
      PendingBytes += size;
      return Pending.size() < Rule.MaxFiles && PendingBytes < Rule.MaxBytes ? true
                                                                            : FinishPending();
    }
    // One sync for the files written since the last, then their names.
    bool FinishPending() {
      if (Pending.empty())
        return true;
      bool ok = ::syncfs(Root) == 0;
      for (const auto &path : Pending)
        ok = ok && ::rename((path + ".part").c_str(), path.c_str()) == 0;
      Pending.clear();
      PendingBytes = 0;
      return ok;
    }

    int Fd;
    std::string To;
    TSyncRule Rule;
    std::vector<char> Buffer;
    size_t At = 0, End = 0;
    int Root = -1;
    std::filesystem::path Folder;
    std::vector<std::string> Pending;
    uintmax_t PendingBytes = 0;
  };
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
  // Where the storage computer keeps the copy of the backed-up Source.
  std::string CopyFolder(const std::string &Source) const {
    return OwnerFolder + "/" + MyFilePath::getNativePath(MyFilePath::getDownloadPath(Source));
  }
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
// Password is not empty): its copy there removed, a new backup model with
// that one item, a new connection handler and a new backup handler, made
// with the run; Run is the job from its queueing to its end.
class TNetworkBackupRun {
public:
  TNetworkBackupRun(TBenchGroup &Group, const std::string &Source, const std::string &Password)
      : Group(Group), Source(Source) {
    RemoveAll(Group.CopyFolder(Source));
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
  const std::string copy = group.CopyFolder(source);
  if (FileCount(copy) != FileCount(source) || TreeBytes(copy) < TreeBytes(source))
    state.SkipWithError(("incomplete copy in " + copy).c_str());
}

// rsync -a of Source into the daemon's module (at Module on disk), from
// an empty module each time, followed by sync -f of the module: the
// storage computer has every file on its disk before a job ends.
inline void RsyncFirstRun(benchmark::State &state, const TRsyncDaemon &daemon,
                          const std::string &Module, const std::string &source) {
  const std::string command = "rsync -a " + Quote(source + "/") + " " + Quote(daemon.Url()) +
                              " && sync -f " + Quote(Module);
  for (auto _ : state) {
    state.PauseTiming();
    EmptyFolder(Module);
    state.ResumeTiming();
    Shell(command, state);
  }
  if (FileCount(Module) != FileCount(source) || TreeBytes(Module) != TreeBytes(source))
    state.SkipWithError(("incomplete copy in " + Module).c_str());
}

// The first run of the item Source to the storage computer as one side of
// an interleaved row: set up and checked untimed. Every run must store
// every file (enciphered copies are at least as large as their sources).
inline TTimedWork NetworkFirstRunWork(TBenchGroup &Group, const std::string &Source,
                                      const std::string &Password) {
  auto run = std::make_shared<std::unique_ptr<TNetworkBackupRun>>();
  TTimedWork work;
  work.Name = "ours";
  work.Prepare = [&Group, Source, Password, run] {
    *run = std::make_unique<TNetworkBackupRun>(Group, Source, Password);
  };
  work.Work = [run] {
    (*run)->Run();
    return true;
  };
  work.Finish = [&Group, Source, run] {
    const bool isCompleted = (*run)->Finish();
    run->reset();
    const std::string copy = Group.CopyFolder(Source);
    return isCompleted && FileCount(copy) == FileCount(Source) &&
           TreeBytes(copy) >= TreeBytes(Source);
  };
  return work;
}

// rsync -a of Source into the daemon's module "bench" (at Module on disk),
// from an empty module each time, followed by sync -f of the module, as
// the storage computer has every file on its disk before the job ends.
inline TTimedWork RsyncToDaemonWork(const TRsyncDaemon &Daemon, const std::string &Module,
                                    const std::string &Source) {
  const std::string command = "rsync -a " + Quote(Source + "/") + " " + Quote(Daemon.Url()) +
                              " && sync -f " + Quote(Module);
  return {"rsync", [Module] { EmptyFolder(Module); },
          [command] { return std::system(command.c_str()) == 0; },
          [Module, Source] {
            return FileCount(Module) == FileCount(Source) && TreeBytes(Module) == TreeBytes(Source);
          }};
}

// The raw socket pipe of Source into Target, from an empty target each
// time.
inline TTimedWork SocketCopyWork(const std::string &Source, const std::string &Target,
                                 TSyncRule Rule) {
  return {"socket", [Target] { EmptyFolder(Target); },
          [Source, Target, Rule] { return TSocketTreeCopy::Copy(Source, Target, Rule); },
          [Source, Target] {
            return FileCount(Target) == FileCount(Source) && TreeBytes(Target) == TreeBytes(Source);
          }};
}

} // namespace vm::bench
