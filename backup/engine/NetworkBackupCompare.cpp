/*
 * Fills the comparers' view of the copy by asking the storage computer over the job's main
 * connection, while the base classes do the comparing. The folder comparer asks for a deep listing
 * and stops when it fails. The file comparer asks for one file, and for its folder when the base
 * class wants the neighbours. It remembers a failed request in IsLost and then withdraws its
 * results, so a broken connection never looks like a missing copy.
 */
#include "backup/engine/NetworkBackupCompare.h"

#include "backup/engine/NetworkFolderFind.h"
#include "backup/engine/RecycleHandle.h"

namespace vm {

namespace {
// "/a/b.txt" gives "/a"; "/b.txt" and a path without "/" both give an empty string.
std::string FolderOf(const std::string &Path) {
  const auto cut = Path.find_last_of('/');
  return cut == std::string::npos ? std::string() : Path.substr(0, cut);
}
} // namespace

void TNetworkFolderCompareHandler::SetParams(const TBackupParamsData &Params) {
  TBackupFolderCompareHandler::SetParams(Params);
  // The cast is unchecked: Params must be the network kind, and must outlive this handler because
  // its address is kept.
  NetworkParams = &static_cast<const TNetworkBackupParamsData &>(Params);
}

bool TNetworkFolderCompareHandler::FindDesFileInfo() {
  if (IsDesReaded)
    return true;
  TNetworkFolderFindHandle find;
  find.SetTcpSocket(NetworkParams->TcpSocket);
  find.SetFolderPath(SourceFolderPath);
  find.SetScanFile(&DesFileHash);
  find.SetScanFolder(&DesFolderHash);
  find.SetIsDeep(true);
  if (find.Update())
    return true;
  Params->Reporter->Trace("Remote Listing Failed", SourceFolderPath);
  IsStopped = true;
  return false;
}

bool TNetworkFolderCompareHandler::getIsUnfinishedName(const std::string &Name) {
  return MyPartCopyUtil::getIsPartName(Name);
}

std::unique_ptr<TBackupFolderCompareHandler> TNetworkFolderCompareHandler::CreateSameHandler() {
  return std::make_unique<TNetworkFolderCompareHandler>();
}

// ---------------------------------------------------------------------------

void TNetworkFileCompareHandler::SetParams(const TBackupParamsData &Params) {
  TBackupFileCompareHandler::SetParams(Params);
  TcpSocket = static_cast<const TNetworkBackupParamsData &>(Params).TcpSocket;
}

void TNetworkFileCompareHandler::Update() {
  const size_t before = ScanResultList ? ScanResultList->size() : 0;
  TBackupFileCompareHandler::Update();
  if (IsLost && ScanResultList) {
    Params->Reporter->Trace("Remote Listing Failed", SourceFilePath);
    // Only this run's results are dropped: a list that held 5 entries before goes back to those 5.
    ScanResultList->resize(before);
    CompletedSize = 0;
  }
}

bool TNetworkFileCompareHandler::FindDesFileInfo() {
  TNetworkFileFindHandle find;
  find.SetTcpSocket(TcpSocket);
  find.SetFilePath(DesFilePath);
  find.SetIsDeleted(false);
  // A loss is sticky. Once it is set, the request is skipped and the size and time come from a
  // find that never ran, which is why Update must discard the outcome.
  IsLost = IsLost || !find.Update();
  DesFileSize = find.getFileSize();
  DesFileTime = find.getFileTime();
  return find.getIsExist();
}

void TNetworkFileCompareHandler::FindParentFileInfo() {
  if (IsLost)
    return;
  TNetworkFolderFindHandle find;
  find.SetTcpSocket(TcpSocket);
  find.SetFolderPath(FolderOf(DesFilePath));
  find.SetScanFile(ParentFileHash.get());
  // The folder names are dropped on return; the files alone go to ParentFileHash.
  TScanFolderHash folders;
  find.SetScanFolder(&folders);
  IsLost = !find.Update();
}

} // namespace vm
