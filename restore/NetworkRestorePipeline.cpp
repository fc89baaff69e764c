/*
 * Restores a job over a TCP connection to the computer that holds the copy. The start handle reads
 * the job's parameters, ties the cancel test and speed limit to the socket, and hands a network
 * operator to the shared restore process. That operator reads the availability answer, lists
 * remote files and creates the handlers that compare, resume and transfer. They all share one
 * socket through the parameters, so requests and answers must keep their order on it. A refused or
 * failed exchange drops the connection or stops the compare.
 */
#include "restore/NetworkRestorePipeline.h"

#include "backup/engine/CloudFileRequest.h"
#include "backup/engine/NetworkFolderFind.h"
#include "foundation/DebugLock.h"
#include "foundation/MyFilePath.h"
#include "network/HeartBeat.h"
#include "network/MySocketUtil.h"
#include "restore/NetworkRestoreResult.h"
#include "restore/RestoreDownApi.h"

namespace vm {

namespace {
using App = RestoreDownAppApi;

// The cast is unchecked: these handlers and the operator must only be given parameters built as
// TNetworkRestoreParamsData, as the start handle does.
TNetworkRestoreParamsData &NetworkParamsOf(TRestoreParamsData &Params) {
  return static_cast<TNetworkRestoreParamsData &>(Params);
}
} // namespace

void TNetworkRestoreParamsData::CheckHeartBeat() {
  HeartBeatReceiver::CheckSend(TcpSocket, Clock, HeartBeatTime);
}

// A lost connection counts as a cancel, so loops and speed waits that test this end without a
// separate socket check.
bool TNetworkRestoreCancelReader::getIsRun() {
  return TRestoreCancelReader::getIsRun() && TcpSocket.IsConnected();
}

// ---- compare -----------------------------------------------------------------

bool TNetworkRestoreFolderCompareHandler::FindSourceFileInfo() {
  // The listing is asked for once; when it has already been read, a second request would put extra
  // traffic on the shared socket.
  if (IsSourceReaded)
    return true;
  TNetworkFolderFindHandle find;
  find.SetTcpSocket(&NetworkParamsOf(*Params).TcpSocket);
  find.SetFolderPath(SourceFolderPath);
  find.SetScanFile(&SourceFileHash);
  find.SetScanFolder(&SourceFolderHash);
  find.SetIsDeep(true);
  find.SetIsDeleted(Params->IsDeleted);
  find.SetIsFilter(true);
  find.SetEnctyptedInfo(Params->IsEncrypt, Params->ExtPassword);
  find.SetEditionInfo(Params->IsDeleted);
  if (find.Update())
    return true;
  // The connection is gone or out of step: nothing more is compared.
  TDebugLock::Global().Debug("Remote Listing Failed", SourceFolderPath);
  // Stopping matters here because a partly filled or empty source listing would otherwise be
  // compared as if files were missing remotely.
  IsStopped = true;
  return false;
}

bool TNetworkRestoreFolderCompareHandler::CheckNextScan() {
  // The base result is kept and returned unchanged; the heartbeat is only a side effect, so a long
  // compare does not leave the connection silent.
  const bool isNext = TRestoreFolderCompareHandler::CheckNextScan();
  Params->CheckHeartBeat();
  return isNext;
}

// Unlike CreateFolderCompareHandler of the operator, this sends nothing, so the edition list is
// not repeated on the socket.
std::unique_ptr<TRestoreFolderCompareHandler>
TNetworkRestoreFolderCompareHandler::CreateSameHandler() {
  return std::make_unique<TNetworkRestoreFolderCompareHandler>();
}

// The base compare cannot tell a failed lookup from a missing file. With 3 results before the call
// and a lookup that fails, the list is cut back to 3 and the completed size returns to 0.
void TNetworkRestoreFileCompareHandler::Update() {
  const size_t before = ScanResultList ? ScanResultList->size() : 0;
  TRestoreFileCompareHandler::Update();
  if (IsLost && ScanResultList) {
    TDebugLock::Global().Debug("Remote Listing Failed", RestoreFilePath);
    ScanResultList->resize(before);
    CompletedSize = 0;
  }
}

bool TNetworkRestoreFileCompareHandler::FindSourceFileInfo() {
  TNetworkFileFindHandle find;
  find.SetTcpSocket(&NetworkParamsOf(*Params).TcpSocket);
  find.SetFilePath(RestoreFilePath);
  find.SetIsDeleted(Params->IsDeleted);
  IsLost = !find.Update();
  SourceFileSize = find.getFileSize();
  SourceFileTime = find.getFileTime();
  return find.getIsExist();
}

// ---- network operator ----------------------------------------------------------

TTcpSocket &TNetworkRestoreOpterator::Socket() { return NetworkParamsOf(*Params).TcpSocket; }

// Reads the answer to an access request already sent. OK marks the job connected and existing and
// returns true; NotExit marks it connected but not existing; another non-empty answer marks both
// true yet still returns false. An empty answer sets neither flag.
bool TNetworkRestoreOpterator::ReadRestoreFromIsAvailable() {
  const std::string answer = MySocketUtil::RevJsonStr(Socket());
  if (answer.empty()) {
    // The holding computer went before it answered.
    Socket().Disconnect();
    return false;
  }
  App::SetIsConnected(Params->Ops, Params->Key, true);
  App::SetIsExist(Params->Ops, Params->Key, answer != CloudAccessResult::NotExit);
  if (answer == CloudAccessResult::OK)
    return true;
  // The holding computer ends the exchange after any other answer: the
  // connection is not given back for another one.
  Socket().Disconnect();
  return false;
}

// A folder job lists its whole tree. A file job lists just the parent folder, without descending,
// and passes the file's name to AddListing. Codes gets nothing when the listing fails.
bool TNetworkRestoreOpterator::ReadPasswordCodes(TRestorePasswordCodes &Codes) {
  const std::string &path = Params->Key.RestorePath;
  TScanFileHash files;
  TScanFolderHash folders;
  TNetworkFolderFindHandle find;
  find.SetTcpSocket(&Socket());
  find.SetFolderPath(Params->IsFile ? MyFilePath::getParentPath(path) : path);
  find.SetScanFile(&files);
  find.SetScanFolder(&folders);
  find.SetIsDeep(!Params->IsFile);
  find.SetIsDeleted(Params->IsDeleted);
  if (!find.Update())
    return false;
  Codes.AddListing(files, folders, Params->IsDeleted,
                   Params->IsFile ? std::string(MyFilePath::getLastName(path)) : std::string());
  return true;
}

std::unique_ptr<TRestoreFileCompareHandler> TNetworkRestoreOpterator::CreateFileCompareHandler() {
  return std::make_unique<TNetworkRestoreFileCompareHandler>();
}

// Creating this handler also writes to the socket: the request and the job's chosen editions go
// out before the handler asks for its listing.
std::unique_ptr<TRestoreFolderCompareHandler>
TNetworkRestoreOpterator::CreateFolderCompareHandler() {
  // A failed send shows as a lost connection at the listing.
  if (!MySocketUtil::SendData(Socket(), CloudFileReq::FileEditions) ||
      !MySocketUtil::SendData(Socket(), FileEditionUtil::getStr(Params->FileEditionHash),
                              TWireTextKind::Name))
    Socket().Disconnect();
  return std::make_unique<TNetworkRestoreFolderCompareHandler>();
}

std::unique_ptr<TRestoreContinuesHandler> TNetworkRestoreOpterator::CreateContinuesHandler() {
  return std::make_unique<TNetworkRestoreContinuesHandler>();
}

std::unique_ptr<TFileRestoreHandler> TNetworkRestoreOpterator::CreateFileRestoreHandler() {
  return std::make_unique<TNetworkFileRestoreHandler>();
}

// ---- start -------------------------------------------------------------------

TNetworkRestoreStartHandle::TNetworkRestoreStartHandle(const TRestoreKeyItemInfo &Key,
                                                       const TRestoreDownOps &Ops,
                                                       TRestoreUserConfirm &UserConfirm,
                                                       std::function<bool()> IsHandlerRun,
                                                       TTcpSocket &TcpSocket, const TClock &Clock,
                                                       TSpeedReader::TSleeper Sleeper)
    : Key(Key), Ops(Ops), UserConfirm(UserConfirm), IsHandlerRun(std::move(IsHandlerRun)),
      TcpSocket(TcpSocket), Clock(Clock), Sleeper(std::move(Sleeper)) {}

// The cancel reader, speed reader, parameters and operator are locals linked by pointer or
// reference, so they must outlive process.Update(), which runs within this call. A job that is not
// enabled returns before the socket is used.
void TNetworkRestoreStartHandle::Update() {
  if (!RestoreDownInfoReadUtil::ReadIsEnable(Ops.Model, Key))
    return;
  TNetworkRestoreCancelReader cancelReader(Ops.Model, IsHandlerRun, TcpSocket, Clock);
  cancelReader.SetParams(Key);
  TSpeedReader speedReader(Clock, Sleeper);
  speedReader.SetLimitInfo(RestoreSpeedInfoReadUtil::getIsLimit(Ops.Model),
                           RestoreSpeedInfoReadUtil::getLimitSpeed(Ops.Model));
  // A limited transfer waits no longer than its job goes on.
  speedReader.SetStopTest([&cancelReader] { return !cancelReader.getIsRun(); });
  TNetworkRestoreParamsData params(Ops, UserConfirm, TcpSocket, Clock);
  TRestoreStartHandle::ReadParams(Ops, Key, params);
  params.SpeedReader = &speedReader;
  params.RestoreCancelReader = &cancelReader;
  params.ConnSource = ConnSource;
  params.TransferSpeeds = TransferSpeeds;
  TNetworkRestoreOpterator restoreOperator;
  restoreOperator.SetParams(params);

  TRestoreProcessHandle process;
  process.SetRestoreParamsData(params);
  process.SetRestoreOperator(restoreOperator);
  process.Update();
}

} // namespace vm
