#include "backup/engine/NetworkFolderFind.h"

#include "backup/engine/FolderTreeText.h"
#include "backup/engine/LocalFolderFindAdvance.h"
#include "foundation/DayLog.h"
#include "foundation/ValueText.h"
#include "network/HeartBeat.h"
#include "network/MySocketUtil.h"
#include "network/WireJson.h"

#include <cerrno>
#include <sys/stat.h>

namespace vm {

namespace {

// A connection whose exchange broke off is never used again: what is
// still on its way would be taken for the answer to the next request.
bool LoseConnection(TTcpSocket &Socket) {
  Socket.Disconnect();
  return false;
}

// The first lines of every request: its code, the path and whether the
// path lies in the recycle area.
bool SendRequestHead(TTcpSocket &Socket, const char *FileReq, const std::string &Path,
                     bool IsDeleted) {
  return MySocketUtil::SendData(Socket, FileReq) &&
         MySocketUtil::SendData(Socket, Path, TWireTextKind::Name) &&
         MySocketUtil::SendData(Socket, IsDeleted);
}

// The value of a key/value line; false when none came.
bool ReadValue(TTcpSocket &Socket, std::string &Value) {
  std::string msgType;
  return MyWireJson::ReadMsg(MySocketUtil::RevData(Socket), msgType, Value);
}

} // namespace

// ---- requesters ---------------------------------------------------------------

bool TNetworkFileFindHandle::Update() {
  IsExist = false;
  FileSize = 0;
  FileTime = {};
  if (!TcpSocket)
    return false;
  if (!SendRequestHead(*TcpSocket, FileReqFileInfo, FilePath, IsDeleted))
    return LoseConnection(*TcpSocket);
  std::string isExist;
  if (!ReadValue(*TcpSocket, isExist))
    return LoseConnection(*TcpSocket);
  if (!MyBoolean::ReadBool(isExist, false))
    return true;
  std::string size, time;
  if (!ReadValue(*TcpSocket, size) || !ReadValue(*TcpSocket, time))
    return LoseConnection(*TcpSocket);
  IsExist = true;
  FileSize = MyNumberStr::ReadInt64(size);
  FileTime = MyRegionUtil::ReadLocalTime(time);
  return true;
}

bool TNetworkFolderFindHandle::SendRequest() {
  TTcpSocket &socket = *TcpSocket;
  if (!SendRequestHead(socket, FileReqFolderList, FolderPath, IsDeleted) ||
      !MySocketUtil::SendJsonStr(socket, NetworkFindKey::IsDeep, IsDeep) ||
      !MySocketUtil::SendJsonStr(socket, NetworkFindKey::IsFilter, IsFilter))
    return false;
  return !IsFilter || (MySocketUtil::SendData(socket, IsEncrypted) &&
                       MySocketUtil::SendData(socket, PasswordExt) &&
                       MySocketUtil::SendData(socket, IsEdition));
}

bool TNetworkFolderFindHandle::Update() {
  if (!TcpSocket || !ScanFileHash || !ScanFolderHash)
    return false;
  if (!SendRequest())
    return LoseConnection(*TcpSocket);
  std::string answer;
  {
    TBulkAnswerScope bulk(*TcpSocket);
    answer = HeartBeatReceiver::CheckReceive(*TcpSocket);
  }
  std::string msgType, treeText;
  if (!MyWireJson::ReadMsg(answer, msgType, treeText))
    return LoseConnection(*TcpSocket);
  TFindNetworkFullFolderResultHandle(treeText, *ScanFileHash, *ScanFolderHash).Update();
  return true;
}

bool TNetworkFileDeletedListFindHandle::Update() {
  if (!TcpSocket || !ScanFileHash)
    return false;
  if (!SendRequestHead(*TcpSocket, FileReqDeletedList, FilePath, true))
    return LoseConnection(*TcpSocket);
  std::string fileList;
  {
    TBulkAnswerScope bulk(*TcpSocket);
    fileList = MySocketUtil::RevData(*TcpSocket);
  }
  if (fileList.empty())
    return LoseConnection(*TcpSocket);
  if (fileList != FolderTreeText::Empty)
    TFindNetworkFileResultHandle(fileList, *ScanFileHash).Update();
  return true;
}

// ---- access handles ---------------------------------------------------------------

bool TNetworkFileAccessFindHandle::Update() {
  if (!TcpSocket)
    return false;
  TLocalFileFindHandle file;
  file.SetFilePath(FilePath);
  file.Update();
  if (!MySocketUtil::SendJsonStr(*TcpSocket, NetworkFindKey::IsExistFile, file.getIsExist()))
    return false;
  return !file.getIsExist() ||
         (MySocketUtil::SendJsonStr(*TcpSocket, NetworkFindKey::FileSize, file.getFileSize()) &&
          MySocketUtil::SendJsonStr(*TcpSocket, NetworkFindKey::FileTime,
                                    MyRegionUtil::ReadRemoteTimeStr(file.getFileTime())));
}

bool TNetworkFolderAccessFindHandle::ReadRequest() {
  if (!TcpSocket)
    return false;
  TTcpSocket &socket = *TcpSocket;
  std::string isDeep, isFilter;
  if (!ReadValue(socket, isDeep) || !ReadValue(socket, isFilter))
    return LoseConnection(socket);
  IsDeep = MyBoolean::ReadBool(isDeep, false);
  IsFilter = MyBoolean::ReadBool(isFilter, false);
  if (!IsFilter)
    return true;
  // The password suffix is empty for plain copies; a lost connection
  // shows in the lines around it.
  const std::string isEncrypted = MySocketUtil::RevData(socket);
  PasswordExt = MySocketUtil::RevData(socket);
  const std::string isEdition = MySocketUtil::RevData(socket);
  if (isEncrypted.empty() || isEdition.empty())
    return LoseConnection(socket);
  IsEncrypted = MyBoolean::ReadBool(isEncrypted, false);
  IsEdition = MyBoolean::ReadBool(isEdition, false);
  return true;
}

namespace {

// Whether a folder is at the path, or may be: what is not there, or is
// no folder, lists as an empty folder.
bool getIsFolderThere(const std::string &Path) {
  struct stat info {};
  if (Path.empty())
    return false;
  if (::lstat(Path.c_str(), &info) == 0)
    return S_ISDIR(info.st_mode);
  return errno != ENOENT && errno != ENOTDIR;
}

} // namespace

bool TNetworkFolderAccessFindHandle::Update() {
  if (!TcpSocket)
    return false;
  THeatBeatHelper heartBeat(*TcpSocket, Clock);
  TLocalFolderFilterFindAdvanceHandle filterFinder;
  TLocalFolderFindAdvanceHandle plainFinder;
  TLocalFolderFindHandle *finder = &plainFinder;
  if (IsFilter) {
    filterFinder.SetEncryptedInfo(IsEncrypted, PasswordExt);
    filterFinder.SetEditionInfo(IsEdition, FileEditionHash);
    filterFinder.SetIsDeleted(IsDeleted);
    filterFinder.SetHeatBeatHelper(&heartBeat);
    finder = &filterFinder;
  } else {
    plainFinder.SetHeatBeatHelper(&heartBeat);
  }
  finder->SetFolderPath(FolderPath);
  finder->SetScanFile(&ScanFileHash);
  finder->SetScanFolder(&ScanFolderHash);
  finder->SetDeepInfo(0, IsDeep ? TLocalFolderFindHandle::DeepListMax : 0);
  finder->SetIsFollowLinks(false); // a link planted among the copies is none
  if (!finder->Update() && getIsFolderThere(FolderPath)) {
    // A folder that is there but cannot be listed is no empty folder: the
    // owner would send everything again over the copies it holds.
    MyDayLog::WriteErrorLine("The folder " + FolderPath +
                             " cannot be listed; the connection is closed");
    TcpSocket->Disconnect();
    return false;
  }
  return MySocketUtil::SendJsonStr(
      *TcpSocket, NetworkFindKey::FolderResponse,
      TGetNetworkFullFolderResultStrHandle(ScanFileHash, ScanFolderHash).get());
}

bool TNetworkFileDeletedListAccessFindHandle::Update() {
  if (!TcpSocket)
    return false;
  TLocalFileDeletedListFindHandle editions;
  editions.SetFilePath(FilePath);
  editions.SetScanFile(&ScanFileHash);
  editions.Update();
  return MySocketUtil::SendData(*TcpSocket, TGetNetworkFileResultStrHandle(ScanFileHash).get());
}

} // namespace vm
