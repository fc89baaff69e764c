/*
 * Carries out the operations on restore jobs. The API functions fill small handle objects with
 * values and call Update, which changes the shared model first where the value is kept there, then
 * posts the UI change and, for stored values, the XML change. A user's pick goes through AddPick:
 * it is added and started, or kept in the model while its job is restoring and taken up when
 * RestoreStop ends that run. The read handles serve loading, so they fill the model and the page
 * without posting XML back.
 */
#include "restore/RestoreDownApi.h"

#include "foundation/DayLog.h"
#include "foundation/DebugLock.h"
#include "foundation/MyFilePath.h"
#include "restore/RestoreHandler.h"

namespace vm {

using W = RestoreDownInfoWriteUtil;
using R = RestoreDownInfoReadUtil;

namespace {

// SavePath is part of the key, so the same copy restored into two folders gives two keys.
TRestoreKeyItemInfo KeyOf(const TRestoreDownAddParams &Params) {
  return {Params.RestorePath, Params.OwnerPcID, Params.RestoreFrom, Params.SavePath};
}

std::string KeyText(const TRestoreKeyItemInfo &Key) {
  return "\"" + Key.RestorePath + "\" of " + Key.OwnerPcID + " from " + Key.RestoreFrom + " to \"" +
         Key.SavePath + "\"";
}

std::string SourceName(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key) {
  return RestoreDownSourceReadUtil::ReadSourceName(Ops, Key);
}

// The extra arguments follow the views and the key into the constructor of TFace, so their order
// must match it.
template <class TFace, class... TArgs>
void PostJobFace(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key, TArgs &&...Args) {
  Ops.Post.PostFace(std::make_unique<TFace>(Ops.Views, Key, std::forward<TArgs>(Args)...));
}

template <class TFace> void PostPageFace(const TRestoreDownOps &Ops) {
  Ops.Post.PostFace(std::make_unique<TFace>(Ops.Views));
}

// Posts a UI change only; neither the model nor the XML store is touched by an error.
void AddError(const TRestoreDownOps &Ops, const TRestoreDownErrorAddParams &Params,
              const char *ErrorStatus) {
  auto face = std::make_unique<TRestoreDownErrorAddFace>(Ops.Views, Params);
  face->SetFilePath(Params.FilePath);
  face->SetSpaceInfo(Params.FileSize, Params.CompletedSize);
  face->SetErrorStatus(ErrorStatus);
  Ops.Post.PostFace(std::move(face));
}

// The values of a job the user or a log request adds: not completed,
// nothing done yet.
template <class THandle>
bool AddItem(const TRestoreDownOps &Ops, const TRestoreDownAddParams &Params) {
  // Update gives false when the job is restoring; nothing has been posted then, and the caller may
  // try again.
  THandle handle(Ops, KeyOf(Params));
  handle.SetIsFile(Params.IsFile);
  handle.SetIsCompleted(false);
  handle.SetOwnerName(Params.OwnerName);
  handle.SetSpaceInfo(Params.FileCount, Params.FileSize, 0);
  handle.SetDeletedInfo(Params.IsDeleted, Params.EditionNum);
  handle.SetEncryptInfo(Params.IsEncrypt, Params.Password);
  return handle.Update();
}

// IsUserStart decides what a cancelled or wrong password mark does: a user's start clears it, an
// automatic start is refused because of it.
template <class THandle>
bool StartItem(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key, bool IsUserStart) {
  THandle handle(Ops, Key);
  handle.SetIsUserStart(IsUserStart);
  return handle.Update();
}

// The user's pick of a job (defined with the user's operations below).
bool AddPick(const TRestoreDownOps &Ops, const TRestoreDownAddParams &Params,
             TRestoreDownKind Kind, const TFileEditionList *Editions);
TRestoreDownAddParams ParamsOf(const TRestoreKeyItemInfo &Key, const TRestoreDownPick &Pick);

// Fills a read handle with a stored job's values.
void SetStoredValues(TRestoreDownReadHandle &Handle, const TRestoreDownStoreInfo &Stored) {
  // The cancelled mark, the resume marks and the chosen editions are not among the handle's
  // values; ReadRestoreDown adds them once the job is in the model.
  const TRestoreDownInfo &job = Stored.Item;
  Handle.SetIsFile(job.IsFile);
  Handle.SetIsCompleted(job.IsCompleted);
  Handle.SetOwnerName(Stored.OwnerName);
  Handle.SetSpaceInfo(job.FileCount, job.FileSize, job.CompletedSize);
  Handle.SetDeletedInfo(job.IsDeleted, job.EditionNum);
  Handle.SetEncryptInfo(job.IsEncrypt, job.Password);
}

} // namespace

// ---- what lies outside the operations ----------------------------------------

bool TRestoreDownHandlerQueue::AddRestoreJob(std::unique_ptr<TRestoreDownloadInfo> Job) {
  // The handler is looked up anew for each job. Without one the answer is false and the job object
  // is destroyed on return, which TRestoreSelectItemHandle treats as a run that never began.
  TMyRestoreDownHandler *handler = FindHandler ? FindHandler() : nullptr;
  return handler && handler->AddRestoreJob(std::move(Job));
}

void TRestoreHintsTrace::ShowRestoring(const std::string &RestorePath,
                                       const std::string &SourceName, bool IsFile) {
  Note("Restoring", "restoring " + std::string(IsFile ? "file" : "folder") + " \"" +
                        RestorePath + "\" from " + SourceName);
}

void TRestoreHintsTrace::ShowRestoreCompelted(const std::string &RestorePath,
                                              const std::string &SourceName, bool IsFile) {
  Note("Restore Completed", "restored " + std::string(IsFile ? "file" : "folder") + " \"" +
                                RestorePath + "\" from " + SourceName);
}

void TRestoreHintsTrace::Note(const std::string &Hint, const std::string &Text) {
  TDebugLock::Global().Debug("Hint " + Hint, Text);
  MyDayLog::WriteDayLog("restore hint: " + Text);
}

// ---- job handles -------------------------------------------------------------------

void TRestoreDownReadHandle::SetSpaceInfo(int32_t FileCount, int64_t FileSize,
                                          int64_t CompletedSize) {
  Values.FileCount = FileCount;
  Values.FileSize = FileSize;
  Values.CompletedSize = CompletedSize;
}

void TRestoreDownReadHandle::SetDeletedInfo(bool IsDeleted, int32_t EditionNum) {
  Values.IsDeleted = IsDeleted;
  Values.EditionNum = EditionNum;
}

void TRestoreDownReadHandle::SetEncryptInfo(bool IsEncrypt, std::string Password) {
  Values.IsEncrypt = IsEncrypt;
  Values.Password = std::move(Password);
}

// The local or network handle supplies both steps. The model decides first: when it refuses the
// job no row is posted, so the page does not show values the model did not take.
bool TRestoreDownReadHandle::Update() {
  if (!AddToInfo())
    return false;
  AddToFace();
  return true;
}

// The password and the edition number are left out of the UI change; the page learns only whether
// the job is encrypted or deleted.
void TRestoreDownReadHandle::SetFaceValues(TRestoreDownAddFace &Face) const {
  Face.SetIsFile(Values.IsFile);
  Face.SetIsCompleted(Values.IsCompleted);
  Face.SetOwnerPcName(OwnerName);
  Face.SetSpaceInfo(Values.FileCount, Values.FileSize, Values.CompletedSize);
  Face.SetIsDeleted(Values.IsDeleted);
  Face.SetIsEncrypt(Values.IsEncrypt);
}

bool TRestoreDownReadLocalHandle::AddToInfo() {
  // With the flag the model may refuse a job that is restoring, and the result says so. Without it
  // the add is made unconditionally and reports true.
  if (IsKeepRestoring)
    return W::AddLocalItemUnlessRestoring(Ops.Model, Key, Values);
  W::AddLocalItem(Ops.Model, Key, Values);
  return true;
}

void TRestoreDownReadLocalHandle::AddToFace() {
  auto face = std::make_unique<TRestoreDownAddLocalFace>(Ops.Views, Key);
  SetFaceValues(*face);
  face->SetFromPcName(Key.RestoreFrom);
  Ops.Post.PostFace(std::move(face));
}

TRestoreDownAddLocalHandle::TRestoreDownAddLocalHandle(const TRestoreDownOps &Ops,
                                                       TRestoreKeyItemInfo Key)
    : TRestoreDownReadLocalHandle(Ops, std::move(Key)) {
  // An add made while the program runs can meet its job in the middle of a run; with the flag
  // Update then returns false and leaves that run's values alone.
  SetKeepRestoring();
}

// The base Update has filled the model and posted the row before the stored element is posted.
// After a refusal no XML change may follow, or the store would differ from the model.
bool TRestoreDownAddLocalHandle::Update() {
  if (!TRestoreDownReadLocalHandle::Update())
    return false;
  PostXml<TRestoreDownAddLocalXml>(OwnerName, Values);
  return true;
}

bool TRestoreDownReadNetworkHandle::AddToInfo() {
  if (IsKeepRestoring)
    return W::AddNetworkItemUnlessRestoring(Ops.Model, Key, Values);
  W::AddNetworkItem(Ops.Model, Key, Values);
  return true;
}

void TRestoreDownReadNetworkHandle::AddToFace() {
  auto face = std::make_unique<TRestoreDownAddNtworkFace>(Ops.Views, Key);
  SetFaceValues(*face);
  // RestoreFrom holds the computer's ID, not its name. The name is looked up now, so the row gets
  // the one known at the moment of posting.
  const std::string pcName = Ops.NetPcInfo.ReadName(NetworkDesItemUtil::getPcID(Key.RestoreFrom));
  face->SetFromPcName(NetworkDesItemUtil::getDesItemShowName(Key.RestoreFrom, pcName));
  face->SetIsOnline(IsOnline);
  Ops.Post.PostFace(std::move(face));
}

TRestoreDownAddNetworkHandle::TRestoreDownAddNetworkHandle(const TRestoreDownOps &Ops,
                                                           TRestoreKeyItemInfo Key)
    : TRestoreDownReadNetworkHandle(Ops, std::move(Key)) {
  SetKeepRestoring();
  // A job added now starts as online, while ReadRestoreDown adds a stored one as offline;
  // SetPcOnline posts later changes.
  SetIsOnline(true);
}

bool TRestoreDownAddNetworkHandle::Update() {
  if (!TRestoreDownReadNetworkHandle::Update())
    return false;
  PostXml<TRestoreDownAddNetworkXml>(OwnerName, Values);
  return true;
}

void TRestoreDownRemoveHandle::Update() {
  // The model drops the job first, so that start lists read from it no longer offer the job while
  // the UI and XML changes are still queued.
  W::RemoveItem(Ops.Model, Key);
  PostFace<TRestoreDownRemoveFace>();
  PostXml<TRestoreDownRemoveXml>();
}

// No XML change is posted: being in a run belongs to this session of the program and is not
// stored.
void TRestoreDownSetIsRestoringHandle::Update() {
  W::SetIsRestoring(Ops.Model, Key, IsRestoring);
  PostFace<TRestoreDownSetIsRestoringFace>(IsRestoring);
}

void TRestoreDownSetIsDesBusyHandle::Update() {
  W::SetIsDesBusy(Ops.Model, Key, IsDesBusy);
  PostFace<TRestoreDownSetIsDesBusyFace>(IsDesBusy);
}

// The mark is stored but not posted to the page. ReadRestoreDown puts it back at loading, so an
// automatic start is still refused after the program was started anew.
void TRestoreDownSetIsUserCancelledHandle::Update() {
  W::SetIsUserCancelled(Ops.Model, Key, IsUserCancelled);
  PostXml<TRestoreDownSetIsUserCancelledXml>(IsUserCancelled);
}

void TRestoreDownSetIsCompletedHandle::Update() {
  W::SetIsCompleted(Ops.Model, Key, IsCompleted);
  PostFace<TRestoreDownSetIsCompletedFace>(IsCompleted);
  PostXml<TRestoreDownSetIsCompletedXml>(IsCompleted);
}

void TRestoreDownSetSpaceInfoHandle::SetSpaceInfo(int32_t Count, int64_t Size, int64_t Completed) {
  FileCount = Count;
  FileSize = Size;
  CompletedSize = Completed;
}

void TRestoreDownSetSpaceInfoHandle::Update() {
  W::SetSpaceInfo(Ops.Model, Key, FileCount, FileSize, CompletedSize);
  auto face = std::make_unique<TRestoreDownSetSpaceInfoFace>(Ops.Views, Key);
  face->SetSpaceInfo(FileCount, FileSize, CompletedSize);
  Ops.Post.PostFace(std::move(face));
  PostXml<TRestoreDownSetSpaceInfoXml>(FileCount, FileSize, CompletedSize);
}

// Model, page and store all get the increment, not a total, so each posted change has to run
// exactly once. SetCompletedSize is the one that passes a total.
void TRestoreDownSetAddCompletedSpaceHandle::Update() {
  W::AddCompletedSpace(Ops.Model, Key, AddCompletedSpace);
  PostFace<TRestoreDownSetAddCompletedSpaceFace>(AddCompletedSpace);
  PostXml<TRestoreDownSetAddCompletedSpaceXml>(AddCompletedSpace);
}

void TRestoreDownSetCompletedSizeHandle::Update() {
  W::SetCompletedSize(Ops.Model, Key, CompletedSize);
  PostFace<TRestoreDownSetCompletedSizeFace>(CompletedSize);
  PostXml<TRestoreDownSetCompletedSizeXml>(CompletedSize);
}

void TRestoreDownAnalyzingHandle::Update() {
  // Posted before the status, and UI changes run in posting order, so the count of an earlier run
  // does not appear under the new status.
  RestoreDownAppApi::SetScaningCount(Ops, Key, 0);
  RestoreDownAppApi::SetStatus(Ops, Key, RestoreDownStatus::Analyzing);
  Ops.Hints.ShowRestoring(Key.RestorePath, SourceName(Ops, Key), R::ReadIsFile(Ops.Model, Key));
}

// ---- resume marks and chosen editions ------------------------------------------------

void TShareDownContinusReadHandle::Update() { W::AddContinus(Ops.Model, Key, getContinusInfo()); }

// The base Update puts the mark into the model and this one adds the XML change. Loading uses the
// base alone, so marks read from the store are not posted back to it.
void TShareDownContinusAddHandle::Update() {
  TShareDownContinusReadHandle::Update();
  PostXml<TRestoreDownContinusAddXml>(getContinusInfo());
}

// The file path alone picks the mark within the job; its size and time are not needed.
void TShareDownContinusRemoveHandle::Update() {
  W::RemoveContinus(Ops.Model, Key, FilePath);
  PostXml<TRestoreDownContinusRemoveXml>(FilePath);
}

void TRestoreFileEditionReadHandle::Update() { W::AddFileEdition(Ops.Model, Key, Edition); }

void TRestoreFileEditionAddHandle::Update() {
  TRestoreFileEditionReadHandle::Update();
  PostXml<TRestoreFileEditionAddXml>(Edition);
}

// Clears the choices of the whole job, not of one file. SetFileEditions relies on this before it
// adds a new list.
void TRestoreFileEditionClearHandle::Update() {
  W::ClearFileEdition(Ops.Model, Key);
  PostXml<TRestoreFileEditonClearXml>();
}

// ---- a job's run ----------------------------------------------------------------------

bool TRestoreSelectItemHandle::Update() {
  // The user said no to the job's question, or its password is wrong:
  // only the user starts it again.
  if (!IsUserStart && (R::ReadIsUserCancelled(Ops.Model, Key) ||
                       R::ReadIsPasswordWrong(Ops.Model, Key)))
    return false;
  // The test and the mark are one locked step: of two starts only one
  // goes on.
  if (!W::TryMarkRestoring(Ops.Model, Key))
    return false;
  // Reached only once TryMarkRestoring has succeeded, so a refused start leaves both marks as they
  // were. Left set, they would block later automatic starts.
  if (IsUserStart) {
    // The test spares an XML change when the mark was not set.
    if (R::ReadIsUserCancelled(Ops.Model, Key))
      RestoreDownAppApi::SetIsUserCancelled(Ops, Key, false);
    W::SetIsPasswordWrong(Ops.Model, Key, false);
  }
  // The model was already marked by TryMarkRestoring, so only the UI change is missing.
  PostFace<TRestoreDownSetIsRestoringFace>(true);
  RestoreDownAppApi::WaitingRestore(Ops, Key);
  // What the last run left behind is cleared before the job is queued. Done afterwards, it could
  // wipe out marks and errors that the new run has already set.
  RestoreDownAppApi::SetIsCompleted(Ops, Key, false);
  RestoreDownAppApi::SetIsDesBusy(Ops, Key, false);
  RestoreDownAppApi::SetIsLostConn(Ops, Key, false);
  RestoreDownErrorApi::ClearItem(Ops, Key);

  // The derived handle chooses the local or network job type; the key is all that is filled in
  // here.
  std::unique_ptr<TRestoreDownloadInfo> job = AddRestoreJobInfo();
  job->SetKey(Key);
  if (Ops.Jobs.AddRestoreJob(std::move(job)))
    return true;
  // Nothing will run it (the program is shutting down): it ends here as
  // a run that never began.
  MyDayLog::WriteDayLog("restore: the job " + KeyText(Key) + " could not be queued");
  // More than taking back the mark: it also replaces the waiting status and takes up a pick that
  // was kept with the job meanwhile.
  RestoreDownAppApi::RestoreStop(Ops, Key);
  return false;
}

std::unique_ptr<TRestoreDownloadInfo> TRestoreSelectLocalItemHandle::AddRestoreJobInfo() const {
  return std::make_unique<TLocalRestorePathInfo>();
}

std::unique_ptr<TRestoreDownloadInfo> TRestoreSelectNetworkItemHandle::AddRestoreJobInfo() const {
  return std::make_unique<TNetworkRestorePathInfo>();
}

void TRestoreItemStopHandle::Update() {
  // Ends the run in the model and hands over the pick kept during it, if there is one. The mark
  // must be gone before AddPick below, or the add would be refused again.
  const std::optional<TRestoreDownPick> pick = W::StopRestoring(Ops.Model, Key);
  // Posted before the pick is added, so the page sees the end of the old run ahead of the changes
  // of the new one.
  PostFace<TRestoreDownSetIsRestoringFace>(false);
  RestoreDownAppApi::SetStatus(Ops, Key, "");
  // A pick with an empty edition list differs from one without a list: the first clears the job's
  // chosen editions, the second passes null and clears nothing.
  if (pick)
    AddPick(Ops, ParamsOf(Key, *pick), pick->Kind,
            pick->IsEditionsChosen ? &pick->Editions : nullptr);
}

// The restoring mark stays set here; the run ends only with RestoreStop.
void TRestoreCompletedHandle::Update() {
  RestoreDownAppApi::SetIsCompleted(Ops, Key, true);
  Ops.Hints.ShowRestoreCompelted(Key.RestorePath, SourceName(Ops, Key),
                                 R::ReadIsFile(Ops.Model, Key));
}

// Uses the user's start, so a cancelled or wrong password mark does not hold a listed job back, as
// it would in CheckLocalRestoreOnline. Network jobs are started only when their computer is online
// at this moment.
void TRestoreContinusHandle::Update() {
  for (const TRestoreKeyItemInfo &key : R::ReadLocalStartRestore(Ops.Model))
    RestoreDownUserApi::RestoreSelectLocalItem(Ops, key);
  for (const TRestoreKeyItemInfo &key : R::ReadNetworkStartRestore(Ops.Model))
    if (Ops.NetPcInfo.ReadIsOnline(NetworkDesItemUtil::getPcID(key.RestoreFrom)))
      RestoreDownUserApi::RestoreSelectNetworkItem(Ops, key);
}

// ---- restore speed limit ------------------------------------------------------------

void TRestoreSpeedLimitReadHandle::Update() {
  // The model keeps type and value as chosen, while the page gets the speed calculated from them.
  W::SetSpeedLimit(Ops.Model, Speed);
  Ops.Post.PostFace(std::make_unique<TRestoreSpeedLimitFace>(
      Ops.Views, Speed.IsLimit,
      RestoreSpeedInfoReadUtil::getLimitSpeed(Speed.LimitType, Speed.LimitValue)));
}

void TRestoreSpeedLimitHandle::Update() {
  // The base Update serves loading too, so the XML change and the save are added here; a limit
  // just read from the store does not cause a save.
  TRestoreSpeedLimitReadHandle::Update();
  Ops.Post.PostXml(std::make_unique<TRestoreSpeedLimitXml>(Speed));
  Ops.Post.SaveXmlSoon();
}

// ---- RestoreDownUserApi --------------------------------------------------------------

namespace {

// Replaces the job's chosen editions. Without the clearing, files chosen by an earlier pick but
// missing from the new list would keep their edition. An empty list only clears.
void SetFileEditions(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                     const TFileEditionList &Editions) {
  RestoreFileEditionApi::ClearItems(Ops, Key);
  for (const TFileEditionInfo &edition : Editions) {
    TRestoreFileEditionAddParams params;
    // Copies the key through the base class; only the file and its edition are left to set.
    static_cast<TRestoreKeyItemInfo &>(params) = Key;
    params.FilePath = edition.FilePath;
    params.EditionNum = edition.EditionNum;
    RestoreFileEditionApi::AddItem(Ops, params);
  }
}

// Joins the job's key and a kept pick into parameters again, the reverse of KeyOf and PickOf. A
// field added to the parameters has to go through here and PickOf, or it is lost while a pick
// waits.
TRestoreDownAddParams ParamsOf(const TRestoreKeyItemInfo &Key, const TRestoreDownPick &Pick) {
  TRestoreDownAddParams params;
  params.RestorePath = Key.RestorePath;
  params.OwnerPcID = Key.OwnerPcID;
  params.RestoreFrom = Key.RestoreFrom;
  params.OwnerName = Pick.OwnerName;
  params.IsFile = Pick.Values.IsFile;
  params.IsDeleted = Pick.Values.IsDeleted;
  params.EditionNum = Pick.Values.EditionNum;
  params.IsEncrypt = Pick.Values.IsEncrypt;
  params.Password = Pick.Values.Password;
  params.FileCount = Pick.Values.FileCount;
  params.FileSize = Pick.Values.FileSize;
  params.SavePath = Key.SavePath;
  return params;
}

TRestoreDownPick PickOf(const TRestoreDownAddParams &Params, TRestoreDownKind Kind,
                        const TFileEditionList *Editions) {
  TRestoreDownPick pick;
  pick.Kind = Kind;
  pick.OwnerName = Params.OwnerName;
  pick.Values.IsFile = Params.IsFile;
  pick.Values.FileCount = Params.FileCount;
  pick.Values.FileSize = Params.FileSize;
  pick.Values.IsDeleted = Params.IsDeleted;
  pick.Values.EditionNum = Params.EditionNum;
  pick.Values.IsEncrypt = Params.IsEncrypt;
  pick.Values.Password = Params.Password;
  // The flag records whether a list was given at all, since an empty list is a choice of its own.
  // The list is copied because the pick can outlive the caller's list.
  pick.IsEditionsChosen = Editions != nullptr;
  if (Editions)
    pick.Editions = *Editions;
  return pick;
}

// False means only that the add was refused. The result of the start is not passed on, so true
// does not promise a running job.
bool AddAndStart(const TRestoreDownOps &Ops, const TRestoreDownAddParams &Params,
                 TRestoreDownKind Kind, const TFileEditionList *Editions) {
  const bool isLocal = Kind == TRestoreDownKind::Local;
  if (!(isLocal ? AddItem<TRestoreDownAddLocalHandle>(Ops, Params)
                : AddItem<TRestoreDownAddNetworkHandle>(Ops, Params)))
    return false;
  // After the add, because the editions belong to the job, and before the start, because a worker
  // may read them from then on.
  if (Editions)
    SetFileEditions(Ops, KeyOf(Params), *Editions);
  if (isLocal)
    RestoreDownUserApi::RestoreSelectLocalItem(Ops, KeyOf(Params));
  else
    RestoreDownUserApi::RestoreSelectNetworkItem(Ops, KeyOf(Params));
  return true;
}

// The user's pick: added and started, or, while its job is restoring,
// kept with the job until that run has ended. Between the add that finds
// the job restoring and the keeping, the run may end; the add is then
// tried again.
bool AddPick(const TRestoreDownOps &Ops, const TRestoreDownAddParams &Params,
             TRestoreDownKind Kind, const TFileEditionList *Editions) {
  const TRestoreKeyItemInfo key = KeyOf(Params);
  constexpr int Tries = 3;
  // An example: the first add finds the job restoring, the run ends, and the model has no run to
  // keep the pick with; the second round then adds and starts it. The bound keeps a job that
  // starts and ends again and again from holding the caller here.
  for (int tried = 0; tried < Tries; ++tried) {
    if (AddAndStart(Ops, Params, Kind, Editions))
      return true;
    // True here means accepted, not started: TRestoreItemStopHandle adds the pick once the run has
    // ended.
    if (W::PendPickIfRestoring(Ops.Model, key, PickOf(Params, Kind, Editions))) {
      MyDayLog::WriteDayLog("restore: the job " + KeyText(key) +
                            " is restoring; the new pick runs once it has ended");
      return true;
    }
  }
  MyDayLog::WriteDayLog("restore: the job " + KeyText(key) +
                        " kept starting and ending; the new pick was not added");
  return false;
}

} // namespace

// Without an edition list this call neither clears nor adds editions; the overload with a list
// replaces them, even by an empty one.
bool RestoreDownUserApi::AddLocalItem(const TRestoreDownOps &Ops,
                                      const TRestoreDownAddParams &Params) {
  return AddPick(Ops, Params, TRestoreDownKind::Local, nullptr);
}

bool RestoreDownUserApi::AddNetworkItem(const TRestoreDownOps &Ops,
                                        const TRestoreDownAddParams &Params) {
  return AddPick(Ops, Params, TRestoreDownKind::Network, nullptr);
}

bool RestoreDownUserApi::AddLocalItem(const TRestoreDownOps &Ops,
                                      const TRestoreDownAddParams &Params,
                                      const TFileEditionList &Editions) {
  // The list has to last only for this call, as PickOf copies it when the pick must wait.
  return AddPick(Ops, Params, TRestoreDownKind::Local, &Editions);
}

bool RestoreDownUserApi::AddNetworkItem(const TRestoreDownOps &Ops,
                                        const TRestoreDownAddParams &Params,
                                        const TFileEditionList &Editions) {
  return AddPick(Ops, Params, TRestoreDownKind::Network, &Editions);
}

void RestoreDownUserApi::RemoveItem(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key) {
  TRestoreDownRemoveHandle(Ops, Key).Update();
}

void RestoreDownUserApi::SetPassword(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                     const std::string &Password) {
  // When the model does not take the password, nothing is stored or saved. No UI change is posted
  // in either case.
  if (!W::SetPassword(Ops.Model, Key, Password))
    return;
  Ops.Post.PostXml(std::make_unique<TRestoreDownSetPasswordXml>(Key, Password));
  Ops.Post.SaveXmlSoon();
}

bool RestoreDownUserApi::RestoreSelectLocalItem(const TRestoreDownOps &Ops,
                                                const TRestoreKeyItemInfo &Key) {
  return StartItem<TRestoreSelectLocalItemHandle>(Ops, Key, true);
}

bool RestoreDownUserApi::RestoreSelectNetworkItem(const TRestoreDownOps &Ops,
                                                  const TRestoreKeyItemInfo &Key) {
  return StartItem<TRestoreSelectNetworkItemHandle>(Ops, Key, true);
}

std::string RestoreDownSourceReadUtil::ReadSourceName(const TRestoreDownOps &Ops,
                                                      const TRestoreKeyItemInfo &Key) {
  // For a job owned by RestoreMyComputerID, RestoreFrom is itself the name to show; for any other
  // owner it holds a computer's ID that must be looked up.
  if (Key.OwnerPcID == RestoreMyComputerID)
    return Key.RestoreFrom;
  return Ops.NetPcInfo.ReadName(NetworkDesItemUtil::getPcID(Key.RestoreFrom));
}

// ---- RestoreDownAppApi ---------------------------------------------------------------

bool RestoreDownAppApi::AutoRestoreLocalItem(const TRestoreDownOps &Ops,
                                             const TRestoreKeyItemInfo &Key) {
  // False covers several cases: a cancelled or wrong password mark, a job already restoring, and a
  // job that could not be queued.
  return StartItem<TRestoreSelectLocalItemHandle>(Ops, Key, false);
}

bool RestoreDownAppApi::AutoRestoreNetworkItem(const TRestoreDownOps &Ops,
                                               const TRestoreKeyItemInfo &Key) {
  return StartItem<TRestoreSelectNetworkItemHandle>(Ops, Key, false);
}

void RestoreDownAppApi::WaitingRestore(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key) {
  SetStatus(Ops, Key, RestoreDownStatus::Waiting);
}

void RestoreDownAppApi::SetAnalyzeRestore(const TRestoreDownOps &Ops,
                                          const TRestoreKeyItemInfo &Key) {
  TRestoreDownAnalyzingHandle(Ops, Key).Update();
}

// The count goes to the page only and is not kept in the model, so it cannot be read back from
// there.
void RestoreDownAppApi::SetScaningCount(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                        int32_t FileCount) {
  PostJobFace<TRestoreDownSetAnalyzeCountFace>(Ops, Key, FileCount);
}

void RestoreDownAppApi::SetSpaceInfo(const TRestoreDownOps &Ops,
                                     const TRestoreDownSetSpaceParams &Params) {
  TRestoreDownSetSpaceInfoHandle handle(Ops, Params);
  handle.SetSpaceInfo(Params.FileCount, Params.FileSize, Params.CompletedSize);
  handle.Update();
}

void RestoreDownAppApi::SetStartRestore(const TRestoreDownOps &Ops,
                                        const TRestoreKeyItemInfo &Key) {
  // Set to 0 ahead of the status, so that the speed of an earlier run is not shown as that of the
  // new one.
  SetSpeed(Ops, Key, 0);
  SetStatus(Ops, Key, RestoreDownStatus::Restoreing);
}

void RestoreDownAppApi::SetSpeed(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                 int64_t Speed) {
  PostJobFace<TRestoreDownSetSpeedFace>(Ops, Key, Speed);
}

void RestoreDownAppApi::AddCompletedSpace(const TRestoreDownOps &Ops,
                                          const TRestoreKeyItemInfo &Key, int64_t CompletedSpace) {
  TRestoreDownSetAddCompletedSpaceHandle handle(Ops, Key);
  handle.SetAddCompletedSpace(CompletedSpace);
  handle.Update();
}

void RestoreDownAppApi::SetCompletedSpace(const TRestoreDownOps &Ops,
                                          const TRestoreKeyItemInfo &Key, int64_t CompletedSpace) {
  // Passes the total done so far, where AddCompletedSpace passes only what was added: after 100
  // and then 50 more, this takes 150 and the other takes 50.
  TRestoreDownSetCompletedSizeHandle handle(Ops, Key);
  handle.SetCompletedSize(CompletedSpace);
  handle.Update();
}

void RestoreDownAppApi::SetStatus(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                  const std::string &NodeStatus) {
  // The status text reaches the page only. Code that has to decide by a job's state must read the
  // model's marks instead.
  PostJobFace<TRestoreDownSetStautsFace>(Ops, Key, NodeStatus);
}

void RestoreDownAppApi::SetIsExist(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                   bool IsExist) {
  // This mark and the three after it, for writing, lack of space and connection, are posted to the
  // page only; the model learns nothing of them here.
  PostJobFace<TRestoreDownSetIsExistFace>(Ops, Key, IsExist);
}

void RestoreDownAppApi::SetIsWrite(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                   bool IsWrite) {
  PostJobFace<TRestoreDownSetIsWriteFace>(Ops, Key, IsWrite);
}

void RestoreDownAppApi::SetIsLackSpace(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                       bool IsLackSpace) {
  PostJobFace<TRestoreDownSetIsLackSpaceFace>(Ops, Key, IsLackSpace);
}

void RestoreDownAppApi::SetIsConnected(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                       bool IsConnected) {
  PostJobFace<TRestoreDownSetIsConnectedFace>(Ops, Key, IsConnected);
}

// Kept in the model and shown on the page, but not stored. Each accepted start clears it.
void RestoreDownAppApi::SetIsDesBusy(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                     bool IsDesBusy) {
  TRestoreDownSetIsDesBusyHandle handle(Ops, Key);
  handle.SetIsDesBusy(IsDesBusy);
  handle.Update();
}

void RestoreDownAppApi::SetIsRestoring(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                       bool IsRestoring) {
  TRestoreDownSetIsRestoringHandle handle(Ops, Key);
  handle.SetIsRestoring(IsRestoring);
  handle.Update();
}

void RestoreDownAppApi::SetIsLostConn(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                      bool IsLostConn) {
  // Changes the model only and posts nothing; what the page shows of the connection comes through
  // SetIsConnected.
  W::SetIsLostConn(Ops.Model, Key, IsLostConn);
}

void RestoreDownAppApi::SetIsUserCancelled(const TRestoreDownOps &Ops,
                                           const TRestoreKeyItemInfo &Key, bool IsUserCancelled) {
  TRestoreDownSetIsUserCancelledHandle handle(Ops, Key);
  handle.SetIsUserCancelled(IsUserCancelled);
  handle.Update();
}

void RestoreDownAppApi::SetIsCompleted(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                       bool IsCompleted) {
  TRestoreDownSetIsCompletedHandle handle(Ops, Key);
  handle.SetIsCompleted(IsCompleted);
  handle.Update();
}

void RestoreDownAppApi::SetPcOnline(const TRestoreDownOps &Ops, const std::string &DesPcID,
                                    bool IsOnline) {
  // One change names the computer instead of a job. It starts nothing: CheckPcOnlineRestore does
  // that.
  Ops.Post.PostFace(std::make_unique<TRestoreDownSetPcIsOnlineFace>(Ops.Views, DesPcID, IsOnline));
}

void RestoreDownAppApi::RestoreCompleted(const TRestoreDownOps &Ops,
                                         const TRestoreKeyItemInfo &Key) {
  TRestoreCompletedHandle(Ops, Key).Update();
}

void RestoreDownAppApi::RestoreStop(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key) {
  TRestoreItemStopHandle(Ops, Key).Update();
}

void RestoreDownAppApi::StartRestore(const TRestoreDownOps &Ops) {
  // Like the stop and the pause below, this only tells the page; no job is started or ended by it.
  PostPageFace<TRestoreDownStartFace>(Ops);
}

void RestoreDownAppApi::StopRestore(const TRestoreDownOps &Ops) {
  PostPageFace<TRestoreDownStopFace>(Ops);
}

void RestoreDownAppApi::PauseRestore(const TRestoreDownOps &Ops) {
  PostPageFace<TRestoreDownPauseFace>(Ops);
}

// The lists are copies taken under the model's lock; the starts run after
// it is released.
void RestoreDownAppApi::CheckLocalRestoreOnline(const TRestoreDownOps &Ops) {
  for (const TRestoreKeyItemInfo &key : R::ReadLocalStartRestore(Ops.Model))
    AutoRestoreLocalItem(Ops, key);
}

void RestoreDownAppApi::CheckPcOnlineRestore(const TRestoreDownOps &Ops,
                                             const std::string &DesPcID) {
  // A job that is refused is passed over and the rest are still tried, as the result of each start
  // is ignored.
  for (const TRestoreKeyItemInfo &key : R::ReadOnlineRestore(Ops.Model, DesPcID))
    AutoRestoreNetworkItem(Ops, key);
}

void RestoreDownAppApi::ContinusRestore(const TRestoreDownOps &Ops) {
  TRestoreContinusHandle(Ops).Update();
}

// ---- marks, errors, editions, speed ------------------------------------------------------

void RestoreDownContinusApi::AddItem(const TRestoreDownOps &Ops,
                                     const TRestoreDownContinusAddParams &Params) {
  TShareDownContinusAddHandle handle(Ops, Params);
  handle.SetFilePath(Params.FilePath);
  handle.SetFileInfo(Params.FileSize, Params.FileTime);
  handle.Update();
}

void RestoreDownContinusApi::RemoveItem(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                        const std::string &FilePath) {
  TShareDownContinusRemoveHandle handle(Ops, Key);
  handle.SetFilePath(FilePath);
  handle.Update();
}

void RestoreDownErrorApi::PasswordError(const TRestoreDownOps &Ops,
                                        const TRestoreDownErrorAddParams &Params) {
  // Posts the error to the page only. The model's wrong password mark, which holds back automatic
  // starts, is not set here.
  AddError(Ops, Params, RestoreDownErrorStatus::WrongPassword);
}

void RestoreDownErrorApi::ReadFileError(const TRestoreDownOps &Ops,
                                        const TRestoreDownErrorAddParams &Params) {
  AddError(Ops, Params, RestoreDownErrorStatus::ReadFile);
}

void RestoreDownErrorApi::WriteFileError(const TRestoreDownOps &Ops,
                                         const TRestoreDownErrorAddParams &Params) {
  AddError(Ops, Params, RestoreDownErrorStatus::WriteFile);
}

void RestoreDownErrorApi::ReceiveFileError(const TRestoreDownOps &Ops,
                                           const TRestoreDownErrorAddParams &Params) {
  AddError(Ops, Params, RestoreDownErrorStatus::ReceiveFile);
}

void RestoreDownErrorApi::LostConnectFileError(const TRestoreDownOps &Ops,
                                               const TRestoreDownErrorAddParams &Params) {
  AddError(Ops, Params, RestoreDownErrorStatus::LostConnectFile);
}

void RestoreDownErrorApi::ClearItem(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key) {
  // Removes the errors shown for the whole job, not for one file; each accepted start calls it
  // before the job is queued.
  PostJobFace<TRestoreDownErrorClearFace>(Ops, Key);
}

void RestoreFileEditionApi::AddItem(const TRestoreDownOps &Ops,
                                    const TRestoreFileEditionAddParams &Params) {
  // Params is itself a key with a file and an edition added, so it also serves as the handle's
  // key.
  TRestoreFileEditionAddHandle handle(Ops, Params);
  handle.SetFilePath(Params.FilePath);
  handle.SetEditionNum(Params.EditionNum);
  handle.Update();
}

void RestoreFileEditionApi::ClearItems(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key) {
  TRestoreFileEditionClearHandle(Ops, Key).Update();
}

void RestoreSpeedApi::SetLimit(const TRestoreDownOps &Ops, bool IsLimit, int32_t LimitType,
                               int32_t LimitValue) {
  TRestoreSpeedLimitHandle handle(Ops, IsLimit);
  handle.SetLimitInfo(LimitType, LimitValue);
  handle.Update();
}

bool RestoreSpeedInfoReadUtil::getIsLimit(TMyRestoreDownInfo &Model) {
  return R::ReadSpeedInfo(Model).IsLimit;
}

int32_t RestoreSpeedInfoReadUtil::getLimitType(TMyRestoreDownInfo &Model) {
  return R::ReadSpeedInfo(Model).LimitType;
}

int32_t RestoreSpeedInfoReadUtil::getLimitValue(TMyRestoreDownInfo &Model) {
  return R::ReadSpeedInfo(Model).LimitValue;
}

int64_t RestoreSpeedInfoReadUtil::getLimitSpeed(TMyRestoreDownInfo &Model) {
  // Type and value come from one read. Calling the two getters instead could mix the type of one
  // setting with the value of another when the limit changes in between.
  TRestoreSpeedInfo speed = R::ReadSpeedInfo(Model);
  return getLimitSpeed(speed.LimitType, speed.LimitValue);
}

int64_t RestoreSpeedInfoReadUtil::getLimitSpeed(int32_t LimitType, int32_t LimitValue) {
  // Type 1 counts in units of 1048576, any other type in units of 1024: the value 2 gives 2097152
  // or 2048. The product is 64 bits wide because 2048 of type 1 already exceeds 32 signed bits.
  // Whether the limit is switched on is not considered here.
  const int64_t unit = LimitType == 1 ? int64_t(1) << 20 : int64_t(1) << 10;
  return int64_t(LimitValue) * unit;
}

// ---- the operations behind the program's other parts ----------------------------------

void TRestoreDownReadHandles::ReadRestoreDown(const TRestoreDownStoreInfo &Stored) {
  const TRestoreDownInfo &job = Stored.Item;
  const TRestoreKeyItemInfo &key = job.getKey();
  // Both branches use the read handles, which fill the model and post the row but no XML, since
  // the values have just come from the store.
  if (job.IsLocal()) {
    TRestoreDownReadLocalHandle handle(Ops, key);
    SetStoredValues(handle, Stored);
    handle.Update();
  } else {
    TRestoreDownReadNetworkHandle handle(Ops, key);
    SetStoredValues(handle, Stored);
    // Nothing is known of the other computer while loading, so the row starts as offline.
    handle.SetIsOnline(false);
    handle.Update();
  }
  // Set after Update, once the job is in the model, and written to it directly: SetIsUserCancelled
  // would post the stored value back as an XML change.
  W::SetIsUserCancelled(Ops.Model, key, job.IsUserCancelled);
  for (const TRestoreDownContinusInfo &mark : job.RestoreDownContinusList) {
    TShareDownContinusReadHandle handle(Ops, key);
    handle.SetFilePath(mark.FilePath);
    handle.SetFileInfo(mark.FileSize, mark.FileTime);
    handle.Update();
  }
  for (const TFileEditionInfo &edition : job.FileEditionList) {
    TRestoreFileEditionReadHandle handle(Ops, key);
    handle.SetFilePath(edition.FilePath);
    handle.SetEditionNum(edition.EditionNum);
    handle.Update();
  }
}

void TRestoreDownReadHandles::ReadRestoreSpeed(const TRestoreSpeedInfo &Speed) {
  // The read handle sets the model and the page without asking for a save, unlike
  // TRestoreSpeedLimitHandle.
  TRestoreSpeedLimitReadHandle handle(Ops, Speed.IsLimit);
  handle.SetLimitInfo(Speed.LimitType, Speed.LimitValue);
  handle.Update();
}

void TRestoreDownAppOps::StartRestore() { RestoreDownAppApi::StartRestore(Ops); }
void TRestoreDownAppOps::StopRestore() { RestoreDownAppApi::StopRestore(Ops); }
void TRestoreDownAppOps::PauseRestore() { RestoreDownAppApi::PauseRestore(Ops); }
void TRestoreDownAppOps::RestoreStop(const TRestoreKeyItemInfo &Key) {
  RestoreDownAppApi::RestoreStop(Ops, Key);
}

void TRestoreDownLogRequests::AddLocalItem(const TRestoreDownAddParams &Params) {
  // A request counts as a user's pick: it clears the marks that block automatic starts and waits
  // when its job is restoring. The result is dropped, so a pick that could not be added shows only
  // in the day log.
  RestoreDownUserApi::AddLocalItem(Ops, Params);
}

void TRestoreDownLogRequests::AddNetworkItem(const TRestoreDownAddParams &Params) {
  RestoreDownUserApi::AddNetworkItem(Ops, Params);
}

} // namespace vm
