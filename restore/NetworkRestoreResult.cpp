/*
 * Brings files of a copy on another computer into the save folder, over the job's main connection
 * and, for folder jobs, extra ones. Handle sorts the scan results: small files are gathered into
 * packages, other files go to an idle extra connection, and the rest is done at once on the main
 * connection. A single file is requested, received into its sibling and renamed over the target,
 * while an operator turns the events of the transfer into progress, errors and resume marks.
 * LastCompleted drains the threads and packages, then asks singly for what they left unwritten.
 * SetParams must come before the other calls of a step, because it makes the main connection's
 * package batch.
 */
#include "restore/NetworkRestoreResult.h"

#include "backup/engine/CloudFileRequest.h"
#include "backup/engine/NetworkFolderFind.h"
#include "backup/engine/RecycleHandle.h"
#include "backup/engine/TransferBatch.h"
#include "foundation/MyFilePath.h"
#include "network/MySocketUtil.h"
#include "restore/NetworkRestorePipeline.h"
#include "restore/RestoreDownApi.h"
#include "restore/RestoreDownThread.h"
#include "restore/RestoreRunner.h"
#include "restore/RestoreZipBatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

// The cast is unchecked, so the params must be those of a network job; any other kind would be
// undefined behaviour.
TNetworkRestoreParamsData &NetworkParamsOf(TRestoreParamsData &Params) {
  return static_cast<TNetworkRestoreParamsData &>(Params);
}

// The folder of a path below the save folder.
std::string FolderOf(const std::string &Path) {
  // "a/b/c.txt" gives "a/b"; a bare name such as "c.txt" gives an empty path.
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash);
}

} // namespace

// ---- reports -----------------------------------------------------------------

bool TRestoreRecieveFileOperator::ReadIsNextReceive() {
  return TReceiveFileOperator::ReadIsNextReceive() && RestoreProgressUtil::ReadIsJobRun(Params);
}

void TRestoreRecieveFileOperator::AddSpeedSpace(int64_t Bytes) {
  if (Params.TransferSpeeds)
    Params.TransferSpeeds->AddDownload(Bytes);
  TSpeedReader *speed = Params.SpeedReader;
  // The sink above has counted the bytes even when there is no meter. Display and limit are
  // touched only when AddCompleted answers true, not for every block received.
  if (!speed || !speed->AddCompleted(Bytes))
    return;
  RestoreDownAppApi::SetSpeed(Params.Ops, Params.Key, speed->ReadLastSpeed());
  // A limit changed meanwhile takes effect within a second.
  speed->SetLimitInfo(RestoreSpeedInfoReadUtil::getIsLimit(Params.Ops.Model),
                      RestoreSpeedInfoReadUtil::getLimitSpeed(Params.Ops.Model));
}

void TRestoreRecieveFileOperator::RefreshCompletedSpace() {
  RestoreProgressUtil::AddCompletedSpace(Params, ReadLastCompletedSpace());
}

// Size and time go into the mark along with the path, because a later run compares both with the
// holding computer's file before it continues the sibling.
void TRestoreRecieveFileOperator::MarkContinusSend() {
  RestoreProgressUtil::MarkContinus(Params, RestoreFilePath, ReadFileSize(), ReadFileTime());
}

void TRestoreRecieveFileOperator::RevFileLackSpaceHandle() {
  Params.SetFileFailed();
  RestoreDownAppApi::SetIsLackSpace(Params.Ops, Params.Key, true);
}

TRestoreDownErrorAddParams TRestoreRecieveFileOperator::ErrorParams() const {
  return {Params.Key, RestoreFilePath, ReadFileSize(), ReadFilePos(), ""};
}

void TRestoreRecieveFileOperator::ReadFileError() {
  RestoreFileErrorUtil::ReadFileError(Params, RestoreFilePath, ReadFileSize(), ReadFilePos());
}

void TRestoreRecieveFileOperator::WriteFileError() {
  RestoreFileErrorUtil::WriteFileError(Params, RestoreFilePath, ReadFileSize(), ReadFilePos());
}

void TRestoreRecieveFileOperator::TransferFileError() {
  Params.SetFileFailed();
  RestoreDownErrorApi::ReceiveFileError(Params.Ops, ErrorParams());
  RestoreDownAppApi::SetIsLostConn(Params.Ops, Params.Key, true);
}

void TRestoreRecieveFileOperator::LostConnectError() {
  Params.SetFileFailed();
  RestoreDownErrorApi::LostConnectFileError(Params.Ops, ErrorParams());
  RestoreDownAppApi::SetIsLostConn(Params.Ops, Params.Key, true);
}

// ---- the receiving end ---------------------------------------------------------

bool TRestoreReceiveFileHandle::getIsEnoughSpace() {
  if (!Root.MakeFolders(FolderOf(ReceiveFilePath)))
    return false;
  // Only the missing part has to fit: a file of 10 MB continued at 4 MB needs 6 MB. A negative
  // free size does not hold the transfer up.
  const int64_t free = Root.getFreeSize();
  return free < 0 || free >= WriteStreamSize - WriteStreamPos;
}

// Continuing at 262144 with a sibling of 300000 bytes cuts it to 262144 and then seeks there,
// since ftruncate does not move the offset and writing would otherwise start at 0. A sibling of
// 200000 bytes is refused. Opening for a position above 0 does not ask for a file to be created,
// so a sibling that has vanished makes this fail.
bool TRestoreReceiveFileHandle::CreateWriteStream() {
  TUniqueFd fd = WriteStreamPos > 0 ? Root.OpenFile(ReceiveFilePath, O_WRONLY)
                                    : Root.CreateFile(ReceiveFilePath, 0600);
  struct stat info {};
  if (!fd.IsValid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  // A sibling shorter than the position would leave a hole of zeros.
  if (WriteStreamPos > 0 &&
      (info.st_size < WriteStreamPos || ::ftruncate(fd.Get(), WriteStreamPos) != 0 ||
       ::lseek(fd.Get(), WriteStreamPos, SEEK_SET) != WriteStreamPos))
    return false;
  // Kept for the rename, which is given this inode along with the name and so can be tied to the
  // very file opened here.
  WriteInode = info.st_ino;
  // Release passes the descriptor on to the stream; on the early returns above, the TUniqueFd
  // still owns and closes it.
  WriteStream = std::make_unique<TFileTransferTarget>(fd.Release());
  return true;
}

// The data must reach the disk before the caller renames the sibling, or a crash could leave the
// target's name on a file with missing contents. A failed flush therefore counts as a failed
// receive, and the base's completion step is not run.
bool TRestoreReceiveFileHandle::RevCompletedHandle() {
  const auto *target = dynamic_cast<const TFileTransferTarget *>(WriteStream.get());
  if (!target || ::fdatasync(target->getFd()) != 0)
    return false;
  return TNetworkReceiveFileHandle::RevCompletedHandle();
}

// ---- one file ----------------------------------------------------------------

bool TNetworkRestoreFileReceive::SendRequest() {
  using U = MySocketUtil;
  namespace Key = CloudFileKey;
  // The chain stops at the first send that fails, so false can mean that the holding computer has
  // received part of a request.
  return U::SendJsonStr(TcpSocket, Key::CloudReqType, "Json") &&
         U::SendJsonStr(TcpSocket, Key::FileReq, CloudFileReq::Download) &&
         U::SendJsonStr(TcpSocket, Key::FilePath, RestoreFilePath, TWireTextKind::Name) &&
         U::SendJsonStr(TcpSocket, Key::IsDeleted, Params.IsDeleted) &&
         U::SendJsonStr(TcpSocket, Key::FilePosition, Position) &&
         U::SendJsonStr(TcpSocket, Key::IsZipFile, true);
}

bool TNetworkRestoreFileReceive::Update() {
  if (!Params.SaveRoot) {
    RestoreFileErrorUtil::WriteFileError(Params, RestoreFilePath, 0, 0);
    return false;
  }
  const TRootedFolder &root = *Params.SaveRoot;
  const std::string part = MyPartCopyUtil::getPartPath(SaveFilePath);
  // A folder on the way that cannot be made beneath the save folder (a
  // link planted there) is refused before the file is asked for.
  if (!root.MakeFolders(FolderOf(part))) {
    RestoreFileErrorUtil::WriteFileError(Params, RestoreFilePath, 0, 0);
    return false;
  }
  // A continued file has its mark already.
  const bool isMarkedFirst =
      Position == 0 &&
      RestoreLargeFileMarkUtil::MarkLargeFile(Params, RestoreFilePath, FileSize, FileTime);
  TRestoreRecieveFileOperator op(Params, RestoreFilePath);
  if (!SendRequest()) {
    // After a partly sent request the two ends no longer agree on what comes next, so the
    // connection is closed and not used for another file.
    TcpSocket.Disconnect();
    op.LostConnectError();
    return false;
  }
  // Declared after op, which it points to, so it is destroyed first.
  TRestoreReceiveFileHandle receive(root, part, Params.Clock);
  receive.SetTcpSocket(&TcpSocket);
  receive.SetDecryptInfo(Params.IsEncrypt, Params.CipherKey);
  receive.SetRecieveFileOperator(&op);
  // Returning before the rename leaves the old target untouched, and a mark made above stays for
  // the next run.
  if (!receive.Update())
    return false;
  // Whole, flushed and timed; only now does it take the old file's place.
  if (!root.RenameWritten(part, receive.ReadWriteInode(), SaveFilePath, false)) {
    RestoreFileErrorUtil::WriteFileError(Params, RestoreFilePath, receive.getTransferSize(),
                                         receive.getTransferSize());
    root.Unlink(part);
    return false;
  }
  // Only a mark made by this call is removed here; one that existed before a continued file is
  // left to the caller.
  if (isMarkedFirst)
    RestoreDownContinusApi::RemoveItem(Params.Ops, Params.Key, RestoreFilePath);
  return true;
}

// ---- results -----------------------------------------------------------------

void TNetworkRestoreResultHandle::AddFileHandle() {
  const auto &add = static_cast<const TScanResultAddFileInfo &>(*ScanResultInfo);
  const std::optional<std::string> target =
      RestoreSavePathUtil::getSaveFilePathOfCopy(*Params, SourceFilePath);
  if (!target || !TcpSocket) {
    // Nothing has been asked for yet, so the row carries the listed size and position 0.
    RestoreFileErrorUtil::WriteFileError(*Params, SourceFilePath, add.FileSize, 0);
    return;
  }
  TNetworkRestoreFileReceive receive(NetworkParamsOf(*Params), *TcpSocket, SourceFilePath,
                                     *target);
  receive.SetFileInfo(add.FileSize, add.FileTime);
  receive.Update();
}

// ---- resume ------------------------------------------------------------------

bool TNetworkRestoreContinuesHandler::ReadSourceIsChange() {
  TNetworkFileFindHandle find;
  find.SetTcpSocket(&NetworkParamsOf(*Params).TcpSocket);
  find.SetFilePath(FilePath);
  find.SetIsDeleted(Params->IsDeleted);
  if (!find.Update())
    return false; // the copy from the position then fails, and the mark stays
  // A file that is gone, or has another size or time, counts as changed: continuing would join the
  // start of one version to the end of another.
  return !find.getIsExist() || find.getFileSize() != FileSize ||
         !MyDatetime::Equals(find.getFileTime(), FileTime);
}

// The position is rounded down to a piece boundary: if a piece had 100 bytes, 250 would become 200
// and the last 50 bytes would be fetched again. A position inside the first piece becomes 0, which
// starts a new sibling.
bool TNetworkRestoreContinuesHandler::FileCopy() {
  TNetworkRestoreParamsData &params = NetworkParamsOf(*Params);
  TNetworkRestoreFileReceive receive(params, params.TcpSocket, FilePath, SaveFilePath);
  // The end of a sibling cut off mid-piece is not trusted.
  receive.SetPosition(Position - Position % TransferSize::PieceSize);
  return receive.Update();
}

// ---- one restore step --------------------------------------------------------

TNetworkFileRestoreHandler::TNetworkFileRestoreHandler()
    : Idle(std::make_unique<TRestoreDownIdleSignal>()) {}

// The params must still be alive here. The threads were given the idle signal, so they have to go
// before it; the clear below and the member order both see to that.
TNetworkFileRestoreHandler::~TNetworkFileRestoreHandler() {
  for (auto &thread : ShareDownThreadList) {
    std::unique_ptr<TTcpSocket> socket = thread->TakeSocket();
    TRestoreDownConnSource *source = NetworkParamsOf(*Params).ConnSource;
    // A lost one is closed there.
    if (source)
      source->AddLastConn(Params->Key.RestoreFrom, std::move(socket));
  }
  ShareDownThreadList.clear();
}

// The batch's callback refers to the params object itself, which must outlive this handler.
void TNetworkFileRestoreHandler::SetParams(TRestoreParamsData &Params) {
  TFileRestoreHandler::SetParams(Params);
  TNetworkRestoreParamsData &params = NetworkParamsOf(Params);
  ZipBatch = std::make_unique<TRestoreZipBatch>(params, params.TcpSocket,
                                                [&params] { params.CheckHeartBeat(); });
}

// With no extra connections the list stays empty, and Handle and AddSmallFile fall back to the
// main connection. List order matters: the first thread is kept for packages.
void TNetworkFileRestoreHandler::IniHandle() {
  TNetworkRestoreParamsData &params = NetworkParamsOf(*Params);
  if (Params->IsFile || !params.ConnSource)
    return;
  const TRestoreKeyItemInfo &key = Params->Key;
  for (auto &socket :
       params.ConnSource->getExtraConns(key.RestorePath, key.OwnerPcID, key.RestoreFrom))
    ShareDownThreadList.push_back(
        std::make_unique<TRestoreDownThread>(params, std::move(socket), *Idle));
}

// This also makes the target's folder, so it exists before a package with the file is asked for.
bool TNetworkFileRestoreHandler::IsTargetFolderReady(const std::string &CopyPath) const {
  const std::optional<std::string> target =
      RestoreSavePathUtil::getSaveFilePathOfCopy(*Params, CopyPath);
  return target && Params->SaveRoot && Params->SaveRoot->MakeFolders(FolderOf(*target));
}

// In a folder job a 4 KiB file joins a package, and a 5 MB file goes to an idle thread or else the
// main connection. A small file whose folder is not ready takes the second path too. Results that
// are not files to add are applied here directly.
void TNetworkFileRestoreHandler::Handle(TScanResultInfo &Result) {
  const auto *file = dynamic_cast<const TScanResultAddFileInfo *>(&Result);
  if (file && !Params->IsFile && TRestoreZipBatch::getIsZipFile(file->FileSize) &&
      IsTargetFolderReady(file->SourceFilePath))
    AddSmallFile(*file);
  else if (TRestoreDownThread *thread = file ? IdleFileThread() : nullptr)
    thread->AddScanResultInfo(Result);
  else
    ApplyResult(Result);
  Params->CheckHeartBeat();
}

// The wait is cut into slices of 100 ms so that the keep-alive and the cancel test get their turn
// even without a signal. It may return with the thread still busy, so callers test getIsRun again.
void TNetworkFileRestoreHandler::WaitIdle(TRestoreDownThread &Thread) {
  while (Thread.getIsRun() && !Thread.getIsLostConn() && Params->RestoreCancelReader->getIsRun()) {
    Idle->WaitFor(std::chrono::milliseconds(100));
    Params->CheckHeartBeat();
  }
}

TRestoreDownThread *TNetworkFileRestoreHandler::WaitZipThread() {
  if (ShareDownThreadList.empty())
    return nullptr;
  TRestoreDownThread &thread = *ShareDownThreadList.front();
  WaitIdle(thread);
  // Still busy here means that the job was stopped.
  return thread.getIsRun() || thread.getIsLostConn() ? nullptr : &thread;
}

TRestoreDownThread *TNetworkFileRestoreHandler::IdleFileThread() {
  // Starts at 1 to leave out the package thread, so a single extra connection never takes files
  // this way. It does not wait, since the main connection can do the work.
  for (size_t i = 1; i < ShareDownThreadList.size(); ++i) {
    TRestoreDownThread &thread = *ShareDownThreadList[i];
    if (!thread.getIsRun() && !thread.getIsLostConn())
      return &thread;
  }
  return nullptr;
}

void TNetworkFileRestoreHandler::AddSmallFile(const TScanResultAddFileInfo &File) {
  if (TRestoreDownThread *thread = WaitZipThread()) {
    bool isFull = false;
    {
      // The batch belongs to the thread and is filled from here, so it is touched under the
      // thread's lock; the fetch is queued after the lock is released.
      std::lock_guard guard(thread->getSocketLock());
      isFull = thread->ZipBatch().AddFile(File.SourceFilePath, File.FileSize) &&
               thread->ZipBatch().IsFull();
    }
    if (isFull)
      thread->AddZipFetch();
    return;
  }
  // A lost connection ends the step at the next result.
  if (ZipBatch->AddFile(File.SourceFilePath, File.FileSize) && ZipBatch->IsFull())
    ZipBatch->Fetch();
}

// The first loop starts the closing work on every idle thread, and the second waits and collects,
// so the threads finish side by side. A thread still busy after a stop is passed over in both, as
// its list may still be changing.
void TNetworkFileRestoreHandler::LastCompleted() {
  std::vector<std::pair<std::string, int64_t>> unwritten;
  for (auto &thread : ShareDownThreadList) {
    WaitIdle(*thread);
    // One still busy when the job stopped is left to its work.
    if (thread->getIsRun())
      continue;
    thread->AddTakeUnwritten();
  }
  for (auto &thread : ShareDownThreadList) {
    WaitIdle(*thread);
    if (thread->getIsRun())
      continue;
    for (auto &file : thread->ReadUnwritten())
      unwritten.push_back(std::move(file));
  }
  for (auto &file : ZipBatch->TakeUnwritten())
    unwritten.push_back(std::move(file));
  // These go to ApplyResult and not to Handle, which would put the small ones into a package
  // again. Only path and size are known by now, so the time is left at its default.
  for (auto &[path, size] : unwritten) {
    TScanResultAddFileInfo single(path, size, TDateTime());
    ApplyResult(single);
    Params->CheckHeartBeat();
  }
}

void TNetworkFileRestoreHandler::ApplyResult(TScanResultInfo &Result) {
  TNetworkRestoreResultHandle handler;
  handler.SetParams(*Params);
  handler.SetTcpSocket(&NetworkParamsOf(*Params).TcpSocket);
  handler.SetScanResultInfo(Result);
  handler.Update();
}

} // namespace vm
