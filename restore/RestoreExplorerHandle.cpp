/*
 * Runs a browse job from the request to the posted batch. The start handle picks local or network
 * parameters and the matching operator, and Run lends both of them two scan tables that live for
 * that one call. The process handle then has the operator fill the tables under stored names,
 * turns those names into plain paths and posts the sorted entries. A failed read leaves the tables
 * as they are, so the batch is still posted, possibly empty, while a network job that gets no
 * connection posts nothing.
 */
#include "restore/RestoreExplorerHandle.h"

#include "backup/engine/LocalFolderFind.h"
#include "backup/engine/NetworkFolderFind.h"
#include "foundation/DebugLock.h"
#include "foundation/MyFilePath.h"

#include <algorithm>

namespace vm {

namespace {

// Sorts only the tail starting at From, so entries placed earlier keep their positions. Kept
// editions of one file share the same plain path, and the edition number then puts them in
// ascending order.
void SortByPath(std::vector<TExplorerResultParams> &Results, size_t From) {
  std::sort(Results.begin() + static_cast<std::ptrdiff_t>(From), Results.end(),
            [](const TExplorerResultParams &a, const TExplorerResultParams &b) {
              return a.FilePath != b.FilePath ? a.FilePath < b.FilePath
                                              : a.EditionNum < b.EditionNum;
            });
}

} // namespace

// ---- the operators ---------------------------------------------------------------

void TRestoreExplorerOperator::SetParams(const TRestoreExplorerParamsData &Params) {
  // The two table pointers are copied, not the tables, so whatever the operator reads lands
  // directly in the tables ShowResult walks through Params.
  Key = Params.Key;
  IsFile = Params.IsFile;
  IsEncrypted = Params.IsEncrypted;
  IsDeleted = Params.IsDeleted;
  IsSearch = Params.IsSearch;
  PasswordExt = Params.PasswordExt;
  ScanFileHash = Params.ScanFileHash;
  ScanFolderHash = Params.ScanFolderHash;
}

void TLocalRestoreExplorerOperator::ReadFolderResult() {
  // A deleted listing reads the recycle path instead of the backup path; the finder writes
  // straight into the shared tables, so nothing is returned here.
  TLocalFolderFilterFindHandle finder;
  finder.SetFolderPath(IsDeleted ? MyFilePath::getLocalRecyclePath(Key.RestoreFrom, Key.RestorePath)
                                 : MyFilePath::getLocalBackupPath(Key.RestoreFrom, Key.RestorePath));
  finder.SetEncryptedInfo(IsEncrypted, PasswordExt);
  finder.SetIsDeleted(IsDeleted);
  finder.SetScanFile(ScanFileHash);
  finder.SetScanFolder(ScanFolderHash);
  finder.SetDeepInfo(0, 0);
  // A folder that cannot be listed lists nothing.
  finder.Update();
}

void TLocalRestoreExplorerOperator::ReadFileResult() {
  std::string filePath = MyFilePath::getLocalBackupPath(Key.RestoreFrom, Key.RestorePath);
  // An encrypted copy is looked up under its stored name, which carries the password code. The
  // entry is also filed under that name, because ShowResult takes the code off again before
  // comparing it with the requested file.
  if (IsEncrypted)
    filePath = MyFilePath::getEncryptName(filePath, PasswordExt);
  TLocalFileFindHandle file;
  file.SetFilePath(filePath);
  file.Update();
  // A missing file adds no entry, which ends as an empty batch rather than an error.
  if (!file.getIsExist())
    return;
  const std::string name = RestoreResultPathUtil::getLastName(filePath);
  auto entry = std::make_unique<TScanFileInfo>(name);
  entry->SetFileInfo(file.getFileTime(), file.getFileSize());
  (*ScanFileHash)[name] = std::move(entry);
}

void TLocalRestoreExplorerOperator::ReadDeletedFileResult() {
  TLocalFileDeletedListFindHandle editions;
  editions.SetFilePath(MyFilePath::getLocalRecyclePath(Key.RestoreFrom, Key.RestorePath));
  editions.SetScanFile(ScanFileHash);
  editions.Update();
}

void TNetworkRestoreExplorerOperator::SetParams(const TRestoreExplorerParamsData &Params) {
  TRestoreExplorerOperator::SetParams(Params);
  // Run knows only the base parameter type, so the socket is recovered through a cast. Parameters
  // of another type leave it null.
  const auto *network = dynamic_cast<const TNetworkRestoreExplorerParamsData *>(&Params);
  TcpSocket = network ? network->TcpSocket : nullptr;
}

void TNetworkRestoreExplorerOperator::ReadFolderResult() {
  TNetworkFolderFindHandle finder;
  // Paths go out as they stand in the key, without the local path building; the finder borrows the
  // socket and the job keeps ownership.
  finder.SetTcpSocket(TcpSocket);
  finder.SetFolderPath(Key.RestorePath);
  finder.SetScanFile(ScanFileHash);
  finder.SetScanFolder(ScanFolderHash);
  finder.SetIsDeleted(IsDeleted);
  finder.SetIsFilter(true);
  finder.SetEnctyptedInfo(IsEncrypted, PasswordExt);
  finder.SetEditionInfo(false);
  // A lost connection lists nothing.
  finder.Update();
}

void TNetworkRestoreExplorerOperator::ReadFileResult() {
  const std::string filePath =
      IsEncrypted ? MyFilePath::getEncryptName(Key.RestorePath, PasswordExt) : Key.RestorePath;
  TNetworkFileFindHandle file;
  file.SetTcpSocket(TcpSocket);
  file.SetFilePath(filePath);
  // A failed request and a file that does not exist are treated alike: the table stays without an
  // entry.
  if (!file.Update() || !file.getIsExist())
    return;
  const std::string name = RestoreResultPathUtil::getLastName(filePath);
  auto entry = std::make_unique<TScanFileInfo>(name);
  entry->SetFileInfo(file.getFileTime(), file.getFileSize());
  (*ScanFileHash)[name] = std::move(entry);
}

void TNetworkRestoreExplorerOperator::ReadDeletedFileResult() {
  TNetworkFileDeletedListFindHandle editions;
  editions.SetTcpSocket(TcpSocket);
  editions.SetFilePath(Key.RestorePath);
  editions.SetScanFile(ScanFileHash);
  editions.Update();
}

// ---- listing and posting ------------------------------------------------------------

void TRestoreExplorerProcessHandle::Update() {
  TDebugLock &trace = TDebugLock::Global();
  trace.Debug("Find Result", Params.Key.RestorePath);
  // The deleted file case is tested first because IsFile alone would also match it. A deleted
  // folder has no branch of its own: ReadFolderResult handles it through the IsDeleted flag.
  if (Params.IsFile && Params.IsDeleted)
    Operator.ReadDeletedFileResult();
  else if (Params.IsFile)
    Operator.ReadFileResult();
  else
    Operator.ReadFolderResult();
  trace.Debug("Show Result", Params.Key.RestorePath);
  ShowResult();
}

void TRestoreExplorerProcessHandle::ShowResult() {
  const std::string &restorePath = Params.Key.RestorePath;
  // Found names are joined to a base folder, so a file job has to start from the parent of its
  // path; using the path itself would put the file beneath itself.
  const std::string baseFolder =
      Params.IsFile ? MyFilePath::getParentPath(restorePath) : restorePath;
  // A file job lists the file and its editions only.
  const std::string fileName = RestoreResultPathUtil::getLastName(restorePath);
  std::vector<TExplorerResultParams> results;
  // This is an upper limit, since the loops below may skip names.
  results.reserve(Params.ScanFolderHash->size() + Params.ScanFileHash->size());
  for (const auto &[name, folder] : *Params.ScanFolderHash) {
    TExplorerResultParams entry;
    if (!RestoreResultPathUtil::getChildPath(baseFolder, name, entry.FilePath))
      continue;
    results.push_back(std::move(entry));
  }
  SortByPath(results, 0);
  // Marks where the files begin. With three folders listed it is 3, and the second sort touches
  // only index 3 onwards, which keeps folders ahead of files.
  const size_t firstFile = results.size();
  for (const auto &[name, file] : *Params.ScanFileHash) {
    if (!MyFilePath::getIsPlainName(name))
      continue;
    // The flags tell which additions the stored name carries. The comparison below needs the plain
    // form, as the requested path has neither password code nor edition number.
    const std::string plainName =
        MyFilePath::getOrinalName(Params.IsEncrypted, Params.IsDeleted, name, Params.PasswordExt);
    if (Params.IsFile && plainName != fileName)
      continue;
    TExplorerResultParams entry;
    if (!RestoreResultPathUtil::getChildPath(baseFolder, plainName, entry.FilePath))
      continue;
    entry.IsFile = true;
    entry.FileSize = file->FileSize;
    entry.FileTime = file->FileTime;
    // The edition has to be read from the stored name, because plainName no longer contains it.
    // Entries that are not deleted carry 0.
    entry.EditionNum = Params.IsDeleted ? MyFilePath::getDeletedEdition(name) : 0;
    results.push_back(std::move(entry));
  }
  SortByPath(results, firstFile);
  // The batch is moved out, so results must not be used after this call. The empty check follows
  // the posting and also runs when nothing was listed.
  Answers.ShowExplorerResults(Job, std::move(results));
  if (Params.IsDeleted)
    Answers.RecycleEmptyCheck(Job);
}

// ---- the job ----------------------------------------------------------------------

void TRestoreExplorerStartHandle::Run(TRestoreExplorerParamsData &Params,
                                      TRestoreExplorerOperator &Operator) {
  // The tables belong to this call, and the pointers to them in Params and Operator are valid only
  // until it returns.
  TScanFileHash scanFileHash;
  TScanFolderHash scanFolderHash;
  Params.Key = RestoreExplorerInfo.getKey();
  Params.IsFile = RestoreExplorerInfo.IsFile;
  Params.IsEncrypted = RestoreExplorerInfo.IsEncrypted;
  Params.IsDeleted = RestoreExplorerInfo.IsDeleted;
  Params.IsSearch = RestoreExplorerInfo.IsSearch;
  Params.PasswordExt = RestoreExplorerInfo.PasswordExt;
  Params.ScanFileHash = &scanFileHash;
  Params.ScanFolderHash = &scanFolderHash;
  // The operator takes copies, so this must come after every field above is filled and before the
  // listing starts. A network caller must have set the socket before calling Run.
  Operator.SetParams(Params);
  TRestoreExplorerProcessHandle(RestoreExplorerInfo, Params, Operator, Context.Answers).Update();
}

void TRestoreExplorerStartHandle::Update() {
  if (IsLocalRestore) {
    TRestoreExplorerParamsData params;
    TLocalRestoreExplorerOperator local;
    Run(params, local);
    return;
  }
  // Both early returns end the job before Run, so neither a batch nor an empty check is posted.
  if (!Context.ConnSource)
    return;
  const TRestoreKeyItemInfo key = RestoreExplorerInfo.getKey();
  std::unique_ptr<TTcpSocket> socket =
      Context.ConnSource->getAcceptedConn(key, TRestoreConnKind::Explorer);
  if (!socket)
    return;
  TNetworkRestoreExplorerParamsData params;
  params.TcpSocket = socket.get();
  TNetworkRestoreExplorerOperator network;
  Run(params, network);
  // The connection is handed back only after Run has finished, since params and network still
  // point to the socket while listing. It goes back under the same RestoreFrom it was requested
  // with, whatever the listing found.
  Context.ConnSource->AddLastConn(key.RestoreFrom, std::move(socket));
}

} // namespace vm
