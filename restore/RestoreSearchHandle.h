#pragma once
// A search job: a backup copy searched by a name mask in its backup area
// and then, when it keeps them, in its kept editions, in a local
// destination folder or on the holding computer (request "21"). Each
// portion of matches goes to the restore explorer as one batch, files
// first, under their plain paths (below the copy's path, the stored
// suffixes taken off, kept editions with their edition numbers); backup
// area results come before kept editions.
//
// The search stops when the search handler no longer runs (the dialog's
// Stop, shut-down) and once it found more than its result limit: it posts up to the limit,
// tells the explorer that there were too many, and stops its walk (a
// remote one by answering stop).

#include "backup/engine/FolderSearch.h"
#include "foundation/Clock.h"
#include "restore/RestoreExplorerApi.h"
#include "restore/RestoreExplorerWork.h"
#include "restore/RestoreJobInfo.h"

#include <functional>
#include <memory>
#include <string>

namespace vm {

// What a search job works with.
struct TRestoreSearchContext {
  TRestoreExplorerAnswers &Answers;
  // The search handler's getIsRun.
  std::function<bool()> IsRun;
  const TClock &Clock = TClock::System();
  size_t ResultLimit = RestoreSearchResultLimit;
  // Null: a network search has no connection.
  TRestoreWorkConnSource *ConnSource = nullptr;
};

// The results one search job has posted, counted against its limit.
class TRestoreSearchPosting {
public:
  TRestoreSearchPosting(const TRestoreSearchInfo &Job, TRestoreExplorerAnswers &Answers,
                        size_t Limit)
      : Job(Job), Answers(Answers), Limit(Limit) {}
  // One batch, cut at the limit; more results than the limit are told
  // once, and nothing is posted after that.
  void Post(std::vector<TSearchResultParams> Results);
  bool getIsFull() const { return IsFull; }
  size_t getRemaining() const { return Limit - Count; }

private:
  const TRestoreSearchInfo &Job;
  TRestoreExplorerAnswers &Answers;
  size_t Limit;
  size_t Count = 0;
  bool IsFull = false;
};

// Posts one portion of one area.
class TRestoreSearchResultShowHandle {
public:
  TRestoreSearchResultShowHandle(const std::string &RestorePath, bool IsEncrypted,
                                 const std::string &PasswordExt, bool IsDeleted)
      : RestorePath(RestorePath), IsEncrypted(IsEncrypted), PasswordExt(PasswordExt),
        IsDeleted(IsDeleted) {}
  // Not owned; keys are paths relative to RestorePath.
  void SetResult(const TScanFileHash *Files, const TScanFolderHash *Folders) {
    ResultFileHash = Files;
    ResultFolderHash = Folders;
  }
  void Update(TRestoreSearchPosting &Posting);

private:
  const std::string &RestorePath;
  bool IsEncrypted;
  const std::string &PasswordExt;
  bool IsDeleted;
  const TScanFileHash *ResultFileHash = nullptr;
  const TScanFolderHash *ResultFolderHash = nullptr;
};

// The walk of a local search.
class TRestoreFolderSearchHandle final : public TFolderSearchHandle {
public:
  TRestoreFolderSearchHandle(const std::string &RestorePath, TRestoreSearchPosting &Posting,
                             const std::function<bool()> &IsRun, const TClock &Clock)
      : TFolderSearchHandle(Clock), RestorePath(RestorePath), Posting(Posting), IsRun(IsRun) {}

protected:
  bool CheckNextSearch() override;
  void RefreshResult() override;
  bool ReadIsStop() override;
  std::unique_ptr<TFolderSearchHandle> CreaterChildSearchHandle() override;
  bool getIsPortionFull() const override;

private:
  const std::string &RestorePath;
  TRestoreSearchPosting &Posting;
  const std::function<bool()> &IsRun;
};

// The requesting side of a remote search of one area.
class TNetworkRestoreFolderSearchHandle final : public TNetworkFolderSearchHandle {
public:
  TNetworkRestoreFolderSearchHandle(const std::string &RestorePath, bool IsEncrypted,
                                    const std::string &PasswordExt, bool IsDeleted,
                                    TRestoreSearchPosting &Posting,
                                    const std::function<bool()> &IsRun)
      : RestorePath(RestorePath), IsEncrypted(IsEncrypted), PasswordExt(PasswordExt),
        IsDeleted(IsDeleted), Posting(Posting), IsRun(IsRun) {}

protected:
  void RefreshResult() override;
  bool ReadIsStop() override;

private:
  const std::string &RestorePath;
  bool IsEncrypted;
  const std::string &PasswordExt;
  bool IsDeleted;
  TRestoreSearchPosting &Posting;
  const std::function<bool()> &IsRun;
};

class TRestoreSearchHandle {
public:
  explicit TRestoreSearchHandle(TRestoreSearchContext Context) : Context(std::move(Context)) {}
  virtual ~TRestoreSearchHandle() = default;
  void SetRestoreScanInfo(const TRestoreSearchInfo &Job);
  virtual void Update() = 0;

protected:
  // Whether the next area is searched.
  bool getIsGoOn() const { return Context.IsRun() && !Posting->getIsFull(); }

  TRestoreSearchContext Context;
  const TRestoreSearchInfo *RestoreSearchInfo = nullptr;
  TRestoreKeyItemInfo Key;
  bool HasDeleted = false;
  bool IsFile = false;
  bool IsEncrypted = false;
  std::string PasswordExt;
  std::string SearchName;
  std::unique_ptr<TRestoreSearchPosting> Posting;
};

class TLocalRestoreSearchHandle final : public TRestoreSearchHandle {
public:
  using TRestoreSearchHandle::TRestoreSearchHandle;
  void Update() override;

private:
  void SearchArea(bool IsDeleted);
};

class TNetworkRestoreSearchHandle final : public TRestoreSearchHandle {
public:
  using TRestoreSearchHandle::TRestoreSearchHandle;
  void Update() override;

private:
  // False when the connection is no longer in step.
  bool SearchArea(TTcpSocket &Socket, bool IsDeleted);
};

} // namespace vm
