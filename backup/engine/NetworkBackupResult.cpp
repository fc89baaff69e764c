/*
 * Applies the results of a backup compare to a storage computer, either on the job's main
 * connection or through extra sender threads. The worker passes each result to the file handler,
 * which holds it back, packs it, offers it to an idle sender or applies it itself; senders use the
 * same result handle, each on its own socket. Flags under a lock decide who owns a pending result,
 * and a shared signal tells the worker when a sender changes state. Parameters must be set before
 * anything is handled, and the completing step must come last, since it sends held removals and
 * the unfinished package.
 */
#include "backup/engine/NetworkBackupResult.h"

#include "backup/engine/BackupFileConnect.h"
#include "backup/engine/CloudFileRequest.h"
#include "backup/engine/NetworkSendHandle.h"
#include "backup/model/MyBackupEventInfo.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyFileUtil.h"
#include "network/HeartBeat.h"
#include "network/MySocketUtil.h"

namespace vm {

void TNetworkBackupResultHandle::SetParams(const TBackupParamsData &Params) {
  TBackupResultHandler::SetParams(Params);
  NetworkParams = &static_cast<const TNetworkBackupParamsData &>(Params);
}

// On the main connection the disconnect makes the job's cancel test end the job; on an extra
// sender's connection, SendScanResult notices it and retires that sender.
void TNetworkBackupResultHandle::Failed(const std::string &Message) {
  TBackupResultHandler::Failed(Message);
  if (TcpSocket)
    TcpSocket->Disconnect();
}

bool TNetworkBackupResultHandle::FileAddHandle() {
  TNetworkSendFileHandle send(SourceFilePath, NetworkParams->Clock);
  TBackupSendFileOperator sendOperator;
  sendOperator.SetParams(*NetworkParams);
  send.SetTcpSocket(TcpSocket);
  send.SetEncryptInfo(IsEncrypted, Params->CipherKey);
  send.SetSendFileOperator(&sendOperator);
  // A file that cannot be read is left out before the storage computer is
  // asked to take it: a refused transfer would end the connection, and
  // with it every file still to go on it.
  if (!send.OpenSource()) {
    sendOperator.ReadFileError();
    Params->Progress->AddFailedFile(SourceFilePath);
    return false;
  }
  // With encryption the copy is named by the source path plus ExtPassword, while the progress
  // records below keep the plain source path.
  const std::string path = IsEncrypted ? SourceFilePath + ExtPassword : SourceFilePath;
  // The chain stops at the first line that cannot be sent. The storage computer may then hold half
  // a request, so the else branch below drops the connection instead of starting the transfer.
  bool ok = MySocketUtil::SendJsonStr(*TcpSocket, CloudFileKey::CloudReqType, "Json") &&
            MySocketUtil::SendJsonStr(*TcpSocket, CloudFileKey::FileReq, CloudFileReq::Upload) &&
            MySocketUtil::SendJsonStr(*TcpSocket, CloudFileKey::FilePath, path,
                                      TWireTextKind::Name) &&
            MySocketUtil::SendJsonStr(*TcpSocket, CloudFileKey::IsDeleted, false);
  TDateTime fileTime;
  if (ok) {
    ok = send.Update();
    fileTime = send.getTransferTime();
  } else {
    TcpSocket->Disconnect();
  }
  if (ok)
    Params->Progress->AddCompletedFile(SourceFilePath, fileTime);
  else
    Params->Progress->AddFailedFile(SourceFilePath);
  return ok;
}

// The transfer counts the package's bytes as they go, so only the difference is added afterwards:
// files of 1000 bytes in a package of 400 add 600 more. That correction depends on the sending
// alone, not on the unpack answer.
bool TNetworkBackupResultHandle::ZipAddHandle() {
  auto &package = static_cast<TScanResultAddZipInfo &>(*ScanResultInfo);
  bool isSent = MySocketUtil::SendData(*TcpSocket, CloudFileReq::ReceiveZip);
  if (isSent) {
    TNetworkSendStreamHandle send(package.ZipStream, NetworkParams->Clock);
    TBackupSendFileOperator sendOperator;
    sendOperator.SetParams(*NetworkParams);
    send.SetTcpSocket(TcpSocket);
    send.SetSendFileOperator(&sendOperator);
    isSent = send.Update();
  }
  bool isUnpacked = false;
  if (isSent) {
    // Keep-alive lines come while the storage computer unpacks.
    const std::string answer = HeartBeatReceiver::CheckReceive(*TcpSocket);
    isUnpacked = answer == CloudFileReq::ZipUnpacked;
    if (!isUnpacked)
      Params->Reporter->Trace("Package Not Unpacked", answer);
  }
  if (!isUnpacked)
    TcpSocket->Disconnect();
  // This has to run before the stream is emptied below, because the entry names are read out of
  // the package itself.
  AddZipLog(*Params, package, isUnpacked);
  // The progress counts the files' own sizes, not the package's.
  if (isSent)
    Params->Progress->AddCompletedSpace(package.TotalSize -
                                        static_cast<int64_t>(package.ZipStream.size()));
  // Swapping with an empty string releases the buffer, which matters because the package object
  // itself stays in the handler's list until the handler goes.
  std::string().swap(package.ZipStream);
  return isUnpacked;
}

void AddZipLog(const TBackupParamsData &Params, const TScanResultAddZipInfo &Package,
               bool IsCompleted) {
  for (const auto &name : MyZipUtil::getPathList(Package.ZipStream)) {
    const std::string source = getPackageSourcePath(Params, name);
    if (IsCompleted)
      Params.Progress->AddCompletedFile(source, MyFileInfo::getFileLastWriteTime(source));
    else
      Params.Progress->AddFailedFile(source);
  }
}

// No answer is awaited, so true means only that the request was sent. A failure marks the backup
// as left out, as there is no file to record.
bool TNetworkBackupResultHandle::FolderAddHandle() {
  if (NetworkBackupRequestUtil::SendRequest(*TcpSocket, CloudFileReq::AddFolder, SourceFilePath))
    return true;
  Params->Progress->SetIsLeftOut();
  return false;
}

bool TNetworkBackupResultHandle::RemoveRequest(const char *Code) {
  return NetworkBackupRequestUtil::SendRequest(*TcpSocket, Code, SourceFilePath) &&
         NetworkBackupRequestUtil::WaitReply(*TcpSocket);
}

// The number of editions to keep follows the path as a line of its own and must go out before the
// reply is awaited.
bool TNetworkBackupResultHandle::RecycleRequest(const char *Code) {
  return NetworkBackupRequestUtil::SendRequest(*TcpSocket, Code, SourceFilePath) &&
         MySocketUtil::SendData(*TcpSocket, KeedEditionCount) &&
         NetworkBackupRequestUtil::WaitReply(*TcpSocket);
}

bool TNetworkBackupResultHandle::FileRemoveHandle() {
  return RemoveRequest(CloudFileReq::RemoveFile);
}

bool TNetworkBackupResultHandle::FolderRemoveHandle() {
  return RemoveRequest(CloudFileReq::RemoveFolder);
}

bool TNetworkBackupResultHandle::FileRecycleHandle() {
  return RecycleRequest(CloudFileReq::RecycleFile);
}

bool TNetworkBackupResultHandle::FolderRecycleHandle() {
  return RecycleRequest(CloudFileReq::RecycleFolder);
}

// ---------------------------------------------------------------------------

void TBackupSenderSignal::Notify() {
  {
    // The count changes under the lock so that a waiter cannot miss it between testing the count
    // and going to sleep.
    std::lock_guard guard(Lock);
    ++Count;
  }
  Changed.notify_all();
}

void TBackupSenderSignal::WaitFor(TTcpSocket::TDuration Wait) {
  std::unique_lock lock(Lock);
  // Only a Notify after this point ends the wait: with 4 seen, a wakeup that still finds 4 goes
  // back to sleep and 5 returns. An earlier Notify is not remembered, so callers test their
  // condition first and keep the wait short.
  const uint64_t seen = Count;
  Changed.wait_for(lock, Wait, [&] { return Count != seen; });
}

// ---------------------------------------------------------------------------

TBackupFileThread::TBackupFileThread(const TNetworkBackupParamsData &Params,
                                     std::unique_ptr<TTcpSocket> TcpSocket,
                                     TBackupSenderSignal &Signal)
    : TDebugThread("TBackupFileThread"), Params(Params), TcpSocket(std::move(TcpSocket)),
      Signal(Signal) {}

// The thread has to end here, while the socket, locks and flags it uses still exist; they are
// destroyed before the base class destructor runs.
TBackupFileThread::~TBackupFileThread() { Stop(); }

bool TBackupFileThread::AddScanResultInfo(TScanResultInfo *Result) {
  {
    // Testing and handing over share one lock with EndSender. A result is therefore either refused
    // here or found there as pending, and cannot be left in a sender that has ended.
    std::lock_guard guard(ResultLock);
    if (IsEnded || IsRun.load() || IsLostConn.load())
      return false;
    ScanResultInfo = Result;
    IsRun.store(true);
  }
  Wake();
  return true;
}

void TBackupFileThread::DisconnectForTest() {
  // Execute moves the socket out under the same lock when it ends, so the pointer may already be
  // null.
  std::lock_guard guard(SocketLock);
  if (TcpSocket)
    TcpSocket->Disconnect();
}

TScanResultInfo *TBackupFileThread::WaitScanResult() {
  const TClock &clock = Params.Clock;
  auto heartBeat = clock.getMonotonic();
  const auto poll = TcpSocket->Setup().Timings.ExtraSenderPoll;
  while (true) {
    {
      std::lock_guard guard(ResultLock);
      if (ScanResultInfo)
        return std::exchange(ScanResultInfo, nullptr);
    }
    // A waiting result is taken before this test, so one handed over just before a stop is still
    // returned to Execute.
    if (Terminated() || (Params.BackupCancelReader && !Params.BackupCancelReader->getIsRun()))
      return nullptr;
    WaitWake(poll);
    // Keep-alives go out only while the sender is idle. The interval starts anew with each call,
    // and a line can be late by up to one poll.
    if (clock.getMonotonic() - heartBeat >= HeartBeatReceiver::SendInterval) {
      heartBeat = clock.getMonotonic();
      if (!MySocketUtil::SendData(*TcpSocket, HeartBeatReceiver::HeartBeatLine)) {
        TcpSocket->Disconnect();
        IsLostConn.store(true);
        return nullptr;
      }
    }
  }
}

// The outcome is not returned, since the handle records it in the progress. A file that merely
// could not be read leaves the connection up, and the sender goes on to the next result.
void TBackupFileThread::SendScanResult(TScanResultInfo *Result) {
  TNetworkBackupResultHandle handle;
  handle.SetParams(Params);
  handle.SetTcpSocket(TcpSocket.get());
  handle.SetScanResultInfo(Result);
  handle.Update();
  if (!TcpSocket->IsConnected())
    IsLostConn.store(true);
}

void TBackupFileThread::EndSender() {
  TScanResultInfo *pending = nullptr;
  {
    std::lock_guard guard(ResultLock);
    IsEnded = true;
    // This is set on an ordinary end too, so the worker neither offers this sender more work nor
    // waits for it.
    IsLostConn.store(true);
    pending = std::exchange(ScanResultInfo, nullptr);
  }
  // A package stands for many files, so each entry is recorded as failed; another pending result
  // is recorded by its own path. With nothing pending the cast gives null and both branches are
  // skipped.
  if (auto *package = dynamic_cast<TScanResultAddZipInfo *>(pending))
    AddZipLog(Params, *package, false);
  else if (pending)
    Params.Progress->AddFailedFile(pending->SourceFilePath);
  Signal.Notify();
}

void TBackupFileThread::Execute() {
  while (!Terminated() && !IsLostConn.load()) {
    TScanResultInfo *result = WaitScanResult();
    if (!result)
      break;
    SendScanResult(result);
    // A lost sender stays marked as running, which is why the worker's busy test looks at both
    // flags.
    if (!IsLostConn.load())
      IsRun.store(false);
    Signal.Notify();
  }
  EndSender();
  // The socket is taken out under the lock but handed back outside it. Without a connect handler
  // it is closed when this local goes out of scope.
  std::unique_ptr<TTcpSocket> socket;
  {
    std::lock_guard guard(SocketLock);
    socket = std::move(TcpSocket);
  }
  if (Params.ConnectHandler)
    Params.ConnectHandler->AddLastConn(Params.DesItemID, std::move(socket));
}

// ---------------------------------------------------------------------------

TNetworkBackupFileHandle::~TNetworkBackupFileHandle() { BackupFileThreadList.clear(); }

void TNetworkBackupFileHandle::SetParams(const TBackupParamsData &Params) {
  TFileBackupHandler::SetParams(Params);
  NetworkParams = &static_cast<const TNetworkBackupParamsData &>(Params);
  DesPcID = NetworkDesItemUtil::getPcID(DesItemID);
  IsMac = TNetPcInfoReader::Current().ReadIsMac(DesPcID);
}

// Null covers a missing handler, a failed connection and a refused access answer; a refused socket
// is destroyed on return.
std::unique_ptr<TTcpSocket> TNetworkBackupFileHandle::getNewConn() {
  if (!NetworkParams->ConnectHandler)
    return nullptr;
  auto socket =
      NetworkParams->ConnectHandler->getBackupPcConn(DesItemID, SourcePath, TBackupConnKind::Backup);
  if (!socket || MySocketUtil::RevJsonStr(*socket) != CloudAccessResult::OK)
    return nullptr;
  return socket;
}

void TNetworkBackupFileHandle::IniHandle() {
  // A Mac storage computer gets every result on the main connection.
  if (IsFile || IsMac || !TNetPcInfoReader::Current().ReadIsLanPc(DesPcID))
    return;
  // A connection that cannot be had is skipped, so the job may run with fewer senders. With none,
  // uploads go on the main connection.
  for (int i = 0; i < ExtraSenderCount; ++i) {
    auto socket = getNewConn();
    if (!socket)
      continue;
    BackupFileThreadList.push_back(
        std::make_unique<TBackupFileThread>(*NetworkParams, std::move(socket), Signal));
    BackupFileThreadList.back()->Start();
  }
}

bool TNetworkBackupFileHandle::ResultHandle(TScanResultInfo *Result) {
  TNetworkBackupResultHandle handle;
  handle.SetParams(*Params);
  handle.SetTcpSocket(NetworkParams->TcpSocket);
  handle.SetScanResultInfo(Result);
  return handle.Update();
}

// The result is not copied, so it must outlive the sender's work on it. When every sender refuses,
// the worker is occupied until its own upload ends.
void TNetworkBackupFileHandle::AddToFreeThread(TScanResultInfo *Result) {
  for (auto &sender : BackupFileThreadList)
    if (sender->AddScanResultInfo(Result))
      return;
  ResultHandle(Result);
}

void TNetworkBackupFileHandle::SendPackage(std::unique_ptr<TScanResultInfo> Package) {
  // Growing the list moves the owning pointers, not the packages, so addresses already given to
  // senders stay valid.
  Packages.push_back(std::move(Package));
  AddToFreeThread(Packages.back().get());
}

void TNetworkBackupFileHandle::Handle(TScanResultInfo *Result) {
  TFileBackupHandler::Handle(Result);
  NetworkParams->CheckHeartBeat();
  const bool isAdd = dynamic_cast<TScanResultAddFileInfo *>(Result) != nullptr;
  if (HoldRemove(*Result) || SkipBlockedAdd(*Result))
    return;
  if (!IsMac && !IsFile) {
    // There are three outcomes: a package is ready and is sent, the result was packed and waits
    // for a later package, or it was not packed and goes on below by itself.
    auto package = BackupPackageHandler->AddZipFile(Result);
    if (package) {
      SendPackage(std::move(package));
      return;
    }
    if (BackupPackageHandler->ReadIsPacked())
      return;
  }
  const bool isUpload = isAdd || dynamic_cast<TScanResultAddZipInfo *>(Result) != nullptr;
  if (isUpload && !IsMac) {
    AddToFreeThread(Result);
    return;
  }
  // Only results applied here by the worker have their outcome noted, because an upload given to a
  // sender finishes later.
  NoteApplied(*Result, ResultHandle(Result));
}

void TNetworkBackupFileHandle::ApplyHeld(TScanResultInfo *Result) {
  NoteApplied(*Result, ResultHandle(Result));
}

void TNetworkBackupFileHandle::CompletedHandle() {
  ApplyHeldRemove();
  if (!IsMac)
    if (auto last = BackupPackageHandler->getLastSendFile())
      SendPackage(std::move(last));
  const auto poll = NetworkParams->TcpSocket->Setup().Timings.ExtraSenderPoll;
  // A sender that lost its connection during an upload still counts as running, so without the
  // second test the loop would wait for it until the job is cancelled.
  auto isBusy = [this] {
    for (const auto &sender : BackupFileThreadList)
      if (sender->getIsRun() && !sender->getIsLostConn())
        return true;
    return false;
  };
  while ((!Params->BackupCancelReader || Params->BackupCancelReader->getIsRun()) && isBusy()) {
    // The wait is bounded so that the cancel test and the main connection's keep-alive go on
    // during a long upload. A signal raised just before the wait costs at most one poll.
    Signal.WaitFor(poll);
    NetworkParams->CheckHeartBeat();
  }
}

} // namespace vm
