/*
 * Carries restore browsing and searching both ways between the workers and the dialog. Answers and
 * state reports become change objects posted to one queue; their Update later edits the trees and
 * page controls held in the shared views. Whether an answer is still wanted is decided in Update,
 * not when it is posted, so one overtaken while waiting is dropped. A search's Start change has to
 * be applied before its results and its Stop after them, because the running flag they switch
 * gates those results. Requests go the other way, as filled job records queued on the browse or
 * search handler.
 */
#include "restore/RestoreExplorerFaces.h"

namespace vm {

// ---- page states ------------------------------------------------------------------

TExplorerPageState &TExplorerPageRecord::Edit(TExplorerPage Page) {
  // Explorer leaves the switch for the return below, so a value outside the enum would also land
  // on the Explorer page.
  switch (Page) {
  case TExplorerPage::Recycled:
    return Recycled;
  case TExplorerPage::Search:
    return Search;
  case TExplorerPage::Explorer:
    break;
  }
  return Explorer;
}

// Edit only picks a member and writes nothing, so the const cast merely reuses its page choice;
// the result is handed out as const again.
const TExplorerPageState &TExplorerPageRecord::Page(TExplorerPage Page) const {
  return const_cast<TExplorerPageRecord *>(this)->Edit(Page);
}

// Runs inside the setter, after the field is written, so the listener already reads the new value.
// It is told even when the value set equals the old one. The test is needed because calling an
// empty std::function throws.
void TExplorerPageRecord::Changed(TExplorerPage Page) {
  if (OnChanged)
    OnChanged(Page);
}

void TExplorerPageRecord::SetStatusTimer(TExplorerPage Page, bool IsEnabled) {
  Edit(Page).IsTimerEnabled = IsEnabled;
  Changed(Page);
}

void TExplorerPageRecord::SetProgressShown(TExplorerPage Page, bool IsShown) {
  Edit(Page).IsProgressShown = IsShown;
  Changed(Page);
}

void TExplorerPageRecord::SetStatusPanelShown(TExplorerPage Page, bool IsShown) {
  Edit(Page).IsStatusPanelShown = IsShown;
  Changed(Page);
}

void TExplorerPageRecord::SetStatusText(TExplorerPage Page, const std::string &Text) {
  Edit(Page).StatusText = Text;
  Changed(Page);
}

void TExplorerPageRecord::RefreshTree(TExplorerPage Page) {
  // A count rather than a flag: two refreshes in a row go from 0 to 2 and can be told from one.
  ++Edit(Page).RefreshCount;
  Changed(Page);
}

// Both flags are written before the single notification, so the listener does not see one button
// switched and the other not yet. The parameters hide the fields of the same name, hence this->.
void TExplorerPageRecord::SetSearchButtons(bool IsSearchShown, bool IsStopShown) {
  this->IsSearchShown = IsSearchShown;
  this->IsStopShown = IsStopShown;
  Changed(TExplorerPage::Search);
}

// Reported under the Explorer page, so a listener that looks only at Recycled changes would miss
// it.
void TExplorerPageRecord::SetRecycleButtonsVisible(bool IsVisible) {
  IsRecycleButtonsVisible = IsVisible;
  Changed(TExplorerPage::Explorer);
}

void TExplorerPageRecord::SetToolbarsVisible(bool IsVisible) {
  IsToolbarsVisible = IsVisible;
  Changed(TExplorerPage::Explorer);
}

// ---- the views ------------------------------------------------------------------

TRestoreExplorerFaceInfo::TRestoreExplorerFaceInfo(ExplorerPageControls &Controls,
                                                   RestoreExplorerTextUtil::TLocalTimeText TimeText)
    : Controls(Controls), Explorer(TimeText), Recycle(TimeText), Search(TimeText) {}

// Changes only which copy's reports IsShownCopy lets through; the trees and their generations stay
// as they are.
void TRestoreExplorerFaceInfo::SetCopy(const std::string &OwnerID,
                                       const std::string &RestoreFrom) {
  this->OwnerID = OwnerID;
  this->RestoreFrom = RestoreFrom;
}

bool TRestoreExplorerFaceInfo::IsShownCopy(const TRestoreKeyItemInfo &Key) const {
  // Only both fields empty means any copy. With owner "A" and an empty destination, a key must
  // have exactly "A" and an empty destination to match.
  if (OwnerID.empty() && RestoreFrom.empty())
    return true;
  return Key.OwnerPcID == OwnerID && Key.RestoreFrom == RestoreFrom;
}

// Does not raise IsSearchRunning; the posted Start change does that. Results applied between this
// call and that change are still dropped, even with the right generation.
void TRestoreExplorerFaceInfo::StartSearch(uint64_t Generation) {
  Search.Clear();
  Search.SetGeneration(Generation);
}

// ---- the changes ------------------------------------------------------------------

TRestoreExplorerAddFace::TRestoreExplorerAddFace(TRestoreExplorerFaceInfo &Views,
                                                 uint64_t Generation,
                                                 std::vector<TExplorerResultParams> Results)
    : TRestoreExplorerFaceBase(Views), Generation(Generation), Results(std::move(Results)) {}

void TRestoreExplorerAddFace::Update() {
  // Tested when the change is applied: if the user opened another copy while this listing waited
  // in the queue, the tree has moved on and the whole listing is dropped.
  if (Views.Explorer.IsCurrent(Generation))
    Views.Explorer.AddResults(Results);
}

TRestoreDeleteExplorerAddFace::TRestoreDeleteExplorerAddFace(
    TRestoreExplorerFaceInfo &Views, uint64_t Generation,
    std::vector<TExplorerResultParams> Results)
    : TRestoreExplorerFaceBase(Views), Generation(Generation), Results(std::move(Results)) {}

void TRestoreDeleteExplorerAddFace::Update() {
  // Asks the Recycled tree, not the Explorer tree, so each listing is measured against the latest
  // request of its own kind.
  if (Views.Recycle.IsCurrent(Generation))
    Views.Recycle.AddResults(Results);
}

TRestoreRecycleEmptyCheckFace::TRestoreRecycleEmptyCheckFace(TRestoreExplorerFaceInfo &Views,
                                                             uint64_t Generation)
    : TRestoreExplorerFaceBase(Views), Generation(Generation) {}

void TRestoreRecycleEmptyCheckFace::Update() {
  // Reads what the listing has put into the tree, so this change must be posted after that
  // listing. It can only show the buttons: a stale or empty listing leaves them as they were and
  // does not hide them.
  if (!Views.Recycle.IsCurrent(Generation) || !Views.Recycle.HasSomethingToShow())
    return;
  Views.Controls.SetRecycleButtonsVisible(true);
  // With a folder as the first node the toolbars keep their present state; they are not hidden
  // here.
  if (Views.Recycle.IsFirstTopFile())
    Views.Controls.SetToolbarsVisible(true);
}

TRestoreSearchAddFace::TRestoreSearchAddFace(TRestoreExplorerFaceInfo &Views, uint64_t Generation,
                                             std::vector<TSearchResultParams> Results)
    : TRestoreExplorerFaceBase(Views), Generation(Generation), Results(std::move(Results)) {}

void TRestoreSearchAddFace::Update() {
  // Both tests are needed. The user's stop clears the flag but leaves the generation alone, so
  // portions still queued would pass the second test; portions of an earlier search can arrive
  // while a new one runs and would pass the first.
  if (Views.IsSearchRunning && Views.Search.IsCurrent(Generation))
    Views.Search.AddResults(Results);
}

TRestoreSearchExplorerAddFace::TRestoreSearchExplorerAddFace(
    TRestoreExplorerFaceInfo &Views, uint64_t Generation,
    std::vector<TExplorerResultParams> Results, bool IsDeleted)
    : TRestoreExplorerFaceBase(Views), Generation(Generation), Results(std::move(Results)),
      IsDeleted(IsDeleted) {}

void TRestoreSearchExplorerAddFace::Update() {
  // The running flag is left out on purpose of the test: a folder below a result can be opened
  // after the search has ended, and its listing must still be shown.
  if (Views.Search.IsCurrent(Generation))
    Views.Search.AddExplorerResults(Results, IsDeleted);
}

TRestoreSearchTooManyFace::TRestoreSearchTooManyFace(TRestoreExplorerFaceInfo &Views,
                                                     uint64_t Generation)
    : TRestoreExplorerFaceBase(Views), Generation(Generation) {}

void TRestoreSearchTooManyFace::Update() {
  if (!Views.Search.IsCurrent(Generation))
    return;
  // The text is set before the panel appears, so the panel does not come up with an older message.
  // A Stop change that follows leaves the panel alone, so the message stays until the next Start
  // hides it.
  Views.Controls.SetStatusText(TExplorerPage::Search, RestoreSearchTooManyText);
  Views.Controls.SetStatusPanelShown(TExplorerPage::Search, true);
}

void TRestoreExplorerStatusChangeFace::Update() {
  // Start and Stop are posted without a key and apply whichever copy is shown. Busy and
  // not-connected reports that name a copy are compared with the one shown now, not the one shown
  // when they were posted.
  if (CopyKey && !Views.IsShownCopy(*CopyKey))
    return;
  ExplorerPageControls &controls = Views.Controls;
  const bool isSearch = Page == TExplorerPage::Search;
  switch (State) {
  case TExplorerState::Start:
    // The progress bar is not shown here but left to the timer, so a listing that stops before the
    // timer fires shows no bar. Hiding the panel clears away the message of the previous run.
    controls.SetStatusTimer(Page, true);
    controls.SetStatusPanelShown(Page, false);
    if (isSearch) {
      controls.SetSearchButtons(false, true);
      // From here on result portions are accepted, so the worker has to post Start ahead of its
      // first portion.
      Views.IsSearchRunning = true;
    }
    break;
  case TExplorerState::Stop:
    // The timer goes off together with the bar; left running, it could bring the marquee back on a
    // finished page. The status panel is not touched, so a busy or not-connected message outlives
    // the stop.
    controls.SetStatusTimer(Page, false);
    controls.SetProgressShown(Page, false);
    controls.RefreshTree(Page);
    if (isSearch) {
      controls.SetSearchButtons(true, false);
      // Portions applied after this are dropped, so the last one must be posted before Stop.
      Views.IsSearchRunning = false;
    }
    break;
  // Only the message changes. The timer, the bar and the search buttons stay in their working
  // state until a Stop change arrives.
  case TExplorerState::Busy:
    controls.SetStatusText(Page, RestoreExplorerStatusText::Busy);
    controls.SetStatusPanelShown(Page, true);
    break;
  case TExplorerState::NotConn:
    controls.SetStatusText(Page, RestoreExplorerStatusText::NotConn);
    controls.SetStatusPanelShown(Page, true);
    break;
  }
}

// ---- the answers ------------------------------------------------------------------

namespace {

// The face type fixes the page and the state, so a caller adds only the key. The key has to be set
// before PostFace, which takes ownership and leaves the local pointer null.
template <class TFace>
void PostState(TRestoreChangePost &Post, TRestoreExplorerFaceInfo &Views,
               const std::optional<TRestoreKeyItemInfo> &Key = std::nullopt) {
  auto face = std::make_unique<TFace>(Views);
  if (Key)
    face->SetCopyKey(*Key);
  Post.PostFace(std::move(face));
}

} // namespace

// Only queues the change; the page itself switches when the queue runs its Update.
void RestoreExplorerAppApi::StartExplorer() { PostState<TRestoreExplorerStartFace>(Post, Views); }
void RestoreExplorerAppApi::StopExplorer() { PostState<TRestoreExplorerStopFace>(Post, Views); }
// Without a key the report is shown for whichever copy is open; with one it is dropped if another
// copy is open by then.
void RestoreExplorerAppApi::CloudPcBusy(std::optional<TRestoreKeyItemInfo> Key) {
  PostState<TRestoreExplorerBusyFace>(Post, Views, Key);
}
void RestoreExplorerAppApi::CloudPcNotConn(std::optional<TRestoreKeyItemInfo> Key) {
  PostState<TRestoreExplorerNotConnFace>(Post, Views, Key);
}
// The results are moved through to the change, so a long listing is not copied on the way; the
// caller's vector is given up.
void RestoreExplorerAppApi::ShowResult(uint64_t Generation,
                                       std::vector<TExplorerResultParams> Results) {
  Post.PostFace(std::make_unique<TRestoreExplorerAddFace>(Views, Generation, std::move(Results)));
}

void RestoreDeleteExplorerAppApi::StartExplorer() {
  PostState<TRestoreDeleteExplorerStartFace>(Post, Views);
}
void RestoreDeleteExplorerAppApi::StopExplorer() {
  PostState<TRestoreDeleteExplorerStopFace>(Post, Views);
}
void RestoreDeleteExplorerAppApi::CloudPcBusy(std::optional<TRestoreKeyItemInfo> Key) {
  PostState<TRestoreDeleteExplorerBusyFace>(Post, Views, Key);
}
void RestoreDeleteExplorerAppApi::CloudPcNotConn(std::optional<TRestoreKeyItemInfo> Key) {
  PostState<TRestoreDeleteExplorerNotConnFace>(Post, Views, Key);
}
void RestoreDeleteExplorerAppApi::ShowResult(uint64_t Generation,
                                             std::vector<TExplorerResultParams> Results) {
  Post.PostFace(
      std::make_unique<TRestoreDeleteExplorerAddFace>(Views, Generation, std::move(Results)));
}
// Call it after ShowResult with the same generation, since the check looks at the tree that
// listing fills.
void RestoreDeleteExplorerAppApi::RecycleEmptyCheck(uint64_t Generation) {
  Post.PostFace(std::make_unique<TRestoreRecycleEmptyCheckFace>(Views, Generation));
}

void RestoreSearchAppApi::StartExplorer() { PostState<TRestoreSearchStartFace>(Post, Views); }
void RestoreSearchAppApi::StopExplorer() { PostState<TRestoreSearchStopFace>(Post, Views); }
void RestoreSearchAppApi::CloudPcBusy(std::optional<TRestoreKeyItemInfo> Key) {
  PostState<TRestoreSearchBusyFace>(Post, Views, Key);
}
void RestoreSearchAppApi::CloudPcNotConn(std::optional<TRestoreKeyItemInfo> Key) {
  PostState<TRestoreSearchNotConnFace>(Post, Views, Key);
}
void RestoreSearchAppApi::ShowResult(uint64_t Generation,
                                     std::vector<TSearchResultParams> Results) {
  Post.PostFace(std::make_unique<TRestoreSearchAddFace>(Views, Generation, std::move(Results)));
}
// False marks the rows as current files. ShowExplorerDeleted differs only in passing true, for
// kept editions; both go below a result in the Search tree.
void RestoreSearchAppApi::ShowExplorer(uint64_t Generation,
                                       std::vector<TExplorerResultParams> Results) {
  Post.PostFace(std::make_unique<TRestoreSearchExplorerAddFace>(Views, Generation,
                                                                std::move(Results), false));
}
void RestoreSearchAppApi::ShowExplorerDeleted(uint64_t Generation,
                                              std::vector<TExplorerResultParams> Results) {
  Post.PostFace(std::make_unique<TRestoreSearchExplorerAddFace>(Views, Generation,
                                                                std::move(Results), true));
}
void RestoreSearchAppApi::SearchTooMany(uint64_t Generation) {
  Post.PostFace(std::make_unique<TRestoreSearchTooManyFace>(Views, Generation));
}

// The three page operations share one post, so changes for different pages also keep the order in
// which they were reported. SearchStates is bound to SearchApi by its default initializer and
// therefore must stay declared after it.
TRestoreExplorerAppLinks::TRestoreExplorerAppLinks(TRestoreExplorerFaceInfo &Views,
                                                   TRestoreChangePost &Post,
                                                   TRestoreWorkConnReporter &PreviewReporter)
    : Views(Views), ExplorerApi(Views, Post), DeleteExplorerApi(Views, Post),
      SearchApi(Views, Post), PreviewReporter(PreviewReporter) {}

void TRestoreExplorerAppLinks::ShowExplorerResults(const TRestoreExplorerInfo &Job,
                                                   std::vector<TExplorerResultParams> Results) {
  // IsSearch is tested ahead of IsDeleted alone: a job with both set belongs below a search result
  // as kept editions, and would land in the Recycled tree if the order were turned round.
  if (Job.IsSearch && Job.IsDeleted)
    SearchApi.ShowExplorerDeleted(Job.Generation, std::move(Results));
  else if (Job.IsSearch)
    SearchApi.ShowExplorer(Job.Generation, std::move(Results));
  else if (Job.IsDeleted)
    DeleteExplorerApi.ShowResult(Job.Generation, std::move(Results));
  else
    ExplorerApi.ShowResult(Job.Generation, std::move(Results));
}

// Goes to the Recycled page whatever the job's flags say; only the generation is passed on.
void TRestoreExplorerAppLinks::RecycleEmptyCheck(const TRestoreExplorerInfo &Job) {
  DeleteExplorerApi.RecycleEmptyCheck(Job.Generation);
}

void TRestoreExplorerAppLinks::ShowSearchResults(const TRestoreSearchInfo &Job,
                                                 std::vector<TSearchResultParams> Results) {
  SearchApi.ShowResult(Job.Generation, std::move(Results));
}

void TRestoreExplorerAppLinks::SearchTooMany(const TRestoreSearchInfo &Job) {
  SearchApi.SearchTooMany(Job.Generation);
}

// These four carry no job or copy, so their changes apply to the page regardless of which copy is
// shown.
void TRestoreExplorerAppLinks::StartExplorer() { ExplorerApi.StartExplorer(); }
void TRestoreExplorerAppLinks::StopExplorer() { ExplorerApi.StopExplorer(); }
void TRestoreExplorerAppLinks::StartDeleteExplorer() { DeleteExplorerApi.StartExplorer(); }
void TRestoreExplorerAppLinks::StopDeleteExplorer() { DeleteExplorerApi.StopExplorer(); }

// The key becomes the optional one of the page operations, so the report is filtered by copy when
// applied. IsDeleted picks between the Explorer and Recycled pages and has no effect on a search.
void TRestoreExplorerAppLinks::CloudPcBusy(TRestoreConnKind Kind, const TRestoreKeyItemInfo &Key,
                                           bool IsDeleted) {
  switch (Kind) {
  case TRestoreConnKind::Explorer:
    if (IsDeleted)
      DeleteExplorerApi.CloudPcBusy(Key);
    else
      ExplorerApi.CloudPcBusy(Key);
    return;
  case TRestoreConnKind::Search:
    SearchApi.CloudPcBusy(Key);
    return;
  case TRestoreConnKind::Down:
  case TRestoreConnKind::Preview:
    break;
  }
  // Reached by Down as well as Preview; both are forwarded with their kind unchanged, so the
  // receiver can tell them apart.
  PreviewReporter.CloudPcBusy(Kind, Key, IsDeleted);
}

// Same routing as CloudPcBusy. A new connection kind has to be placed in both switches, or its two
// reports would go to different places.
void TRestoreExplorerAppLinks::CloudPcNotConn(TRestoreConnKind Kind,
                                              const TRestoreKeyItemInfo &Key, bool IsDeleted) {
  switch (Kind) {
  case TRestoreConnKind::Explorer:
    if (IsDeleted)
      DeleteExplorerApi.CloudPcNotConn(Key);
    else
      ExplorerApi.CloudPcNotConn(Key);
    return;
  case TRestoreConnKind::Search:
    SearchApi.CloudPcNotConn(Key);
    return;
  case TRestoreConnKind::Down:
  case TRestoreConnKind::Preview:
    break;
  }
  PreviewReporter.CloudPcNotConn(Kind, Key, IsDeleted);
}

// ---- the requests ------------------------------------------------------------------

namespace {

// One filler for local and network jobs, which share these setters. The record is completed before
// it is queued, because a worker may take it at once. The generation must be copied too: the
// answers bring it back, and the trees judge them by it.
template <class TJob> std::unique_ptr<TJob> NewExplorerJob(const TRestoreExplorerParams &Params) {
  auto job = std::make_unique<TJob>();
  job->SetItemInfo(Params.RestorePath, Params.OwnerID, Params.RestoreFrom);
  job->SetExplorerInfo(Params.IsFile, Params.IsDeleted);
  job->SetEncryptedInfo(Params.IsEncrypted, Params.PasswordExt);
  job->SetIsSearch(Params.IsSerach);
  job->SetGeneration(Params.Generation);
  return job;
}

// HasDeleted widens the search to kept editions, whereas IsDeleted in a browse job lists them
// instead of the current files.
template <class TJob> std::unique_ptr<TJob> NewSearchJob(const TRestoreSearchParams &Params) {
  auto job = std::make_unique<TJob>();
  job->SetItemInfo(Params.RestorePath, Params.OwnerID, Params.RestoreFrom);
  job->SetSearchInfo(Params.IsFile, Params.HasDeleted);
  job->SetEncryptedInfo(Params.IsEncrypted, Params.PasswordExt);
  job->SetSearchName(Params.SerachName);
  job->SetGeneration(Params.Generation);
  return job;
}

} // namespace

// The job type alone decides between local and network work; the parameters are filled in the same
// way for both.
bool RestoreExplorerUserApi::ReadLocal(TMyRestoreExplorerHandler &Handler,
                                       const TRestoreExplorerParams &Params) {
  return Handler.AddRestoreJob(NewExplorerJob<TLocalRestoreExplorerInfo>(Params));
}

bool RestoreExplorerUserApi::ReadNetwork(TMyRestoreExplorerHandler &Handler,
                                         const TRestoreExplorerParams &Params) {
  return Handler.AddRestoreJob(NewExplorerJob<TNetworkRestoreExplorerInfo>(Params));
}

bool RestoreSearchUserApi::ReadLocal(TMyRestoreSearchHandler &Handler,
                                     const TRestoreSearchParams &Params) {
  return Handler.AddRestoreJob(NewSearchJob<TLocalRestoreSearchInfo>(Params));
}

bool RestoreSearchUserApi::ReadNetwork(TMyRestoreSearchHandler &Handler,
                                       const TRestoreSearchParams &Params) {
  return Handler.AddRestoreJob(NewSearchJob<TNetworkRestoreSearchInfo>(Params));
}

void RestoreSearchUserApi::StopSearch(TMyRestoreSearchHandler &Handler) {
  // Only lowers the handler's flag and does not wait for the search to end. Portions already
  // posted are kept out by the running flag of the views, which this call does not clear.
  Handler.SetIsRestoreRun(false);
}

// The interface returns nothing, so the queue's answer ends here: when the handler no longer takes
// jobs, the caller gets no sign of it from this call.
void TRestoreExplorerUserRequests::ReadExplorer(const TRestoreExplorerParams &Params,
                                                bool IsLocal) {
  if (IsLocal)
    RestoreExplorerUserApi::ReadLocal(ExplorerHandler, Params);
  else
    RestoreExplorerUserApi::ReadNetwork(ExplorerHandler, Params);
}

// Handles a refused job as ReadExplorer does. The Search tree must be given the same generation
// through StartSearch, or the results will not count as current.
void TRestoreExplorerUserRequests::ReadSearch(const TRestoreSearchParams &Params, bool IsLocal) {
  if (IsLocal)
    RestoreSearchUserApi::ReadLocal(SearchHandler, Params);
  else
    RestoreSearchUserApi::ReadNetwork(SearchHandler, Params);
}

void TRestoreExplorerUserRequests::StopSearch() { RestoreSearchUserApi::StopSearch(SearchHandler); }

} // namespace vm
