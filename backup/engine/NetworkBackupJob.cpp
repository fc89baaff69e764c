/*
 * Runs a backup job whose destination is another computer, over one main connection. The operater
 * reads the destination's first answer, then supplies network versions of the compare, resume and
 * copy handlers. To resume a file, the continues handler looks up the stored part copy, derives a
 * start position and sends the rest, while the send operator links the transfer to cancelling,
 * speed limits, progress and error reports. Requests and replies share the connection with
 * heartbeat lines, so each reply must be consumed before the next request, and a wrong one ends
 * the connection.
 */
#include "backup/engine/NetworkBackupJob.h"

#include "backup/engine/CloudFileRequest.h"
#include "backup/engine/NetworkBackupCompare.h"
#include "backup/engine/NetworkBackupResult.h"
#include "backup/engine/NetworkFolderFind.h"
#include "backup/engine/NetworkSendHandle.h"
#include "backup/engine/RecycleHandle.h"
#include "backup/engine/TransferBatch.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupEventInfo.h"
#include "foundation/MyFilePath.h"
#include "network/HeartBeat.h"
#include "network/MySocketUtil.h"
#include "network/NetworkTimings.h"

namespace vm {

void TNetworkBackupParamsData::CheckHeartBeat() const {
  if (TcpSocket)
    HeartBeatReceiver::CheckSend(*TcpSocket, Clock, HeartBeatTime);
}

bool TNetworkBackupCancelReader::getIsRun() {
  // A lost connection ends the run just as a cancel does, so loops that poll this need no check of
  // their own.
  return TBackupCancelReader::getIsRun() && TcpSocket.IsConnected();
}

// ---------------------------------------------------------------------------

void TNetworkBackupOperater::SetParams(TBackupParamsData &Params) {
  TBackupOperater::SetParams(Params);
  NetworkParams = &static_cast<TNetworkBackupParamsData &>(Params);
  // The callback captures this pointer by value, so the parameters must stay at the same address
  // for as long as KeepAlive can be called. A copy of them would still send heartbeats through the
  // original.
  const TNetworkBackupParamsData *network = NetworkParams;
  Params.KeepAlive = [network] { network->CheckHeartBeat(); };
}

bool TNetworkBackupOperater::getDesItemIsAvailable() {
  // Takes exactly one answer off the connection, so call it once, before other requests. OK marks
  // the destination as existing and writable; NotExit clears only the first flag, CannotWrite only
  // the second. Any other non-empty answer leaves both set but still returns false.
  const std::string answer = MySocketUtil::RevJsonStr(*NetworkParams->TcpSocket);
  TBackupJobReporter &reporter = *Params->Reporter;
  if (answer.empty()) {
    // The storage computer went before it answered.
    NetworkParams->TcpSocket->Disconnect();
    return false;
  }
  reporter.SetDesIsConnected(DesItemID, true);
  // Cleared for each run; RevFileLackSpaceHandle sets it again if the transfer meets a full disk.
  reporter.SetDesIsLackSpace(DesItemID, false);
  reporter.SetDesIsExist(DesItemID, answer != CloudAccessResult::NotExit);
  reporter.SetDesIsWrite(DesItemID, answer != CloudAccessResult::CannotWrite);
  return answer == CloudAccessResult::OK;
}

void TNetworkBackupOperater::SetBackupCompleted() {
  Params->Reporter->SetNetworkBackupCompleted(DesItemID, SourcePath);
}

std::string TNetworkBackupOperater::getDesName() {
  return TNetPcInfoReader::Current().ReadName(NetworkDesItemUtil::getPcID(DesItemID));
}

std::unique_ptr<TBackupFileCompareHandler> TNetworkBackupOperater::CreaterFileCompareHandler() {
  return std::make_unique<TNetworkFileCompareHandler>();
}

std::unique_ptr<TBackupFolderCompareHandler>
TNetworkBackupOperater::CreaterFolderCompareHandler() {
  return std::make_unique<TNetworkFolderCompareHandler>();
}

std::unique_ptr<TBackupContinuesHandler> TNetworkBackupOperater::CreaterContinuesHandler() {
  return std::make_unique<TNetworkSendContinuesHandler>();
}

std::unique_ptr<TFileBackupHandler> TNetworkBackupOperater::CreaterFileBackupHandler() {
  return std::make_unique<TNetworkBackupFileHandle>();
}

// ---------------------------------------------------------------------------

void TBackupSendFileOperator::SetParams(const TNetworkBackupParamsData &Params) {
  this->Params = &Params;
  DesItemID = Params.DesItemID;
  SourcePath = Params.SourcePath;
}

bool TBackupSendFileOperator::ReadIsNextSend() {
  // Without a cancel reader the base class alone decides.
  return TSendFileOperator::ReadIsNextSend() &&
         (!Params->BackupCancelReader || Params->BackupCancelReader->getIsRun());
}

void TBackupSendFileOperator::AddSpeedSpace(int64_t Bytes) {
  if (Params->SpeedMeter)
    Params->SpeedMeter->AddUpload(Bytes);
  TSpeedReader *speed = Params->SpeedReader;
  // The meter above counts every call, but the report and the reread of the limit wait until
  // AddCompleted answers true.
  if (!speed || !speed->AddCompleted(Bytes))
    return;
  Params->Reporter->SetSpeed(DesItemID, SourcePath, speed->ReadLastSpeed());
  // A limit changed meanwhile takes effect within a second.
  speed->SetLimitInfo(BackupSpeedInfoReadUtil::getIsLimit(),
                      BackupSpeedInfoReadUtil::getLimitSpeed());
}

bool TBackupSendFileOperator::ReadIsLimitSpeed() {
  return Params->SpeedReader && Params->SpeedReader->ReadIsLimited();
}

int64_t TBackupSendFileOperator::ReadLimitSpeed() {
  // The 0 is no limit of zero: without a speed reader ReadIsLimitSpeed answers false.
  return Params->SpeedReader ? Params->SpeedReader->ReadAvailableSpeed() : 0;
}

void TBackupSendFileOperator::RefreshCompletedSpace() {
  const int64_t bytes = ReadLastCompletedSpace();
  if (bytes != 0 && Params->Progress)
    Params->Progress->AddCompletedSpace(bytes);
}

void TBackupSendFileOperator::MarkContinusSend() {
  // An item that is no longer enabled leaves no resume record.
  if (!BackupItemInfoReadUtil::ReadIsEnable(DesItemID, SourcePath))
    return;
  Params->Reporter->AddContinus(DesItemID, SourcePath, ReadFilePath(), ReadFileSize(),
                                ReadFileTime());
}

void TBackupSendFileOperator::RevFileLackSpaceHandle() {
  Params->Reporter->SetDesIsLackSpace(DesItemID, true);
}

TBackupErrorAddParams TBackupSendFileOperator::ErrorParams() const {
  // The position tells how far the file had got when the error arose.
  return {DesItemID, SourcePath, ReadFilePath(), ReadFileSize(), ReadFilePos(), ""};
}

void TBackupSendFileOperator::ReadFileError() { Params->Reporter->ReadFileError(ErrorParams()); }

void TBackupSendFileOperator::WriteFileError() {
  Params->Reporter->WriteFileError(ErrorParams());
}

void TBackupSendFileOperator::TransferFileError() {
  Params->Reporter->SendFileError(ErrorParams());
  // A failed transfer also marks the item's connection as lost, exactly as LostConnectError does;
  // read and write errors leave that mark alone.
  Params->Reporter->SetIsLostConn(DesItemID, SourcePath, true);
}

void TBackupSendFileOperator::LostConnectError() {
  Params->Reporter->LostConnectError(ErrorParams());
  Params->Reporter->SetIsLostConn(DesItemID, SourcePath, true);
}

// ---------------------------------------------------------------------------

void TNetworkSendContinuesHandler::SetParams(const TBackupParamsData &Params) {
  TBackupContinuesHandler::SetParams(Params);
  NetworkParams = &static_cast<const TNetworkBackupParamsData &>(Params);
}

void TNetworkSendContinuesHandler::Update() {
  // Must be set before the base Update, since the lookup, removal and upload steps below all build
  // their remote path from it. An encrypted file is stored under its name plus ExtPassword, while
  // FilePath stays the local name to read from.
  DesFilePath = IsEncrypted ? FilePath + ExtPassword : FilePath;
  TBackupContinuesHandler::Update();
}

void TNetworkSendContinuesHandler::ReadStoredCopy() {
  // ReadDestinationPos and RemoveUnfinished both need this answer; the flag keeps it to one
  // request per handler, whichever comes first.
  if (IsStoredRead)
    return;
  IsStoredRead = true;
  TNetworkFileFindHandle find;
  find.SetTcpSocket(NetworkParams->TcpSocket);
  find.SetFilePath(MyPartCopyUtil::getPartPath(DesFilePath));
  find.SetIsDeleted(false);
  find.Update();
  IsStored = find.getIsExist();
  StoredSize = find.getFileSize();
}

bool TNetworkSendContinuesHandler::ReadDestinationPos() {
  ReadStoredCopy();
  // A part copy longer than the source cannot be its beginning, so there is nothing to resume and
  // Position is left as it was.
  if (!IsStored || StoredSize > FileSize)
    return false;
  // Rounds down to a whole piece, so a piece cut short is sent again from its start. With pieces
  // of 100 bytes, say, and 250 stored, sending resumes at 200.
  Position = StoredSize - StoredSize % TransferSize::PieceSize;
  return true;
}

void TNetworkSendContinuesHandler::RemoveUnfinished() {
  ReadStoredCopy();
  if (!IsStored)
    return;
  TTcpSocket &socket = *NetworkParams->TcpSocket;
  if (NetworkBackupRequestUtil::SendRequest(socket, CloudFileReq::RemoveFile,
                                            MyPartCopyUtil::getPartPath(DesFilePath)))
    NetworkBackupRequestUtil::WaitReply(socket);
}

bool TNetworkSendContinuesHandler::FileCopy() {
  TTcpSocket &socket = *NetworkParams->TcpSocket;
  // The request goes first, on the same socket that then carries the content. It names the final
  // path, not the part path used for lookup and removal.
  if (!NetworkBackupRequestUtil::SendRequest(socket, CloudFileReq::Upload, DesFilePath))
    return false;
  TNetworkSendFileHandle send(FilePath, NetworkParams->Clock);
  TBackupSendFileOperator sendOperator;
  sendOperator.SetParams(*NetworkParams);
  send.SetTcpSocket(&socket);
  send.SetEncryptInfo(IsEncrypted, Params->CipherKey);
  // Position comes from ReadDestinationPos and must match what the storage computer already holds.
  send.SetReadStreamPos(Position);
  send.SetSendFileOperator(&sendOperator);
  if (!send.Update())
    return false;
  // Counted only after the whole send succeeded; a file cut short never appears as completed.
  Params->Progress->AddCompletedFile(FilePath, FileTime);
  return true;
}

// ---------------------------------------------------------------------------

bool NetworkBackupRequestUtil::SendRequest(TTcpSocket &Socket, const std::string &Code,
                                           const std::string &Path) {
  // The order is part of the protocol: code, path, flag. The first failed send skips the rest.
  return MySocketUtil::SendData(Socket, Code) &&
         MySocketUtil::SendData(Socket, Path, TWireTextKind::Name) &&
         MySocketUtil::SendData(Socket, false);
}

bool NetworkBackupRequestUtil::WaitReply(TTcpSocket &Socket) {
  const auto wait = Socket.Setup().Timings.RemoveReplyWait;
  std::string line;
  // Heartbeat lines may arrive ahead of the reply and are skipped. The wait applies to each line
  // anew, so heartbeats can stretch the total beyond RemoveReplyWait.
  do
    line = MySocketUtil::RevData(Socket, wait);
  while (line == HeartBeatReceiver::HeartBeatLine);
  if (line == CloudFileReq::Done)
    return true;
  // An empty line or an unexpected one means the two sides no longer agree on what comes next, so
  // the connection is closed rather than reused.
  Socket.Disconnect();
  return false;
}

} // namespace vm
