/*
 * Carries preview results from the worker to the window and preview requests the other way. An
 * answer is packed into a face, a small object holding the views and its data, and handed to Post;
 * the face's Update later decides whether it still applies. Show faces and status faces compare
 * their file and generation with the views' current ones, so a late answer changes nothing.
 * Requests become jobs for the handler, and the generation they carry comes back in the answers.
 */
#include "restore/RestorePreviewFaces.h"

#include <memory>

namespace vm {

// ---- the changes ------------------------------------------------------------------

void TRestorePreviewShowFace::Update() {
  // Tested when the face runs, not when it is posted, because another file or a newer request may
  // have become current in between.
  if (Views.IsCurrent(FilePath, Generation))
    ShowPreview();
}

// A field that was not set matches anything. A busy status for a.doc without a generation is shown
// for request 7 as well as 8, as long as a.doc is the current file.
void TRestorePreviewStatusFace::Update() {
  if (FilePath && *FilePath != Views.getFilePath())
    return;
  if (Generation && *Generation != Views.getGeneration())
    return;
  Views.ShowStatus(StatusText);
}

// ---- the answers ------------------------------------------------------------------

template <class TFace>
std::unique_ptr<TFace> RestorePreviewAppApi::NewShowFace(const TRestorePreviewInfo &Job) {
  // Ties the face to the job's path and generation, the two values its Update checks; the caller
  // adds the content before posting.
  auto face = std::make_unique<TFace>(Views, Job.Generation);
  face->SetFilePath(Job.RestorePath);
  return face;
}

template <class TFace>
void RestorePreviewAppApi::PostStatus(const std::string &FilePath,
                                      std::optional<uint64_t> Generation) {
  auto face = std::make_unique<TFace>(Views);
  face->SetFilePath(FilePath);
  // Left unset when the caller has no generation, which makes the status face check the path
  // alone.
  if (Generation)
    face->SetGeneration(*Generation);
  Post.PostFace(std::move(face));
}

void RestorePreviewAppApi::StartPreview() {
  // Start and stop carry neither path nor generation, so they are not bound to a particular job.
  Post.PostFace(std::make_unique<TRestoreFilePreviewStartFace>(Views));
}

void RestorePreviewAppApi::StopPreview() {
  Post.PostFace(std::make_unique<TRestoreFilePreviewStopFace>(Views));
}

void RestorePreviewAppApi::ShowPicture(const TRestorePreviewInfo &Job, std::string Stream) {
  auto face = NewShowFace<TRestorePreviewPictureFace>(Job);
  // The stream is moved along to the face, as it can be several megabytes long.
  face->SetPreviewStream(std::move(Stream));
  Post.PostFace(std::move(face));
}

void RestorePreviewAppApi::ShowExeIcon(const TRestorePreviewInfo &Job, std::string Stream) {
  auto face = NewShowFace<TRestorePreviewExeIconFace>(Job);
  face->SetPreviewStream(std::move(Stream));
  Post.PostFace(std::move(face));
}

void RestorePreviewAppApi::ShowText(const TRestorePreviewInfo &Job, std::string Stream) {
  auto face = NewShowFace<TRestorePreviewTextFace>(Job);
  face->SetPreviewStream(std::move(Stream));
  Post.PostFace(std::move(face));
}

void RestorePreviewAppApi::ShowWord(const TRestorePreviewInfo &Job, std::string WordText) {
  auto face = NewShowFace<TRestorePreviewWordFace>(Job);
  face->SetWordText(std::move(WordText));
  Post.PostFace(std::move(face));
}

void RestorePreviewAppApi::ShowExcel(const TRestorePreviewInfo &Job, std::string ExcelText) {
  auto face = NewShowFace<TRestorePreviewExcelFace>(Job);
  face->SetExcelText(std::move(ExcelText));
  Post.PostFace(std::move(face));
}

void RestorePreviewAppApi::ShowZip(const TRestorePreviewInfo &Job, std::string ZipText) {
  auto face = NewShowFace<TRestorePreviewZipFace>(Job);
  face->SetZipText(std::move(ZipText));
  Post.PostFace(std::move(face));
}

void RestorePreviewAppApi::ShowExeDetail(const TRestorePreviewInfo &Job, std::string ExeText) {
  auto face = NewShowFace<TRestorePreviewExeDetailFace>(Job);
  face->SetExeText(std::move(ExeText));
  Post.PostFace(std::move(face));
}

void RestorePreviewAppApi::ShowMusic(const TRestorePreviewInfo &Job, std::string MusicText) {
  auto face = NewShowFace<TRestorePreviewMusicFace>(Job);
  face->SetMusicText(std::move(MusicText));
  Post.PostFace(std::move(face));
}

void RestorePreviewAppApi::NotPreviewFile(const TRestorePreviewInfo &Job) {
  // Passes the generation too, so a refusal of an older request does not cover the preview of a
  // newer one for the same file.
  PostStatus<TSharePreivewNotPreviewFace>(Job.RestorePath, Job.Generation);
}

void RestorePreviewAppApi::NotPreviewEncrypted(const TRestorePreviewInfo &Job) {
  PostStatus<TSharePreivewNotPreviewEncryptedFace>(Job.RestorePath, Job.Generation);
}

void RestorePreviewAppApi::CloudPcBusy(TRestoreConnKind Kind, const TRestoreKeyItemInfo &Key,
                                       bool) {
  // Other connection kinds are ignored here. The key has no generation to pass on, so the status
  // is matched by path only.
  if (Kind == TRestoreConnKind::Preview)
    PostStatus<TSharePreivewBusyFace>(Key.RestorePath, std::nullopt);
}

void RestorePreviewAppApi::CloudPcNotConn(TRestoreConnKind Kind,
                                          const TRestoreKeyItemInfo &Key, bool) {
  if (Kind == TRestoreConnKind::Preview)
    PostStatus<TSharePreivewNotConnFace>(Key.RestorePath, std::nullopt);
}

// ---- the requests ------------------------------------------------------------------

namespace {

// Copies the request into a job of the wanted type, so that both kinds are filled alike. The
// generation must be included, or the answers could not be told from those of an older request.
template <class TJob> std::unique_ptr<TJob> NewPreviewJob(const TRestorePreviewParams &Params) {
  auto job = std::make_unique<TJob>();
  job->SetItemInfo(Params.RestorePath, Params.OwnerID, Params.RestoreFrom);
  job->SetDeletedInfo(Params.IsDeleted, Params.EditionNum);
  job->SetEncryptedInfo(Params.IsEncrypted, Params.PasswordExt);
  job->SetPassword(Params.Password);
  job->SetGeneration(Params.Generation);
  return job;
}

} // namespace

void RestorePreviewUserApi::PreviewLocal(const TRestorePreviewParams &Params) {
  // The local and the network request differ only in the job type they create; the handler takes
  // ownership of the job.
  Handler.AddRestoreJob(NewPreviewJob<TLocalRestorePreviewInfo>(Params));
}

void RestorePreviewUserApi::PreviewNetwork(const TRestorePreviewParams &Params) {
  Handler.AddRestoreJob(NewPreviewJob<TNetworkRestorePreviewInfo>(Params));
}

} // namespace vm
