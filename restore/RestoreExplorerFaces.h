#pragma once
// The restore explorer's side of browsing and searching: the UI changes
// that put answers into its three trees and show each page's state, the
// operations the browse and search workers answer through (they post those
// changes, in order), and the operations the dialog asks through (they
// queue job records on the browse and search handlers).
//
// A posted change holds the views by reference: whoever owns the views
// stops the UI change queue before freeing them.

#include "foundation/ChangeInfo.h"
#include "restore/RestoreChangePost.h"
#include "restore/RestoreDownConnect.h"
#include "restore/RestoreExplorerApi.h"
#include "restore/RestoreExplorerTrees.h"
#include "restore/RestoreHandler.h"
#include "restore/RestoreWorkLinks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vm {

// ---- page states ------------------------------------------------------------------

enum class TExplorerPage { Explorer, Recycled, Search };

namespace RestoreExplorerStatusText {
inline constexpr const char *Busy = "Restore From PC Busy";
inline constexpr const char *NotConn = "Cannot Connect to Restore From PC";
} // namespace RestoreExplorerStatusText

// The dialog's controls that the state changes drive, one set per page.
class ExplorerPageControls {
public:
  virtual ~ExplorerPageControls() = default;
  // The page's status timer (it shows the marquee bar when it fires).
  virtual void SetStatusTimer(TExplorerPage Page, bool IsEnabled) = 0;
  // The page's progress bar; hiding it also sets it back to normal style.
  virtual void SetProgressShown(TExplorerPage Page, bool IsShown) = 0;
  virtual void SetStatusPanelShown(TExplorerPage Page, bool IsShown) = 0;
  virtual void SetStatusText(TExplorerPage Page, const std::string &Text) = 0;
  // Repaints the page's tree after a listing.
  virtual void RefreshTree(TExplorerPage Page) = 0;
  // The Search page's "Search" and "Stop" buttons (Stop shown is also
  // enabled).
  virtual void SetSearchButtons(bool IsSearchShown, bool IsStopShown) = 0;
  // The three "Show Deleted Files" buttons.
  virtual void SetRecycleButtonsVisible(bool IsVisible) = 0;
  // The three toolbars.
  virtual void SetToolbarsVisible(bool IsVisible) = 0;
};

// The state of one page's controls.
struct TExplorerPageState {
  bool IsTimerEnabled = false;
  bool IsProgressShown = false;
  bool IsStatusPanelShown = false;
  std::string StatusText;
  int RefreshCount = 0;
};

// The controls as values: what the dialog shows, and what tests read.
// OnChanged is told after every change with the page it concerns (for
// the buttons and toolbars: the Explorer page).
class TExplorerPageRecord final : public ExplorerPageControls {
public:
  void SetStatusTimer(TExplorerPage Page, bool IsEnabled) override;
  void SetProgressShown(TExplorerPage Page, bool IsShown) override;
  void SetStatusPanelShown(TExplorerPage Page, bool IsShown) override;
  void SetStatusText(TExplorerPage Page, const std::string &Text) override;
  void RefreshTree(TExplorerPage Page) override;
  void SetSearchButtons(bool IsSearchShown, bool IsStopShown) override;
  void SetRecycleButtonsVisible(bool IsVisible) override;
  void SetToolbarsVisible(bool IsVisible) override;

  const TExplorerPageState &Page(TExplorerPage Page) const;

  TExplorerPageState Explorer;
  TExplorerPageState Recycled;
  TExplorerPageState Search;
  bool IsSearchShown = true;
  bool IsStopShown = false;
  bool IsRecycleButtonsVisible = false;
  bool IsToolbarsVisible = true;

  std::function<void(TExplorerPage)> OnChanged;

private:
  TExplorerPageState &Edit(TExplorerPage Page);
  void Changed(TExplorerPage Page);
};

// ---- the views ------------------------------------------------------------------

// The three trees, the page controls and the search-running flag of the
// one restore explorer.
class TRestoreExplorerFaceInfo {
public:
  explicit TRestoreExplorerFaceInfo(ExplorerPageControls &Controls,
                                    RestoreExplorerTextUtil::TLocalTimeText TimeText =
                                        TRestoreExplorerTree::StandardTimeText);

  ExplorerPageControls &Controls;
  TRestoreExplorerTree Explorer;
  TRestoreRecycleTree Recycle;
  TRestoreSearchTree Search;

  // Set by a search's start, cleared by its stop and by the dialog's Stop
  // button; results arriving while it is clear are dropped.
  bool IsSearchRunning = false;

  // The copy shown (owner and holding destination): busy and
  // not-connected reports of other copies are dropped. Empty: any.
  void SetCopy(const std::string &OwnerID, const std::string &RestoreFrom);
  bool IsShownCopy(const TRestoreKeyItemInfo &Key) const;

  // A new search: the Search tree emptied and taking the answers of
  // Generation from now on.
  void StartSearch(uint64_t Generation);
  // The user's stop: results still arriving are dropped.
  void StopSearch() { IsSearchRunning = false; }

private:
  std::string OwnerID;
  std::string RestoreFrom;
};

// The restore explorer's trees and page controls as one computer's back
// end holds them, beside its other views: the browse and search workers'
// answers are built on them before any dialog exists, and the dialog
// shows them. TimeText is how the trees show a local time; the dialog
// gives the locale's form when it is made (UI thread, before any row).
class TRestoreExplorerViews {
public:
  TRestoreExplorerViews() = default;
  TRestoreExplorerViews(const TRestoreExplorerViews &) = delete;
  TRestoreExplorerViews &operator=(const TRestoreExplorerViews &) = delete;

  TExplorerPageRecord PageRecord;
  RestoreExplorerTextUtil::TLocalTimeText TimeText = TRestoreExplorerTree::StandardTimeText;
  TRestoreExplorerFaceInfo Views{PageRecord, [this](TDateTime Local) { return TimeText(Local); }};
};

// ---- the changes ------------------------------------------------------------------

class TRestoreExplorerFaceBase : public TFaceChangeInfo {
public:
  explicit TRestoreExplorerFaceBase(TRestoreExplorerFaceInfo &Views) : Views(Views) {}

protected:
  TRestoreExplorerFaceInfo &Views;
};

// One listing into the Explorer tree.
class TRestoreExplorerAddFace final : public TRestoreExplorerFaceBase {
public:
  TRestoreExplorerAddFace(TRestoreExplorerFaceInfo &Views, uint64_t Generation,
                          std::vector<TExplorerResultParams> Results);
  void Update() override;

private:
  uint64_t Generation;
  std::vector<TExplorerResultParams> Results;
};

// One kept-editions listing into the Recycled tree.
class TRestoreDeleteExplorerAddFace final : public TRestoreExplorerFaceBase {
public:
  TRestoreDeleteExplorerAddFace(TRestoreExplorerFaceInfo &Views, uint64_t Generation,
                                std::vector<TExplorerResultParams> Results);
  void Update() override;

private:
  uint64_t Generation;
  std::vector<TExplorerResultParams> Results;
};

// Shows the "Show Deleted Files" buttons when the Recycled tree has
// something to show, and the toolbars when its first node is a file.
class TRestoreRecycleEmptyCheckFace final : public TRestoreExplorerFaceBase {
public:
  TRestoreRecycleEmptyCheckFace(TRestoreExplorerFaceInfo &Views, uint64_t Generation);
  void Update() override;

private:
  uint64_t Generation;
};

// One portion of search results (only while the search runs).
class TRestoreSearchAddFace final : public TRestoreExplorerFaceBase {
public:
  TRestoreSearchAddFace(TRestoreExplorerFaceInfo &Views, uint64_t Generation,
                        std::vector<TSearchResultParams> Results);
  void Update() override;

private:
  uint64_t Generation;
  std::vector<TSearchResultParams> Results;
};

// One listing below an expanded search result.
class TRestoreSearchExplorerAddFace final : public TRestoreExplorerFaceBase {
public:
  TRestoreSearchExplorerAddFace(TRestoreExplorerFaceInfo &Views, uint64_t Generation,
                                std::vector<TExplorerResultParams> Results, bool IsDeleted);
  void Update() override;

private:
  uint64_t Generation;
  std::vector<TExplorerResultParams> Results;
  bool IsDeleted;
};

// The search stopped at its result limit: the status says so.
class TRestoreSearchTooManyFace final : public TRestoreExplorerFaceBase {
public:
  TRestoreSearchTooManyFace(TRestoreExplorerFaceInfo &Views, uint64_t Generation);
  void Update() override;

private:
  uint64_t Generation;
};

// The states of a page: Start, Stop, Busy, NotConn.
enum class TExplorerState { Start, Stop, Busy, NotConn };

class TRestoreExplorerStatusChangeFace : public TRestoreExplorerFaceBase {
public:
  TRestoreExplorerStatusChangeFace(TRestoreExplorerFaceInfo &Views, TExplorerPage Page,
                                   TExplorerState State)
      : TRestoreExplorerFaceBase(Views), Page(Page), State(State) {}
  // A report about this copy only: nothing happens when another is shown.
  void SetCopyKey(const TRestoreKeyItemInfo &Key) { CopyKey = Key; }
  void Update() override;

protected:
  TExplorerPage Page;
  TExplorerState State;
  std::optional<TRestoreKeyItemInfo> CopyKey;
};

// One state of one page.
template <TExplorerPage ThePage, TExplorerState TheState>
class TRestoreExplorerStateFace final : public TRestoreExplorerStatusChangeFace {
public:
  explicit TRestoreExplorerStateFace(TRestoreExplorerFaceInfo &Views)
      : TRestoreExplorerStatusChangeFace(Views, ThePage, TheState) {}
};

using TRestoreExplorerStartFace =
    TRestoreExplorerStateFace<TExplorerPage::Explorer, TExplorerState::Start>;
using TRestoreExplorerStopFace =
    TRestoreExplorerStateFace<TExplorerPage::Explorer, TExplorerState::Stop>;
using TRestoreExplorerBusyFace =
    TRestoreExplorerStateFace<TExplorerPage::Explorer, TExplorerState::Busy>;
using TRestoreExplorerNotConnFace =
    TRestoreExplorerStateFace<TExplorerPage::Explorer, TExplorerState::NotConn>;

using TRestoreDeleteExplorerStartFace =
    TRestoreExplorerStateFace<TExplorerPage::Recycled, TExplorerState::Start>;
using TRestoreDeleteExplorerStopFace =
    TRestoreExplorerStateFace<TExplorerPage::Recycled, TExplorerState::Stop>;
using TRestoreDeleteExplorerBusyFace =
    TRestoreExplorerStateFace<TExplorerPage::Recycled, TExplorerState::Busy>;
using TRestoreDeleteExplorerNotConnFace =
    TRestoreExplorerStateFace<TExplorerPage::Recycled, TExplorerState::NotConn>;

// The Search page's states also switch "Search" and "Stop" and the
// search-running flag.
using TRestoreSearchStartFace =
    TRestoreExplorerStateFace<TExplorerPage::Search, TExplorerState::Start>;
using TRestoreSearchStopFace = TRestoreExplorerStateFace<TExplorerPage::Search, TExplorerState::Stop>;
using TRestoreSearchBusyFace = TRestoreExplorerStateFace<TExplorerPage::Search, TExplorerState::Busy>;
using TRestoreSearchNotConnFace =
    TRestoreExplorerStateFace<TExplorerPage::Search, TExplorerState::NotConn>;

// ---- the answers ------------------------------------------------------------------

// What the browse workers post for the Explorer page.
class RestoreExplorerAppApi {
public:
  RestoreExplorerAppApi(TRestoreExplorerFaceInfo &Views, TRestoreChangePost &Post)
      : Views(Views), Post(Post) {}
  void StartExplorer();
  void StopExplorer();
  // About the copy of Key when given.
  void CloudPcBusy(std::optional<TRestoreKeyItemInfo> Key = std::nullopt);
  void CloudPcNotConn(std::optional<TRestoreKeyItemInfo> Key = std::nullopt);
  void ShowResult(uint64_t Generation, std::vector<TExplorerResultParams> Results);

private:
  TRestoreExplorerFaceInfo &Views;
  TRestoreChangePost &Post;
};

// The same for the Recycled page.
class RestoreDeleteExplorerAppApi {
public:
  RestoreDeleteExplorerAppApi(TRestoreExplorerFaceInfo &Views, TRestoreChangePost &Post)
      : Views(Views), Post(Post) {}
  void StartExplorer();
  void StopExplorer();
  // About the copy of Key when given.
  void CloudPcBusy(std::optional<TRestoreKeyItemInfo> Key = std::nullopt);
  void CloudPcNotConn(std::optional<TRestoreKeyItemInfo> Key = std::nullopt);
  void ShowResult(uint64_t Generation, std::vector<TExplorerResultParams> Results);
  void RecycleEmptyCheck(uint64_t Generation);

private:
  TRestoreExplorerFaceInfo &Views;
  TRestoreChangePost &Post;
};

// The same for the Search page.
class RestoreSearchAppApi {
public:
  RestoreSearchAppApi(TRestoreExplorerFaceInfo &Views, TRestoreChangePost &Post)
      : Views(Views), Post(Post) {}
  void StartExplorer();
  void StopExplorer();
  // About the copy of Key when given.
  void CloudPcBusy(std::optional<TRestoreKeyItemInfo> Key = std::nullopt);
  void CloudPcNotConn(std::optional<TRestoreKeyItemInfo> Key = std::nullopt);
  void ShowResult(uint64_t Generation, std::vector<TSearchResultParams> Results);
  void ShowExplorer(uint64_t Generation, std::vector<TExplorerResultParams> Results);
  void ShowExplorerDeleted(uint64_t Generation, std::vector<TExplorerResultParams> Results);
  void SearchTooMany(uint64_t Generation);

private:
  TRestoreExplorerFaceInfo &Views;
  TRestoreChangePost &Post;
};

// Everything the browse and search workers and the connection handler
// report, turned into the changes above. Reports about previews go on to
// PreviewReporter.
class TRestoreExplorerAppLinks final : public TRestoreExplorerAnswers,
                                       public TRestoreExplorerAppReporter,
                                       public TRestoreWorkConnReporter {
public:
  TRestoreExplorerAppLinks(TRestoreExplorerFaceInfo &Views, TRestoreChangePost &Post,
                           TRestoreWorkConnReporter &PreviewReporter);

  // TRestoreExplorerAnswers
  void ShowExplorerResults(const TRestoreExplorerInfo &Job,
                           std::vector<TExplorerResultParams> Results) override;
  void RecycleEmptyCheck(const TRestoreExplorerInfo &Job) override;
  void ShowSearchResults(const TRestoreSearchInfo &Job,
                         std::vector<TSearchResultParams> Results) override;
  void SearchTooMany(const TRestoreSearchInfo &Job) override;

  // TRestoreExplorerAppReporter (the Search page's start and stop come
  // through SearchReporter).
  void StartExplorer() override;
  void StopExplorer() override;
  void StartDeleteExplorer() override;
  void StopDeleteExplorer() override;

  // TRestoreWorkConnReporter
  void CloudPcBusy(TRestoreConnKind Kind, const TRestoreKeyItemInfo &Key,
                   bool IsDeleted) override;
  void CloudPcNotConn(TRestoreConnKind Kind, const TRestoreKeyItemInfo &Key,
                      bool IsDeleted) override;

  // The two reporter faces the handlers take.
  TRestoreExplorerAppReporter &ExplorerReporter() { return *this; }
  TRestoreSearchAppReporter &SearchReporter() { return SearchStates; }

private:
  class TSearchStates final : public TRestoreSearchAppReporter {
  public:
    explicit TSearchStates(RestoreSearchAppApi &Api) : Api(Api) {}
    void StartExplorer() override { Api.StartExplorer(); }
    void StopExplorer() override { Api.StopExplorer(); }

  private:
    RestoreSearchAppApi &Api;
  };

  TRestoreExplorerFaceInfo &Views;
  RestoreExplorerAppApi ExplorerApi;
  RestoreDeleteExplorerAppApi DeleteExplorerApi;
  RestoreSearchAppApi SearchApi;
  TSearchStates SearchStates{SearchApi};
  TRestoreWorkConnReporter &PreviewReporter;
};

// ---- the requests ------------------------------------------------------------------

class RestoreExplorerUserApi {
public:
  // Queue a local or network browse job for the listing; false when the
  // handler no longer takes jobs.
  static bool ReadLocal(TMyRestoreExplorerHandler &Handler, const TRestoreExplorerParams &Params);
  static bool ReadNetwork(TMyRestoreExplorerHandler &Handler,
                          const TRestoreExplorerParams &Params);
};

class RestoreSearchUserApi {
public:
  static bool ReadLocal(TMyRestoreSearchHandler &Handler, const TRestoreSearchParams &Params);
  static bool ReadNetwork(TMyRestoreSearchHandler &Handler, const TRestoreSearchParams &Params);
  // The running search ends at its next stop test.
  static void StopSearch(TMyRestoreSearchHandler &Handler);
};

// The dialog's requests on one computer's browse and search handlers.
class TRestoreExplorerUserRequests final : public TRestoreExplorerRequests {
public:
  TRestoreExplorerUserRequests(TMyRestoreExplorerHandler &ExplorerHandler,
                               TMyRestoreSearchHandler &SearchHandler)
      : ExplorerHandler(ExplorerHandler), SearchHandler(SearchHandler) {}
  void ReadExplorer(const TRestoreExplorerParams &Params, bool IsLocal) override;
  void ReadSearch(const TRestoreSearchParams &Params, bool IsLocal) override;
  void StopSearch() override;

private:
  TMyRestoreExplorerHandler &ExplorerHandler;
  TMyRestoreSearchHandler &SearchHandler;
};

} // namespace vm
