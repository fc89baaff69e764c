#pragma once
// What browsing and searching a copy exchange with the restore explorer:
// the requests its dialog makes and the answers the browse and search
// workers give. The dialog asks through TRestoreExplorerRequests; the
// workers answer through TRestoreExplorerAnswers, which the explorer's
// tree models implement by posting UI changes (in posting order).
//
// Every request carries the generation the dialog gave it
// (TRestoreAdvancePathInfo::Generation); every answer carries its job, so
// the trees drop the answers of a request older than the latest of their
// kind: copy A's answers never land in copy B's trees.
//
// Paths shown are always plain (the stored suffixes removed) and joined
// with the separator of the copy path's own form (another owner's paths
// may use "\").

#include "foundation/MyDatetime.h"
#include "restore/RestoreJobInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

// ---- requests -----------------------------------------------------------------

// One listing: a folder, a file, or the kept editions of either.
struct TRestoreExplorerParams {
  std::string RestorePath;
  std::string OwnerID;
  std::string RestoreFrom;
  // The copy is one file.
  bool IsFile = false;
  // List the kept editions instead of the current files.
  bool IsDeleted = false;
  bool IsEncrypted = false;
  // The answer goes to the Search tree (a folder opened below a result).
  bool IsSerach = false;
  std::string PasswordExt;
  uint64_t Generation = 0;
};

// One search of a copy by a name mask.
struct TRestoreSearchParams {
  std::string RestorePath;
  std::string OwnerID;
  std::string RestoreFrom;
  bool IsFile = false;
  // Also search the kept editions.
  bool HasDeleted = false;
  bool IsEncrypted = false;
  std::string PasswordExt;
  // The mask, "*" and "?" wildcards.
  std::string SerachName;
  uint64_t Generation = 0;
};

// The dialog's way to the browse and search handlers
// (RestoreExplorerUserApi, RestoreSearchUserApi). IsLocal chooses the
// local or the network job.
class TRestoreExplorerRequests {
public:
  virtual ~TRestoreExplorerRequests() = default;
  virtual void ReadExplorer(const TRestoreExplorerParams &Params, bool IsLocal) = 0;
  virtual void ReadSearch(const TRestoreSearchParams &Params, bool IsLocal) = 0;
  // The search handler stops its running search (its run flag goes off).
  virtual void StopSearch() = 0;
};

// ---- answers ------------------------------------------------------------------

struct TExplorerResultParams {
  std::string FilePath;
  bool IsFile = false;
  int64_t FileSize = 0;
  // UTC.
  TDateTime FileTime;
  // The kept edition, 1 the newest; 0 for current files.
  int32_t EditionNum = 0;
};

struct TSearchResultParams {
  std::string FilePath;
  bool IsFile = false;
  bool IsDeleted = false;
  int32_t EditionNum = 0;
  int64_t FileSize = 0;
  TDateTime FileTime;
};

// A search stops after this many results, with the status below.
inline constexpr size_t RestoreSearchResultLimit = 100000;
inline constexpr const char *RestoreSearchTooManyText = "Too many results, refine the search";

// Where the browse and search workers post what they found. Each call is
// one batch, in the order the workers found it.
class TRestoreExplorerAnswers {
public:
  virtual ~TRestoreExplorerAnswers() = default;
  // One listing, folders first: to the Search tree when Job.IsSearch, else
  // to the Recycled tree when Job.IsDeleted, else to the Explorer tree.
  virtual void ShowExplorerResults(const TRestoreExplorerInfo &Job,
                                   std::vector<TExplorerResultParams> Results) = 0;
  // After a kept-editions listing: lets the Recycled tree show its buttons.
  virtual void RecycleEmptyCheck(const TRestoreExplorerInfo &Job) = 0;
  // One portion of search results, backup area before kept editions.
  virtual void ShowSearchResults(const TRestoreSearchInfo &Job,
                                 std::vector<TSearchResultParams> Results) = 0;
  // The search stopped at RestoreSearchResultLimit.
  virtual void SearchTooMany(const TRestoreSearchInfo &Job) = 0;
};

} // namespace vm
