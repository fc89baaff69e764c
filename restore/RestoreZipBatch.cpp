#include "restore/RestoreZipBatch.h"

#include "backup/engine/CloudFileRequest.h"
#include "backup/engine/FileUnpackHandle.h"
#include "backup/engine/MyZipUtil.h"
#include "backup/engine/NetworkReceiveHandle.h"
#include "foundation/DayLog.h"
#include "foundation/MyString.h"
#include "network/HeartBeat.h"
#include "network/MySocketUtil.h"
#include "network/WireText.h"
#include "restore/RestoreDownApi.h"
#include "restore/RestoreResult.h"

#include <algorithm>
#include <unordered_set>

namespace vm {

namespace {

// The package's bytes feed the job's speed; the job's progress counts the
// files of the package only once they took their places, so the package
// itself completes nothing.
class TZipReceiveOperator final : public TReceiveFileOperator {
public:
  explicit TZipReceiveOperator(TRestoreParamsData &Params) : Params(Params) {}

  bool ReadIsNextReceive() override { return RestoreProgressUtil::ReadIsJobRun(Params); }
  void AddSpeedSpace(int64_t Bytes) override {
    if (Params.TransferSpeeds)
      Params.TransferSpeeds->AddDownload(Bytes);
    if (Params.SpeedReader && Params.SpeedReader->AddCompleted(Bytes))
      RestoreDownAppApi::SetSpeed(Params.Ops, Params.Key, Params.SpeedReader->ReadLastSpeed());
  }
  void RevFileLackSpaceHandle() override {
    MyDayLog::WriteErrorLine("A restore package of " + Params.Key.RestorePath +
                             " over the bound of a package was refused");
  }
  void LostConnectError() override { LostConnection(); }
  void TransferFileError() override { LostConnection(); }

private:
  void LostConnection() {
    Params.SetFileFailed();
    RestoreDownAppApi::SetIsLostConn(Params.Ops, Params.Key, true);
  }

  TRestoreParamsData &Params;
};

// Written entries wait under their unfinished names for one sync; the
// holding computer hears "<23>" between entries while it waits for "24".
// Bytes and progress were counted on arrival and are counted per file
// once it took its place, so the unpack counts neither.
class TZipUnpackOperator final : public TFileUnpackOperator {
public:
  TZipUnpackOperator(TRestoreParamsData &Params, TTcpSocket &Socket,
                     const std::function<void()> &KeepAlive)
      : Params(Params), Socket(Socket), KeepAlive(KeepAlive) {}

  bool ReadIsNextCopy() override {
    return Socket.IsConnected() && RestoreProgressUtil::ReadIsJobRun(Params);
  }
  void AddSpeedSpace(int64_t /*Bytes*/) override {}
  void RefreshCompletedSpace() override {}
  void EntryWritten(const TUnpackedEntry &Entry) override {
    Written.push_back(Entry);
    KeepAlive();
  }
  void EntryFailed(const TUnpackedEntry & /*Entry*/, const std::string & /*Reason*/) override {
    ++FailedCount;
    KeepAlive();
  }

  std::vector<TUnpackedEntry> Written;
  int FailedCount = 0;

private:
  TRestoreParamsData &Params;
  TTcpSocket &Socket;
  const std::function<void()> &KeepAlive;
};

} // namespace

TRestoreZipBatch::TRestoreZipBatch(TRestoreParamsData &Params, TTcpSocket &Socket,
                                   std::function<void()> KeepAlive)
    : Params(Params), Socket(Socket), KeepAlive(std::move(KeepAlive)) {
  if (!this->KeepAlive)
    this->KeepAlive = [] {};
}

bool TRestoreZipBatch::getIsZipFile(int64_t FileSize) {
  return FileSize >= 1 && FileSize <= MyZipUtil::MaxEntrySize;
}

bool TRestoreZipBatch::IsFull() const {
  return static_cast<int32_t>(BatchFiles.size()) >= MaxZipCount || ZipSize >= MaxZipSize;
}

bool TRestoreZipBatch::AddFile(const std::string &CopyPath, int64_t FileSize) {
  if (!Socket.IsConnected()) {
    Unwritten.emplace_back(CopyPath, FileSize);
    return false;
  }
  // The holding computer names an entry by the path below the restore
  // root with "\" separators.
  const std::optional<std::string> relative =
      RestoreSavePathUtil::getRelativePath(Params.Key.RestorePath, CopyPath);
  const std::optional<std::string> target =
      RestoreSavePathUtil::getSaveFilePathOfCopy(Params, CopyPath);
  std::string name = relative.value_or("");
  std::replace(name.begin(), name.end(), '/', '\\');
  std::string wire;
  const bool isAskable =
      !name.empty() && target &&
      CopyPath.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos &&
      MyWireText::ToWire(CopyPath, Socket.Setup().Settings.WireCodePage, TWireTextKind::Name,
                         wire) &&
      BatchNames.count(name) == 0;
  if (!isAskable) {
    Unwritten.emplace_back(CopyPath, FileSize);
    return true;
  }
  if (!MySocketUtil::SendData(Socket, CloudFileReq::AddRestoreZip) ||
      !MySocketUtil::SendData(Socket, CopyPath, TWireTextKind::Name) ||
      !MySocketUtil::SendData(Socket, Params.IsDeleted)) {
    Socket.Disconnect();
    Unwritten.emplace_back(CopyPath, FileSize);
    return false;
  }
  IsAsked = true;
  BatchNames.emplace(name, BatchFiles.size());
  BatchFiles.push_back({CopyPath, FileSize, *target});
  ZipSize += std::max<int64_t>(FileSize, 0);
  return true;
}

bool TRestoreZipBatch::Fetch() {
  if (BatchFiles.empty())
    return Socket.IsConnected();
  try {
    std::string &package = Package.Start();
    if (MySocketUtil::SendData(Socket, CloudFileReq::SendRestoreZip) && ReceivePackage(package)) {
      UnpackPackage(package);
      // The holding computer waits for this line after the package.
      if (Socket.IsConnected())
        MySocketUtil::SendData(Socket, CloudFileReq::ZipUnpacked);
    }
  } catch (...) {
    // Out of step: the connection is not used again.
    Socket.Disconnect();
  }
  CloseBatch();
  return Socket.IsConnected();
}

bool TRestoreZipBatch::ReceivePackage(std::string &Package) {
  // Held in memory within the connection's bound of a received stream.
  TNetworkReceiveStreamHandle receive(&Package);
  TZipReceiveOperator receiveOperator(Params);
  receive.SetTcpSocket(&Socket);
  receive.SetRecieveFileOperator(&receiveOperator);
  return receive.Update();
}

void TRestoreZipBatch::UnpackPackage(const std::string &Package) {
  const TRootedFolder *root = Params.SaveRoot.get();
  // Without the key the entries would be written ciphered.
  if (!root || !root->IsOpen() || (Params.IsEncrypt && !Params.CipherKey))
    return;
  TZipUnpackOperator unpackOperator(Params, Socket, KeepAlive);
  TFileUnpackHandle unpack(Package);
  unpack.SetSavePath(Params.SavePath);
  unpack.SetDesRoot(root);
  unpack.SetIsMakeFolders(true);
  unpack.SetIsFinishLater(true);
  unpack.SetDecryptKey(Params.IsEncrypt ? Params.CipherKey : nullptr);
  unpack.SetEntryTargetReader([this](const std::string &Name) -> std::optional<std::string> {
    const auto at = BatchNames.find(Name);
    if (at == BatchNames.end() || BatchFiles[at->second].IsClaimed)
      return std::nullopt;
    BatchFiles[at->second].IsClaimed = true;
    return BatchFiles[at->second].SaveFilePath;
  });
  unpack.SetFileUnpackOperator(&unpackOperator);
  unpack.Update();
  if (unpackOperator.FailedCount > 0)
    MyDayLog::WriteErrorLine("A restore package of " + Params.Key.RestorePath + " held " +
                             std::to_string(unpackOperator.FailedCount) +
                             " entries that were not written");
  if (unpackOperator.Written.empty())
    return;

  // One sync for the whole package: no entry takes its target's place
  // before its data is on the disk.
  const bool isSynced = root->Sync();
  int64_t completed = 0;
  for (const TUnpackedEntry &entry : unpackOperator.Written) {
    const auto at = BatchNames.find(entry.Name);
    if (isSynced && at != BatchNames.end() &&
        root->RenameWritten(entry.PartPath, entry.Inode, entry.DesFilePath, false)) {
      BatchFiles[at->second].IsWritten = true;
      completed += BatchFiles[at->second].FileSize;
    } else {
      root->Unlink(entry.PartPath);
    }
    KeepAlive();
  }
  if (completed > 0)
    RestoreDownAppApi::AddCompletedSpace(Params.Ops, Params.Key, completed);
}

void TRestoreZipBatch::CloseBatch() {
  for (const TBatchFile &file : BatchFiles)
    if (!file.IsWritten)
      Unwritten.emplace_back(file.CopyPath, file.FileSize);
  BatchFiles.clear();
  BatchNames.clear();
  ZipSize = 0;
}

void TRestoreZipBatch::ReadLeftOutList() {
  if (!MySocketUtil::SendData(Socket, CloudFileReq::RestoreZipErrors))
    return;
  // The list may be longer than a request line, within the bulk bound.
  TBulkAnswerScope bulk(Socket);
  std::string line;
  do {
    if (Socket.ReadLine(line, Socket.Setup().Timings.ReadWait) != TTcpSocket::TRead::Done) {
      // Out of step: the connection is not used again.
      Socket.Disconnect();
      return;
    }
  } while (line == HeartBeatReceiver::HeartBeatLine);
  // Every file asked for that did not take its place is handed back
  // already; a listed path of any other file is not fetched.
  const std::string text = MyWireText::FromWire(line, Socket.Setup().Settings.WireCodePage);
  std::unordered_set<std::string> unwritten;
  for (const auto &file : Unwritten)
    unwritten.insert(file.first);
  size_t foreign = 0;
  for (const std::string &path : MySplitStr::getList(text, TCompressRestoreFileHandle::ErrorSplit))
    foreign += unwritten.count(path) == 0;
  if (foreign > 0)
    MyDayLog::WriteErrorLine("The list of files left out of the restore packages of " +
                             Params.Key.RestorePath + " named " + std::to_string(foreign) +
                             " files that were not asked for or were written");
}

std::vector<std::pair<std::string, int64_t>> TRestoreZipBatch::TakeUnwritten() {
  Fetch();
  if (IsAsked && Socket.IsConnected())
    ReadLeftOutList();
  IsAsked = false;
  return std::exchange(Unwritten, {});
}

} // namespace vm
