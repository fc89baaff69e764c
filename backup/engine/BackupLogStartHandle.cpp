/*
 * Finds the version of a file that belongs to a logged time and hands it to preview or restore.
 * The base Update fixes the order: encryption data, current copy, kept editions, then the action
 * or the not-found message; subclasses supply the lookups and the action. Encryption data comes
 * first because the stored names are built from it. For a storage computer, Update first borrows a
 * connection, registers it with the handler so that shut-down can cut it, and runs the same steps
 * over it.
 */
#include "backup/engine/BackupLogStartHandle.h"

#include "backup/engine/BackupFileConnect.h"
#include "backup/engine/BackupLogHandler.h"
#include "backup/engine/CloudFileRequest.h"
#include "backup/engine/LocalFolderFind.h"
#include "backup/engine/NetworkFolderFind.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyFileUtil.h"
#include "network/MySocketUtil.h"
#include "network/TcpSocket.h"

#include <cstdlib>
#include <exception>

namespace vm {

namespace {

// The window stops loading however serving ends.
struct TStopLoadingAtEnd {
  // Runs on an exception too, while it unwinds towards the worker's catch, so the window is not
  // left loading after a failed request.
  ~TStopLoadingAtEnd() { BackupLogAppApi::StopLoading(); }
};

int64_t MilliSecondsApart(TDateTime a, TDateTime b) {
  return std::llabs(a.getMilliSeconds() - b.getMilliSeconds());
}

} // namespace

TBackupLogStartHandle::TBackupLogStartHandle(TMyBackupLogHandler &Handler, const TLogPathInfo &Info)
    : Handler(Handler), DesItemID(Info.DesItemID), SourcePath(Info.BackupPath),
      FilePath(Info.FilePath), FileTime(Info.FileTime), Generation(Info.Generation) {}

void TBackupLogStartHandle::Update() {
  BackupLogAppApi::StartLoading();
  TStopLoadingAtEnd stopLoading;
  ReadEncryptInfo();
  ReadIsExist();
  if (IsExist)
    ActionHandle();
  else
    NotExistHandle();
}

void TBackupLogStartHandle::NotExistHandle() { BackupLogAppApi::FileNotExist(); }

// For an item that is not encrypted, Password and PasswordExt stay empty and names are looked up
// as they are.
void TBackupLogStartHandle::ReadEncryptInfo() {
  IsEncryted = BackupItemInfoReadUtil::ReadIsEncrypted(DesItemID, SourcePath);
  if (!IsEncryted)
    return;
  Password = BackupItemInfoReadUtil::ReadPassword(DesItemID, SourcePath);
  PasswordExt = MyEncrypt::getPasswordExt(Password);
}

void TBackupLogStartHandle::ReadIsExist() {
  // The current copy wins: editions are listed only when it is missing or its time does not match.
  IsExist = ReadDesFileIsExist();
  if (!IsExist)
    IsExist = ReadIsDeletedEdition();
}

bool TBackupLogStartHandle::ReadIsDeletedEdition() {
  TScanFileHash deletedList;
  ReadDeletedList(deletedList);
  std::string storedName = MyFileInfo::getFileName(FilePath);
  // Listed names are stored names, so the plain name needs the encryption suffix before it can be
  // compared.
  if (IsEncryted)
    storedName = MyFilePath::getEncryptName(storedName, PasswordExt);
  const auto edition = FindLoggedEdition(deletedList, storedName, FileTime);
  if (!edition)
    return false;
  // Means that the version comes from the kept editions. It is also set when the file still has a
  // current copy whose time does not match the logged one.
  IsDeleted = true;
  EditionNum = edition->EditionNum;
  return true;
}

std::optional<TBackupLogStartHandle::TEdition>
TBackupLogStartHandle::FindLoggedEdition(const TScanFileHash &DeletedList,
                                         const std::string &StoredName, TDateTime FileTime) {
  std::optional<TEdition> best;
  int64_t bestApart = 0;
  // The list has no useful order, so each match is weighed against the best so far. For a logged
  // time of 10:00:00 and editions 1 at 10:00:03, 2 at 09:59:58 and 3 at 10:00:02, the distances
  // are 3000, 2000 and 2000 ms: edition 2 wins, whichever comes first.
  for (const auto &[name, file] : DeletedList) {
    const int edition = MyFilePath::getDeletedEdition(name);
    // Edition numbers start at 1; a name that yields less is not taken for an edition. The name
    // without its edition mark must equal the stored name, as the list may hold other files.
    if (edition < 1 || MyFilePath::getUndeleteName(name) != StoredName ||
        !MyDatetime::Equals(file->FileTime, FileTime))
      continue;
    const int64_t apart = MilliSecondsApart(file->FileTime, FileTime);
    if (!best || apart < bestApart || (apart == bestApart && edition < best->EditionNum)) {
      best = TEdition{name, edition};
      bestApart = apart;
    }
  }
  return best;
}

TRestorePreviewParams TBackupLogStartHandle::getPreviewParams() const {
  TRestorePreviewParams params;
  params.RestorePath = FilePath;
  params.OwnerID = Handler.ReadParts().MyPcID.get();
  params.RestoreFrom = DesItemID;
  params.IsDeleted = IsDeleted;
  params.IsEncrypted = IsEncryted;
  params.PasswordExt = PasswordExt;
  params.Password = Password;
  params.EditionNum = EditionNum;
  // Carried through unchanged from the request, so the preview can be matched to the one the
  // window asked for; restore parameters have no such number.
  params.Generation = Generation;
  return params;
}

TRestoreDownAddParams TBackupLogStartHandle::getRestoreParams() const {
  TRestoreDownAddParams params;
  params.RestorePath = FilePath;
  params.OwnerPcID = Handler.ReadParts().MyPcID.get();
  params.RestoreFrom = DesItemID;
  params.OwnerName = Handler.ReadParts().MyPcName.get();
  params.IsFile = true;
  params.IsDeleted = IsDeleted;
  params.EditionNum = EditionNum;
  params.IsEncrypt = IsEncryted;
  params.Password = Password;
  params.FileCount = -1;
  params.FileSize = 0;
  // Back to its own place.
  params.SavePath = FilePath;
  return params;
}

// ---- a local destination ----------------------------------------------------------

bool TLocalLogHandle::ReadDesFileIsExist() {
  std::string path = MyFilePath::getLocalBackupPath(DesItemID, FilePath);
  if (IsEncryted)
    path = MyFilePath::getEncryptName(path, PasswordExt);
  TLocalFileFindHandle file;
  file.SetFilePath(path);
  file.Update();
  // Existence alone is not enough: a copy with another time is a different version, and the search
  // goes on to the editions.
  return file.getIsExist() && MyDatetime::Equals(file.getFileTime(), FileTime);
}

void TLocalLogHandle::ReadDeletedList(TScanFileHash &DeletedList) {
  TLocalFileDeletedListFindHandle editions;
  // Editions are looked for by the plain path, encrypted or not; the stored name is matched later,
  // in ReadIsDeletedEdition.
  editions.SetFilePath(MyFilePath::getLocalRecyclePath(DesItemID, FilePath));
  editions.SetScanFile(&DeletedList);
  editions.Update();
}

void TLocalPreviewLogHandle::ActionHandle() {
  Handler.ReadParts().Preview.PreviewLocal(getPreviewParams());
}

void TLocalRestoreLogHandle::ActionHandle() {
  BackupLogAppApi::StartRestore();
  Handler.ReadParts().RestoreDown.AddLocalItem(getRestoreParams());
}

// ---- a storage computer -----------------------------------------------------------

void TNetworkLogHandle::Update() {
  // These early exits come before the base Update, so the window has not been told to start
  // loading.
  TMyBackupFileConnectHandler *connect = Handler.ReadParts().ConnectHandler;
  if (!connect) {
    BackupLogAppApi::CloudPcNotConn();
    return;
  }
  // None: the handler has shown the storage computer busy or unreachable.
  std::unique_ptr<TTcpSocket> socket =
      connect->getBackupPcConn(DesItemID, SourcePath, TBackupConnKind::Log);
  if (!socket)
    return;
  // Back to the pool at the end; one left in the middle of an exchange
  // by an error is cut first, so it is freed instead.
  struct TGiveBack {
    // Declared after the socket, so it is destroyed first and can still hand the socket over. The
    // active socket is cleared before the move; otherwise StopScan could cut a connection that is
    // already back in the pool.
    TMyBackupLogHandler &Handler;
    TMyBackupFileConnectHandler &Connect;
    const std::string &DesItemID;
    std::unique_ptr<TTcpSocket> &Socket;
    // The count at construction is the baseline: only an exception thrown since then marks the
    // exchange as broken, not one that was already unwinding.
    const int Uncaught = std::uncaught_exceptions();
    ~TGiveBack() {
      Handler.ClearActiveSocket();
      if (std::uncaught_exceptions() > Uncaught)
        Socket->Disconnect();
      Connect.AddLastConn(DesItemID, std::move(Socket));
    }
  } giveBack{Handler, *connect, DesItemID, socket};
  // Set after giveBack exists, so it is cleared on every way out. If shut-down has begun, this
  // call cuts the socket at once.
  Handler.SetActiveSocket(socket.get());
  ServeOn(*socket);
}

void TNetworkLogHandle::ServeOn(TTcpSocket &Socket) {
  // The storage computer's answer on access comes before any request and must be read first, or it
  // would be taken for the reply to the file lookup.
  if (MySocketUtil::RevJsonStr(Socket) != CloudAccessResult::OK) {
    // The storage side has ended the exchange.
    Socket.Disconnect();
    return;
  }
  // The lookups and NotExistHandle reach the connection through this member, which is set only
  // while the base steps run.
  TcpSocket = &Socket;
  TBackupLogStartHandle::Update();
  TcpSocket = nullptr;
}

void TNetworkLogHandle::NotExistHandle() {
  // A lost connection tells nothing about the file.
  if (TcpSocket && !TcpSocket->IsConnected())
    BackupLogAppApi::CloudPcNotConn();
  else
    BackupLogAppApi::FileNotExist();
}

bool TNetworkLogHandle::ReadDesFileIsExist() {
  TNetworkFileFindHandle file;
  file.SetFilePath(IsEncryted ? MyFilePath::getEncryptName(FilePath, PasswordExt) : FilePath);
  file.SetTcpSocket(TcpSocket);
  file.SetIsDeleted(false);
  file.Update();
  return file.getIsExist() && MyDatetime::Equals(file.getFileTime(), FileTime);
}

void TNetworkLogHandle::ReadDeletedList(TScanFileHash &DeletedList) {
  TNetworkFileDeletedListFindHandle editions;
  editions.SetFilePath(FilePath);
  editions.SetScanFile(&DeletedList);
  editions.SetTcpSocket(TcpSocket);
  editions.Update();
}

void TNetworkPreviewLogHandle::ActionHandle() {
  Handler.ReadParts().Preview.PreviewNetwork(getPreviewParams());
}

void TNetworkRestoreLogHandle::ActionHandle() {
  BackupLogAppApi::StartRestore();
  Handler.ReadParts().RestoreDown.AddNetworkItem(getRestoreParams());
}

} // namespace vm
