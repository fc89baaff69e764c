#include "backup/engine/CloudFileRequest.h"

#include "backup/engine/CloudStorageFolders.h"
#include "backup/engine/FolderSearch.h"
#include "backup/engine/NetworkFolderFind.h"
#include "backup/engine/NetworkSendHandle.h"
#include "backup/engine/RecycleHandle.h"
#include "backup/engine/RestorePackage.h"
#include "backup/engine/UncompressZipStream.h"
#include "foundation/DayLog.h"
#include "foundation/DebugLock.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyFileUtil.h"
#include "foundation/ValueText.h"
#include "network/MyNetPcInfo.h"
#include "network/MySocketUtil.h"
#include "network/WireText.h"
#include "platform/RootedFolder.h"
#include "restore/preview/PreviewProducers.h"
#include "restore/preview/PreviewText.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <functional>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vm {

namespace {

constexpr const char *KeepAlive = "<23>";
constexpr const char *EmptyList = "<Empty>";

// The storage side keeps no resume marks: its transfer reports only feed
// the status bar's meters, and a transfer goes on while the service runs.
class TCloudRecieveFileOperator final : public TReceiveFileOperator {
public:
  explicit TCloudRecieveFileOperator(TCloudExchangeContext &Context) : Context(Context) {}
  void AddSpeedSpace(int64_t Bytes) override { Context.AddDownload(Bytes); }
  bool ReadIsNextReceive() override { return Context.getIsRun(); }

private:
  TCloudExchangeContext &Context;
};

class TCloudSendFileOperator final : public TSendFileOperator {
public:
  explicit TCloudSendFileOperator(TCloudExchangeContext &Context) : Context(Context) {}
  void AddSpeedSpace(int64_t Bytes) override { Context.AddUpload(Bytes); }
  bool ReadIsNextSend() override { return Context.getIsRun(); }

private:
  TCloudExchangeContext &Context;
};

bool IsChangeRequest(const std::string &Code) {
  return Code == CloudFileReq::Upload || Code == CloudFileReq::AddFolder ||
         Code == CloudFileReq::RemoveFile || Code == CloudFileReq::RemoveFolder ||
         Code == CloudFileReq::RecycleFile || Code == CloudFileReq::RecycleFolder ||
         Code == CloudFileReq::ReceiveZip;
}

// A keep count line: a whole number from 0 up.
std::optional<int32_t> ReadCount(const std::string &Text) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (error != std::errc() || end != Text.data() + Text.size() || value < 0)
    return std::nullopt;
  return value;
}

size_t CountEntries(const std::string &Text) {
  if (Text.empty())
    return 0;
  size_t count = 1;
  for (size_t at = Text.find(FileEditionUtil::EntrySplit); at != std::string::npos;
       at = Text.find(FileEditionUtil::EntrySplit, at + 1))
    ++count;
  return count;
}

bool IsPreviewRequest(const std::string &Code) {
  for (const char *code :
       {CloudFileReq::PicturePreview, CloudFileReq::WordText, CloudFileReq::ExcelText,
        CloudFileReq::CompressText, CloudFileReq::TextPreview, CloudFileReq::ExeText,
        CloudFileReq::ExeIcon, CloudFileReq::MusicText})
    if (Code == code)
      return true;
  return false;
}

// One line of a document text. Its CRs (the paragraph ends) stay: a CR
// ends a line on the wire only when LF follows it, and the text has no LF.
bool SendWordLine(TTcpSocket &Socket, std::string_view Line) {
  const std::string &codePage = Socket.Setup().Settings.WireCodePage;
  std::string bytes;
  std::string piece;
  for (size_t start = 0;;) {
    const size_t cr = Line.find('\r', start);
    const std::string_view part =
        Line.substr(start, cr == std::string_view::npos ? cr : cr - start);
    if (!MyWireText::ToWire(part, codePage, TWireTextKind::Text, piece))
      return false;
    bytes += piece;
    if (cr == std::string_view::npos)
      break;
    bytes += '\r';
    start = cr + 1;
  }
  bytes += "\r\n";
  return Socket.Send(bytes);
}

} // namespace

std::vector<std::string> WordTextLines(std::string_view Text) {
  std::string text(Text);
  for (char &c : text)
    if (c == '\n')
      c = '\r';
    else if (c == '\0')
      c = ' ';
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t size = std::min(CloudWordLineSize, text.size() - at);
    // A line never ends inside a UTF-8 sequence.
    while (at + size < text.size() && size > 1 &&
           (static_cast<unsigned char>(text[at + size]) & 0xC0) == 0x80)
      --size;
    std::string line = text.substr(at, size);
    at += size;
    // Text that reads as the end line goes in two lines.
    if (line == CloudFileReq::WordTextEnd) {
      lines.push_back(line.substr(0, 1));
      line.erase(0, 1);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

bool getIsPlainPcID(const std::string &PcID) {
  if (PcID.empty() || PcID.size() > 64 || PcID == "." || PcID == "..")
    return false;
  for (const unsigned char c : PcID)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':')
      return false;
  return true;
}

// ---- the upload target ------------------------------------------------------------

bool TNetworkReceiveCloudFileHandle::getIsEnoughSpace() {
  const std::string path = getWriteFilePath();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return false;
  const TUniqueFd folder = OwnerRoot.OpenFolder(path.substr(0, slash), true);
  struct statvfs info {};
  if (!folder.IsValid() || ::fstatvfs(folder.Get(), &info) != 0)
    return false;
  const int64_t free = static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
  return free >= WriteStreamSize - WriteStreamPos;
}

namespace {

// Writes an unfinished copy; the write that completes it finishes the copy,
// and a copy that cannot be finished is a failed write.
class TCloudPartTarget final : public TTransferTarget {
public:
  TCloudPartTarget(int Fd, int64_t Left, std::function<bool(int)> Finish)
      : File(Fd), Left(Left), Finish(std::move(Finish)) {}
  int getFd() const { return File.getFd(); }
  int64_t Write(const uint8_t *Buffer, size_t Size) override {
    const int64_t put = File.Write(Buffer, Size);
    if (put <= 0)
      return put;
    Left -= put;
    if (Left == 0 && !Finish(File.getFd())) {
      errno = EIO;
      return -1;
    }
    return put;
  }

private:
  TFileTransferTarget File;
  int64_t Left;
  std::function<bool(int)> Finish;
};

} // namespace

bool TNetworkReceiveCloudFileHandle::CreateWriteStream() {
  const std::string part = getWriteFilePath();
  // A stored folder is never replaced by a file, at either name.
  struct stat info {};
  if ((OwnerRoot.Stat(ReceiveFilePath, info) && S_ISDIR(info.st_mode)) ||
      (OwnerRoot.Stat(part, info) && S_ISDIR(info.st_mode)))
    return false;
  TUniqueFd file;
  if (WriteStreamPos > 0) {
    file = OwnerRoot.OpenFile(part, O_WRONLY);
    // An unfinished copy shorter than the position would leave a hole of
    // zeros.
    if (file.IsValid() &&
        (::fstat(file.Get(), &info) != 0 || info.st_size < WriteStreamPos ||
         ::ftruncate(file.Get(), WriteStreamPos) != 0 ||
         ::lseek(file.Get(), WriteStreamPos, SEEK_SET) != WriteStreamPos))
      file.Reset();
  } else {
    file = OwnerRoot.CreateFile(part, 0644);
  }
  if (!file.IsValid())
    return false;
  WriteFd = file.Get();
  WriteStream = std::make_unique<TCloudPartTarget>(file.Release(), WriteStreamSize - WriteStreamPos,
                                                   [this](int Fd) { return FinishCopy(Fd); });
  return true;
}

std::string TNetworkReceiveCloudFileHandle::getWriteFilePath() const {
  return IsIosOwner ? ReceiveFilePath + TempSuffix : MyPartCopyUtil::getPartPath(ReceiveFilePath);
}

bool TNetworkReceiveCloudFileHandle::FinishCopy(int Fd) {
  struct stat info {};
  // The data is on the disk before the copy gets its time and its place.
  if (::fstat(Fd, &info) != 0 || info.st_size != WriteStreamSize || ::fdatasync(Fd) != 0)
    return false;
  MyFileSetTime::SetTime(Fd, ReceiveFileTime);
  // Still the file written, not something put in its place since.
  if (!OwnerRoot.RenameWritten(getWriteFilePath(), info.st_ino, ReceiveFilePath, false)) {
    MyDayLog::WriteDayLog("A received file could not get its name: " + ReceiveFilePath);
    return false;
  }
  IsFinished = true;
  return true;
}

bool TNetworkReceiveCloudFileHandle::RevCompletedHandle() {
  const bool isFinished = IsFinished || (WriteFd >= 0 && FinishCopy(WriteFd));
  WriteStream.reset();
  WriteFd = -1;
  return isFinished;
}

// ---- the exchange -------------------------------------------------------------------

TCloudFileRequestHandle::TCloudFileRequestHandle(TCloudExchangeContext &Context,
                                                 TTcpSocket &TcpSocket, std::string RemoteIp,
                                                 std::string BackConnPcID)
    : Context(Context), TcpSocket(TcpSocket), RemoteIp(RemoteIp),
      Trust(Context.NetPcInfo(), Context.getIsCheckPeerAddress(), std::move(RemoteIp),
            std::move(BackConnPcID)) {}

TCloudFileRequestHandle::~TCloudFileRequestHandle() = default;

bool TCloudFileRequestHandle::Update() {
  TDebugLock::Global().Debug("Handle Request");
  TLineLimitScope lineLimit(TcpSocket, CloudRequestLineLimit);
  // An address that no computer of the group was reached at is answered
  // before anything it sends is read.
  if (!Trust.getIsMayRead() && !Trust.getIsKnownAddress()) {
    RefuseStranger();
    MySocketUtil::SendJsonStr(TcpSocket, CloudFileKey::CloudAccessResult,
                              CloudAccessResult::NotExit);
    // Its header is still taken off the connection, briefly and unread,
    // so that closing it does not reset the answer away.
    const auto wait = TcpSocket.Setup().Timings.AcceptFirstLineWait;
    TPhaseDeadlineScope phase(TcpSocket, wait);
    for (int line = 0; line < 3 && !MySocketUtil::RevLine(TcpSocket, wait).empty(); ++line) {
    }
    return false;
  }
  {
    // However slowly the header comes, it comes within the opening phase.
    TPhaseDeadlineScope phase(TcpSocket, TcpSocket.Setup().Timings.OpeningPhaseLimit);
    CloudPath = MySocketUtil::RevJsonStr(TcpSocket);
    OwnerPcID = MySocketUtil::RevJsonStr(TcpSocket);
    BackupPath = MySocketUtil::RevJsonStr(TcpSocket);
  }
  if (!TcpSocket.IsConnected())
    return false;
  const std::string result = ReadAccessResult();
  if (!MySocketUtil::SendJsonStr(TcpSocket, CloudFileKey::CloudAccessResult, result))
    return false;
  if (result != CloudAccessResult::OK)
    return false;
  RestoreCopyRoot =
      Contained(Context.Folders().ReadCloudFilePath(CloudPath, OwnerPcID, BackupPath));
  RestoreRecycleRoot =
      Contained(Context.Folders().ReadCloudRecyclePath(CloudPath, OwnerPcID, BackupPath));
  CompressRestoreFileHandle = std::make_unique<TCompressRestoreFileHandle>();
  CompressRestoreFileHandle->SetRoot(*OwnerRoot);
  CompressRestoreFileHandle->SetRestorePath(RestoreCopyRoot, RestoreRecycleRoot);
  CompressRestoreFileHandle->SetErrorLimit(TcpSocket.Setup().Settings.BulkAnswerLimit);
  RequestLoop();
  return IsEnded && TcpSocket.IsConnected();
}

std::string TCloudFileRequestHandle::ReadAccessResult() {
  const std::string from = " (from " + RemoteIp + ")";
  if (!WaitRequesterOnline()) {
    RefuseStranger();
    return CloudAccessResult::NotExit;
  }
  if (!getIsPlainPcID(OwnerPcID)) {
    Refuse("A storage request for an owner ID that is no plain name was refused" + from);
    return CloudAccessResult::NotExit;
  }
  if (CloudPath.find('\0') != std::string::npos ||
      !Context.Folders().ReadCloudPathExist(CloudPath))
    return CloudAccessResult::NotExit;
  if (!MyFilePath::getIsModify(CloudPath))
    return CloudAccessResult::CannotWrite;
  const std::string result = OpenOwnerFolder(Trust.ReadWriteRefusal(OwnerPcID).empty());
  if (result == CloudAccessResult::CannotWrite)
    Refuse("The owner folder of " + OwnerPcID + " in " + CloudPath + " cannot be used" + from);
  return result;
}

void TCloudFileRequestHandle::RefuseStranger() {
  if (Context.TakeRefusalNotice(RemoteIp))
    Refuse("A storage connection from " + RemoteIp +
           ", which is no computer online in the group, was refused");
}

bool TCloudFileRequestHandle::WaitRequesterOnline() {
  if (Trust.getIsMayRead())
    return true;
  // A computer that has just joined is told online here a little after it
  // may have connected, and one known here is looked for at its address;
  // an address that no computer was reached at is refused at once.
  if (!Trust.getIsKnownAddress())
    return false;
  const TNetworkTimings &timings = TcpSocket.Setup().Timings;
  const auto deadline = std::chrono::steady_clock::now() + timings.OwnerOnlineWait;
  while (!Trust.getIsMayRead()) {
    if (!Context.getIsRun() || std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(timings.OwnerOnlineStep);
  }
  return true;
}

std::string TCloudFileRequestHandle::OpenOwnerFolder(bool IsMake) {
  OwnerFolder = Context.Folders().ReadCloudPcPath(CloudPath, OwnerPcID);
  while (OwnerFolder.size() > 1 && OwnerFolder.back() == '/')
    OwnerFolder.pop_back();
  // The owner's folder is made and opened from the storage folder, so a
  // link planted at its name is never followed.
  TRootedFolder cloudRoot(CloudPath);
  if (OwnerFolder.empty() || !cloudRoot.IsOpen())
    return CloudAccessResult::CannotWrite;
  const auto relative = cloudRoot.getRelativePath(OwnerFolder);
  if (!relative || relative->empty() || (IsMake && !cloudRoot.MakeFolders(OwnerFolder)))
    return CloudAccessResult::CannotWrite;
  struct stat info {};
  if (!cloudRoot.Stat(OwnerFolder, info))
    return !IsMake && errno == ENOENT ? CloudAccessResult::NotExit
                                      : CloudAccessResult::CannotWrite;
  if (!S_ISDIR(info.st_mode))
    return CloudAccessResult::CannotWrite;
  OwnerRoot = std::make_unique<TRootedFolder>(OwnerFolder);
  return OwnerRoot->IsOpen() ? CloudAccessResult::OK : CloudAccessResult::CannotWrite;
}

void TCloudFileRequestHandle::RequestLoop() {
  while (TcpSocket.IsConnected()) {
    if (!Context.getIsRun()) {
      TcpSocket.Disconnect();
      return;
    }
    const std::string line = MySocketUtil::RevData(TcpSocket);
    if (line.empty()) {
      TcpSocket.Disconnect();
      return;
    }
    if (line == CloudFileReq::EndExchange) {
      IsEnded = true;
      return;
    }
    TDebugLock::Global().Debug("Handle", line);
    bool isGoOn = false;
    try {
      isGoOn = HandleLine(line);
    } catch (const std::exception &error) {
      MyDayLog::WriteDayLog(std::string("A storage request raised: ") + error.what());
    } catch (...) {
      MyDayLog::WriteDayLog("A storage request raised");
    }
    if (!isGoOn) {
      TcpSocket.Disconnect();
      return;
    }
  }
}

bool TCloudFileRequestHandle::HandleLine(const std::string &Line) {
  if (Line == KeepAlive)
    return true;
  if (Line == CloudFileReq::FileEditions)
    return HandleEditionList();
  if (Line == CloudFileReq::ReceiveZip)
    return ReceiveZip();
  if (Line == CloudFileReq::SendRestoreZip)
    return CheckRequestTrust(Line) && SendRestoreZip();
  if (Line == CloudFileReq::RestoreZipErrors)
    return CheckRequestTrust(Line) &&
           MySocketUtil::SendData(TcpSocket, CompressRestoreFileHandle->getErrorStr());
  if (Line.find(CloudFileKey::CloudReqType) != std::string::npos) {
    const std::string code = MySocketUtil::RevJsonStr(TcpSocket);
    if (IsNotServedYet(code))
      return false;
    const std::string path = MySocketUtil::RevJsonStr(TcpSocket);
    const std::string isDeleted = MySocketUtil::RevJsonStr(TcpSocket);
    if (code.empty() || isDeleted.empty())
      return false;
    return HandleFileRequest(code, path, isDeleted);
  }
  const std::string path = MySocketUtil::RevData(TcpSocket);
  const std::string isDeleted = MySocketUtil::RevData(TcpSocket);
  if (isDeleted.empty())
    return false;
  return HandleFileRequest(Line, path, isDeleted);
}

bool TCloudFileRequestHandle::HandleEditionList() {
  std::string text;
  {
    // The list may be longer than a request line, within the bulk bound.
    TBulkAnswerScope bulk(TcpSocket);
    text = MySocketUtil::RevString(TcpSocket);
  }
  if (!TcpSocket.IsConnected())
    return false;
  if (CountEntries(text) > CloudEditionListLimit) {
    Refuse("A list of wanted editions over " + std::to_string(CloudEditionListLimit) +
           " entries was refused (from " + RemoteIp + ")");
    return false;
  }
  TFileEditionHash received;
  FileEditionUtil::SetStr(text, received);
  FileEditionHash.clear();
  for (auto &[path, edition] : received) {
    const std::string key =
        Contained(Context.Folders().ReadCloudRecyclePath(CloudPath, OwnerPcID, path));
    if (key.empty())
      continue;
    edition.FilePath = key;
    FileEditionHash[key] = edition;
  }
  return true;
}

bool TCloudFileRequestHandle::IsNotServedYet(const std::string &Code) const {
  for (const char *notServed : CloudFileReq::NotServedYet)
    if (Code == notServed) {
      Refuse("Request " + Code + " of " + OwnerPcID +
             " is not served in that form; the connection is closed (from " + RemoteIp + ")");
      return true;
    }
  return false;
}

bool TCloudFileRequestHandle::CheckRequestTrust(const std::string &Code) {
  const std::string from = " (from " + RemoteIp + ")";
  if (IsChangeRequest(Code)) {
    const std::string why = Trust.ReadWriteRefusal(OwnerPcID);
    if (why.empty())
      return true;
    Refuse("Request " + Code + " of " + OwnerPcID + " " + why + " was refused" + from);
    return false;
  }
  if (Trust.getIsMayRead())
    return true;
  Refuse("Request " + Code + " of " + OwnerPcID +
         " from an address of no computer online in the group was refused" + from);
  return false;
}

std::string TCloudFileRequestHandle::Contained(const std::string &Path,
                                               bool IsLinkAtNameReplaced) const {
  if (Path.empty() || !OwnerRoot || Path.find('\0') != std::string::npos)
    return {};
  const auto relative = OwnerRoot->getRelativePath(Path);
  if (!relative || relative->empty())
    return {};
  // Every existing step of the way must be no link (the last may be one
  // that the request replaces).
  for (size_t end = relative->find('/');; end = relative->find('/', end + 1)) {
    const std::string step =
        OwnerFolder + "/" + (end == std::string::npos ? *relative : relative->substr(0, end));
    struct stat info {};
    if (!OwnerRoot->Stat(step, info))
      return errno == ENOENT ? Path : std::string();
    if (end == std::string::npos)
      return S_ISLNK(info.st_mode) && !IsLinkAtNameReplaced ? std::string() : Path;
    if (S_ISLNK(info.st_mode))
      return {};
  }
}

void TCloudFileRequestHandle::Refuse(const std::string &Why) const {
  MyDayLog::WriteErrorLine(Why);
}

bool TCloudFileRequestHandle::HandleFileRequest(const std::string &Code,
                                                const std::string &FilePath,
                                                const std::string &IsDeletedText) {
  if (!CheckRequestTrust(Code))
    return false;
  const bool isDeleted = MyBoolean::ReadBool(IsDeletedText, false);
  TCloudStorageFolders &folders = Context.Folders();
  // A link planted at a copy's name is no copy: an upload replaces it.
  const bool isUpload = Code == CloudFileReq::Upload;
  const std::string copyPath =
      Contained(folders.ReadCloudFilePath(CloudPath, OwnerPcID, FilePath), isUpload);
  const std::string recyclePath =
      Contained(folders.ReadCloudRecyclePath(CloudPath, OwnerPcID, FilePath), isUpload);
  const std::string requestPath = isDeleted ? recyclePath : copyPath;
  if (requestPath.empty())
    Refuse("Request " + Code + " of " + OwnerPcID +
                          " names a path outside its folder; it acts on nothing (from " +
                          RemoteIp + ")");
  // An unfinished copy is no version of anything: it is looked up and
  // removed (a resumed upload goes on from it), never uploaded to, kept as
  // an edition, sent, packed or previewed.
  const bool isUnfinished = MyPartCopyUtil::getIsPartName(requestPath);
  const std::string readPath = isUnfinished ? std::string() : requestPath;

  if (Code == FileReqFileInfo) {
    if (requestPath.empty())
      return MySocketUtil::SendJsonStr(TcpSocket, NetworkFindKey::IsExistFile, false);
    TNetworkFileAccessFindHandle handle(requestPath);
    handle.SetTcpSocket(&TcpSocket);
    return handle.Update();
  }
  if (Code == FileReqFolderList) {
    // A path outside lists nothing.
    TNetworkFolderAccessFindHandle handle(requestPath, Context.Clock());
    handle.SetTcpSocket(&TcpSocket);
    handle.SetFileEditionHash(&FileEditionHash);
    handle.SetIsDeleted(isDeleted);
    return handle.ReadRequest() && handle.Update();
  }
  if (Code == FileReqSearch) {
    // A path outside searches nothing, and the exchange still ends in
    // step.
    TNetworkFolderSearchAccessHandle handle(requestPath, Context.Clock());
    handle.SetTcpSocket(&TcpSocket);
    handle.SetIsDeleted(isDeleted);
    handle.SetContinueTest([this] { return Context.getIsRun(); });
    return handle.ReadRequest() && handle.Search();
  }
  if (Code == FileReqDeletedList) {
    if (recyclePath.empty())
      return MySocketUtil::SendData(TcpSocket, EmptyList);
    TNetworkFileDeletedListAccessFindHandle handle(recyclePath);
    handle.SetTcpSocket(&TcpSocket);
    return handle.Update();
  }
  if (Code == CloudFileReq::Upload) {
    if (isUnfinished) {
      Refuse("An upload of " + OwnerPcID + " to an unfinished copy's name was refused (from " +
             RemoteIp + ")");
      return false;
    }
    return Upload(requestPath);
  }
  if (Code == CloudFileReq::AddFolder) {
    if (!requestPath.empty())
      OwnerRoot->MakeFolders(requestPath);
    return true;
  }
  if (Code == CloudFileReq::RemoveFile) {
    // The copy, and an upload of it that never ended.
    if (!requestPath.empty()) {
      OwnerRoot->Unlink(requestPath);
      if (!isUnfinished)
        OwnerRoot->Unlink(MyPartCopyUtil::getPartPath(requestPath));
    }
    return MySocketUtil::SendData(TcpSocket, CloudFileReq::Done);
  }
  if (Code == CloudFileReq::RemoveFolder) {
    if (!requestPath.empty())
      Context.AddRemovePath(OwnerFolder, requestPath);
    return MySocketUtil::SendData(TcpSocket, CloudFileReq::Done);
  }
  if (Code == CloudFileReq::RecycleFile || Code == CloudFileReq::RecycleFolder) {
    const auto count = ReadCount(MySocketUtil::RevData(TcpSocket));
    if (!count)
      return false;
    bool isKept = true;
    if (Code == CloudFileReq::RecycleFile && MyPartCopyUtil::getIsPartName(copyPath)) {
      OwnerRoot->Unlink(copyPath);
    } else if (!copyPath.empty() && !recyclePath.empty()) {
      if (Code == CloudFileReq::RecycleFile) {
        TFileRecycleHandle handle;
        handle.SetRoot(*OwnerRoot);
        handle.SetPathInfo(copyPath, recyclePath);
        handle.SetSaveDeletedEdition(*count);
        isKept = handle.Update();
      } else {
        TFolderRecycleHandle handle;
        handle.SetRoot(*OwnerRoot);
        handle.SetPathInfo(copyPath, recyclePath);
        handle.SetKeepEditionCount(*count);
        isKept = handle.Update();
      }
    }
    // A copy that could not become an edition is still in its place: the
    // exchange fails, so that the owner sends nothing over it.
    if (!isKept) {
      MyDayLog::WriteErrorLine("The copy " + copyPath + " of " + OwnerPcID +
                               " could not be kept as an edition; the connection is closed");
      return false;
    }
    return MySocketUtil::SendData(TcpSocket, CloudFileReq::Done);
  }
  if (Code == CloudFileReq::Download)
    return Download(readPath);
  if (Code == CloudFileReq::AddRestoreZip) {
    if (CompressRestoreFileHandle->AddZipFile(readPath, isDeleted, FilePath))
      return true;
    Refuse("The files left out of the restore package of " + OwnerPcID +
           " are over the bound of their list; the connection is closed (from " + RemoteIp + ")");
    return false;
  }
  if (IsPreviewRequest(Code))
    return SendPreview(Code, readPath);
  // An unknown code does nothing.
  return true;
}

bool TCloudFileRequestHandle::SendPreview(const std::string &Code, const std::string &Path) {
  // A path outside the owner's folder has no preview.
  const bool isPath = !Path.empty();
  if (Code == CloudFileReq::PicturePreview)
    return SendPreviewStream(isPath ? MyPictureUtil::getPreviewStream(Path) : std::nullopt);
  if (Code == CloudFileReq::TextPreview)
    return SendPreviewStream(isPath && MyPreviewUtil::getIsTextPreview(Path)
                                 ? MyPreviewUtil::getTextPreview(Path)
                                 : std::nullopt);
  if (Code == CloudFileReq::ExeIcon)
    return SendPreviewStream(isPath ? MyPreviewUtil::getExeIconStream(Path) : std::nullopt);
  std::optional<std::string> text;
  if (isPath) {
    if (Code == CloudFileReq::WordText)
      text = MyPreviewUtil::getWordText(Path);
    else if (Code == CloudFileReq::ExcelText)
      text = MyPreviewUtil::getExcelText(Path);
    else if (Code == CloudFileReq::CompressText)
      text = MyPreviewUtil::getCompressText(Path);
    else if (Code == CloudFileReq::ExeText)
      text = MyPreviewUtil::getExeText(Path);
    else
      text = MyPreviewUtil::getMusicText(Path);
  }
  // Without a text the client reads the end of the connection and shows
  // that there is no preview.
  if (!text)
    return false;
  if (Code == CloudFileReq::WordText)
    return SendWordText(*text);
  return MySocketUtil::SendData(TcpSocket, PreviewOneLineField(*text));
}

bool TCloudFileRequestHandle::SendPreviewStream(const std::optional<std::string> &Stream) {
  if (!MySocketUtil::SendData(TcpSocket, Stream.has_value()))
    return false;
  if (!Stream)
    return true;
  TNetworkSendStreamHandle handle(*Stream, Context.Clock());
  TCloudSendFileOperator sendOperator(Context);
  handle.SetTcpSocket(&TcpSocket);
  handle.SetSendFileOperator(&sendOperator);
  return handle.Update();
}

bool TCloudFileRequestHandle::SendWordText(const std::string &Text) {
  for (const std::string &line : WordTextLines(Text))
    if (!SendWordLine(TcpSocket, line))
      return false;
  return MySocketUtil::SendData(TcpSocket, CloudFileReq::WordTextEnd);
}

bool TCloudFileRequestHandle::ReceiveZip() {
  if (!CheckRequestTrust(CloudFileReq::ReceiveZip))
    return false;
  // The package is read whole into memory, within the receive-stream bound.
  std::string &package = ReceivedPackage.Start();
  TNetworkReceiveStreamHandle receive(&package, Context.Clock());
  TCloudRecieveFileOperator receiveOperator(Context);
  receive.SetTcpSocket(&TcpSocket);
  receive.SetRecieveFileOperator(&receiveOperator);
  if (!receive.Update())
    return false;
  const std::string savePath =
      Contained(Context.Folders().ReadCloudFilePath(CloudPath, OwnerPcID, BackupPath));
  bool isWhole = false;
  if (savePath.empty()) {
    Refuse("A package of " + OwnerPcID +
           " for a folder outside its own was not unpacked (from " + RemoteIp + ")");
  } else {
    // The removals that the owner asked for within the item go first.
    Context.WaitRemoved(savePath, TcpSocket.Setup().Timings.QueuedRemovalWait);
    TUncompressZipStreamHandle unpack(package, Context.Clock());
    unpack.SetSavePath(savePath);
    unpack.SetRoot(OwnerRoot.get());
    unpack.SetTcpSocket(&TcpSocket);
    unpack.SetContinueTest([this] { return Context.getIsRun(); });
    isWhole = unpack.Update();
  }
  // "Unpacked" only when every entry took its place: otherwise the
  // connection ends, and the owner counts the package's files as failed
  // and sends what is missing again. The entries written stay.
  if (!isWhole || !Context.getIsRun())
    return false;
  return !TcpSocket.IsConnected() || MySocketUtil::SendData(TcpSocket, CloudFileReq::ZipUnpacked);
}

bool TCloudFileRequestHandle::Upload(const std::string &Path) {
  // A file that cannot be written here is a failed transfer: the
  // connection goes, so its data is never read as requests.
  if (Path.empty())
    return false;
  // A folder of this name that the owner removed may still be on its way
  // out.
  Context.WaitRemoved(Path, TcpSocket.Setup().Timings.QueuedRemovalWait);
  const bool isIos = MyNetPcInfoReadUtil::ReadIsIos(Context.NetPcInfo(), OwnerPcID);
  TNetworkReceiveCloudFileHandle handle(*OwnerRoot, Path, isIos, Context.Clock());
  TCloudRecieveFileOperator receiveOperator(Context);
  handle.SetTcpSocket(&TcpSocket);
  handle.SetRecieveFileOperator(&receiveOperator);
  return handle.Update();
}

bool TCloudFileRequestHandle::Download(const std::string &Path) {
  const std::string position = MySocketUtil::RevJsonStr(TcpSocket);
  const std::string isZip = MySocketUtil::RevJsonStr(TcpSocket);
  if (position.empty() || isZip.empty() || Path.empty())
    return false;
  int64_t pos = 0;
  const auto [end, error] = std::from_chars(position.data(), position.data() + position.size(), pos);
  if (error != std::errc() || end != position.data() + position.size() || pos < 0)
    return false;
  TNetworkSendFileHandle handle(Path, Context.Clock());
  TCloudSendFileOperator sendOperator(Context);
  handle.SetRoot(OwnerRoot.get());
  handle.SetTcpSocket(&TcpSocket);
  handle.SetSendFileOperator(&sendOperator);
  handle.SetReadStreamPos(pos);
  handle.SetIsZip(MyBoolean::ReadBool(isZip, false));
  return handle.Update();
}

bool TCloudFileRequestHandle::SendRestoreZip() {
  const std::string stream = CompressRestoreFileHandle->getZipStream();
  TNetworkSendStreamHandle handle(stream, Context.Clock());
  TCloudSendFileOperator sendOperator(Context);
  handle.SetTcpSocket(&TcpSocket);
  handle.SetSendFileOperator(&sendOperator);
  if (!handle.Update())
    return false;
  Context.AddRestorePackageSent();
  // The client answers once it has unpacked the package, with keep-alive
  // lines meanwhile.
  std::string line;
  do
    line = MySocketUtil::RevData(TcpSocket);
  while (line == KeepAlive);
  return !line.empty();
}

} // namespace vm
