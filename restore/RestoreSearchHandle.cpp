/*
 * Searches one backup copy by name and hands the matches to the explorer in batches. The walks
 * gather stored paths in hashes, RefreshResult turns each portion into plain entries, and a single
 * posting per job counts them over both areas and all subfolders. SetRestoreScanInfo has to come
 * before Update, which otherwise returns without searching.
 */
#include "restore/RestoreSearchHandle.h"

#include "foundation/DebugLock.h"
#include "foundation/MyFilePath.h"

namespace vm {

// ---- posting ------------------------------------------------------------------------

void TRestoreSearchPosting::Post(std::vector<TSearchResultParams> Results) {
  if (IsFull)
    return;
  // The limit is reached when more than it were found.
  if (Results.size() > getRemaining()) {
    // With a limit of 1000 and 990 posted, a batch of 25 is cut to 10 and the posting is full. A
    // batch of exactly 10 leaves it not full; the next match is then cut to an empty batch and
    // reported as too many.
    Results.resize(getRemaining());
    IsFull = true;
  }
  // Added after the cut, so Count never passes Limit and the unsigned subtraction in getRemaining
  // cannot wrap.
  Count += Results.size();
  Answers.ShowSearchResults(Job, std::move(Results));
  if (IsFull)
    Answers.SearchTooMany(Job);
}

void TRestoreSearchResultShowHandle::Update(TRestoreSearchPosting &Posting) {
  std::vector<TSearchResultParams> results;
  if (ResultFileHash)
    for (const auto &[relativePath, file] : *ResultFileHash) {
      const std::string storedName = RestoreResultPathUtil::getLastName(relativePath);
      // Only the last name carries stored suffixes, so it is split off: "docs/a.txt" with the last
      // name "a.txt" leaves 10 - 5 = 5 characters, "docs/", to which the plain name is joined
      // directly.
      const std::string folder = relativePath.substr(0, relativePath.size() - storedName.size());
      const std::string plainName =
          MyFilePath::getOrinalName(IsEncrypted, IsDeleted, storedName, PasswordExt);
      TSearchResultParams entry;
      // An entry failing either test is dropped silently and does not count against the limit. The
      // second test also fills entry.FilePath.
      if (!MyFilePath::getIsPlainName(storedName) ||
          !RestoreResultPathUtil::getRelativePath(RestorePath, folder + plainName, entry.FilePath))
        continue;
      entry.IsFile = true;
      entry.IsDeleted = IsDeleted;
      // Read from the stored name, because the plain name has already lost the edition.
      entry.EditionNum = IsDeleted ? MyFilePath::getDeletedEdition(storedName) : 0;
      entry.FileSize = file->FileSize;
      entry.FileTime = file->FileTime;
      results.push_back(std::move(entry));
    }
  if (ResultFolderHash)
    for (const auto &[relativePath, folder] : *ResultFolderHash) {
      TSearchResultParams entry;
      if (!RestoreResultPathUtil::getRelativePath(RestorePath, relativePath, entry.FilePath))
        continue;
      entry.IsDeleted = IsDeleted;
      results.push_back(std::move(entry));
    }
  Posting.Post(std::move(results));
}

// ---- the walks ----------------------------------------------------------------------

bool TRestoreFolderSearchHandle::CheckNextSearch() {
  if (!IsRun() || Posting.getIsFull())
    return false;
  return TFolderSearchHandle::CheckNextSearch();
}

void TRestoreFolderSearchHandle::RefreshResult() {
  TRestoreSearchResultShowHandle show(RestorePath, IsEncrypted, PasswordExt, IsDeleted);
  show.SetResult(ResultFileHash, ResultFolderHash);
  show.Update(Posting);
}

bool TRestoreFolderSearchHandle::ReadIsStop() { return !IsRun() || Posting.getIsFull(); }

std::unique_ptr<TFolderSearchHandle> TRestoreFolderSearchHandle::CreaterChildSearchHandle() {
  // The child gets the same Posting, so matches in subfolders use up the same limit.
  return std::make_unique<TRestoreFolderSearchHandle>(RestorePath, Posting, IsRun, Clock);
}

bool TRestoreFolderSearchHandle::getIsPortionFull() const {
  // Strictly more than what remains, since an exact fit does not yet show that there are too many:
  // with 10 remaining, the 11th gathered entry fills the portion.
  return ResultFileHash->size() + ResultFolderHash->size() > Posting.getRemaining();
}

void TNetworkRestoreFolderSearchHandle::RefreshResult() {
  TRestoreSearchResultShowHandle show(RestorePath, IsEncrypted, PasswordExt, IsDeleted);
  show.SetResult(&ResultFileHash, &ResultFolderHash);
  show.Update(Posting);
}

bool TNetworkRestoreFolderSearchHandle::ReadIsStop() { return !IsRun() || Posting.getIsFull(); }

// ---- the jobs -------------------------------------------------------------------------

void TRestoreSearchHandle::SetRestoreScanInfo(const TRestoreSearchInfo &Job) {
  RestoreSearchInfo = &Job;
  Key = Job.getKey();
  HasDeleted = Job.HasDeleted;
  IsFile = Job.IsFile;
  IsEncrypted = Job.IsEncrypted;
  PasswordExt = Job.PasswordExt;
  SearchName = Job.SearchName;
  // A new posting starts the job at a count of 0. It refers to Job, and RestoreSearchInfo points
  // to it, so the job must outlive the search.
  Posting = std::make_unique<TRestoreSearchPosting>(Job, Context.Answers, Context.ResultLimit);
}

void TLocalRestoreSearchHandle::SearchArea(bool IsDeleted) {
  TScanFileHash resultFileHash;
  TScanFolderHash resultFolderHash;
  TRestoreFolderSearchHandle search(Key.RestorePath, *Posting, Context.IsRun, Context.Clock);
  search.SetFolderPath(IsDeleted ? MyFilePath::getLocalRecyclePath(Key.RestoreFrom, Key.RestorePath)
                                 : MyFilePath::getLocalBackupPath(Key.RestoreFrom, Key.RestorePath));
  search.SetSerachName(SearchName);
  search.SetResultFolderPath({});
  search.SetEncryptInfo(IsEncrypted, PasswordExt);
  search.SetIsDeleted(IsDeleted);
  search.SetResultFile(&resultFileHash);
  search.SetResultFolder(&resultFolderHash);
  search.SetRefreshTime(Context.Clock.getMonotonic());
  search.Update();
  search.LastRefresh();
}

void TLocalRestoreSearchHandle::Update() {
  if (!RestoreSearchInfo)
    return;
  // Both areas share one Posting, so a limit passed here makes getIsGoOn skip the second walk.
  SearchArea(false);
  if (HasDeleted && getIsGoOn())
    SearchArea(true);
}

bool TNetworkRestoreSearchHandle::SearchArea(TTcpSocket &Socket, bool IsDeleted) {
  TNetworkRestoreFolderSearchHandle search(Key.RestorePath, IsEncrypted, PasswordExt, IsDeleted,
                                           *Posting, Context.IsRun);
  search.SetTcpSocket(&Socket);
  return search.SendRequest(Key.RestorePath, IsDeleted, SearchName, IsEncrypted, PasswordExt) &&
         search.Update();
}

void TNetworkRestoreSearchHandle::Update() {
  if (!RestoreSearchInfo || !Context.ConnSource)
    return;
  TDebugLock::Global().Debug("Start Search", Key.RestorePath);
  std::unique_ptr<TTcpSocket> socket =
      Context.ConnSource->getAcceptedConn(Key, TRestoreConnKind::Search);
  if (!socket)
    return;
  // Both requests use one socket, so the second is sent only when the first area ended in step;
  // otherwise its answer could not be told from what the first left unread.
  if (SearchArea(*socket, false) && HasDeleted && getIsGoOn())
    SearchArea(*socket, true);
  // One that fell out of step has been shut down and is freed.
  Context.ConnSource->AddLastConn(Key.RestoreFrom, std::move(socket));
}

} // namespace vm
